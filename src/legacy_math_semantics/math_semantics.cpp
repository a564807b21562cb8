/*
 * Dispatches a request to one of the module's builders by its action text. The entry point at the
 * end gives run_action the table of actions, and the chosen row's adapter picks members out of the
 * request, passes them on as pointers that may be null or as texts with a default, and returns the
 * builder's answer. No state survives a call, so a result needed by a later action has to come
 * back in that request. range_status goes further than the adapters: it propagates a range and
 * decides a comparison from it.
 */
#include "legacy_math_semantics/math_semantics.h"

#include <string>
#include <string_view>

#include "error/error.h"
#include "ir/vocabulary.h"
#include "legacy_math_semantics/convergence.h"
#include "legacy_math_semantics/function_contracts.h"
#include "legacy_math_semantics/range_propagation.h"
#include "legacy_math_semantics/series_builders.h"
#include "legacy_math_semantics/series_truncation.h"
#include "legacy_math_semantics/source_localization.h"
#include "legacy_math_semantics/transforms.h"
#include "operation/action_table.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_math_semantics {

using operation::string_member_or;

namespace {

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_LEGACY_MATH_SEMANTICS_ACTION:";
constexpr std::string_view kOperation = "LEGACY_MATH_SEMANTICS";

// A condition that can never hold makes the then branch unreachable; one that holds for every
// value makes the else branch unreachable.
constexpr std::string_view kThenUnreachable = "THEN_BRANCH_PROVABLY_UNREACHABLE";
constexpr std::string_view kElseUnreachable = "ELSE_BRANCH_PROVABLY_UNREACHABLE";
constexpr std::string_view kBranchUnresolved = "RANGE_BRANCH_UNRESOLVED";

json::Value propagate_action(const json::Value& request) {
  const json::Value* expression = request.get("expression");
  // propagate takes a reference, not a pointer, so an absent member has to become a value first. A
  // value without a text "op" ends as an unresolved contract with an empty name, not as an error.
  return to_json(propagate(operation::copy_or(expression)));
}

json::Value properties_action(const json::Value& request) {
  // The empty fallback name matches no table row, so a missing name yields the unknown-function
  // contract.
  return to_json(properties(string_member_or(request, "name")));
}

json::Value transform_action(const json::Value& request) {
  return transform(string_member_or(request, "name"), request.get("function"));
}

json::Value fourier_action(const json::Value& request) { return fourier(request.get("series")); }

json::Value partial_action(const json::Value& request) {
  // The leading flag chooses between one-sided and symmetric; the one-sided form passes its stop
  // and fills the radius with 0, while the symmetric form passes a radius and a null stop.
  return partial(request.get("process"), Truncation{false, request.get("stop"), 0});
}

// A radius that is no signed 64-bit JSON integer (2.0, 2^64 - 1, a text,
// none) truncates to the single index 0.
json::Value partial_symmetric_action(const json::Value& request) {
  return partial(request.get("process"), Truncation{true, nullptr, json::signed_64(request.get("radius")).value_or(0)});
}

json::Value power_term_action(const json::Value& request) { return power_term(request.get("series")); }

json::Value convergence_action(const json::Value& request) {
  return convergence(request.get("process"), request.get("assumptions"));
}

json::Value truncation_action(const json::Value& request) {
  // The "convergence" member is a verdict supplied by the caller, such as an ANALYZE_CONVERGENCE
  // answer; nothing is remembered from that earlier call.
  return solve_truncation(request.get("convergence"), request.get("requirement"), request.get("parameters"));
}

json::Value tail_action(const json::Value& request) { return tail(request.get("process"), request.get("start")); }

json::Value taylor_action(const json::Value& request) { return taylor_process(request.get("series")); }

json::Value candidates_action(const json::Value& request) { return series_candidates(request.get("process")); }

json::Value convolution_action(const json::Value& request) {
  return convolution(request.get("left"), request.get("right"), request.get("domain"));
}

json::Value inverse_action(const json::Value& request) {
  return inverse_mapping(request.get("transform"), request.get("assumptions"));
}

// A kind that is no text reads as "dft".
json::Value discrete_layers_action(const json::Value& request) {
  return discrete_layers(string_member_or(request, "kind", "dft"));
}

json::Value usable_properties_action(const json::Value& request) {
  return json::Value(usable_properties(request.get("evidence")));
}

json::Value localize_action(const json::Value& request) {
  return localize(request.get("origins"), request.get("path"));
}

json::Value origin_merge_action(const json::Value& request) { return merge_origins(request.get("groups")); }

// A JSON number as the nearest double.
const json::Number* number_member(const json::Value* object, std::string_view name) {
  // A null object, an absent member and a member that is no number all give nullptr, so callers
  // need a single test.
  const json::Value* member = object ? object->get(name) : nullptr;
  return member ? member->if_number() : nullptr;
}

// Decides a branch from the lower bound of the left operand's range alone:
// below a threshold it can never be, so "LessThan" never holds and
// "GreaterEqual" always does. Bounds here are ±1 sums or 0, exact doubles, so
// reading a large integer threshold to its nearest double cannot turn a
// false "lower >= threshold" true.
std::string_view range_status(const json::Value& request) {
  const json::Value* condition = request.get("condition");
  if (!condition || string_member_or(*condition, ir::member::op) != ir::op::Compare) return kBranchUnresolved;
  const json::Value* args = condition->get(ir::member::args);
  const json::Array* operands = args ? args->if_array() : nullptr;
  if (!operands || operands->size() != 2) return kBranchUnresolved;
  // Only the left operand is propagated; the right one serves purely as a source of a numeric
  // "value". A left side of sin(x) gives the range -1 to 1, and sin(x) + cos(x) gives -2 to 2.
  const FunctionContract left = propagate((*operands)[0]);
  if (!left.certified_range) return kBranchUnresolved;
  const Evidence evidence = left.certified_range->evidence;
  // Lists the accepted evidence instead of the rejected, so a word added to the enum later decides
  // no branch until it is named here.
  if (evidence != Evidence::ContractVerified && evidence != Evidence::KernelVerified && evidence != Evidence::Derived) {
    return kBranchUnresolved;
  }
  const json::Number* threshold = number_member(&(*operands)[1], ir::member::value);
  // The lower end may be null, since propagation writes that for a sum that is not finite;
  // if_number then gives nullptr and the branch stays unresolved.
  const json::Number* lower = left.certified_range->lower.if_number();
  // Equality is enough, because x < t is false and x >= t is true at x = t. With a lower bound of
  // -2, the threshold -2 decides the branch, but -1.5 does not, as -2 >= -1.5 is false. Negating
  // >= instead of writing < also leaves any unordered comparison unresolved.
  if (!threshold || !lower || !(lower->to_double() >= threshold->to_double())) return kBranchUnresolved;
  const std::string_view comparison = string_member_or(*condition, ir::member::comparison);
  if (comparison == ir::word::LessThan) return kThenUnreachable;
  if (comparison == ir::word::GreaterEqual) return kElseUnreachable;
  // Other comparisons stay open: a lower bound equal to the threshold does not prove a strict
  // greater-than, for example.
  return kBranchUnresolved;
}

json::Value range_status_action(const json::Value& request) { return json::Value(range_status(request)); }

// A new action needs an adapter with this same signature and a row here; an action text without a
// row is refused with the kUnsupportedAction prefix.
constexpr operation::ActionRow kActions[] = {
    {"TAIL", &tail_action},
    {"PARTIAL", &partial_action},
    {"PARTIAL_SYMMETRIC", &partial_symmetric_action},
    {"POWER_TERM", &power_term_action},
    {"PROPAGATE", &propagate_action},
    {"FUNCTION_PROPERTIES", &properties_action},
    {"INTEGRAL_TRANSFORM", &transform_action},
    {"FOURIER_PROCESS", &fourier_action},
    {"ANALYZE_CONVERGENCE", &convergence_action},
    {"SOLVE_TRUNCATION", &truncation_action},
    {"TAYLOR_PROCESS", &taylor_action},
    {"SERIES_CANDIDATES", &candidates_action},
    {"CONVOLUTION", &convolution_action},
    {"INVERSE_MAPPING", &inverse_action},
    {"DISCRETE_LAYERS", &discrete_layers_action},
    {"USABLE_PROPERTIES", &usable_properties_action},
    {"LOCALIZE", &localize_action},
    {"ORIGIN_MERGE", &origin_merge_action},
    {"RANGE_STATUS", &range_status_action},
};

}  // namespace

json::Value legacy_math_semantics_operation(const json::Value& request) {
  return operation::run_action(request, kActions, kUnsupportedAction, kOperation);
}

}  // namespace quorlin::legacy_math_semantics
