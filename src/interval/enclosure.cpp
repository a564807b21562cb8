/*
 * Builds guaranteed enclosures from two sources, directed rounding for arithmetic and MPFR bounds
 * for elementary functions, taking a lower end rounded down and an upper end rounded up. Monotone
 * functions need just their two ends; sine, cosine and the hyperbolic cosine also account for
 * extrema inside the interval. `apply` picks the method for a function, and the two derivative
 * functions compose `apply` with the interval arithmetic. Failure travels as NaN ends instead of
 * exceptions, so a chain of calls can be tested once at its end. No state is kept between calls.
 */
#include "interval/enclosure.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "interval/directed_rounding.h"
#include "interval/elementary.h"

namespace quorlin::interval {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double down(Elementary f, double x) { return elementary(f, x, Rounding::Down); }
double up(Elementary f, double x) { return elementary(f, x, Rounding::Up); }

// The gate most results pass through: an infinite, NaN or reversed pair becomes the NaN enclosure.
// For exp over [0, 1000] the upper end overflows to infinity, so the answer is invalid, not
// half-open.
Interval checked(double lower, double upper) {
  Interval out{lower, upper};
  return is_valid(out) ? out : invalid_interval();
}

// A function that rises over the whole interval.
Interval rising(Elementary f, const Interval& x) { return checked(down(f, x.lower), up(f, x.upper)); }

// The multiple c·pi as an interval, for an exact double c.
Interval multiple_of_pi(double c) {
  // A negative c swaps the two doubles around pi: for c = -1 the lower end is -kPiAbove and the
  // upper end -kPiBelow.
  if (c >= 0) return {multiply_down(c, kPiBelow), multiply_up(c, kPiAbove)};
  return {multiply_down(c, kPiAbove), multiply_up(c, kPiBelow)};
}

// Closed intervals: sharing a single end counts as meeting, which errs toward widening.
bool meets(const Interval& a, const Interval& b) { return a.lower <= b.upper && b.lower <= a.upper; }

// Beyond this width, or this far from 0, the extrema within an interval are
// not looked for: the width alone bounds sine and cosine there.
constexpr double kWidestExtremaSearch = 6.0;
// Up to here k stays near 3.2e14, below 2^52, so k, k + 0.5 and the loop's step of 1 are exact
// doubles. The enclosure of a multiple of pi is then about 0.14 wide, still well short of the
// spacing of extrema.
constexpr double kFarthestExtremaSearch = 1e15;

// sin or cos over [a, b]. Neither moves by more than b - a from its value at
// a; where the interval is narrow and near enough for its multiples of pi to
// be told, the values at both ends, widened to ±1 wherever an extremum (c·pi
// with c = k for cos, k + 1/2 for sin) may lie within, bound it too, and the
// enclosure is the meet of the two.
Interval trigonometric(bool sine, const Interval& x) {
  if (!is_valid(x)) return invalid_interval();
  const Elementary f = sine ? Elementary::Sin : Elementary::Cos;
  const Interval at_lower = elementary_bounds(f, x.lower);
  const double width = add_up(x.upper, -x.lower);
  // This enclosure holds at any distance from 0. A single point far out has width 0 and keeps
  // MPFR's tight bounds, while a width above 6 always clamps to [-1, 1].
  Interval out{std::max(-1.0, add_down(at_lower.lower, -width)), std::min(1.0, add_up(at_lower.upper, width))};
  // The width is rounded to nearest here, which is harmless: it only chooses the route, and both
  // routes enclose the function.
  if (x.upper - x.lower > kWidestExtremaSearch || std::fabs(x.lower) > kFarthestExtremaSearch ||
      std::fabs(x.upper) > kFarthestExtremaSearch) {
    return out;
  }
  const Interval at_upper = elementary_bounds(f, x.upper);
  Interval ends{std::min(at_lower.lower, at_upper.lower), std::max(at_lower.upper, at_upper.upper)};
  // The margin of 2 on either side covers the half step of sine and the rounding of the quotient.
  // Extra candidates cost only a failed `meets`.
  const double first = std::floor(x.lower / kPiBelow) - 2.0;
  const double last = std::ceil(x.upper / kPiBelow) + 2.0;
  for (double k = first; k <= last; k += 1.0) {
    if (!meets(multiple_of_pi(sine ? k + 0.5 : k), x)) continue;
    const bool even = std::fmod(std::fabs(k), 2.0) == 0.0;
    // Even k is a maximum and odd k a minimum, for both functions. Sine over [1, 2] meets k = 0
    // (pi/2, about 1.571), so its upper end becomes 1 while the lower stays sin 1, about 0.841.
    if (even) {
      ends.upper = 1.0;
    } else {
      ends.lower = -1.0;
    }
  }
  // Both enclosures contain the true range, so their intersection does too and cannot be empty.
  out.lower = std::max(out.lower, ends.lower);
  out.upper = std::min(out.upper, ends.upper);
  return out;
}

}  // namespace

Interval hyperbolic_cosine(const Interval& x) {
  if (!is_valid(x)) return invalid_interval();
  // The function is even and grows away from 0, so the larger end value bounds it above. Over [-2,
  // 1] that is cosh 2, about 3.762, with 1 below because 0 lies within.
  const double high = std::max(up(Elementary::Cosh, x.lower), up(Elementary::Cosh, x.upper));
  double low = 1.0;
  if (x.lower > 0) low = down(Elementary::Cosh, x.lower);
  if (x.upper < 0) low = down(Elementary::Cosh, x.upper);
  return checked(low, high);
}

Interval sine(const Interval& x) { return trigonometric(true, x); }
Interval cosine(const Interval& x) { return trigonometric(false, x); }

Interval point(double value) { return {value, value}; }
Interval invalid_interval() { return {kNaN, kNaN}; }

bool is_valid(const Interval& x) {
  return std::isfinite(x.lower) && std::isfinite(x.upper) && x.lower <= x.upper;
}

double magnitude(const Interval& x) { return std::max(std::fabs(x.lower), std::fabs(x.upper)); }

// NaN ends fail the zero test, so an invalid enclosure yields NaN here, not 0.
double mignitude(const Interval& x) {
  if (contains_zero(x)) return 0.0;
  return std::min(std::fabs(x.lower), std::fabs(x.upper));
}

bool contains_zero(const Interval& x) { return x.lower <= 0.0 && 0.0 <= x.upper; }

Interval hull(const Interval& a, const Interval& b) {
  // Tested first because std::min and std::max can drop a NaN operand and return an end that looks
  // valid.
  if (!is_valid(a) || !is_valid(b)) return invalid_interval();
  return {std::min(a.lower, b.lower), std::max(a.upper, b.upper)};
}

// A negative, infinite or NaN m gives the invalid enclosure.
Interval symmetric(double m) { return checked(-m, m); }

Interval add(const Interval& a, const Interval& b) {
  return checked(add_down(a.lower, b.lower), add_up(a.upper, b.upper));
}

// The operands are treated as unrelated: [0, 1] minus itself is [-1, 1], not 0.
Interval subtract(const Interval& a, const Interval& b) { return add(a, negate(b)); }

// Flipping a sign is exact, so nothing is rounded; the ends trade places to stay in order.
Interval negate(const Interval& a) { return {-a.upper, -a.lower}; }

Interval multiply(const Interval& a, const Interval& b) {
  if (!is_valid(a) || !is_valid(b)) return invalid_interval();
  const double ends[2][2] = {{a.lower, a.upper}, {b.lower, b.upper}};
  double lower = kInfinity, upper = -kInfinity;
  for (double left : ends[0]) {
    for (double right : ends[1]) {
      lower = std::min(lower, multiply_down(left, right));
      upper = std::max(upper, multiply_up(left, right));
    }
  }
  return checked(lower, upper);
}

// With 0 excluded the divisor keeps one sign, so the extreme quotients lie at the corners.
Interval divide(const Interval& a, const Interval& b) {
  if (!is_valid(a) || !is_valid(b) || contains_zero(b)) return invalid_interval();
  double lower = kInfinity, upper = -kInfinity;
  for (double left : {a.lower, a.upper}) {
    for (double right : {b.lower, b.upper}) {
      lower = std::min(lower, divide_down(left, right));
      upper = std::max(upper, divide_up(left, right));
    }
  }
  return checked(lower, upper);
}

// Tighter than multiplying a by itself: [-1, 2] gives [0, 4], where `multiply` would give [-2, 4].
Interval square(const Interval& a) {
  if (!is_valid(a)) return invalid_interval();
  const double high = std::max(multiply_up(a.lower, a.lower), multiply_up(a.upper, a.upper));
  const double low = contains_zero(a) ? 0.0
                                      : std::min(multiply_down(a.lower, a.lower),
                                                 multiply_down(a.upper, a.upper));
  return checked(low, high);
}

Interval integer_power(const Interval& a, long long k) {
  if (!is_valid(a)) return invalid_interval();
  if (k < 0) {
    const Interval power = divide(point(1.0), integer_power(a, -k));
    // Retrying cannot help when a holds 0, since 1/a is invalid as well. Otherwise the retry
    // matters: for a = 2 and k = -1074, 2^1074 overflows but (1/2)^1074 is still a double.
    if (is_valid(power) || contains_zero(a)) return power;
    // a^-k passes the largest double while its reciprocal does not: (1/a)^-k.
    return integer_power(divide(point(1.0), a), -k);
  }
  Interval result = point(1.0);
  Interval base = a;
  // Square and multiply: even powers through `square`, which knows their
  // sign, so that x^2, x^4 ... stay at or above 0.
  while (k > 0) {
    // For k = 5 (binary 101) the result takes a, skips a^2, then takes a^4. For k = 0 the loop
    // never runs and the result is [1, 1], even if a holds 0.
    if (k & 1) result = multiply(result, base);
    k >>= 1;
    if (k > 0) base = square(base);
  }
  return result;
}

Interval square_root(const Interval& a) {
  if (!is_valid(a) || a.lower < 0) return invalid_interval();
  return {sqrt_down(a.lower), sqrt_up(a.upper)};
}

Interval apply(Function f, const Interval& x) {
  if (!is_valid(x)) return invalid_interval();
  switch (f) {
    case Function::Exp: return rising(Elementary::Exp, x);
    case Function::Log:
      if (x.lower <= 0) return invalid_interval();
      return rising(Elementary::Log, x);
    case Function::Log1p:
      if (x.lower <= -1) return invalid_interval();
      return rising(Elementary::Log1p, x);
    case Function::Expm1: return rising(Elementary::Expm1, x);
    case Function::Sqrt: return square_root(x);
    case Function::Sin: return trigonometric(true, x);
    case Function::Cos: return trigonometric(false, x);
    case Function::Sinh: return rising(Elementary::Sinh, x);
    case Function::Cosh: return hyperbolic_cosine(x);
    case Function::Tanh: return rising(Elementary::Tanh, x);
  }
  return invalid_interval();
}

Interval first_derivative(Function f, const Interval& x) {
  switch (f) {
    case Function::Exp:
    case Function::Expm1: return apply(Function::Exp, x);
    case Function::Log: return divide(point(1.0), x);
    case Function::Log1p: return divide(point(1.0), add(point(1.0), x));
    // Over [0, 4] the root is [0, 2], which holds 0, so the derivative is invalid although the
    // function itself is enclosed.
    case Function::Sqrt: return divide(point(0.5), square_root(x));
    case Function::Sin: return apply(Function::Cos, x);
    case Function::Cos: return negate(apply(Function::Sin, x));
    case Function::Sinh: return apply(Function::Cosh, x);
    case Function::Cosh: return apply(Function::Sinh, x);
    case Function::Tanh: {
      const Interval t = apply(Function::Tanh, x);
      // `square` keeps t^2 at or above 0, so the upper end cannot pass 1.
      return subtract(point(1.0), square(t));
    }
  }
  return invalid_interval();
}

Interval second_derivative(Function f, const Interval& x) {
  switch (f) {
    case Function::Exp:
    case Function::Expm1: return apply(Function::Exp, x);
    case Function::Log: return negate(divide(point(1.0), square(x)));
    case Function::Log1p: return negate(divide(point(1.0), square(add(point(1.0), x))));
    // At x = 4 this is -(0.25 / (4 · 2)) = -0.03125.
    case Function::Sqrt: return negate(divide(point(0.25), multiply(x, square_root(x))));
    case Function::Sin: return negate(apply(Function::Sin, x));
    case Function::Cos: return negate(apply(Function::Cos, x));
    case Function::Sinh: return apply(Function::Sinh, x);
    case Function::Cosh: return apply(Function::Cosh, x);
    case Function::Tanh: {
      const Interval t = apply(Function::Tanh, x);
      // t enters twice as if independent, so the enclosure may be wider than the true range but
      // still contains it.
      return multiply(multiply(point(-2.0), t), subtract(point(1.0), square(t)));
    }
  }
  return invalid_interval();
}

}  // namespace quorlin::interval
