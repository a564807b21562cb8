/*
 * Reduces a fraction to a canonical scaled form plus a sign, and keeps what is assumed about such
 * forms as immutable sets of sign facts. orient() gives the key a fact is stored under, and
 * line_of() splits off the constant so that values differing only by a constant can inform each
 * other. Facts hold signs of the scaled form, so turned() must carry signs between it and the
 * original value. A cell is extended by copying it with one more fact, then read by key, by line
 * or as text.
 */
#include "algebra/cells.h"

#include <algorithm>
#include <optional>
#include <utility>


namespace quorlin::algebra {

namespace {

// The coefficient of the polynomial's least monomial, the monomials written
// as the ids of their variables with their exponents, in id order: a choice
// that does not depend on the order the ring met its variables in.
Rational least_monomial_coefficient(Atoms& atoms, Budget& budget, const Polynomial& p) {
  std::optional<std::string> least;
  Rational coefficient;
  for (std::size_t term = 0; term < p.length(); ++term) {
    budget.charge(static_cast<double>(p.ring().variables()) / 8.0 + 1.0);
    const std::vector<std::uint64_t> exponents = p.exponents(term);
    std::vector<std::pair<std::string_view, std::uint64_t>> factors;
    for (std::size_t v = 0; v < exponents.size(); ++v) {
      if (exponents[v] != 0) factors.emplace_back(atoms[v].id, exponents[v]);
    }
    std::sort(factors.begin(), factors.end());
    std::string text;
    for (const auto& [id, exponent] : factors) text.append("[").append(id).append("]^").append(std::to_string(exponent));
    // A constant term has empty text and so is always least: 2x - 2 yields -2. Exponents compare
    // as text, 10 before 2, which is harmless as only a fixed choice is needed.
    if (!least || text < *least) {
      least = std::move(text);
      coefficient = p.coefficient(term);
    }
  }
  // Still zero if the polynomial had no terms; orient() relies on this to detect a zero value.
  return coefficient;
}

// What each set of signs says of a value, as a condition writes it.
struct SignWords {
  Signs signs;
  std::string_view relation;
};
constexpr SignWords kSignWords[] = {
    {kPositive, " > 0"},          {kNegative, " < 0"}, {kZero, " = 0"}, {kZero | kPositive, " ≥ 0"},
    {kNegative | kZero, " ≤ 0"}, {kNegative | kPositive, " ≠ 0"},
};

}  // namespace

// Makes both least-monomial coefficients 1, so a value and its negation share one key: 2x - 2 and
// 2 - 2x both become 1 - x, with signs -1 and 1.
Oriented orient(Atoms& atoms, Budget& budget, const Fraction& value) {
  Rational top = least_monomial_coefficient(atoms, budget, value.numerator);
  Rational bottom = least_monomial_coefficient(atoms, budget, value.denominator);
  const int sign = top.sign() * bottom.sign();
  // Zero is its own scaled value.
  if (sign == 0) return Oriented{atoms.key_text(value), 1, value};
  fmpq_inv(top.get(), top.get());
  fmpq_inv(bottom.get(), bottom.get());
  Fraction scaled{budget.scale(value.numerator, top), budget.scale(value.denominator, bottom)};
  std::string key = atoms.key_text(scaled);
  return Oriented{std::move(key), sign, std::move(scaled)};
}

// Negation swaps negative and positive and keeps zero, so the same call converts in either
// direction.
Signs turned(Signs signs, int sign) {
  if (sign > 0) return signs;
  return (signs & kZero) | ((signs & kNegative) != 0 ? kPositive : 0) | ((signs & kPositive) != 0 ? kNegative : 0);
}

// Writes the numerator as scale·(base + offset): 6 - 2x gives base x, offset -3, sign -1. The
// denominator contributes only its sign, since its size cannot change the value's.
std::optional<Line> line_of(Atoms& atoms, Budget& budget, const Fraction& value) {
  if (!value.denominator.is_constant() || value.numerator.is_constant()) return std::nullopt;
  const Rational denominator = value.denominator.coefficient(0);
  const Polynomial& p = value.numerator;
  Line line;
  Polynomial q = p;
  // The constant, when there is one, is the last term.
  const std::size_t last = p.length() - 1;
  if (p.term_degree(last) == 0) {
    line.offset = p.coefficient(last);
    Rational negated;
    fmpq_neg(negated.get(), line.offset.get());
    // Without its constant, q gives x - 3 and x - 1 the same base.
    q = budget.add(p, Polynomial::constant(p.ring(), negated));
  }
  line.terms = q.length();
  Rational scale = least_monomial_coefficient(atoms, budget, q);
  line.sign = scale.sign() * denominator.sign();
  fmpq_inv(scale.get(), scale.get());
  line.base = atoms.key_text(budget.scale(q, scale));
  fmpq_mul(line.offset.get(), line.offset.get(), scale.get());
  return line;
}

// The result is for base + offset; line.sign is not applied here, so the caller has to turn it.
Signs Cell::signs_on(const Line& line) const {
  Signs signs = kAnySign;
  for (const SignFact& fact : facts_) {
    if (!fact.line || fact.line->base != line.base) continue;
    // The fact's q + c has signs `known`; q + offset is that plus d.
    const Signs known = turned(fact.signs, fact.line->sign);
    Rational d;
    fmpq_sub(d.get(), line.offset.get(), fact.line->offset.get());
    const int above = d.sign();
    Signs derived = kAnySign;
    if (known == kZero) {
      derived = above > 0 ? kPositive : above < 0 ? kNegative : kZero;
    } else if ((known & kPositive) == 0) {
      // q + c ≤ 0 (or < 0): q + offset ≤ d, below 0 where d < 0, or where
      // d = 0 and q + c < 0.
      if (above < 0 || (above == 0 && (known & kZero) == 0)) derived = kNegative;
      else if (above == 0) derived = kNegative | kZero;
    } else if ((known & kNegative) == 0) {
      // From x - 3 > 0, x - 1 has d = 2 and is positive, while x - 5 has d = -2 and stays
      // undecided.
      if (above > 0 || (above == 0 && (known & kZero) == 0)) derived = kPositive;
      else if (above == 0) derived = kZero | kPositive;
    } else if (known == (kNegative | kPositive) && above == 0) {
      // x ≠ 3 tells nothing about x - 1, hence the need for d = 0.
      derived = kNegative | kPositive;
    }
    // Facts combine by intersection, so each can only narrow the answer.
    signs &= derived;
  }
  return signs;
}

bool Cell::has_line_of(std::size_t terms) const {
  return std::any_of(facts_.begin(), facts_.end(),
                     [&](const SignFact& fact) { return fact.line && fact.line->terms == terms; });
}

Signs Cell::signs_of(const std::string& key) const {
  for (const SignFact& fact : facts_) {
    if (fact.key == key) return fact.signs;
  }
  return kAnySign;
}

Cell Cell::with(const std::string& key, const std::string& shown, Signs signs,
                const std::optional<Line>& line) const {
  Cell cell = *this;
  for (SignFact& fact : cell.facts_) {
    if (fact.key == key) {
      fact.signs &= signs;
      return cell;
    }
  }
  // A new key starts its own fact; a known one was narrowed above, as ≥ 0 with ≠ 0 leaves > 0.
  cell.facts_.push_back(SignFact{key, signs, shown, line});
  return cell;
}

std::vector<std::string> Cell::conditions() const {
  std::vector<std::string> texts;
  for (const SignFact& fact : facts_) {
    for (const SignWords& words : kSignWords) {
      // Sets match exactly, so a fact with no sign or all three left adds no text.
      if (words.signs == fact.signs) texts.push_back(fact.shown + std::string(words.relation));
    }
  }
  return texts;
}

}  // namespace quorlin::algebra
