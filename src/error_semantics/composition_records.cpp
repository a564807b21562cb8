#include "error_semantics/composition_records.h"

#include <utility>

namespace quorlin::error_semantics {

namespace {

json::Value strings(const std::vector<std::string>& items) { return json::Array(items.begin(), items.end()); }

template <class T>
json::Value optional(const std::optional<T>& member) {
  if (!member) return json::Value();
  return json::Value(*member);
}

json::Value optional(const std::optional<ErrorBound>& member) {
  if (!member) return json::Value();
  return to_json(*member);
}

template <class T>
json::Value list(const std::vector<T>& items) {
  json::Array array;
  array.reserve(items.size());
  for (const T& item : items) array.push_back(to_json(item));
  return array;
}

}  // namespace

json::Value to_json(const ProofObligation& obligation) {
  return json::Object{
      {"obligation_id", obligation.obligation_id},
      {"kind", obligation.kind},
      {"description", obligation.description},
      {"status", obligation.status},
      {"component_id", optional(obligation.component_id)},
      {"required_evidence", strings(obligation.required_evidence)},
      {"origin_id", optional(obligation.origin_id)},
      {"semantic_cause_id", optional(obligation.semantic_cause_id)},
      {"source_component", optional(obligation.source_component)},
  };
}

json::Value to_json(const ErrorComposition& composition) {
  return json::Object{
      {"rule", composition.rule},
      {"status", composition.status},
      {"component_ids", strings(composition.component_ids)},
      {"cancellation_assumed", composition.cancellation_assumed},
      {"kind", composition.kind},
      {"composition_id", composition.composition_id},
      {"operation", composition.operation},
      {"input_components", strings(composition.input_components)},
      {"input_bounds", list(composition.input_bounds)},
      {"output_metric", optional(composition.output_metric)},
      {"output_bound", optional(composition.output_bound)},
      {"assumptions", strings(composition.assumptions)},
      {"proof_rule", optional(composition.proof_rule)},
      {"proof_evidence", composition.proof_evidence},
      {"provenance", composition.provenance},
      {"dependency_status", composition.dependency_status},
  };
}

json::Value to_json(const CompositionResult& result) {
  return json::Object{
      {"composition", to_json(result.composition)},
      {"known_bound", to_json(result.known_bound)},
      {"total_status", result.total_status},
      {"obligations", list(result.obligations)},
      {"propagation_trace", json::Array(result.propagation_trace.begin(), result.propagation_trace.end())},
      {"invalidated", result.invalidated},
  };
}

}  // namespace quorlin::error_semantics

namespace quorlin::json {

using error_semantics::CompositionRequest;

// No member is required: absent ones keep the default request's values.
RecordSchema<CompositionRequest> Codec<CompositionRequest>::describe() {
  return RecordSchema<CompositionRequest>("CompositionRequest", {
      defaulted("components", &CompositionRequest::components),
      defaulted("error_operation", &CompositionRequest::error_operation),
      optional_omittable("coefficients", &CompositionRequest::coefficients),
      optional_omittable("output_metric", &CompositionRequest::output_metric),
      defaulted("value_bounds", &CompositionRequest::value_bounds),
      optional_omittable("denominator_lower_bound", &CompositionRequest::denominator_lower_bound),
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

CompositionRequest Codec<CompositionRequest>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<CompositionRequest> schema = describe();
  return schema.read(value, decoder);
}

}  // namespace quorlin::json
