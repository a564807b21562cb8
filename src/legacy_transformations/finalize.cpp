/*
 * Turns the outcome of a transformation request into its closing answer, an object of diagnostics,
 * a relation and a status. The request's "mode" picks one of four builders, each of which reads
 * what it needs from the request by JSON pointer and ends in the same assembling helper. Nothing
 * mutable is shared, so the exported helpers can be called in any order. An unrecognized mode and
 * a rule id nested too deep for the answer are refused rather than answered.
 */
#include "legacy_transformations/finalize.h"

#include <array>
#include <string>
#include <unordered_set>
#include <utility>

#include "error/error.h"
#include "json/pointer.h"
#include "legacy_expression/transformation_selection.h"
#include "legacy_transformations/result_depth.h"
#include "legacy_transformations/transformation_status.h"
#include "relation/relation.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_transformations {

using operation::pointer_or_null;

namespace {

constexpr std::string_view kDiagnostics = "diagnostics";
constexpr std::string_view kRelation = "relation";
constexpr std::string_view kStatus = "status";
constexpr std::string_view kCode = "code";

using legacy_expression::SelectionStatus;

constexpr std::string_view kNoSelectionMessage = "no allowed feasible transformation reaches implementation";
constexpr std::string_view kMismatch = "TRANSFORMED_THEORY_IMPLEMENTATION_MISMATCH";

constexpr std::string_view kExactEqual = "EXACT_EQUAL";
constexpr std::string_view kEquivalentUnderAssumptions = "EQUIVALENT_UNDER_ASSUMPTIONS";
constexpr std::string_view kNotComparable = "NOT_COMPARABLE";
constexpr std::string_view kInconsistent = "INCONSISTENT_WITH";

// Pairs a name looked for among a candidate's "failures" with the code reported for it. A failure
// name without a row adds no code.
struct FailureCode {
  std::string_view failed_check;
  std::string_view code;
};

// The failed approximation preconditions a selection reports, in this order.
constexpr std::array<FailureCode, 5> kFailureCodes = {{
    {"spacing_resolved", "SPACING_UNRESOLVED"},
    {"boundary_stencil", "BOUNDARY_STENCIL_UNRESOLVED"},
    {"integration_partition", "INTEGRATION_PARTITION_UNRESOLVED"},
    {"interpolation_domain", "INTERPOLATION_DOMAIN_UNRESOLVED"},
    {"not_extrapolation", "EXTRAPOLATION_RECOGNIZED"},
}};

// The table's kinds are distinct texts, so at most one row matches a family; a kind without a row
// leaves the diagnostics empty.
struct RecognizedKind {
  std::string_view approximation_kind;
  std::string_view code;
};

constexpr std::array<RecognizedKind, 3> kRecognizedKinds = {{
    {"finite_difference", "FINITE_DIFFERENCE_RECOGNIZED"},
    {"quadrature", "QUADRATURE_RECOGNIZED"},
    {"interpolation", "INTERPOLATION_RECOGNIZED"},
}};

bool is_text(const json::Value& value, std::string_view text) {
  const json::String* found = value.if_string();
  return found && *found == text;
}

json::Value code_diagnostic(std::string_view code) { return json::Object{{json::String(kCode), code}}; }

template <class E>
json::Value word(E value) {
  return json::Codec<E>::to_value(value);
}

// Compares parsed enum values, not spellings; a value that is not a text is no match.
template <class E>
bool is_word(const json::Value& value, E wanted) {
  const json::String* found = value.if_string();
  return found && json::parse_enum<E>(found->view()) == wanted;
}

json::Value verdict(json::Array diagnostics, json::Value relation, json::Value status) {
  json::Members members;
  members.push_back({json::String(kDiagnostics), std::move(diagnostics)});
  members.push_back({json::String(kRelation), std::move(relation)});
  members.push_back({json::String(kStatus), std::move(status)});
  return json::Object::from_unsorted(std::move(members));
}

// The relation is the same either way; only the status tells whether rules were applied.
json::Value exact(const json::Value& request) {
  return verdict({}, kExactEqual,
                 word(operation::is_true(request, "has_applications") ? TransformationStatus::Applied
                                                                   : TransformationStatus::ExactVerified));
}

// A status found in the request is passed on as it stands, without being checked against the known
// statuses; the fallback serves only when the pointer finds nothing.
json::Value conditional(const json::Value& request) {
  // The status sits one level higher in the verdict than in the request,
  // so it always fits.
  const json::Value* status = json::find_pointer(request, "/application/status");
  return verdict({}, kEquivalentUnderAssumptions, status ? *status : word(TransformationStatus::ObligationRemaining));
}

// With no tie, one candidate NotAllowed and another failing "spacing_resolved", the status is
// NotAllowed and the diagnostics are SPACING_UNRESOLVED followed by the closing entry.
json::Value no_selection(const json::Value& request) {
  const json::Array* rejected = pointer_or_null(request, "/rejected").if_array();
  const bool tie = is_word(pointer_or_null(request, "/selection/status"), SelectionStatus::TieRequiresUser);
  bool rule_not_allowed = false;
  if (rejected) {
    for (const json::Value& candidate : *rejected) {
      // One such candidate is enough, whatever the others were rejected for.
      if (is_word(pointer_or_null(candidate, "/status"), AuthorizationStatus::NotAllowed)) rule_not_allowed = true;
    }
  }
  // The order of the tests is the precedence: a tie outranks every rejection. ConstraintFailed
  // therefore needs a non-empty list in which no candidate is NotAllowed; an absent, non-array or
  // empty list counts as NotAllowed.
  const TransformationStatus code = tie                               ? TransformationStatus::ObligationRemaining
                                    : rule_not_allowed                ? TransformationStatus::NotAllowed
                                    : !rejected || rejected->empty() ? TransformationStatus::NotAllowed
                                                                      : TransformationStatus::ConstraintFailed;
  json::Array diagnostics = failure_codes(pointer_or_null(request, "/rejected"));
  diagnostics.push_back(
      json::Object{{json::String(kCode), word(code)}, {json::String("message"), kNoSelectionMessage}});
  json::Value answer = verdict(std::move(diagnostics), kNotComparable, word(code));
  // Written in both cases, so a reader finds false rather than a missing member when there was no
  // tie.
  answer.as_object().insert_or_assign(json::String("selection_obligation"), tie);
  return answer;
}

json::Value approximation(const json::Value& request) {
  if (!operation::is_true(request, "matched")) {
    const json::Value& rule_id = pointer_or_null(request, "/selected/id");
    // Three containers surround the id in the answer: the verdict, its diagnostics array and the
    // diagnostic object. In the request only two do, so an id that fitted there can be one level
    // too deep here and must be measured before it is copied in.
    require_answer_depth(3, json::nesting_depth(rule_id));
    json::Array diagnostics;
    diagnostics.push_back(json::Object{{json::String(kCode), kMismatch}, {json::String("rule_id"), rule_id}});
    return verdict(std::move(diagnostics), kInconsistent, word(TransformationStatus::ObligationRemaining));
  }
  const json::Value& family = pointer_or_null(request, "/application/reference/approximation_family");
  const json::Value& selected_relation = pointer_or_null(request, "/selected/relation");
  // A relation given as text by the selection wins unchanged; anything else falls back to the one
  // derived from the family.
  json::Value relation = selected_relation.is_string() ? selected_relation : json::Value(approximation_relation(family));
  // Only this one status survives from the application; any other, or none, becomes
  // ApproximationRecognized.
  const TransformationStatus status =
      is_word(pointer_or_null(request, "/application/status"), TransformationStatus::ApproximationErrorNotYetProven)
          ? TransformationStatus::ApproximationErrorNotYetProven
          : TransformationStatus::ApproximationRecognized;
  json::Array diagnostics;
  for (const RecognizedKind& kind : kRecognizedKinds) {
    if (is_text(pointer_or_null(family, "/approximation_kind"), kind.approximation_kind)) {
      diagnostics = recognized_approximation_diagnostics(kind.code);
    }
  }
  return verdict(std::move(diagnostics), std::move(relation), word(status));
}

}  // namespace

// Names are pooled over all candidates, so a check failed by several is reported once. Failures
// ["not_extrapolation", "spacing_resolved"] and ["spacing_resolved"] give SPACING_UNRESOLVED, then
// EXTRAPOLATION_RECOGNIZED.
json::Array failure_codes(const json::Value& rejected) {
  std::unordered_set<std::string_view> failed;
  if (const json::Array* candidates = rejected.if_array()) {
    for (const json::Value& candidate : *candidates) {
      const json::Value* failures = candidate.get("failures");
      if (!failures || !failures->is_array()) continue;
      for (const json::Value& name : failures->as_array()) {
        // The set borrows the text held by `rejected`, which must stay unchanged until the codes
        // are built.
        if (const json::String* text = name.if_string()) failed.insert(text->view());
      }
    }
  }
  json::Array codes;
  // Walks the table, not the set, whose iteration order is unspecified; this keeps the answer
  // deterministic.
  for (const FailureCode& row : kFailureCodes) {
    if (failed.contains(row.failed_check)) codes.push_back(code_diagnostic(row.code));
  }
  return codes;
}

// The operator must be exactly "Derivative" to count as a discretization; a missing or non-text
// operator gives ApproximationOf.
std::string_view approximation_relation(const json::Value& family) {
  return json::enum_name(is_text(pointer_or_null(family, "/mathematical_operator"), "Derivative")
                             ? relation::RelationKind::DiscretizationOf
                             : relation::RelationKind::ApproximationOf);
}

// The recognition code comes first and the three others follow whatever was recognized, so the
// unproven error is listed even when the verdict's status is ApproximationRecognized.
json::Array recognized_approximation_diagnostics(std::string_view recognition) {
  json::Array diagnostics;
  diagnostics.push_back(code_diagnostic(recognition));
  diagnostics.push_back(code_diagnostic(json::enum_name(ConvergenceStatus::OrderRecorded)));
  diagnostics.push_back(code_diagnostic(json::enum_name(ConvergenceStatus::ProofNotYetEstablished)));
  diagnostics.push_back(code_diagnostic(json::enum_name(TransformationStatus::ApproximationErrorNotYetProven)));
  return diagnostics;
}

json::Value finalize(const json::Value& request) {
  const std::string_view mode = operation::string_member_or(request, "mode");
  if (mode == "EXACT") return exact(request);
  if (mode == "CONDITIONAL") return conditional(request);
  if (mode == "NO_SELECTION") return no_selection(request);
  if (mode == "APPROXIMATION") return approximation(request);
  // The refused mode is appended to the error text, so the caller can see which value was read.
  throw QuorlinError::invalid_semantic_document(std::string(kUnsupportedFinalization) + std::string(mode));
}

}  // namespace quorlin::legacy_transformations
