// The work one algebraic comparison may do, and the polynomial arithmetic
// estimated against it. FLINT ends the process when an allocation fails or
// an exponent overflows, and a call cannot be interrupted: nothing here
// reaches FLINT before the budget has accepted the estimate of what it will
// make, from its operands' terms, degrees and coefficient sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "algebra/polynomial.h"

namespace quorlin::algebra {

// The work one comparison may do, in units of about one machine word of
// polynomial arithmetic: well under a second.
inline constexpr std::size_t kAlgebraWork = std::size_t{1} << 25;
// The most terms a polynomial may hold, and the most bytes its terms may
// take, estimated before it is made.
inline constexpr std::size_t kMaxTerms = std::size_t{1} << 18;
inline constexpr std::size_t kMaxBytes = std::size_t{16} << 20;
// The highest total degree, and the largest integer exponent read.
inline constexpr long kMaxDegree = 1L << 16;

// The words one term of a polynomial in `variables` variables takes: its
// coefficient of `coefficient_bits` bits and its exponents, packed at least 8
// bits to a variable (more for a total degree past 127).
double words_per_term(long variables, double coefficient_bits, double degree);

// The least a product, a power past the first and a rescaling charge in a
// ring of `variables` variables, their operands nonzero: each operand holds
// a term at least, of a bit at least.
double least_product_work(long variables);
double least_power_work(long variables);
double least_scale_work(long variables);

// Thrown when an estimate exceeds what is left of the budget.
struct BudgetSpent {};

// One factor of a polynomial: its base, whose leading coefficient is 1, to a
// power.
struct Factor {
  Polynomial base;
  std::uint64_t exponent;
};

// A polynomial as its constant times its factors.
struct Factored {
  Rational constant;
  std::vector<Factor> factors;
};

// The primes of a positive integer below 2^64, each with its exponent.
std::vector<std::pair<std::uint64_t, long>> prime_factors(std::uint64_t n);

// The work left for one comparison, and the arithmetic estimated against it.
class Budget {
 public:
  explicit Budget(std::size_t units) : units_(static_cast<double>(units)) {}
  // Takes `units` of work; throws BudgetSpent when fewer are left.
  void charge(double units);

  Polynomial add(const Polynomial& a, const Polynomial& b);
  Polynomial subtract(const Polynomial& a, const Polynomial& b);
  Polynomial multiply(const Polynomial& a, const Polynomial& b);
  Polynomial power(const Polynomial& a, std::uint64_t exponent);
  Polynomial scale(const Polynomial& a, const Rational& factor);
  // The exact quotient a / b when b divides a; false (and nothing made)
  // otherwise.
  bool divide_exactly(Polynomial& quotient, const Polynomial& a, const Polynomial& b);
  // The monic greatest common divisor, or none when the operands are beyond
  // the size a gcd is tried at (kGcdTerms, kGcdDegree).
  bool gcd(Polynomial& divisor, const Polynomial& a, const Polynomial& b);
  // A nonzero polynomial as its constant times the variables of its
  // monomial content, then, within kFactorTerms terms and kFactorDegree,
  // FLINT's irreducible factors of the rest, or else the rest as one factor.
  Factored factor(const Polynomial& p);

 private:
  // Throws BudgetSpent unless a result of `terms` terms, coefficients of
  // `coefficient_bits` bits and total degree `degree` fits the limits.
  static void check_result(const Ring& ring, double terms, double coefficient_bits, double degree);
  // a + b, or a - b.
  Polynomial sum(const Polynomial& a, const Polynomial& b, bool subtract);

  double units_;
};

}  // namespace quorlin::algebra
