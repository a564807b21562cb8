/*
 * Rebuilds a Value from one entry of a TextLayout. The entry's first byte decides: arrays and
 * objects recurse into their children, anything else is parsed from its slice of the text. Keys
 * are located by their closing quote, from which the opening quote is searched backwards and the
 * value forwards.
 */
#include "json/layout_value.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

namespace quorlin::json {

namespace {

// Where the key that closes at `last_byte` opens: the nearest quote before it
// that no backslash escapes (an even run of backslashes escapes nothing).
std::size_t key_start(std::string_view text, std::size_t last_byte) {
  for (std::size_t at = last_byte; at-- > 0;) {
    if (text[at] != '"') continue;
    std::size_t backslashes = 0;
    while (backslashes < at && text[at - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return at;
  }
  return 0;
}

}  // namespace

std::size_t value_entry_of(const TextLayout& layout, const TextLayout::Key& key) {
  // Needs entries in ascending first_byte order. In {"a":1} the key closes at byte 3 and entries
  // start at 0 and 5, so the result is 1.
  const auto entry = std::ranges::upper_bound(layout.entries, key.last_byte, {}, &TextLayout::Entry::first_byte);
  return static_cast<std::size_t>(entry - layout.entries.begin());
}

Value kept_value(const TextLayout& layout, std::size_t entry) {
  const TextLayout::Entry& at = layout.entries[entry];
  const std::string_view text = layout.text;
  const auto children = std::span(layout.children).subspan(at.first_child, at.child_count);
  if (text[at.first_byte] == '[') {
    Array elements;
    elements.reserve(at.child_count);
    for (const std::size_t element : children) elements.push_back(kept_value(layout, element));
    return Value(std::move(elements));
  }
  if (text[at.first_byte] == '{') {
    Members members;
    members.reserve(at.child_count);
    for (const TextLayout::Key& key : std::span(layout.keys).subspan(at.first_key, at.key_count)) {
      const std::size_t value = value_entry_of(layout, key);
      // When several keys name one member, only the key whose value is the recorded child passes,
      // so the member is added once.
      if (children[key.member] != value) continue;
      const std::size_t first = key_start(text, key.last_byte);
      const Value name = parse(text.substr(first, key.last_byte + 1 - first));
      members.push_back(Member{name.as_string(), kept_value(layout, value)});
    }
    return Value(Object::from_unsorted(std::move(members)));
  }
  return parse(text.substr(at.first_byte, at.last_byte + 1 - at.first_byte));
}

}  // namespace quorlin::json
