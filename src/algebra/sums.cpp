// The rows of finite sums and products.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "algebra/normalizer.h"
#include "ir/node.h"
#include "ir/vocabulary.h"

namespace quorlin::algebra {

namespace {

namespace member = ir::member;

// The deepest nesting of finite sums read.
constexpr std::size_t kMostSumLevels = 64;

// A sum over a range of a known count up to this is read term by term.
constexpr long kMostTermsWritten = 32;

// The constant c of a value P + c, when it is an integer.
std::optional<long> integer_constant(const Fraction& value) {
  if (!value.denominator.is_one() || value.numerator.is_zero()) return std::nullopt;
  const Polynomial& terms = value.numerator;
  const std::size_t last = terms.length() - 1;
  const std::vector<std::uint64_t> exponents = terms.exponents(last);
  if (std::any_of(exponents.begin(), exponents.end(), [](std::uint64_t e) { return e != 0; })) return std::nullopt;
  const Rational c = terms.coefficient(last);
  if (!c.is_integer() || !fmpz_fits_si(fmpq_numref(c.get()))) return std::nullopt;
  return fmpz_get_si(fmpq_numref(c.get()));
}

}  // namespace

// Σ_{i=a}^{b} f(i), read as Σ_{j=0}^{b-a} f(j+a) with j the index of its
// nesting level; its body split by linearity into the sums of its terms
// that read the index, each multiplied by what does not. In the extended
// stage a range of a known count of at most 32 is read term by term (none
// when it is empty or reversed), the sums of 1, j, j^2, j^3 and exp(j·w)
// take their closed forms, and a product is exp of the sum of its body's
// logarithms, each positive.
Fraction Normalizer::finite_sum(const json::Object& node, const json::Value& value, bool product) {
  const json::String* index = node.find_string(member::bound_index);
  const json::Value* domain = node.find(member::index_domain);
  const json::Value* body = node.find(member::body);
  const json::Object* bounds = domain != nullptr ? domain->if_object() : nullptr;
  if (index == nullptr || body == nullptr || bounds == nullptr || bounds->size() != 2) return opaque(value);
  const json::Value* lower = bounds->find(member::lower);
  const json::Value* upper_exclusive = bounds->find(member::upper_exclusive);
  const json::Value* upper = bounds->find(member::upper);
  if (lower == nullptr || (upper_exclusive == nullptr) == (upper == nullptr)) return opaque(value);
  if (product && !extended()) {
    extendable();
    return opaque(value);
  }
  if (frames_.size() >= kMostSumLevels) throw Unreadable{};
  const Fraction first = normalize(*lower);
  Fraction end = upper_exclusive != nullptr ? normalize(*upper_exclusive)
                                            : fractions_.add(normalize(*upper), one());
  const Fraction count = fractions_.add(end, fractions_.negate(first));
  note_counts(first);
  note_counts(end);
  if (!extended()) extendable();
  return sum_over(*index, *body, value, first, count, product);
}

// The sum (product) of `body` over `count` values of `index` from `first`.
Fraction Normalizer::sum_over(std::string_view index_name, const json::Value& body_node, const json::Value& value,
                              const Fraction& first, const Fraction& count, bool product) {
  ++sums_read_;
  if (extended()) {
    if (std::optional<Fraction> written = term_by_term(index_name, body_node, first, count, product)) {
      return std::move(*written);
    }
    if (stage_ == Stage::SumsKept) {
      notes_.sums_kept = true;
    } else if (std::optional<Fraction> split = split_range(index_name, body_node, value, first, count, product)) {
      return std::move(*split);
    }
  }
  const json::Value* body = &body_node;
  const std::string_view* index = &index_name;
  const Fraction end = fractions_.add(first, count);

  const std::size_t level = frames_.size();
  const std::uint64_t bit = std::uint64_t{1} << level;
  std::string shown(*index);
  if (!first.numerator.is_zero()) shown = "(" + shown + " - " + atoms_.display(first) + ")";
  const long j = atoms_.variable("index:" + std::to_string(level), written(shown), VariableKind::Index, bit);
  std::optional<Mark> before;
  if (extended()) before = mark();
  const std::size_t sums_before = sums_read_;
  atoms_.forget_offsets(j);
  frames_.push_back(IndexFrame{std::string_view(*index), fractions_.add(of_variable(j), first)});
  const std::string range = "for " + std::string(*index) + " from " + atoms_.display(first) + " to " +
                            atoms_.display(fractions_.add(end, fractions_.negate(one())));
  conditions_.enter_range(bit, range);
  Fraction summand = normalize(*body);
  frames_.pop_back();
  // A body that holds a sum is not read again: its readings would multiply
  // with each level.
  if (before && sums_read_ == sums_before) {
    conditions_.leave_range();
    if (std::optional<Fraction> rebased =
            from_family(*index, *body, value, first, count, product, summand, j, *before)) {
      return std::move(*rebased);
    }
    conditions_.enter_range(bit, range);
  }
  if (!first.numerator.is_zero()) use(IdentityKind::SumIndexShift);
  if (product && !products_through_log_) {
    notes_.products_by_factors = true;
    const Mark by_logarithms = mark();
    std::optional<Fraction> by_factors = product_by_factors(summand, count, bit, value);
    if (by_factors) {
      conditions_.leave_range();
      return std::move(*by_factors);
    }
    restore(by_logarithms);
  }
  std::optional<Fraction> logarithm_of_body;
  if (product) {
    use(IdentityKind::ProductThroughLog);
    logarithm_of_body = logarithm(summand, true);
  }
  conditions_.leave_range();
  if (product) {
    if (!logarithm_of_body) return opaque(value);
    summand = std::move(*logarithm_of_body);
  }

  Shown sum_display = rendered(value, "?");
  // The sum's own TeX is the sum; a product's atom is the logarithm of it.
  if (product) {
    sum_display.open = "\\log(";
    sum_display.close = ")";
  }
  const auto sum_atom = [&](const Fraction& piece) {
    const std::string key = "sum(" + atoms_.key_text(count) + "," + atoms_.key_text(piece) + ")";
    const std::uint64_t levels = (atoms_.levels_of(count) | atoms_.levels_of(piece)) & ~bit;
    return of_variable(atoms_.variable(key, sum_display, VariableKind::Other, levels));
  };
  const auto result = [&](Fraction sum) { return product ? exponential(sum) : sum; };
  if ((atoms_.levels_of(summand.denominator) & bit) != 0) return result(sum_atom(summand));

  // The terms of the numerator grouped by the part that reads the index.
  std::map<std::string, std::pair<Polynomial, Polynomial>> groups;
  std::vector<std::string> order;
  const Polynomial& terms = summand.numerator;
  for (std::size_t term = 0; term < terms.length(); ++term) {
    budget_.charge(static_cast<double>(ring_.variables()) / 2.0 + 1.0);
    const std::vector<std::uint64_t> exponents = terms.exponents(term);
    std::vector<std::uint64_t> reading(exponents.size(), 0);
    std::vector<std::uint64_t> rest(exponents.size(), 0);
    for (std::size_t v = 0; v < exponents.size(); ++v) {
      if (exponents[v] != 0) ((atoms_[v].levels & bit) != 0 ? reading : rest)[v] = exponents[v];
    }
    Polynomial dependent = Polynomial::monomial(ring_, rational(1), reading);
    Polynomial factor = Polynomial::monomial(ring_, terms.coefficient(term), rest);
    std::string key = atoms_.key_text(dependent);
    auto found = groups.find(key);
    if (found == groups.end()) {
      order.push_back(key);
      groups.emplace(std::move(key), std::make_pair(std::move(dependent), std::move(factor)));
    } else {
      found->second.second = budget_.add(found->second.second, factor);
    }
  }
  if (groups.size() > 1) use(IdentityKind::SumLinearity);
  Fraction total = fractions_.constant(Rational());
  for (const std::string& key : order) {
    const auto& [dependent, factor] = groups.at(key);
    if (!factor.is_one()) use(IdentityKind::SumConstantFactor);
    std::optional<Fraction> sum;
    if (stage_ == Stage::Extended) sum = closed_form(dependent, count, j);
    if (!sum) sum = sum_atom(fractions_.of_polynomial(dependent));
    total = fractions_.add(total, fractions_.multiply(fractions_.of_polynomial(factor), *sum));
  }
  if (!summand.denominator.is_one()) {
    use(IdentityKind::SumConstantFactor);
    total = divide(total, fractions_.of_polynomial(summand.denominator), false);
  }
  return result(total);
}

// A count P + c, c a constant of at most kMostTermsWritten in size: the sum
// over P values, and the c terms after it added (for a negative c, the -c
// terms before its end taken away), where P and P + c are not negative or
// each term is 0 (with_terms).
std::optional<Fraction> Normalizer::split_range(std::string_view index, const json::Value& body,
                                                const json::Value& value, const Fraction& first,
                                                const Fraction& count, bool product) {
  if (count.numerator.is_constant()) return std::nullopt;
  const std::optional<long> constant = integer_constant(count);
  if (!constant || std::labs(*constant) > kMostTermsWritten) return std::nullopt;
  const long shift = *constant;
  const Fraction rest = fractions_.add(count, fractions_.constant(rational(-shift)));
  // Both ranges run forward: P ≥ 0 and P + c ≥ 0, the larger implying the other.
  const Fraction& shorter = shift > 0 ? rest : count;
  if (conditions_.never_nonnegative(shorter)) return std::nullopt;
  use(IdentityKind::SumRangeSplit);
  Fraction total = sum_over(index, body, value, first, rest, product);
  const Fraction start = fractions_.add(fractions_.add(first, rest), fractions_.constant(rational(std::min(0L, shift))));
  return with_terms(std::move(total), index, body, start, std::labs(shift), shift > 0, product, shorter);
}

// Sums of one body shifted: Σ_{j<N} p(j) with p(j) = p0(j + δ), p0 the
// body as the family's first sum read it, is Σ_{j<N+δ} p0(j) with the δ
// terms p0(0), ..., p0(δ-1) taken away (for a negative δ, p0(δ), ...,
// p0(-1) added): Σ_{i=2}^{n} x_i is Σ_{i=1}^{n} x_i - x_1. It holds where
// both ranges run forward (N ≥ 0 and N + δ ≥ 0, the smaller listed), and
// everywhere when each term split off is 0 (1 for a product), since a range
// that runs backward then holds only such terms.
//
// A family is the body read from its anchor: the least c of the operands
// j + c that its atoms read the index in (x_{j+1}), or, reading it in none,
// the constant of the range's first index, so that a shifted body (x_{i+1}
// from 1) and a shifted range (x_i from 2) have one anchor.
std::optional<Fraction> Normalizer::from_family(std::string_view index, const json::Value& body,
                                                const json::Value& value, const Fraction& first,
                                                const Fraction& count, bool product, const Fraction& summand,
                                                long j, const Mark& before) {
  const std::optional<long> least = atoms_.least_offset(j);
  const long anchor = least ? *least : integer_constant(first).value_or(0);
  if (std::labs(anchor) > kMostTermsWritten) return std::nullopt;
  // The body read from its anchor, its listings given up after.
  std::optional<Fraction> anchored;
  if (anchor == 0) {
    anchored = summand;
  } else {
    const Mark probe = mark();
    frames_.push_back(IndexFrame{index, fractions_.add(of_variable(j), fractions_.add(first, fractions_.constant(
                                                                                              rational(-anchor))))});
    conditions_.enter_range(std::uint64_t{1} << (frames_.size() - 1), "");
    // A body read at other indices may meet what it cannot read there; the
    // body holds no sum, so no deeper index is left bound.
    try {
      anchored = normalize(body);
    } catch (const Unreadable&) {
      anchored.reset();
    }
    conditions_.leave_range();
    frames_.pop_back();
    restore(probe);
    if (!anchored) return std::nullopt;
  }
  const std::string key = (product ? "product:" : "sum:") + atoms_.key_text(*anchored);
  const auto [family, added] = families_.try_emplace(key, anchor);
  const long shift = anchor - family->second;
  if (added || shift == 0 || std::labs(shift) > kMostTermsWritten) return std::nullopt;
  const Fraction shifted_count = fractions_.add(count, fractions_.constant(rational(shift)));
  const Fraction shorter = shift > 0 ? count : shifted_count;
  if (conditions_.never_nonnegative(shorter)) return std::nullopt;
  restore(before);
  use(IdentityKind::SumRangeSplit);
  const Fraction base_first = fractions_.add(first, fractions_.constant(rational(-shift)));
  Fraction total = sum_over(index, body, value, base_first, shifted_count, product);
  return with_terms(std::move(total), index, body,
                    fractions_.add(base_first, fractions_.constant(rational(std::min(0L, shift)))), std::labs(shift),
                    shift < 0, product, shorter);
}

// A range split: `total` with the terms of the body from index `start` on,
// `terms` of them, added (multiplied, for a product) or, with `added`
// false, taken away (divided). Where one of them is not 0 (1 for a
// product), the split holds where both ranges run forward: `shorter`, the
// length of the shorter, is listed as not negative.
Fraction Normalizer::with_terms(Fraction total, std::string_view index, const json::Value& body, const Fraction& start,
                                long terms, bool added, bool product, const Fraction& shorter) {
  bool neutral = true;
  for (long t = 0; t < terms; ++t) {
    frames_.push_back(IndexFrame{index, fractions_.add(start, fractions_.constant(rational(t)))});
    const Fraction term = normalize(body);
    frames_.pop_back();
    neutral = neutral && (product ? fractions_.difference(term, one()).is_zero() : term.numerator.is_zero());
    if (product) {
      // A factor taken away divides the longer range's product, which is
      // that factor times the shorter one's: the quotient is the shorter
      // product wherever the factor is 0 too, so no condition is listed.
      total = added ? fractions_.multiply(total, term) : divide(total, term, false);
    } else {
      total = fractions_.add(total, added ? term : fractions_.negate(term));
    }
  }
  if (!neutral) conditions_.require_nonnegative(shorter);
  return total;
}

// A range of a known count c: c ≤ 0 gives no term (a sum of 0, a product of
// 1); up to kMostTermsWritten terms, the body read at each index.
std::optional<Fraction> Normalizer::term_by_term(std::string_view index, const json::Value& body,
                                                 const Fraction& first, const Fraction& count, bool product) {
  if (!count.denominator.is_one() || !count.numerator.is_constant()) return std::nullopt;
  const Rational c = count.numerator.constant_value();
  if (!c.is_integer()) return std::nullopt;
  if (c.sign() > 0 && fmpz_cmp_si(fmpq_numref(c.get()), kMostTermsWritten) > 0) return std::nullopt;
  use(IdentityKind::SumTermByTerm);
  const long terms = c.sign() > 0 ? fmpz_get_si(fmpq_numref(c.get())) : 0;
  Fraction total = product ? one() : fractions_.constant(Rational());
  for (long t = 0; t < terms; ++t) {
    frames_.push_back(IndexFrame{index, fractions_.add(first, fractions_.constant(rational(t)))});
    const Fraction term = normalize(body);
    frames_.pop_back();
    total = product ? fractions_.multiply(total, term) : fractions_.add(total, term);
  }
  return total;
}

// Σ_{j=0}^{N-1} of 1, j, j^2, j^3, exp(j·w) and u^(j·w), where N ≥ 0 (a sum
// over a reversed range is 0, which the closed forms are not): N, N(N-1)/2,
// N(N-1)(2N-1)/6, (N(N-1)/2)^2, (exp(N·w) - 1)/(exp(w) - 1) with
// exp(w) ≠ 1 and (u^(N·w) - 1)/(u^w - 1) with u^w ≠ 1.
std::optional<Fraction> Normalizer::closed_form(const Polynomial& dependent, const Fraction& count, long index) {
  const Fraction& n = count;
  const auto times = [&](long numerator, long denominator, const Fraction& f) {
    return fractions_.multiply(fractions_.constant(rational(numerator, denominator)), f);
  };
  const auto polynomial_in_count = [&](long power) -> std::optional<Fraction> {
    const Fraction n_less_one = fractions_.add(n, fractions_.negate(one()));
    const Fraction pairs = times(1, 2, fractions_.multiply(n, n_less_one));
    switch (power) {
      case 0: return n;
      case 1: return pairs;
      case 2: return times(1, 3, fractions_.multiply(pairs, fractions_.add(times(2, 1, n), fractions_.negate(one()))));
      case 3: return fractions_.multiply(pairs, pairs);
      default: return std::nullopt;
    }
  };
  std::optional<Fraction> sum;
  if (dependent.is_one()) {
    sum = polynomial_in_count(0);
  } else if (dependent.length() == 1) {
    const std::vector<std::uint64_t> exponents = dependent.exponents(0);
    std::optional<std::size_t> only;
    bool single = true;
    for (std::size_t v = 0; v < exponents.size(); ++v) {
      if (exponents[v] == 0) continue;
      if (only) single = false;
      only = v;
    }
    if (!single || !only) return std::nullopt;
    const auto v = *only;
    if (static_cast<long>(v) == index) {
      sum = polynomial_in_count(static_cast<long>(exponents[v]));
    } else if (atoms_[v].kind == VariableKind::Exp && exponents[v] == 1) {
      // exp(j·w): the exponent's numerator is j times what does not read j.
      const Fraction& exponent = *atoms_[v].operand;
      Polynomial w(ring_);
      if (exponent.numerator.degree_in(index) != 1 ||
          !budget_.divide_exactly(w, exponent.numerator, Polynomial::variable(ring_, index)) ||
          w.degree_in(index) != 0 || exponent.denominator.degree_in(index) != 0) {
        return std::nullopt;
      }
      const Fraction step{std::move(w), exponent.denominator};
      const Fraction ratio = fractions_.add(exponential(step), fractions_.negate(one()));
      sum = divide(fractions_.add(exponential(fractions_.multiply(n, step)), fractions_.negate(one())), ratio);
    } else if (atoms_[v].kind == VariableKind::Power && exponents[v] == 1) {
      // u^(j·w), w an integer not reading j: (u^(N·w) - 1)/(u^w - 1) with
      // u^w ≠ 1. Copied first: reading the powers may add atoms.
      const Fraction base = *atoms_[v].operand;
      const Fraction exponent = *atoms_[v].exponent;
      Polynomial w(ring_);
      if ((atoms_.levels_of(base) & atoms_[static_cast<std::size_t>(index)].levels) != 0 ||
          exponent.numerator.degree_in(index) != 1 ||
          !budget_.divide_exactly(w, exponent.numerator, Polynomial::variable(ring_, index)) ||
          w.degree_in(index) != 0) {
        return std::nullopt;
      }
      const Fraction step_exponent = fractions_.of_polynomial(w);
      const std::optional<Fraction> step = integer_power(base, step_exponent);
      const std::optional<Fraction> all = integer_power(base, fractions_.multiply(n, step_exponent));
      if (!step || !all) return std::nullopt;
      sum = divide(fractions_.add(*all, fractions_.negate(one())), fractions_.add(*step, fractions_.negate(one())));
    }
  }
  if (!sum) return std::nullopt;
  use(IdentityKind::SumClosedForm);
  if (!conditions_.require_nonnegative(count)) return fractions_.constant(Rational());
  return sum;
}

// Π_{j<N} c·Π f_k(j)^(a_k)·Π u_l^(b_l), the f_k reading the index and the
// u_l not: c^N·Π (Π_j f_k(j))^(a_k)·Π u_l^(N·b_l), each Π_j f_k(j) an atom.
// At every real point where the body has a value this is the same finite
// product taken in another order, for any sign of the factors; c^N and
// u_l^(N·b_l) are 1 over an empty range only where N = 0, so with them
// N ≥ 0 is listed.
std::optional<Fraction> Normalizer::product_by_factors(const Fraction& summand, const Fraction& count,
                                                       std::uint64_t bit, const json::Value& value) {
  if (summand.numerator.is_zero()) return std::nullopt;
  Factorization factors = factorization(summand);
  Fraction total = one();
  bool by_count = false;
  if (!fmpq_is_one(factors.constant.get())) {
    const std::optional<Fraction> power = integer_power(fractions_.constant(factors.constant), count);
    if (!power) return std::nullopt;
    total = fractions_.multiply(total, *power);
    by_count = true;
  }
  Shown display = rendered(value, "?");
  for (const Piece& piece : factors.pieces) {
    if ((atoms_.levels_of(piece.base) & bit) == 0) {
      const std::optional<Fraction> power = integer_power(
          fractions_.of_polynomial(piece.base), fractions_.multiply(count, fractions_.constant(rational(piece.exponent))));
      if (!power) return std::nullopt;
      total = fractions_.multiply(total, *power);
      by_count = true;
      continue;
    }
    const std::string key = "product(" + atoms_.key_text(count) + "," + atoms_.key_text(piece.base) + ")";
    const std::uint64_t levels = (atoms_.levels_of(count) | atoms_.levels_of(piece.base)) & ~bit;
    const Fraction factor = of_variable(atoms_.variable(key, display, VariableKind::Other, levels));
    // A factor's product divides where the body did, its factor not 0 at
    // any index of the range.
    total = piece.exponent > 0 ? fractions_.multiply(total, power(factor, piece.exponent, false))
                               : divide(total, power(factor, -piece.exponent, false), false);
  }
  use(IdentityKind::ProductOfFactors);
  if (by_count && !conditions_.require_nonnegative(count)) return std::nullopt;
  return total;
}

}  // namespace quorlin::algebra
