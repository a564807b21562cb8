#include "debugger/debugger.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "debugger/debug_records.h"
#include "debugger/error_explanation.h"
#include "debugger/first_difference.h"
#include "debugger/localization.h"
#include "error_semantics/error_budget.h"
#include "json/equality_key.h"
#include "json/limits.h"
#include "json/pointer.h"
#include "json/text.h"
#include "operation/kernel_operation.h"
#include "origins/identifiers.h"
#include "origins/origins.h"
#include "origins/project_roots.h"

namespace quorlin::debugger {

using operation::pointer_or_null;

using error_semantics::ToleranceStatus;
using ir::LocalizationLevel;

namespace {

constexpr std::string_view kOperation = "project debugger";

constexpr std::string_view kBlockedByUnresolvedSemantics = "BLOCKED_BY_UNRESOLVED_SEMANTICS";
constexpr std::string_view kPossibleRootCause = "POSSIBLE_ROOT_CAUSE";
constexpr std::string_view kStrongRootCause = "STRONG_ROOT_CAUSE_CANDIDATE";

constexpr std::string_view kCertifiedBoundInvalidated = "CERTIFIED_BOUND_INVALIDATED";
constexpr std::string_view kApproximationTheoremInvalidated = "APPROXIMATION_THEOREM_INVALIDATED";

constexpr std::string_view kFalseLocalizationBasis =
    "No exact ground-truth assertion made without recorded origin evidence";

constexpr std::string_view kConstantKind = "CONSTANT";

// Kinds of a failed claim about an output.
constexpr std::string_view kFfiBoundaryUnresolved = "FFI_BOUNDARY_UNRESOLVED";
constexpr std::string_view kSerializationDivergence = "SERIALIZATION_DIVERGENCE";
constexpr std::string_view kRangeViolation = "RANGE_VIOLATION";
constexpr std::string_view kErrorBoundViolation = "ERROR_BOUND_VIOLATION";

constexpr std::string_view kSeparateClaimsReason = "MATHEMATICAL_PAYLOAD_AND_SERIALIZATION_ARE_SEPARATE_CLAIMS";

// A divergence of one output, with what the localization step adds. The
// output is held by reference: the project outlives the call.
struct Candidate {
  DivergenceCandidate divergence;
  const json::Value* output = nullptr;
  json::Array source_spans;
  Localization localization;
  bool runtime_only = false;  // only seen at run time: an observed value
};

const json::Array kNoValues;

const json::Array& array_or_empty(const json::Array* values) { return values ? *values : kNoValues; }

// The project's symbols, indexed for the two lookups the debugger makes.
class SymbolIndex {
 public:
  explicit SymbolIndex(const json::Value& project) {
    const json::Value* symbols = json::find_pointer(project, "/project_graph/symbols");
    const json::Array* items = symbols ? symbols->if_array() : nullptr;
    if (items == nullptr) return;
    for (std::size_t position = 0; position < items->size(); ++position) {
      const json::Value& symbol = (*items)[position];
      if (!symbol.is_object()) continue;
      const json::Value* span = symbol.get("source_span");
      if (span == nullptr) continue;
      by_place_.emplace(place_key(*span), &symbol);
      const json::Value* kind = symbol.get("kind");
      if (span->is_object() && kind != nullptr && kind->is_string() && kind->as_string() == kConstantKind) {
        constants_[json::equality_key(operation::member_or_null(symbol, "canonical_name"))].push_back({position, span});
      }
    }
  }

  // The spans of the CONSTANT symbols whose canonical name equals one of the
  // dependencies, in the symbols' order, each spent before it is copied.
  void append_constant_spans(const json::Array& dependencies, json::Array& spans, json::ResultBudget& budget) const {
    std::unordered_set<std::string> names;
    std::vector<ConstantSpan> matches;
    for (const json::Value& dependency : dependencies) {
      std::string name = json::equality_key(dependency);
      const auto found = constants_.find(name);
      if (found == constants_.end() || !names.insert(std::move(name)).second) continue;
      matches.insert(matches.end(), found->second.begin(), found->second.end());
    }
    std::sort(matches.begin(), matches.end(),
              [](const ConstantSpan& a, const ConstantSpan& b) { return a.position < b.position; });
    for (const ConstantSpan& match : matches) {
      budget.spend_on_copy(*match.span);
      spans.push_back(*match.span);
    }
  }

  // The canonical name of the first symbol recorded at the span's file and
  // first line ("" when it has none that is a string), or null.
  json::Value source_symbol(const json::Value& span) const {
    const auto found = by_place_.find(place_key(span));
    if (found == by_place_.end()) return json::Value();
    const json::Value* name = found->second->get("canonical_name");
    return name != nullptr && name->is_string() ? *name : json::Value("");
  }

 private:
  struct ConstantSpan {
    std::size_t position;
    const json::Value* span;
  };

  // "file" and "begin_line" as equality keys; an absent member has the empty
  // key, which no compact text is, and the NUL between them occurs in none.
  static std::string place_key(const json::Value& span) {
    const json::Value* file = span.get("file");
    const json::Value* line = span.get("begin_line");
    std::string key = file ? json::equality_key(*file) : std::string();
    key.push_back('\0');
    if (line) key += json::equality_key(*line);
    return key;
  }

  std::unordered_map<std::string, std::vector<ConstantSpan>> constants_;
  std::unordered_map<std::string, const json::Value*> by_place_;  // the first symbol at each place
};

void append_spent(const json::Array& values, json::Array& spans, json::ResultBudget& budget) {
  for (const json::Value& value : values) {
    budget.spend_on_copy(value);
    spans.push_back(value);
  }
}

// The source spans of a candidate: the divergent node's own evidence, then
// the spans of the constants a constant mismatch depends on or, when there
// are none, the output's fallback "source_locations"; without duplicates.
json::Array gather_spans(const Candidate& candidate, const SymbolIndex& symbols, json::ResultBudget& budget) {
  const DivergenceCandidate& divergence = candidate.divergence;
  const json::Value& output = *candidate.output;
  json::Array spans;
  const json::Value* operator_span = divergence.actual.get("operator_span");
  if (divergence.type == kOperatorMismatch && operator_span != nullptr && operator_span->is_object()) {
    append_spent(json::Array{*operator_span}, spans, budget);
  } else {
    append_spent(origins::origins_from(divergence.actual), spans, budget);
  }
  if (divergence.type == kConstantMismatch) {
    const std::size_t own = spans.size();
    symbols.append_constant_spans(array_or_empty(operation::array_member(output, "dependencies")), spans, budget);
    if (spans.size() > own) return origins::unique_values(std::move(spans));
  }
  append_spent(array_or_empty(operation::array_member(output, "source_locations")), spans, budget);
  return origins::unique_values(std::move(spans));
}

// The key that joins candidates with one root cause: the output's project
// root, the kind, the localized span and the semantics of both sides.
std::string root_cause_key(const Candidate& candidate, const origins::OutputRoots& roots) {
  const std::string_view output_id = operation::string_member_or(*candidate.output, "output_id");
  const Localization& localization = candidate.localization;
  return origins::stable_id("root-cause-key",
                   json::Value(json::Array{json::Value(roots.root_of(output_id)),
                                           json::Value(candidate.divergence.type),
                                           localization.source.value_or(json::Value()),
                                           json::Value(semantic_signature(candidate.divergence.expected)),
                                           json::Value(semantic_signature(candidate.divergence.actual))}));
}

std::size_t units(const DivergenceCandidate& divergence) {
  return divergence.type.size() + json::result_units(divergence.expected) + json::result_units(divergence.actual) +
         json::result_units(json::Value(divergence.path)) + json::result_units(divergence.role) + 2;
}

bool text_member_is(const json::Value& value, std::string_view pointer, std::string_view text) {
  const json::Value* member = json::find_pointer(value, pointer);
  return member != nullptr && member->is_string() && member->as_string() == text;
}

json::Value fixed_object(std::string_view name, std::string_view text) {
  return json::Value(json::Object{{std::string(name), json::Value(text)}});
}

// Appends the candidate of a failed claim check; its sides are spent on
// before they are copied.
void add_claim_candidate(const json::Value& output, std::string_view type, const json::Value& expected,
                         const json::Value& actual, std::string_view member, std::string_view role,
                         std::vector<Candidate>& candidates, json::ResultBudget& budget, bool runtime_only = false) {
  DivergenceCandidate divergence{
      std::string(type), json::Value(), json::Value(), json::Array{json::Value(member)}, json::Value(role), false, {}};
  budget.spend(units(divergence) + json::result_units(expected) + json::result_units(actual));
  divergence.expected = expected;
  divergence.actual = actual;
  candidates.push_back({std::move(divergence), &output, {}, {}, runtime_only});
}

// The checks of what the project already claims about an output, in their
// fixed order, one candidate per failed check: unresolved FFI and
// serialization layers of the verification matrix (in row order), a violated
// range constraint, an observed value outside the certified range and an
// unproven total tolerance.
void check_claims(const json::Value& output, std::vector<Candidate>& candidates, json::ResultBudget& budget) {
  const json::Value* matrix = json::find_pointer(output, "/end_to_end_claim/verification_matrix");
  for (const json::Value& row : array_or_empty(matrix ? matrix->if_array() : nullptr)) {
    if (!text_member_is(row, "/status", "UNRESOLVED")) continue;
    if (text_member_is(row, "/layer", "FFI")) {
      add_claim_candidate(output, kFfiBoundaryUnresolved, fixed_object("representation_mapping", "RANGE_PRESERVING"),
                          pointer_or_null(output, "/end_to_end_claim/ffi_boundaries"), "ffi_boundaries", "ffi",
                          candidates, budget);
    } else if (text_member_is(row, "/layer", "SERIALIZATION")) {
      add_claim_candidate(output, kSerializationDivergence,
                          fixed_object("serialization", "SERIALIZATION_VALUE_PRESERVING"),
                          pointer_or_null(output, "/end_to_end_claim/serialization_boundaries"),
                          "serialization_boundaries", "serialization", candidates, budget);
    }
  }
  if (text_member_is(output, "/range_constraint_status", "OUTPUT_RANGE_CONSTRAINT_VIOLATED")) {
    add_claim_candidate(output, kRangeViolation,
                        pointer_or_null(output, "/interval_propagation/output_range_constraint"),
                        pointer_or_null(output, "/true_value_enclosure"), "true_value_enclosure", "range", candidates,
                        budget);
  }
  if (text_member_is(output, "/end_to_end_claim/observed_result_status", "OBSERVED_VALUE_OUTSIDE_CERTIFIED_RANGE")) {
    add_claim_candidate(output, kRangeViolation, pointer_or_null(output, "/true_value_enclosure"),
                        pointer_or_null(output, "/end_to_end_claim/observed_result"), "observed_result",
                        "runtime_range", candidates, budget, true);
  }
  if (text_member_is(output, "/end_to_end_claim/tolerance_status",
                     json::enum_name(ToleranceStatus::TotalToleranceNotProven))) {
    add_claim_candidate(output, kErrorBoundViolation,
                        fixed_object("tolerance_status", json::enum_name(ToleranceStatus::TotalToleranceProven)),
                        pointer_or_null(output, "/total_error_bound"), "total_error_bound", "error", candidates,
                        budget);
  }
}

// The first difference of every output that has both sides, and the
// candidates of its failed claims, in output order. Returns how many outputs
// were compared.
std::size_t find_candidates(const json::Value& project, std::vector<Candidate>& candidates,
                            json::ResultBudget& budget) {
  std::size_t compared = 0;
  for (const json::Value& output : array_or_empty(operation::array_member(project, "outputs"))) {
    const json::Value* theory = json::find_pointer(output, "/residual/theory_expression");
    const json::Value* formula = output.get("formula");
    if (theory != nullptr && theory->is_object() && formula != nullptr && formula->is_object()) {
      ++compared;
      if (std::optional<DivergenceCandidate> divergence = first_difference(*theory, *formula)) {
        budget.spend(units(*divergence));
        candidates.push_back({std::move(*divergence), &output, {}, {}});
      }
    }
    check_claims(output, candidates, budget);
  }
  return compared;
}

std::string_view confidence(const Candidate& representative) {
  if (representative.divergence.type == kFfiBoundaryUnresolved) return kBlockedByUnresolvedSemantics;
  if (representative.runtime_only) return kPossibleRootCause;
  if (!representative.divergence.mathematical) return kPossibleRootCause;
  const Localization& localization = representative.localization;
  if (!localization.source) return kPossibleRootCause;
  // A strong candidate is placed by an origin recorded on the divergent node;
  // a span the output or a symbol supplies in its stead names at most a
  // possible one, however many of them there are.
  const bool spanned =
      localization.level == LocalizationLevel::ExactSourceSpan || localization.level == LocalizationLevel::SourceSpanSet;
  if (spanned && localization.source_recorded_on_node) {
    return kStrongRootCause;
  }
  return kPossibleRootCause;
}

std::vector<std::string> invalidated_claims(std::string_view type) {
  if (type == kErrorBoundViolation) return {std::string(json::enum_name(ToleranceStatus::TotalToleranceNotProven))};
  if (type == kApproximationFamilyMismatch) {
    return {std::string(kCertifiedBoundInvalidated), std::string(kApproximationTheoremInvalidated)};
  }
  return {};
}

struct Response {
  json::Array findings;
  json::Array first_divergences;
  json::Array subgraphs;
  json::Array root_causes;
  json::Array traces;
  bool blocked_finding = false;
};

// The facts and records of one group.
void report_group(std::size_t rank, const std::vector<const Candidate*>& group, const origins::OutputRoots& roots,
                  const SymbolIndex& symbols, Response& response, json::ResultBudget& budget) {
  const Candidate& representative = *group.front();
  const json::Value& output = *representative.output;
  const std::string_view output_id = output_id_of(output);
  GroupFacts facts{rank,
                   representative.divergence,
                   representative.source_spans,
                   representative.localization,
                   output_id,
                   output_name_of(output),
                   roots.root_of(output_id),
                   {},
                   {},
                   confidence(representative),
                   invalidated_claims(representative.divergence.type),
                   {},
                   {},
                   {},
                   {}};
  std::unordered_set<std::string_view> listed;
  for (const Candidate* candidate : group) {
    const std::string_view id = output_id_of(*candidate->output);
    if (!listed.insert(id).second) continue;
    budget.spend(json::result_units(json::Value(id)));
    facts.affected_outputs.push_back(affected_output(*candidate->output, roots));
    facts.affected_ids.push_back(json::Value(id));
  }
  if (representative.localization.source) {
    facts.source_symbol = symbols.source_symbol(*representative.localization.source);
  }
  const std::string& type = representative.divergence.type;
  if (type == kSerializationDivergence) {
    facts.blocking_evidence.push_back({std::string(kSeparateClaimsReason)});
  } else if (type == kErrorBoundViolation) {
    // An unproven tolerance is explained by the output's error components,
    // largest first, and, when it has any, by the divisions of its formula.
    facts.error_contributions = error_contributions(pointer_or_null(output, "/error_components"), budget);
    if (!facts.error_contributions.empty()) {
      facts.amplification_points = amplification_points(pointer_or_null(output, "/formula"), budget);
    }
  }
  response.blocked_finding = response.blocked_finding || facts.confidence == kBlockedByUnresolvedSemantics;
  GroupRecords records = group_records(std::move(facts), budget);
  response.subgraphs.push_back(std::move(records.subgraph));
  response.first_divergences.push_back(std::move(records.first_divergence));
  response.traces.push_back(std::move(records.trace));
  response.findings.push_back(std::move(records.finding));
  response.root_causes.push_back(std::move(records.root_cause));
}

// How precisely the findings are placed.
LocalizationMetrics localization_metrics(const std::vector<LocalizationLevel>& levels) {
  LocalizationMetrics metrics{.false_localization_basis = std::string(kFalseLocalizationBasis)};
  for (LocalizationLevel level : levels) {
    metrics.exact_span += level == LocalizationLevel::ExactSourceSpan;
    metrics.span_set += level == LocalizationLevel::SourceSpanSet;
    metrics.unresolved += level == LocalizationLevel::Unresolved;
  }
  metrics.total = levels.size();
  metrics.semantic_node_or_better = metrics.total - metrics.unresolved;
  return metrics;
}

}  // namespace

json::Value debug_project(const json::Value& request) {
  const json::Value no_project;
  const json::Value* found = request.get("project");
  const json::Value& project = found ? *found : no_project;
  json::ResultBudget budget(kOperation);

  std::vector<Candidate> candidates;
  const std::size_t compared = find_candidates(project, candidates, budget);

  // Spans, localization and the root-cause key of every candidate.
  const origins::OutputRoots roots(project);
  const SymbolIndex symbols(project);
  std::map<std::string, std::vector<const Candidate*>> groups;
  for (Candidate& candidate : candidates) {
    candidate.source_spans = gather_spans(candidate, symbols, budget);
    candidate.localization = localize_evidence(candidate.divergence.actual, candidate.source_spans);
    groups[root_cause_key(candidate, roots)].push_back(&candidate);
  }

  Response response;
  std::vector<LocalizationLevel> levels;
  std::size_t rank = 0;
  for (const auto& [key, group] : groups) {
    report_group(++rank, group, roots, symbols, response, budget);
    levels.push_back(group.front()->localization.level);
  }

  DebugStatus status = DebugStatus::SemanticDivergenceLocalized;
  if (groups.empty()) {
    status = compared == 0 ? DebugStatus::SemanticDebugBlocked : DebugStatus::NoSemanticDivergenceFound;
  } else if (response.blocked_finding) {
    status = DebugStatus::PartialSemanticLocalization;
  }
  // The answer is assembled member by member, in key order, so that the
  // record lists, built and charged group by group, are moved into it and
  // never held twice.
  json::Members members;
  members.reserve(13);
  members.push_back({"affected_outputs", json::Array{}});
  members.push_back({"debug_traces", std::move(response.traces)});
  members.push_back({"diagnostics", json::Array{}});
  members.push_back({"end_to_end_status", operation::member_or_null(project, "end_to_end_status")});
  members.push_back({"findings", std::move(response.findings)});
  members.push_back({"first_divergences", std::move(response.first_divergences)});
  members.push_back({"invalidated_claims", json::Array{}});
  members.push_back(
      {"localization_metrics", json::Codec<LocalizationMetrics>::to_value(localization_metrics(levels))});
  members.push_back({"minimal_divergent_subgraphs", std::move(response.subgraphs)});
  members.push_back({"project_status", operation::member_or_null(project, "status")});
  members.push_back({"root_causes", std::move(response.root_causes)});
  members.push_back({"root_results", json::Object{}});
  members.push_back({"status", json::Codec<DebugStatus>::to_value(status)});
  return json::Value(json::Object::from_unsorted(std::move(members)));
}

}  // namespace quorlin::debugger

namespace quorlin::json {

EnumSchema<debugger::DebugStatus> Codec<debugger::DebugStatus>::describe() {
  using S = debugger::DebugStatus;
  return {
      {S::SemanticDebugBlocked, "SEMANTIC_DEBUG_BLOCKED"},
      {S::NoSemanticDivergenceFound, "NO_SEMANTIC_DIVERGENCE_FOUND"},
      {S::SemanticDivergenceLocalized, "SEMANTIC_DIVERGENCE_LOCALIZED"},
      {S::PartialSemanticLocalization, "PARTIAL_SEMANTIC_LOCALIZATION"},
  };
}

}  // namespace quorlin::json
