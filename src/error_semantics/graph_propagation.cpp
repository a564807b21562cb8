#include "error_semantics/graph_propagation.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "error_semantics/bound_expression.h"
#include "error_semantics/composition.h"
#include "error_semantics/composition_rules.h"
#include "error_semantics/present_or.h"
#include "json/limits.h"
#include "operation/kernel_operation.h"

namespace quorlin::error_semantics {

using operation::refuse;

namespace {

constexpr std::string_view kUnresolvedOperation = "UNRESOLVED";
constexpr std::string_view kGraphNodePrefix = "graph-node";
constexpr std::string_view kComposedCausePrefix = "composed-cause";
constexpr std::string_view kDerivedIdPrefix = "propagated-";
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

const std::string kRootName = "/";

// A node's path as it is named: "/" for the root, whose own path is empty.
const std::string& node_name(const std::string& path) { return path.empty() ? kRootName : path; }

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

// The rule a node composes with. Only a sum passes its operands' errors
// through with coefficients 1: "Add" and "Negate" (and "Subtract", with -1 on
// its second operand). Any other operation, a row whose condition fails and a
// node without an operation name may change an error by any factor, so they
// take the function rule and need the contract's sensitivity; without one,
// the node stays unresolved.
enum class NodeRule { Sum, Difference, Scale, Power, Product, Quotient, Reduction, Function };

struct ChosenRule {
  NodeRule rule = NodeRule::Sum;
  std::optional<json::Value> scale;  // the coefficient of NodeRule::Scale
};

// The rules whose inputs have roles (base, factors, numerator and
// denominator): each operand must bring one error of its own.
bool has_operand_roles(NodeRule rule) {
  return rule == NodeRule::Power || rule == NodeRule::Product || rule == NodeRule::Quotient;
}

const json::Array* node_args(const json::Value& node) {
  const json::Value* args = node.get("args");
  return args ? args->if_array() : nullptr;
}

// Chooses the rule from the node, the number of components each operand
// gave (the "input" of a "Reduce" last) and whether the node holds
// components at members the walk does not descend into, which the function
// rule alone may compose.
ChosenRule choose_rule(const std::string& operation, const json::Value& node, const std::vector<std::size_t>& operands,
                       bool holds_unwalked) {
  if (holds_unwalked) return {NodeRule::Function, std::nullopt};
  const json::Array* args = node_args(node);
  const std::size_t arg_count = args ? args->size() : 0;
  auto operand_empty = [&](std::size_t i) { return i >= operands.size() || operands[i] == 0; };

  // An error on the exponent is no error on the base: the power rule cannot
  // carry it.
  if (operation == "Power" && arg_count == 2 && operand_empty(1)) return {NodeRule::Power, std::nullopt};
  if (operation == "Divide" && arg_count == 2) {
    std::optional<NumericRange> c = numeric_range((*args)[1]);
    if (!constant_value((*args)[1])) c.reset();
    // Dividing by c scales an error by 1/c, written rounded away from zero
    // so the scaled bound is not below the exact one.
    if (c && !c->exactly(0.0) && !operand_empty(0) && operand_empty(1)) {
      return {NodeRule::Scale, number(reciprocal_away_from_zero(*c))};
    }
    return {NodeRule::Quotient, std::nullopt};
  }
  if (operation == "Subtract" && operands.size() >= 2) return {NodeRule::Difference, std::nullopt};
  if (operation == "Multiply" && arg_count == 2) {
    std::optional<json::Value> left = constant_coefficient((*args)[0]);
    std::optional<json::Value> right = constant_coefficient((*args)[1]);
    if (left && operand_empty(0) && !operand_empty(1)) return {NodeRule::Scale, std::move(left)};
    if (right && !operand_empty(0) && operand_empty(1)) return {NodeRule::Scale, std::move(right)};
    return {NodeRule::Product, std::nullopt};
  }
  if (operation == "Reduce" || operation == "FiniteSum" || operation == "TransformReduce") {
    return {NodeRule::Reduction, std::nullopt};
  }
  if (operation == "Add" || operation == "Negate") return {NodeRule::Sum, std::nullopt};
  return {NodeRule::Function, std::nullopt};
}

// Sets the operation and its fields on `request` (which holds one coefficient
// 1 per component) from the chosen rule, the node, the number of components
// each operand gave and the node's contract.
void apply_rule(CompositionRequest& request, ChosenRule chosen, const json::Value& node,
                const std::vector<std::size_t>& operands, const json::Object* contract) {
  switch (chosen.rule) {
    case NodeRule::Sum:
      break;
    case NodeRule::Difference: {
      json::Array coefficients;
      coefficients.reserve(operands[0] + operands[1]);
      coefficients.insert(coefficients.end(), operands[0], json::Value(1));
      coefficients.insert(coefficients.end(), operands[1], json::Value(-1));
      request.coefficients = std::move(coefficients);
      break;
    }
    case NodeRule::Scale:
      request.error_operation = "SCALAR_MULTIPLICATION";
      request.coefficients = json::Array(request.components.size(), std::move(*chosen.scale));
      break;
    case NodeRule::Power:
      request.error_operation = "POWER_PROPAGATION";
      request.exponent = integral_exponent((*node_args(node))[1]);
      request.value_bounds = contract_value_bounds(contract);
      break;
    case NodeRule::Product:
      request.error_operation = "PRODUCT_PROPAGATION";
      request.value_bounds = contract_value_bounds(contract);
      break;
    case NodeRule::Quotient:
      request.error_operation = "QUOTIENT_PROPAGATION";
      request.value_bounds = contract_value_bounds(contract);
      request.denominator_lower_bound = contract_denominator(contract);
      break;
    case NodeRule::Reduction:
      request.error_operation = "REDUCTION_PROPAGATION";
      if (is_string_member(node, "reduction", "Mean") || is_string_member(node, "normalization", "arithmetic_mean")) {
        request.count = contract_count(contract);
      }
      break;
    case NodeRule::Function:
      request.error_operation = "FUNCTION_PROPAGATION";
      request.sensitivity = contract_sensitivity(contract);
      break;
  }
}

// ---- where a path leads ----------------------------------------------------

// A node path's segments: none for the root "/", else the text after the
// leading "/" split at every "/".
std::vector<std::string_view> path_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  if (path == "/") return segments;
  std::string_view rest = path.substr(1);
  for (;;) {
    const std::size_t slash = rest.find('/');
    segments.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) return segments;
    rest.remove_prefix(slash + 1);
  }
}

// An array index as the walk writes it: decimal digits without a leading
// zero.
std::optional<std::size_t> index_segment(std::string_view segment) {
  if (segment.empty() || (segment.size() > 1 && segment.front() == '0')) return std::nullopt;
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(segment.data(), segment.data() + segment.size(), index);
  if (error != std::errc() || end != segment.data() + segment.size()) return std::nullopt;
  return index;
}

// Where a node path leads in an expression: whether the expression has it,
// and the deepest node on it that the walk visits, which holds it.
struct PathPlace {
  bool exists = false;
  bool walked = false;  // the path names a node the walk visits
  std::string holder;   // the path of the visited node that holds it
};

// Follows the path's segments: while the walk would follow them ("args" and
// an operand index, the "input" of a "Reduce"), the holder moves along; past
// that, a segment is a member name of an object or an index into an array.
PathPlace locate(const json::Value& expression, std::string_view path) {
  PathPlace place;
  if (!path.starts_with('/')) return place;
  const std::vector<std::string_view> segments = path_segments(path);
  const json::Value* at = &expression;
  std::string visited;  // the holder's segments, each led by "/"
  bool walking = true;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::string_view segment = segments[i];
    if (walking) {
      const json::Array* args = segment == "args" && i + 1 < segments.size() ? node_args(*at) : nullptr;
      const std::optional<std::size_t> operand = args ? index_segment(segments[i + 1]) : std::nullopt;
      if (operand && *operand < args->size()) {
        at = &(*args)[*operand];
        visited += "/args/";
        visited += segments[++i];
        continue;
      }
      if (segment == "input" && is_string_member(*at, "op", "Reduce") && at->get("input")) {
        at = at->get("input");
        visited += "/input";
        continue;
      }
      walking = false;
    }
    if (const json::Object* object = at->if_object()) {
      at = object->find(segment);
    } else if (const json::Array* array = at->if_array()) {
      const std::optional<std::size_t> index = index_segment(segment);
      at = index && *index < array->size() ? &(*array)[*index] : nullptr;
    } else {
      at = nullptr;
    }
    if (!at) return place;
  }
  place.exists = true;
  place.walked = walking;
  place.holder = visited.empty() ? "/" : visited;
  return place;
}

// ---- the walk --------------------------------------------------------------

// Errors on their way up, each marked whether the walk derived it from errors
// below or the caller attached it. Attached components of one cause share one
// perturbation and one bound, as in any composition. A derived error is
// another function of its inputs' perturbations, so every sum charges it by
// its own bound, apart from the others of its cause: a cause's first bound
// says nothing of it (x + 10x is not twice the error of x).
struct CarriedErrors {
  std::vector<ErrorComponent> components;
  std::vector<bool> derived;  // one per component

  bool empty() const { return components.empty(); }
  std::size_t size() const { return components.size(); }
  void push_back(ErrorComponent c, bool is_derived) {
    components.push_back(std::move(c));
    derived.push_back(is_derived);
  }
  void append(CarriedErrors&& other) {
    for (std::size_t i = 0; i < other.size(); ++i) push_back(std::move(other.components[i]), other.derived[i]);
  }
};

// The causes whose known components state different bounds anywhere in an
// error graph. Such a cause is no one error anywhere in it, so no sum of the
// graph cancels it, though a sum's own components of it state one bound
// (y - y with 0.125 on each y and 0.5 on the difference is 0.75).
std::set<std::string> causes_stated_apart(const GraphPropagationRequest& request) {
  std::set<std::string> apart;
  std::map<std::string_view, const json::Value*> first_bound;
  for (const auto& [path, components] : request.local_components) {
    for (const ErrorComponent& c : components) {
      if (!is_known(c)) continue;
      const json::Value& bound = bound_expression_ref(c);
      auto [first, inserted] = first_bound.try_emplace(c.semantic_cause_id, &bound);
      if (!inserted && !same_bound(*first->second, bound)) apart.insert(c.semantic_cause_id);
    }
  }
  return apart;
}

// A sum of `errors`: "SUM" with each derived error charged apart and the
// causes `never_cancelled` never cancelled.
CompositionRequest sum_of(const CarriedErrors& errors, bool kernel_checked,
                          const std::set<std::string>& never_cancelled) {
  CompositionRequest sum;
  sum.components = errors.components;
  sum.charged_apart = errors.derived;
  sum.kernel_checked = kernel_checked;
  sum.causes_never_cancelled = never_cancelled;
  return sum;
}

class GraphState {
 public:
  // Finds where each attached list's path leads: a list at a member the walk
  // does not descend into is held by the visited node above it; a list at a
  // path the expression does not have is visited nowhere.
  explicit GraphState(GraphPropagationRequest& request);

  // `path` holds the node's segments, each led by "/" (empty at the root);
  // the walk extends it for each operand and restores it.
  CarriedErrors walk(const json::Value& node, std::string& path);

  // Spends what the walk keeps of a composition: its trace, its bound in the
  // node record and the component passed up. Called for the final
  // composition too.
  void spend_on_result(const CompositionResult& result);

  GraphPropagationResult finish(std::vector<ErrorComponent> output_components, CompositionResult composition);

  const std::set<std::string>& causes_never_cancelled() const { return causes_stated_apart_; }

 private:
  void take(CompositionResult& result) {
    for (ProofObligation& o : result.obligations) obligations_.push_back(std::move(o));
    for (json::Value& entry : result.propagation_trace) trace_.push_back(std::move(entry));
  }
  // The work of a node apart from walking its operands, kept out of the
  // recursive walk (and out of line) so that each level of the walk holds
  // little of the stack.
  [[gnu::noinline]] CarriedErrors finish_node(const json::Value& node, const std::string& path,
                                              std::vector<CarriedErrors> operands);
  std::vector<ErrorComponent> attached_at(const std::string& path);
  ErrorComponent compose_operands(const json::Value& node, const std::string& path,
                                  std::vector<CarriedErrors> operands, std::vector<ErrorComponent> unwalked);
  ErrorComponent operand_error(const std::string& operand_path, CarriedErrors errors);
  CompositionResult compose_or_obligation(CompositionRequest composition, const std::string& operation,
                                          const std::vector<ErrorComponent>& inputs);
  ErrorComponent record_composition(const std::string& path, const std::string& operation,
                                    const std::vector<ErrorComponent>& inputs, CompositionResult result);

  GraphPropagationRequest& request_;
  json::ResultBudget budget_;
  // The path of each visited node that holds attached lists the walk does
  // not reach, and the paths of those lists in byte order.
  std::map<std::string, std::vector<std::string>> unwalked_;
  const std::set<std::string> causes_stated_apart_;
  std::vector<PropagationNode> nodes_;
  std::vector<PropagationEdge> edges_;
  std::vector<ProofObligation> obligations_;
  json::Array trace_;
};

GraphState::GraphState(GraphPropagationRequest& request)
    : request_(request), budget_(kBudgetOperation), causes_stated_apart_(causes_stated_apart(request)) {
  for (const auto& [path, components] : request_.local_components) {
    if (components.empty()) continue;
    PathPlace place = locate(request_.expression, path);
    if (place.exists && !place.walked) unwalked_[std::move(place.holder)].push_back(path);
  }
}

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

// The list attached at `path`, recorded as a "LOCAL_ERROR" node; nothing for
// a path without a list or with an empty one.
std::vector<ErrorComponent> GraphState::attached_at(const std::string& path) {
  auto local = request_.local_components.find(path);
  if (local == request_.local_components.end() || local->second.empty()) return {};
  // A tree names each path once, so the components can move out.
  std::vector<ErrorComponent> components = std::move(local->second);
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

CompositionResult GraphState::compose_or_obligation(CompositionRequest composition, const std::string& operation,
                                                    const std::vector<ErrorComponent>& inputs) {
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

// Records a composed node named by `path` and `operation` and returns the
// component it passes up.
ErrorComponent GraphState::record_composition(const std::string& path, const std::string& operation,
                                              const std::vector<ErrorComponent>& inputs, CompositionResult result) {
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
  return derived;
}

// The errors one operand brings, combined into that operand's one error by
// "SUM" (attached components of one cause share one perturbation), so that a
// rule whose inputs have roles reads each operand's error in its own place.
ErrorComponent GraphState::operand_error(const std::string& operand_path, CarriedErrors errors) {
  const std::string operation = word(kOperandErrorOperation);
  CompositionResult result = compose_or_obligation(
      sum_of(errors, request_.kernel_checked, causes_stated_apart_), operation, errors.components);
  return record_composition(operand_path, operation, errors.components, std::move(result));
}

ErrorComponent GraphState::compose_operands(const json::Value& node, const std::string& path,
                                            std::vector<CarriedErrors> operands,
                                            std::vector<ErrorComponent> unwalked) {
  const json::String* op = operation::string_member(node, "op");
  const std::string operation = op ? op->str() : word(kUnresolvedOperation);
  std::vector<std::size_t> sizes;
  sizes.reserve(operands.size());
  for (const CarriedErrors& operand : operands) sizes.push_back(operand.size());
  ChosenRule chosen = choose_rule(operation, node, sizes, !unwalked.empty());
  if (has_operand_roles(chosen.rule)) {
    // Such rules compose two "args" operands only.
    const std::string prefix = path == "/" ? std::string() : path;
    for (std::size_t i = 0; i < operands.size(); ++i) {
      if (operands[i].size() < 2) continue;
      ErrorComponent combined = operand_error(prefix + "/args/" + std::to_string(i), std::move(operands[i]));
      operands[i] = CarriedErrors();
      operands[i].push_back(std::move(combined), true);
      sizes[i] = 1;
    }
  }
  CarriedErrors inputs;
  for (CarriedErrors& operand : operands) inputs.append(std::move(operand));
  operands.clear();
  for (ErrorComponent& c : unwalked) inputs.push_back(std::move(c), false);

  const json::Object* contract = nullptr;
  if (auto found = request_.contracts.find(path); found != request_.contracts.end()) {
    contract = found->second.if_object();
  }
  CompositionRequest composition = sum_of(inputs, request_.kernel_checked, causes_stated_apart_);
  composition.coefficients = json::Array(inputs.size(), json::Value(1));
  apply_rule(composition, std::move(chosen), node, sizes, contract);
  composition.allow_exact_cancellation = contract_allows_cancellation(contract);
  composition.expected_coefficients = contract_expected_coefficients(contract);
  CompositionResult result = compose_or_obligation(std::move(composition), operation, inputs.components);
  return record_composition(path, operation, inputs.components, std::move(result));
}

// A node's errors: what its operands and the members the walk does not visit
// bring, composed by the node's rule, then the components attached at the
// node itself, which add to it.
CarriedErrors GraphState::finish_node(const json::Value& node, const std::string& path,
                                      std::vector<CarriedErrors> operands) {
  std::vector<ErrorComponent> unwalked;
  if (auto held = unwalked_.find(path); held != unwalked_.end()) {
    for (const std::string& at : held->second) {
      for (ErrorComponent& c : attached_at(at)) unwalked.push_back(std::move(c));
    }
  }
  CarriedErrors out;
  bool carries_errors = !unwalked.empty();
  for (const CarriedErrors& operand : operands) carries_errors = carries_errors || !operand.empty();
  if (carries_errors) out.push_back(compose_operands(node, path, std::move(operands), std::move(unwalked)), true);
  for (ErrorComponent& c : attached_at(path)) out.push_back(std::move(c), false);
  return out;
}

CarriedErrors GraphState::walk(const json::Value& node, std::string& path) {
  std::vector<CarriedErrors> operands;
  if (const json::Array* args = node_args(node)) {
    operands.reserve(args->size() + 1);
    const std::size_t parent = path.size();
    for (std::size_t i = 0; i < args->size(); ++i) {
      path += "/args/";
      path += std::to_string(i);
      operands.push_back(walk((*args)[i], path));
      path.resize(parent);
    }
  }
  const json::Value* input = node.get("input");
  if (input && is_string_member(node, "op", "Reduce")) {
    const std::size_t parent = path.size();
    path += "/input";
    operands.push_back(walk(*input, path));
    path.resize(parent);
  }
  return finish_node(node, node_name(path), std::move(operands));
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
  derived.source = sources.size() == 1 ? *sources.begin() : word(json::enum_name(ErrorSource::UnknownErrorSource));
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
  CarriedErrors output = state.walk(request.expression, path);

  CompositionRequest total = sum_of(output, request.kernel_checked, state.causes_never_cancelled());
  require_composition_room(total, kBudgetOperation);
  CompositionResult composition = compose_error_components(std::move(total));
  state.spend_on_result(composition);
  return state.finish(std::move(output.components), std::move(composition));
}

void require_attached_paths_exist(const GraphPropagationRequest& request) {
  for (const auto& [path, components] : request.local_components) {
    if (!components.empty() && !locate(request.expression, path).exists) {
      refuse(std::string(kPathNotInExpression) + ": " + path);
    }
  }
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
