/*
 * Holds the JSON layout of the reconstruction records and the functions that turn them into text
 * or JSON values. Each record has one field table, a describe function, and the conversion
 * functions hand over to that record's codec instead of naming fields themselves. Requests are
 * decoded through these tables before reconstruction runs, and results are encoded through them
 * afterwards.
 */
#include "reconstruction/records.h"

namespace quorlin::reconstruction {

// Gives the third column of the status table, such as "Exact", whereas the JSON form is the
// second, "EXACT".
std::string_view reconstruction_status_display_name(ReconstructionStatus status) {
  return json::Codec<ReconstructionStatus>::schema().display_name(status);
}

json::Value to_json(ReconstructionStatus status) { return json::Codec<ReconstructionStatus>::to_value(status); }

void write_json_text(std::string& out, const ReconstructionRelation& link) {
  json::Codec<ReconstructionRelation>::write(out, link);
}

void write_json_text(std::string& out, const ProviderProjection& projection) {
  json::Codec<ProviderProjection>::write(out, projection);
}

void write_json_text(std::string& out, const ReconstructionResult& result) {
  json::Codec<ReconstructionResult>::write(out, result);
}

std::string to_json_text(const ReconstructionResult& result) { return json::to_text(result); }

json::Value to_json_value(const ReconstructionRelation& link) {
  return json::Codec<ReconstructionRelation>::to_value(link);
}

json::Value to_json_value(const ProviderProjection& projection) {
  return json::Codec<ProviderProjection>::to_value(projection);
}

json::Value to_json_value(const ReconstructionResult& result) {
  return json::Codec<ReconstructionResult>::to_value(result);
}

}  // namespace quorlin::reconstruction

namespace quorlin::json {

using namespace reconstruction;

// In the order of the type, which is also the order the unknown-variant
// message lists the accepted strings in.
EnumSchema<ReconstructionStatus> Codec<ReconstructionStatus>::describe() {
  using S = ReconstructionStatus;
  // relation_status casts a relation kind's number straight to this type, so the first seven
  // statuses must stay in the order of the relation kinds. Moving one in the type would silently
  // report the wrong status for a chain with a single kind of relation.
  return {
      {S::Exact, "EXACT", "Exact"},
      {S::EquivalentUnderAssumptions, "EQUIVALENT_UNDER_ASSUMPTIONS", "EquivalentUnderAssumptions"},
      {S::ApproximationReconstructed, "APPROXIMATION_RECONSTRUCTED", "ApproximationReconstructed"},
      {S::DiscretizationReconstructed, "DISCRETIZATION_RECONSTRUCTED", "DiscretizationReconstructed"},
      {S::TruncationReconstructed, "TRUNCATION_RECONSTRUCTED", "TruncationReconstructed"},
      {S::SamplingReconstructed, "SAMPLING_RECONSTRUCTED", "SamplingReconstructed"},
      {S::AlgorithmicRealizationReconstructed, "ALGORITHMIC_REALIZATION_RECONSTRUCTED",
       "AlgorithmicRealizationReconstructed"},
      {S::CompositeRelationReconstructed, "COMPOSITE_RELATION_RECONSTRUCTED", "CompositeRelationReconstructed"},
      {S::CorrectlyUnresolved, "CORRECTLY_UNRESOLVED", "CorrectlyUnresolved"},
      {S::FalseAcceptance, "FALSE_ACCEPTANCE", "FalseAcceptance"},
  };
}

RecordSchema<ReconstructionRelation> Codec<ReconstructionRelation>::describe() {
  using R = ReconstructionRelation;
  // reconstruct builds links with positional braces in the order kind, assumptions, provenance,
  // error_evidence, so reordering the type's fields means changing those places too.
  return {"ReconstructionRelation", {
      required("kind", &R::kind),
      defaulted("assumptions", &R::assumptions),
      defaulted("provenance", &R::provenance),
      optional("error_evidence", &R::error_evidence),
  }};
}

RecordSchema<ProviderProjection> Codec<ProviderProjection>::describe() {
  using P = ProviderProjection;
  // When the projection is chosen as the reconstruction, mathematical_target becomes the formula
  // compared with the theory, and relation, assumptions, provenance and error_model become a new
  // link at the end of the chain. The result carries the projection even when another source was
  // chosen.
  return {"ProviderProjection", {
      required("provider_id", &P::provider_id),
      optional("version", &P::version),
      optional("language", &P::language),
      required("operation", &P::operation),
      required("mathematical_target", &P::mathematical_target),
      required("relation", &P::relation),
      defaulted("assumptions", &P::assumptions),
      defaulted("obligations", &P::obligations),
      optional("error_model", &P::error_model),
      defaulted("provenance", &P::provenance),
  }};
}

RecordSchema<TemporaryAssignment> Codec<TemporaryAssignment>::describe() {
  using T = TemporaryAssignment;
  // List order matters, because an expression is expanded only with the temporaries before it.
  // With a listed before b, a use of a inside b is replaced by a's expanded value; with b first,
  // that use stays as written.
  return {"TemporaryAssignment", {
      required("name", &T::name),
      required("expression", &T::expression),
      defaulted("uses", &T::uses),
  }};
}

RecordSchema<ReconstructionSafety> Codec<ReconstructionSafety>::describe() {
  using S = ReconstructionSafety;
  // One true flag is enough to stop a request that has temporaries, with an empty mapping in the
  // answer. Without temporaries the flags are not consulted.
  return {"ReconstructionSafety", {
      defaulted("mutation", &S::mutation),
      defaulted("aliasing", &S::aliasing),
      defaulted("side_effects", &S::side_effects),
      defaulted("exceptions", &S::exceptions),
      defaulted("evaluation_order_sensitive", &S::evaluation_order_sensitive),
      defaulted("unknown_call_effects", &S::unknown_call_effects),
  }};
}

RecordSchema<ReconstructionRequest> Codec<ReconstructionRequest>::describe() {
  using R = ReconstructionRequest;
  // Only the theory is required, but some source of a reconstruction must also be present or the
  // answer is unresolved. The order of choice is reconstructed_theory, result_expression, a Loop
  // in algorithm_ir, then provider_projection. A Loop that does not fold ends the run without
  // trying the projection, while an algorithm_ir that is not a Loop is passed over.
  // exact_egraph_verified counts only if the structural comparison may proceed.
  return {"ReconstructionRequest", {
      required("original_theory", &R::original_theory),
      optional("reconstructed_theory", &R::reconstructed_theory),
      defaulted("structural_facts", &R::structural_facts),
      defaulted("temporaries", &R::temporaries),
      optional("result_expression", &R::result_expression),
      defaulted("safety", &R::safety),
      optional("algorithm_ir", &R::algorithm_ir),
      optional("provider_projection", &R::provider_projection),
      defaulted("relation_chain", &R::relation_chain),
      defaulted("assumptions", &R::assumptions),
      defaulted("proof_obligations", &R::proof_obligations),
      defaulted("exact_egraph_verified", &R::exact_egraph_verified),
      optional("error", &R::error),
      optional("range", &R::range),
      optional("provenance", &R::provenance),
  }};
}

RecordSchema<ReconstructionResult> Codec<ReconstructionResult>::describe() {
  using R = ReconstructionResult;
  // A stop before the comparison leaves both witnesses and the evidence unset and copies the
  // request's assumptions and obligations as given. After a comparison those two lists come from
  // sets, so they are sorted and free of duplicates, and the assumptions also include those of the
  // request's links. An unresolved result can still hold witnesses, when the comparison ran but
  // established no relation.
  return {"ReconstructionResult", {
      required("schema_version", &R::schema_version),
      required("status", &R::status),
      required("original_theory", &R::original_theory),
      optional("reconstructed_theory", &R::reconstructed_theory),
      optional("structural_witness", &R::structural_witness),
      optional("binder_index_witness", &R::binder_index_witness),
      optional("algorithm_reconstruction", &R::algorithm_reconstruction),
      optional("provider_projection", &R::provider_projection),
      defaulted("relation_chain", &R::relation_chain),
      defaulted("assumptions", &R::assumptions),
      defaulted("proof_obligations", &R::proof_obligations),
      optional("error", &R::error),
      optional("range", &R::range),
      defaulted("evidence", &R::evidence),
      optional("provenance", &R::provenance),
      optional("unresolved_reason", &R::unresolved_reason),
      defaulted("temporary_mapping", &R::temporary_mapping),
  }};
}

}  // namespace quorlin::json
