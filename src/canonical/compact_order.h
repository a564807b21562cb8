// Ordering JSON values by their compact text without writing the text out.
#pragma once

#include "json/value.h"

namespace quorlin {

// Compares the compact JSON texts of two values byte by byte (unsigned), a
// text that is a proper prefix of the other sorting first: negative, zero or
// positive as a's text sorts before, equal to or after b's. The texts are
// produced lazily and only as far as they agree, so sorting sibling operands
// costs about the length of their common prefixes, not their whole texts.
int compare_compact_text(const json::Value& a, const json::Value& b);

}  // namespace quorlin
