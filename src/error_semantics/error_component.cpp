/*
 * Supplies the words of error sources, the choice of the expression that stands for a component's
 * bound, and the JSON tables of components and sensitivity contracts. to_json writes a component
 * through its table, and graph propagation decodes a node's sensitivity contract through the
 * other. Both bound expression functions share one choice, so the copy and the reference agree.
 */
#include "error_semantics/error_component.h"

namespace quorlin::error_semantics {

// Defined by exclusion, so an enumerator added to ErrorSource counts as known without a change
// here.
bool is_known(ErrorSource source) { return source != ErrorSource::UnknownErrorSource; }

std::string source_word(ErrorSource source) { return std::string(json::enum_name(source)); }

json::Value to_json(const ErrorComponent& component) { return json::Codec<ErrorComponent>::to_value(component); }

json::Value bound_expression(const ErrorComponent& component) { return bound_expression_ref(component); }

namespace {
// Has static storage so that bound_expression_ref can return a reference to it that outlives the
// call.
const json::Value kNoExpression;
}  // namespace

// The result may point into the component, so it must not be kept longer than the component or
// past a change to its bound; causes_stated_apart stores such addresses while it compares bounds.
// Presence alone decides: a symbolic expression that is present but holds JSON null is returned,
// without falling back on the expression.
const json::Value& bound_expression_ref(const ErrorComponent& component) {
  if (component.bound.symbolic_expression) return *component.bound.symbolic_expression;
  if (component.bound.expression) return *component.bound.expression;
  return kNoExpression;
}

}  // namespace quorlin::error_semantics

namespace quorlin::json {

using error_semantics::ErrorComponent;
using error_semantics::ErrorSource;
using error_semantics::FunctionSensitivityContract;

EnumSchema<ErrorSource> Codec<ErrorSource>::describe() {
  return {
      {ErrorSource::CastError, "CAST_ERROR"},
      {ErrorSource::RoundingError, "ROUNDING_ERROR"},
      {ErrorSource::OverflowError, "OVERFLOW_ERROR"},
      {ErrorSource::UnderflowError, "UNDERFLOW_ERROR"},
      {ErrorSource::InputUncertainty, "INPUT_UNCERTAINTY"},
      {ErrorSource::StatisticalError, "STATISTICAL_ERROR"},
      {ErrorSource::ApproximationError, "APPROXIMATION_ERROR"},
      {ErrorSource::SerializationError, "SERIALIZATION_ERROR"},
      {ErrorSource::DiscretizationError, "DISCRETIZATION_ERROR"},
      {ErrorSource::ParallelOrderError, "PARALLEL_ORDER_ERROR"},
      {ErrorSource::FfiConversionError, "FFI_CONVERSION_ERROR"},
      {ErrorSource::LibraryContractError, "LIBRARY_CONTRACT_ERROR"},
      {ErrorSource::ModelError, "MODEL_ERROR"},
      {ErrorSource::UnknownErrorSource, "UNKNOWN_ERROR_SOURCE"},
  };
}

// Eight members must be present when a component is read; provenance, assumptions and dependencies
// may be left out.
RecordSchema<ErrorComponent> Codec<ErrorComponent>::describe() {
  return RecordSchema<ErrorComponent>("ErrorComponent", {
      required("component_id", &ErrorComponent::component_id),
      required("source", &ErrorComponent::source),
      required("expression", &ErrorComponent::expression),
      required("metric", &ErrorComponent::metric),
      required("bound", &ErrorComponent::bound),
      required("proof_status", &ErrorComponent::proof_status),
      defaulted("provenance", &ErrorComponent::provenance),
      required("origin_id", &ErrorComponent::origin_id),
      required("semantic_cause_id", &ErrorComponent::semantic_cause_id),
      defaulted("assumptions", &ErrorComponent::assumptions),
      defaulted("dependencies", &ErrorComponent::dependencies),
  });
}

// A contract lacking a required member fails to decode, and contract_sensitivity then treats it as
// no contract at all. Making another member required would therefore drop existing contracts
// without an error of their own.
RecordSchema<FunctionSensitivityContract> Codec<FunctionSensitivityContract>::describe() {
  return RecordSchema<FunctionSensitivityContract>("FunctionSensitivityContract", {
      required("function", &FunctionSensitivityContract::function),
      required("metric", &FunctionSensitivityContract::metric),
      required("lipschitz_bound", &FunctionSensitivityContract::lipschitz_bound),
      required("domain", &FunctionSensitivityContract::domain),
      defaulted("assumptions", &FunctionSensitivityContract::assumptions),
      required("proof_status", &FunctionSensitivityContract::proof_status),
      optional_omittable("theorem_reference", &FunctionSensitivityContract::theorem_reference),
      defaulted("provenance", &FunctionSensitivityContract::provenance),
  });
}

}  // namespace quorlin::json
