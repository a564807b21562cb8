// Telling two expressions apart at a point, by values that are proven rather
// than rounded.
//
// The enclosed evaluation reads the nodes the function evaluator reads
// (evaluate.h), with the same operations and operands, but computes every
// number as the real number the expression denotes at the point: exactly, as
// a rational, while numerator and denominator stay below 2^128, and otherwise
// as two doubles around it, every bound rounded outward (the interval
// module's directed rounding, elementary functions and powers included).
// JSON integers are read exactly, doubles as the exact values they hold, a
// Constant that keeps its literal's "literal_text" (a TeX literal no double
// holds) as every real between the doubles next to its value, and the
// constant "pi" (as the TeX parser writes it) as the two doubles around pi.
// Its values are numbers and booleans.
//
// A value is undecided, and the evaluation gives none, wherever the function
// evaluator would fail (an unsupported or malformed node, a variable without a
// value, a point outside a function's domain, division by zero), wherever it
// would combine arrays, at a named function given operands it would not
// read, and wherever the bounds cannot decide (a divisor,
// square root or logarithm operand whose bounds reach the edge of its
// domain, a comparison or condition whose bounds overlap, a bound beyond the
// doubles).
#pragma once

#include <cstddef>
#include <optional>

#include "json/value.h"

namespace quorlin::function {

// The work the enclosed evaluations of one comparison may do: one unit for
// each value read and each operation applied. Once it is spent, every
// evaluation stops undecided.
class EnclosureAllowance {
 public:
  explicit EnclosureAllowance(std::size_t units) : units_(units) {}
  bool spent() const { return units_ == 0; }
  // Takes one unit; false when none was left.
  bool take() {
    if (units_ == 0) return false;
    --units_;
    return true;
  }

 private:
  std::size_t units_;
};

// The values of two expressions at one point, as JSON: a number as
// {"lower": d, "upper": d}, the two doubles around it, with "exact": its
// rational ("p" or "p/q") when known exactly; a boolean as itself.
struct PointDifference {
  json::Value left;
  json::Value right;
};

// The values of `left` and `right` at `point` (names bound to JSON values,
// which are read exactly) when both are decided and provably differ: numbers
// whose exact values differ or whose bounds do not meet, different booleans,
// a number and a boolean. None otherwise.
std::optional<PointDifference> provable_difference(const json::Value& left, const json::Value& right,
                                                   const json::Object& point, EnclosureAllowance& allowance);

}  // namespace quorlin::function
