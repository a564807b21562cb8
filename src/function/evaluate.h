// Numeric evaluation of IR expressions.
//
// A small interpreter over twenty-six IR operations, computing in IEEE double
// precision with the C math library; a FunctionCall also names log1p, expm1,
// erf, erfc, gamma and lgamma (log|Γ|). Arithmetic and elementary functions
// extend elementwise over JSON arrays (nested arrays included; a non-array
// operand is paired with every element of an array operand). Results of
// arithmetic are doubles, and a non-finite result is written as null; numbers
// that pass through unchanged (constants, variable values) keep their form.
//
// Domain failures are reported, never turned into NaN: "division by zero",
// "power outside real domain", "sqrt outside real domain", "log outside real
// domain", "log1p outside real domain" (at -1 and below), "gamma outside real
// domain" and "lgamma outside real domain" (at the poles, the integers not
// above zero) and "shape mismatch" (ConstraintUnresolved). Malformed nodes fail
// with InvalidSemanticDocument texts, and any other operation with
// UnsupportedNativeComponent "function evaluator operator".
//
// The interpreter recurses once per nesting level of the expression and of the
// arrays it combines, and holds at most the operands and the result of each
// operation on the way, so an elementwise result is never larger than its
// operands together. A value found inside an array of the expression nests
// one level per enclosing array; a result nested deeper than json::kMaxDepth
// levels, which could not be read back, fails with "value nests deeper than
// 127 levels" (ConstraintUnresolved).
#pragma once

#include "json/value.h"

namespace quorlin::function {

// The value of `expression` with the names of `environment` in scope. Throws
// QuorlinError at the first failure; nothing partial is returned. Among the
// failures: building more than the result budget allows (json/limits.h),
// counting every value built along the way.
json::Value evaluate_value(const json::Value& expression, const json::Object& environment);

}  // namespace quorlin::function
