// The rows of exponentials, logarithms and powers.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "algebra/normalizer.h"

namespace quorlin::algebra {

namespace {

// Keys beside an exponential's denominators, known over both sides after a
// first reading: a name that a range's bound is (plus an integer), and a
// name met in an exponent before it was known as one.
constexpr std::string_view kCountKey = "count:";
constexpr std::string_view kExponentNameKey = "exponent name:";

}  // namespace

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

// exp(n·log(u)) = u^n for an integer n, where u > 0; in the extended stage
// also exp((p/q)·log(u)) = root_q(u)^p.
std::optional<Fraction> Normalizer::exp_of_log(const Rational& c, const std::vector<std::uint64_t>& exponents,
                                               const Fraction& argument) {
  if (!argument.denominator.is_one() || (!c.is_integer() && !extended())) return std::nullopt;
  long logarithm = -1;
  for (std::size_t v = 0; v < exponents.size(); ++v) {
    if (exponents[v] == 0) continue;
    if (logarithm >= 0 || exponents[v] != 1 || atoms_[v].kind != VariableKind::Log) return std::nullopt;
    logarithm = static_cast<long>(v);
  }
  if (logarithm < 0 || !fmpz_fits_si(fmpq_numref(c.get())) || !fmpz_fits_si(fmpq_denref(c.get()))) {
    return std::nullopt;
  }
  const long n = fmpz_get_si(fmpq_numref(c.get()));
  const long q = fmpz_get_si(fmpq_denref(c.get()));
  if (std::labs(n) > kMaxDegree || q > kMaxDegree) throw BudgetSpent{};
  use(IdentityKind::ExpOfLog);
  const Variable& variable = atoms_[static_cast<std::size_t>(logarithm)];
  const Fraction u = *variable.operand;
  conditions_.require_positive(u, variable.operand_node);
  if (q == 1) return power(u, n, false);
  return power(root(u, q), n, false);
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
// 1), the sum of their exponents. Else, in the plain stage, an atom; in the
// extended stage the sum over the factors of P/Q of each one's logarithm
// times its exponent, each factor positive.
std::optional<Fraction> Normalizer::logarithm(const Fraction& operand, bool positive, const json::Value* node) {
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
  // An operand positive at no point: the side has no real value.
  if (conditions_.never_positive(operand)) throw Unreadable{};
  const auto whole = [&]() -> std::optional<Fraction> {
    if (positive && !conditions_.require_positive(operand, node)) return std::nullopt;
    const long v = atoms_.atom("log", {operand}, around_operand("\\log(", ")"), VariableKind::Log);
    atoms_.set_operand_node(v, node);
    return of_variable(v);
  };
  if (!extended()) {
    extendable();
    return whole();
  }
  Factorization factors = factorization(operand);
  if (!make_constant_positive(factors)) return whole();
  std::size_t primes = 0;
  Fraction sum = logarithm_of_constant(factors.constant, primes);
  std::size_t bases = primes;
  bool quotient = fmpz_is_one(fmpq_denref(factors.constant.get())) == 0;
  bool powers = false;
  for (const Piece& piece : factors.pieces) {
    if (piece.exponent > 0) ++bases;
    quotient = quotient || piece.exponent < 0;
    powers = powers || std::labs(piece.exponent) > 1;
  }
  // One base to the first power is the logarithm of itself.
  bool split = bases > 1 || quotient || powers;
  if (!split && factors.pieces.size() == 1) {
    const std::optional<std::size_t> v = single_variable(factors.pieces.front().base);
    const VariableKind kind = v ? atoms_[*v].kind : VariableKind::Other;
    split = kind == VariableKind::Sqrt || kind == VariableKind::Root;
  }
  if (bases > 1) use(IdentityKind::LogOfProduct);
  if (quotient) use(IdentityKind::LogOfQuotient);
  if (powers) use(IdentityKind::LogOfPower);
  for (const Piece& piece : factors.pieces) {
    const Fraction term = logarithm_of_base(piece.base, positive || split);
    sum = fractions_.add(sum, fractions_.multiply(fractions_.constant(rational(piece.exponent)), term));
  }
  return sum;
}

// The logarithm of one base: the exponent of an exponential; a root's
// radicand's logarithm over the root's index; else an atom, the base
// positive where `positive`.
Fraction Normalizer::logarithm_of_base(const Polynomial& base, bool positive) {
  if (const std::optional<std::size_t> v = single_variable(base)) {
    const Variable& variable = atoms_[*v];
    if (variable.kind == VariableKind::Exp) {
      use(IdentityKind::LogOfExp);
      return *variable.operand;
    }
    if (variable.kind == VariableKind::Sqrt || variable.kind == VariableKind::Root) {
      use(IdentityKind::LogOfPower);
      // Copied first: reading the radicand's logarithm may add atoms, which
      // moves the variable.
      const Fraction radicand = *variable.operand;
      const auto root_index = variable.root_index;
      const std::optional<Fraction> inner = logarithm(radicand, true);
      if (inner) return fractions_.multiply(fractions_.constant(rational(1, root_index)), *inner);
    }
  }
  const Fraction value = fractions_.of_polynomial(base);
  if (positive) conditions_.require_positive(value);
  return atom("log", {value}, around_operand("\\log(", ")"), VariableKind::Log);
}

// log(a/b) for a rational a/b > 0: the sum of its primes' logarithms, each
// times its exponent, while a and b are below 2^64; else an atom.
Fraction Normalizer::logarithm_of_constant(const Rational& c, std::size_t& primes) {
  Fraction sum = fractions_.constant(Rational());
  if (fmpq_is_one(c.get())) return sum;
  const fmpz* parts[] = {fmpq_numref(c.get()), fmpq_denref(c.get())};
  if (!fmpz_abs_fits_ui(parts[0]) || !fmpz_abs_fits_ui(parts[1])) {
    ++primes;
    return atom("log", {fractions_.constant(c)}, around_operand("\\log(", ")"), VariableKind::Log);
  }
  for (int part = 0; part < 2; ++part) {
    for (const auto& [prime, exponent] : prime_factors(fmpz_get_ui(parts[part]))) {
      if (part == 0) ++primes;
      Rational p;
      fmpq_set_ui(p.get(), prime, 1);
      const Fraction log_p = atom("log", {fractions_.constant(p)}, around_operand("\\log(", ")"), VariableKind::Log);
      sum = fractions_.add(sum, fractions_.multiply(fractions_.constant(rational(part == 0 ? exponent : -exponent)),
                                                    log_p));
    }
  }
  return sum;
}

// u^e: in the plain stage an atom. In the extended stage, for a rational e
// = p/q, root_q(u)^p; for any other e, exp(e·log(u)) where u > 0, or an atom
// when u is never positive.
Fraction Normalizer::real_power(const Fraction& base, const Fraction& exponent, const json::Value& value) {
  const auto as_atom = [&]() { return atom("pow", {base, exponent}, rendered(value, "?")); };
  if (!extended()) {
    extendable();
    return as_atom();
  }
  if (exponent.denominator.is_one() && exponent.numerator.is_constant()) {
    const Rational e = exponent.numerator.constant_value();
    if (!fmpz_fits_si(fmpq_numref(e.get())) || !fmpz_fits_si(fmpq_denref(e.get()))) throw BudgetSpent{};
    const long p = fmpz_get_si(fmpq_numref(e.get()));
    const long q = fmpz_get_si(fmpq_denref(e.get()));
    if (std::labs(p) > kMaxDegree || q > kMaxDegree) throw BudgetSpent{};
    use(IdentityKind::RootPowers);
    return power(root(base, q), p);
  }
  if (std::optional<Fraction> whole = integer_power(base, exponent)) return std::move(*whole);
  const std::optional<Fraction> logarithm_of_base = logarithm(base, true);
  if (!logarithm_of_base) return as_atom();
  use(IdentityKind::PowerThroughLog);
  return exponential(fractions_.multiply(exponent, *logarithm_of_base));
}

// A sum's bounds are integers wherever it has a value, so a name that a
// bound is, plus an integer, is one too: n in Σ_{i=0}^{n-1}.
void Normalizer::note_counts(const Fraction& bound) {
  if (!bound.denominator.is_one()) return;
  const Polynomial& p = bound.numerator;
  std::optional<std::size_t> name;
  for (std::size_t term = 0; term < p.length(); ++term) {
    const Rational c = p.coefficient(term);
    if (!c.is_integer()) return;
    if (p.term_degree(term) == 0) continue;
    const std::optional<std::size_t> only = p.linear_variable(term);
    if (!only || name || atoms_[*only].kind != VariableKind::Free || !fmpz_is_pm1(fmpq_numref(c.get()))) return;
    name = only;
  }
  if (!name) return;
  const std::string& key = atoms_[*name].key;
  const std::string count = std::string(kCountKey) + key;
  if (!scales_.contains(count) && scales_needed_.contains(std::string(kExponentNameKey) + key)) {
    rescaling_needed_ = true;
  }
  scales_needed_[count] = "1";
}

bool Normalizer::integer_valued(const Polynomial& p) {
  for (std::size_t term = 0; term < p.length(); ++term) {
    if (!p.coefficient(term).is_integer()) return false;
    const std::vector<std::uint64_t> exponents = p.exponents(term);
    for (std::size_t v = 0; v < exponents.size(); ++v) {
      if (exponents[v] == 0) continue;
      const Variable& variable = atoms_[v];
      if (variable.kind == VariableKind::Index) continue;
      if (variable.kind != VariableKind::Free) return false;
      const std::string count = std::string(kCountKey) + variable.key;
      if (scales_.contains(count) || scales_needed_.contains(count)) continue;
      // A bound read after it may make the name an integer: the pair is then
      // read again, with the name known as one.
      scales_needed_[std::string(kExponentNameKey) + variable.key] = "1";
      return false;
    }
  }
  return true;
}

// u^e = Π (u^m)^c over e's terms c·m, for an exponent that is an integer
// at every point, each u^m too: the powers of one base to integer
// exponents multiply as their exponents add, whatever the base's sign. A
// negative c divides by u^m, which is 0 only where u is.
std::optional<Fraction> Normalizer::integer_power(const Fraction& base, const Fraction& exponent) {
  if (!exponent.denominator.is_one()) return std::nullopt;
  const Polynomial& terms = exponent.numerator;
  for (std::size_t term = 0; term < terms.length(); ++term) {
    if (!terms.coefficient(term).is_integer()) return std::nullopt;
  }
  if (!integer_valued(terms)) return std::nullopt;
  const bool constant_base = base.numerator.is_constant() && base.denominator.is_constant();
  use(IdentityKind::IntegerPowers);
  Fraction product = one();
  for (std::size_t term = 0; term < terms.length(); ++term) {
    budget_.charge(static_cast<double>(ring_.variables()) / 4.0 + 1.0);
    const Rational c = terms.coefficient(term);
    if (!fmpz_fits_si(fmpq_numref(c.get()))) throw BudgetSpent{};
    const long k = fmpz_get_si(fmpq_numref(c.get()));
    if (std::labs(k) > kMaxDegree) throw BudgetSpent{};
    const std::vector<std::uint64_t> exponents = terms.exponents(term);
    const Polynomial monomial = Polynomial::monomial(ring_, rational(1), exponents);
    if (monomial.is_one()) {
      product = fractions_.multiply(product, power(base, k));
      continue;
    }
    const Fraction m = fractions_.of_polynomial(monomial);
    const long v = atoms_.atom("power", {base, m},
                               around_operand("\\left(", "\\right)^{" + atoms_.display(monomial) + "}"),
                               VariableKind::Power);
    atoms_.set_power(v, base, m);
    if (k < 0 && !constant_base) conditions_.require_nonzero(base.numerator);
    product = fractions_.multiply(product, power(of_variable(v), k, false));
  }
  return product;
}

}  // namespace quorlin::algebra
