#include "legacy_core/legacy_core.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/error.h"
#include "json/limits.h"
#include "json/record.h"
#include "legacy_core/source_audit.h"
#include "legacy_core/weighted_sum_graph.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_core {

namespace {

using operation::string_member;
using operation::string_member_or;

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_LEGACY_CORE_ACTION:";
constexpr std::string_view kSourceRequired = "LEGACY_SOURCE_REQUIRED";
constexpr std::string_view kIrRequired = "LEGACY_IR_REQUIRED";
constexpr std::string_view kResultTooDeep = "LEGACY_CORE_RESULT_TOO_DEEP";
constexpr std::string_view kBudgetOperation = "legacy core audit";

constexpr std::string_view kPass = "PASS";
constexpr std::string_view kFailed = "FAILED";
constexpr std::string_view kVerifiedWithContractAssumptions = "VERIFIED_WITH_CONTRACT_ASSUMPTIONS";

// What a passing audit rests on: the text patterns say nothing about the
// memory the spans refer to.
constexpr std::string_view kContractAssumptions[] = {
    "quantity, factor, and result do not overlap",
    "input spans remain alive for the call",
};

// Levels an audit answer puts above a node: the answer, its "semantic_graph"
// and the graph's "nodes".
constexpr std::size_t kLevelsAboveNode = 3;

std::string numeric_model_of(const json::Value& request) {
  return std::string(string_member_or(request, "numeric_model", kDefaultNumericModel));
}

const json::Value& ir_of(const json::Value& request) {
  const json::Value* ir = request.get("ir");
  if (!ir) throw QuorlinError::invalid_semantic_document(std::string(kIrRequired));
  return *ir;
}

json::Value normalize_action(const json::Value& request) {
  const json::Value& ir = ir_of(request);
  return json::Codec<WeightedSumGraph>::to_value(normalize(ir, numeric_model_of(request)));
}

// A node nesting as deep as a request allows fits a NORMALIZE answer but not
// the audit answer one level deeper, which could not be read back.
void require_audit_depth(const WeightedSumGraph& graph) {
  for (const json::Value& node : graph.nodes) {
    if (json::nesting_depth(node) + kLevelsAboveNode > json::kMaxWrappedDepth) {
      throw QuorlinError::invalid_semantic_document(std::string(kResultTooDeep));
    }
  }
}

json::Value audit_decide(const json::Value& request) {
  const json::String* source = string_member(request, "source");
  if (!source) throw QuorlinError::invalid_semantic_document(std::string(kSourceRequired));
  const std::string_view source_path = string_member_or(request, "source_path");

  const std::vector<Divergence> divergences = find_divergences(*source);

  WeightedSumGraph graph = normalize(ir_of(request), numeric_model_of(request));
  require_audit_depth(graph);

  // Every finding repeats the source path, so findings can outgrow the
  // request; each is charged before it is built, and built straight into
  // the answer.
  json::ResultBudget budget(kBudgetOperation);
  json::Array diagnostics;
  diagnostics.reserve(divergences.size());
  for (const Divergence& divergence : divergences) {
    budget.spend(finding_units(source_path, divergence));
    diagnostics.push_back(json::Codec<KernelAuditFinding>::to_value(diagnostic(source_path, divergence)));
  }
  json::Array assumptions;
  for (std::string_view assumption : kContractAssumptions) assumptions.push_back(json::Value(assumption));
  const bool pass = diagnostics.empty();

  json::Members answer;
  answer.reserve(5);
  answer.push_back({"assumptions", json::Value(std::move(assumptions))});
  answer.push_back({"diagnostics", json::Value(std::move(diagnostics))});
  answer.push_back({"proof_level", json::Value(pass ? kVerifiedWithContractAssumptions : kFailed)});
  answer.push_back({"semantic_graph", json::Codec<WeightedSumGraph>::to_value(graph)});
  answer.push_back({"status", json::Value(pass ? kPass : kFailed)});
  return json::Object::from_unsorted(std::move(answer));
}

}  // namespace

json::Value legacy_core_operation(const json::Value& request) {
  const std::string_view action = string_member_or(request, "action");
  if (action == "NORMALIZE") return normalize_action(request);
  if (action == "AUDIT_DECIDE") return audit_decide(request);
  throw QuorlinError::invalid_semantic_document(std::string(kUnsupportedAction) + std::string(action));
}

}  // namespace quorlin::legacy_core
