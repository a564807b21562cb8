// The exact values of the numbers a side writes: a JSON integer or double is
// its exact value, a literal kept with its text the decimal the text writes.
#pragma once

#include <string_view>

#include "algebra/polynomial.h"
#include "json/value.h"

namespace quorlin::algebra {

// The exact value of a decimal number text: [+-] digits [. digits] [eE [+-]
// digits]. Unreadable for any other text; BudgetSpent beyond 4,096 digits or
// a scale of 10^4096.
Rational decimal_value(std::string_view text);

// The exact value of a JSON number: an integer as itself, a double as the
// binary fraction it holds. Unreadable when not finite.
Rational number_value(const json::Number& number);

}  // namespace quorlin::algebra
