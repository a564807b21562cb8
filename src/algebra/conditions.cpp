#include "algebra/conditions.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "algebra/normal_form.h"

namespace quorlin::algebra {

namespace {

// A condition on the numerator alone speaks for the quotient when its
// denominator is 1; such conditions are the ones compared for implication.
bool whole(const Fraction& f) { return f.denominator.is_one(); }

// The facts, each with what it implies.
template <class Known>
Known completed(Known known) {
  known.nonzero = known.nonzero || known.positive || known.negative;
  known.positive = known.positive || (known.nonnegative && known.nonzero);
  known.negative = known.negative || (known.nonpositive && known.nonzero);
  known.nonnegative = known.nonnegative || known.positive;
  known.nonpositive = known.nonpositive || known.negative;
  return known;
}

template <class Known>
Known either(Known a, const Known& b) {
  a.nonzero = a.nonzero || b.nonzero;
  a.positive = a.positive || b.positive;
  a.nonnegative = a.nonnegative || b.nonnegative;
  a.negative = a.negative || b.negative;
  a.nonpositive = a.nonpositive || b.nonpositive;
  return completed(a);
}

}  // namespace

Conditions::Definiteness Conditions::in_cell(const Fraction& value) {
  Definiteness known;
  const Oriented oriented = orient(atoms_, budget_, value);
  Signs signs = turned(cell_->signs_of(oriented.key), oriented.sign);
  // What the cell's values on the same line tell: x - 10000 < 0 makes
  // x - 40000 negative.
  // Only a value with as many terms reading a variable as one split on may
  // share its line (the constant, when there is one, is the last term).
  std::size_t terms = value.numerator.length();
  if (terms > 0 && value.numerator.term_degree(terms - 1) == 0) --terms;
  if (terms > 0 && cell_->has_line_of(terms)) {
    if (const std::optional<Line> line = line_of(atoms_, budget_, value)) {
      signs &= turned(cell_->signs_on(*line), line->sign);
    }
  }
  if (signs == kZero && !oriented.scaled.numerator.is_constant() &&
      std::find(zero_keys_.begin(), zero_keys_.end(), oriented.key) == zero_keys_.end()) {
    zero_keys_.push_back(oriented.key);
    zeros_.push_back(oriented.scaled.numerator);
  }
  known.nonzero = (signs & kZero) == 0;
  known.nonnegative = (signs & kNegative) == 0;
  known.nonpositive = (signs & kPositive) == 0;
  return completed(known);
}

Signs Conditions::possible_signs(const Fraction& value) {
  const Definiteness known = definiteness(value);
  Signs signs = kAnySign;
  if (known.nonzero) signs &= ~kZero;
  if (known.nonnegative) signs &= ~kNegative;
  if (known.nonpositive) signs &= ~kPositive;
  return signs;
}

Conditions::Definiteness Conditions::definiteness(const Polynomial& p) {
  Definiteness known = by_terms(p);
  if (cell_ == nullptr || cell_->empty() || p.is_constant()) return known;
  return either(known, in_cell(Fraction{p, Polynomial::one(p.ring())}));
}

// Coefficients of one sign over monomials that are never negative (each
// variable to an even power, or an exponential, a root, an absolute value
// or a sum's index) keep that sign; with a monomial that is never zero
// (exponentials and pi alone, or a constant), never zero.
Conditions::Definiteness Conditions::by_terms(const Polynomial& p) {
  Definiteness known;
  if (p.is_zero()) {
    known.nonnegative = true;
    known.nonpositive = true;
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
      if (kind == VariableKind::Exp || kind == VariableKind::Positive) continue;
      never_zero = false;
      const bool never_negative = kind == VariableKind::Sqrt || kind == VariableKind::Root ||
                                  kind == VariableKind::Abs || kind == VariableKind::Index;
      if (!never_negative && exponents[v] % 2 != 0) return known;
    }
    some_never_zero = some_never_zero || never_zero;
  }
  known.nonzero = some_never_zero;
  known.positive = sign > 0 && some_never_zero;
  known.nonnegative = sign > 0;
  known.negative = sign < 0 && some_never_zero;
  known.nonpositive = sign < 0;
  return known;
}

Conditions::Definiteness Conditions::definiteness(const Fraction& value) {
  if (value.denominator.is_one()) return definiteness(value.numerator);
  const Definiteness known =
      definiteness(value.denominator).positive ? definiteness(value.numerator) : Definiteness{};
  if (cell_ == nullptr || cell_->empty()) return known;
  return either(known, in_cell(value));
}

bool Conditions::always_positive(const Fraction& value) { return definiteness(value).positive; }
bool Conditions::always_nonnegative(const Fraction& value) { return definiteness(value).nonnegative; }
bool Conditions::never_positive(const Fraction& value) { return definiteness(value).nonpositive; }
bool Conditions::never_nonnegative(const Fraction& value) { return definiteness(value).negative; }

std::string Conditions::over_ranges(const Polynomial& p) {
  if (ranges_.empty()) return "";
  const std::uint64_t levels = atoms_.levels_of(p);
  std::string text;
  for (const Range& range : ranges_) {
    if ((levels & range.level_bit) != 0) text += (text.empty() ? " " : ", ") + range.text;
  }
  return text;
}

std::string Conditions::over_ranges(const Fraction& f) {
  if (ranges_.empty()) return "";
  return over_ranges(budget_.add(f.numerator, f.denominator));
}

bool Conditions::implies(const Condition& strong, const Condition& weak) {
  if (strong.key.empty() || strong.key != weak.key || strong.ranges != weak.ranges) return false;
  const int order = fmpq_cmp(strong.offset.get(), weak.offset.get());
  if (strong.relation == Relation::Nonzero) return weak.relation == Relation::Nonzero && order == 0;
  // With its leading coefficient positive the strong condition bounds q
  // from below (q ≥ -c, or q > -c), else from above; `beyond` is positive
  // where its bound lies strictly inside the weak one's.
  const bool strict = strong.relation == Relation::Positive;
  const int beyond = strong.sign > 0 ? -order : order;
  if (weak.relation == Relation::Nonzero) return beyond > 0 || (beyond == 0 && strict);
  if (weak.sign != strong.sign) return false;
  return beyond > 0 || (beyond == 0 && (strict || weak.relation == Relation::Nonnegative));
}

void Conditions::list(Relation relation, const Polynomial& p, std::string text, std::string ranges) {
  for (const Condition& listed : conditions_) {
    if (listed.text == text) return;
  }
  Condition condition{std::move(text), relation, "", Rational(), 0, std::move(ranges)};
  if (!p.is_constant()) {
    Rational leading = p.coefficient(0);
    condition.sign = leading.sign();
    fmpq_inv(leading.get(), leading.get());
    Polynomial monic = budget_.scale(p, leading);
    // The constant, when there is one, is the last term.
    const std::size_t last = monic.length() - 1;
    const std::vector<std::uint64_t> exponents = monic.exponents(last);
    if (std::all_of(exponents.begin(), exponents.end(), [](std::uint64_t e) { return e == 0; })) {
      condition.offset = monic.coefficient(last);
      Rational negated;
      fmpq_neg(negated.get(), condition.offset.get());
      monic = budget_.add(monic, Polynomial::constant(monic.ring(), negated));
    }
    condition.key = atoms_.key_text(monic);
  }
  for (const Condition& listed : conditions_) {
    if (listed.shown && implies(listed, condition)) return;
  }
  for (Condition& listed : conditions_) {
    if (implies(condition, listed)) listed.shown = false;
  }
  conditions_.push_back(std::move(condition));
}

std::string Conditions::written(const Fraction& value, const json::Value* node) {
  if (std::optional<std::string> text = atoms_.display_within(value, longest_)) return std::move(*text);
  if (node == nullptr) throw Unreadable{};
  std::string text = node_tex(*node, "?");
  budget_.charge(static_cast<double>(text.size()) / 8.0 + 1.0);
  return text;
}

const Variable* Conditions::root_alone(const Polynomial& p) const {
  if (p.length() != 1 || p.total_degree() != 1) return nullptr;
  const std::vector<std::uint64_t> exponents = p.exponents(0);
  // The ring may hold more variables than atoms met so far: only a variable
  // the term raises is read.
  for (std::size_t v = 0; v < exponents.size() && v < atoms_.size(); ++v) {
    if (exponents[v] == 0) continue;
    const Variable& variable = atoms_[v];
    const bool of_operand = variable.kind == VariableKind::Sqrt || variable.kind == VariableKind::Root ||
                            variable.kind == VariableKind::Abs;
    return of_operand && variable.operand ? &variable : nullptr;
  }
  return nullptr;
}

void Conditions::require_nonzero(const Polynomial& divisor, const json::Value* node) {
  if (divisor.is_constant() || definiteness(divisor).nonzero) return;
  std::vector<Polynomial> factors;
  for (Factor& factor : budget_.factor(divisor).factors) {
    if (!definiteness(factor.base).nonzero) factors.push_back(std::move(factor.base));
  }
  // The text of each factor but a root alone, which is listed through its
  // operand.
  std::vector<std::optional<std::string>> texts;
  for (const Polynomial& factor : factors) {
    if (root_alone(factor) != nullptr) {
      texts.emplace_back();
      continue;
    }
    std::optional<std::string> text = atoms_.display_within(Fraction{factor, Polynomial::one(factor.ring())}, longest_);
    if (!text) {
      // Too long over its factors: the divisor as its node writes it.
      if (node == nullptr) throw Unreadable{};
      const std::string ranges = over_ranges(divisor);
      list(Relation::Nonzero, Polynomial(divisor.ring()),
           std::string(kConditionPrefix) + node_tex(*node, "?") + " ≠ 0" + ranges, ranges);
      return;
    }
    texts.push_back(std::move(text));
  }
  for (std::size_t n = 0; n < factors.size(); ++n) {
    if (const Variable* root = root_alone(factors[n])) {
      // Copied: listing may add atoms and move the root's own.
      const Fraction operand = *root->operand;
      const json::Value* operand_node = root->operand_node;
      if (root->kind == VariableKind::Abs || root->root_index % 2 != 0) {
        require_nonzero(operand.numerator, operand_node);
      } else if (!require_positive(operand, operand_node)) {
        // A radicand never positive leaves the root no value but 0.
        throw Unreadable{};
      }
      continue;
    }
    const std::string ranges = over_ranges(factors[n]);
    list(Relation::Nonzero, factors[n], std::string(kConditionPrefix) + *texts[n] + " ≠ 0" + ranges, ranges);
  }
}

bool Conditions::require_positive(const Fraction& value, const json::Value* node) {
  const Definiteness known = definiteness(value);
  if (known.positive) return true;
  if (known.nonpositive) return false;
  const std::string ranges = over_ranges(value);
  const std::string text = std::string(kConditionPrefix) + written(value, node) + " > 0" + ranges;
  list(Relation::Positive, whole(value) ? value.numerator : Polynomial(value.numerator.ring()), text, ranges);
  return true;
}

bool Conditions::require_nonnegative(const Fraction& value, const json::Value* node) {
  const Definiteness known = definiteness(value);
  if (known.nonnegative) return true;
  if (known.negative) return false;
  const std::string ranges = over_ranges(value);
  const std::string text = std::string(kConditionPrefix) + written(value, node) + " ≥ 0" + ranges;
  list(Relation::Nonnegative, whole(value) ? value.numerator : Polynomial(value.numerator.ring()), text, ranges);
  return true;
}

std::vector<std::string> Conditions::listed() const {
  std::vector<std::string> texts;
  for (const Condition& condition : conditions_) {
    if (condition.shown) texts.push_back(condition.text);
  }
  return texts;
}

}  // namespace quorlin::algebra
