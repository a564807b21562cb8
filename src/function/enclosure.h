// Telling two expressions apart at a point, by values that are proven rather
// than rounded.
//
// The enclosed evaluation reads the nodes the function evaluator reads
// (evaluate.h), with the same operations and operands, but computes every
// number as the real number the expression denotes at the point: exactly, as
// a rational, while numerator and denominator stay below 2^128, and otherwise
// as two doubles around it, every bound rounded outward (the interval
// module's directed rounding, elementary and special functions and powers
// included). JSON integers are read exactly, doubles as the exact values they
// hold, a Constant that keeps its literal's "literal_text" (a TeX literal no
// double holds) as every real between the doubles next to its value, and the
// constant "pi" (as the TeX parser writes it) as the two doubles around pi.
// Its values are numbers and booleans.
//
// Beyond the function evaluator it reads Piecewise nodes (the value of the
// first case whose condition holds, else the "otherwise"; none where neither
// is), finite sums and products and the greatest and least values over an
// index domain ("FiniteSum", "FiniteProduct", "FiniteMaximum",
// "FiniteMinimum", the last two without a value over an empty domain, over an
// "index_domain" of "lower" and
// "upper_exclusive", or "upper" inclusive), whose bounds must be integers and
// which hold at most kMaxTerms terms, the index a "BoundVariable" (or a
// "FreeVariable" of its name) within the body, "IndexedValue" nodes of one
// index, whose values the point gives, and a "FunctionCall" of a function the
// point gives values (PointValues::gives_values) at the values of its
// "args".
//
// A value is undecided, and the evaluation gives none, wherever the function
// evaluator would fail (an unsupported or malformed node, a variable without a
// value, a point outside a function's domain, division by zero), wherever it
// would combine arrays, at a named function given operands it would not
// read, at a function the point gives values called where no value keeps
// equal arguments at equal values (arguments whose bounds meet those of
// others given other values), and wherever the bounds cannot decide (a divisor, square root or logarithm
// operand whose bounds reach the edge of its domain, a comparison or
// condition whose bounds overlap, a bound beyond the doubles). An undecided
// value says why (Unevaluated).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace quorlin::function {

// The work the enclosed evaluations of one comparison may do: one unit for
// each value read and each operation applied, more for a special function
// (kSpecialFunctionUnits, kGammaFunctionUnits), whose MPFR evaluation costs
// up to a thousand times an elementary one. Once it is spent, every
// evaluation stops undecided.
class EnclosureAllowance {
 public:
  explicit EnclosureAllowance(std::size_t units) : units_(units) {}
  bool spent() const { return units_ == 0; }
  // Takes `units`; false, and nothing left, when fewer were left.
  bool take(std::size_t units = 1) {
    if (units_ < units) {
      units_ = 0;
      return false;
    }
    units_ -= units;
    return true;
  }

 private:
  std::size_t units_;
};

// The units one enclosure of log1p, expm1, erf or erfc costs, and one of
// gamma or lgamma (which also bounds the digamma function to find where they
// rise and fall).
inline constexpr std::size_t kSpecialFunctionUnits = 64;
inline constexpr std::size_t kGammaFunctionUnits = 512;

// The most terms a finite sum, or factors a finite product, is evaluated
// with.
inline constexpr std::size_t kMaxTerms = 1024;

// An argument of a function a point gives values: its exact value when
// known, written "p" or "p/q" in lowest terms so that equal values are equal
// texts, and two doubles around it (outward-rounded bounds when it is not
// known exactly).
struct FunctionArgument {
  std::optional<std::string> exact;
  double lower;
  double upper;
};

// The numbers one point gives the names an expression reads: a number for a
// variable, for an indexed name a number at each index it gives one at, and
// for a function taken arbitrary a number at each list of arguments. Numbers
// are read exactly. Not const: a point may note what was read.
class PointValues {
 public:
  virtual std::optional<json::Number> variable(std::string_view name) = 0;
  virtual std::optional<json::Number> element(std::string_view name, std::int64_t index) = 0;
  // Whether the point gives the function `name` values (a point gives none
  // unless it says so).
  virtual bool gives_values(std::string_view /*name*/) const { return false; }
  // The value of such a function at the arguments; none where no value
  // keeps equal arguments at equal values.
  virtual std::optional<json::Number> function_value(std::string_view /*name*/,
                                                     const std::vector<FunctionArgument>& /*arguments*/) {
    return std::nullopt;
  }

 protected:
  ~PointValues() = default;
};

// Why an evaluation gave no value.
enum class UnevaluatedReason {
  // The expression has no real value at the point: an operand outside a
  // function's domain (a square root or logarithm of a negative number, a
  // pole of gamma), a division by zero, a sum whose bounds are not integers.
  NoRealValue,
  // It holds what the evaluator does not compute; `what` says what.
  NotComputed,
  // The bounds could not decide: a domain edge or a comparison within them,
  // a value beyond the doubles.
  Unbounded,
  // The allowance was spent.
  Spent,
};

struct Unevaluated {
  UnevaluatedReason reason;
  // For NotComputed: what the side holds, as a phrase that follows the
  // side's name: `holds "erfcx", which the evaluator does not compute`.
  std::string what;
};

// The values of two expressions at one point, as JSON: a number as
// {"lower": d, "upper": d}, the two doubles around it, with "exact": its
// rational ("p" or "p/q") when known exactly; a boolean as itself.
struct PointDifference {
  json::Value left;
  json::Value right;
};

// The comparison of two expressions at one point: their values when both
// are decided and provably differ (numbers whose exact values differ or whose
// bounds do not meet, different booleans, a number and a boolean); or that
// both are decided and not told apart; or the first side without a value
// (`left` first; the right one is not evaluated when the left one has none)
// and why.
struct PointComparison {
  std::optional<PointDifference> difference;
  bool evaluated = false;
  bool left_unevaluated = false;
  std::optional<Unevaluated> unevaluated;
};

PointComparison compare_at_point(const json::Value& left, const json::Value& right, PointValues& point,
                                 EnclosureAllowance& allowance);

}  // namespace quorlin::function
