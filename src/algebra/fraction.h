// Quotients of polynomials, the values the normal form is made of, and
// their arithmetic, each product estimated by the budget before it is made.
#pragma once

#include <cstdint>

#include "algebra/budget.h"
#include "algebra/polynomial.h"

namespace quorlin::algebra {

// Thrown where a side holds what the normal form does not read: the
// comparison then proves nothing.
struct Unreadable {};

// A quotient of polynomials, the denominator never zero; settled (below)
// it is in lowest terms when a gcd was within reach, and its denominator's
// leading coefficient is 1.
struct Fraction {
  Polynomial numerator;
  Polynomial denominator;
};

Rational rational(long value);
Rational rational(long numerator, long denominator);

// The arithmetic of quotients in one ring. A quotient's domain is the
// caller's to state: divide and power say nothing of where a divisor
// vanishes.
class Fractions {
 public:
  Fractions(const Ring& ring, Budget& budget) : ring_(ring), budget_(budget) {}

  Fraction constant(const Rational& value) const;
  Fraction of_variable(long index) const;
  Fraction of_polynomial(Polynomial p) const;

  // Lowest terms when a gcd is within reach, a constant denominator folded
  // into the numerator, and the denominator's leading coefficient 1, so
  // that equal quotients are mostly written alike in keys.
  Fraction settle(Fraction f);

  Fraction add(const Fraction& a, const Fraction& b);
  Fraction negate(const Fraction& a);
  Fraction multiply(const Fraction& a, const Fraction& b);
  // a / b; b is not zero (a zero b is Unreadable).
  Fraction divide(const Fraction& a, const Fraction& b);
  Fraction power(const Fraction& base, std::uint64_t exponent);
  // a·d' - b·d: zero exactly when a/d = b/d'.
  Polynomial difference(const Fraction& a, const Fraction& b);

 private:
  const Ring& ring_;
  Budget& budget_;
};

}  // namespace quorlin::algebra
