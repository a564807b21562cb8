// The conditions a proof rests on: where a divisor is not zero, or an
// operand positive or not negative. A condition that the signs of a
// polynomial's terms prove at every real point is not listed, nor one that
// another listed condition implies (x ≠ 0 and x ≥ 0 beside x > 0, n ≥ 0
// beside n - 1 ≥ 0); the others are, each once, in the order met.
#pragma once

#include <string>
#include <vector>

#include "algebra/atoms.h"
#include "algebra/budget.h"
#include "algebra/cells.h"
#include "algebra/fraction.h"
#include "algebra/polynomial.h"

namespace quorlin::algebra {

// A condition is written over the factors and atoms of the normal form, as
// long as its text stays within `longest` bytes (a bound the comparison
// sets from the size of its sides); a longer one is written as the TeX of
// the node the value was read from, and a condition that has neither is
// not written: the proof that needs it is not made (Unreadable). Read in a
// cell (cells.h), what the cell's signs prove of a value counts as what its
// terms prove.
class Conditions {
 public:
  Conditions(Atoms& atoms, Budget& budget, std::size_t longest, const Cell* cell = nullptr)
      : atoms_(atoms), budget_(budget), longest_(longest), cell_(cell) {}

  // One condition for each factor that may vanish, written with its leading
  // coefficient 1: 2·a·b ≠ 0 is a ≠ 0 and b ≠ 0. A factor that is an even
  // root alone is not zero where its radicand is positive (sqrt(u) ≠ 0 is
  // u > 0, the radicand being read where the root is real), an odd root or
  // an absolute value alone where its operand is not zero.
  void require_nonzero(const Polynomial& divisor, const json::Value* node = nullptr);
  // Each false, listing nothing, when the value is never positive (never
  // not negative) at any real point: a proof resting on it would be empty.
  bool require_positive(const Fraction& value, const json::Value* node = nullptr);
  bool require_nonnegative(const Fraction& value, const json::Value* node = nullptr);

  // What the signs of the value's terms prove of it at every real point,
  // index variables of sums read as not negative, and in a cell what its
  // signs prove.
  bool always_positive(const Fraction& value);
  bool always_nonnegative(const Fraction& value);
  bool never_positive(const Fraction& value);
  bool never_nonnegative(const Fraction& value);
  // The signs the value may take, as far as these tell.
  Signs possible_signs(const Fraction& value);
  // The numerators the cell's signs have made 0 wherever they were read,
  // each once: a polynomial they divide is 0 at every point of the cell.
  const std::vector<Polynomial>& zeros() const { return zeros_; }

  // Each "CONDITION: " and the condition, in the order met.
  std::vector<std::string> listed() const;

  enum class Relation { Nonzero, Nonnegative, Positive };
  struct Condition {
    std::string text;
    Relation relation;
    // The polynomial with its leading coefficient 1 is q + c, q its terms
    // that read a variable and c its constant: the key of q, c, and the
    // leading coefficient's sign. Conditions on one q, whatever its scale
    // and constant, and over the same ranges, may imply one another.
    std::string key;
    Rational offset;
    int sign;
    // The ranges the condition is stated over (" for i from a to b").
    std::string ranges;
    bool shown = true;
  };

  // The conditions as they stand, and the same given back, when a reading
  // that listed more is given up.
  std::vector<Condition> saved() const { return conditions_; }
  void restore(std::vector<Condition> conditions) { conditions_ = std::move(conditions); }

  // While a sum's body is read: a condition that reads its index (one bit
  // of `levels`) is stated over its range, " for i from a to b".
  void enter_range(std::uint64_t level_bit, std::string range) { ranges_.push_back({level_bit, std::move(range)}); }
  void leave_range() { ranges_.pop_back(); }

 private:
  // What is known of a value's sign at every real point (of the cell).
  struct Definiteness {
    bool nonzero = false;
    bool positive = false;
    bool nonnegative = false;
    bool negative = false;
    bool nonpositive = false;
  };
  // A polynomial's: what the signs of its terms prove (by_terms), and the
  // cell's signs.
  Definiteness definiteness(const Polynomial& p);
  Definiteness by_terms(const Polynomial& p);
  // A quotient's: its numerator's, where its denominator is positive at
  // every point, and the cell's signs.
  Definiteness definiteness(const Fraction& value);
  // What the cell's signs prove of a value that is not a constant.
  Definiteness in_cell(const Fraction& value);

  // Whether `strong` holding makes `weak` hold.
  static bool implies(const Condition& strong, const Condition& weak);
  void list(Relation relation, const Polynomial& p, std::string text, std::string ranges);
  // The root or absolute value a polynomial is, when it is one alone.
  const Variable* root_alone(const Polynomial& p) const;
  // The value's display within the longest text, else the node's TeX.
  std::string written(const Fraction& value, const json::Value* node);
  // The ranges of the conditions that read `p`'s sum indices.
  std::string over_ranges(const Polynomial& p);
  std::string over_ranges(const Fraction& f);

  struct Range {
    std::uint64_t level_bit;
    std::string text;
  };

  Atoms& atoms_;
  Budget& budget_;
  std::size_t longest_;
  const Cell* cell_;
  std::vector<Polynomial> zeros_;
  std::vector<std::string> zero_keys_;
  std::vector<Range> ranges_;
  std::vector<Condition> conditions_;
};

}  // namespace quorlin::algebra
