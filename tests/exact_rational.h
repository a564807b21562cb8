// Exact rational values of JSON numbers, for soundness tests that compare the
// library's rounded answers with exact arithmetic (Boost.Multiprecision,
// used by the tests only).
#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include <cmath>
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

}  // namespace quorlin::testing
