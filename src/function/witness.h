// The search for a point where two formulas provably differ: the witness a
// verification needs before it calls a pair unequal.
//
// The two sides are evaluated exactly or enclosed (enclosure.h) at points
// that bind every name they read, names a renaming pairs taking one value:
//
// - A variable takes a number: at the first four points, in ascending name
//   order, first, first + step, first + 2 step, ... of the rules
//   {1.25, 0.3125}, {-0.75, -0.1875}, {2.625, 0.5625}, {0.4375, 0.1171875};
//   at the later points the values of a rule of another size, {0.0625, 0.125},
//   {3.25, 0.5}, {0.3125, 0.625}, {12.5, 3}, {1.5, 1}, {0.015625, 0.03125} in
//   turn, given to the names in a shuffled order, each with a sign of its own.
//   No value is 0, 1 or -1, each is exact as a double, and names of different
//   values take different values.
// - A variable that a finite sum's, product's, maximum's or minimum's bounds,
//   or an indexed value's index, read (a count such as n), or that an
//   exponent of a negative
//   constant base reads where the exponent is built from names and integers
//   by +, - and · (n in (-1)^n, real only at integers), or that the operand
//   of a factorial so built reads (k in factorial(n - k)), takes an integer:
//   3, 4, 2, 5 at the first four points and one from 2 to 6 after, the next
//   such name one more.
// - An indexed name (x in x_i) takes a sequence: a number at each index from
//   0 to kSequenceLength - 1, an odd multiple of 1/16 below 4 in magnitude of
//   either sign, different at each point.
//
// - A function the caller takes arbitrary (arbitrary.h) takes a value at each
//   list of exact arguments either side calls it with.
//
// Points are tried in turn until one tells the sides apart, until
// kPointsToEvaluate points have given both sides a value (for a pair holding
// a branch, a conditional, absolute value, maximum or minimum, never: each
// branch is sought at every point), after kMostPoints points, or when the
// allowance of the point evaluations is spent (at one point when neither
// side reads a name). A pair holding a branch is then tried at the points
// that put its variables in each cell its branches make and on each edge
// (edges.h); those points only look for a witness, and how the search ended
// otherwise is told by the points before.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "canonical/canonical.h"
#include "function/arbitrary.h"
#include "json/value.h"

namespace quorlin::function {

// The work all point evaluations of one verification may do together (values
// read and operations applied), a fraction of a second at most. A point costs
// one unit for each node of the two sides, so sides of more than 2^16 nodes
// together are tried at no point at all.
inline constexpr std::size_t kPointEvaluationAllowance = std::size_t{1} << 16;
// Points that gave both sides a value, after which the search stops.
inline constexpr std::size_t kPointsToEvaluate = 4;
// The most points tried.
inline constexpr std::size_t kMostPoints = 32;
// The indices an indexed name has a number at: 0 to kSequenceLength - 1.
inline constexpr std::size_t kSequenceLength = 64;

// How a search ended.
enum class SearchEnd {
  // A point told the sides apart: the witness.
  Witness,
  // Both sides had values at some points, and agreed at each.
  Agreed,
  // No point gave both sides a value.
  NotEvaluated,
  // The allowance was spent first.
  Spent,
};

struct WitnessSearch {
  SearchEnd end = SearchEnd::NotEvaluated;
  // The evidence record {"implementation_value", "kind":
  // "POINT_EVALUATION_WITNESS", "point", "theory_value"}: the point binds
  // each name read as a number, a count as an integer, and an indexed name
  // as the array of its numbers from index 0 to the highest index either
  // side read (empty when neither read one). When functions taken arbitrary
  // were given values at the point, the record also holds
  // "function_values", as ArbitraryValues::written lists them.
  std::optional<json::Value> witness;
  // The functions taken arbitrary that were given values at the witness.
  std::vector<std::string> functions_given;
  // Why no point was evaluated: what each side holds that the evaluator does
  // not compute (the first phrase met, as Unevaluated::what), and whether a
  // side had no real value, or one not bounded closely enough, at a point.
  std::optional<std::string> theory_holds;
  std::optional<std::string> implementation_holds;
  bool no_real_value = false;
  bool unbounded = false;
};

// Searches for a point where `theory` and `implementation` provably differ.
// Names that `renaming` maps to one new name take one value; names it does
// not map take values of their own. The functions `arbitrary` names are
// given values. The search stops once `points_to_evaluate` points have given
// both sides a value (one, to learn only whether some point does).
WitnessSearch search_witness(const json::Value& theory, const json::Value& implementation,
                             const canonical::FreeNameTable& renaming, const ArbitraryFunctions& arbitrary = {},
                             std::size_t points_to_evaluate = kPointsToEvaluate);

// Whether both sides have a finite value at the search's first point,
// evaluated in binary64 (evaluate.h): the quick answer, false wherever that
// evaluator fails or meets what it does not compute (sums, indexed values),
// for which the exact search is the slow one. Only an operand within
// rounding of its domain's edge can make it true where the exact values
// are not real.
bool real_at_first_point(const json::Value& theory, const json::Value& implementation,
                         const canonical::FreeNameTable& renaming);

// Whether the value is an integer at every point tried: integer constants,
// counts and indices, and their sums, differences, products and negations.
bool integer_at_every_point(const json::Value& value);

// Whether the value is real at every point the search tries: it reads only
// names, constants, sums, differences, products, negations, quotients by a
// constant other than 0, powers to a constant natural exponent, functions
// real on the whole line (abs, exp, expm1, sin, cos, sinh, cosh, tanh,
// floor, ceil, erf, erfc, min, max), and finite sums and products of such
// bodies and indexed values whose bounds and indices are integers at every
// point tried (built from integer constants, counts and indices by +, - and
// ·).
bool real_at_every_point(const json::Value& value);

}  // namespace quorlin::function
