// The rows of exponentials and logarithms.
#include <cstdlib>
#include <string>
#include <utility>

#include "algebra/normalizer.h"

namespace quorlin::algebra {

// exp(P/Q): a product over P's terms c·m of exp(m/(D·Q))^(c·D), D the
// common denominator of the coefficients of m over both sides; a term
// n·log(u), n an integer, is u^n.
Fraction Normalizer::exponential(const Fraction& argument) {
  const Polynomial& terms = argument.numerator;
  if (terms.is_zero()) return one();
  if (terms.length() > 1) use(IdentityKind::ExpOfSum);
  const std::string denominator_key = atoms_.key_text(argument.denominator);
  Fraction product = one();
  for (std::size_t term = 0; term < terms.length(); ++term) {
    budget_.charge(static_cast<double>(ring_.variables()) / 4.0 + 1.0);
    const Rational c = terms.coefficient(term);
    const std::vector<std::uint64_t> exponents = terms.exponents(term);
    const Polynomial monomial = Polynomial::monomial(ring_, rational(1), exponents);
    if (const std::optional<Fraction> logarithm_power = exp_of_log(c, exponents, argument)) {
      product = fractions_.multiply(product, *logarithm_power);
      continue;
    }
    const std::string base = atoms_.key_text(monomial) + "/" + denominator_key;
    const Rational scale = denominator_scale(base, c);
    Rational power_of_atom;
    fmpq_mul_fmpz(power_of_atom.get(), c.get(), fmpq_numref(scale.get()));
    if (!power_of_atom.is_integer() || !fmpz_fits_si(fmpq_numref(power_of_atom.get()))) throw Unreadable{};
    const long k = fmpz_get_si(fmpq_numref(power_of_atom.get()));
    if (std::labs(k) > kMaxDegree) throw BudgetSpent{};
    if (k != 1) use(IdentityKind::ExpOfMultiple);
    Fraction exponent{monomial, budget_.scale(argument.denominator, scale)};
    exponent = fractions_.settle(std::move(exponent));
    const long e = atoms_.variable("exp(" + base + ";" + scale.text() + ")", around_operand("\\exp(", ")"),
                                   VariableKind::Exp, atoms_.levels_of(exponent), exponent);
    // exp never vanishes: a negative power divides by nothing that can be 0.
    product = fractions_.multiply(product, power(of_variable(e), k, false));
  }
  return product;
}

// exp(n·log(u)) = u^n for an integer n, where u > 0.
std::optional<Fraction> Normalizer::exp_of_log(const Rational& c, const std::vector<std::uint64_t>& exponents,
                                   const Fraction& argument) {
  if (!argument.denominator.is_one() || !c.is_integer()) return std::nullopt;
  long logarithm = -1;
  for (std::size_t v = 0; v < exponents.size(); ++v) {
    if (exponents[v] == 0) continue;
    if (logarithm >= 0 || exponents[v] != 1 || atoms_[v].kind != VariableKind::Log) return std::nullopt;
    logarithm = static_cast<long>(v);
  }
  if (logarithm < 0 || !fmpz_fits_si(fmpq_numref(c.get()))) return std::nullopt;
  const long n = fmpz_get_si(fmpq_numref(c.get()));
  if (std::labs(n) > kMaxDegree) throw BudgetSpent{};
  use(IdentityKind::ExpOfLog);
  const Fraction u = *atoms_[static_cast<std::size_t>(logarithm)].operand;
  conditions_.require_positive(u);
  return power(u, n, false);
}

// The D of exp(m/D) for the term c·m: the common denominator found over
// both sides, else (the first reading) c's own.
Rational Normalizer::denominator_scale(const std::string& base, const Rational& c) {
  const fmpz* own = fmpq_denref(c.get());
  Rational scale;
  const auto known = scales_.find(base);
  if (known != scales_.end()) {
    fmpz_set_str(fmpq_numref(scale.get()), known->second.c_str(), 10);
    // A coefficient the first reading did not meet takes a common multiple.
    fmpz_lcm(fmpq_numref(scale.get()), fmpq_numref(scale.get()), own);
  } else {
    fmpz_set(fmpq_numref(scale.get()), own);
  }
  // The common denominator over every reading of this base.
  auto& needed = scales_needed_[base];
  Rational common;
  if (needed.empty()) {
    fmpz_set(fmpq_numref(common.get()), own);
  } else {
    fmpz_set_str(fmpq_numref(common.get()), needed.c_str(), 10);
    if (!fmpz_equal(fmpq_numref(common.get()), own)) rescaling_needed_ = true;
    fmpz_lcm(fmpq_numref(common.get()), fmpq_numref(common.get()), own);
  }
  if (fmpz_bits(fmpq_numref(common.get())) > 64) throw BudgetSpent{};
  needed = common.text();
  return scale;
}

// log(P/Q): when P and Q are products of exponentials alone (coefficient
// 1), the sum of their exponents; else an atom.
Fraction Normalizer::logarithm(const Fraction& operand) {
  const auto exponential_product = [&](const Polynomial& p) {
    if (p.length() != 1 || !fmpq_is_one(p.coefficient(0).get())) return false;
    const std::vector<std::uint64_t> exponents = p.exponents(0);
    for (std::size_t v = 0; v < exponents.size(); ++v) {
      if (exponents[v] != 0 && atoms_[v].kind != VariableKind::Exp) return false;
    }
    return true;
  };
  if (exponential_product(operand.numerator) && exponential_product(operand.denominator)) {
    use(IdentityKind::LogOfExp);
    Fraction sum = fractions_.constant(Rational());
    const auto add_exponents = [&](const Polynomial& p, bool subtract) {
      const std::vector<std::uint64_t> exponents = p.exponents(0);
      for (std::size_t v = 0; v < exponents.size(); ++v) {
        if (exponents[v] == 0) continue;
        Rational times;
        fmpq_set_si(times.get(), subtract ? -static_cast<long>(exponents[v]) : static_cast<long>(exponents[v]), 1);
        const Fraction& exponent = *atoms_[v].operand;
        sum = fractions_.add(sum, Fraction{budget_.scale(exponent.numerator, times), exponent.denominator});
      }
    };
    add_exponents(operand.numerator, false);
    add_exponents(operand.denominator, true);
    return sum;
  }
  return atom("log", {operand}, around_operand("\\log(", ")"), VariableKind::Log);
}

}  // namespace quorlin::algebra
