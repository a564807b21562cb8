// Exact rational values of JSON numbers, for soundness tests that compare the
// library's rounded answers with exact arithmetic (Boost.Multiprecision).
#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "json/value.h"

namespace quorlin::testing {

using Rational = boost::multiprecision::cpp_rational;

// The exact value of a finite double.
inline Rational exact(double value) {
  int exponent = 0;
  const double fraction = std::frexp(value, &exponent);
  Rational result(static_cast<long long>(std::ldexp(fraction, 53)));
  exponent -= 53;
  const boost::multiprecision::cpp_int power = boost::multiprecision::cpp_int(1) << std::abs(exponent);
  if (exponent >= 0) return Rational(result * power);
  return Rational(result / power);
}

// The exact value of a JSON number of any kind.
inline Rational exact(const json::Number& number) {
  switch (number.kind()) {
    case json::NumberKind::Unsigned: return Rational(number.as_unsigned());
    case json::NumberKind::Negative: return Rational(number.as_negative());
    case json::NumberKind::Double: return exact(number.as_double_exact());
  }
  return 0;
}

// An exact positive value m * 2^e. Products and powers of doubles stay
// dyadic, and comparing two needs only a shift, where exact rationals would
// reduce every power by a greatest common divisor (slow for long powers).
struct Dyadic {
  boost::multiprecision::cpp_int mantissa;
  std::int64_t exponent = 0;
};

// The exact value of a positive finite double.
inline Dyadic dyadic(double positive) {
  int exponent = 0;
  const double fraction = std::frexp(positive, &exponent);
  return {boost::multiprecision::cpp_int(static_cast<long long>(std::ldexp(fraction, 53))), exponent - 53};
}

inline Dyadic operator*(const Dyadic& a, const Dyadic& b) { return {a.mantissa * b.mantissa, a.exponent + b.exponent}; }

inline Dyadic power(const Dyadic& a, std::int64_t n) {
  return {boost::multiprecision::pow(a.mantissa, static_cast<unsigned>(n)), a.exponent * n};
}

// 1 - r for a dyadic 0 < r < 1, whose exponent is negative.
inline Dyadic one_minus(const Dyadic& r) {
  return {(boost::multiprecision::cpp_int(1) << static_cast<unsigned>(-r.exponent)) - r.mantissa, r.exponent};
}

inline bool operator<=(const Dyadic& a, const Dyadic& b) {
  const std::int64_t shift = a.exponent - b.exponent;
  if (shift >= 0) return (a.mantissa << static_cast<unsigned>(shift)) <= b.mantissa;
  return a.mantissa <= (b.mantissa << static_cast<unsigned>(-shift));
}

}  // namespace quorlin::testing
