// The order of JSON numbers by their exact values, integers against doubles
// included: an integer beyond 2^53 is never rounded to a double before it is
// compared, so two different numbers never compare equal.
#pragma once

#include "json/value.h"

namespace quorlin::json {

// Negative when a lies below b, zero when they are the same real number (1 and
// 1.0, 0.0 and -0.0), positive when a lies above b. Both must be finite, as
// every number the reader makes is.
int compare_numbers(const Number& a, const Number& b);

// The absolute value, exactly: a negative integer's magnitude as a
// non-negative integer (2^63 included), a double's without its sign.
Number magnitude(const Number& n);

}  // namespace quorlin::json
