/*
 * Turns what the bound's search found into the ErrorBound record a reader sees, or wraps the
 * reason why no bound was given in a record of the same type. A found bound is consumed: its
 * strings are moved into the assumptions and the JSON parameters, while each contributor is read
 * through its node. The search's flags then pick among the fixed texts below, so the prose in the
 * record follows how the number was reached. Nothing is computed here except each contributor's
 * share; the bounds are copied as they come.
 */
#include "rounding_error/record.h"

#include <cmath>
#include <optional>
#include <utility>

#include "ir/vocabulary.h"
#include "rounding_error/rounding_error.h"

namespace quorlin::rounding_error {

namespace {

namespace member = ir::member;
using error_semantics::ErrorBound;

constexpr std::string_view kMethod = "FIRST_ORDER_TAYLOR_FORM_WITH_INTERVAL_BRANCH_AND_BOUND";
constexpr std::string_view kOutward = "outward, every bound rounded up";
// Why a power of 2 may take the binade below: with results up to 4 in magnitude, those under 4 err
// by at most 2^-52, half an ulp in [2, 4), and 4 itself is a double. The binade starting at 4
// would give 2^-51, twice as much.
constexpr std::string_view kHalfUlpOfTheBinade =
    "half an ulp of the largest binade of the operation's exact result on its rounded operands (a library "
    "function's ulps of that binade), never above 2^-53 of the result; for +, -, * and / that result is also "
    "enclosed by the operation over its operands as computed, a largest magnitude that is a power of 2 takes the "
    "binade below it (that power rounds to itself), and a result proven a double (a sum or product of multiples of a "
    "power of 2 no finer than the doubles' spacing there, a product by a power of 2) is not rounded; an expression computed in "
    "several places rounds alike in each (negated where it is computed negated, scaled by a power of 2 above the "
    "subnormals), its first-order weights added "
    "before their magnitude is taken; each "
    "decimal literal within half an ulp of its double's binade";
// Dividing box by box is tighter than dividing the extremes. With bounds 1e-16 and 3e-16 on two
// sub-boxes whose smallest |formula| are 0.5 and 2, the quotients are 2e-16 and 1.5e-16, so 2e-16
// is stated; the largest bound over the smallest |formula| would give 6e-16.
constexpr std::string_view kRelativeProven =
    "the formula is proven away from 0 on every sub-box that covers the box: the largest over them of the sub-box's "
    "bound of |code - formula| over its smallest |formula|";
constexpr std::string_view kRelativeNone = "none: the formula is not proven bounded away from 0 on the box";
constexpr std::string_view kForwardCarried =
    "each operation's error carried forward with its value, relative to it where the value keeps one sign (the "
    "operands' relative errors composed, a sum of terms of one sign within their hull and γ(n−1) of its additions), "
    "met at every operation with the interval enclosure of the error: one rigorous enclosure of the result's error, "
    "tighter here than the Taylor form";
// This text and the two after it open with a semicolon because bound_given appends exactly one of
// them to kForwardCarried; none of them stands as a sentence of its own.
constexpr std::string_view kForwardParts =
    "; each contributor's bound is how much smaller the enclosure is with that operation's rounding taken away, "
    "and \"higher_order\" what no single rounding accounts for";
constexpr std::string_view kForwardNoParts =
    "; the roundings taken away one at a time account for more than the enclosure, so no contributor is listed";
constexpr std::string_view kForwardPartsPastBudget =
    "; taking each rounding away would cost more than the search's work, so no contributor is listed";
// What stopped where the budget ended: the absolute bound's search, the
// relative bound's, or both.
constexpr std::string_view kBudgetEnded =
    "the search budget ended before the absolute bound's enclosures came within 1% of the largest enclosure at a "
    "single point: the bound is the largest enclosure over the sub-boxes that cover the ranges, sound but looser";
constexpr std::string_view kRelativeBudgetEnded =
    "the absolute bound's search converged; the search budget ended before the relative bound's enclosures came "
    "within 1% of the largest at a single point: the relative bound is the largest over the sub-boxes that cover the "
    "ranges, sound but looser";
constexpr std::string_view kBothBudgetEnded =
    "the search budget ended before the enclosures came within 1% of the largest enclosure at a single point, for "
    "the absolute bound and for the relative bound: each is the largest over the sub-boxes that cover the ranges, "
    "sound but looser";

json::Value text(std::string_view value) { return json::Value(std::string(value)); }

// `amount` is written unrounded as the contributor's bound; `total` serves only as the divisor of
// its share.
json::Value contributor_record(const Node& node, double amount, double total) {
  json::Object contributor;
  contributor.insert_or_assign(json::String(record::kOperation), json::Value(node.word));
  contributor.insert_or_assign(json::String(record::kPath), json::Value(node.path));
  // Line and column are both set or both null, so a contributor has the same keys whether or not
  // the place in the code is known; the path is written either way.
  if (node.place) {
    contributor.insert_or_assign(json::String(record::kLine), json::Value(node.place->first));
    contributor.insert_or_assign(json::String(record::kColumn), json::Value(node.place->second));
  } else {
    contributor.insert_or_assign(json::String(record::kLine), json::Value(nullptr));
    contributor.insert_or_assign(json::String(record::kColumn), json::Value(nullptr));
  }
  contributor.insert_or_assign(json::String(record::kBound), json::Value(amount));
  // Shares are shown to three digits: they say where the error comes from,
  // the bound itself says how large it is.
  const double share = total > 0 ? std::round(amount / total * 1000.0) / 1000.0 : 0.0;
  // An amount of 2e-16 in a total of 3e-16 gives round(666.67) / 1000 = 0.667. A total of 0 gives
  // a share of 0 instead of dividing by it. Shares are rounded one by one, so they need not add up
  // to 1: three equal ones read 0.333 each.
  contributor.insert_or_assign(json::String(record::kShare), json::Value(share));
  return json::Value(std::move(contributor));
}

}  // namespace

// The reason is the only parameter. The expression, the ranges and the evidence stay empty and no
// assumption is listed, since no number is claimed that could rest on them.
error_semantics::ErrorBound bound_not_given(std::string reason) {
  json::Object parameters;
  parameters.insert_or_assign(json::String(record::kReason), json::Value(std::move(reason)));
  return ErrorBound::make(error_semantics::status_word(error_semantics::BoundStatus::BoundUnresolved),
                          std::string(kMetricAbsolute), std::nullopt, std::nullopt, std::nullopt, {},
                          json::Value(std::move(parameters)), std::nullopt, json::Value(nullptr));
}

// Takes `found` by value because its strings are moved out along the way: a list already moved
// from must not be read again further down. The nodes its contributors point to must still be
// alive during the call.
error_semantics::ErrorBound bound_given(BoundFound found, const json::Value& ranges) {
  std::vector<std::string> assumptions = {std::string(kAssumeRealEquality), std::string(kAssumeBinary64),
                                          std::string(kAssumeInputs)};
  for (std::string& assumption : found.function_assumptions) assumptions.push_back(std::move(assumption));
  // Stated only where the code has a sum, since without one there is no order of additions to
  // assume anything about.
  if (found.has_sum) assumptions.emplace_back(kAssumeAnyOrder);
  assumptions.emplace_back(kAssumeNoOverflow);

  json::Array contributors;
  for (const auto& [node, amount] : found.contributors) {
    contributors.push_back(contributor_record(*node, amount, found.total));
  }

  json::Object parameters;
  parameters.insert_or_assign(json::String(record::kAbsoluteBound), json::Value(found.bound));
  // An infinite or NaN relative bound counts as none. Both keys are written in either case, the
  // basis then saying why the bound is null.
  if (std::isfinite(found.relative_bound)) {
    parameters.insert_or_assign(json::String(record::kRelativeBound), json::Value(found.relative_bound));
    parameters.insert_or_assign(json::String(record::kRelativeBasis), text(kRelativeProven));
  } else {
    parameters.insert_or_assign(json::String(record::kRelativeBound), json::Value(nullptr));
    parameters.insert_or_assign(json::String(record::kRelativeBasis), text(kRelativeNone));
  }
  parameters.insert_or_assign(json::String(record::kContributors), json::Value(std::move(contributors)));
  // Null only for a forward enclosure whose parts do not add up, where no remainder can be told
  // apart from them. Without a forward enclosure the number is written whatever
  // forward_parts_add_up says.
  parameters.insert_or_assign(json::String(record::kHigherOrder),
                              found.forward && !found.forward_parts_add_up ? json::Value(nullptr)
                                                                            : json::Value(found.higher_order));
  if (found.forward) {
    // forward_parts_in_budget matters only once the parts fail to add up. The two texts for that
    // case say no contributor is listed, yet the list above is copied unchecked, so
    // `found.contributors` must arrive empty then.
    const std::string_view parts = found.forward_parts_add_up
                                       ? kForwardParts
                                       : (found.forward_parts_in_budget ? kForwardNoParts : kForwardPartsPastBudget);
    const std::string how = std::string(kForwardCarried) + std::string(parts);
    parameters.insert_or_assign(json::String(record::kForwardEnclosure), text(how));
  }
  json::Array discharged;
  for (std::string& obligation : found.obligations) discharged.push_back(json::Value(std::move(obligation)));
  parameters.insert_or_assign(json::String(record::kDischarges), json::Value(std::move(discharged)));
  json::Object search;
  search.insert_or_assign(json::String(record::kBoxes), json::Value(found.boxes));
  search.insert_or_assign(json::String(record::kComplete), json::Value(found.complete));
  search.insert_or_assign(json::String(record::kLargestAtAPoint), json::Value(found.largest_at_a_point));
  if (!found.complete) {
    // Reached only when the search is incomplete, and expects at least one of the two flags to be
    // false: with the absolute bound converged, the relative one is named as cut short without a
    // look at its own flag.
    const std::string_view stopped = found.absolute_complete
                                         ? kRelativeBudgetEnded
                                         : (found.relative_complete ? kBudgetEnded : kBothBudgetEnded);
    search.insert_or_assign(json::String(record::kDiagnostic), text(stopped));
  }
  parameters.insert_or_assign(json::String(record::kSearch), json::Value(std::move(search)));
  // Unlike the discharged obligations, written even when empty, this key is left out when the code
  // has no branch arguments.
  if (!found.branch_arguments.empty()) {
    json::Array branches;
    for (std::string& argument : found.branch_arguments) branches.push_back(json::Value(std::move(argument)));
    parameters.insert_or_assign(json::String(record::kBranches), json::Value(std::move(branches)));
  }

  json::Object evidence;
  evidence.insert_or_assign(json::String(record::kKind), text(kMethod));
  evidence.insert_or_assign(json::String(record::kRounding), text(kOutward));
  evidence.insert_or_assign(json::String(record::kErrorOfARounding), text(kHalfUlpOfTheBinade));

  json::Object expression;
  // The bound as an expression: a constant holding the same number as the absolute bound among the
  // parameters, so the two must be changed together.
  expression.insert_or_assign(json::String(member::op), json::Value(ir::op::Constant));
  expression.insert_or_assign(json::String(member::value), json::Value(found.bound));
  return ErrorBound::make(error_semantics::status_word(error_semantics::BoundStatus::IntervalBound),
                          std::string(kMetricAbsolute), json::Value(std::move(expression)), std::nullopt, std::nullopt,
                          std::move(assumptions), json::Value(std::move(parameters)), ranges,
                          json::Value(std::move(evidence)));
}

}  // namespace quorlin::rounding_error
