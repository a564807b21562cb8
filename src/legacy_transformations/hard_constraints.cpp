/*
 * Judges one candidate rule by running a fixed series of checks and collecting two arrays, the
 * checks themselves and the names of the failed ones. The checks go through record_constraint,
 * which skips those that don't apply, pays from one shared budget and appends to both arrays, so
 * the order of the calls is the order of the answer. Whether a check applies is read mainly from
 * the rule and the transformation set, and whether it is satisfied mainly from the context. A
 * failed check doesn't end the run; the later ones still follow.
 */
#include "legacy_transformations/hard_constraints.h"

#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

#include "json/pointer.h"
#include "json/text.h"
#include "legacy_transformations/patterns.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_transformations {

using operation::member_or_null;
using operation::string_member_or;

namespace {

constexpr std::string_view kBudget = "hard constraint checks";
constexpr std::string_view kSatisfied = "SATISFIED";
constexpr std::string_view kFailed = "FAILED";

// These names appear in the answer, and some are also the members read from the input:
// kFiniteDomain and kMaximumError from the limits, kSpacing from the context. Changing such a text
// changes both the accepted requests and the reported names.
constexpr std::string_view kFiniteDomain = "finite_domain_required";
constexpr std::string_view kDerivativeOrder = "required_derivative_order";
constexpr std::string_view kObservable = "required_observable";
constexpr std::string_view kMaximumError = "maximum_error";
constexpr std::string_view kSpacing = "spacing_resolved";
constexpr std::string_view kBoundaryStencil = "boundary_stencil";
constexpr std::string_view kPartition = "integration_partition";
constexpr std::string_view kSimpsonEven = "simpson_even_intervals";
constexpr std::string_view kInterpolationDomain = "interpolation_domain";
constexpr std::string_view kNotExtrapolation = "not_extrapolation";

// Constraints a rule or transformation set names and the context must grant,
// in the order they are checked.
constexpr std::array<std::string_view, 4> kCompatibility = {"axis_compatibility", "shape_compatibility",
                                                            "domain_restriction", "nonzero_denominator"};

// The detail is recorded for satisfied checks as well as failed ones, so each text states a
// requirement rather than an error. The two that end in a space are prefixes, completed with the
// order or the observable's name.
constexpr std::string_view kFiniteDomainDetail = "finite domain must be explicit";
constexpr std::string_view kOrderDetail = "required order ";
constexpr std::string_view kObservableDetail = "required observable ";
constexpr std::string_view kSpacingDetail = "finite-difference spacing must be explicit";
constexpr std::string_view kCentralDetail = "central stencil requires an explicitly interior location";
constexpr std::string_view kOneSidedDetail = "one-sided boundary stencil must be authorized";
constexpr std::string_view kPartitionDetail = "integration partition and step must be explicit";
constexpr std::string_view kSimpsonDetail = "composite Simpson rule requires an even interval count";
constexpr std::string_view kInterpolationDetail = "query/support domain relation must be known";
constexpr std::string_view kExtrapolationDetail = "extrapolation is not interpolation";

// Adds the text elements of a member's array to `out`.
void add_texts(const json::Value& value, std::string_view name, std::set<std::string_view>& out) {
  // A missing member, or one that is no array, adds nothing, and elements that aren't texts are
  // skipped. The views point into the request's own strings, so `out` must not outlive `value`.
  if (const json::Array* elements = member_or_null(value, name).if_array()) {
    for (const json::Value& element : *elements) {
      if (const json::String* text = element.if_string()) out.insert(text->view());
    }
  }
}

// One check per required observable, visited in ascending byte order: the
// transformation set's and the context's required observables, each once.
void check_observables(const json::Value& rule, const json::Value& transformation_set, const json::Value& context,
                       json::ResultBudget& budget, json::Array& checks, json::Array& failures) {
  // The ordered set both merges the two lists and fixes the order of the checks. With "b" and "a"
  // required by the transformation set, "b" again by the context, and only "a" supported by the
  // rule, the result is "a" SATISFIED, then "b" FAILED.
  std::set<std::string_view> required;
  add_texts(transformation_set, "required_observables", required);
  add_texts(context, "required_observables", required);
  if (required.empty()) return;
  std::unordered_set<std::string_view> supported;
  if (const json::Array* elements = member_or_null(rule, "supported_observables").if_array()) {
    for (const json::Value& element : *elements) {
      if (const json::String* text = element.if_string()) supported.insert(text->view());
    }
  }
  for (std::string_view observable : required) {
    record_constraint(budget, checks, failures, kObservable, true, supported.contains(observable),
                      std::string(kObservableDetail) + std::string(observable));
  }
}

// The maximum selection error: "maximum_selection_error" when present (a
// non-number there disables the check), else "maximum_error".
const json::Number* maximum_selection_error(const json::Value& limits) {
  const json::Value* maximum = limits.get("maximum_selection_error");
  if (!maximum) maximum = limits.get(kMaximumError);
  return maximum ? maximum->if_number() : nullptr;
}

// The family's name alone decides which checks run, through three independent tests on its text. A
// name that passes several gets the checks of each, and one that passes none, such as the empty
// text of a rule without a family, gets no check here.
void check_approximation_family(std::string_view family, const json::Value& context, json::ResultBudget& budget,
                                json::Array& checks, json::Array& failures) {
  if (family.find("difference") != std::string_view::npos) {
    const json::Value* spacing = context.get("spacing");
    // Either the flag or a non-null "spacing" member satisfies the check; the spacing's value
    // isn't examined. A difference family with none of the three prefixes tested below gets this
    // check only.
    record_constraint(budget, checks, failures, kSpacing, true,
                      operation::is_true(context, kSpacing) || (spacing && !spacing->is_null()),
                      std::string(kSpacingDetail));
    if (family.starts_with("central_difference")) {
      record_constraint(budget, checks, failures, kBoundaryStencil, true,
                        string_member_or(context, "stencil_region") == "interior", std::string(kCentralDetail));
    } else if (family.starts_with("forward_difference") || family.starts_with("backward_difference")) {
      // A one-sided stencil needs authorization only at a boundary. Without "at_boundary" no
      // boundary check is recorded at all, unlike the central case, which must be shown to be
      // interior each time.
      record_constraint(budget, checks, failures, kBoundaryStencil, operation::is_true(context, "at_boundary"),
                        operation::is_true(context, "boundary_stencil_authorized"), std::string(kOneSidedDetail));
    }
  }
  if (family.ends_with("rule")) {
    record_constraint(budget, checks, failures, kPartition, true, operation::is_true(context, "partition_resolved"),
                      std::string(kPartitionDetail));
    // Only "simpson_rule" itself needs an even interval count. Another name ending in "rule" gets
    // the partition check alone.
    record_constraint(budget, checks, failures, kSimpsonEven, family == "simpson_rule",
                      operation::is_true(context, "even_interval_count"), std::string(kSimpsonDetail));
  }
  if (family.find("interpolation") != std::string_view::npos) {
    const json::String* status = operation::string_member(context, "interpolation_domain_status");
    const bool extrapolation = status && *status == "EXTRAPOLATION";
    // The first check asks whether the relation is known, the second whether it is acceptable.
    // "INTERPOLATION" satisfies both, "EXTRAPOLATION" satisfies the first and fails the second,
    // and a missing or different status fails the first and satisfies the second.
    record_constraint(budget, checks, failures, kInterpolationDomain, true,
                      extrapolation || (status && *status == "INTERPOLATION"), std::string(kInterpolationDetail));
    record_constraint(budget, checks, failures, kNotExtrapolation, true, !extrapolation, std::string(kExtrapolationDetail));
  }
}

}  // namespace

void record_constraint(json::ResultBudget& budget, json::Array& checks, json::Array& failures, std::string_view name,
                       bool applies, bool satisfied, std::string detail) {
  if (!applies) return;
  // The check object, its three values, member names and texts, and the
  // failure's name.
  constexpr std::size_t kFixed = 1 + 3 + std::string_view("constraintdetailstatus").size();
  // The cost is paid before anything is appended, so a refusal leaves both arrays as they were.
  // For kSpacing, a name of 16 characters with a detail of 42, a satisfied check costs 26 + 16 +
  // 42 + 9 = 93, and a failed one 26 + 16 + 42 + 6 + 1 + 16 = 107.
  budget.spend(kFixed + name.size() + detail.size() + (satisfied ? kSatisfied.size() : kFailed.size() + 1 + name.size()));
  checks.push_back(json::Object{{json::String("constraint"), name},
                                {json::String("detail"), json::String(detail)},
                                {json::String("status"), satisfied ? kSatisfied : kFailed}});
  if (!satisfied) failures.push_back(json::Value(name));
}

json::Value hard_constraints(const json::Value& rule, const json::Value& transformation_set, const json::Value& theory,
                             const json::Value& context) {
  const json::Value& limits = member_or_null(transformation_set, "hard_constraints");
  json::ResultBudget budget(kBudget);
  json::Array checks;
  json::Array failures;

  // The check applies only when the transformation set asks for it. A FiniteSum anywhere in the
  // theory is enough to satisfy it, without any statement from the context.
  record_constraint(budget, checks, failures, kFiniteDomain, operation::is_true(limits, kFiniteDomain),
                    contains_op(theory, "FiniteSum") || operation::is_true(context, "finite_domain"),
                    std::string(kFiniteDomainDetail));

  const json::String* pattern_op = operation::string_member(member_or_null(rule, "source_pattern"), "op");
  if (const json::Value* order = json::find_pointer(rule, "/source_pattern/order");
      order && pattern_op && *pattern_op == "Derivative") {
    // Only the first output's expression is searched when there is one, so a matching derivative
    // elsewhere in the theory doesn't count. Without that expression the whole theory is searched.
    const json::Value* output = json::find_pointer(theory, "/outputs/0/expression");
    record_constraint(budget, checks, failures, kDerivativeOrder, true, contains_derivative(output ? *output : theory, *order),
                      std::string(kOrderDetail) + json::to_compact(*order));
  }

  check_observables(rule, transformation_set, context, budget, checks, failures);

  const json::Value& rule_limits = member_or_null(rule, "hard_constraints");
  for (std::string_view name : kCompatibility) {
    // The rule's own entry takes precedence over the transformation set's. Presence alone turns
    // the check on; the entry's value serves only as the detail text, while the context's member
    // of the same name decides the outcome.
    const json::Value* required = rule_limits.get(name);
    if (!required) required = limits.get(name);
    if (!required) continue;
    record_constraint(budget, checks, failures, name, true, operation::is_true(context, name),
                      json::to_compact(*required));
  }

  const json::Number* maximum = maximum_selection_error(limits);
  const json::Number* estimate = member_or_null(rule, "selection_error_estimate").if_number();
  // Both numbers are needed, otherwise no check is recorded. The bound is inclusive: an estimate
  // of 0.5 against a maximum of 0.5 is satisfied.
  if (maximum && estimate) {
    const double bound = maximum->to_double();
    const double estimated = estimate->to_double();
    record_constraint(budget, checks, failures, kMaximumError, true, bound >= estimated,
                      "unproven selection estimate=" + json::format_double_plain(estimated) +
                          ", maximum=" + json::format_double_plain(bound));
  }

  check_approximation_family(string_member_or(rule, "approximation_family_id"), context, budget, checks, failures);

  json::Members answer;
  answer.push_back({json::String("checks"), std::move(checks)});
  answer.push_back({json::String("failures"), std::move(failures)});
  return json::Object::from_unsorted(std::move(answer));
}

}  // namespace quorlin::legacy_transformations
