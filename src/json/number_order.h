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

// Which way a number that no double holds is taken to a double.
enum class Rounding { Down, Up };

// The number as a double rounded toward `rounding`: the largest double not
// above it (Down) or the smallest not below it (Up). A double, and an integer
// a double holds, is itself; an integer no double holds (some beyond 2^53 in
// magnitude) is the double next to it on that side, so a lower end or a
// bound read so still holds the number written.
double to_double_rounded(const Number& n, Rounding rounding);

// The absolute value, exactly: a negative integer's magnitude as a
// non-negative integer (2^63 included), a double's without its sign.
Number magnitude(const Number& n);

}  // namespace quorlin::json
