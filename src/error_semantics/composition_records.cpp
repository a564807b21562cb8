/*
 * Maps the composition request, its result and the records inside the result to and from their
 * JSON member names. Each Codec's describe() returns a table tying a name to a member, and the
 * to_json functions write a record through the codec of its type. Tables nest through the member
 * types: writing a CompositionResult also uses those of ErrorComposition and ProofObligation. The
 * status words listed here are also what the composition code obtains through json::enum_name, so
 * they serve as data in the results and not only as spelling.
 */
#include "error_semantics/composition_records.h"

namespace quorlin::error_semantics {

json::Value to_json(const ProofObligation& obligation) { return json::Codec<ProofObligation>::to_value(obligation); }

json::Value to_json(const ErrorComposition& composition) {
  return json::Codec<ErrorComposition>::to_value(composition);
}

json::Value to_json(const CompositionResult& result) { return json::Codec<CompositionResult>::to_value(result); }

}  // namespace quorlin::error_semantics

namespace quorlin::json {

using error_semantics::CompositionRequest;
using error_semantics::CompositionResult;
using error_semantics::ErrorComposition;
using error_semantics::ProofObligation;

// No member is required: absent ones keep the default request's values.
RecordSchema<CompositionRequest> Codec<CompositionRequest>::describe() {
  // Several optional members change the composition by being absent, not just by their value.
  // Without "coefficients" each component gets 1, without "expected_coefficients" no comparison is
  // made, and without "operator_norm" or "sensitivity" nothing is charged for them. Giving one of
  // these a default value here would remove that distinction.
  return RecordSchema<CompositionRequest>("CompositionRequest", {
      defaulted("components", &CompositionRequest::components),
      defaulted("error_operation", &CompositionRequest::error_operation),
      optional_omittable("coefficients", &CompositionRequest::coefficients),
      optional_omittable("output_metric", &CompositionRequest::output_metric),
      defaulted("value_bounds", &CompositionRequest::value_bounds),
      // A lower bound on the denominator is read downward, never above its value.
      rounded("denominator_lower_bound", Presence::OptionalOmittable, &CompositionRequest::denominator_lower_bound,
              Rounding::Down),
      optional_omittable("exponent", &CompositionRequest::exponent),
      optional_omittable("dimension", &CompositionRequest::dimension),
      optional_omittable("operator_norm", &CompositionRequest::operator_norm),
      optional_omittable("sensitivity", &CompositionRequest::sensitivity),
      optional_omittable("count", &CompositionRequest::count),
      defaulted("assumptions", &CompositionRequest::assumptions),
      optional_omittable("vector_length", &CompositionRequest::vector_length),
      optional_omittable("expected_coefficients", &CompositionRequest::expected_coefficients),
      defaulted("allow_exact_cancellation", &CompositionRequest::allow_exact_cancellation),
      defaulted("dependence", &CompositionRequest::dependence),
      defaulted("independence_proven", &CompositionRequest::independence_proven),
      defaulted("kernel_checked", &CompositionRequest::kernel_checked),
  });
}

// The results are only written; their tables name every member.
RecordSchema<ProofObligation> Codec<ProofObligation>::describe() {
  // The obligations raised by obligation() fill origin_id and semantic_cause_id but leave
  // component_id and source_component unset, since they concern the whole operation and not one
  // component. Their required_evidence is a list holding just the obligation's kind.
  return RecordSchema<ProofObligation>("ProofObligation", {
      required("obligation_id", &ProofObligation::obligation_id),
      required("kind", &ProofObligation::kind),
      required("description", &ProofObligation::description),
      required("status", &ProofObligation::status),
      optional("component_id", &ProofObligation::component_id),
      required("required_evidence", &ProofObligation::required_evidence),
      optional("origin_id", &ProofObligation::origin_id),
      optional("semantic_cause_id", &ProofObligation::semantic_cause_id),
      optional("source_component", &ProofObligation::source_component),
  });
}

RecordSchema<ErrorComposition> Codec<ErrorComposition>::describe() {
  // Some members carry the same content under two names, and make_composition fills both: kind and
  // operation hold the request's operation, component_ids and input_components the same id list,
  // and rule and proof_rule the same rule. A change to one has to be made to its twin as well.
  // make_composition does not set cancellation_assumed, which keeps the record's initial value.
  return RecordSchema<ErrorComposition>("ErrorComposition", {
      required("rule", &ErrorComposition::rule),
      required("status", &ErrorComposition::status),
      required("component_ids", &ErrorComposition::component_ids),
      required("cancellation_assumed", &ErrorComposition::cancellation_assumed),
      required("kind", &ErrorComposition::kind),
      required("composition_id", &ErrorComposition::composition_id),
      required("operation", &ErrorComposition::operation),
      required("input_components", &ErrorComposition::input_components),
      required("input_bounds", &ErrorComposition::input_bounds),
      optional("output_metric", &ErrorComposition::output_metric),
      optional("output_bound", &ErrorComposition::output_bound),
      required("assumptions", &ErrorComposition::assumptions),
      optional("proof_rule", &ErrorComposition::proof_rule),
      required("proof_evidence", &ErrorComposition::proof_evidence),
      required("provenance", &ErrorComposition::provenance),
      required("dependency_status", &ErrorComposition::dependency_status),
  });
}

EnumSchema<error_semantics::TotalErrorBoundStatus> Codec<error_semantics::TotalErrorBoundStatus>::describe() {
  using S = error_semantics::TotalErrorBoundStatus;
  // FINITE_ERROR_ENCLOSURE_INVALIDATED doubles as the rule name of an invalidated composition, so
  // it also enters that composition's id; changing the text changes what the id is built from.
  return {
      {S::Verified, "TOTAL_ERROR_BOUND_VERIFIED"},
      {S::Unresolved, "TOTAL_ERROR_BOUND_UNRESOLVED"},
      {S::ExactZeroVerified, "EXACT_ZERO_BOUND_VERIFIED"},
      {S::FiniteEnclosureInvalidated, "FINITE_ERROR_ENCLOSURE_INVALIDATED"},
  };
}

RecordSchema<CompositionResult> Codec<CompositionResult>::describe() {
  // The total status is carried as a word, not as the enum, so the composition code converts it
  // before storing it. The invalidated flag is set on the overflow path, together with an
  // OVERFLOW_EXCLUSION_REQUIRED obligation and a known_bound that covers just the known
  // components.
  return RecordSchema<CompositionResult>("CompositionResult", {
      required("composition", &CompositionResult::composition),
      required("known_bound", &CompositionResult::known_bound),
      required("total_status", &CompositionResult::total_status),
      required("obligations", &CompositionResult::obligations),
      required("propagation_trace", &CompositionResult::propagation_trace),
      required("invalidated", &CompositionResult::invalidated),
  });
}

}  // namespace quorlin::json
