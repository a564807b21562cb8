#include "legacy_interval/power.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "interval/directed_rounding.h"
#include "legacy_interval/arithmetic.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_interval {

using operation::member_or_null;

namespace {

constexpr std::string_view kRuleSquare = "interval_square";
constexpr std::string_view kRuleIntegerPower = "interval_integer_power";
constexpr std::string_view kRulePowerZero = "interval_power_zero";
constexpr std::string_view kRulePowerReciprocal = "interval_power_reciprocal";

// Exact integer powers are tried only for exponents below 2^32; any larger
// exponent of a base other than -1, 0 or 1 overflows anyway.
constexpr std::uint64_t kExactExponentLimit = std::uint64_t(1) << 32;

json::Value rule_provenance(std::string_view rule) { return json::Object{{"rule", json::Value(rule)}}; }

// base^exponent by square-and-multiply with every product checked; none when
// a product the result needs overflows signed 64 bits. The base is squared
// only while bits of the exponent remain, so a square that is never used
// cannot overflow the computation.
std::optional<std::int64_t> exact_power(std::int64_t base, std::uint64_t exponent) {
  std::int64_t result = 1;
  while (true) {
    if ((exponent & 1) != 0 && __builtin_mul_overflow(result, base, &result)) return std::nullopt;
    exponent >>= 1;
    if (exponent == 0) return result;
    if (__builtin_mul_overflow(base, base, &base)) return std::nullopt;
  }
}

// magnitude^exponent for a non-negative magnitude by the same
// square-and-multiply, every product rounded in one direction: each product
// rounded down (up) is at most (at least) the exact product of its rounded
// factors, and the factors are non-negative, so the result bounds the exact
// power from below (above). Products that overflow saturate at the largest
// double going down and at infinity going up.
double magnitude_power(double magnitude, std::uint64_t exponent, Side side) {
  const auto multiply = side == Side::Lower ? &interval::multiply_down : &interval::multiply_up;
  double result = (exponent & 1) != 0 ? magnitude : 1.0;
  for (exponent >>= 1; exponent != 0; exponent >>= 1) {
    magnitude = multiply(magnitude, magnitude);
    if ((exponent & 1) != 0) result = multiply(result, magnitude);
  }
  return result;
}

// A double bounding x^exponent on `side`, before the outward step. A negative
// x with an odd exponent gives a negative power, whose lower bound is the
// negated upper bound of the magnitude's power, and the reverse.
double power_bound(double x, std::uint64_t exponent, Side side) {
  const bool negative = x < 0 && (exponent & 1) != 0;
  if (!negative) return magnitude_power(std::fabs(x), exponent, side);
  return -magnitude_power(std::fabs(x), exponent, side == Side::Lower ? Side::Upper : Side::Lower);
}

json::Value power_node(std::string_view op, const json::Value& base, std::uint64_t exponent) {
  return json::Object{
      {"base", base}, {"exponent", json::Value(static_cast<unsigned long long>(exponent))}, {"op", json::Value(op)}};
}

IntervalRecord positive_power(const json::Value& value, std::uint64_t exponent) {
  const json::Value& l = member_or_null(value, "lower");
  const json::Value& u = member_or_null(value, "upper");
  const std::string_view rule = exponent == 2 ? kRuleSquare : kRuleIntegerPower;
  const std::vector<const json::Value*> inputs{&value};
  const bool odd = (exponent & 1) != 0;

  const std::optional<std::int64_t> a = integer_endpoint(l), b = integer_endpoint(u);
  if (a && b && exponent < kExactExponentLimit) {
    const std::optional<std::int64_t> x = exact_power(*a, exponent), y = exact_power(*b, exponent);
    if (x && y) {
      std::int64_t lower = 0, upper = 0;
      if (odd) {
        lower = *x;
        upper = *y;
      } else {
        upper = std::max(*x, *y);
        lower = (*a > 0 || *b < 0) ? std::min(*x, *y) : 0;
      }
      return combine(json::Value(static_cast<long long>(lower)), json::Value(static_cast<long long>(upper)), rule,
                     inputs, true, true);
    }
  }

  // Each end read outward as a double, so the box of double ends holds the
  // operand; each bound is computed with products rounded outward, then
  // moved one further step.
  const std::optional<double> low = outward_double(l, Side::Lower), high = outward_double(u, Side::Upper);
  if (low && high) {
    double lower = 0, upper = 0;
    if (odd) {
      lower = step_outward(power_bound(*low, exponent, Side::Lower), Side::Lower);
      upper = step_outward(power_bound(*high, exponent, Side::Upper), Side::Upper);
    } else {
      upper = step_outward(
          std::max(power_bound(*low, exponent, Side::Upper), power_bound(*high, exponent, Side::Upper)), Side::Upper);
      // An even power of an interval around zero reaches zero; the lower end
      // is the step below it.
      lower = (*low > 0 || *high < 0) ? step_outward(std::min(power_bound(*low, exponent, Side::Lower),
                                                              power_bound(*high, exponent, Side::Lower)),
                                                     Side::Lower)
                                      : step_outward(0.0, Side::Lower);
    }
    return combine(double_endpoint(lower), double_endpoint(upper), rule, inputs, true, true);
  }

  return combine(power_node("MinPower", l, exponent), power_node("MaxPower", u, exponent), kRuleIntegerPower, inputs,
                 true, true);
}

}  // namespace

IntervalRecord power(const json::Value& value, std::int64_t exponent) {
  if (!resolved(value)) return unresolved(kPowerDomainUnresolved, json::Value());
  if (exponent == 0) return singleton(json::Value(1), rule_provenance(kRulePowerZero));
  if (exponent > 0) return positive_power(value, static_cast<std::uint64_t>(exponent));
  // -2^63 has no positive counterpart among the exponents.
  if (exponent == std::numeric_limits<std::int64_t>::min()) return unresolved(kPowerDomainUnresolved, json::Value());
  // 1 / value^|n|: the division refuses a power that may be zero, and rounds
  // the reciprocal and the product outward.
  const json::Value one = to_json(singleton(json::Value(1), rule_provenance(kRulePowerReciprocal)));
  return divide(one, to_json(power(value, -exponent)));
}

}  // namespace quorlin::legacy_interval
