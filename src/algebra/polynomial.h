// Polynomials with rational coefficients, FLINT's fmpq_mpoly held by value.
// Arithmetic that makes a polynomial goes through the Budget (budget.h),
// which estimates it first.
#pragma once

#include <flint/fmpq.h>
#include <flint/fmpq_mpoly.h>
#include <flint/fmpz.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorlin::algebra {

// A rational number.
class Rational {
 public:
  Rational() { fmpq_init(value_); }
  Rational(const Rational& other) : Rational() { fmpq_set(value_, other.value_); }
  Rational& operator=(const Rational& other) {
    fmpq_set(value_, other.value_);
    return *this;
  }
  ~Rational() { fmpq_clear(value_); }
  fmpq* get() { return value_; }
  const fmpq* get() const { return value_; }
  bool is_integer() const { return fmpz_is_one(fmpq_denref(value_)) != 0; }
  int sign() const { return fmpq_sgn(value_); }
  std::string text() const;

 private:
  fmpq_t value_;
};

// The ring of polynomials in a fixed number of variables.
class Ring {
 public:
  explicit Ring(long variables);
  ~Ring() { fmpq_mpoly_ctx_clear(context_); }
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;
  const fmpq_mpoly_ctx_struct* context() const { return context_; }
  long variables() const { return variables_; }

 private:
  fmpq_mpoly_ctx_t context_;
  long variables_;
};

class Polynomial {
 public:
  explicit Polynomial(const Ring& ring);
  Polynomial(const Polynomial& other);
  Polynomial(Polynomial&& other) noexcept;
  // Takes the value of a polynomial of the same ring; one of another ring
  // throws std::logic_error (a broken invariant), the value unchanged: its
  // terms would be read and freed in a context of another shape.
  Polynomial& operator=(Polynomial other);
  ~Polynomial();

  static Polynomial constant(const Ring& ring, const Rational& value);
  static Polynomial one(const Ring& ring);
  static Polynomial variable(const Ring& ring, long index);
  // c·x^e for the exponents `exponents`, one per variable of the ring.
  static Polynomial monomial(const Ring& ring, const Rational& coefficient, const std::vector<std::uint64_t>& exponents);

  fmpq_mpoly_struct* get() { return value_; }
  const fmpq_mpoly_struct* get() const { return value_; }
  const Ring& ring() const { return *ring_; }

  std::size_t length() const;
  bool is_zero() const;
  bool is_one() const;
  bool is_constant() const;
  // The constant of a constant polynomial.
  Rational constant_value() const;
  long total_degree() const;
  // The total degree of one term (0 for the zero polynomial).
  long term_degree(std::size_t term) const;
  // The variable v of a term c·v, of degree 1; none for any other term.
  std::optional<std::size_t> linear_variable(std::size_t term) const;
  // The term's coefficient and its exponents, one per variable.
  Rational coefficient(std::size_t term) const;
  std::vector<std::uint64_t> exponents(std::size_t term) const;
  long degree_in(long variable) const;
  // Whether the polynomial reads each variable; one flag per variable.
  std::vector<bool> used_variables() const;
  // The degree in each variable, -1 for every one when the polynomial is 0.
  std::vector<long> degrees() const;

  // Appends a term in any order; finish_terms sorts the terms and adds the
  // like ones once all are in.
  void push_term(const Rational& coefficient, const std::vector<std::uint64_t>& exponents);
  void finish_terms();

 private:
  const Ring* ring_;
  fmpq_mpoly_t value_;
};

}  // namespace quorlin::algebra
