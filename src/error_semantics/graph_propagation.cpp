#include "error_semantics/graph_propagation.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <set>
#include <string_view>
#include <utility>

#include "error_semantics/bound_expression.h"
#include "error_semantics/composition.h"
#include "error_semantics/present_or.h"
#include "json/limits.h"

namespace quorlin::error_semantics {

namespace {

constexpr std::string_view kUnresolvedOperation = "UNRESOLVED";
constexpr std::string_view kGraphNodePrefix = "graph-node";
constexpr std::string_view kComposedCausePrefix = "composed-cause";
constexpr std::string_view kDerivedIdPrefix = "propagated-";
constexpr std::string_view kUnknownSource = "UNKNOWN_ERROR_SOURCE";
constexpr std::string_view kPropagatedRole = "PROPAGATED_ERROR";
constexpr std::string_view kBudgetOperation = "error-graph propagation";

// What the walk keeps of a composition is charged to the call's budget, in
// copies of a JSON value's units (each composition is first checked against a
// budget of its own by require_composition_room): the composed bound holds
// its expression five times over (expression, symbolic, symmetric, upper and
// lower end) in every trace entry, the node record and the component passed
// up, and each trace entry holds an input's bound.
constexpr std::size_t kBoundCopies = 7;

// The deepest bound a node's composition may give. A composition keeps its
// bound within what its own response carries; the graph's response repeats
// the output components' bounds in output_composition one level further
// down, so a node keeps one level fewer, and a deeper bound makes the node
// an obligation like any composition refused.
constexpr std::size_t kMaxNodeBoundDepth = json::kMaxDepth - 8;

std::string word(std::string_view w) { return std::string(w); }

// A node's path as it is named: "/" for the root, whose own path is empty.
const std::string& node_name(const std::string& path) {
  static const std::string root("/");
  return path.empty() ? root : path;
}

template <class T, class Project>
std::vector<T> each(const std::vector<ErrorComponent>& components, Project project) {
  std::vector<T> out;
  out.reserve(components.size());
  for (const ErrorComponent& c : components) out.push_back(project(c));
  return out;
}

std::vector<std::string> component_ids(const std::vector<ErrorComponent>& components) {
  return each<std::string>(components, [](const ErrorComponent& c) { return c.component_id; });
}

std::vector<std::string> semantic_causes(const std::vector<ErrorComponent>& components) {
  return each<std::string>(components, [](const ErrorComponent& c) { return c.semantic_cause_id; });
}

// ---- the contract's members ------------------------------------------------

// Each reader gives nothing for a member that is absent or of another form.

json::Object contract_value_bounds(const json::Object* contract) {
  if (!contract) return {};
  const json::Value* member = contract->find("value_bounds");
  if (const json::Object* bounds = member ? member->if_object() : nullptr) return *bounds;
  return {};
}

// A lower bound on the denominator: an integer binary64 cannot hold is read
// downward, so the bound is never taken as larger than it is.
std::optional<double> contract_denominator(const json::Object* contract) {
  const json::Value* member = contract ? contract->find("denominator_lower_bound") : nullptr;
  if (!member || !member->is_number()) return std::nullopt;
  std::optional<NumericRange> range = numeric_range(*member);
  if (!range) return std::nullopt;
  return range->lower;
}

std::optional<std::int64_t> contract_count(const json::Object* contract) {
  const json::Value* member = contract ? contract->find("count") : nullptr;
  const json::Number* n = member ? member->if_number() : nullptr;
  if (!n) return std::nullopt;
  if (n->kind() == json::NumberKind::Negative) return n->as_negative();
  if (n->kind() == json::NumberKind::Unsigned &&
      n->as_unsigned() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(n->as_unsigned());
  }
  return std::nullopt;
}

std::optional<FunctionSensitivityContract> contract_sensitivity(const json::Object* contract) {
  const json::Value* member = contract ? contract->find("function_sensitivity") : nullptr;
  if (!member) return std::nullopt;
  try {
    return json::decode<FunctionSensitivityContract>(*member);
  } catch (const QuorlinError&) {
    return std::nullopt;  // an unreadable contract is no contract
  }
}

bool contract_allows_cancellation(const json::Object* contract) {
  const json::Value* member = contract ? contract->find("allow_exact_cancellation") : nullptr;
  return member && member->is_bool() && member->as_bool();
}

std::optional<json::Array> contract_expected_coefficients(const json::Object* contract) {
  const json::Value* member = contract ? contract->find("expected_coefficients") : nullptr;
  if (const json::Array* array = member ? member->if_array() : nullptr) return *array;
  return std::nullopt;
}

// ---- the operation rules ---------------------------------------------------

// A constant exponent as a 64-bit integer: integral values only, saturating
// below. An integral value at or above 2^63 is left out rather than clamped,
// since a smaller exponent would claim a bound for another power.
std::optional<std::int64_t> integral_exponent(const json::Value& exponent) {
  std::optional<double> value = constant_value(exponent);
  if (!value || std::trunc(*value) != *value) return std::nullopt;
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (*value >= kTwoTo63) return std::nullopt;
  if (*value < -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(*value);
}

bool is_string_member(const json::Value& node, std::string_view name, std::string_view text) {
  const json::Value* member = node.get(name);
  return member && member->is_string() && member->as_string() == text;
}

// The value of a "Constant" operand as a coefficient: an integer as it is
// (exactly, however large), a double as `number` writes it.
std::optional<json::Value> constant_coefficient(const json::Value& operand) {
  if (!constant_value(operand)) return std::nullopt;
  const json::Value& value = *operand.get("value");
  if (value.as_number().is_integer()) return value;
  return number(value.as_number().as_double_exact());
}

// Sets the operation and its fields on `request` (which holds one coefficient
// 1 per component) from the node, the number of components each operand
// gave (the "input" of a "Reduce" last) and the node's contract.
//
// Only a sum passes its operands' errors through with coefficients 1: "Add"
// and "Negate" (and "Subtract", with -1 on its second operand). Any other
// operation, a row whose condition fails and a node without an operation
// name may change an error by any factor, so they take the function rule and
// need the contract's sensitivity; without one, the node stays unresolved.
void apply_operation_rule(CompositionRequest& request, const std::string& operation, const json::Value& node,
                          const std::vector<std::size_t>& operands, const json::Object* contract) {
  const json::Value* args_member = node.get("args");
  const json::Array* args = args_member ? args_member->if_array() : nullptr;
  const std::size_t arg_count = args ? args->size() : 0;
  auto operand_empty = [&](std::size_t i) { return i >= operands.size() || operands[i] == 0; };
  auto scale_all = [&](json::Value c) {
    request.error_operation = "SCALAR_MULTIPLICATION";
    request.coefficients = json::Array(request.components.size(), std::move(c));
  };
  auto function_rule = [&] {
    request.error_operation = "FUNCTION_PROPAGATION";
    request.sensitivity = contract_sensitivity(contract);
  };

  // An error on the exponent is no error on the base: the power rule cannot
  // carry it.
  if (operation == "Power" && arg_count == 2 && operand_empty(1)) {
    request.error_operation = "POWER_PROPAGATION";
    request.exponent = integral_exponent((*args)[1]);
    request.value_bounds = contract_value_bounds(contract);
  } else if (operation == "Divide" && arg_count == 2) {
    std::optional<NumericRange> c = numeric_range((*args)[1]);
    if (!constant_value((*args)[1])) c.reset();
    // Dividing by c scales an error by 1/c, written rounded away from zero
    // so the scaled bound is not below the exact one.
    if (c && !c->exactly(0.0) && !operand_empty(0) && operand_empty(1)) {
      scale_all(number(reciprocal_away_from_zero(*c)));
    } else {
      request.error_operation = "QUOTIENT_PROPAGATION";
      request.value_bounds = contract_value_bounds(contract);
      request.denominator_lower_bound = contract_denominator(contract);
    }
  } else if (operation == "Subtract" && operands.size() >= 2) {
    json::Array coefficients;
    coefficients.reserve(operands[0] + operands[1]);
    coefficients.insert(coefficients.end(), operands[0], json::Value(1));
    coefficients.insert(coefficients.end(), operands[1], json::Value(-1));
    request.coefficients = std::move(coefficients);
  } else if (operation == "Multiply" && arg_count == 2) {
    std::optional<json::Value> left = constant_coefficient((*args)[0]);
    std::optional<json::Value> right = constant_coefficient((*args)[1]);
    if (left && operand_empty(0) && !operand_empty(1)) {
      scale_all(std::move(*left));
    } else if (right && !operand_empty(0) && operand_empty(1)) {
      scale_all(std::move(*right));
    } else {
      request.error_operation = "PRODUCT_PROPAGATION";
      request.value_bounds = contract_value_bounds(contract);
    }
  } else if (operation == "Reduce" || operation == "FiniteSum" || operation == "TransformReduce") {
    request.error_operation = "REDUCTION_PROPAGATION";
    if (is_string_member(node, "reduction", "Mean") || is_string_member(node, "normalization", "arithmetic_mean")) {
      request.count = contract_count(contract);
    }
  } else if (operation != "Add" && operation != "Negate") {
    function_rule();
  }
}

// ---- the walk --------------------------------------------------------------

class GraphState {
 public:
  explicit GraphState(GraphPropagationRequest& request) : request_(request), budget_(kBudgetOperation) {}

  // `path` holds the node's segments, each led by "/" (empty at the root);
  // the walk extends it for each operand and restores it.
  std::vector<ErrorComponent> walk(const json::Value& node, std::string& path);

  // Spends what the walk keeps of a composition: its trace, its bound in the
  // node record and the component passed up. Called for the final
  // composition too.
  void spend_on_result(const CompositionResult& result);

  GraphPropagationResult finish(std::vector<ErrorComponent> output_components, CompositionResult composition);

 private:
  void take(CompositionResult& result) {
    for (ProofObligation& o : result.obligations) obligations_.push_back(std::move(o));
    for (json::Value& entry : result.propagation_trace) trace_.push_back(std::move(entry));
  }
  // The work of a node apart from walking its operands, kept out of the
  // recursive walk (and out of line) so that each level of the walk holds
  // little of the stack.
  [[gnu::noinline]] std::vector<ErrorComponent> local_node(const std::string& path,
                                                           std::vector<ErrorComponent> components);
  [[gnu::noinline]] std::vector<ErrorComponent> compose_operands(const json::Value& node, const std::string& path,
                                                                 std::vector<std::vector<ErrorComponent>> operands);
  CompositionResult compose_node(const std::string& operation, const json::Value& node,
                                 const std::vector<std::size_t>& operands, const std::vector<ErrorComponent>& inputs,
                                 const std::string& path);

  GraphPropagationRequest& request_;
  json::ResultBudget budget_;
  std::vector<PropagationNode> nodes_;
  std::vector<PropagationEdge> edges_;
  std::vector<ProofObligation> obligations_;
  json::Array trace_;
};

void GraphState::spend_on_result(const CompositionResult& result) {
  std::size_t units = 0;
  for (const ErrorBound& input : result.composition.input_bounds) {
    if (input.expression) units += json::result_units(*input.expression);
  }
  if (result.known_bound.expression) {
    units += json::result_units(*result.known_bound.expression) * (result.propagation_trace.size() + 1);
  }
  budget_.spend(units * kBoundCopies);
}

std::vector<ErrorComponent> GraphState::local_node(const std::string& path, std::vector<ErrorComponent> components) {
  PropagationNode record;
  record.node_id = path;
  record.operation = word(kLocalErrorOperation);
  record.local_error = component_ids(components);
  if (components.size() == 1) record.output_bound = components.front().bound;
  record.status = word(kLocalBoundAttached);
  record.semantic_causes = semantic_causes(components);
  record.dependency_status = word(unknown_dependency);
  nodes_.push_back(std::move(record));
  return components;
}

CompositionResult GraphState::compose_node(const std::string& operation, const json::Value& node,
                                           const std::vector<std::size_t>& operands,
                                           const std::vector<ErrorComponent>& inputs, const std::string& path) {
  const json::Object* contract = nullptr;
  if (auto found = request_.contracts.find(path); found != request_.contracts.end()) {
    contract = found->second.if_object();
  }
  CompositionRequest composition;
  composition.components = inputs;
  composition.kernel_checked = request_.kernel_checked;
  composition.coefficients = json::Array(inputs.size(), json::Value(1));
  apply_operation_rule(composition, operation, node, operands, contract);
  composition.allow_exact_cancellation = contract_allows_cancellation(contract);
  composition.expected_coefficients = contract_expected_coefficients(contract);

  require_composition_room(composition, kBudgetOperation);
  try {
    CompositionResult result = compose_error_components(std::move(composition));
    if (result.known_bound.expression) require_bound_within(*result.known_bound.expression, kMaxNodeBoundDepth);
    return result;
  } catch (const QuorlinError& error) {
    obligations_.push_back(obligation(word(kGraphPropagationUnresolved), error.display(), operation));
  }
  CompositionRequest fallback;
  fallback.components = inputs;
  fallback.error_operation = word(kUnresolvedOperation);
  fallback.kernel_checked = request_.kernel_checked;
  return compose_error_components(std::move(fallback));
}

std::vector<ErrorComponent> GraphState::walk(const json::Value& node, std::string& path) {
  if (auto local = request_.local_components.find(node_name(path));
      local != request_.local_components.end() && !local->second.empty()) {
    // A tree names each path once, so the components can move out.
    return local_node(node_name(path), std::move(local->second));
  }
  if (!node.is_object()) return {};

  std::vector<std::vector<ErrorComponent>> operands;
  if (const json::Value* args = node.get("args"); args && args->is_array()) {
    const json::Array& elements = args->as_array();
    operands.reserve(elements.size() + 1);
    const std::size_t parent = path.size();
    for (std::size_t i = 0; i < elements.size(); ++i) {
      path += "/args/";
      path += std::to_string(i);
      operands.push_back(walk(elements[i], path));
      path.resize(parent);
    }
  }
  const json::Value* input = node.get("input");
  if (const json::Value* op = node.get("op"); input && op && op->is_string() && op->as_string() == "Reduce") {
    const std::size_t parent = path.size();
    path += "/input";
    operands.push_back(walk(*input, path));
    path.resize(parent);
  }
  return compose_operands(node, node_name(path), std::move(operands));
}

std::vector<ErrorComponent> GraphState::compose_operands(const json::Value& node, const std::string& path,
                                                         std::vector<std::vector<ErrorComponent>> operands) {
  const json::String* op = node.get("op") ? node.get("op")->if_string() : nullptr;
  const std::string operation = op ? op->str() : word(kUnresolvedOperation);
  std::vector<std::size_t> operand_sizes;
  operand_sizes.reserve(operands.size());
  std::vector<ErrorComponent> inputs;
  for (std::vector<ErrorComponent>& operand : operands) {
    operand_sizes.push_back(operand.size());
    for (ErrorComponent& c : operand) inputs.push_back(std::move(c));
  }
  operands.clear();
  if (inputs.empty()) return {};
  CompositionResult result = compose_node(operation, node, operand_sizes, inputs, path);
  spend_on_result(result);
  take(result);

  const std::string node_id = stable_id(kGraphNodePrefix, json::Array{json::Value(path), json::Value(operation)});
  PropagationNode record;
  record.node_id = node_id;
  record.operation = operation;
  record.input_bounds = each<std::string>(inputs, [](const ErrorComponent& c) { return c.bound.bound_id; });
  record.output_bound = result.known_bound;
  record.proof_rule = result.composition.proof_rule;
  record.status = result.composition.status;
  record.semantic_causes = semantic_causes(inputs);
  record.dependency_status = result.composition.dependency_status;
  ErrorComponent derived = derived_component(std::move(result), inputs, node_id);
  record.propagated_error = {derived.component_id};
  for (const ErrorComponent& c : inputs) edges_.push_back({c.component_id, node_id});
  nodes_.push_back(std::move(record));
  std::vector<ErrorComponent> out;
  out.push_back(std::move(derived));
  return out;
}

GraphPropagationResult GraphState::finish(std::vector<ErrorComponent> output_components,
                                          CompositionResult composition) {
  // The final composition is returned whole, so its obligations and trace
  // are copied into the walk's rather than moved.
  obligations_.insert(obligations_.end(), composition.obligations.begin(), composition.obligations.end());
  trace_.insert(trace_.end(), composition.propagation_trace.begin(), composition.propagation_trace.end());
  for (const ErrorComponent& c : output_components) edges_.push_back({c.component_id, request_.output});
  GraphPropagationResult result;
  result.nodes = std::move(nodes_);
  result.edges = std::move(edges_);
  result.output_components = std::move(output_components);
  result.output_composition = std::move(composition);
  result.obligations = std::move(obligations_);
  result.propagation_trace = std::move(trace_);
  return result;
}

}  // namespace

ErrorComponent derived_component(CompositionResult result, const std::vector<ErrorComponent>& inputs,
                                 const std::string& node_id) {
  ErrorComposition& composition = result.composition;
  ErrorComponent derived;
  derived.component_id = std::string(kDerivedIdPrefix) + node_id;

  std::set<std::string> sources;
  std::set<std::string> causes;
  for (const ErrorComponent& c : inputs) {
    sources.insert(c.source);
    causes.insert(c.semantic_cause_id);
  }
  derived.source = sources.size() == 1 ? *sources.begin() : word(kUnknownSource);
  json::Object expression;
  expression.insert_or_assign("composition_id", json::Value(composition.composition_id));
  expression.insert_or_assign("op", json::Value(kPropagatedErrorOp));
  derived.expression = std::move(expression);
  derived.metric = result.known_bound.metric;
  derived.bound = std::move(result.known_bound);
  // What the node left unresolved stays unresolved one level up, so no
  // parent counts it as a known contribution (its expression stays on record).
  if (result.total_status != json::enum_name(TotalErrorBoundStatus::Verified) &&
      derived.bound.status != json::enum_name(BoundStatus::BoundUnresolved)) {
    derived.bound.status = status_word(BoundStatus::BoundUnresolved);
    derived.bound.bound_id.clear();
    derived.bound = ErrorBound::normalize(std::move(derived.bound));
  }
  derived.proof_status = composition.status;
  json::Object provenance;
  provenance.insert_or_assign("composition_id", json::Value(composition.composition_id));
  provenance.insert_or_assign("error_role", json::Value(kPropagatedRole));
  provenance.insert_or_assign("phase", json::Value(9));
  derived.provenance = std::move(provenance);
  derived.origin_id = inputs.size() == 1 ? inputs.front().origin_id : composition.composition_id;
  if (causes.size() == 1) {
    derived.semantic_cause_id = *causes.begin();
  } else {
    json::Array distinct;
    distinct.reserve(causes.size());
    for (const std::string& cause : causes) distinct.push_back(json::Value(cause));
    derived.semantic_cause_id = stable_id(kComposedCausePrefix, json::Value(std::move(distinct)));
  }
  derived.assumptions = std::move(composition.assumptions);
  derived.dependencies.assign(causes.begin(), causes.end());
  return derived;
}

GraphPropagationResult propagate_expression_graph(GraphPropagationRequest request) {
  GraphState state(request);
  std::string path;
  std::vector<ErrorComponent> output_components = state.walk(request.expression, path);

  CompositionRequest total;
  total.components = output_components;
  total.kernel_checked = request.kernel_checked;
  require_composition_room(total, kBudgetOperation);
  CompositionResult composition = compose_error_components(std::move(total));
  state.spend_on_result(composition);
  return state.finish(std::move(output_components), std::move(composition));
}

json::Value to_json(const PropagationNode& node) { return json::Codec<PropagationNode>::to_value(node); }

json::Value to_json(const GraphPropagationResult& result) {
  return json::Codec<GraphPropagationResult>::to_value(result);
}

json::Value to_json(GraphPropagationResult&& result) {
  // The trace is most of a result (every entry repeats a composed bound), so
  // it moves across instead of being copied with the rest.
  json::Array trace(std::make_move_iterator(result.propagation_trace.begin()),
                    std::make_move_iterator(result.propagation_trace.end()));
  result.propagation_trace.clear();
  json::Value value = json::Codec<GraphPropagationResult>::to_value(result);
  value.as_object().insert_or_assign("propagation_trace", std::move(trace));
  return value;
}

}  // namespace quorlin::error_semantics

namespace quorlin::json {

using error_semantics::GraphPropagationRequest;
using error_semantics::GraphPropagationResult;
using error_semantics::PropagationEdge;
using error_semantics::PropagationNode;

RecordSchema<GraphPropagationRequest> Codec<GraphPropagationRequest>::describe() {
  return RecordSchema<GraphPropagationRequest>("GraphPropagationRequest", {
      required("expression", &GraphPropagationRequest::expression),
      defaulted("local_components", &GraphPropagationRequest::local_components),
      defaulted("output", &GraphPropagationRequest::output),
      defaulted("contracts", &GraphPropagationRequest::contracts),
      defaulted("kernel_checked", &GraphPropagationRequest::kernel_checked),
  });
}

// The results are only written; their tables name every member.
RecordSchema<PropagationNode> Codec<PropagationNode>::describe() {
  return RecordSchema<PropagationNode>("PropagationNode", {
      required("node_id", &PropagationNode::node_id),
      required("operation", &PropagationNode::operation),
      required("input_bounds", &PropagationNode::input_bounds),
      required("local_error", &PropagationNode::local_error),
      required("propagated_error", &PropagationNode::propagated_error),
      optional("output_bound", &PropagationNode::output_bound),
      optional("proof_rule", &PropagationNode::proof_rule),
      required("status", &PropagationNode::status),
      required("semantic_causes", &PropagationNode::semantic_causes),
      required("dependency_status", &PropagationNode::dependency_status),
  });
}

RecordSchema<PropagationEdge> Codec<PropagationEdge>::describe() {
  return RecordSchema<PropagationEdge>("PropagationEdge", {
      required("source", &PropagationEdge::source),
      required("target", &PropagationEdge::target),
  });
}

RecordSchema<GraphPropagationResult> Codec<GraphPropagationResult>::describe() {
  return RecordSchema<GraphPropagationResult>("GraphPropagationResult", {
      required("nodes", &GraphPropagationResult::nodes),
      required("edges", &GraphPropagationResult::edges),
      required("output_components", &GraphPropagationResult::output_components),
      required("output_composition", &GraphPropagationResult::output_composition),
      required("obligations", &GraphPropagationResult::obligations),
      required("propagation_trace", &GraphPropagationResult::propagation_trace),
  });
}

}  // namespace quorlin::json
