#include "end_to_end/end_to_end_claim.h"

#include <cmath>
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
#include "json/text.h"
#include "operation/kernel_operation.h"

namespace quorlin::end_to_end {

namespace {

constexpr std::string_view kRootUnresolved = "root:unresolved";
constexpr std::string_view kModelErrorNotInScope = "MODEL_ERROR_NOT_IN_SCOPE";
constexpr std::string_view kChainPrefix = "e2e-chain";
constexpr std::string_view kClaimPrefix = "e2e-claim";
constexpr std::size_t kIdentifierDigits = 16;

constexpr std::string_view kNodeKinds[] = {"TheoryExpression", "ImplementationExpression", "ApproximationErrorBound",
                                           "NumericErrorComponents", "TotalErrorBound", "ValueInterval",
                                           "TrueValueEnclosure"};
constexpr std::string_view kArtifactNodeKinds[] = {"SerializationBoundary", "ArtifactEnclosure"};
const std::vector<std::string_view> kLinkLayers = {"THEORY_IMPLEMENTATION", "APPROXIMATION", "NUMERIC_EXECUTION",
                                                   "ERROR", "RANGE", "RANGE", "SERIALIZATION", "ARTIFACT"};

json::Value copy_or_null(const json::Value* found) { return found ? *found : json::Value(); }

std::string_view status_of(const json::Value& row) {
  const json::String* status = operation::string_member(row, "status");
  return status ? status->view() : std::string_view();
}

bool chain_complete(const json::Array& rows) {
  for (const json::Value& row : rows) {
    if (operation::is_true(row, "critical") && !accepting(status_of(row))) return false;
  }
  return true;
}

json::Value lean_evidence(const json::Value& output) {
  const json::String* id = operation::string_member(output, "output_id");
  std::string evidence_id = "evidence:";
  evidence_id += id ? id->view() : std::string_view("unresolved");
  return json::Object{{"assumptions", json::Array()},
                      {"evidence_id", std::move(evidence_id)},
                      {"kind", "THEORY_IMPLEMENTATION_EQUIVALENCE"},
                      {"lean_theorem", json::Value()},
                      {"proof_authority", true},
                      {"provenance", json::Object()},
                      {"reference_contract", json::Value()},
                      {"source_id", operation::member_or_null(output, "output_id")},
                      {"status", "KERNEL_VERIFIED"}};
}

json::Value proof_chain(const json::Value& output, const json::Array& rows, bool artifacts) {
  std::vector<std::string_view> kinds(std::begin(kNodeKinds), std::end(kNodeKinds));
  if (artifacts) kinds.insert(kinds.end(), std::begin(kArtifactNodeKinds), std::end(kArtifactNodeKinds));
  json::Array nodes = chain_nodes(kinds);
  json::Array links = chain_links(kinds, kLinkLayers, rows);
  json::Array evidence = chain_evidence(output);
  const json::Value* lean = output.get("lean_status");
  if (lean && lean->is_string() && lean->as_string() == "LEAN_KERNEL_VERIFIED") {
    evidence.push_back(lean_evidence(output));
  }
  json::Array digested{json::Value(std::move(nodes)), json::Value(std::move(links))};
  std::string chain_id = stable_id(kChainPrefix, ":", digested, kIdentifierDigits);
  return json::Object{{"chain_id", std::move(chain_id)},
                      {"edges", std::move(digested[1])},
                      {"evidence", std::move(evidence)},
                      {"nodes", std::move(digested[0])},
                      {"status", chain_complete(rows) ? "PROOF_CHAIN_COMPLETE" : "PROOF_CHAIN_PARTIAL"}};
}

}  // namespace

RootIndex::RootIndex(const json::Value& project) {
  const json::Value* roots = project.get("roots");
  if (!roots || !roots->is_array()) return;
  for (const json::Value& root : roots->as_array()) {
    const json::Value* entries = root.get("outputs");
    if (!entries || !entries->is_array()) continue;
    for (const json::Value& entry : entries->as_array()) {
      if (const json::Value* id = entry.get("output_id")) root_by_key_.emplace(json::equality_key(*id), &root);
    }
  }
}

json::Value RootIndex::root_of(const json::Value& output_id) const {
  if (root_by_key_.empty()) return kRootUnresolved;
  auto found = root_by_key_.find(json::equality_key(output_id));
  if (found == root_by_key_.end()) return kRootUnresolved;
  return operation::member_or_null(*found->second, "root_id");
}

json::Value output_claim(ClaimContext& context, const json::Value& output, const json::Value* observed,
                         const json::Value* error_requirement, const json::Value* model_error_scope) {
  // The claim's largest parts are copies of the output's own members: the
  // range obligations stand in the RANGE row and again among the remaining
  // obligations, the error components and the formula once each. They are
  // paid for before they are copied.
  std::size_t prepaid = 0;
  for (const auto& [member, copies] : {std::pair{"range_obligations", 2}, {"error_components", 1}, {"formula", 1}}) {
    if (const json::Value* value = output.get(member)) {
      std::size_t units = json::result_units(*value);
      context.budget.spend_repeated(units, copies);
      prepaid += units * copies;
    }
  }

  json::Value implementation = operation::member_or_null(output, "formula");
  json::Value theory = copy_or_null(theory_expression(output));
  NumericFacts numeric = numeric_facts(output, implementation);
  std::string_view range = range_status(output, numeric.integer_exact_route);

  json::Array ffi_boundaries;
  origins_for_ffi(implementation, ffi_boundaries);
  json::Array unresolved_ffi = unresolved_ffi_boundaries(ffi_boundaries);

  const json::String* name = operation::string_member(output, "name");
  json::Value artifacts = context.artifacts.records(name ? name->view() : std::string_view(), output, context.budget);
  const json::Array& records = artifacts.as_array();

  ErrorFacts error = error_facts(output, numeric, unresolved_ffi, records);
  json::Array rows = verification_matrix(
      {output, theory, numeric, error, range, ffi_boundaries, unresolved_ffi, records});

  json::Array assumptions = assumption_records(context.project, output);
  json::Array dependencies = assumption_dependencies(assumptions, output);
  Observation observation = compare_observed(observed, output);
  Verdict verdict = claim_verdict(rows, assumptions, observation.outside, output);
  json::Value tolerance = tolerance_status(output, error_requirement, error);
  json::Array remaining = remaining_obligations(rows);
  json::Value chain = proof_chain(output, rows, !records.empty());

  json::Value output_id = operation::member_or_null(output, "output_id");
  const json::Value* chain_id = chain.get("chain_id");
  std::string claim_id = stable_id(kClaimPrefix, ":", json::Array{output_id, *chain_id}, kIdentifierDigits);
  json::Value root_id = context.roots.root_of(output_id);

  const json::Value* constraint = output.get("range_constraint_status");
  json::Value constraint_status = constraint && constraint->is_string() ? *constraint : json::Value();
  const json::Value* trace = json::find_pointer(output, "/residual/transformation_trace");
  const json::Value* components = output.get("error_components");
  const json::Value* total = shown_total_bound(output);

  json::Object enclosure{{"artifact_enclosures", artifacts},
                         {"error_enclosure", operation::member_or_null(output, "error_interval")},
                         {"output_range_constraint_status", constraint_status},
                         {"status", verdict.status},
                         {"tolerance_status", tolerance},
                         {"true_value_enclosure", operation::member_or_null(output, "true_value_enclosure")},
                         {"value_enclosure", operation::member_or_null(output, "value_interval")}};
  // The members are moved in, in key order: the claim repeats large parts
  // of its output, which an initializer list would copy once more.
  json::Members members;
  members.reserve(31);
  members.push_back({"approximation_proofs", std::move(numeric.approximation_components)});
  members.push_back({"artifact", std::move(artifacts)});
  members.push_back({"assumption_dependencies", std::move(dependencies)});
  members.push_back({"assumptions", std::move(assumptions)});
  members.push_back({"claim_id", std::move(claim_id)});
  members.push_back({"enclosure", std::move(enclosure)});
  members.push_back({"error_completeness_status", error.completeness_status});
  members.push_back({"error_components", components && components->is_array() ? *components : json::Value(json::Array())});
  members.push_back({"execution_semantics", json::Object{{"execution_range", operation::member_or_null(output, "execution_range")},
                                           {"implementation", operation::member_or_null(output, "implementation")}}});
  members.push_back({"explanation", verdict_explanation(verdict)});
  members.push_back({"ffi_boundaries", std::move(ffi_boundaries)});
  members.push_back({"implementation_expression", std::move(implementation)});
  members.push_back({"known_error_bound", operation::member_or_null(output, "known_bound")});
  members.push_back({"model_error_scope", model_error_scope ? *model_error_scope : json::Value(kModelErrorNotInScope)});
  members.push_back({"observed_result", copy_or_null(observed)});
  members.push_back({"observed_result_status", std::move(observation.status)});
  members.push_back({"output_id", std::move(output_id)});
  members.push_back({"output_name", operation::member_or_null(output, "name")});
  members.push_back({"output_range_constraint_status", std::move(constraint_status)});
  members.push_back({"proof_chain", std::move(chain)});
  members.push_back({"remaining_obligations", std::move(remaining)});
  members.push_back({"root_id", std::move(root_id)});
  members.push_back({"serialization_boundaries", json::Array()});
  members.push_back({"status", verdict.status});
  members.push_back({"theory_expression", std::move(theory)});
  members.push_back({"tolerance_status", std::move(tolerance)});
  members.push_back({"total_error_bound", copy_or_null(total)});
  members.push_back({"transformation_trace", trace ? *trace : json::Value(json::Object())});
  members.push_back({"true_value_enclosure", operation::member_or_null(output, "true_value_enclosure")});
  members.push_back({"value_enclosure", operation::member_or_null(output, "value_interval")});
  members.push_back({"verification_matrix", std::move(rows)});
  json::Value claim = json::Object::from_unsorted(std::move(members));

  // The artifact records paid for themselves when they were built; the rest
  // of the claim, their second copy included, is paid for here, before the
  // next claim is built.
  std::size_t paid = prepaid + json::result_units(*claim.get("artifact"));
  std::size_t units = json::result_units(claim);
  context.budget.spend(units > paid ? units - paid : 0);
  return claim;
}

}  // namespace quorlin::end_to_end
