// The values of a text read with its layout, rebuilt from where they stood.
#pragma once

#include <cstddef>

#include "json/text.h"

namespace quorlin::json {

// The value that `entry` of a layout stands for, as the reader kept it: of a
// key written more than once in an object, the last value. Built from the
// layout's entries and the bytes of its keys, strings, numbers and literals
// alone, never from a container's whole text, so that the values the reader
// dropped inside it are not read again: building every entry that a text's
// repeated keys dropped costs what one reading of the text costs.
Value kept_value(const TextLayout& layout, std::size_t entry);

// The entry of the value written after the key `key` of a layout: the first
// entry that begins after the key's closing quote, entries standing in text
// order.
std::size_t value_entry_of(const TextLayout& layout, const TextLayout::Key& key);

}  // namespace quorlin::json
