// Sides compared branch by branch. A side holding a conditional (an
// IfThenElse or Select over a comparison), an absolute value, a maximum or a
// minimum is read once in each cell of the signs its conditions take: in the
// cell x ≥ 0, |x| is x, max(x, 0) is x and `a if x >= 0 else b` is a. The
// cells are made as the reading meets a condition it cannot decide: the cell
// is split in two, the part where the condition holds and the part where it
// does not, so that the cells of one comparison together cover every point.
// Each cell is proven on its own, its signs known to the proof (a condition
// they imply is not listed); the pair is proven only when every cell is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "algebra/atoms.h"
#include "algebra/budget.h"
#include "algebra/fraction.h"

namespace quorlin::algebra {

// The most cells one comparison is split into.
inline constexpr std::size_t kMostCells = 32;

// The signs a value may take, a set of these bits.
using Signs = unsigned;
inline constexpr Signs kNegative = 1;
inline constexpr Signs kZero = 2;
inline constexpr Signs kPositive = 4;
inline constexpr Signs kAnySign = kNegative | kZero | kPositive;

// A value read from the normal form, scaled so that it is written the same
// whatever order its ring met its variables in: numerator and denominator
// each divided by the coefficient of its least monomial (by key text).
// `key` names the scaled value, `sign` is the sign of the scale: the value
// is `sign` times a positive multiple of the scaled one.
struct Oriented {
  std::string key;
  int sign = 1;
  Fraction scaled;
};
Oriented orient(Atoms& atoms, Budget& budget, const Fraction& value);

// The signs of the scaled value, read for the value (`sign` -1 turns them).
Signs turned(Signs signs, int sign);

// A value read as a positive multiple of `sign`·(q + offset), q its terms
// that read a variable scaled so that it is written the same whatever order
// its ring met its variables in (its least monomial's coefficient 1), `base`
// the key of q. Values on one base differ by constants: x - 10000 < 0 makes
// x - 40000 < 0 too.
struct Line {
  std::string base;
  Rational offset;
  int sign = 1;
  // The terms of q, which values on one base share.
  std::size_t terms = 0;
};
// The value's line, when its denominator is a constant and its numerator
// reads a variable.
std::optional<Line> line_of(Atoms& atoms, Budget& budget, const Fraction& value);

// What a cell knows of one value it was split on.
struct SignFact {
  std::string key;
  Signs signs = kAnySign;
  // The scaled value as conditions write it.
  std::string shown;
  // The scaled value's line, when it has one.
  std::optional<Line> line;
};

// One cell: the signs of the values split on, in the order split.
class Cell {
 public:
  bool empty() const { return facts_.empty(); }
  // The signs the cell gives the scaled value of `key`, kAnySign if none.
  Signs signs_of(const std::string& key) const;
  // The signs the cell's values on the line's base give q + offset, as far
  // as the differences of the offsets tell (kAnySign if none).
  Signs signs_on(const Line& line) const;
  // Whether some value the cell was split on has a line of q of `terms`
  // terms: a value whose q has other terms is on no base the cell knows.
  bool has_line_of(std::size_t terms) const;
  // The cell with the value of `key` restricted to `signs`.
  Cell with(const std::string& key, const std::string& shown, Signs signs,
            const std::optional<Line>& line = std::nullopt) const;
  // The cell's conditions, each as "x ≥ 0", in the order split.
  std::vector<std::string> conditions() const;

 private:
  std::vector<SignFact> facts_;
};

// Thrown while a cell is read, where a branch needs the sign of a value the
// cell does not decide: the cell is to be split into the part where the
// value's scaled signs are `holds` and the part where they are `fails`.
struct CellSplit {
  std::string key;
  std::string shown;
  Signs holds;
  Signs fails;
  std::optional<Line> line;
};

}  // namespace quorlin::algebra
