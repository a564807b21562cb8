/*
 * Pairs each status enumerator with its word in JSON, one table per enum, for the codecs declared
 * in the header.
 */
#include "legacy_transformations/transformation_status.h"

namespace quorlin::json {

// A new enumerator needs a row here as well. The words do not follow mechanically from the
// enumerators: ExactVerified is written EXACT_TRANSFORMATION_VERIFIED.
EnumSchema<legacy_transformations::TransformationStatus>
Codec<legacy_transformations::TransformationStatus>::describe() {
  using S = legacy_transformations::TransformationStatus;
  return {
      {S::ExactVerified, "EXACT_TRANSFORMATION_VERIFIED"},
      {S::ExactVerifiedUnderAssumptions, "EXACT_TRANSFORMATION_VERIFIED_UNDER_ASSUMPTIONS"},
      {S::ObligationRemaining, "TRANSFORMATION_OBLIGATION_REMAINING"},
      {S::ApproximationErrorNotYetProven, "APPROXIMATION_ERROR_NOT_YET_PROVEN"},
      {S::Applied, "TRANSFORMATION_APPLIED"},
      {S::NotAllowed, "TRANSFORMATION_NOT_ALLOWED"},
      {S::ConstraintFailed, "TRANSFORMATION_CONSTRAINT_FAILED"},
      {S::ApproximationRecognized, "APPROXIMATION_RECOGNIZED"},
  };
}

EnumSchema<legacy_transformations::ConvergenceStatus> Codec<legacy_transformations::ConvergenceStatus>::describe() {
  using S = legacy_transformations::ConvergenceStatus;
  return {
      {S::OrderRecorded, "CONVERGENCE_ORDER_RECORDED"},
      {S::ProofNotYetEstablished, "CONVERGENCE_PROOF_NOT_YET_ESTABLISHED"},
  };
}

// NotAllowed here is RULE_NOT_ALLOWED, while the enumerator of the same name in
// TransformationStatus is TRANSFORMATION_NOT_ALLOWED, so the two tables cannot be shared.
EnumSchema<legacy_transformations::AuthorizationStatus>
Codec<legacy_transformations::AuthorizationStatus>::describe() {
  using S = legacy_transformations::AuthorizationStatus;
  return {
      {S::Allowed, "RULE_ALLOWED"},
      {S::NotAllowed, "RULE_NOT_ALLOWED"},
  };
}

}  // namespace quorlin::json
