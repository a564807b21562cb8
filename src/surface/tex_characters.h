// Characters of TeX formula text: UTF-8 decoding and the character classes the
// TeX parser uses.
//
// Formula text reaching the library is valid UTF-8, but these helpers accept
// any bytes: a byte that does not start a well-formed sequence decodes alone,
// as U+FFFD, so no reader ever skips an ASCII byte or runs past the end.
#pragma once

#include <cstddef>
#include <string_view>

#include "json/text.h"

namespace quorlin::surface {

// The character starting at byte `position` (which must be inside `text`) and
// the number of bytes it occupies (1 to 4).
using DecodedCharacter = json::Utf8Character;
DecodedCharacter decode_character(std::string_view text, std::size_t position);

// The character ending just before byte `end` (which must be above 0).
DecodedCharacter decode_character_before(std::string_view text, std::size_t end);

// Unicode White_Space: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_whitespace(char32_t c);
// Unicode Alphabetic property.
bool is_unicode_alphabetic(char32_t c);
// Unicode numeric: general category Nd, Nl or No.
bool is_unicode_numeric(char32_t c);

inline bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

// The text without whitespace characters at either end.
std::string_view trim_whitespace(std::string_view text);

}  // namespace quorlin::surface
