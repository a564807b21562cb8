#include "legacy_interval/elementary.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interval/elementary.h"
#include "legacy_interval/arithmetic.h"
#include "operation/kernel_operation.h"
#include "text/case_mapping.h"

namespace quorlin::legacy_interval {

using operation::member_or_null;

namespace {

constexpr std::string_view kRangeUnresolved = "ELEMENTARY_FUNCTION_RANGE_UNRESOLVED";
constexpr std::string_view kSqrtNegativeDomain = "SQRT_NEGATIVE_DOMAIN";
constexpr std::string_view kLogNonpositiveDomain = "LOG_NONPOSITIVE_DOMAIN";
constexpr std::string_view kExpRangeOverflow = "EXP_RANGE_OVERFLOW";

constexpr std::string_view kRuleExp = "exp_monotone";
constexpr std::string_view kRuleLog = "log_monotone";
constexpr std::string_view kRuleSqrt = "sqrt_monotone";
constexpr std::string_view kRuleSin = "sin_critical_points";
constexpr std::string_view kRuleCos = "cos_critical_points";

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
// Beyond 2^20 in magnitude the operand is answered with the whole range
// [-1, 1]: below it, k = (x - c) / pi computed in doubles (with pi and c
// themselves rounded) is off by far less than the 2^-30 by which the search
// for extrema is widened, so no extremum inside the operand is missed.
constexpr double kWidestArgument = 0x1p20;
constexpr double kExtremumMargin = 0x1p-30;

// The functions' values, rounded to nearest by MPFR: one step outward from a
// value within a unit in the last place of the true one reaches past it, and
// MPFR's are within half a unit (a whole one among the subnormals), where the
// C library's accuracy is fixed by no standard. The interval property test
// checks the ranges against a 50-digit reference.
double nearest(interval::Elementary function, double x) {
  return interval::elementary(function, x, interval::Rounding::Nearest);
}
double down(double value) { return step_outward(value, Side::Lower); }
double up(double value) { return step_outward(value, Side::Upper); }

// The range as a record derived from the operand alone, closed on both sides.
IntervalRecord enclosure(double lower, double upper, std::string_view rule, const json::Value& value) {
  return combine(double_endpoint(lower), double_endpoint(upper), rule, {&value}, true, true);
}

// Sine or cosine over [lo, hi]: the ends' values and the extrema between
// them. An extremum at k*pi + c contributes its exact value (-1)^k, not the
// rounded function value there, which may fall short of 1 in magnitude.
IntervalRecord periodic(bool sine, double lo, double hi, const json::Value& value) {
  const std::string_view rule = sine ? kRuleSin : kRuleCos;
  if (hi - lo >= kTwoPi || std::fmax(std::fabs(lo), std::fabs(hi)) > kWidestArgument) {
    return enclosure(-1.0, 1.0, rule, value);
  }
  const interval::Elementary function = sine ? interval::Elementary::Sin : interval::Elementary::Cos;
  const auto f = [function](double x) { return nearest(function, x); };
  const double c = sine ? kHalfPi : 0.0;
  // Both ends lie within 2^20 and less than 2*pi apart (or in reverse
  // order, leaving no k), so k stays small and at most three extrema lie
  // between the widened bounds.
  const auto first = static_cast<std::int64_t>(std::ceil((lo - c) / kPi - kExtremumMargin));
  const auto last = static_cast<std::int64_t>(std::floor((hi - c) / kPi + kExtremumMargin));
  double smallest = std::fmin(f(lo), f(hi));
  double largest = std::fmax(f(lo), f(hi));
  for (std::int64_t k = first; k <= last; ++k) {
    const double extremum = (k & 1) == 0 ? 1.0 : -1.0;
    smallest = std::fmin(smallest, extremum);
    largest = std::fmax(largest, extremum);
  }
  return enclosure(smallest <= -1 ? -1.0 : down(smallest), largest >= 1 ? 1.0 : up(largest), rule, value);
}

}  // namespace

IntervalRecord elementary(std::string_view function, const json::Value& value, const json::Value& node) {
  const std::string name = text::ascii_lowercase(function);
  if (name == "abs") return absolute(value);
  if (!resolved(value)) return unresolved(kRangeUnresolved, node);
  // Each end read outward: an integer with no exact double bounds the
  // operand only when rounded away from it.
  const std::optional<double> low = outward_double(member_or_null(value, "lower"), Side::Lower);
  const std::optional<double> high = outward_double(member_or_null(value, "upper"), Side::Upper);
  if (!low || !high) return unresolved(kRangeUnresolved, node);
  const double lo = *low, hi = *high;

  if (name == "ln" || name == "log") {
    if (lo <= 0) return unresolved(kLogNonpositiveDomain, node);
    return enclosure(down(nearest(interval::Elementary::Log, lo)), up(nearest(interval::Elementary::Log, hi)), kRuleLog,
                     value);
  }
  if (name == "exp") {
    const double a = nearest(interval::Elementary::Exp, lo), b = nearest(interval::Elementary::Exp, hi);
    if (!std::isfinite(a) || !std::isfinite(b)) return unresolved(kExpRangeOverflow, node);
    return enclosure(down(a), up(b), kRuleExp, value);
  }
  if (name == "sqrt") {
    if (lo < 0) return unresolved(kSqrtNegativeDomain, node);
    // The square root of zero is exact, so no step is needed below it.
    return enclosure(lo == 0 ? 0.0 : down(std::sqrt(lo)), up(std::sqrt(hi)), kRuleSqrt, value);
  }
  if (name == "sin" || name == "cos") return periodic(name == "sin", lo, hi, value);
  return unresolved(kRangeUnresolved, node);
}

}  // namespace quorlin::legacy_interval
