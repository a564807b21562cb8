/*
 * Decodes UTF-8 one character at a time, forwards or backwards, and classifies characters for the
 * TeX parser. Both decoders report at least one byte even for malformed input, so the trimming
 * loops always advance. The class tests answer ASCII directly and ask ICU about the rest.
 */
#include "surface/tex_characters.h"

#include <unicode/uchar.h>

#include "json/text.h"

namespace quorlin::surface {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

DecodedCharacter decode_character(std::string_view text, std::size_t position) {
  const DecodedCharacter c = json::decode_utf8(text, position);
  return c.length == 0 ? DecodedCharacter{kReplacement, 1} : c;
}

DecodedCharacter decode_character_before(std::string_view text, std::size_t end) {
  for (std::size_t length = 2; length <= 4 && length <= end; ++length) {
    const DecodedCharacter candidate = decode_character(text, end - length);
    // For E2 82 AC, length 2 starts at 82, which decodes alone with length 1 and is rejected;
    // length 3 then matches.
    if (candidate.length == length) return candidate;
  }
  const unsigned char last = static_cast<unsigned char>(text[end - 1]);
  return {last < 0x80 ? static_cast<char32_t>(last) : kReplacement, 1};
}

bool is_whitespace(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_unicode_alphabetic(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_unicode_numeric(char32_t c) {
  if (c < 0x80) return is_ascii_digit(c);
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}

std::string_view trim_whitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const DecodedCharacter c = decode_character(text, begin);
    // U+FFFD is not whitespace, so a malformed byte stops the trimming.
    if (!is_whitespace(c.value)) break;
    begin += c.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const DecodedCharacter c = decode_character_before(text, end);
    if (!is_whitespace(c.value)) break;
    end -= c.length;
  }
  // All-blank text leaves begin at the size, giving an empty view; the result points into the
  // caller's bytes.
  return text.substr(begin, end - begin);
}

}  // namespace quorlin::surface
