#include "error_semantics/bound_expression.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "digest/digest.h"
#include "interval/directed_rounding.h"
#include "interval/elementary.h"
#include "ir/literal.h"
#include "ir/node.h"
#include "json/text.h"
#include "operation/kernel_operation.h"

namespace quorlin::error_semantics {

using operation::refuse;

namespace {

constexpr std::string_view kOp = "op";
constexpr std::string_view kArgs = "args";
constexpr std::string_view kValue = "value";
constexpr std::size_t kIdDigits = 12;
constexpr std::string_view kIdSeparator = "-";

json::Value node(std::string_view op, json::Array args) {
  json::Object object;
  object.insert_or_assign(std::string(kArgs), std::move(args));
  object.insert_or_assign(std::string(kOp), json::Value(op));
  return object;
}

bool has_op(const json::Value& v, std::string_view op) {
  const json::Object* object = v.if_object();
  return object && ir::operation_of(*object) == op;
}

std::optional<double> finite(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  return x;
}

json::Value binary(std::string_view op, json::Value a, json::Value b) {
  json::Array args;
  args.reserve(2);
  args.push_back(std::move(a));
  args.push_back(std::move(b));
  return node(op, std::move(args));
}

// A bare number becomes a "Constant" node; anything else is kept. An integer
// keeps its exact value; a double is written as `constant` writes it.
json::Value as_operand(json::Value v) {
  const json::Number* n = v.if_number();
  if (!n) return v;
  if (!n->is_integer()) return constant(n->as_double_exact());
  json::Object object;
  object.insert_or_assign(std::string(kOp), json::Value(kConstantOp));
  object.insert_or_assign(std::string(kValue), std::move(v));
  return object;
}

const json::Number* number_of(const json::Value& v) {
  if (const json::Number* n = v.if_number()) return n;
  const json::Object* object = v.if_object();
  if (!object || ir::operation_of(*object) != kConstantOp) return nullptr;
  const json::Value* value = object->find(kValue);
  return value ? value->if_number() : nullptr;
}

// An integer's exact value as high + low, high the nearest double.
std::pair<double, double> integer_parts(const json::Number& n) {
  constexpr double kTwoTo64 = 18446744073709551616.0;
  const double high = n.to_double();
  if (n.kind() == json::NumberKind::Unsigned) {
    const std::uint64_t u = n.as_unsigned();
    // Rounded up to 2^64, which no unsigned integer reaches: 2^64 - u fits
    // (wrapping subtraction gives it exactly).
    if (high >= kTwoTo64) return {high, -static_cast<double>(std::uint64_t{0} - u)};
    const std::uint64_t h = static_cast<std::uint64_t>(high);
    return {high, u >= h ? static_cast<double>(u - h) : -static_cast<double>(h - u)};
  }
  const std::int64_t s = n.as_negative();
  const std::int64_t h = static_cast<std::int64_t>(high);  // within [-2^63, 0]
  return {high, static_cast<double>(s - h)};
}

NumericRange range_of_parts(std::pair<double, double> parts) {
  const auto [high, low] = parts;
  if (low > 0) return {high, std::nextafter(high, INFINITY)};
  if (low < 0) return {std::nextafter(high, -INFINITY), high};
  return {high, high};
}

NumericRange negated(NumericRange r) { return {-r.upper, -r.lower}; }

NumericRange sum(NumericRange a, NumericRange b) {
  return {interval::add_down(a.lower, b.lower), interval::add_up(a.upper, b.upper)};
}

NumericRange product(NumericRange a, NumericRange b) {
  const double corners[][2] = {{a.lower, b.lower}, {a.lower, b.upper}, {a.upper, b.lower}, {a.upper, b.upper}};
  NumericRange r{INFINITY, -INFINITY};
  for (const auto& c : corners) {
    r.lower = std::fmin(r.lower, interval::multiply_down(c[0], c[1]));
    r.upper = std::fmax(r.upper, interval::multiply_up(c[0], c[1]));
  }
  return r;
}

bool holds_zero(NumericRange r) { return r.lower <= 0 && r.upper >= 0; }

// 1/c for a range away from zero.
NumericRange reciprocal(NumericRange c) {
  return {interval::divide_down(1.0, c.upper), interval::divide_up(1.0, c.lower)};
}

// The range of x^n over x in r, n >= 0, by repeated squaring of magnitudes.
NumericRange integer_power(NumericRange r, std::uint64_t n) {
  const double small = holds_zero(r) ? 0.0 : std::fmin(std::fabs(r.lower), std::fabs(r.upper));
  const double large = std::fmax(std::fabs(r.lower), std::fabs(r.upper));
  double low = 1.0, high = 1.0, base_low = small, base_high = large;
  for (std::uint64_t k = n; k != 0; k >>= 1) {
    if (k & 1) {
      low = interval::multiply_down(low, base_low);
      high = interval::multiply_up(high, base_high);
    }
    if (k > 1) {
      base_low = interval::multiply_down(base_low, base_low);
      base_high = interval::multiply_up(base_high, base_high);
    }
  }
  if (n % 2 == 0 || r.lower >= 0) return {low, high};
  // An odd power keeps signs: over a range below zero it is the mirror image;
  // over one holding zero it runs from -large^n to large^n.
  if (r.upper <= 0) return {-high, -low};
  const double negative_end = integer_power({0.0, -r.lower}, n).upper;
  return {-negative_end, high};
}

bool finite_range(NumericRange r) { return std::isfinite(r.lower) && std::isfinite(r.upper); }

// An upper bound on a magnitude, mantissa · 2^exponent with the mantissa 0 or
// in [0.5, 1), so that products and powers of doubles never overflow on the
// way: (1e300)^2 · 1e-300 is 1e300, though its first factor passes binary64.
// An infinite mantissa stands for a magnitude too large to tell.
struct Size {
  double mantissa = 0.0;
  std::int64_t exponent = 0;
};

// Exponents far past any double's, where a size stops growing or shrinking
// (a shrinking size stays at this tiny bound, still above the exact one).
constexpr std::int64_t kExponentLimit = std::int64_t{1} << 40;

Size normalized(double mantissa, std::int64_t exponent) {
  if (mantissa == 0.0 || !std::isfinite(mantissa)) return {mantissa, 0};
  int shift = 0;
  mantissa = std::frexp(mantissa, &shift);
  exponent += shift;
  if (exponent > kExponentLimit) return {INFINITY, 0};
  if (exponent < -kExponentLimit) return {0.5, -kExponentLimit};
  return {mantissa, exponent};
}

// The size of a magnitude read from a range end; an infinite end (only ever
// a lower end read as the smallest magnitude) is taken as the largest double.
Size size_of(double magnitude) {
  return normalized(std::isfinite(magnitude) ? magnitude : std::numeric_limits<double>::max(), 0);
}

bool infinite(Size a) { return !std::isfinite(a.mantissa); }

Size size_sum(Size a, Size b) {
  if (infinite(a) || infinite(b)) return {INFINITY, 0};
  if (a.mantissa == 0.0) return b;
  if (b.mantissa == 0.0) return a;
  if (a.exponent < b.exponent) std::swap(a, b);
  const std::int64_t gap = a.exponent - b.exponent;
  // Past 64 binary places the smaller term moves the larger by less than
  // one unit: one step up covers it.
  if (gap > 64) return normalized(std::nextafter(a.mantissa, INFINITY), a.exponent);
  return normalized(interval::add_up(a.mantissa, std::ldexp(b.mantissa, static_cast<int>(-gap))), a.exponent);
}

Size size_product(Size a, Size b) {
  if (infinite(a) || infinite(b)) return {INFINITY, 0};
  if (a.mantissa == 0.0 || b.mantissa == 0.0) return {};
  return normalized(interval::multiply_up(a.mantissa, b.mantissa), a.exponent + b.exponent);
}

// a / b for b above 0.
Size size_quotient(Size a, Size b) {
  if (infinite(a)) return {INFINITY, 0};
  if (a.mantissa == 0.0 || infinite(b)) return {};
  return normalized(interval::divide_up(a.mantissa, b.mantissa), a.exponent - b.exponent);
}

Size size_power(Size base, std::uint64_t n) {
  Size result = size_of(1.0);
  for (std::uint64_t k = n; k != 0; k >>= 1) {
    if (k & 1) result = size_product(result, base);
    if (k > 1) base = size_product(base, base);
  }
  return result;
}

Size size_root(Size a) {
  if (infinite(a) || a.mantissa == 0.0) return a;
  // An even exponent halves exactly; the mantissa then lies in [0.25, 1).
  const bool odd = a.exponent % 2 != 0;
  const double mantissa = odd ? a.mantissa / 2 : a.mantissa;
  const std::int64_t exponent = odd ? a.exponent + 1 : a.exponent;
  return normalized(interval::sqrt_up(mantissa), exponent / 2);
}

bool size_below(Size a, Size b) {
  if (infinite(a) || b.mantissa == 0.0) return false;
  if (infinite(b) || a.mantissa == 0.0) return true;
  return a.exponent != b.exponent ? a.exponent < b.exponent : a.mantissa < b.mantissa;
}

// Whether a size fits binary64: below 2^1024, every such mantissa · 2^e
// being at most the largest double.
bool finite_size(Size a) { return a.mantissa == 0.0 || (!infinite(a) && a.exponent <= 1024); }

// ---- extents: what a bound may be when symbols range over magnitudes -------

// A real number or an infinity as mantissa · 2^exponent, the mantissa 0, an
// infinity or of magnitude in [0.5, 1), so that no end of a range overflows
// or underflows on the way: 2 · max(1e308, eps) is at least 2e308, which
// tells it apart from every double.
struct Wide {
  double mantissa = 0.0;
  std::int64_t exponent = 0;
};

bool unbounded(Wide a) { return std::isinf(a.mantissa); }
int sign(Wide a) { return a.mantissa > 0 ? 1 : a.mantissa < 0 ? -1 : 0; }
Wide opposite(Wide a) { return {-a.mantissa, a.exponent}; }

// mantissa · 2^exponent normalized; a magnitude past the exponent limit
// becomes the infinity (or the 0) on the rounding's side, or stays at the
// limit on the other.
Wide wide(double mantissa, std::int64_t exponent, Rounding rounding) {
  if (mantissa == 0.0 || !std::isfinite(mantissa)) return {mantissa == 0.0 ? 0.0 : mantissa, 0};
  int shift = 0;
  mantissa = std::frexp(mantissa, &shift);
  exponent += shift;
  const bool away = (rounding == Rounding::Upward) == (mantissa > 0);
  const double unit = mantissa > 0 ? 0.5 : -0.5;
  if (exponent > kExponentLimit) return away ? Wide{unit * INFINITY, 0} : Wide{unit, kExponentLimit};
  if (exponent < -kExponentLimit) return away ? Wide{unit, -kExponentLimit} : Wide{};
  return {mantissa, exponent};
}

Wide wide_of(double x) { return wide(x, 0, Rounding::Upward); }

double toward(Rounding r, double up, double down) { return r == Rounding::Upward ? up : down; }

Wide wide_sum(Wide a, Wide b, Rounding r) {
  if (unbounded(a) || unbounded(b)) {
    const double s = (unbounded(a) ? a.mantissa : 0.0) + (unbounded(b) ? b.mantissa : 0.0);
    return {std::isnan(s) ? toward(r, INFINITY, -INFINITY) : s, 0};
  }
  if (sign(a) == 0) return b;
  if (sign(b) == 0) return a;
  if (a.exponent < b.exponent) std::swap(a, b);
  const std::int64_t gap = a.exponent - b.exponent;
  if (gap > 64) {
    // The smaller term moves the larger by less than one unit: one step
    // covers it when it moves toward the rounding's side.
    const bool moves = r == Rounding::Upward ? sign(b) > 0 : sign(b) < 0;
    return moves ? wide(std::nextafter(a.mantissa, toward(r, INFINITY, -INFINITY)), a.exponent, r) : a;
  }
  const double shifted = std::ldexp(b.mantissa, static_cast<int>(-gap));
  return wide(toward(r, interval::add_up(a.mantissa, shifted), interval::add_down(a.mantissa, shifted)), a.exponent,
              r);
}

// An end at 0 is a value the range holds, so 0 times an unbounded end is 0.
Wide wide_product(Wide a, Wide b, Rounding r) {
  if (sign(a) == 0 || sign(b) == 0) return {};
  if (unbounded(a) || unbounded(b)) return {sign(a) == sign(b) ? INFINITY : -INFINITY, 0};
  return wide(toward(r, interval::multiply_up(a.mantissa, b.mantissa), interval::multiply_down(a.mantissa, b.mantissa)),
              a.exponent + b.exponent, r);
}

// 1/a for a nonzero a.
Wide wide_reciprocal(Wide a, Rounding r) {
  if (unbounded(a)) return {};
  return wide(toward(r, interval::divide_up(1.0, a.mantissa), interval::divide_down(1.0, a.mantissa)), -a.exponent, r);
}

// The root of a non-negative a.
Wide wide_root(Wide a, Rounding r) {
  if (unbounded(a) || sign(a) == 0) return a;
  const bool odd = a.exponent % 2 != 0;
  const double mantissa = odd ? a.mantissa / 2 : a.mantissa;
  const std::int64_t exponent = odd ? a.exponent + 1 : a.exponent;
  return wide(toward(r, interval::sqrt_up(mantissa), interval::sqrt_down(mantissa)), exponent / 2, r);
}

int compare(Wide a, Wide b) {
  if (sign(a) != sign(b)) return sign(a) < sign(b) ? -1 : 1;
  if (sign(a) == 0) return 0;
  if (sign(a) < 0) return compare(opposite(b), opposite(a));
  if (unbounded(a) || unbounded(b)) return unbounded(a) == unbounded(b) ? 0 : unbounded(a) ? 1 : -1;
  if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
  return a.mantissa < b.mantissa ? -1 : a.mantissa > b.mantissa ? 1 : 0;
}

Wide smaller(Wide a, Wide b) { return compare(a, b) <= 0 ? a : b; }
Wide larger(Wide a, Wide b) { return compare(a, b) >= 0 ? a : b; }
Wide magnitude(Wide a) { return sign(a) < 0 ? opposite(a) : a; }

// A double on the rounding's side of a wide value: past binary64 an
// infinity or the largest double, below its normal range 0 or 2^-1000.
double to_double(Wide a, Rounding r) {
  if (unbounded(a) || sign(a) == 0) return a.mantissa;
  constexpr double kLargest = std::numeric_limits<double>::max();
  const bool away = (r == Rounding::Upward) == (sign(a) > 0);
  const double unit = sign(a) > 0 ? 1.0 : -1.0;
  if (a.exponent > 1024) return unit * (away ? INFINITY : kLargest);
  if (a.exponent < -1000) return away ? unit * std::ldexp(1.0, -1000) : 0.0;
  return std::ldexp(a.mantissa, static_cast<int>(a.exponent));
}

// The values a bound may take, ends rounded outward, and whether it
// certainly has none (a root of a sum certainly below 0, a division by a
// divisor certainly 0). By default nothing is known of it.
//
// Each end is closed when some value of the symbols may give it, and open
// when the values only approach it: 1/(1 + eps) runs over (0, 1], never
// reaching 0, so -1/(1 + eps) is below 0 for every eps. An infinite end is
// always open. An end is taken as closed wherever the reader cannot tell,
// so an open end is one that certainly is not reached.
struct Extent {
  Wide lower{-INFINITY, 0};
  Wide upper{INFINITY, 0};
  bool without_value = false;
  bool lower_closed = false;
  bool upper_closed = false;
};

// Whether an end at `w` is closed: never for an infinite one.
bool closed(Wide w, bool reached) { return reached && !unbounded(w); }

Extent extent_between(Wide lower, bool lower_reached, Wide upper, bool upper_reached, bool without_value) {
  return {lower, upper, without_value, closed(lower, lower_reached), closed(upper, upper_reached)};
}

// What a leaf the reader cannot evaluate names: some magnitude, 0 included.
const Extent kMagnitudes{Wide{}, Wide{INFINITY, 0}, false, true, false};

// A number's range: both ends taken as reached.
Extent extent_of(NumericRange r) { return extent_between(wide_of(r.lower), true, wide_of(r.upper), true, false); }

Extent extent_sum(const Extent& a, const Extent& b) {
  return extent_between(wide_sum(a.lower, b.lower, Rounding::Downward), a.lower_closed && b.lower_closed,
                        wide_sum(a.upper, b.upper, Rounding::Upward), a.upper_closed && b.upper_closed,
                        a.without_value || b.without_value);
}

// A corner of the box two ranges span, for an operation monotone in each
// operand between the corners: its value rounded down and up, and whether
// some value of the symbols gives it.
struct Corner {
  Wide low, high;
  bool reached;
};

// The values between the corners: the smallest and the largest, each
// reached when a corner giving it is.
Extent extent_of_corners(const std::array<Corner, 4>& corners, bool without_value) {
  Extent r{Wide{INFINITY, 0}, Wide{-INFINITY, 0}, without_value};
  for (const Corner& c : corners) {
    r.lower = smaller(r.lower, c.low);
    r.upper = larger(r.upper, c.high);
  }
  for (const Corner& c : corners) {
    r.lower_closed = r.lower_closed || (c.reached && compare(c.low, r.lower) == 0);
    r.upper_closed = r.upper_closed || (c.reached && compare(c.high, r.upper) == 0);
  }
  return extent_between(r.lower, r.lower_closed, r.upper, r.upper_closed, without_value);
}

// The product's ends lie at corners of the two ranges. An end is reached at
// a corner whose two ends are, or whose end 0 is reached (0 times any value
// of the other is 0).
Extent extent_product(const Extent& a, const Extent& b) {
  std::array<Corner, 4> corners{};
  std::size_t count = 0;
  for (auto [x, x_closed] : {std::pair{a.lower, a.lower_closed}, std::pair{a.upper, a.upper_closed}}) {
    for (auto [y, y_closed] : {std::pair{b.lower, b.lower_closed}, std::pair{b.upper, b.upper_closed}}) {
      const bool reached =
          (x_closed && y_closed) || (x_closed && sign(x) == 0) || (y_closed && sign(y) == 0);
      corners[count++] = {wide_product(x, y, Rounding::Downward), wide_product(x, y, Rounding::Upward), reached};
    }
  }
  return extent_of_corners(corners, a.without_value || b.without_value);
}

Extent extent_negated(const Extent& a) {
  return {opposite(a.upper), opposite(a.lower), a.without_value, a.upper_closed, a.lower_closed};
}

// 1/d over the values of d other than 0; none at all when d is certainly 0.
Extent extent_reciprocal(const Extent& d) {
  Extent r{Wide{-INFINITY, 0}, Wide{INFINITY, 0}, d.without_value};
  if (sign(d.lower) == 0 && sign(d.upper) == 0) {
    r.without_value = true;
  } else if (sign(d.lower) >= 0 || sign(d.upper) <= 0) {
    // d keeps one sign: its reciprocal runs between those of its ends, an
    // end at 0 giving the infinity of that sign, an infinite end giving a
    // 0 it only approaches.
    if (sign(d.upper) != 0) {
      r.lower = wide_reciprocal(d.upper, Rounding::Downward);
      r.lower_closed = closed(r.lower, d.upper_closed);
    }
    if (sign(d.lower) != 0) {
      r.upper = wide_reciprocal(d.lower, Rounding::Upward);
      r.upper_closed = closed(r.upper, d.lower_closed);
    }
  }
  return r;
}

Wide wide_power(Wide base, std::uint64_t n, Rounding r) {
  Wide result = wide_of(1.0);
  for (std::uint64_t k = n; k != 0; k >>= 1) {
    if (k & 1) result = wide_product(result, base, r);
    if (k > 1) base = wide_product(base, base, r);
  }
  return result;
}

interval::Rounding interval_rounding(Rounding r) {
  return r == Rounding::Upward ? interval::Rounding::Up : interval::Rounding::Down;
}

// x^p for x >= 0, rounded in r: MPFR's correctly rounded power, with the
// limits at the ends (0^p is +inf for p < 0, inf^p is 0, x^(+-inf) 0, 1 or
// inf) and 0^0 = 1.
Wide wide_real_power(Wide x, double p, Rounding r) {
  if (p == 0.0) return wide_of(1.0);
  if (sign(x) == 0) return p > 0 ? Wide{} : Wide{INFINITY, 0};
  if (unbounded(x)) return p > 0 ? Wide{INFINITY, 0} : Wide{};
  if (std::isinf(p)) {
    const int c = compare(x, wide_of(1.0));
    if (c == 0) return wide_of(1.0);
    return (c > 0) == (p > 0) ? Wide{INFINITY, 0} : Wide{};
  }
  const interval::Scaled power = interval::scaled_power(x.mantissa, x.exponent, p, interval_rounding(r));
  if (std::isnan(power.mantissa)) return Wide{toward(r, INFINITY, 0.0), 0};
  return wide(power.mantissa, power.exponent, r);
}

// An exponent certainly one integer: its sign, whether it is odd, and its
// magnitude, exactly when below 2^64, else as the doubles around it.
struct IntegerExponent {
  bool negative = false;
  bool odd = false;
  std::optional<std::uint64_t> exact;
  double low = 0.0, high = 0.0;
};

// x^n over the magnitudes of x in [least, most], rounded in r.
Wide magnitude_power(Wide w, const IntegerExponent& n, Rounding r) {
  if (n.exact) return wide_power(w, *n.exact, r);
  // Past 2^64: monotone in n for a fixed base, so one end of n's range.
  const Wide a = wide_real_power(w, n.low, r), b = wide_real_power(w, n.high, r);
  return r == Rounding::Upward ? larger(a, b) : smaller(a, b);
}

// x^n over the values of a, n an integer.
Extent extent_power(const Extent& a, const IntegerExponent& n) {
  const Wide low = magnitude(a.lower), high = magnitude(a.upper);
  const bool holds_zero = sign(a.lower) <= 0 && sign(a.upper) >= 0;
  const Wide least = holds_zero ? Wide{} : smaller(low, high), most = larger(low, high);
  // Whether the smallest and the largest magnitude are reached: 0 inside
  // the range is, an end is when it is closed.
  const bool least_closed =
      holds_zero ? (sign(a.lower) < 0 && sign(a.upper) > 0) || (sign(a.lower) == 0 && a.lower_closed) ||
                       (sign(a.upper) == 0 && a.upper_closed)
                 : (compare(least, low) == 0 && a.lower_closed) || (compare(least, high) == 0 && a.upper_closed);
  const bool most_closed = (compare(most, low) == 0 && a.lower_closed) || (compare(most, high) == 0 && a.upper_closed);
  const bool zeroth = n.exact && *n.exact == 0;  // x^0 is 1 for every x
  Extent r = extent_between(magnitude_power(least, n, Rounding::Downward), least_closed || zeroth,
                            magnitude_power(most, n, Rounding::Upward), most_closed || zeroth, a.without_value);
  if (n.odd && sign(a.lower) < 0) {
    // An odd power keeps signs.
    if (sign(a.upper) <= 0) {
      r = extent_negated(r);
    } else {
      r = extent_between(opposite(magnitude_power(low, n, Rounding::Upward)), a.lower_closed,
                         magnitude_power(high, n, Rounding::Upward), a.upper_closed, a.without_value);
    }
  }
  return n.negative ? extent_reciprocal(r) : r;
}

// x^p over the values of a base and an exponent that is not certainly one
// integer. A base certainly at or above 0 gives x^p over both ranges, from
// the corners of the box (x^p is monotone in each of x and p); 0 to a power
// certainly negative has none. Below 0 only an integer power has a real
// value: a base certainly negative beside an exponent certainly no integer
// has none, and one that may be negative is read over its values from 0 up;
// beside an exponent that may be an integer nothing is known of the power.
Extent extent_real_power(Extent base, const Extent& exponent) {
  const bool without_value = base.without_value || exponent.without_value;
  const Extent anything{Wide{-INFINITY, 0}, Wide{INFINITY, 0}, without_value};
  const double p_low = to_double(exponent.lower, Rounding::Downward);
  const double p_high = to_double(exponent.upper, Rounding::Upward);
  const bool no_integer = std::isfinite(p_low) && std::isfinite(p_high) && std::ceil(p_low) > p_high;
  if (sign(base.lower) < 0) {
    if (!no_integer) return anything;
    if (sign(base.upper) < 0) return {Wide{}, Wide{}, true};
    // 0 lies inside the base's range, or is its closed upper end.
    base.lower = Wide{};
    base.lower_closed = sign(base.upper) > 0 || base.upper_closed;
  }
  if (sign(base.upper) == 0 && p_high < 0) return {Wide{}, Wide{}, true};
  // The ends lie at corners of the box; one is reached at a corner whose two
  // ends are, or at a reached base 0 beside a power above 0 (0^p = 0 for
  // every p > 0, which the exponent's range holds near that end).
  std::array<Corner, 4> corners{};
  std::size_t count = 0;
  for (auto [x, x_closed] : {std::pair{base.lower, base.lower_closed}, std::pair{base.upper, base.upper_closed}}) {
    for (auto [p, p_closed] : {std::pair{p_low, exponent.lower_closed}, std::pair{p_high, exponent.upper_closed}}) {
      const bool reached = (x_closed && p_closed) || (x_closed && sign(x) == 0 && p > 0);
      corners[count++] = {wide_real_power(x, p, Rounding::Downward), wide_real_power(x, p, Rounding::Upward), reached};
    }
  }
  return extent_of_corners(corners, without_value);
}

// The root of a sum, over the values where the sum is not negative: none
// when every value is below 0, an upper end at 0 it only approaches too.
Extent extent_root(const Extent& total) {
  if (sign(total.upper) < 0 || (sign(total.upper) == 0 && !total.upper_closed)) return {Wide{}, Wide{}, true};
  // A sum from below 0 up to 0 or above passes through 0.
  const bool lower_closed = sign(total.lower) < 0 || total.lower_closed;
  return extent_between(wide_root(larger(total.lower, Wide{}), Rounding::Downward), lower_closed,
                        wide_root(total.upper, Rounding::Upward), total.upper_closed, total.without_value);
}

// The extent of a node from its operands' extents (and, for a power, its
// exponent when that is certainly one integer); a node the reader cannot
// evaluate (an operation it does not know, a wrong operand count) is a leaf
// of its own, though a part without a value leaves it without one.
Extent node_extent(std::string_view op, const std::vector<Extent>& operands,
                   const std::optional<IntegerExponent>& exponent) {
  Extent leaf = kMagnitudes;
  for (const Extent& e : operands) leaf.without_value = leaf.without_value || e.without_value;
  if (op == kAddBoundsOp || op == kRootSumSquaresOp) {
    Extent total = extent_of({0, 0});
    for (const Extent& e : operands) total = extent_sum(total, e);
    return op == kAddBoundsOp ? total : extent_root(total);
  }
  if (op == kMaxBoundsOp && !operands.empty()) {
    // The largest value reaches its upper end when some operand whose upper
    // end it is reaches it; its lower end, when each operand whose lower end
    // it is reaches it (the others may lie below).
    Extent top = operands.front();
    for (const Extent& e : operands) {
      top = {larger(top.lower, e.lower), larger(top.upper, e.upper), top.without_value || e.without_value};
    }
    top.lower_closed = true;
    top.upper_closed = false;
    for (const Extent& e : operands) {
      if (compare(e.lower, top.lower) == 0) top.lower_closed = top.lower_closed && e.lower_closed;
      if (compare(e.upper, top.upper) == 0) top.upper_closed = top.upper_closed || e.upper_closed;
    }
    return extent_between(top.lower, top.lower_closed, top.upper, top.upper_closed, top.without_value);
  }
  if (op == kNegateOp && operands.size() == 1) return extent_negated(operands.front());
  if (operands.size() != 2) return leaf;
  if (op == kMultiplyBoundsOp) return extent_product(operands[0], operands[1]);
  if (op == kDivideBoundsOp) return extent_product(operands[0], extent_reciprocal(operands[1]));
  if (op == kPowerBoundOp) {
    return exponent ? extent_power(operands[0], *exponent) : extent_real_power(operands[0], operands[1]);
  }
  return leaf;
}

// An exponent certainly one integer, however it is written: a number or a
// "Constant" (an integer beyond 64 bits by its text, beside the double
// nearest it), each perhaps stated as {"value": n}, or a part numbers alone
// make whose range is one integral double. Nothing for any other exponent.
std::optional<IntegerExponent> integer_exponent(const json::Value& v, std::optional<NumericRange> range) {
  constexpr double kTwoTo64 = 18446744073709551616.0;
  const json::Value* stated = stated_expression(v);
  const json::Object* object = stated ? stated->if_object() : nullptr;
  if (object && ir::operation_of(*object) == kConstantOp) {
    if (std::optional<ir::WrittenInteger> written = ir::written_integer_beyond_value(*object)) {
      const NumericRange r = *numeric_range(*stated);
      const bool negative = r.upper < 0;
      return IntegerExponent{negative, written->odd, std::nullopt, std::fabs(negative ? r.upper : r.lower),
                             std::fabs(negative ? r.lower : r.upper)};
    }
  }
  if (std::optional<std::pair<double, double>> parts = stated ? exact_parts(*stated) : std::nullopt) {
    if (std::trunc(parts->first) == parts->first && std::fabs(parts->first) < kTwoTo64) {
      const bool negative = parts->first < 0;
      const double high = std::fabs(parts->first);
      const double low = negative ? -parts->second : parts->second;
      // Unsigned arithmetic wraps, so adding a negative low part subtracts it.
      const std::uint64_t n =
          static_cast<std::uint64_t>(high) + static_cast<std::uint64_t>(static_cast<std::int64_t>(low));
      return IntegerExponent{negative, n % 2 == 1, n, static_cast<double>(n), static_cast<double>(n)};
    }
  }
  if (!range || range->lower != range->upper || std::trunc(range->lower) != range->lower) return std::nullopt;
  const bool negative = range->lower < 0;
  const double n = std::fabs(range->lower);
  // Past 2^64 a double is even, as every one at or above 2^53 is.
  if (n >= kTwoTo64) return IntegerExponent{negative, false, std::nullopt, n, n};
  const auto exact = static_cast<std::uint64_t>(n);
  return IntegerExponent{negative, exact % 2 == 1, exact, n, n};
}

// What reading a bound expression as numbers gives: its range when numbers
// alone make it and binary64 holds each step (ends past binary64 kept
// infinite), its size when numbers alone make it, and whether it divides by
// a range holding 0 (a divisor that underflows to 0, an exact zero) or holds
// a "Constant" whose value is null; and, symbols or not, its extent.
struct Reading {
  std::optional<NumericRange> range;
  std::optional<Size> size;
  bool unenclosed = false;
  Extent extent = kMagnitudes;
  bool symbolic = true;  // some leaf is none the reader evaluates
};

// Whether a part made of numbers alone has a value past binary64: its size
// does not fit, nor does its range (a sum of terms of both signs may fit
// where the sum of their sizes does not).
bool too_large(const Reading& r) { return r.size && !finite_size(*r.size) && !(r.range && finite_range(*r.range)); }

// A step that computed to `r`; a NaN end has no range.
std::optional<NumericRange> computed(NumericRange r) {
  if (std::isnan(r.lower) || std::isnan(r.upper)) return std::nullopt;
  return r;
}

// A part made of numbers alone that divides by a range holding 0.
const Reading kNoReciprocal{std::nullopt, std::nullopt, true};

// A part made of numbers alone that has no real value: the root of a sum
// that may be negative.
const Reading kNoReal{std::nullopt, std::nullopt, true};

// A size as a double not below it; infinity past binary64.
double size_upward(Size a) {
  if (infinite(a) || !finite_size(a)) return INFINITY;
  // Below the normal range ldexp may round: one step up covers it.
  const double value = std::ldexp(a.mantissa, static_cast<int>(std::max<std::int64_t>(a.exponent, -2000)));
  if (value == 0.0 && a.mantissa != 0.0) return std::numeric_limits<double>::denorm_min();
  return std::nextafter(value, INFINITY);
}

// The range of the root of a non-negative sum of squares, each end rounded
// outward. Squares past binary64 leave the sum's upper end infinite though
// the root fits: that end then comes from the root's size.
NumericRange root_range(NumericRange total, Size root) {
  const double upper = std::isfinite(total.upper) ? interval::sqrt_up(total.upper) : size_upward(root);
  return {interval::sqrt_down(total.lower), upper};
}

Reading read_numbers(const json::Value& v) {
  if (std::optional<NumericRange> r = numeric_range(v)) return {r, size_of(magnitude_upward(*r)), false, extent_of(*r), false};
  const json::Object* object = v.if_object();
  if (!object) return {};
  const std::string_view op = ir::operation_of(*object);
  if (op == kConstantOp) {
    // A fold that overflowed leaves a null value, of which nothing is known.
    const json::Value* value = object->find(kValue);
    return {std::nullopt, std::nullopt, !value || value->is_null(), Extent{}, false};
  }
  // An operand written {"value": e} is e, as a stated member is.
  if (!object->find(kOp)) {
    const json::Value* stated = stated_expression(v);
    return stated ? read_numbers(*stated) : Reading{};
  }
  const json::Value* args_member = object->find(kArgs);
  const json::Array* args = args_member ? args_member->if_array() : nullptr;
  if (!args) return {};
  std::vector<Reading> operands;
  operands.reserve(args->size());
  std::vector<Extent> extents;
  extents.reserve(args->size());
  bool unenclosed = false;
  bool numbers_alone = true;  // each operand has a size
  bool ranged = true;         // each operand has a range
  bool symbolic = false;
  for (const json::Value& a : *args) {
    operands.push_back(read_numbers(a));
    extents.push_back(operands.back().extent);
    symbolic = symbolic || operands.back().symbolic;
    unenclosed = unenclosed || operands.back().unenclosed;
    numbers_alone = numbers_alone && operands.back().size.has_value();
    ranged = ranged && operands.back().range.has_value();
  }
  std::optional<IntegerExponent> exponent;
  if (op == kPowerBoundOp && operands.size() == 2) exponent = integer_exponent((*args)[1], operands[1].range);
  const Extent extent = node_extent(op, extents, exponent);
  extents.clear();
  auto with_extent = [&](Reading r) {
    r.extent = extent;
    r.symbolic = symbolic;
    return r;
  };
  const bool evaluable = op == kAddBoundsOp || op == kMultiplyBoundsOp || op == kDivideBoundsOp ||
                         op == kMaxBoundsOp || op == kNegateOp || op == kPowerBoundOp || op == kRootSumSquaresOp;
  // A node that numbers do not make, or that cannot be read (a wrong operand
  // count, a fractional exponent): each operand made of numbers alone is a
  // whole part of its own.
  auto parts_apart = [&]() {
    for (const Reading& r : operands) unenclosed = unenclosed || too_large(r);
    return Reading{std::nullopt, std::nullopt, unenclosed};
  };
  if (op == kRootSumSquaresOp && !numbers_alone) {
    // A symbolic square beside a number that may be negative may leave the
    // sum negative.
    for (const Reading& r : operands) {
      if (r.range && !(r.range->lower >= 0)) return with_extent(kNoReal);
    }
  }
  // A divisor that numbers alone make and whose range holds 0 divides by a
  // range holding 0, whatever the dividend.
  if (op == kDivideBoundsOp && operands.size() == 2 && !operands[1].symbolic && operands[1].range &&
      holds_zero(*operands[1].range)) {
    return with_extent(kNoReciprocal);
  }
  if (!evaluable || !numbers_alone) return with_extent(parts_apart());
  auto range_of = [&](std::size_t i) { return *operands[i].range; };
  Reading result;
  if (op == kPowerBoundOp && exponent && exponent->exact && operands.size() == 2) {
    if (!exponent->negative) {
      result.size = size_power(*operands[0].size, *exponent->exact);
      if (ranged) result.range = computed(integer_power(range_of(0), *exponent->exact));
    } else if (!operands[0].range) {
      return with_extent(parts_apart());
    } else {
      NumericRange r = integer_power(range_of(0), *exponent->exact);
      if (holds_zero(r)) return with_extent(kNoReciprocal);
      result.range = computed(reciprocal(r));
      result.size = size_quotient(size_of(1.0), size_of(magnitude_downward(r)));
    }
  } else if (op == kPowerBoundOp && operands.size() == 2) {
    // Any other power of numbers: its range is its extent, its size the
    // larger magnitude of the two ends, each rounded outward.
    if (extent.without_value) return with_extent(kNoReal);
    result.range = NumericRange{to_double(extent.lower, Rounding::Downward), to_double(extent.upper, Rounding::Upward)};
    const Wide most = larger(magnitude(extent.lower), magnitude(extent.upper));
    result.size = unbounded(most) ? Size{INFINITY, 0} : Size{most.mantissa, most.exponent};
  } else if (op == kAddBoundsOp) {
    NumericRange total{0, 0};
    Size size;
    for (const Reading& r : operands) {
      if (ranged) total = sum(total, *r.range);
      size = size_sum(size, *r.size);
    }
    result.size = size;
    if (ranged) result.range = computed(total);
  } else if (op == kMultiplyBoundsOp && operands.size() == 2) {
    result.size = size_product(*operands[0].size, *operands[1].size);
    if (ranged) result.range = computed(product(range_of(0), range_of(1)));
  } else if (op == kDivideBoundsOp && operands.size() == 2) {
    // The divisor's smallest magnitude comes from its range.
    if (!operands[1].range) return with_extent(parts_apart());
    if (holds_zero(range_of(1))) return with_extent(kNoReciprocal);
    result.size = size_quotient(*operands[0].size, size_of(magnitude_downward(range_of(1))));
    if (ranged) result.range = computed(product(range_of(0), reciprocal(range_of(1))));
  } else if (op == kMaxBoundsOp && !operands.empty()) {
    Size largest;
    for (const Reading& r : operands) largest = size_below(largest, *r.size) ? *r.size : largest;
    result.size = largest;
    if (ranged) {
      NumericRange top = range_of(0);
      for (const Reading& r : operands) top = {std::fmax(top.lower, r.range->lower), std::fmax(top.upper, r.range->upper)};
      result.range = computed(top);
    }
  } else if (op == kNegateOp && operands.size() == 1) {
    result.size = operands.front().size;
    if (ranged) result.range = computed(negated(range_of(0)));
  } else if (op == kRootSumSquaresOp) {
    // The square root of the sum of its operands (the squares). A sum that
    // may be negative has no real root, and one whose sign no range tells
    // may be negative: such a part bounds nothing.
    NumericRange total{0, 0};
    Size size;
    for (const Reading& r : operands) {
      if (ranged) total = sum(total, *r.range);
      size = size_sum(size, *r.size);
    }
    if (!ranged || std::isnan(total.lower) || total.lower < 0) return with_extent(kNoReal);
    result.size = size_root(size);
    result.range = root_range(total, *result.size);
  } else {
    return with_extent(parts_apart());
  }
  result.unenclosed = unenclosed;
  return with_extent(result);
}

}  // namespace

json::Value number(double x) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!std::isfinite(x)) return json::Value();
  // An integer at or beyond 2^63 would saturate below the value; -2^63 is
  // the one such value a signed integer holds.
  if (std::fabs(x) >= kTwoTo63 && x != -kTwoTo63) return json::Value(x);
  return json::Value(ir::integral_number(json::Number::from_double(x)));
}

std::optional<double> numeric(const json::Value& v) {
  if (const json::Number* n = v.if_number()) return finite(n->to_double());
  return constant_value(v);
}

std::optional<NumericRange> numeric_range(const json::Value& v) {
  std::optional<std::pair<double, double>> parts = exact_parts(v);
  if (!parts) return std::nullopt;
  // An integer beyond 64 bits kept by its text lies on one side of its value.
  const json::Object* object = v.if_object();
  if (std::optional<ir::WrittenInteger> written = object ? ir::written_integer_beyond_value(*object) : std::nullopt) {
    return range_of_parts({parts->first, static_cast<double>(written->side)});
  }
  return range_of_parts(*parts);
}

std::optional<std::pair<double, double>> exact_parts(const json::Value& v) {
  const json::Number* n = number_of(v);
  if (!n) return std::nullopt;
  if (!n->is_integer()) {
    const double x = n->as_double_exact();
    if (!std::isfinite(x)) return std::nullopt;
    return std::pair<double, double>{x, 0.0};
  }
  return integer_parts(*n);
}

std::optional<NumericRange> evaluate(const json::Value& v) { return read_numbers(v).range; }

namespace {

// Whether a bound that symbols help make is certainly no magnitude: every
// value it may take is below 0 (its upper end below 0, or at 0 and never
// reached), or it certainly has none.
bool symbolic_non_magnitude(const Reading& r) {
  const Extent& e = r.extent;
  return r.symbolic && (e.without_value || sign(e.upper) < 0 || (sign(e.upper) == 0 && !e.upper_closed));
}

// Whether a bound that symbols help make certainly has no value, or has
// only values past binary64, as 2 · max(1e308, eps) has, and as the largest
// double plus 1/(1 + eps) has, whose lower end is never reached.
bool symbolic_unenclosed(const Reading& r) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  const Extent& e = r.extent;
  const int above = compare(e.lower, wide_of(kLargest));
  const int below = compare(e.upper, wide_of(-kLargest));
  return r.symbolic && (e.without_value || above > 0 || (above == 0 && !e.lower_closed) || below < 0 ||
                        (below == 0 && !e.upper_closed));
}

bool unenclosed(const Reading& r) { return r.unenclosed || too_large(r) || symbolic_unenclosed(r); }

}  // namespace

std::optional<NumericRange> extent(const json::Value& v) {
  const Reading r = read_numbers(v);
  if (r.extent.without_value) return std::nullopt;
  return NumericRange{to_double(r.extent.lower, Rounding::Downward), to_double(r.extent.upper, Rounding::Upward)};
}

bool holds_unenclosed_part(const json::Value& v) { return unenclosed(read_numbers(v)); }

const json::Value* stated_expression(const json::Value& member) {
  const json::Value* at = &member;
  for (;;) {
    if (at->is_number()) return at;
    const json::Object* object = at->if_object();
    if (!object) return nullptr;
    const json::Value* op = object->find(kOp);
    if (op) return op->is_string() ? at : nullptr;
    at = object->find(kValue);
    if (!at) return nullptr;
  }
}

ExactReading read_exact_value(const json::Value& member) {
  const json::Value* stated = stated_expression(member);
  if (!stated) return {};
  const Reading r = read_numbers(*stated);
  if (unenclosed(r)) return {std::nullopt, true};
  return {r.range, false};
}

bool is_magnitude(const json::Value& v) {
  if (!v.is_number()) {
    const json::Object* object = v.if_object();
    const json::Value* op = object ? object->find(kOp) : nullptr;
    if (!op || !op->is_string()) return false;
  }
  return !is_negative(v);
}

bool is_negative(const json::Value& v) {
  const Reading r = read_numbers(v);
  return (r.range && r.range->lower < 0) || symbolic_non_magnitude(r);
}

json::Value constant(double x) {
  json::Object object;
  object.insert_or_assign(std::string(kOp), json::Value(kConstantOp));
  object.insert_or_assign(std::string(kValue), number(x));
  return object;
}

std::optional<double> constant_value(const json::Value& v) {
  std::optional<double> value = ir::constant_value(v);
  return value ? finite(*value) : std::nullopt;
}

json::Value add(json::Array terms, Rounding rounding) {
  json::Array operands;
  double total = 0.0;
  for (json::Value& term : terms) {
    if (term.is_null()) continue;
    if (std::optional<NumericRange> value = numeric_range(term)) {
      total = rounding == Rounding::Upward ? interval::add_up(total, value->upper)
                                           : interval::add_down(total, value->lower);
      continue;
    }
    if (has_op(term, kAddBoundsOp)) {
      json::Value* args = term.as_object().find(kArgs);
      if (args && args->is_array()) {
        for (json::Value& arg : args->as_array()) operands.push_back(std::move(arg));
      }
      continue;
    }
    operands.push_back(std::move(term));
  }
  // A NaN total compares unequal to 0 and is kept, as null.
  if (total != 0.0 || operands.empty()) operands.push_back(constant(total));
  if (operands.size() == 1) return std::move(operands.front());
  return node(kAddBoundsOp, std::move(operands));
}

json::Value mul(json::Value a, json::Value b, Rounding rounding) {
  a = as_operand(std::move(a));
  b = as_operand(std::move(b));
  std::optional<NumericRange> x = numeric_range(a);
  std::optional<NumericRange> y = numeric_range(b);
  if ((x && x->exactly(0.0)) || (y && y->exactly(0.0))) return constant(0.0);
  if (x && x->exactly(1.0)) return b;
  if (y && y->exactly(1.0)) return a;
  if (x && y) {
    NumericRange p = product(*x, *y);
    return constant(rounding == Rounding::Upward ? p.upper : p.lower);
  }
  return binary(kMultiplyBoundsOp, std::move(a), std::move(b));
}

json::Value divide(json::Value a, json::Value b) {
  a = as_operand(std::move(a));
  b = as_operand(std::move(b));
  std::optional<NumericRange> denominator = numeric_range(b);
  if (denominator && denominator->exactly(0.0)) refuse(kDenominatorMayCrossZero);
  return binary(kDivideBoundsOp, std::move(a), std::move(b));
}

json::Value power(json::Value base, std::int64_t n) {
  if (n == 0) return constant(1.0);
  if (n == 1) return base;
  json::Object exponent;
  exponent.insert_or_assign(std::string(kOp), json::Value(kConstantOp));
  exponent.insert_or_assign(std::string(kValue), json::Value(static_cast<long long>(n)));
  return binary(kPowerBoundOp, std::move(base), std::move(exponent));
}

double reciprocal_away_from_zero(NumericRange c) {
  NumericRange r = reciprocal(c);
  return c.lower > 0 ? r.upper : r.lower;
}

double magnitude_upward(NumericRange r) { return std::fmax(std::fabs(r.lower), std::fabs(r.upper)); }

double magnitude_downward(NumericRange r) {
  return holds_zero(r) ? 0.0 : std::fmin(std::fabs(r.lower), std::fabs(r.upper));
}

std::string stable_id(std::string_view prefix, const json::Value& v) {
  return stable_id_of_text(prefix, json::to_compact(v));
}

std::string stable_id_of_text(std::string_view prefix, std::string_view compact_text) {
  std::string id(prefix);
  id += kIdSeparator;
  id += digest::sha256_hex(compact_text).substr(0, kIdDigits);
  return id;
}

}  // namespace quorlin::error_semantics
