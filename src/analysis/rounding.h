// Directed rounding for bounds: an upper bound computed in doubles must never
// fall below the real value it bounds, nor a lower bound rise above it.
// Round-to-nearest can do either, so bounds are rounded outward explicitly,
// without touching the floating-point environment.
#pragma once

#include "json/value.h"

namespace quorlin::analysis {

// The smallest double not below the real sum a + b (neither may be NaN).
double add_rounding_up(double a, double b);

// A JSON number as a double not below its value. Integers beyond 2^53 that
// have no exact double go to the next double up instead of the nearest one.
double to_double_rounding_up(const json::Number& number);
// A JSON number as a double not above its value.
double to_double_rounding_down(const json::Number& number);

}  // namespace quorlin::analysis
