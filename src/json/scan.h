// Finding the bytes the reader and writer must look at one by one, sixteen
// bytes at a time (SSE2, part of every x86-64) or eight at a time elsewhere,
// and short strings such as keys in a few word-sized steps.
// Most of a JSON text is plain string content and indentation, which these
// skip in runs rather than byte by byte.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorlin::json::scan {

// Eight bytes as one little-endian word: lane i is the byte at p + i.
inline std::uint64_t load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) word = __builtin_bswap64(word);
  return word;
}

inline std::uint64_t load4(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) word = __builtin_bswap32(word);
  return word;
}

// The high bit of every lane holding a special byte (see find_string_special).
// Lanes after the first special one may be marked wrongly (a borrow carries
// upward), so only the lowest mark is meaningful.
template <bool StopAtNonAscii>
inline std::uint64_t special_lanes(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const auto zero_lanes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  std::uint64_t found = zero_lanes(word ^ (kOnes * '"')) | zero_lanes(word ^ (kOnes * '\\')) |
                        ((word - kOnes * 0x20) & ~word & kHighs);
  if constexpr (StopAtNonAscii) found |= word & kHighs;
  return found;
}

inline int lowest_lane(std::uint64_t lanes) { return __builtin_ctzll(lanes) / 8; }

// find_string_special for fewer than sixteen bytes, without reading outside
// them: whole words while eight remain, then overlapping loads of the rest.
template <bool StopAtNonAscii>
inline const char* find_string_special_short(const char* first, const char* last) {
  if (last - first >= 8) {
    if (std::uint64_t lanes = special_lanes<StopAtNonAscii>(load8(first)); lanes != 0) return first + lowest_lane(lanes);
    first += 8;
  }
  const auto remaining = last - first;
  if (remaining >= 4) {
    // Lanes 0-3 hold the first four bytes, lanes 4-7 the last four; where they
    // overlap the lower lane, at the earlier position, is found first.
    const std::uint64_t lanes = special_lanes<StopAtNonAscii>(load4(first) | (load4(last - 4) << 32));
    if (lanes == 0) return last;
    const int lane = lowest_lane(lanes);
    return lane < 4 ? first + lane : last - 8 + lane;
  }
  if (remaining == 0) return last;
  // One to three bytes: the first, the middle and the last, in that order,
  // the other lanes filled with a plain letter.
  const char* positions[3] = {first, first + remaining / 2, last - 1};
  std::uint64_t word = 0x6161616161000000ULL;
  for (int i = 0; i < 3; ++i) word |= std::uint64_t{static_cast<unsigned char>(*positions[i])} << (8 * i);
  const std::uint64_t lanes = special_lanes<StopAtNonAscii>(word);
  return lanes == 0 ? last : positions[lowest_lane(lanes)];
}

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

// The first byte in [first, last) that a string cannot hold as it stands: '"',
// '\\' or a control character (U+0000..U+001F), and also any byte of 0x80 or
// above when StopAtNonAscii (the reader checks those as UTF-8). Returns last
// when there is none.
template <bool StopAtNonAscii>
inline const char* find_string_special(const char* first, const char* last) {
#if defined(__SSE2__)
  while (last - first >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    if (unsigned mask = string_special_mask<StopAtNonAscii>(bytes); mask != 0) return first + __builtin_ctz(mask);
    first += 16;
  }
#else
  while (last - first >= 16) {
    if (std::uint64_t lanes = special_lanes<StopAtNonAscii>(load8(first)); lanes != 0) return first + lowest_lane(lanes);
    first += 8;
  }
#endif
  return find_string_special_short<StopAtNonAscii>(first, last);
}

// The first byte in [first, last) of 0x80 or above, or last: most text is
// ASCII, which needs no decoding to be known valid UTF-8.
inline const char* skip_ascii(const char* first, const char* last) {
#if defined(__SSE2__)
  while (last - first >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    if (int mask = _mm_movemask_epi8(bytes); mask != 0) return first + __builtin_ctz(static_cast<unsigned>(mask));
    first += 16;
  }
#endif
  while (last - first >= 8) {
    if (std::uint64_t highs = load8(first) & 0x8080808080808080ULL; highs != 0) return first + lowest_lane(highs);
    first += 8;
  }
  while (first != last && static_cast<unsigned char>(*first) < 0x80) ++first;
  return first;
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
