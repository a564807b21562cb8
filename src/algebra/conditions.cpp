#include "algebra/conditions.h"

#include <utility>

#include "algebra/normal_form.h"

namespace quorlin::algebra {

void Conditions::list(std::string text) {
  if (texts_.insert(text).second) conditions_.push_back(std::move(text));
}

// Coefficients of one sign over monomials that are never negative (each
// variable to an even power, or an exponential or square root) keep that
// sign; with a monomial that is never zero (exponentials alone, or a
// constant), never zero.
Conditions::Definiteness Conditions::definiteness(const Polynomial& p) {
  Definiteness known;
  if (p.is_zero()) {
    known.nonnegative = true;
    return known;
  }
  int sign = 0;
  bool some_never_zero = false;
  const double per_term = static_cast<double>(p.ring().variables()) / 8.0 + 1.0;
  for (std::size_t term = 0; term < p.length(); ++term) {
    budget_.charge(per_term);
    const int term_sign = p.coefficient(term).sign();
    if (sign != 0 && term_sign != sign) return known;
    sign = term_sign;
    bool never_zero = true;
    const std::vector<std::uint64_t> exponents = p.exponents(term);
    for (std::size_t v = 0; v < exponents.size(); ++v) {
      if (exponents[v] == 0) continue;
      const VariableKind kind = atoms_[v].kind;
      if (kind == VariableKind::Exp) continue;
      never_zero = false;
      if (kind != VariableKind::Sqrt && exponents[v] % 2 != 0) return known;
    }
    some_never_zero = some_never_zero || never_zero;
  }
  known.nonzero = some_never_zero;
  known.positive = sign > 0 && some_never_zero;
  known.nonnegative = sign > 0;
  return known;
}

void Conditions::require_nonzero(const Polynomial& divisor) {
  if (divisor.is_constant() || definiteness(divisor).nonzero) return;
  Rational leading = divisor.coefficient(0);
  fmpq_inv(leading.get(), leading.get());
  list(std::string(kConditionPrefix) + atoms_.display(budget_.scale(divisor, leading)) + " ≠ 0");
}

void Conditions::require_positive(const Fraction& value) {
  const bool positive = definiteness(value.numerator).positive &&
                        (value.denominator.is_one() || definiteness(value.denominator).positive);
  if (!positive) list(std::string(kConditionPrefix) + atoms_.display(value) + " > 0");
}

void Conditions::require_nonnegative(const Fraction& value) {
  const bool nonnegative = definiteness(value.numerator).nonnegative &&
                           (value.denominator.is_one() || definiteness(value.denominator).positive);
  if (!nonnegative) list(std::string(kConditionPrefix) + atoms_.display(value) + " ≥ 0");
}

}  // namespace quorlin::algebra
