/*
 * Turns a list of error components into one composed bound, with a record of how it was reached, a
 * trace and the open obligations. compose_error_components refuses bad or oversized requests
 * first, then normalizes the bounds, settles the metric, and splits known from unknown components.
 * Control then leaves through invalidated_result if an unknown component is an overflow, or goes
 * to apply_composition_rule, which works on a RuleState. The composition status is derived from
 * that state and the bound's status from the composition status. The finished bound is copied into
 * the record and the trace before it moves into the result.
 */
#include "error_semantics/composition.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string_view>
#include <utility>

#include "error_semantics/bound_expression.h"
#include "error_semantics/composition_rules.h"
#include "ir/node.h"
#include "json/limits.h"
#include "operation/kernel_operation.h"

namespace quorlin::error_semantics {

using operation::refuse;

namespace {

constexpr std::string_view kRss = "RSS";
constexpr std::string_view kNorm = "NORM";
constexpr std::string_view kAbsolute = "ABSOLUTE";
constexpr std::string_view kSharedCause = "SHARED_ERROR_CAUSE";
constexpr std::string_view kPartiallyResolved = "COMPOSITION_PARTIALLY_RESOLVED";
constexpr std::string_view kUnresolved = "COMPOSITION_UNRESOLVED";
constexpr std::string_view kKernelVerified = "COMPOSITION_KERNEL_VERIFIED";
constexpr std::string_view kKernelVerifiedUnderAssumptions = "COMPOSITION_KERNEL_VERIFIED_UNDER_ASSUMPTIONS";
constexpr std::string_view kSymbolicallyDerived = "COMPOSITION_SYMBOLICALLY_DERIVED";
constexpr std::string_view kCompositionInvalid = "COMPOSITION_INVALID";
// The rule of an invalidated composition is named by the total status it
// leads to.
constexpr TotalErrorBoundStatus kInvalidated = TotalErrorBoundStatus::FiniteEnclosureInvalidated;
constexpr std::string_view kTooDeep = "BOUND_EXPRESSION_TOO_DEEP";
constexpr std::string_view kBudgetOperation = "error composition";
constexpr std::size_t kCopiesPerInputUnit = 32;

// The deepest bound expression a result may carry: the response nests it
// seven levels down at most (envelope, result, trace, entry, result bound,
// lower bound, its operands), and the response must read back within the
// depth policy.
constexpr std::size_t kMaxBoundDepth = json::kMaxDepth - 7;

void require_bound_depth(const json::Value& expression) { require_bound_within(expression, kMaxBoundDepth); }

// Whether a bound expression holds a "Constant" whose value is null: a fold
// that overflowed binary64 (or a caller's non-finite constant). Such a bound
// bounds nothing.
bool holds_non_finite_constant(const json::Value& expression) {
  // The search recurses once per nesting level, so compose_error_components checks the depth of
  // the expression before calling it.
  if (const json::Array* elements = expression.if_array()) {
    for (const json::Value& e : *elements) {
      if (holds_non_finite_constant(e)) return true;
    }
    return false;
  }
  const json::Object* object = expression.if_object();
  if (!object) return false;
  // A constant is settled by its own "value" and not searched further; a missing "value" counts
  // the same as null. A null anywhere else in the expression does not count, since only the member
  // values of other objects are visited.
  if (ir::operation_of(*object) == kConstantOp) {
    const json::Value* value = object->find("value");
    return !value || value->is_null();
  }
  for (const auto& member : *object) {
    if (holds_non_finite_constant(member.value)) return true;
  }
  return false;
}

using Components = std::vector<std::reference_wrapper<const ErrorComponent>>;

std::string word(std::string_view w) { return std::string(w); }
std::string word(TotalErrorBoundStatus status) { return std::string(json::enum_name(status)); }

// Elements of an initializer list are const, so each value is copied into the object, not moved.
// If a name is listed twice, the later value replaces the earlier one.
json::Object object_of(std::initializer_list<std::pair<std::string_view, json::Value>> members) {
  json::Object object;
  for (const auto& [name, value] : members) object.insert_or_assign(std::string(name), value);
  return object;
}

// Step 3: the metric of the composed bound.
std::string composition_metric(const CompositionRequest& request) {
  // NORM takes its metric from the request alone, so components with differing metrics are not
  // refused here as they are for the other operations.
  if (request.error_operation == kNorm) return request.output_metric.value_or(word(kAbsolute));
  std::set<std::string> metrics;
  for (const ErrorComponent& c : request.components) {
    // Unknown components add nothing to the known sum, so their metric cannot cause a refusal. Two
    // known components in ABSOLUTE with a requested ABSOLUTE leave one entry in the set; any
    // second distinct name makes it two and refuses.
    if (is_known(c)) metrics.insert(c.metric);
  }
  if (request.output_metric) metrics.insert(*request.output_metric);
  if (metrics.size() > 1) refuse("INCOMPATIBLE_ERROR_METRICS");
  return metrics.empty() ? word(kAbsolute) : *metrics.begin();
}

// Step 5: the coefficients, given or one integer 1 per component.
json::Array checked_coefficients(const CompositionRequest& request) {
  json::Array coefficients =
      request.coefficients ? *request.coefficients : json::Array(request.components.size(), json::Value(1));
  // The coefficients pair with the components by position, unknown ones included, so the counts
  // must match exactly. With three components and none given, the list is [1, 1, 1] and this check
  // passes by construction.
  if (coefficients.size() != request.components.size()) refuse("INVALID_PROPAGATION_COEFFICIENT");
  for (const json::Value& c : coefficients) {
    if (!numeric(c)) refuse("INVALID_PROPAGATION_COEFFICIENT");
  }
  // The comparison runs after the default is filled in, so an expected list is also held against
  // the implied ones. It compares whole arrays, order included.
  if (request.expected_coefficients && *request.expected_coefficients != coefficients) {
    refuse("WRONG_PROPAGATION_COEFFICIENT");
  }
  return coefficients;
}

// Step 6.
std::string dependency_status(const CompositionRequest& request) {
  std::set<std::string_view> causes;
  // The set keeps one entry per distinct cause, so it comes out smaller than the component list
  // exactly when a cause repeats: causes a, a, b give 2 < 3. A repeated cause overrides whatever
  // dependence the request states.
  for (const ErrorComponent& c : request.components) causes.insert(c.semantic_cause_id);
  if (causes.size() < request.components.size()) return word(kSharedCause);
  return request.dependence;
}

ErrorBound composed_bound(std::string status, const std::string& metric, std::optional<json::Value> expression,
                          const std::optional<std::string>& theorem, std::vector<std::string> assumptions,
                          json::Value proof_evidence) {
  // Normalizing is the last step, so the record, the trace and the result all receive the same
  // normalized bound.
  ErrorBound bound;
  bound.status = std::move(status);
  bound.metric = metric;
  bound.expression = std::move(expression);
  bound.theorem_reference = theorem;
  bound.assumptions = std::move(assumptions);
  bound.parameters = json::Object();
  bound.proof_evidence = std::move(proof_evidence);
  return ErrorBound::normalize(std::move(bound));
}

// Step 7: a possible overflow leaves only the known components' sum, which
// no longer encloses the error.
CompositionResult invalidated_result(const CompositionRequest& request, const Components& known,
                                     const json::Array& coefficients, const std::string& metric,
                                     const std::string& dependency) {
  // With no known component there is nothing to add up: the expression stays empty and the bound
  // is marked unresolved instead of becoming an empty sum.
  std::optional<json::Value> expression;
  if (!known.empty()) {
    json::Array terms;
    terms.reserve(known.size());
    // The terms are the components' plain bounds. The coefficients are not multiplied in here; on
    // this path they reach only the trace.
    for (const ErrorComponent& c : known) terms.push_back(bound_expression(c));
    expression = add(std::move(terms));
    require_bound_depth(*expression);
  }
  std::string status = status_word(expression ? BoundStatus::SymbolicBound : BoundStatus::BoundUnresolved);
  json::Value evidence = object_of({{"overflow_excluded", false}, {"scope", "KNOWN_COMPONENTS_ONLY"}});
  ErrorBound bound = composed_bound(std::move(status), metric, std::move(expression), std::nullopt, {},
                                    std::move(evidence));
  CompositionResult result;
  // No theorem is attached and the trace gets no assumptions, because the operation's rule was
  // never applied on this path.
  result.composition =
      make_composition(request, word(kInvalidated), word(kCompositionInvalid), metric, bound, dependency, std::nullopt);
  result.propagation_trace = make_trace(request.components, coefficients, request.error_operation,
                                        word(kInvalidated), bound, std::nullopt, {});
  result.known_bound = std::move(bound);
  result.total_status = word(kInvalidated);
  result.obligations.push_back(obligation("OVERFLOW_EXCLUSION_REQUIRED",
                                          "Potential overflow invalidates a finite enclosure",
                                          request.error_operation));
  result.invalidated = true;
  return result;
}

bool kernel_verified_input(std::string_view status) {
  // A status word that names no BoundStatus parses to nothing and counts as not verified. An exact
  // zero bound counts as verified input alongside the two kernel-verified statuses.
  std::optional<BoundStatus> known = json::parse_enum<BoundStatus>(status);
  return known && (*known == BoundStatus::KernelVerifiedBound ||
                   *known == BoundStatus::KernelVerifiedBoundUnderAssumptions || *known == BoundStatus::ExactZeroBound);
}

// Step 10.
std::string composition_status(const RuleState& state, bool unresolved) {
  // What separates the two words is whether any component is known: two known and one unknown give
  // COMPOSITION_PARTIALLY_RESOLVED, while three unknown give COMPOSITION_UNRESOLVED.
  if (unresolved) return word(state.known.empty() ? kUnresolved : kPartiallyResolved);
  if (state.known.empty()) return word(kUnresolved);
  // Kernel verification needs a theorem from the rule, the request's kernel_checked flag and a
  // verified status on every known component. One symbolic input is enough to lower the whole
  // composition to COMPOSITION_SYMBOLICALLY_DERIVED.
  bool verifiable = state.theorem.has_value() && state.request.kernel_checked;
  bool under_assumptions = !state.request.assumptions.empty();
  for (const ErrorComponent& c : state.known) {
    verifiable = verifiable && kernel_verified_input(c.bound.status);
    // Assumptions are inherited: one input verified under assumptions marks the composition the
    // same way, even if the request itself lists none.
    under_assumptions =
        under_assumptions || c.bound.status == json::enum_name(BoundStatus::KernelVerifiedBoundUnderAssumptions);
  }
  if (!verifiable) return word(kSymbolicallyDerived);
  return word(under_assumptions ? kKernelVerifiedUnderAssumptions : kKernelVerified);
}

// Only the two kernel-verified words carry over to the bound. For any other status the bound is
// symbolic if there is an expression and unresolved if not, so a partially resolved composition
// can still carry a symbolic bound.
std::string bound_status(std::string_view composition_status, bool has_expression) {
  if (composition_status == kKernelVerified) return status_word(BoundStatus::KernelVerifiedBound);
  if (composition_status == kKernelVerifiedUnderAssumptions) {
    return status_word(BoundStatus::KernelVerifiedBoundUnderAssumptions);
  }
  return status_word(has_expression ? BoundStatus::SymbolicBound : BoundStatus::BoundUnresolved);
}

}  // namespace

void require_bound_within(const json::Value& expression, std::size_t levels) {
  // An expression nested exactly `levels` deep is accepted.
  if (json::nesting_depth(expression) > levels) refuse(kTooDeep);
}

void require_composition_room(const CompositionRequest& request, std::string_view operation) {
  json::ResultBudget budget(operation);
  auto charge = [&](const json::Value& copied) {
    // The factor is applied to each value separately: one measuring 10 units is charged 320.
    // Nothing is copied to find this out, as the values are read through references.
    budget.spend(json::result_units(copied) * kCopiesPerInputUnit);
  };
  for (const ErrorComponent& c : request.components) charge(bound_expression_ref(c));
  // A name absent from value_bounds costs nothing, and entries under other names are not charged.
  for (std::string_view name : {"x_abs", "y_abs"}) {
    if (const json::Value* bound = request.value_bounds.find(name)) charge(*bound);
  }
  if (request.sensitivity) charge(request.sensitivity->lipschitz_bound);
  if (request.operator_norm) charge(*request.operator_norm);
}

ProofObligation obligation(const std::string& kind, const std::string& description, const std::string& origin) {
  // The id is built from the origin and the kind, for example "composition:RSS:BOUND_NOT_FINITE",
  // and not from the description. Rewording a description therefore keeps the id, while renaming a
  // kind changes its input.
  std::string cause = "composition:" + origin + ":" + kind;
  ProofObligation o;
  o.obligation_id = stable_id("obligation", json::Value(cause));
  o.kind = kind;
  o.description = description;
  o.status = "UNRESOLVED";
  o.required_evidence = {kind};
  // The cause string is moved away two lines below, so the id has to be computed from it before
  // that.
  o.origin_id = origin;
  o.semantic_cause_id = std::move(cause);
  return o;
}

ErrorComposition make_composition(const CompositionRequest& request, const std::string& rule,
                                  const std::string& status, const std::string& metric, const ErrorBound& bound,
                                  const std::string& dependency_status, const std::optional<std::string>& theorem) {
  ErrorComposition composition;
  composition.rule = rule;
  composition.status = status;
  // The composition id is built from the operation, the component ids in request order and the
  // rule. Bounds, metric and status do not enter it, so changing only those leaves the id as it
  // was.
  json::Array id_values;
  for (const ErrorComponent& c : request.components) {
    composition.component_ids.push_back(c.component_id);
    id_values.push_back(json::Value(c.component_id));
    composition.input_bounds.push_back(c.bound);
  }
  composition.kind = request.error_operation;
  composition.composition_id =
      stable_id("composition", json::Array{json::Value(request.error_operation), std::move(id_values), json::Value(rule)});
  composition.operation = request.error_operation;
  composition.input_components = composition.component_ids;
  composition.output_metric = metric;
  composition.output_bound = bound;
  composition.assumptions = request.assumptions;
  composition.proof_rule = rule;
  // The prefix test covers both kernel-verified words, since
  // COMPOSITION_KERNEL_VERIFIED_UNDER_ASSUMPTIONS begins with COMPOSITION_KERNEL_VERIFIED. Any new
  // status sharing that prefix would be marked applicable too. A missing theorem is written as
  // null.
  composition.proof_evidence =
      object_of({{"kernel_applicable", status.starts_with(kKernelVerified)},
                 {"lean_theorem", theorem ? json::Value(*theorem) : json::Value()}});
  composition.provenance = object_of({{"numeric_samples_used_as_proof", false}, {"phase", 9}});
  composition.dependency_status = dependency_status;
  return composition;
}

json::Array make_trace(const std::vector<ErrorComponent>& components,
                                    const json::Array& coefficients, const std::string& operation,
                                    const std::string& rule, const ErrorBound& bound,
                                    const std::optional<std::string>& theorem,
                                    const std::vector<std::string>& assumptions) {
  json::Array trace;
  std::size_t n = std::min(components.size(), coefficients.size());
  trace.reserve(n);
  // An empty trace returns before the bound is converted or any budget is charged.
  if (n == 0) return trace;
  json::Value result_bound = to_json(bound);
  // Every entry repeats the composed bound, so the trace grows with the
  // product of the component count and the bound's size: that product is
  // charged before the first entry is built, and a trace past the budget is
  // refused at once instead of after building up to the budget.
  json::ResultBudget budget(kBudgetOperation);
  // A result bound of 200 units over 50 components is charged as 10000 units.
  budget.spend_repeated(json::result_units(result_bound), n);
  json::Array assumption_values;
  for (const std::string& a : assumptions) assumption_values.push_back(json::Value(a));
  json::Value lean = theorem ? json::Value(*theorem) : json::Value();
  for (std::size_t i = 0; i < n; ++i) {
    const ErrorComponent& c = components[i];
    trace.push_back(object_of({{"source_component", json::Value(c.component_id)},
                               {"semantic_cause_id", json::Value(c.semantic_cause_id)},
                               {"source_bound", to_json(c.bound)},
                               {"operation", json::Value(operation)},
                               {"propagation_rule", json::Value(rule)},
                               {"coefficient", coefficients[i]},
                               {"result_bound", result_bound},
                               {"lean_theorem", lean},
                               {"assumptions", assumption_values},
                               {"source_kind", "LOCAL_ERROR"},
                               {"kind", "PROPAGATED_ERROR"}}));
  }
  return trace;
}

CompositionResult compose_error_components(CompositionRequest request) {
  // The operation is checked before any other work, so the later steps can assume it is one that
  // the rules know.
  if (!is_composition_operation(request.error_operation)) {
    refuse("UNKNOWN_ERROR_COMPOSITION: " + request.error_operation);
  }
  if (request.error_operation == kRss && !request.independence_proven) {
    refuse("RSS_REQUIRES_PROVEN_INDEPENDENCE");
  }
  // The budget comes before normalization, which is among the copies it accounts for; charging
  // later would let an oversized request do that work first.
  require_composition_room(request, kBudgetOperation);
  // Each bound is replaced in place by its normalized form, and the depth is measured on that
  // form. The metric, the known/unknown split and the rule all read the bounds after this loop.
  for (ErrorComponent& c : request.components) {
    c.bound = ErrorBound::normalize(std::move(c.bound));
    require_bound_depth(bound_expression_ref(c));
  }
  const std::string metric = composition_metric(request);
  // References into the request, which outlives them: a component and its
  // bound are copied only into the result.
  Components known;
  Components unknown;
  for (const ErrorComponent& c : request.components) (is_known(c) ? known : unknown).push_back(c);
  const json::Array coefficients = checked_coefficients(request);
  const std::string dependency = dependency_status(request);
  // Metric and coefficient refusals have already happened, so a malformed request is refused even
  // when it also holds an overflow. Only unknown components are looked at: an overflow error with
  // a known bound goes on to the rule like any other.
  for (const ErrorComponent& c : unknown) {
    if (c.source == json::enum_name(ErrorSource::OverflowError)) {
      return invalidated_result(request, known, coefficients, metric, dependency);
    }
  }

  // The state starts with the operation's name as its rule and with no expression, theorem or
  // obligation.
  RuleState state{request, known, coefficients, metric, request.error_operation, std::nullopt, std::nullopt, {}};
  apply_composition_rule(state);
  if (state.expression) {
    require_bound_depth(*state.expression);
    // Whatever the rule, a composed bound holding a part no finite number
    // encloses (a fold or product past binary64, a divisor that underflows to
    // 0, a division by an exact zero) is not verified: nothing can tell how
    // large it is.
    if (holds_non_finite_constant(*state.expression) || holds_unenclosed_part(*state.expression)) {
      // Raising an obligation is what withholds verification: it makes all_unresolved true below,
      // while the expression itself is kept in the bound.
      state.obligations.push_back(obligation("BOUND_NOT_FINITE", "The composed bound overflows binary64",
                                             request.error_operation));
    }
  }

  const bool all_unresolved = !state.obligations.empty() || !state.expression;
  // An open obligation or a missing expression leaves a non-empty request unresolved even if each
  // component is known. Otherwise a single unknown component is enough. An empty request is not
  // unresolved by this test.
  const bool unresolved = all_unresolved ? !request.components.empty() : !unknown.empty();
  std::string status = composition_status(state, unresolved);
  const bool has_expression = state.expression.has_value();
  ErrorBound bound =
      composed_bound(bound_status(status, has_expression), metric, std::move(state.expression), state.theorem,
                     request.assumptions, object_of({{"composition_status", json::Value(status)}}));

  CompositionResult result;
  // The record and the trace copy the bound, so the move into known_bound has to stay after both.
  result.composition = make_composition(request, state.rule, status, metric, bound, dependency, state.theorem);
  result.propagation_trace = make_trace(request.components, coefficients, request.error_operation, state.rule, bound,
                                        state.theorem, request.assumptions);
  result.known_bound = std::move(bound);
  // Obligations are tested again because an empty request has unresolved false even when the rule
  // raised some. Verified does not imply a kernel proof: a composition that is
  // COMPOSITION_SYMBOLICALLY_DERIVED gets it too.
  result.total_status = word(!unresolved && state.obligations.empty() ? TotalErrorBoundStatus::Verified
                                                                      : TotalErrorBoundStatus::Unresolved);
  result.obligations = std::move(state.obligations);
  return result;
}

}  // namespace quorlin::error_semantics
