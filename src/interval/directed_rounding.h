// Double arithmetic rounded in a chosen direction, without touching the
// floating-point environment.
//
// Each operation is computed in the default round-to-nearest; an error-free
// transformation then tells exactly on which side of the true result the
// rounded one lies, and the result steps by one unit toward the requested
// direction only when it lies on the wrong side. An exact result is returned
// as it is, bit for bit (its sign of zero included).
//
// A finite result that overflowed to an infinity is brought back to the
// largest finite double when the direction points away from that infinity.
// With an infinite operand, a zero divisor, a negative square root's operand
// or a NaN the IEEE result is returned unchanged.
#pragma once

namespace quorlin::interval {

// The largest double not above the exact result, and the smallest not below.
double add_down(double a, double b);
double add_up(double a, double b);
double multiply_down(double a, double b);
double multiply_up(double a, double b);
double divide_down(double a, double b);
double divide_up(double a, double b);
double sqrt_down(double a);
double sqrt_up(double a);

}  // namespace quorlin::interval
