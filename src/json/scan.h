// Finding the bytes the reader and writer must look at one by one, sixteen
// bytes at a time (SSE2, part of every x86-64) or eight at a time elsewhere.
// Most of a JSON text is plain string content and indentation, which these
// skip in runs rather than byte by byte.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorlin::json::scan {

// The first byte in [first, last) that a string cannot hold as it stands: '"',
// '\\' or a control character (U+0000..U+001F), and also any byte of 0x80 or
// above when StopAtNonAscii (the reader checks those as UTF-8). Returns last
// when there is none.
#if defined(__SSE2__)
// Bit i set when byte i of the sixteen is special.
template <bool StopAtNonAscii>
inline unsigned string_special_mask(__m128i bytes) {
  __m128i special = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
  // Unsigned byte <= 0x1F exactly when the unsigned minimum leaves it unchanged.
  special = _mm_or_si128(special, _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes));
  int mask = _mm_movemask_epi8(special);
  if constexpr (StopAtNonAscii) mask |= _mm_movemask_epi8(bytes);
  return static_cast<unsigned>(mask);
}
#endif

template <bool StopAtNonAscii>
inline const char* find_string_special(const char* first, const char* last) {
#if defined(__SSE2__)
  while (last - first >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    if (unsigned mask = string_special_mask<StopAtNonAscii>(bytes); mask != 0) return first + __builtin_ctz(mask);
    first += 16;
  }
  if (first == last) return last;
  // The last few bytes (most keys are that short) are checked in a padded
  // copy, never reading past the text.
  alignas(16) char tail[16];
  std::memset(tail, 'a', sizeof tail);
  std::memcpy(tail, first, static_cast<std::size_t>(last - first));
  const unsigned mask = string_special_mask<StopAtNonAscii>(_mm_load_si128(reinterpret_cast<const __m128i*>(tail)));
  return mask != 0 ? first + __builtin_ctz(mask) : last;
#else
  // Eight bytes at a time: a lane's high bit is set in `found` when the byte
  // is special (exact for every lane before the first special one, which is
  // all that is used).
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  while (last - first >= 8) {
    std::uint64_t word;
    std::memcpy(&word, first, 8);
    const auto zero_byte = [&](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    std::uint64_t found = zero_byte(word ^ (kOnes * '"')) | zero_byte(word ^ (kOnes * '\\')) |
                          ((word - kOnes * 0x20) & ~word & kHighs);
    if constexpr (StopAtNonAscii) found |= word & kHighs;
    if (found != 0) {
      // Lanes are in memory order on little-endian machines; find the first
      // special byte plainly on others.
      if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) return first + __builtin_ctzll(found) / 8;
      break;
    }
    first += 8;
  }
  for (; first != last; ++first) {
    const auto c = static_cast<unsigned char>(*first);
    if (c == '"' || c == '\\' || c < 0x20 || (StopAtNonAscii && c >= 0x80)) return first;
  }
  return last;
#endif
}

// The first byte in [first, last) that is not JSON whitespace (space, tab, LF,
// CR), or last.
inline const char* skip_whitespace(const char* first, const char* last) {
  const auto is_space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  // Compact text has no whitespace and most runs in indented text are short.
  if (first == last || !is_space(*first)) return first;
#if defined(__SSE2__)
  while (last - first >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    const __m128i space = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))));
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(space)) & 0xFFFFu;
    if (other != 0) return first + __builtin_ctz(other);
    first += 16;
  }
#endif
  while (first != last && is_space(*first)) ++first;
  return first;
}

}  // namespace quorlin::json::scan
