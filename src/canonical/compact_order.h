// Ordering JSON values by their compact text without writing the text out.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "json/value.h"

namespace quorlin::canonical {

// Compares the compact JSON texts of two values byte by byte (unsigned), a
// text that is a proper prefix of the other sorting first: negative, zero or
// positive as a's text sorts before, equal to or after b's. The texts are
// produced lazily and only as far as they agree, so sorting sibling operands
// costs about the length of their common prefixes, not their whole texts.
int compare_compact_text(const json::Value& a, const json::Value& b);

// The positions of `values` in the stable ascending order of their compact
// texts (byte order, a proper prefix first). Each text is written once, so
// ordering many small values costs their size and n log n comparisons of
// texts, where compare_compact_text would walk both values at each one.
std::vector<std::size_t> compact_text_order(std::span<const json::Value> values);

}  // namespace quorlin::canonical
