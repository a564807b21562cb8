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

}  // namespace quorlin::text
