/*
 * Turns one project output into its end-to-end claim and renders that claim as JSON. Facts come
 * first: the numeric route, range, FFI boundaries, artifact records and error. The matrix rows are
 * built from them, and the verdict and proof chain are drawn from the rows. Rows and assumptions
 * are then converted to JSON, the form the remaining gatherers read. The context's budget is
 * shared between claims: artifact records charge it while they are built, and the finished claim
 * charges the rest. The record schemas at the end fix the member names a claim is written under.
 */
#include "end_to_end/end_to_end_claim.h"

#include <utility>
#include <string_view>
#include <vector>

#include "digest/digest.h"
#include "end_to_end/claim_error_analysis.h"
#include "end_to_end/claim_predicates.h"
#include "end_to_end/claim_verdict.h"
#include "end_to_end/proof_chain.h"
#include "end_to_end/verification_matrix.h"
#include "json/equality_key.h"
#include "json/pointer.h"
#include "operation/kernel_operation.h"

namespace quorlin::end_to_end {

using operation::copy_or;

namespace {

constexpr std::string_view kRootUnresolved = "root:unresolved";
// Written as the claim's scope when the caller passes nullptr; a scope that is given is copied
// unchanged.
constexpr std::string_view kModelErrorNotInScope = "MODEL_ERROR_NOT_IN_SCOPE";
constexpr std::string_view kClaimPrefix = "e2e-claim";
constexpr std::size_t kIdentifierDigits = 16;

}  // namespace

// Stores pointers into `project` rather than copies of its roots, so the project must outlive the
// index and stay unmodified. A project without a "roots" array gives an empty index, and a root
// without an "outputs" array is skipped.
RootIndex::RootIndex(const json::Value& project) {
  const json::Value* roots = project.get("roots");
  if (!roots || !roots->is_array()) return;
  for (const json::Value& root : roots->as_array()) {
    const json::Value* entries = root.get("outputs");
    if (!entries || !entries->is_array()) continue;
    for (const json::Value& entry : entries->as_array()) {
      // emplace leaves an existing key alone, which is what makes the earliest root win: if roots
      // A and B both list "x", "x" stays with A.
      if (const json::Value* id = entry.get("output_id")) root_by_key_.emplace(json::equality_key(*id), &root);
    }
  }
}

json::Value RootIndex::root_of(const json::Value& output_id) const {
  // With nothing indexed the answer is already known, so no key is computed.
  if (root_by_key_.empty()) return kRootUnresolved;
  auto found = root_by_key_.find(json::equality_key(output_id));
  if (found == root_by_key_.end()) return kRootUnresolved;
  // A root that was found but has no "root_id" yields null, which keeps it distinct from an output
  // that no root lists.
  return operation::member_or_null(*found->second, "root_id");
}

json::Value output_claim(ClaimContext& context, const json::Value& output, const json::Value* observed,
                         const json::Value* error_requirement, const json::Value* model_error_scope) {
  EndToEndClaim claim;
  claim.implementation_expression = operation::member_or_null(output, "formula");
  claim.theory_expression = copy_or(theory_expression(output));
  // Reads the implementation expression, so that member must be set first.
  NumericFacts numeric = numeric_facts(output, claim.implementation_expression);
  LayerStatus range = range_status(output, numeric.integer_exact_route);

  // Fills claim.ffi_boundaries in place; the unresolved ones are picked from that list, so this
  // call has to come before the next.
  origins_for_ffi(claim.implementation_expression, claim.ffi_boundaries);
  json::Array unresolved_ffi = unresolved_ffi_boundaries(claim.ffi_boundaries);

  // The artifact records are charged as they are built; the claim holds them
  // twice, as "artifact" and in its enclosure.
  json::Value artifacts =
      context.artifacts.records(operation::string_member_or(output, "name"), output, context.budget);
  // Measured while `artifacts` is still whole, because the value is moved into the enclosure
  // before the budget is settled.
  const std::size_t artifact_units = json::result_units(artifacts);
  // A reference into `artifacts`, not a copy: it must not be used once `artifacts` has been moved
  // from.
  const json::Array& records = artifacts.as_array();

  ErrorFacts error = error_facts(output, numeric, unresolved_ffi, records);
  std::vector<VerificationLayer> rows = verification_matrix(
      {output, claim.theory_expression, numeric, error, range, claim.ffi_boundaries, unresolved_ffi, records});
  std::vector<ClaimAssumption> assumptions = assumption_records(context.project, output);
  Observation observation = compare_observed(observed, output);
  // The verdict and the proof chain read the typed rows, and the verdict the typed assumptions
  // too, so both must be computed before those vectors are moved into their JSON form below. An
  // observation outside the enclosure reaches the verdict as a flag; its status goes to the claim
  // separately.
  Verdict verdict = claim_verdict(rows, assumptions, observation.outside, output);
  claim.proof_chain = proof_chain(output, rows, !records.empty());

  claim.verification_matrix = json::Codec<std::vector<VerificationLayer>>::to_value(std::move(rows));
  // Works on the JSON rows just stored, so it cannot move above the conversion. The assumption
  // dependencies rely on the converted assumptions in the same way.
  claim.remaining_obligations = remaining_obligations(claim.verification_matrix.as_array());
  claim.assumptions = json::Codec<std::vector<ClaimAssumption>>::to_value(std::move(assumptions));
  claim.assumption_dependencies = assumption_dependencies(claim.assumptions.as_array(), output);
  // The error facts and the matrix have already used the numeric facts, so the components can be
  // moved out instead of copied.
  claim.approximation_proofs = std::move(numeric.approximation_components);
  claim.error_completeness_status = error.completeness_status;
  claim.status = verdict.status;
  claim.explanation = std::string(verdict_explanation(verdict));
  claim.observed_result = copy_or(observed);
  claim.observed_result_status = observation.status;
  claim.tolerance_status = tolerance_status(output, error_requirement, error);
  claim.model_error_scope = model_error_scope ? *model_error_scope : json::Value(kModelErrorNotInScope);

  claim.output_id = operation::member_or_null(output, "output_id");
  // Needs output_id and the proof chain in place. Nothing else enters the hash input, and the
  // observed result feeds neither, so an output keeps its claim_id whatever was observed.
  claim.claim_id = digest::stable_id(
      kClaimPrefix, ":", json::Array{claim.output_id, json::Value(claim.proof_chain.chain_id)}, kIdentifierDigits);
  claim.root_id = context.roots.root_of(claim.output_id);
  claim.output_name = operation::member_or_null(output, "name");

  const json::Value* constraint = output.get("range_constraint_status");
  // A status that is missing or not a string leaves the optional empty.
  if (constraint && constraint->is_string()) claim.output_range_constraint_status = constraint->as_string().str();
  const json::Value* components = output.get("error_components");
  claim.error_components = components && components->is_array() ? *components : json::Value(json::Array());
  // Filled by position, in the order the struct declares its members. Both are JSON values, so
  // swapping them would still compile.
  claim.execution_semantics = {operation::member_or_null(output, "execution_range"),
                               operation::member_or_null(output, "implementation")};
  claim.known_error_bound = operation::member_or_null(output, "known_bound");
  claim.total_error_bound = copy_or(shown_total_bound(output));
  const json::Value* trace = json::find_pointer(output, "/residual/transformation_trace");
  // A missing trace becomes an empty object, where most members copied from the output fall back
  // to null.
  claim.transformation_trace = trace ? *trace : json::Value(json::Object());
  claim.true_value_enclosure = operation::member_or_null(output, "true_value_enclosure");
  claim.value_enclosure = operation::member_or_null(output, "value_interval");

  // The enclosure repeats members of the claim, so it is filled only after those have their final
  // values.
  ClaimEnclosure& enclosure = claim.enclosure;
  enclosure.error_enclosure = operation::member_or_null(output, "error_interval");
  enclosure.output_range_constraint_status = claim.output_range_constraint_status;
  enclosure.status = claim.status;
  enclosure.tolerance_status = claim.tolerance_status;
  enclosure.true_value_enclosure = claim.true_value_enclosure;
  enclosure.value_enclosure = claim.value_enclosure;
  // The copy must precede the move on the next line; reversed, claim.artifact would receive a
  // moved-from value.
  claim.artifact = artifacts;
  enclosure.artifact_enclosures = std::move(artifacts);

  // The claim is paid for as built, less the artifact records, which paid for
  // their first copy when they were built.
  json::Value value = json::Codec<EndToEndClaim>::to_value(std::move(claim));
  const std::size_t units = json::result_units(value);
  // If the claim measures 500 units and the artifact records 120, 380 are spent, and those still
  // include the records' second copy. The comparison keeps the unsigned subtraction from wrapping
  // round to a huge charge.
  context.budget.spend(units > artifact_units ? units - artifact_units : 0);
  return value;
}

}  // namespace quorlin::end_to_end

namespace quorlin::json {

using end_to_end::ClaimEnclosure;
using end_to_end::EndToEndClaim;
using end_to_end::ExecutionSemantics;

// The optional entries are the std::optional fields of the struct; the required ones always hold a
// value, which may be JSON null.
RecordSchema<ClaimEnclosure> Codec<ClaimEnclosure>::describe() {
  return {"ClaimEnclosure",
          {
              required("artifact_enclosures", &ClaimEnclosure::artifact_enclosures),
              required("error_enclosure", &ClaimEnclosure::error_enclosure),
              optional("output_range_constraint_status", &ClaimEnclosure::output_range_constraint_status),
              required("status", &ClaimEnclosure::status),
              optional("tolerance_status", &ClaimEnclosure::tolerance_status),
              required("true_value_enclosure", &ClaimEnclosure::true_value_enclosure),
              required("value_enclosure", &ClaimEnclosure::value_enclosure),
          }};
}

RecordSchema<ExecutionSemantics> Codec<ExecutionSemantics>::describe() {
  return {"ExecutionSemantics",
          {
              required("execution_range", &ExecutionSemantics::execution_range),
              required("implementation", &ExecutionSemantics::implementation),
          }};
}

RecordSchema<EndToEndClaim> Codec<EndToEndClaim>::describe() {
  using C = EndToEndClaim;
  // assemble_project_verification looks up "proof_chain", "artifact", "total_error_bound",
  // "remaining_obligations" and "status" by these names and dereferences the result untested, so
  // renaming one or making it optional must be matched there.
  return {"EndToEndClaim",
          {
              required("approximation_proofs", &C::approximation_proofs),
              required("artifact", &C::artifact),
              required("assumption_dependencies", &C::assumption_dependencies),
              required("assumptions", &C::assumptions),
              required("claim_id", &C::claim_id),
              required("enclosure", &C::enclosure),
              required("error_completeness_status", &C::error_completeness_status),
              required("error_components", &C::error_components),
              required("execution_semantics", &C::execution_semantics),
              required("explanation", &C::explanation),
              required("ffi_boundaries", &C::ffi_boundaries),
              required("implementation_expression", &C::implementation_expression),
              required("known_error_bound", &C::known_error_bound),
              required("model_error_scope", &C::model_error_scope),
              required("observed_result", &C::observed_result),
              optional("observed_result_status", &C::observed_result_status),
              required("output_id", &C::output_id),
              required("output_name", &C::output_name),
              optional("output_range_constraint_status", &C::output_range_constraint_status),
              required("proof_chain", &C::proof_chain),
              required("remaining_obligations", &C::remaining_obligations),
              required("root_id", &C::root_id),
              required("serialization_boundaries", &C::serialization_boundaries),
              required("status", &C::status),
              required("theory_expression", &C::theory_expression),
              optional("tolerance_status", &C::tolerance_status),
              required("total_error_bound", &C::total_error_bound),
              required("transformation_trace", &C::transformation_trace),
              required("true_value_enclosure", &C::true_value_enclosure),
              required("value_enclosure", &C::value_enclosure),
              required("verification_matrix", &C::verification_matrix),
          }};
}

}  // namespace quorlin::json
