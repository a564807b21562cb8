// Case mappings of UTF-8 texts, neither depending on the process locale: the
// full Unicode mappings (ICU, root locale), where one character may map to
// several ("ß" upper-cases to "SS"), and the ASCII lower case of names and
// words that only A to Z change.
#pragma once

#include <string>
#include <string_view>

namespace quorlin::text {

// The full lowercase mapping of a UTF-8 text.
std::string unicode_lowercase(std::string_view text);

// The full uppercase mapping of a UTF-8 text.
std::string unicode_uppercase(std::string_view text);

// The byte with A-Z mapped to a-z; every other byte, UTF-8 ones included, kept.
constexpr char ascii_lowercase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text with each byte mapped so.
std::string ascii_lowercase(std::string_view text);

// Whether two texts are equal once each byte is mapped so.
constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t at = 0; at < a.size(); ++at) {
    if (ascii_lowercase(a[at]) != ascii_lowercase(b[at])) return false;
  }
  return true;
}

}  // namespace quorlin::text
