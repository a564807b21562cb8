#include "end_to_end/kernel_operations.h"

#include <string>
#include <string_view>

#include "end_to_end/artifact_records.h"
#include "end_to_end/end_to_end_claim.h"
#include "end_to_end/project_coverage.h"
#include "json/limits.h"
#include "operation/kernel_operation.h"

namespace quorlin::end_to_end {

using operation::object_member;

namespace {

constexpr std::string_view kProjectRequired = "project required";
constexpr std::string_view kOutputsRequired = "project outputs required";
constexpr std::string_view kBudgetWords = "project verification";
constexpr std::string_view kTooDeep = "project verification result nests deeper than 126 levels";
constexpr std::string_view kAnyOutput = "*";

// A claim's parts sit three levels below the project in its output
// ({"outputs": [{"end_to_end_claim": claim}]}), two in "end_to_end_claims".
constexpr std::size_t kClaimLevelInOutput = 3;

const json::Value* find_in(const json::Object* map, std::string_view key) {
  return map ? map->find(key) : nullptr;
}

// A copy of one part of the claim, paid for before it is made.
json::Value charged_copy(const json::Value& part, json::ResultBudget& budget) {
  budget.spend_on_copy(part);
  return part;
}

// The six keys an object output receives from its claim.
void write_claim_keys(json::Object& output, const json::Value& claim, json::ResultBudget& budget) {
  static constexpr std::string_view kCopied[][2] = {
      {"proof_chain", "proof_chain"},
      {"artifact_enclosure", "artifact"},
      {"total_error_bound", "total_error_bound"},
      {"remaining_obligations", "remaining_obligations"},
      {"end_to_end_status", "status"},
  };
  for (const auto& [key, part] : kCopied) {
    budget.spend(key.size());
    output.insert_or_assign(json::String(key), charged_copy(*claim.get(part), budget));
  }
  output.insert_or_assign("end_to_end_claim", charged_copy(claim, budget));
}

}  // namespace

json::Value assemble_project_verification(const json::Value& request) {
  const json::Value* given = request.get("project");
  if (!given) throw QuorlinError::invalid_semantic_document(std::string(kProjectRequired));
  const json::Object* observed_results = object_member(request, "observed_results");
  const json::Object* error_requirements = object_member(request, "error_specifications");
  const json::Object* scopes = object_member(request, "model_error_scopes");

  const json::Value* given_outputs = given->get("outputs");
  if (!given_outputs || !given_outputs->is_array()) {
    throw QuorlinError::invalid_semantic_document(std::string(kOutputsRequired));
  }
  // Claims read the project as given; the copy receives what they add.
  json::Value project = *given;
  json::Array& outputs = project.as_object().find("outputs")->as_array();
  const json::Array& given_list = given_outputs->as_array();

  json::ResultBudget budget(kBudgetWords);
  RootIndex roots(*given);
  ArtifactRecords artifacts(*given);
  ClaimContext context{*given, roots, artifacts, budget};

  ProjectCoverage coverage;
  json::Array claims;
  claims.reserve(given_list.size());
  for (std::size_t i = 0; i < given_list.size(); ++i) {
    const json::Value& output = given_list[i];
    const std::string_view name = operation::string_member_or(output, "name");
    const json::Value* error_requirement = find_in(error_requirements, name);
    if (!error_requirement) error_requirement = find_in(error_requirements, kAnyOutput);
    json::Value claim =
        output_claim(context, output, find_in(observed_results, name), error_requirement, find_in(scopes, name));
    if (json::nesting_depth(claim) + kClaimLevelInOutput > json::kMaxWrappedDepth) {
      throw QuorlinError::invalid_semantic_document(std::string(kTooDeep));
    }
    coverage.count(claim.get("status")->as_string().view());
    if (json::Object* written = outputs[i].if_object()) write_claim_keys(*written, claim, budget);
    claims.push_back(std::move(claim));
  }

  json::Object& result = project.as_object();
  result.insert_or_assign("end_to_end_status", coverage.project_status());
  result.insert_or_assign("end_to_end_coverage",
                          json::Codec<EndToEndCoverage>::to_value(coverage.counts(given_list.size())));
  result.insert_or_assign("end_to_end_claims", std::move(claims));
  return project;
}

namespace {

// The formula of every output and the theory it implements, and every
// member in which an output states an error, which its tolerance is tested
// on: its error, total and known bounds, the bound of each error component
// and the ends of its error interval. An integer beyond 64 bits written bare
// there is the integer written, never the smaller double nearest it, which
// the tolerance might hold.
constexpr std::string_view kFormulas[] = {
    "/project/outputs/*/formula",
    "/project/outputs/*/theory",
    "/project/outputs/*/residual/theory_expression",
    "/project/outputs/*/error_bound",
    "/project/outputs/*/total_bound",
    "/project/outputs/*/known_bound",
    "/project/outputs/*/error_components/*/bound",
    "/project/outputs/*/error_interval/interval/lower",
    "/project/outputs/*/error_interval/interval/upper",
};

// Read as numbers only and compared exactly: each output's tolerance, the
// observed results and the ends of the true-value enclosures they are
// compared with. An integer no double holds beyond 64 bits is refused there
// rather than read as the double nearest it, which may lie on the wrong side.
constexpr std::string_view kNumbers[] = {
    "/error_specifications/*/absolute_tolerance",
    "/observed_results/*",
    "/project/outputs/*/true_value_enclosure/lower",
    "/project/outputs/*/true_value_enclosure/upper",
};

}  // namespace

std::vector<operation::KernelOperation> end_to_end_kernel_operations() {
  return {{'F', "ASSEMBLE_PROJECT_VERIFICATION", &assemble_project_verification, "project verification", {},
           kFormulas, kNumbers}};
}

}  // namespace quorlin::end_to_end
