// The rows of roots and absolute values, and the reduction of the powers of
// a variable that equal something else (root_k(u)^k, |u|^2, cos(u)^2).
#include <cstdlib>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "algebra/normalizer.h"

namespace quorlin::algebra {

namespace {

// The most a root's index may be.
constexpr long kMostRootIndex = 64;

}  // namespace

// The k-th root of a quotient. In the extended stage: its constant's root
// (root_of_constant) times, for each base f to the power e, |f|^(e/k) times
// root_k(f)^(e mod k), the bases' roots split apart where each base is not
// negative.
Fraction Normalizer::root(const Fraction& radicand, long k, const json::Value* node) {
  if (k > kMostRootIndex) throw BudgetSpent{};
  if (!extended()) {
    extendable();
    return root_atom(radicand, k, node);
  }
  if (radicand.numerator.is_zero()) return fractions_.constant(Rational());
  Factorization factors = factorization(radicand);
  // A radicand never positive keeps its root whole: it has no real value
  // but where it is 0.
  if (!make_constant_positive(factors)) return root_atom(radicand, k, node);
  std::size_t rooted_constants = 0;
  Fraction result = root_of_constant(factors.constant, k, rooted_constants);
  std::vector<const Piece*> rooted;
  for (const Piece& piece : factors.pieces) {
    const long magnitude = std::labs(piece.exponent);
    Fraction part = one();
    if (magnitude >= k) {
      // root_k(f^k) is |f|, and f itself where root_k(f) is real beside it.
      use(IdentityKind::RootOfSquare);
      const Fraction outside = magnitude % k != 0 ? fractions_.of_polynomial(piece.base)
                                                  : absolute_value_of_base(piece.base);
      part = power(outside, magnitude / k, false);
    }
    if (magnitude % k != 0) {
      part = fractions_.multiply(part, power(root_of_base(piece.base, k), magnitude % k, false));
      rooted.push_back(&piece);
    }
    // A divisor of the radicand is not zero wherever the radicand is read.
    result = piece.exponent > 0 ? fractions_.multiply(result, part) : divide(result, part, false);
  }
  const bool quotient = std::any_of(rooted.begin(), rooted.end(), [](const Piece* p) { return p->exponent < 0; });
  if (rooted.size() + rooted_constants > 1 || quotient) {
    use(IdentityKind::RootOfProduct);
    for (const Piece* piece : rooted) {
      const Fraction base = fractions_.of_polynomial(piece->base);
      if (piece->exponent > 0) {
        conditions_.require_nonnegative(base);
      } else {
        conditions_.require_positive(base);
      }
    }
  }
  return result;
}

// root_k(f) of one base: exp(u/k) for an exponential exp(u), the k·m-th root
// of u for an m-th root of u, else an atom.
Fraction Normalizer::root_of_base(const Polynomial& base, long k) {
  if (const std::optional<std::size_t> v = single_variable(base)) {
    const Variable& variable = atoms_[*v];
    if (variable.kind == VariableKind::Exp) {
      use(IdentityKind::ExpOfMultiple);
      return exponential(fractions_.multiply(fractions_.constant(rational(1, k)), *variable.operand));
    }
    if ((variable.kind == VariableKind::Sqrt || variable.kind == VariableKind::Root) &&
        variable.root_index * k <= kMostRootIndex) {
      use(IdentityKind::RootPowers);
      const Fraction radicand = *variable.operand;
      return root(radicand, variable.root_index * k);
    }
  }
  return root_atom(fractions_.of_polynomial(base), k, nullptr);
}

// Roots of one radicand of different indices (y^(1/4) and sqrt(y)) are
// read as powers of its root of their least common index, known over both
// sides after a first reading: sqrt(y) is root_4(y)^2 where y ≥ 0.
Fraction Normalizer::root_atom(const Fraction& radicand, long k, const json::Value* node) {
  // A radicand negative at every point: the side has no real value.
  if (conditions_.never_nonnegative(radicand)) throw Unreadable{};
  const std::string key = "root:" + atoms_.key_text(radicand);
  long common = k;
  if (const auto known = scales_.find(key); known != scales_.end()) {
    common = std::lcm(k, std::stol(known->second));
    if (common > kMostRootIndex) common = k;
  }
  // The least common index over every root of the radicand met so far;
  // a root read at another index asks for a second reading.
  std::string& needed = scales_needed_[key];
  const long before = needed.empty() ? k : std::stol(needed);
  const long met = std::lcm(k, before);
  if (met <= kMostRootIndex) {
    if (met != before || met != common) rescaling_needed_ = true;
    needed = std::to_string(met);
  }
  if (common != k) {
    use(IdentityKind::RootPowers);
    if (!conditions_.require_nonnegative(radicand, node)) throw Unreadable{};
    return power(root_atom(radicand, common, node), common / k, false);
  }
  const std::string head = k == 2 ? std::string("sqrt") : "root" + std::to_string(k);
  const std::string open = k == 2 ? std::string("\\sqrt{") : "\\sqrt[" + std::to_string(k) + "]{";
  const long v = atoms_.atom(head, {radicand}, around_operand(open, "}"),
                             k == 2 ? VariableKind::Sqrt : VariableKind::Root);
  atoms_.set_root_index(v, k);
  atoms_.set_operand_node(v, node);
  return of_variable(v);
}

// root_k(a/b) for a rational a/b > 0 is root_k(a·b^(k-1))/b; of the integer,
// while it is below 2^64, each prime p to the power e gives p^(e/k) times
// root_k(p)^(e mod k).
Fraction Normalizer::root_of_constant(const Rational& c, long k, std::size_t& rooted) {
  if (fmpq_is_one(c.get())) return one();
  // a·b^(k-1) is factored only below 2^64: past that, without making it.
  const auto bits = [](const fmpz* z) { return static_cast<double>(fmpz_bits(z)); };
  if (bits(fmpq_numref(c.get())) + bits(fmpq_denref(c.get())) * static_cast<double>(k - 1) > 64) {
    ++rooted;
    return root_of_base(fractions_.constant(c).numerator, k);
  }
  fmpz_t n;
  fmpz_init(n);
  fmpz_pow_ui(n, fmpq_denref(c.get()), static_cast<ulong>(k - 1));
  fmpz_mul(n, n, fmpq_numref(c.get()));
  const bool small = fmpz_abs_fits_ui(n) != 0;
  const std::uint64_t integer = small ? fmpz_get_ui(n) : 0;
  fmpz_clear(n);
  if (!small) {
    ++rooted;
    return root_of_base(fractions_.constant(c).numerator, k);
  }
  Rational outside;
  fmpq_set_fmpz_frac(outside.get(), fmpq_numref(rational(1).get()), fmpq_denref(c.get()));
  Fraction result = one();
  const std::size_t before = rooted;
  bool extracted = !fmpz_is_one(fmpq_denref(c.get()));
  for (const auto& [prime, exponent] : prime_factors(integer)) {
    Rational p;
    fmpq_set_ui(p.get(), prime, 1);
    for (long e = 0; e < exponent / k; ++e) fmpq_mul(outside.get(), outside.get(), p.get());
    extracted = extracted || exponent >= k;
    if (exponent % k == 0) continue;
    ++rooted;
    extracted = extracted || exponent % k > 1;
    result = fractions_.multiply(result, power(root_of_base(fractions_.constant(p).numerator, k), exponent % k));
  }
  if (extracted || rooted > before + 1) use(IdentityKind::RootOfConstant);
  return fractions_.multiply(fractions_.constant(outside), result);
}

// |P/Q|: |c| times, for each base f to the power e, f^e for an even e and
// |f|·f^(e-1) for an odd one.
Fraction Normalizer::absolute_value(const Fraction& operand) {
  if (operand.numerator.is_zero()) return operand;
  Factorization factors = factorization(operand);
  Rational magnitude = factors.constant;
  fmpq_abs(magnitude.get(), magnitude.get());
  Fraction result = fractions_.constant(magnitude);
  std::size_t parts = fmpq_is_one(magnitude.get()) ? 0 : 1;
  bool split = false;
  for (const Piece& piece : factors.pieces) {
    const long e = std::labs(piece.exponent);
    ++parts;
    split = split || piece.exponent < 0 || e > 1;
    Fraction part = power(fractions_.of_polynomial(piece.base), e % 2 == 0 ? e : e - 1, false);
    if (e % 2 != 0) part = fractions_.multiply(part, absolute_value_of_base(piece.base));
    result = piece.exponent > 0 ? fractions_.multiply(result, part) : divide(result, part, false);
  }
  if (split || parts > 1) use(IdentityKind::AbsOfProduct);
  return result;
}

// |f| of one base: itself when never negative, else an atom.
Fraction Normalizer::absolute_value_of_base(const Polynomial& base) {
  const Fraction value = fractions_.of_polynomial(base);
  if (base.is_constant()) {
    Rational magnitude = base.constant_value();
    fmpq_abs(magnitude.get(), magnitude.get());
    return fractions_.constant(magnitude);
  }
  if (conditions_.always_nonnegative(value)) return value;
  const Fraction negated = fractions_.negate(value);
  if (conditions_.always_nonnegative(negated)) return negated;
  return atom("abs", {value}, around_operand("\\left|", "\\right|"), VariableKind::Abs);
}

namespace {

// A variable whose k-th power equals `replacement`, as the reduction uses
// it: the powers of the replacement's numerator and denominator made so far.
struct PowerRule {
  std::size_t variable;
  long k;
  Fraction replacement;
  long most;
  std::vector<Polynomial> numerator_powers;
  std::vector<Polynomial> denominator_powers;
  // Each numerator power that is one term: its coefficient and exponents.
  std::vector<std::optional<std::pair<Rational, std::vector<std::uint64_t>>>> single_terms;
};

}  // namespace

Polynomial Normalizer::reduce_powers(Polynomial p) {
  // Each round reduces every variable whose degree reaches its k; what a
  // replacement brings in is reduced in a later round. A replacement reads
  // only variables met before its own, or none that is reduced, so the
  // rounds end.
  while (!p.is_zero()) {
    budget_.charge(static_cast<double>(p.length()) * static_cast<double>(ring_.variables()) / 8.0 + 1.0);
    const std::vector<long> degrees = p.degrees();
    std::vector<PowerRule> rules;
    for (std::size_t v = atoms_.size(); v-- > 0;) {
      const Variable& variable = atoms_[v];
      std::optional<Fraction> replacement;
      long k = 2;
      switch (variable.kind) {
        case VariableKind::Sqrt:
        case VariableKind::Root:
          k = variable.root_index;
          if (degrees[v] < k) break;
          use(k == 2 ? IdentityKind::SqrtSquared : IdentityKind::RootPowers);
          if (!conditions_.require_nonnegative(*variable.operand, variable.operand_node)) throw Unreadable{};
          replacement = *variable.operand;
          break;
        case VariableKind::Abs:
          if (degrees[v] < 2 || !extended()) break;
          use(IdentityKind::AbsSquared);
          replacement = fractions_.power(*variable.operand, 2);
          break;
        case VariableKind::Cos: {
          if (degrees[v] < 2) break;
          const std::optional<long> sine = atoms_.find("fn:sin" + variable.key.substr(std::string("fn:cos").size()));
          if (!sine || atoms_[static_cast<std::size_t>(*sine)].kind != VariableKind::Sin) break;
          use(IdentityKind::Pythagorean);
          replacement = fractions_.add(one(), fractions_.negate(fractions_.power(of_variable(*sine), 2)));
          break;
        }
        default: break;
      }
      if (!replacement) continue;
      PowerRule rule{v, k, std::move(*replacement), degrees[v] / k, {Polynomial::one(ring_)}, {Polynomial::one(ring_)}};
      for (long j = 1; j <= rule.most; ++j) {
        rule.numerator_powers.push_back(budget_.multiply(rule.numerator_powers.back(), rule.replacement.numerator));
        if (!rule.replacement.denominator.is_one()) {
          rule.denominator_powers.push_back(
              budget_.multiply(rule.denominator_powers.back(), rule.replacement.denominator));
        }
      }
      for (const Polynomial& numerator_power : rule.numerator_powers) {
        if (numerator_power.length() == 1) {
          rule.single_terms.emplace_back(std::make_pair(numerator_power.coefficient(0), numerator_power.exponents(0)));
        } else {
          rule.single_terms.emplace_back();
        }
      }
      rules.push_back(std::move(rule));
    }
    if (rules.empty()) return p;
    const bool denominators = std::any_of(rules.begin(), rules.end(), [](const PowerRule& rule) {
      return !rule.replacement.denominator.is_one();
    });
    // Terms no rule changes are taken over as they are; each changed term
    // is a piece, the pieces added pairwise.
    Polynomial unchanged(ring_);
    std::vector<Polynomial> pieces;
    for (std::size_t term = 0; term < p.length(); ++term) {
      budget_.charge(static_cast<double>(ring_.variables()) / 4.0 + static_cast<double>(rules.size()) + 1.0);
      std::vector<std::uint64_t> exponents = p.exponents(term);
      const bool changed = denominators || std::any_of(rules.begin(), rules.end(), [&](const PowerRule& rule) {
                             return exponents[rule.variable] >= static_cast<std::uint64_t>(rule.k);
                           });
      if (!changed) {
        unchanged.push_term(p.coefficient(term), exponents);
        continue;
      }
      std::vector<std::size_t> times(rules.size());
      bool one_term = !denominators;
      for (std::size_t r = 0; r < rules.size(); ++r) {
        const auto k = static_cast<std::uint64_t>(rules[r].k);
        times[r] = static_cast<std::size_t>(exponents[rules[r].variable] / k);
        exponents[rules[r].variable] %= k;
        one_term = one_term && (times[r] == 0 || rules[r].single_terms[times[r]].has_value());
      }
      if (one_term) {
        // A term whose replacements are single terms stays one term.
        Rational coefficient = p.coefficient(term);
        for (std::size_t r = 0; r < rules.size(); ++r) {
          if (times[r] == 0) continue;
          const auto& [factor, added] = *rules[r].single_terms[times[r]];
          fmpq_mul(coefficient.get(), coefficient.get(), factor.get());
          for (std::size_t v = 0; v < exponents.size(); ++v) exponents[v] += added[v];
        }
        pieces.push_back(Polynomial::monomial(ring_, coefficient, exponents));
        continue;
      }
      Polynomial piece = Polynomial::monomial(ring_, p.coefficient(term), exponents);
      for (std::size_t r = 0; r < rules.size(); ++r) {
        if (times[r] != 0) piece = budget_.multiply(piece, rules[r].numerator_powers[times[r]]);
        if (!rules[r].replacement.denominator.is_one() && static_cast<long>(times[r]) < rules[r].most) {
          const auto missing = static_cast<std::size_t>(rules[r].most) - times[r];
          piece = budget_.multiply(piece, rules[r].denominator_powers[missing]);
        }
      }
      pieces.push_back(std::move(piece));
    }
    unchanged.finish_terms();
    pieces.push_back(std::move(unchanged));
    while (pieces.size() > 1) {
      std::vector<Polynomial> sums;
      for (std::size_t n = 0; n + 1 < pieces.size(); n += 2) sums.push_back(budget_.add(pieces[n], pieces[n + 1]));
      if (pieces.size() % 2 != 0) sums.push_back(std::move(pieces.back()));
      pieces = std::move(sums);
    }
    p = std::move(pieces.front());
  }
  return p;
}

}  // namespace quorlin::algebra
