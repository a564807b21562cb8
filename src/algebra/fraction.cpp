/*
 * Does arithmetic on quotients of polynomials in one ring, with the budget carrying out the
 * polynomial work. Add, multiply and divide form a raw quotient and hand it to settle, which
 * cancels and rescales it. When both denominators are 1, add and multiply skip that step.
 */
#include "algebra/fraction.h"

#include <utility>

namespace quorlin::algebra {

Rational rational(long value) {
  Rational r;
  fmpq_set_si(r.get(), value, 1);
  return r;
}

Rational rational(long numerator, long denominator) {
  Rational r;
  // The denominator must be above 0, since it is passed as unsigned: the sign belongs in the
  // numerator, as in -1/2.
  fmpq_set_si(r.get(), numerator, static_cast<ulong>(denominator));
  fmpq_canonicalise(r.get());
  return r;
}

Fraction Fractions::constant(const Rational& value) const {
  return Fraction{Polynomial::constant(ring_, value), Polynomial::one(ring_)};
}

Fraction Fractions::of_variable(long index) const {
  return Fraction{Polynomial::variable(ring_, index), Polynomial::one(ring_)};
}

Fraction Fractions::of_polynomial(Polynomial p) const { return Fraction{std::move(p), Polynomial::one(ring_)}; }

Fraction Fractions::settle(Fraction f) {
  if (f.numerator.is_zero()) return constant(Rational());
  if (f.denominator.is_constant()) {
    // The inverse needs a constant other than 0: 6x/3 is scaled by 1/3 and becomes 2x over 1.
    Rational inverse = f.denominator.constant_value();
    fmpq_inv(inverse.get(), inverse.get());
    return of_polynomial(budget_.scale(f.numerator, inverse));
  }
  Polynomial divisor(ring_);
  if (budget_.gcd(divisor, f.numerator, f.denominator) && !divisor.is_one() && !divisor.is_constant()) {
    Polynomial numerator(ring_);
    Polynomial denominator(ring_);
    // Both results go to temporaries, and f changes only when both divisions succeed: cancelling
    // in one part alone would change its value.
    if (budget_.divide_exactly(numerator, f.numerator, divisor) &&
        budget_.divide_exactly(denominator, f.denominator, divisor)) {
      f.numerator = std::move(numerator);
      f.denominator = std::move(denominator);
    }
  }
  // For x/(2y + 4) the leading coefficient is 2, so both parts are scaled by 1/2, giving (x/2)/(y
  // + 2).
  Rational leading = f.denominator.coefficient(0);
  fmpq_inv(leading.get(), leading.get());
  return Fraction{budget_.scale(f.numerator, leading), budget_.scale(f.denominator, leading)};
}

Fraction Fractions::add(const Fraction& a, const Fraction& b) {
  if (a.denominator.is_one() && b.denominator.is_one()) return of_polynomial(budget_.add(a.numerator, b.numerator));
  return settle(Fraction{
      budget_.add(budget_.multiply(a.numerator, b.denominator), budget_.multiply(b.numerator, a.denominator)),
      budget_.multiply(a.denominator, b.denominator)});
}

Fraction Fractions::negate(const Fraction& a) {
  return Fraction{budget_.scale(a.numerator, rational(-1)), a.denominator};
}

Fraction Fractions::multiply(const Fraction& a, const Fraction& b) {
  if (a.denominator.is_one() && b.denominator.is_one()) {
    return of_polynomial(budget_.multiply(a.numerator, b.numerator));
  }
  return settle(Fraction{budget_.multiply(a.numerator, b.numerator), budget_.multiply(a.denominator, b.denominator)});
}

Fraction Fractions::divide(const Fraction& a, const Fraction& b) {
  // Checked first because b's numerator becomes part of the new denominator.
  if (b.numerator.is_zero()) throw Unreadable{};
  return settle(Fraction{budget_.multiply(a.numerator, b.denominator), budget_.multiply(a.denominator, b.numerator)});
}

Fraction Fractions::power(const Fraction& base, std::uint64_t exponent) {
  if (base.denominator.is_one()) return of_polynomial(budget_.power(base.numerator, exponent));
  // Powers of coprime parts stay coprime and a leading 1 stays 1, so a settled base gives a
  // settled result.
  return Fraction{budget_.power(base.numerator, exponent), budget_.power(base.denominator, exponent)};
}

Polynomial Fractions::difference(const Fraction& a, const Fraction& b) {
  if (a.denominator.is_one() && b.denominator.is_one()) return budget_.subtract(a.numerator, b.numerator);
  // Needs no settled input: 1/x against x/x^2 gives x^2 - x·x = 0.
  return budget_.subtract(budget_.multiply(a.numerator, b.denominator), budget_.multiply(b.numerator, a.denominator));
}

}  // namespace quorlin::algebra
