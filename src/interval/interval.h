// Arithmetic on two closed intervals of doubles: the INTERVAL kernel operation.
//
// Each endpoint is rounded outward (lower toward minus infinity, upper toward
// plus infinity), so the answer encloses every exact result of the operator
// on the two intervals; where every operation is exact the endpoints are the
// plain double results. Nothing relates an interval's ends: a reversed
// interval is computed by the same formulas.
#pragma once

#include <optional>
#include <string_view>

#include "analysis/evidence.h"
#include "json/value.h"

namespace quorlin::kernel {

enum class IntervalOperator { Add, Subtract, Multiply, Divide };

// "ADD", "SUBTRACT", "MULTIPLY" or "DIVIDE", exactly; none for anything else.
std::optional<IntervalOperator> interval_operator(std::string_view name);

// [a, b] op [c, d]. Products and quotients take the smallest of the four
// rounded-down candidates as lower and the largest of the four rounded-up ones
// as upper, folded in candidate order from the infinities with strict
// comparisons (a NaN candidate is never kept; of two zeros the first met
// stays). Quotients are taken directly, in the order a/d, a/c, b/d, b/c. No
// value (none) when dividing by an interval with zero between its ends, in
// either order (min(c, d) <= 0 <= max(c, d)).
std::optional<analysis::Interval> apply_interval_operator(IntervalOperator op, const analysis::Interval& left,
                                                          const analysis::Interval& right);

// The kernel operation: "left" and "right" (Interval records) and "operator",
// read in this order. Answers {"interval", "status": "ENCLOSED"} or
// {"diagnostic": "DIVISOR_CONTAINS_ZERO", "status": "UNRESOLVED"}.
json::Value interval(const json::Value& request);

}  // namespace quorlin::kernel
