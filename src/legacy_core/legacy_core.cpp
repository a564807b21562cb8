#include "legacy_core/legacy_core.h"

#include <algorithm>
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

using kernel::string_member;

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

}  // namespace

// The answer of AUDIT_DECIDE.
struct AuditDecision {
  std::vector<std::string> assumptions;
  std::vector<KernelAuditFinding> diagnostics;
  std::string proof_level;
  WeightedSumGraph semantic_graph;
  std::string status;
};

}  // namespace quorlin::legacy_core

namespace quorlin::json {

template <>
struct Codec<legacy_core::AuditDecision> : RecordCodec<legacy_core::AuditDecision> {
  static RecordSchema<legacy_core::AuditDecision> describe() {
    using legacy_core::AuditDecision;
    return {"AuditDecision", {
        required("assumptions", &AuditDecision::assumptions),
        required("diagnostics", &AuditDecision::diagnostics),
        required("proof_level", &AuditDecision::proof_level),
        required("semantic_graph", &AuditDecision::semantic_graph),
        required("status", &AuditDecision::status),
    }};
  }
};

}  // namespace quorlin::json

namespace quorlin::legacy_core {

namespace {

std::string numeric_model_of(const json::Value& request) {
  const json::String* model = string_member(request, "numeric_model");
  return model ? model->str() : std::string(kDefaultNumericModel);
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
  const json::String* path_member = string_member(request, "source_path");
  const std::string_view source_path = path_member ? path_member->view() : std::string_view();

  const std::vector<Divergence> divergences = find_divergences(*source);

  AuditDecision decision;
  decision.semantic_graph = normalize(ir_of(request), numeric_model_of(request));
  require_audit_depth(decision.semantic_graph);

  // Every finding repeats the source path, so findings can outgrow the
  // request; they are charged before they are built.
  json::ResultBudget budget(kBudgetOperation);
  decision.diagnostics.reserve(divergences.size());
  for (const Divergence& divergence : divergences) {
    budget.spend(finding_units(source_path, divergence));
    decision.diagnostics.push_back(diagnostic(source_path, divergence));
  }
  decision.assumptions.assign(std::begin(kContractAssumptions), std::end(kContractAssumptions));
  const bool pass = decision.diagnostics.empty();
  decision.status = pass ? kPass : kFailed;
  decision.proof_level = pass ? kVerifiedWithContractAssumptions : kFailed;
  return json::Codec<AuditDecision>::to_value(decision);
}

}  // namespace

json::Value legacy_core_operation(const json::Value& request) {
  const json::String* action_member = string_member(request, "action");
  const std::string_view action = action_member ? action_member->view() : std::string_view();
  if (action == "NORMALIZE") return normalize_action(request);
  if (action == "AUDIT_DECIDE") return audit_decide(request);
  throw QuorlinError::invalid_semantic_document(std::string(kUnsupportedAction) + std::string(action));
}

}  // namespace quorlin::legacy_core
