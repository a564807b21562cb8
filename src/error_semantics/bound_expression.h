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

// A computed double as a JSON value: an integral value of magnitude at most
// 2^63 as an integer (saturating at the 64-bit limits, -0.0 as 0), another
// finite value as a double, a non-finite one as null.
json::Value number(double x);

// The finite value of a JSON number or of a {"op": "Constant", "value": number}
// node; nothing for anything else.
std::optional<double> numeric(const json::Value& v);

// {"op": "Constant", "value": number(x)}.
json::Value constant(double x);

// The finite value of a "Constant" node only (a bare number gives nothing).
std::optional<double> constant_value(const json::Value& v);

// A sum: nulls dropped, numeric terms folded into one constant placed last
// (dropped when it is 0 and other operands exist), the operands of nested
// "AddBounds" terms spliced in one level. A single operand comes back bare.
json::Value add(json::Array terms);

// A product: a zero factor gives constant 0, a unit factor gives the other
// operand, two numeric factors fold; otherwise "MultiplyBounds" [a, b].
json::Value mul(json::Value a, json::Value b);

// A quotient node "DivideBounds" [a, b], never folded; a numerically zero
// denominator throws InvalidSemanticDocument "DENOMINATOR_MAY_CROSS_ZERO".
json::Value divide(json::Value a, json::Value b);

// base^n: constant 1 for n = 0, the base for n = 1, else "PowerBound"
// [base, constant(n)].
json::Value power(json::Value base, std::int64_t n);

// The InvalidSemanticDocument error every composition failure is.
QuorlinError invalid(std::string text);

// "{prefix}-" and the first 12 lowercase hexadecimal digits of the SHA-256 of
// the value's compact sorted JSON text. The prefix is not hashed.
std::string stable_id(std::string_view prefix, const json::Value& v);

// The same identifier for a value already written as compact sorted text.
std::string stable_id_of_text(std::string_view prefix, std::string_view compact_text);

}  // namespace quorlin::error_semantics
