// The TeX formula parser: TeX text in, Mathematical Expression IR out.
#pragma once

#include <string_view>

#include "json/value.h"

namespace quorlin::surface {

// Parses a TeX formula into an IR value: arithmetic over one-letter variables,
// numbers (always doubles), pi, function calls, fractions, powers with constant
// non-negative exponents, and one leading binder (sum, product, definite
// integral, limit or first derivative).
//
// Throws QuorlinError: InvalidSemanticDocument with a named text for every
// construct it refuses (ambiguous notation, unknown commands, malformed or too
// deeply nested input), UnsupportedNativeComponent for binders out of place and
// infinity outside a bound.
json::Value parse_tex(std::string_view text);

}  // namespace quorlin::surface
