// The well-mixed numbers the witness search draws its later points, its
// sequences and the values of arbitrary functions from: the same at every
// call, on every platform.
#pragma once

#include <cstdint>

namespace quorlin::function {

// A well-mixed 64-bit hash of a seed (SplitMix64's finalizer).
inline std::uint64_t mix(std::uint64_t value) {
  value += 0x9e3779b97f4a7c15ULL;
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
  return value ^ (value >> 31);
}

inline std::uint64_t draw(std::uint64_t a, std::uint64_t b, std::uint64_t c) { return mix(mix(mix(a) ^ b) ^ c); }

// A number drawn: an odd multiple of 1/16 below 4 in magnitude, of the sign
// of the top bit. Exact as a double, never 0, 1 or -1.
inline double odd_sixteenth(std::uint64_t drawn) {
  constexpr std::uint64_t kNumerators = 32;
  constexpr double kUnit = 0.0625;
  const double magnitude = static_cast<double>(2 * (drawn % kNumerators) + 1) * kUnit;
  return (drawn & (std::uint64_t{1} << 63)) != 0 ? -magnitude : magnitude;
}

}  // namespace quorlin::function
