#include "unify/unify.h"

#include <map>
#include <utility>

#include "canonical/canonical.h"
#include "ir/node.h"
#include "ir/vocabulary.h"
#include "json/limits.h"

namespace quorlin::unify {

namespace {

constexpr std::string_view kStatus = "status";
constexpr std::string_view kSubstitution = "substitution";
constexpr std::string_view kSymbols = "symbols";
constexpr std::string_view kObligations = "obligations";
constexpr std::string_view kCaptureAvoiding = "capture_avoiding";

// What a match has bound so far: each pattern variable's name and the part of
// the candidate (or of the caller's bindings) it stands for. Bound parts are
// referred to, not copied, so matching costs no more than walking the pattern
// however large the parts it binds.
using BoundParts = std::map<std::string, const json::Value*, std::less<>>;

// Whether a part bound earlier equals the part a repeated pattern variable
// meets now; with `comparisons`, each pair of parts is compared only once.
bool same_part(const json::Value& bound, const json::Value& candidate, PartComparisons* comparisons) {
  if (&bound == &candidate) return true;
  if (!comparisons) return bound == candidate;
  auto [known, inserted] = comparisons->try_emplace({&bound, &candidate}, false);
  if (inserted) known->second = bound == candidate;
  return known->second;
}

// The constraints of a pattern variable, tested at every occurrence, then its
// binding. A constraint of the wrong JSON type is ignored rather than failing
// the match: only a constraint that can be read can be demanded.
bool unify_pattern_variable(const json::Object& variable, const json::Value& candidate, BoundParts& bindings,
                            std::vector<std::string>& obligations, PartComparisons* comparisons) {
  const json::Value* name = variable.find(ir::member::name);
  if (!name || !name->is_string()) return false;

  const json::Value* required_op = variable.find(ir::member::required_op);
  if (required_op && required_op->is_string()) {
    const json::Value* op = candidate.get(ir::member::op);
    if (!op || !op->is_string() || op->as_string() != required_op->as_string()) return false;
  }

  const json::Value* required_rank = variable.find(ir::member::required_rank);
  if (required_rank && required_rank->is_number() &&
      required_rank->as_number().kind() == json::NumberKind::Unsigned) {
    const json::Value* indices = candidate.get(ir::member::indices);
    if (!indices || !indices->is_array() ||
        indices->as_array().size() != required_rank->as_number().as_unsigned()) {
      return false;
    }
  }

  // Missing dimension evidence does not refute the match; it is owed.
  const json::Value* required_dimensions = variable.find(ir::member::required_named_dimensions);
  if (required_dimensions && required_dimensions->is_array()) {
    const json::Value* dimensions = candidate.get(ir::member::named_dimensions);
    if (!dimensions || !dimensions->is_array() ||
        dimensions->as_array() != required_dimensions->as_array()) {
      obligations.emplace_back(kNamedDimensionObligation);
    }
  }

  auto [bound, inserted] = bindings.try_emplace(name->as_string(), &candidate);
  return inserted || same_part(*bound->second, candidate, comparisons);
}

// Whether two canonical nodes keep different integer texts. Canonical form
// has read each Constant's "literal_text" as written (ir::integer_text_beyond_value,
// as EQUAL, EGRAPH and SEMANTIC_DIFF read it through that form) and keeps it
// exactly where the Constant stands for the integer it writes; so a node
// keeps a text when it holds one, and two nodes match only when they keep
// the same text or none. Reading the text again beside the canonical value
// would misread it where that value is not the one written: 2^63 is written
// 9223372036854775807, the very integer a kept text may name.
bool kept_integer_texts_differ(const json::Object& pattern, const json::Object& candidate) {
  const json::Value* kept = pattern.find(ir::member::literal_text);
  const json::Value* other = candidate.find(ir::member::literal_text);
  if (kept == nullptr || other == nullptr) return kept != other;
  return *kept != *other;
}

bool match_parts(const json::Value& pattern, const json::Value& candidate, BoundParts& bindings,
                 std::vector<std::string>& obligations, PartComparisons* comparisons) {
  if (const json::Array* elements = pattern.if_array()) {
    const json::Array* others = candidate.if_array();
    if (!others || others->size() != elements->size()) return false;
    for (std::size_t i = 0; i < elements->size(); ++i) {
      if (!match_parts((*elements)[i], (*others)[i], bindings, obligations, comparisons)) return false;
    }
    return true;
  }
  if (const json::Object* node = pattern.if_object()) {
    if (ir::operation_of(*node) == ir::op::PatternVariable) {
      return unify_pattern_variable(*node, candidate, bindings, obligations, comparisons);
    }
    const json::Object* other = candidate.if_object();
    if (!other || kept_integer_texts_differ(*node, *other)) return false;
    // Members in ascending key order, so the first occurrence of a pattern
    // variable in that order is the one that binds.
    for (const json::Member& member : *node) {
      const json::Value* value = other->find(member.key);
      if (!value || !match_parts(member.value, *value, bindings, obligations, comparisons)) return false;
    }
    return true;
  }
  return pattern == candidate;
}

// Matches, then copies what was newly bound into `symbols` when asked to.
bool match_and_bind(const json::Value& pattern, const json::Value& candidate, json::Object* symbols,
                    std::vector<std::string>& obligations) {
  BoundParts bindings;
  if (symbols) {
    for (const json::Member& member : *symbols) bindings.emplace(member.key, &member.value);
  }
  const bool matched = match_parts(pattern, candidate, bindings, obligations, nullptr);
  if (symbols) {
    // Copies first: inserting into `symbols` moves the values the earlier
    // bindings refer to.
    json::Members fresh;
    for (const auto& [name, part] : bindings) {
      if (!symbols->contains(name)) fresh.push_back({name, *part});
    }
    for (json::Member& member : fresh) symbols->insert_or_assign(std::move(member.key), std::move(member.value));
  }
  return matched;
}

}  // namespace

std::string_view unification_status_name(UnificationStatus status) {
  switch (status) {
    case UnificationStatus::NoMatch: return "NO_MATCH";
    case UnificationStatus::Match: return "MATCH";
    case UnificationStatus::MatchWithObligations: return "MATCH_WITH_OBLIGATIONS";
  }
  return "NO_MATCH";
}

json::Value to_json(const UnificationResult& result) {
  const TypedSubstitution& substitution = result.substitution;
  json::Object written;
  written.insert_or_assign(std::string(kCaptureAvoiding), substitution.capture_avoiding);
  written.insert_or_assign(std::string(kObligations),
                           json::Array(substitution.obligations.begin(), substitution.obligations.end()));
  written.insert_or_assign(std::string(kSymbols), substitution.symbols);
  json::Object object;
  object.insert_or_assign(std::string(kStatus), unification_status_name(result.status));
  object.insert_or_assign(std::string(kSubstitution), std::move(written));
  return object;
}

namespace {

UnificationStatus status_of(bool matched, const std::vector<std::string>& obligations) {
  if (!matched) return UnificationStatus::NoMatch;
  return obligations.empty() ? UnificationStatus::Match : UnificationStatus::MatchWithObligations;
}

}  // namespace

UnificationResult typed_unify(const json::Value& pattern, const json::Value& candidate) {
  return unify_canonical(canonical::canonicalize(pattern), canonical::canonicalize(candidate));
}

UnificationResult unify_canonical(const json::Value& pattern, const json::Value& candidate) {
  UnificationResult result;
  TypedSubstitution& substitution = result.substitution;
  bool matched = match_and_bind(pattern, candidate, &substitution.symbols, substitution.obligations);
  result.status = status_of(matched, substitution.obligations);
  return result;
}

CandidateMatcher::CandidateMatcher(const json::Value& candidate) : canonical_(canonical::canonicalize(candidate)) {}

UnificationResult CandidateMatcher::unify(const json::Value& pattern) {
  UnificationResult result;
  std::vector<std::string>& obligations = result.substitution.obligations;
  BoundParts bindings;
  bool matched = match_parts(canonical::canonicalize(pattern), canonical_, bindings, obligations, &comparisons_);
  result.status = status_of(matched, obligations);
  return result;
}

namespace {

constexpr std::string_view kSubstitutionOperation = "substitution";

// Every value built is paid for from the budget before it is built, a mapped
// value in full at each of its references.
json::Value substitute_inner(const json::Value& expression, const json::Object& mapping, json::ResultBudget& budget) {
  if (const json::Array* elements = expression.if_array()) {
    budget.spend(1);
    json::Array substituted;
    substituted.reserve(elements->size());
    for (const json::Value& element : *elements) substituted.push_back(substitute_inner(element, mapping, budget));
    return substituted;
  }
  const json::Object* node = expression.if_object();
  if (!node) {
    budget.spend_on_copy(expression);
    return expression;
  }

  const std::string_view operation = ir::operation_of(*node);
  const json::String* name_text = node->find_string(ir::member::name);
  if (operation == ir::op::PatternVariable) {
    const json::Value* replacement = name_text ? mapping.find(*name_text) : nullptr;
    const json::Value& result = replacement ? *replacement : expression;
    budget.spend_on_copy(result);
    return result;
  }

  budget.spend(1);
  json::Members members;
  members.reserve(node->size());
  for (const json::Member& member : *node) {
    budget.spend(member.key.size());
    members.push_back({member.key, substitute_inner(member.value, mapping, budget)});
  }
  json::Object substituted = json::Object::from_unsorted(std::move(members));

  // The base of an indexed value takes the name of the variable it maps to,
  // so a[i] under a -> b becomes b[i].
  if (operation == ir::op::IndexedValue && name_text) {
    const json::Value* replacement = mapping.find(*name_text);
    const json::Value* new_name = replacement ? replacement->get(ir::member::name) : nullptr;
    if (new_name && new_name->is_string()) {
      budget.spend_on_copy(*new_name);
      substituted.insert_or_assign(std::string(ir::member::name), *new_name);
    }
  }
  return substituted;
}

}  // namespace

json::Value substitute(const json::Value& expression, const json::Object& mapping) {
  json::ResultBudget budget(kSubstitutionOperation);
  json::Value substituted = substitute(expression, mapping, budget);
  json::require_substitution_depth(substituted);
  return substituted;
}

json::Value substitute(const json::Value& expression, const json::Object& mapping, json::ResultBudget& budget) {
  return substitute_inner(expression, mapping, budget);
}

}  // namespace quorlin::unify
