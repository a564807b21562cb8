#include "json/number_order.h"

#include <cmath>
#include <cstdint>

namespace quorlin::json {

namespace {

int sign_of_difference(auto a, auto b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The order of a double and an integer of a type whose values lie from
// `least` up to, not including, `beyond` (zero or powers of two, exact as
// doubles). The floor of a double in that range converts to the type exactly;
// an integer above the floor lies at or above floor + 1, so above the double.
template <class Integer>
int compare_with_integer(double value, Integer integer, double least, double beyond) {
  if (value < least) return -1;
  if (value >= beyond) return 1;
  const double floor = std::floor(value);
  const auto whole = static_cast<Integer>(floor);
  if (whole != integer) return sign_of_difference(whole, integer);
  return value == floor ? 0 : 1;
}

// The order of a double and a JSON integer.
int compare_with_integer(double value, const Number& integer) {
  if (integer.kind() == NumberKind::Negative) {
    // Every negative integer lies below zero; from -2^63 to zero the floor
    // of the double is a signed 64-bit integer.
    if (value >= 0) return 1;
    return compare_with_integer(value, integer.as_negative(), -0x1p63, 0.0);
  }
  if (value < 0) return -1;
  return compare_with_integer(value, integer.as_unsigned(), 0.0, 0x1p64);
}

}  // namespace

int compare_numbers(const Number& a, const Number& b) {
  if (a.kind() == NumberKind::Double && b.kind() == NumberKind::Double) {
    return sign_of_difference(a.as_double_exact(), b.as_double_exact());
  }
  if (a.kind() == NumberKind::Double) return compare_with_integer(a.as_double_exact(), b);
  if (b.kind() == NumberKind::Double) return -compare_with_integer(b.as_double_exact(), a);
  if (a.kind() != b.kind()) return a.kind() == NumberKind::Negative ? -1 : 1;
  if (a.kind() == NumberKind::Negative) return sign_of_difference(a.as_negative(), b.as_negative());
  return sign_of_difference(a.as_unsigned(), b.as_unsigned());
}

double to_double_rounded(const Number& n, Rounding rounding) {
  const double nearest = n.to_double();
  const int side = compare_numbers(Number::from_double(nearest), n);
  if (rounding == Rounding::Down && side > 0) return std::nextafter(nearest, -INFINITY);
  if (rounding == Rounding::Up && side < 0) return std::nextafter(nearest, INFINITY);
  return nearest;
}

Number magnitude(const Number& n) {
  switch (n.kind()) {
    case NumberKind::Unsigned: return n;
    // Unsigned negation wraps to the magnitude, -2^63 to 2^63.
    case NumberKind::Negative: return Number::from_unsigned(std::uint64_t{0} - static_cast<std::uint64_t>(n.as_negative()));
    case NumberKind::Double: return Number::from_double(std::fabs(n.as_double_exact()));
  }
  return n;
}

}  // namespace quorlin::json
