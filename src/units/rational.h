// Exact rational numbers: reduced fractions of two signed 128-bit integers,
// read from JSON members that are 64-bit integers or decimal texts and
// written back as decimal texts, so no value is ever rounded.
#pragma once

#include <string>

#include "json/value.h"

namespace quorlin::units {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

inline constexpr char kRationalInvalid[] = "UNIT_RATIONAL_INVALID";
inline constexpr char kRationalZeroDenominator[] = "UNIT_RATIONAL_ZERO_DENOMINATOR";

// Always reduced: the denominator is positive, numerator and denominator have
// no common factor above 1, and zero is 0/1, so equal numbers have equal
// fields. Both magnitudes stay below 2^127: -2^127 is refused wherever it
// would arise, which keeps every negation and magnitude exact.
struct Rational {
  Int128 numerator = 0;
  Int128 denominator = 1;

  // The four operations form the textbook numerator and denominator in
  // checked 128-bit arithmetic and reduce them. Division by zero throws
  // InvalidSemanticDocument "UNIT_RATIONAL_ZERO_DENOMINATOR"; a cross product,
  // sum, denominator product or result of magnitude 2^127 or more throws
  // "UNIT_RATIONAL_INVALID" rather than wrap.
  static Rational add(const Rational& left, const Rational& right);
  static Rational sub(const Rational& left, const Rational& right);
  static Rational mul(const Rational& left, const Rational& right);
  static Rational div(const Rational& left, const Rational& right);

  // {"denominator": text, "numerator": text}, plain decimal texts.
  static quorlin::json::Value json(const Rational& value);

  friend bool operator==(const Rational&, const Rational&) = default;
};

// Reduces n/d; a zero d throws "UNIT_RATIONAL_ZERO_DENOMINATOR". Both
// magnitudes must be below 2^127.
Rational normalize(Int128 numerator, Int128 denominator);

// Reads {"numerator": m, "denominator": m} from any value, each member a JSON
// integer in the signed 64-bit range or a text of an optional sign and
// decimal digits with magnitude below 2^127. A missing member (or a value that
// is no object) throws "UNIT_RATIONAL_FIELD_REQUIRED:{member}", any other
// member "UNIT_RATIONAL_INVALID"; the numerator is read first.
Rational rational(const json::Value& value);

// Plain decimal text, with a leading "-" when negative.
std::string decimal_text(Int128 value);

}  // namespace quorlin::units
