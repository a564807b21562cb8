// Enclosures of real functions over closed intervals of doubles, every end
// rounded outward by the directed rounding (directed_rounding.h) and MPFR's
// correctly rounded elementary functions (elementary.h): the arithmetic the
// rounding-error bound is computed in, so that no number folded into it lies
// below the truth, and the enclosures of sine, cosine and the hyperbolic
// cosine the enclosed evaluation of expressions takes too.
//
// An enclosure that cannot be given (a divisor or a logarithm's operand that
// reaches 0, an end beyond the doubles) is NaN at both ends; every operation
// passes a NaN enclosure on, and `is_valid` tells it apart.
#pragma once

#include "analysis/evidence.h"

namespace quorlin::interval {

using analysis::Interval;

// The doubles around pi: the double nearest pi lies below it.
inline constexpr double kPiBelow = 0x1.921fb54442d18p+1;
inline constexpr double kPiAbove = 0x1.921fb54442d19p+1;

Interval point(double value);
Interval invalid_interval();
// Finite ends, lower not above upper.
bool is_valid(const Interval& x);
// The largest magnitude, rounded up (0 for [0, 0]).
double magnitude(const Interval& x);
// The smallest magnitude: 0 when the interval holds 0.
double mignitude(const Interval& x);
bool contains_zero(const Interval& x);
Interval hull(const Interval& a, const Interval& b);
// [-m, m] for a magnitude m.
Interval symmetric(double m);

Interval add(const Interval& a, const Interval& b);
Interval subtract(const Interval& a, const Interval& b);
Interval negate(const Interval& a);
Interval multiply(const Interval& a, const Interval& b);
// Invalid when the divisor holds 0.
Interval divide(const Interval& a, const Interval& b);
Interval square(const Interval& a);
// a^k for an integer k; invalid for a negative k when a holds 0.
Interval integer_power(const Interval& a, long long k);
// Invalid where the operand reaches below 0.
Interval square_root(const Interval& a);

// The functions of one operand enclosed with their first and second
// derivatives.
enum class Function { Exp, Log, Log1p, Expm1, Sqrt, Sin, Cos, Sinh, Cosh, Tanh };

// f over the interval; invalid outside f's domain (log at 0 or below, log1p
// at -1 or below, sqrt below 0).
Interval apply(Function f, const Interval& x);
Interval first_derivative(Function f, const Interval& x);
Interval second_derivative(Function f, const Interval& x);

// Sine or cosine over the interval: the values at its ends widened to 1 (or
// -1) wherever a maximum (minimum) may lie within it, and never farther than
// the interval's width from the value at its lower end, since neither
// function moves faster than that; within [-1, 1].
Interval sine(const Interval& x);
Interval cosine(const Interval& x);
// The hyperbolic cosine: 1 at 0, rising on either side.
Interval hyperbolic_cosine(const Interval& x);

}  // namespace quorlin::interval
