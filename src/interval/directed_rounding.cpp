#include "interval/directed_rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorlin::interval {

namespace {

enum class Direction { Down, Up };

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kLargest = std::numeric_limits<double>::max();
// The exponent of the smallest subnormal, 2^-1074: every double is a whole
// multiple of it.
constexpr int kSmallestUnitExponent = -1074;
constexpr int kMantissaBits = 52;

int sign_of(double value) { return (value > 0) - (value < 0); }

// `rounded` is the nearest double to an exact result that lies on the side
// given by `error_sign` (the sign of exact - rounded).
double toward(double rounded, int error_sign, Direction direction) {
  if (direction == Direction::Down && error_sign < 0) return std::nextafter(rounded, -kInfinity);
  if (direction == Direction::Up && error_sign > 0) return std::nextafter(rounded, kInfinity);
  return rounded;
}

// A finite exact result rounded to an infinity: rounding toward zero from
// beyond the largest double gives that double.
double from_overflow(double rounded, Direction direction) {
  if (direction == Direction::Down && rounded == kInfinity) return kLargest;
  if (direction == Direction::Up && rounded == -kInfinity) return -kLargest;
  return rounded;
}

// The exponent of the value's last mantissa bit: the value is a whole multiple
// of 2 to this power. Zero is a multiple of everything.
int unit_exponent(double value) {
  if (value == 0) return 1 << 20;
  return std::max(std::ilogb(value) - kMantissaBits, kSmallestUnitExponent);
}

// The exact sign of z - x·y for finite doubles. The exact value is a multiple
// of 2^g, g the smaller of z's unit exponent and the sum of x's and y's; when
// g is not below the smallest subnormal, a nonzero residual is at least one
// subnormal unit and fma's single rounding keeps its sign. Otherwise z and the
// smaller factor are scaled up by the missing powers of two first, which is
// exact and lifts the residual into that range (the scaled factor stays below
// 2^53; a scaled z that overflows is far larger than the product and keeps its
// sign, as the residual does).
int sign_of_residual(double z, double x, double y) {
  int product_unit = unit_exponent(x) + unit_exponent(y);
  int grain = std::min(unit_exponent(z), product_unit);
  if (grain < kSmallestUnitExponent) {
    int shift = kSmallestUnitExponent - grain;
    if (std::fabs(x) <= std::fabs(y)) {
      x = std::ldexp(x, shift);
    } else {
      y = std::ldexp(y, shift);
    }
    z = std::ldexp(z, shift);
  }
  return sign_of(std::fma(-x, y, z));
}

double directed_add(double a, double b, Direction direction) {
  double sum = a + b;
  if (!std::isfinite(a) || !std::isfinite(b)) return sum;
  if (!std::isfinite(sum)) return from_overflow(sum, direction);
  // TwoSum: the rounding error of a finite sum is itself a double.
  double b_part = sum - a;
  double error = (a - (sum - b_part)) + (b - b_part);
  return toward(sum, sign_of(error), direction);
}

double directed_multiply(double a, double b, Direction direction) {
  double product = a * b;
  if (!std::isfinite(a) || !std::isfinite(b)) return product;
  if (!std::isfinite(product)) return from_overflow(product, direction);
  // exact - rounded = a·b - product = -(product - a·b).
  return toward(product, -sign_of_residual(product, a, b), direction);
}

double directed_divide(double a, double b, Direction direction) {
  double quotient = a / b;
  if (!std::isfinite(a) || !std::isfinite(b) || b == 0) return quotient;
  if (!std::isfinite(quotient)) return from_overflow(quotient, direction);
  // a/b - quotient = (a - quotient·b) / b: the remainder's sign, turned by b's.
  return toward(quotient, sign_of_residual(a, quotient, b) * sign_of(b), direction);
}

double directed_sqrt(double a, Direction direction) {
  double root = std::sqrt(a);
  if (!std::isfinite(a) || a < 0) return root;
  // sqrt(a) - root has the sign of a - root·root, root being non-negative.
  return toward(root, sign_of_residual(a, root, root), direction);
}

}  // namespace

double add_down(double a, double b) { return directed_add(a, b, Direction::Down); }
double add_up(double a, double b) { return directed_add(a, b, Direction::Up); }
double multiply_down(double a, double b) { return directed_multiply(a, b, Direction::Down); }
double multiply_up(double a, double b) { return directed_multiply(a, b, Direction::Up); }
double divide_down(double a, double b) { return directed_divide(a, b, Direction::Down); }
double divide_up(double a, double b) { return directed_divide(a, b, Direction::Up); }
double sqrt_down(double a) { return directed_sqrt(a, Direction::Down); }
double sqrt_up(double a) { return directed_sqrt(a, Direction::Up); }

}  // namespace quorlin::interval
