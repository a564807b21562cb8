// Composition of the component list, the optional graph propagation, the
// final obligations, the statuses, the graph enclosure and the result.
#include <map>
#include <string_view>
#include <utility>

#include "error/error.h"
#include "error_analysis/analysis_phases.h"
#include "error_analysis/component_paths.h"
#include "error_semantics/bound_expression.h"
#include "error_semantics/composition.h"
#include "error_semantics/error_budget.h"
#include "json/number_order.h"
#include "json/record.h"
#include "json/text.h"
#include "operation/kernel_operation.h"
#include "rounding_error/rounding_error.h"

namespace quorlin::error_analysis {

namespace {

// The request member of the input box and the result member of the bound
// over it: present only when the caller states ranges.
constexpr std::string_view kRangesMember = "ranges";
constexpr std::string_view kFloatingPointErrorMember = "floating_point_error";
// Passed on as the reason for withholding a rounding error bound; see floating_point_error.
constexpr std::string_view kNoRealEquality =
    "no floating-point error bound: the comparison does not show the implementation computing the theory over the "
    "reals (comparison_relation EXACT_EQUAL or EQUIVALENT_UNDER_ASSUMPTIONS, with a comparison whose match is true)";

using error_semantics::BoundStatus;
using error_semantics::CompositionRequest;
using error_semantics::CompositionResult;
using error_semantics::status_word;
using error_semantics::to_json;
using error_semantics::TotalErrorBoundStatus;

constexpr std::string_view kAllVerified = "ALL_COMPONENT_BOUNDS_VERIFIED";
constexpr std::string_view kPartiallyVerified = "PARTIAL_ERROR_BOUND_VERIFIED";
constexpr std::string_view kComponentsUnresolved = "ERROR_COMPONENTS_UNRESOLVED";
// Attached to the output bound only in the exact zero case of decide_statuses.
constexpr std::string_view kZeroResidualTheorem = "Kestrune.Error.zero_residual_has_zero_absolute_error";

std::string text(std::string_view word) { return std::string(word); }

// A member of the wrong kind reads as absent, and so does every member when there is no context.
// Callers can therefore leave a default in place without reporting an error.
const json::Value* member_of_kind(const json::Object* context, std::string_view name, json::Kind kind) {
  const json::Value* member = context ? context->find(name) : nullptr;
  return member && member->kind() == kind ? member : nullptr;
}

// Algorithms A: one coefficient per component, 1 unless the context names one.
json::Array coefficients(const std::vector<ErrorComponent>& components, const json::Object* context) {
  const json::Value* given = member_of_kind(context, "component_coefficients", json::Kind::Object);
  json::Array values;
  values.reserve(components.size());
  for (const ErrorComponent& c : components) {
    // Looked up by component id and written in component order: for components a and b with {"b":
    // 2} given, the result is [1, 2]. An id that matches no component has no effect.
    const json::Value* coefficient = given ? given->as_object().find(c.component_id) : nullptr;
    values.push_back(coefficient ? *coefficient : json::Value(1));
  }
  return values;
}

// The implementation's extent at the specification's axis (0 by default).
std::optional<std::int64_t> vector_length(const AnalysisState& state) {
  // With a shape of [3, 4], axis 1 gives 4, while axis 2 and axis -1 give no length.
  const std::int64_t axis = json::signed_64(state.specification.find("axis")).value_or(0);
  const std::optional<json::Value>& shape = state.implementation_metadata.shape;
  if (!shape || !shape->is_array() || axis < 0) return std::nullopt;
  const json::Array& extents = shape->as_array();
  // A negative axis has been turned away above, so the cast to unsigned cannot wrap into a large
  // index.
  if (static_cast<std::uint64_t>(axis) >= extents.size()) return std::nullopt;
  return json::signed_64(&extents[static_cast<std::size_t>(axis)]);
}

// Translates the loosely typed propagation context into a composition request. A member that is
// missing or of the wrong kind leaves the request's own default standing, so a partial context
// still gives a request.
CompositionRequest first_request(const AnalysisState& state, const json::Object* context, bool kernel_checked) {
  CompositionRequest request;
  // A copy: the state's list is needed again for the statuses, the graph and the result.
  request.components = state.components.components();
  if (const json::Value* v = member_of_kind(context, "operation", json::Kind::String)) {
    request.error_operation = v->as_string();
  }
  // Reads request.components, so it has to follow the copy above; the coefficients line up with
  // the components by position.
  request.coefficients = coefficients(request.components, context);
  if (const json::Value* v = member_of_kind(context, "output_metric", json::Kind::String)) {
    request.output_metric = v->as_string();
  }
  if (const json::Value* v = member_of_kind(context, "value_bounds", json::Kind::Object)) {
    request.value_bounds = v->as_object();
  }
  // Dividing by a smaller denominator gives a larger error, so rounding this bound down errs
  // toward overstating the error, not understating it.
  if (const json::Value* v = member_of_kind(context, "denominator_lower_bound", json::Kind::Number)) {
    // Read downward, as the composition request's reader reads it.
    request.denominator_lower_bound = json::to_double_rounded(v->as_number(), json::Rounding::Down);
  }
  if (context) {
    request.exponent = json::signed_64(context->find("exponent"));
    request.dimension = json::signed_64(context->find("dimension"));
    request.count = json::signed_64(context->find("count"));
    // A null norm is no norm: multiplying by it would pass for a bound.
    if (const json::Value* v = context->find("operator_norm"); v && !v->is_null()) request.operator_norm = *v;
    if (const json::Value* v = context->find("function_sensitivity")) {
      try {
        request.sensitivity = json::decode<error_semantics::FunctionSensitivityContract>(*v);
      } catch (const QuorlinError&) {
        // A contract that does not read is no contract.
      }
    }
    request.assumptions = operation::string_elements(context->find("assumptions"));
  }
  if (const json::Value* v = member_of_kind(context, "expected_coefficients", json::Kind::Array)) {
    request.expected_coefficients = v->as_array();
  }
  if (const json::Value* v = member_of_kind(context, "allow_exact_cancellation", json::Kind::Boolean)) {
    request.allow_exact_cancellation = v->as_bool();
  }
  if (const json::Value* v = member_of_kind(context, "dependence", json::Kind::String)) {
    request.dependence = v->as_string();
  }
  if (const json::Value* v = member_of_kind(context, "independence_proven", json::Kind::Boolean)) {
    request.independence_proven = v->as_bool();
  }
  // Taken from the implementation's shape and the specification's axis, not from the context.
  request.vector_length = vector_length(state);
  request.kernel_checked = kernel_checked;
  return request;
}

// Algorithms D: the composition's obligations join the analysis's under
// their keys; the list comes out ordered by key.
std::vector<ProofObligation> final_obligations(AnalysisState& state, std::vector<ProofObligation> more) {
  // An obligation of the composition whose key is already taken replaces the one the analysis had
  // stored.
  for (ProofObligation& o : more) add_obligation(state, std::move(o));
  std::vector<ProofObligation> ordered;
  ordered.reserve(state.obligations.size());
  // Moving the entries out leaves hollow obligations in the map, so it is cleared. From here on
  // the returned list is the only place that holds them.
  for (auto& [key, o] : state.obligations) ordered.push_back(std::move(o));
  state.obligations.clear();
  return ordered;
}

// A status that does not parse as a BoundStatus is not counted as unresolved.
bool is_unresolved_bound(std::string_view status) {
  std::optional<BoundStatus> word = json::parse_enum<BoundStatus>(status);
  return word == BoundStatus::BoundUnresolved || word == BoundStatus::BoundNotEvaluated;
}

// Requires a stated exact value that evaluates to 0; a bound that merely has an expression of 0
// does not qualify.
bool is_exact_zero(const ErrorBound& b) {
  if (!b.exact_value) return false;
  std::optional<double> value = error_semantics::numeric(*b.exact_value);
  return value && *value == 0;
}

// The verdicts of one analysis, decided together so that the component status, the total status
// and the status of the output bound cannot drift apart.
struct Statuses {
  std::string component_status;
  TotalErrorBoundStatus total_status = TotalErrorBoundStatus::Unresolved;
  ErrorBound output_bound;
};

// Algorithms E.
Statuses decide_statuses(const AnalysisState& state, const CompositionResult& composition,
                         const std::vector<ProofObligation>& obligations) {
  const std::vector<ErrorComponent>& components = state.components.components();
  // An analysis without components proves nothing and counts as unresolved, and so does one with a
  // single open obligation. This needs the merged obligation list, not just the analysis's own.
  bool unresolved = components.empty() || !obligations.empty();
  bool kernel_verified = false;
  // Stays true for an empty list, which does no harm because that case is already unresolved.
  bool all_exact_zero = true;
  for (const ErrorComponent& c : components) {
    unresolved = unresolved || c.proof_status == "UNRESOLVED" || is_unresolved_bound(c.bound.status);
    // Any status beginning with the word counts, a caller's longer word too.
    kernel_verified =
        kernel_verified || c.bound.status.starts_with(json::enum_name(BoundStatus::KernelVerifiedBound));
    all_exact_zero = all_exact_zero && is_exact_zero(c.bound);
  }
  const bool invalidated = composition.invalidated;
  const std::optional<json::Value>& known_expression = composition.known_bound.expression;

  Statuses s;
  std::string bound_status;
  std::optional<json::Value> expression;
  std::optional<json::Value> exact_value;
  std::optional<std::string> theorem;
  // Shared by both branches that end without a verified total. An invalidated composition gets an
  // invalid bound with no expression. Otherwise the known expression is kept, but under a status
  // saying it was not evaluated.
  auto unevaluated_or_invalid = [&] {
    bound_status = status_word(invalidated ? BoundStatus::BoundInvalid : BoundStatus::BoundNotEvaluated);
    if (!invalidated) expression = known_expression;
  };
  // Tested first, so open work outranks whatever the composition reports. One kernel-verified
  // component is enough to call the result partially verified.
  if (unresolved) {
    s.component_status = text(kernel_verified ? kPartiallyVerified : kComponentsUnresolved);
    s.total_status = TotalErrorBoundStatus::Unresolved;
    unevaluated_or_invalid();
  } else if (invalidated || composition.total_status != json::enum_name(TotalErrorBoundStatus::Verified)) {
    // Nothing is open on the component side, yet the composition was invalidated or did not reach
    // Verified. The component status therefore reads as verified while the total stays unresolved.
    s.component_status = text(kAllVerified);
    s.total_status = TotalErrorBoundStatus::Unresolved;
    unevaluated_or_invalid();
  } else if (state.exactly_equivalent && all_exact_zero) {
    // Needs both the exact equivalence and a zero from each component: one component bounded by
    // 0.1 sends an exactly equivalent pair to the ordinary verified branch below.
    s.component_status = text(kAllVerified);
    s.total_status = TotalErrorBoundStatus::ExactZeroVerified;
    bound_status = status_word(BoundStatus::ExactZeroBound);
    expression = error_semantics::constant(0);
    exact_value = json::Value(0);
    theorem = text(kZeroResidualTheorem);
  } else {
    s.component_status = text(kAllVerified);
    s.total_status = TotalErrorBoundStatus::Verified;
    // The composed bound's own status is carried over, so the output claims no stronger kind of
    // bound than the composition found.
    bound_status = composition.known_bound.status;
    expression = known_expression;
  }
  // The metric is the one the specification asks for, whatever metric the composed bound carries.
  s.output_bound = ErrorBound::make(std::move(bound_status), state.metric, std::move(expression),
                                    std::move(exact_value), std::move(theorem), {}, json::Object(), std::nullopt,
                                    json::Object());
  return s;
}

// Edges point from the source of an error to where it flows: component to composition node,
// composition node to output.
json::Value edge(const std::string& source, const std::string& target) {
  json::Object e;
  e.insert_or_assign("source", json::Value(source));
  e.insert_or_assign("target", json::Value(target));
  return e;
}

// The member pointer selects which identifier is listed, so one loop serves both the component ids
// and the semantic cause ids.
json::Array id_list(const std::vector<ErrorComponent>& components, std::string ErrorComponent::*member) {
  json::Array ids;
  ids.reserve(components.size());
  for (const ErrorComponent& c : components) ids.push_back(json::Value(c.*member));
  return ids;
}

// Algorithms F.
json::Value graph_enclosure(const AnalysisState& state, const CompositionResult& composition,
                            const GraphOutcome& graph, const std::vector<ProofObligation>& obligations,
                            const Statuses& statuses) {
  const std::vector<ErrorComponent>& components = state.components.components();
  // For an output "y" the node is "propagation:y". The prefix keeps it distinct from the output's
  // own name, which is the target of its outgoing edge.
  const std::string composition_node_id = "propagation:" + state.output;
  json::Array nodes;
  json::Array edges;
  json::Array unresolved_nodes;
  json::Array proof_dependencies;
  json::Array input_bounds;
  // Room for one node per component, the composition node and the nodes of the path propagation.
  nodes.reserve(components.size() + 1 + graph.nodes.size());
  edges.reserve(components.size() + 1 + graph.edges.size());
  for (const ErrorComponent& c : components) {
    json::Object node;
    node.insert_or_assign("bound_status", json::Value(c.bound.status));
    node.insert_or_assign("kind", json::Value("ERROR_COMPONENT"));
    node.insert_or_assign("node_id", json::Value(c.component_id));
    nodes.push_back(std::move(node));
    edges.push_back(edge(c.component_id, composition_node_id));
    input_bounds.push_back(json::Value(c.bound.bound_id));
    // Component ids and obligation ids share this list: components enter here by the status of
    // their bound, obligations in the next loop.
    if (is_unresolved_bound(c.bound.status)) unresolved_nodes.push_back(json::Value(c.component_id));
    if (c.bound.theorem_reference) proof_dependencies.push_back(json::Value(*c.bound.theorem_reference));
  }
  for (const ProofObligation& o : obligations) {
    // An obligation tied to a component is not listed separately, so it does not show up here
    // under its own id.
    if (!o.component_id) unresolved_nodes.push_back(json::Value(o.obligation_id));
  }
  // Converted once because the same value appears in the composition node and again in the
  // enclosure.
  const json::Value known_bound = to_json(composition.known_bound);
  const error_semantics::ErrorComposition& step = composition.composition;
  json::Object composition_node;
  composition_node.insert_or_assign("dependency_status", json::Value(step.dependency_status));
  composition_node.insert_or_assign("input_bounds", std::move(input_bounds));
  composition_node.insert_or_assign("local_error", id_list(components, &ErrorComponent::component_id));
  composition_node.insert_or_assign("node_id", json::Value(composition_node_id));
  composition_node.insert_or_assign("operation", json::Value(step.operation));
  composition_node.insert_or_assign("output_bound", known_bound);
  composition_node.insert_or_assign("proof_rule", step.proof_rule ? json::Value(*step.proof_rule) : json::Value());
  composition_node.insert_or_assign("propagated_error", id_list(components, &ErrorComponent::semantic_cause_id));
  composition_node.insert_or_assign("status", json::Value(step.status));
  // Order matters to a reader of the list: components first, then the composition node, then the
  // nodes of the path propagation.
  nodes.push_back(std::move(composition_node));
  edges.push_back(edge(composition_node_id, state.output));
  for (const json::Value& node : graph.nodes) nodes.push_back(node);
  for (const json::Value& e : graph.edges) edges.push_back(e);

  std::optional<double> tolerance;
  // The specification holds null when no tolerance was given, so the kind is tested and the budget
  // is then built without a tolerance.
  if (const json::Value* given = state.specification.find("absolute_tolerance"); given && given->is_number()) {
    // Read downward, as the budget operation reads it.
    if (std::optional<error_semantics::NumericRange> range = error_semantics::numeric_range(*given)) {
      // Taking the lower end keeps a tolerance that no double holds exactly from being read as
      // more generous than it was stated.
      tolerance = range->lower;
    }
  }
  const bool verified = statuses.total_status == TotalErrorBoundStatus::Verified ||
                        statuses.total_status == TotalErrorBoundStatus::ExactZeroVerified;
  // Invalidated is tested first to tell it apart from merely unresolved; decide_statuses does not
  // report a verified total for an invalidated composition.
  const char* status = composition.invalidated ? "ENCLOSURE_INVALIDATED"
                       : verified              ? "ENCLOSURE_VERIFIED"
                                               : "ENCLOSURE_UNRESOLVED";

  json::Object enclosure;
  // The edges appear under two names. This first insert copies them and the next one moves them,
  // so the two must not change places; "node_bounds" and "nodes" below work the same way.
  enclosure.insert_or_assign("edge_dependencies", edges);
  enclosure.insert_or_assign("edges", std::move(edges));
  // With unreadable_known_bound set, the bound is not evaluated at all and the budget is built
  // without a known value.
  const std::optional<double> known_value =
      state.unreadable_known_bound ? std::nullopt : error_semantics::known_bound_value(composition.known_bound);
  enclosure.insert_or_assign("error_budget", error_semantics::error_budget(composition.known_bound, known_value,
                                                                           statuses.total_status, tolerance));
  enclosure.insert_or_assign("input_bounds", json::Array());
  enclosure.insert_or_assign("known_output_bound", known_bound);
  enclosure.insert_or_assign("node_bounds", nodes);
  enclosure.insert_or_assign("nodes", std::move(nodes));
  enclosure.insert_or_assign("output", json::Value(state.output));
  enclosure.insert_or_assign("output_bound", to_json(statuses.output_bound));
  enclosure.insert_or_assign("proof_dependencies", std::move(proof_dependencies));
  // An explicit copy, since the composition is const here and cannot be moved from.
  enclosure.insert_or_assign("propagation_trace", json::Array(composition.propagation_trace));
  enclosure.insert_or_assign("status", json::Value(status));
  enclosure.insert_or_assign("total_output_status",
                             json::Codec<TotalErrorBoundStatus>::to_value(statuses.total_status));
  enclosure.insert_or_assign("unresolved_nodes", std::move(unresolved_nodes));
  return enclosure;
}

// The bound of the implementation's rounding error over the request's
// "ranges", given only where the comparison shows the implementation
// computing the theory over the reals.
json::Value floating_point_error(const AnalysisState& state, const json::Value& ranges) {
  std::optional<std::string> withheld;
  if (!state.exactly_equivalent) withheld = std::string(kNoRealEquality);
  // The call is made in both cases. Without an exact equivalence it carries the reason for
  // withholding the bound, so the caller who stated ranges still gets a record.
  return to_json(rounding_error::bound_rounding_error(state.implementation_expression, ranges, {}, withheld));
}

}  // namespace

// Composes the components, lets the path propagation run on the composition, merges the
// obligations, decides the statuses and assembles the result. The order is binding: the statuses
// depend on the merged obligations, the enclosure on the statuses. The state is emptied on the way
// and cannot be used for a second result.
json::Value finish_analysis(AnalysisState& state) {
  const json::Value* context_value = state.request.get("propagation_context");
  // A context that is not an object is treated as none, which leaves the composition request with
  // its defaults.
  const json::Object* context = context_value ? context_value->if_object() : nullptr;
  const bool kernel_checked = operation::is_true(state.request, "kernel_checked");

  CompositionResult composition =
      error_semantics::compose_error_components(first_request(state, context, kernel_checked));
  GraphOutcome graph;
  if (const json::Value* paths = member_of_kind(context, "component_paths", json::Kind::Object);
      paths && !paths->as_object().empty()) {
    // Dereferencing the context is valid because paths can only be found in a context that exists.
    // The composition is passed along before its obligations are moved out below.
    graph = propagate_component_paths(state, paths->as_object(), *context, kernel_checked, composition);
  }

  // Empties composition.obligations; its bound, trace and statuses are still read afterwards.
  std::vector<ProofObligation> obligations = final_obligations(state, std::move(composition.obligations));
  Statuses statuses = decide_statuses(state, composition, obligations);

  json::Array components;
  components.reserve(state.components.components().size());
  for (const ErrorComponent& c : state.components.components()) components.push_back(to_json(c));
  json::Array obligation_values;
  obligation_values.reserve(obligations.size());
  for (const ProofObligation& o : obligations) obligation_values.push_back(to_json(o));

  // Has to come before the result is filled: graph_enclosure reads the absolute tolerance from
  // state.specification, which is moved into the result below.
  json::Value enclosure = graph_enclosure(state, composition, graph, obligations, statuses);
  json::Object result;
  result.insert_or_assign("component_status", json::Value(statuses.component_status));
  result.insert_or_assign("error_components", std::move(components));
  result.insert_or_assign("error_composition", to_json(composition.composition));
  result.insert_or_assign("error_specification", std::move(state.specification));
  result.insert_or_assign("graph_enclosure", std::move(enclosure));
  result.insert_or_assign("proof_obligations", std::move(obligation_values));
  result.insert_or_assign("residual_expression", std::move(state.residual));
  result.insert_or_assign("total_status", json::Codec<TotalErrorBoundStatus>::to_value(statuses.total_status));
  // Without ranges, or with null ranges, the member is left out rather than written as null. It is
  // computed after the moves above, which is fine because it reads the implementation expression
  // and the equivalence flag, neither of which has been moved.
  if (const json::Value* ranges = state.request.get(kRangesMember); ranges && !ranges->is_null()) {
    result.insert_or_assign(kFloatingPointErrorMember, floating_point_error(state, *ranges));
  }
  return result;
}

}  // namespace quorlin::error_analysis
