#include "surface/tex_characters.h"

#include <unicode/uchar.h>

namespace quorlin::surface {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

}  // namespace

DecodedCharacter decode_character(std::string_view text, std::size_t position) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(position);
  if (lead < 0x80) return {lead, 1};
  const std::size_t available = text.size() - position;

  // Well-formed sequences as Unicode's table of UTF-8 byte sequences lists them:
  // the second byte's range depends on the lead, which rules out overlong forms,
  // surrogates and values above U+10FFFF.
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return {kReplacement, 1};
  }
  if (available < length) return {kReplacement, 1};
  const unsigned char second = byte(position + 1);
  if (second < second_low || second > second_high) return {kReplacement, 1};
  value = (value << 6) | (second & 0x3F);
  for (std::size_t i = 2; i < length; ++i) {
    const unsigned char next = byte(position + i);
    if (!is_continuation(next)) return {kReplacement, 1};
    value = (value << 6) | (next & 0x3F);
  }
  return {value, length};
}

DecodedCharacter decode_character_before(std::string_view text, std::size_t end) {
  for (std::size_t length = 2; length <= 4 && length <= end; ++length) {
    const DecodedCharacter candidate = decode_character(text, end - length);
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
    if (!is_whitespace(c.value)) break;
    begin += c.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const DecodedCharacter c = decode_character_before(text, end);
    if (!is_whitespace(c.value)) break;
    end -= c.length;
  }
  return text.substr(begin, end - begin);
}

}  // namespace quorlin::surface
