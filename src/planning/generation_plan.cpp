/*
 * Plans which registry entries could compute a requested expression, ranks them and reports how
 * far each was verified. Entries that pass the language filter are scored against the expression's
 * nodes by shared operations, motifs, binders and index counts, and the ranked list is cut to the
 * retrieval budget. The leading entries then go through staged verification, and the results
 * become candidates, relation edges and provenance. Two limits guard the work, one on scoring
 * comparisons and one on the size of what is built; exceeding either gives an unresolved plan
 * without candidates, not an error.
 */
#include "planning/generation_plan.h"

#include <algorithm>
#include <array>
#include <compare>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include "canonical/canonical.h"
#include "error/error.h"
#include "ir/node.h"
#include "ir/vocabulary.h"
#include "json/limits.h"
#include "operation/kernel_operation.h"
#include "planning/occurrence_index.h"
#include "unify/unify.h"

namespace quorlin::planning {

namespace {

using operation::string_elements;
using operation::string_member_or;

// Request and registry-entry members.
constexpr std::string_view kExpression = "expression";
constexpr std::string_view kLanguage = "language";
constexpr std::string_view kAssumptions = "assumptions";
constexpr std::string_view kBudget = "budget";
constexpr std::string_view kRegistry = "registry";
constexpr std::string_view kProviderId = "provider_id";
constexpr std::string_view kPattern = "pattern";
constexpr std::string_view kMotifs = "motifs";
constexpr std::string_view kLowering = "lowering";
constexpr std::string_view kConstraints = "constraints";
constexpr std::string_view kImplementationRelation = "implementation_relation";
constexpr std::string_view kAuthorizedRewrites = "authorized_rewrites";

// These two budget members steer the planner. The rest of the budget is only echoed in the answer.
constexpr std::string_view kRetrieval = "retrieval";
constexpr std::string_view kDetailedUnification = "detailed_unification";
// Also used when a caller's budget lacks the member or holds something else than a count, so this
// and the next number must agree with default_budget.
constexpr std::uint64_t kDefaultRetrieval = 100;
constexpr std::uint64_t kDefaultDetailedUnification = 20;

// The entry with this id is not scored by its pattern; it gets the fixed direct score and reason.
constexpr std::string_view kDirectProvider = "python.builtin.direct";
constexpr std::string_view kDirectLowering = "direct";
constexpr std::string_view kPython = "python";
constexpr std::string_view kQuadrature = "Quadrature";
constexpr std::string_view kExactRelation = "EXACT_EQUAL";
constexpr std::string_view kFactorMultiplication = "factor_multiplication";

// Lies below every computed score, since those start at zero and only add positive weights. It
// survives only when the expression has no indexed node.
constexpr double kUnscored = -1.0;
// Smaller than every weight below, so the direct entry outranks only entries that share nothing:
// 0.1 beats 0.0 but loses to the 1.0 for equal index counts.
constexpr double kDirectScore = 0.1;
constexpr double kSharedOpWeight = 1.5;
constexpr double kBothBindWeight = 2.0;
constexpr double kSameIndicesWeight = 1.0;
constexpr double kHeavyMotifWeight = 4.0;
constexpr double kMotifWeight = 2.0;

constexpr std::string_view kDirectReason = "universal direct lowering fallback";
constexpr std::string_view kSharedMotifReason = "shared mathematical motif: ";
constexpr std::string_view kWeakReason = "weak structural fallback";
constexpr std::string_view kLoweringObligation = "finite algorithm lowering required";

// Stages and statuses.
constexpr std::string_view kLooseRetrieval = "LOOSE_RETRIEVAL";
constexpr std::string_view kRigorousRecomparison = "RIGOROUS_RECOMPARISON";
constexpr std::string_view kTypedUnification = "TYPED_UNIFICATION";
constexpr std::string_view kEqualitySaturation = "EXACT_EQUALITY_SATURATION";
constexpr std::string_view kNotVerified = "NOT_VERIFIED";
constexpr std::string_view kRigorousExactMatch = "RIGOROUS_EXACT_MATCH";
constexpr std::string_view kLoweringUnsupported = "GENERATION_LOWERING_UNSUPPORTED";
constexpr std::string_view kObligationsRemaining = "CONTRACT_OBLIGATIONS_REMAINING";
constexpr std::string_view kNonExactCandidate = "NON_EXACT_RELATION_CANDIDATE";
constexpr std::string_view kExactEgraphMatch = "MATCH_WITH_EXACT_EGRAPH";
constexpr std::string_view kCandidatesPlanned = "PROVIDER_CANDIDATES_PLANNED";
constexpr std::string_view kRetrievalMiss = "PROVIDER_RETRIEVAL_MISS";
constexpr std::string_view kRetrievalUnresolved = "PROVIDER_RETRIEVAL_UNRESOLVED";

constexpr std::string_view kRequestedEclass = "requested";
constexpr std::string_view kEdgeEvidence = "LibraryContract relation evidence";
constexpr std::string_view kBroadRetrieval = "BROAD_RETRIEVAL";
constexpr std::string_view kLimitExceeded = "PLANNING_LIMIT_EXCEEDED";
constexpr std::string_view kBudgetOperation = "generation planning";

// The operations a provider can be lowered to directly; Quadrature only for
// Python entries (see lowers_directly).
constexpr std::array<std::string_view, 47> kDirectLoweringOps = {
    "Constant",   "FreeVariable",   "BoundVariable",   "IndexedValue",  "Add",          "Subtract",
    "Multiply",   "Divide",         "FloorDivide",     "Modulo",        "Power",        "Negate",
    "Compare",    "IfThenElse",     "Select",          "Piecewise",     "Predicate",    "Indicator",
    "LogicalAnd", "LogicalOr",      "LogicalNot",      "Minimum",       "Maximum",      "Clamp",
    "BitAnd",     "BitOr",          "BitXor",          "BitNot",        "ShiftLeft",    "ShiftRight",
    "RotateLeft", "RotateRight",    "BitFieldExtract", "BitFieldInsert", "PopCount",    "LeadingZeros",
    "TrailingZeros", "BitTest",     "FunctionCall",    "FiniteSum",     "FiniteProduct", "FoldLeft",
    "TransformReduce", "Map",       "Filter",          "DiscreteDifference", "Quadrature",
};

// Motifs that say more about what a provider computes than plain arithmetic.
constexpr std::array<std::string_view, 6> kHeavyMotifs = {
    "integral", "factorial", "finite_sum", "convolution", "shifted_evaluation", "complex_exponential",
};

double motif_weight(std::string_view motif) {
  return std::find(kHeavyMotifs.begin(), kHeavyMotifs.end(), motif) != kHeavyMotifs.end() ? kHeavyMotifWeight
                                                                                          : kMotifWeight;
}

std::vector<std::string> reasons_for(std::vector<std::string> shared_motifs) {
  // Only motifs are named as reasons. An entry that scored on shared operations alone still gets
  // the weak reason.
  if (shared_motifs.empty()) return {std::string(kWeakReason)};
  for (std::string& motif : shared_motifs) motif.insert(0, kSharedMotifReason);
  return shared_motifs;
}

// A budget count: a non-negative JSON integer under its key, else the default.
std::uint64_t budget_count(const json::Value& budget, std::string_view key, std::uint64_t fallback) {
  const json::Value* member = budget.get(key);
  // Zero is a valid count and does not fall back: a retrieval of 0 empties the ranked list and the
  // plan reports PROVIDER_RETRIEVAL_MISS.
  if (!member || !member->is_number() || member->as_number().kind() != json::NumberKind::Unsigned) return fallback;
  return member->as_number().as_unsigned();
}

// Used whole or not at all. A budget given by the caller replaces it without merging, and the
// answer echoes whichever was used.
json::Value default_budget() {
  return json::Object{{"detailed_unification", 20},       {"egraph_enodes", 200},    {"egraph_iterations", 8},
                      {"egraph_rule_applications", 500}, {"full_verification", 5}, {"retrieval", 100},
                      {"rewrite_depth", 4},              {"rewrite_states", 30}};
}

// Owns its copies of the expression, assumptions and budget, while `language` and `entries` point
// into the request document, which must outlive the plan.
struct Request {
  json::Value expression;
  const json::String* language = nullptr;
  std::set<std::string> assumptions;
  json::Value budget;
  std::uint64_t retrieval = kDefaultRetrieval;
  std::uint64_t detailed_unification = kDefaultDetailedUnification;
  std::vector<const json::Value*> entries;  // those passing the language filter, in registry order
};

Request read_request(const json::Value& request) {
  Request read;
  read.expression = operation::copy_or(request.get(kExpression));
  if (const json::Value* language = request.get(kLanguage)) read.language = language->if_string();
  for (std::string& assumption : string_elements(request, kAssumptions)) read.assumptions.insert(std::move(assumption));
  const json::Value* budget = request.get(kBudget);
  read.budget = budget ? *budget : default_budget();
  read.retrieval = budget_count(read.budget, kRetrieval, kDefaultRetrieval);
  read.detailed_unification = budget_count(read.budget, kDetailedUnification, kDefaultDetailedUnification);
  if (const json::Value* registry = request.get(kRegistry); registry && registry->is_array()) {
    for (const json::Value& entry : registry->as_array()) {
      const json::String* entry_language = entry.get(kLanguage) ? entry.get(kLanguage)->if_string() : nullptr;
      // With a requested language, an entry must name exactly the same text, and an entry without
      // a language string is dropped. Without one, every entry passes.
      if (read.language && !(entry_language && *entry_language == *read.language)) continue;
      read.entries.push_back(&entry);
    }
  }
  return read;
}

bool is_direct_provider(const json::Value& entry) {
  const json::Value* id = entry.get(kProviderId);
  return id && id->is_string() && id->as_string() == kDirectProvider;
}

// One entry with its chosen node. Scorer leaves `entry` unset, because one result serves all
// entries with the same key; the planner fills it in afterwards.
struct Scored {
  const json::Value* entry = nullptr;
  double score = kUnscored;
  std::vector<std::string> reasons;
  std::size_t occurrence = kNoParent;  // kNoParent: the whole expression, empty path
};

// What scoring reads of an entry, restricted to the expression's own op names
// and motifs (nothing else can be shared). Entries with equal keys score
// alike against every node.
struct PatternKey {
  // Ids are positions in the index's name lists, sorted and free of repeats, so equal sets give
  // equal keys and the defaulted comparison groups them.
  std::vector<std::uint32_t> ops;
  std::vector<std::uint32_t> motifs;
  bool binds = false;
  std::uint64_t max_indices = 0;
  auto operator<=>(const PatternKey&) const = default;
};

// Distinct node features; nodes with equal features score alike, and of them
// the deepest, first in walk order, is the one any entry would choose.
struct NodeClass {
  // Points into the index, which must stay alive and unchanged while the class is in use.
  const NodeFeatures* features;
  std::size_t representative;
  std::size_t depth;
};

// `names` must be sorted in ascending order for the binary search. Texts not found there are
// dropped: with names {Add, Multiply, Power}, the texts {Power, Sin, Add} give {0, 2}.
std::vector<std::uint32_t> positions_in(const std::vector<std::string>& names, const auto& texts) {
  std::vector<std::uint32_t> ids;
  for (const std::string& text : texts) {
    auto found = std::lower_bound(names.begin(), names.end(), text);
    if (found != names.end() && *found == text) ids.push_back(static_cast<std::uint32_t>(found - names.begin()));
  }
  // Motif lists come from the registry in any order and may repeat. Without this step, two entries
  // sharing the same names could end up with different keys.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

class Scorer {
 public:
  explicit Scorer(const OccurrenceIndex& index) : index_(index) {
    // Maps a feature combination to its position in classes_. Binders enter only as present or
    // absent, since scoring asks no more of them.
    std::map<std::tuple<std::vector<std::uint32_t>, std::vector<std::uint32_t>, bool, std::uint64_t>, std::size_t> seen;
    for (std::size_t i = 0; i < index.occurrences.size(); ++i) {
      const IndexedOccurrence& occurrence = index.occurrences[i];
      const NodeFeatures& features = occurrence.features;
      // classes_.size() is read before the push below, so a new combination is mapped to the
      // position its class is about to take.
      auto [entry, added] = seen.try_emplace(
          {features.ops, features.motifs, features.binder_count > 0, features.max_indices}, classes_.size());
      if (added) {
        classes_.push_back({&features, i, occurrence.depth});
        // Adds this class's share of the work for one pattern: 3 operations and 2 motifs add 6.
        comparisons_per_pattern_ += features.ops.size() + features.motifs.size() + 1;
      } else if (occurrence.depth > classes_[entry->second].depth) {
        // Only a strictly deeper node takes over, so among equally deep ones the first in walk
        // order remains the representative.
        classes_[entry->second].representative = i;
        classes_[entry->second].depth = occurrence.depth;
      }
    }
    for (const std::string& motif : index.motif_names) weights_.push_back(motif_weight(motif));
    // Marks for the key being scored, one per known name. They are all false between calls of
    // `best`.
    op_shared_.assign(index.op_names.size(), false);
    motif_shared_.assign(index.motif_names.size(), false);
  }

  PatternKey key_of(const json::Value& entry) const {
    const json::Value* pattern = entry.get(kPattern);
    Features features = features_only(operation::copy_or(pattern));
    // Operations, binders and index counts come from the pattern, but motifs are those the entry
    // declares itself.
    return {positions_in(index_.op_names, features.ops), positions_in(index_.motif_names, string_elements(entry, kMotifs)),
            features.binder_count > 0, features.max_indices};
  }

  std::uint64_t comparisons_per_pattern() const { return comparisons_per_pattern_; }

  // The best node for a key: highest score, then deepest, then first.
  Scored best(const PatternKey& key) {
    Scored best;
    if (classes_.empty()) return best;
    // Marking the key's ids lets score_of test membership with one lookup instead of a search. The
    // marks are cleared again before returning, since the next key relies on finding none.
    for (std::uint32_t id : key.ops) op_shared_[id] = true;
    for (std::uint32_t id : key.motifs) motif_shared_[id] = true;
    const NodeClass* chosen = nullptr;
    for (const NodeClass& node : classes_) {
      const double value = score_of(*node.features, key);
      // Testing doubles for equality works here because all weights are multiples of one half, so
      // their sums are exact. Of two classes scoring 5.5 at depths 3 and 4, the deeper wins; at
      // equal depth the smaller occurrence number does.
      if (!chosen || value > best.score ||
          (value == best.score && (node.depth > chosen->depth ||
                                   (node.depth == chosen->depth && node.representative < chosen->representative)))) {
        chosen = &node;
        best.score = value;
      }
    }
    std::vector<std::string> shared;
    for (std::uint32_t id : chosen->features->motifs) {
      if (motif_shared_[id]) shared.push_back(index_.motif_names[id]);
    }
    best.reasons = reasons_for(std::move(shared));
    best.occurrence = chosen->representative;
    for (std::uint32_t id : key.ops) op_shared_[id] = false;
    for (std::uint32_t id : key.motifs) motif_shared_[id] = false;
    return best;
  }

  // The direct provider's node: the first of the deepest.
  Scored direct() const {
    Scored best;
    std::size_t depth = 0;
    for (std::size_t i = 0; i < index_.occurrences.size(); ++i) {
      // The test for kNoParent lets the first node in even at depth 0; after that only a strictly
      // deeper one replaces it.
      if (best.occurrence == kNoParent || index_.occurrences[i].depth > depth) {
        best.occurrence = i;
        depth = index_.occurrences[i].depth;
      }
    }
    if (best.occurrence != kNoParent) {
      best.score = kDirectScore;
      best.reasons = {std::string(kDirectReason)};
    }
    return best;
  }

 private:
  // Depends on the marks that `best` set for the same key. One heavy motif, two shared operations
  // and binders on both sides give 4 + 2 * 1.5 + 2 = 9.
  double score_of(const NodeFeatures& node, const PatternKey& key) const {
    double value = 0.0;
    for (std::uint32_t id : node.motifs) {
      if (motif_shared_[id]) value += weights_[id];
    }
    for (std::uint32_t id : node.ops) {
      if (op_shared_[id]) value += kSharedOpWeight;
    }
    if (node.binder_count > 0 && key.binds) value += kBothBindWeight;
    // Two sides without any indices are equal too, but that says nothing in the pattern's favour
    // and earns no credit.
    if (node.max_indices == key.max_indices && node.max_indices != 0) value += kSameIndicesWeight;
    return value;
  }

  const OccurrenceIndex& index_;
  std::vector<NodeClass> classes_;
  std::uint64_t comparisons_per_pattern_ = 0;
  std::vector<double> weights_;
  std::vector<bool> op_shared_;
  std::vector<bool> motif_shared_;
};

// Ranking order: score, highest first; then entries without a string
// provider id, then provider ids in ascending byte order.
bool ranks_before(const Scored& a, const Scored& b) {
  if (a.score != b.score) return a.score > b.score;
  const json::Value* a_id = a.entry->get(kProviderId);
  const json::Value* b_id = b.entry->get(kProviderId);
  const json::String* a_text = a_id ? a_id->if_string() : nullptr;
  const json::String* b_text = b_id ? b_id->if_string() : nullptr;
  // Two entries without a text id compare as equivalent both ways, as a sort order requires; the
  // stable sort then keeps their registry order.
  if (!a_text || !b_text) return !a_text && b_text;
  return *a_text < *b_text;
}

bool lowers_directly(const Features& requested, const json::Value& entry) {
  const json::Value* language = entry.get(kLanguage);
  // A missing language, or one that is not a string, counts as Python.
  const bool python = !language || !language->is_string() || language->as_string() == kPython;
  for (const std::string& op : requested.ops) {
    // Quadrature is decided by language before the table is consulted, because the table lists it
    // for everyone. An expression without operations passes the loop and counts as lowerable.
    if (op == kQuadrature ? !python
                          : std::find(kDirectLoweringOps.begin(), kDirectLoweringOps.end(), op) == kDirectLoweringOps.end()) {
      return false;
    }
  }
  return true;
}

// The outcome for one candidate. `edge` is set only when the entry's implementation relation is
// not exact, and tells the planner to build a relation edge.
struct Verification {
  std::string_view stage;
  std::string_view status;
  std::vector<std::string> obligations;
  bool edge = false;
};

// The staged verification of the leading candidates. Canonical forms of the
// expression's nodes are kept per node, since many entries choose the same
// one; everything built is paid from the budget first.
class Verifier {
 public:
  Verifier(const Request& request, const OccurrenceIndex& index, json::ResultBudget& budget)
      : request_(request), index_(index), budget_(budget), node_forms_(index.occurrences.size() + 1) {}

  // Tries the stages in turn and stops at the first that decides: direct lowering, then canonical
  // equality or unification, then the authorized rewrite.
  Verification verify(const Scored& candidate) {
    const json::Value& entry = *candidate.entry;
    const json::Value* pattern_member = entry.get(kPattern);
    const json::Value pattern = operation::copy_or(pattern_member);
    const json::Object* pattern_object = pattern.if_object();
    // An empty pattern object with direct lowering, which is also what a missing lowering means,
    // states no formula to unify. Such an entry is judged by the operations of the whole
    // expression and returns here either way.
    if (string_member_or(entry, kLowering, kDirectLowering) == kDirectLowering && pattern_object &&
        pattern_object->empty()) {
      if (lowers_directly(index_.whole, entry)) return matched(entry, kRigorousRecomparison, kRigorousExactMatch, {});
      return {kRigorousRecomparison, kLoweringUnsupported, {std::string(kLoweringObligation)}};
    }
    const Forms& node = node_forms(candidate.occurrence);
    Forms pattern_forms = forms_of(pattern);
    // The pattern is compared with the candidate's chosen node, which may be only a part of the
    // expression.
    unify::UnificationResult unified = unify::unify_canonical(pattern_forms.generalized, node.generalized);
    // Equal canonical forms suffice whatever the unifier reports. Obligations it left are carried
    // on in both cases.
    if (pattern_forms.canonical == node.canonical || unified.status == unify::UnificationStatus::Match) {
      return matched(entry, kTypedUnification, kRigorousExactMatch, std::move(unified.substitution.obligations));
    }
    const std::vector<std::string> rewrites = string_elements(entry, kAuthorizedRewrites);
    // Tried only for entries that authorize this rewrite by name. Unlike unification above, it
    // tests the whole expression and not the chosen node.
    if (std::find(rewrites.begin(), rewrites.end(), kFactorMultiplication) != rewrites.end()) {
      // The test canonicalizes terms of the pattern, and of the expression
      // when it is a sum or a product.
      budget_.spend_on_copy(pattern);
      if (const json::Object* node = request_.expression.if_object()) {
        const std::string_view op = ir::operation_of(*node);
        if (op == ir::op::Add || op == ir::op::Multiply) budget_.spend_on_copy(request_.expression);
      }
      if (factor_multiplication_equivalent(request_.expression, pattern)) {
        return matched(entry, kEqualitySaturation, kExactEgraphMatch, {});
      }
    }
    // Failing every stage does not remove the candidate; it stays in the plan at its rank, marked
    // NOT_VERIFIED.
    return {kTypedUnification, kNotVerified, {}};
  }

 private:
  // A pattern shown equal to what was requested, by unification or by the
  // factoring rewrite, or a direct lowering of the whole expression: the
  // contract's constraints the request does not assume
  // remain after `obligations`, and only an exact implementation relation
  // can make the match exact; any other gives the candidate a relation edge.
  Verification matched(const json::Value& entry, std::string_view stage, std::string_view exact_status,
                       std::vector<std::string> obligations) const {
    for (std::string& constraint : string_elements(entry, kConstraints)) {
      // Constraints are discharged by exact text. With constraints {"x > 0", "n integer"} and the
      // assumption "x > 0", only "n integer" remains.
      if (!request_.assumptions.contains(constraint)) obligations.push_back(std::move(constraint));
    }
    // Tested before the obligations are weighed, so a non-exact relation cannot end as an exact
    // match even when nothing remains open.
    if (string_member_or(entry, kImplementationRelation, kExactRelation) != kExactRelation) {
      return {stage, kNonExactCandidate, std::move(obligations), true};
    }
    // Members of a braced list are initialized from left to right, so empty() is read before the
    // obligations are moved away.
    return {stage, obligations.empty() ? exact_status : kObligationsRemaining, std::move(obligations)};
  }

  struct Forms {
    json::Value canonical;    // for semantic equality
    json::Value generalized;  // canonical form of the generalized value, for unification
  };

  Forms forms_of(const json::Value& value) {
    // Two canonical forms are kept; the generalized copy between is not.
    budget_.spend_on_copy(value);
    budget_.spend_on_copy(value);
    return {canonical::canonicalize(value), canonical::canonicalize(generalized(value))};
  }

  const Forms& node_forms(std::size_t occurrence) {
    // The slot after the last occurrence holds the whole expression: with 5 occurrences, nodes use
    // slots 0 to 4 and the expression uses 5.
    const std::size_t slot = occurrence == kNoParent ? index_.occurrences.size() : occurrence;
    if (!node_forms_[slot]) {
      node_forms_[slot] = forms_of(occurrence == kNoParent ? request_.expression : *index_.occurrences[occurrence].node);
    }
    // The vector is sized once in the constructor and does not grow, so this reference stays valid
    // while other slots are filled.
    return *node_forms_[slot];
  }

  const Request& request_;
  const OccurrenceIndex& index_;
  json::ResultBudget& budget_;
  std::vector<std::optional<Forms>> node_forms_;
};

json::Array strings_to_array(const std::vector<std::string>& texts) {
  json::Array array;
  array.reserve(texts.size());
  for (const std::string& text : texts) array.emplace_back(text);
  return array;
}

// Each text costs its length plus one, and the list itself one: {"ab", "c"} costs 1 + 3 + 2 = 6.
std::size_t text_units(const std::vector<std::string>& texts) {
  std::size_t units = 1;
  for (const std::string& text : texts) units += text.size() + 1;
  return units;
}

// The edge runs from the requested expression to the provider, with the open obligations as its
// conditions.
json::Value relation_edge(const json::Value& entry, const std::vector<std::string>& obligations) {
  const json::Value* provider = entry.get(kProviderId);
  return json::Object{{"conditions", strings_to_array(obligations)},
                      {"evidence", kEdgeEvidence},
                      {"metadata", json::Object{}},
                      {"relation_kind", string_member_or(entry, kImplementationRelation, kExactRelation)},
                      {"source_eclass_id", kRequestedEclass},
                      {"target_eclass_id", operation::copy_or(provider)}};
}

// The fixed members every candidate carries, in units of the result budget.
constexpr std::size_t kCandidateUnits = 256;

json::Value plan(const Request& request, const Features& requested, json::Array candidates, json::Array edges,
                 std::optional<std::string> limit) {
  // Must be read before `candidates` is moved into the answer below.
  const std::size_t count = candidates.size();
  // A limit decides the status before the count does, so a refused plan is not mistaken for a
  // registry without suitable entries.
  std::string_view status = limit ? kRetrievalUnresolved : count > 0 ? kCandidatesPlanned : kRetrievalMiss;
  json::Array provenance;
  provenance.emplace_back(json::Object{{"candidate_count", static_cast<std::uint64_t>(count)},
                                       {"event", kBroadRetrieval},
                                       {"motifs", strings_to_array({requested.motifs.begin(), requested.motifs.end()})}});
  if (limit) provenance.emplace_back(json::Object{{"event", kLimitExceeded}, {"reason", std::move(*limit)}});
  return json::Object{{"budget", request.budget},
                      {"candidates", std::move(candidates)},
                      {"decision_provenance", std::move(provenance)},
                      {"relation_graph", json::Object{{"edges", std::move(edges)}}},
                      {"requested_expression", request.expression},
                      {"status", status}};
}

std::string scoring_limit_text(std::uint64_t comparisons) {
  return "retrieval scoring needs " + std::to_string(comparisons) +
         " feature comparisons (distinct registry patterns times distinct operation-node features), more than " +
         std::to_string(kScoringLimit);
}

}  // namespace

// Applies the same rules as Scorer::score_of, but on names instead of ids. A change to the scoring
// must be made in both places, or the two will disagree.
Score score(const Features& node, const Features& pattern, const std::set<std::string>& motifs) {
  Score result;
  std::vector<std::string> shared;
  for (const std::string& motif : node.motifs) {
    if (!motifs.contains(motif)) continue;
    result.value += motif_weight(motif);
    shared.push_back(motif);
  }
  for (const std::string& op : node.ops) {
    if (pattern.ops.contains(op)) result.value += kSharedOpWeight;
  }
  if (node.binder_count > 0 && pattern.binder_count > 0) result.value += kBothBindWeight;
  if (node.max_indices == pattern.max_indices && node.max_indices != 0) result.value += kSameIndicesWeight;
  result.reasons = reasons_for(std::move(shared));
  return result;
}

json::Value plan_generation_native(const json::Value& request_value) {
  const Request request = read_request(request_value);
  // The index points at nodes inside request.expression, so `request` is kept constant and
  // outlives it.
  const OccurrenceIndex index = index_occurrences(request.expression);

  // Retrieval and scoring: entries are grouped by what scoring reads of them.
  Scorer scorer(index);
  std::vector<Scored> scored;
  scored.reserve(request.entries.size());
  std::map<PatternKey, std::size_t> keys;  // key -> position in `patterns`
  // Entries left at kNoParent are direct providers, which take no part in pattern scoring.
  std::vector<std::size_t> key_of_entry(request.entries.size(), kNoParent);
  for (std::size_t i = 0; i < request.entries.size(); ++i) {
    if (is_direct_provider(*request.entries[i])) continue;
    // keys.size() is evaluated before the insertion, so a new key gets the next free position and
    // a known one keeps its own: keys A, B, A give 0, 1, 0.
    key_of_entry[i] = keys.try_emplace(scorer.key_of(*request.entries[i]), keys.size()).first->second;
  }
  // The product is known before any scoring starts, so an oversized request is turned down without
  // doing the work. Entries with equal keys count once.
  const std::uint64_t comparisons = keys.size() * scorer.comparisons_per_pattern();
  if (comparisons > kScoringLimit) return plan(request, index.whole, {}, {}, scoring_limit_text(comparisons));
  std::vector<Scored> best_by_key(keys.size(), Scored{});
  for (const auto& [key, position] : keys) best_by_key[position] = scorer.best(key);
  const Scored direct = scorer.direct();
  for (std::size_t i = 0; i < request.entries.size(); ++i) {
    scored.push_back(key_of_entry[i] == kNoParent ? direct : best_by_key[key_of_entry[i]]);
    // The copied result belongs to a whole group, so the entry has to be set for each member;
    // ranking reads the provider id through it.
    scored.back().entry = request.entries[i];
  }

  // Ranking, cut to the retrieval budget.
  std::stable_sort(scored.begin(), scored.end(), ranks_before);
  // Cutting after the sort drops the lowest-ranked entries. A registry shorter than the budget is
  // left whole.
  if (scored.size() > request.retrieval) scored.resize(request.retrieval);

  // Staged verification and the candidates.
  json::ResultBudget budget(kBudgetOperation);
  // Both arrays live inside the block, so a refusal part way discards the candidates already
  // built. The caller gets the complete list or none.
  try {
    Verifier verifier(request, index, budget);
    json::Array candidates;
    json::Array edges;
    for (std::size_t i = 0; i < scored.size(); ++i) {
      const Scored& candidate = scored[i];
      // Stands for candidates beyond the detailed budget. With the default counts, ranks 1 to 20
      // are verified, and ranks 21 to 100 keep LOOSE_RETRIEVAL and NOT_VERIFIED.
      Verification verification{kLooseRetrieval, kNotVerified, {}};
      if (i < request.detailed_unification) verification = verifier.verify(candidate);
      // The cost is charged before the candidate object is built, so a refusal comes before that
      // memory is used.
      budget.spend_on_copy(*candidate.entry);
      budget.spend(kCandidateUnits + text_units(candidate.reasons) + 2 * text_units(verification.obligations) +
                   (candidate.occurrence == kNoParent ? 0 : index.occurrences[candidate.occurrence].depth));
      json::Array candidate_edges;
      if (verification.edge) {
        candidate_edges.push_back(relation_edge(*candidate.entry, verification.obligations));
        // The same edge appears twice in the answer, with its candidate and in the relation graph
        // of the whole plan.
        edges.push_back(candidate_edges.back());
      }
      candidates.emplace_back(json::Object{
          {"contract", *candidate.entry},
          {"egraph_status", json::Value()},
          {"matched_path", candidate.occurrence == kNoParent ? json::Array{} : path_of(index, candidate.occurrence)},
          {"rank", static_cast<std::uint64_t>(i + 1)},
          {"reasons", strings_to_array(candidate.reasons)},
          {"relation_edges", std::move(candidate_edges)},
          {"remaining_obligations", strings_to_array(verification.obligations)},
          {"score", candidate.score},
          {"stage", verification.stage},
          {"verification_status", verification.status}});
    }
    // Reached only when every candidate fitted the budget; passing no limit leaves the count alone
    // to choose the status.
    return plan(request, index.whole, std::move(candidates), std::move(edges), std::nullopt);
  } catch (const QuorlinError& refusal) {
    // Only the budget refuses: planning itself has no failing input.
    return plan(request, index.whole, {}, {}, refusal.payload());
  }
}

}  // namespace quorlin::planning
