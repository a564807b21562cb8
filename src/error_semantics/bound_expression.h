// Bound expressions: symbolic error bounds written as trees in the shape of IR
// nodes ({"op": name, "args": [...]}), built with constant folding and never
// evaluated; and the stable identifiers of error semantics.
//
// The builders take their operands by value and move them into the tree, so a
// caller done with an operand should move it in. Each adds at most two levels
// of nesting (a node and its "args") over its deepest operand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/error.h"
#include "json/value.h"

namespace quorlin::error_semantics {

// Operations of the bound expressions this library writes.
inline constexpr std::string_view kConstantOp = "Constant";
inline constexpr std::string_view kAddBoundsOp = "AddBounds";
inline constexpr std::string_view kMultiplyBoundsOp = "MultiplyBounds";
inline constexpr std::string_view kDivideBoundsOp = "DivideBounds";
inline constexpr std::string_view kPowerBoundOp = "PowerBound";
inline constexpr std::string_view kMaxBoundsOp = "MaxBounds";
inline constexpr std::string_view kRootSumSquaresOp = "RootSumSquares";
inline constexpr std::string_view kNegateOp = "Negate";
inline constexpr std::string_view kPropagatedErrorOp = "PropagatedError";

// The refusal of a quotient whose denominator is numerically zero.
inline constexpr std::string_view kDenominatorMayCrossZero = "DENOMINATOR_MAY_CROSS_ZERO";

// A computed double as a JSON value: an integral value of magnitude below
// 2^63 (or exactly -2^63) as an integer, -0.0 as 0, another finite value as a
// double (so 2^63 stays 9.223372036854776e+18 rather than clamping to one
// below it), a non-finite one as null.
json::Value number(double x);

// The finite value of a JSON number or of a {"op": "Constant", "value": number}
// node, rounded to nearest; nothing for anything else.
std::optional<double> numeric(const json::Value& v);

// The two doubles around a number's exact value: equal for a double and for an
// integer binary64 holds, one step apart for a larger integer (2^53 + 1 lies
// in [2^53, 2^53 + 2]).
struct NumericRange {
  double lower;
  double upper;
  bool exactly(double x) const { return lower == x && upper == x; }
};

// The range of a JSON number or of a "Constant" node; nothing for anything
// else or for a non-finite value.
std::optional<NumericRange> numeric_range(const json::Value& v);

// The range of a bound expression made of numbers alone: numbers (an operand
// written {"value": n}, nested or not, being n), "Constant",
// "AddBounds", "MultiplyBounds", "DivideBounds" (a denominator away from 0),
// "PowerBound" (any exponent; an integer one however it is written, an
// integer beyond 64 bits by its "literal_text" with its parity; another over
// a base at or above 0 by MPFR's power, none for a negative base or for 0
// to a negative power), "MaxBounds", "Negate" and
// "RootSumSquares" (the square root of the sum of its operands, which must
// not be negative), each end rounded outward. Nothing when any leaf is
// symbolic or a node malformed, or some part has no finite range.
std::optional<NumericRange> evaluate(const json::Value& v);

// The values a bound expression may take when each leaf the reader cannot
// evaluate (a symbol, a text, an operation it does not know) ranges over
// every magnitude [0, +inf), carried through every bound operator with each
// end rounded outward: Negate(eps) is (-inf, 0], MaxBounds(2, eps) is
// [2, +inf). An end past binary64 is an infinity, or the largest double on
// the side that keeps the range enclosing. Nothing when the bound certainly
// has no value (a root of a sum certainly below 0 or only approaching 0 from
// below, a division by a divisor certainly 0, a base certainly below 0 to a
// power certainly no integer, 0 to a power certainly below 0). Numbers alone give a range holding their
// value.
std::optional<NumericRange> extent(const json::Value& v);

// Whether some part of a bound expression made of numbers alone has no finite
// range: a divisor whose range holds 0 (one that underflows to 0, an exact
// zero, a root of a sum of zeros), a negative power of such a base, a value
// past binary64, a "Constant" whose value is null, a "RootSumSquares" whose
// sum may be negative (beside symbols too: a number below 0 among its
// operands), a power without a real value. Such a bound may hold, but nothing can tell its size.
// A value is measured without an exponent limit, "RootSumSquares" included,
// so a step that passes binary64 on the way to a value it holds (the square
// of 1e200 under a root, (1e300)^2 times 1e-300) does not count; `evaluate`
// still gives such a value an infinite end. A bound that symbols help make
// counts too when its extent certainly has no value, or holds only values
// past binary64 (2 · max(1e308, eps)).
bool holds_unenclosed_part(const json::Value& v);

// Whether `v` is a bound expression that states a magnitude: a JSON number or
// an object whose "op" is a string, and not negative as `is_negative` reads
// it (-0.0 and 0 are magnitudes).
bool is_magnitude(const json::Value& v);

// Whether a bound states no magnitude though it is a bound expression: one
// made of numbers alone that evaluates to a negative number, or one that
// symbols help make whose extent is certainly below 0 or certainly without a
// value (Negate(AddBounds(1, eps)), DivideBounds(eps, 0)). Below 0 counts an
// upper end at 0 that no value of the symbols reaches: -1/(1 + eps) lies in
// [-1, 0) for every eps. A range that merely reaches below 0 (Negate(eps),
// whose value at eps = 0 is 0) is no such bound. A component's bound that is one is held unknown, and an
// optional magnitude given alongside a bound (a Lipschitz bound, an operator
// norm, a value range) that is one bounds nothing and counts as absent.
bool is_negative(const json::Value& v);

// The bound expression a stated member holds, as every reader of a stated
// error or exact value reads it: the member itself when it is a number or an
// object with a string "op"; when it is an object without one, the member its
// "value" holds ({"value": n}, the form a project states a bound in), read
// the same way. Nothing for anything else (a text, a boolean, null, an
// array, an object with neither).
const json::Value* stated_expression(const json::Value& member);

// What a stated exact error reads as: its range when numbers alone make its
// stated expression (ends rounded outward), or that some part of it has no
// finite range. Neither when the reader cannot evaluate it (a text, a symbol,
// an operation it does not know): such a value proves nothing.
struct ExactReading {
  std::optional<NumericRange> range;
  bool unenclosed = false;
  bool readable() const { return range || unenclosed; }
};
ExactReading read_exact_value(const json::Value& member);

// {"op": "Constant", "value": number(x)}.
json::Value constant(double x);

// The finite value of a "Constant" node only (a bare number gives nothing).
std::optional<double> constant_value(const json::Value& v);

// The direction in which folded numbers round. Every fold writes a number
// on the side that keeps the bound an upper bound: sums and products of an
// upper bound round up; the denominator of a quotient rounds down (toward 0,
// being positive). Folds that are exact in binary64 give the exact value.
enum class Rounding { Upward, Downward };

// A sum: nulls dropped, numeric terms folded into one constant placed last
// (dropped when it is 0 and other operands exist), the operands of nested
// "AddBounds" terms spliced in one level. A single operand comes back bare.
json::Value add(json::Array terms, Rounding rounding = Rounding::Upward);

// A product: a zero factor gives constant 0, a unit factor gives the other
// operand, two numeric factors fold; otherwise "MultiplyBounds" [a, b]. A bare
// integer becomes a "Constant" holding that same integer, so an integer that
// binary64 cannot hold is not rounded before it is folded.
json::Value mul(json::Value a, json::Value b, Rounding rounding = Rounding::Upward);

// A quotient node "DivideBounds" [a, b], never folded; a numerically zero
// denominator throws InvalidSemanticDocument "DENOMINATOR_MAY_CROSS_ZERO".
json::Value divide(json::Value a, json::Value b);

// base^n: constant 1 for n = 0, the base for n = 1, else "PowerBound"
// [base, {"op": "Constant", "value": n}] with n written exactly.
json::Value power(json::Value base, std::int64_t n);

// The reciprocal of a nonzero number's range, rounded away from zero: the
// factor that dividing by it multiplies an error's magnitude with.
double reciprocal_away_from_zero(NumericRange c);

// The largest magnitude in a range, |lower| or |upper|.
double magnitude_upward(NumericRange r);

// The smallest magnitude in a range: 0 when it holds 0.
double magnitude_downward(NumericRange r);

// The exact value of a JSON number (or "Constant" node) as a sum of two
// doubles, high part first; the low part is nonzero only for integers beyond
// 2^53. Nothing for anything else.
std::optional<std::pair<double, double>> exact_parts(const json::Value& v);

// "{prefix}-" and the first 12 lowercase hexadecimal digits of the SHA-256 of
// the value's compact sorted JSON text. The prefix is not hashed.
std::string stable_id(std::string_view prefix, const json::Value& v);

// The same identifier for a value already written as compact sorted text.
std::string stable_id_of_text(std::string_view prefix, std::string_view compact_text);

}  // namespace quorlin::error_semantics
