#include "analysis/rounding.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace quorlin::analysis {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// 2^64: the first double above every u64.
constexpr double kTwoTo64 = 18446744073709551616.0;

// Compares a double holding a nearest conversion with the integer it came
// from: negative when the double is below the integer, positive when above.
int compare_with_integer(double converted, const json::Number& number) {
  if (number.kind() == json::NumberKind::Unsigned) {
    if (converted >= kTwoTo64) return 1;
    std::uint64_t back = static_cast<std::uint64_t>(converted);
    return back < number.as_unsigned() ? -1 : (back > number.as_unsigned() ? 1 : 0);
  }
  // A negative i64 converts to a double in [-2^63, -1], which converts back exactly.
  std::int64_t back = static_cast<std::int64_t>(converted);
  return back < number.as_negative() ? -1 : (back > number.as_negative() ? 1 : 0);
}

}  // namespace

double add_rounding_up(double a, double b) {
  double sum = a + b;
  if (std::isinf(sum)) {
    // Finite operands whose sum overflows downward round up to the lowest double.
    if (std::isfinite(a) && std::isfinite(b) && sum < 0) return std::numeric_limits<double>::lowest();
    return sum;
  }
  // Knuth's two-sum: `error` is exactly (a + b) - sum.
  double b_part = sum - a;
  double a_part = sum - b_part;
  double error = (a - a_part) + (b - b_part);
  return error > 0 ? std::nextafter(sum, kInfinity) : sum;
}

double to_double_rounding_up(const json::Number& number) {
  double nearest = number.to_double();
  if (!number.is_integer()) return nearest;
  return compare_with_integer(nearest, number) < 0 ? std::nextafter(nearest, kInfinity) : nearest;
}

double to_double_rounding_down(const json::Number& number) {
  double nearest = number.to_double();
  if (!number.is_integer()) return nearest;
  return compare_with_integer(nearest, number) > 0 ? std::nextafter(nearest, -kInfinity) : nearest;
}

}  // namespace quorlin::analysis
