#include "units/rational.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.h"
#include "operation/kernel_operation.h"

namespace quorlin::units {

using operation::refuse;

namespace {

constexpr std::string_view kFieldRequired = "UNIT_RATIONAL_FIELD_REQUIRED:";

// 2^127 - 1: the largest magnitude a numerator, denominator or intermediate
// may have. -2^127 fits the type but has no positive counterpart, so it is
// refused like any value outside the range.
constexpr UInt128 kMaxMagnitude = (static_cast<UInt128>(1) << 127) - 1;
constexpr Int128 kMinimum = -static_cast<Int128>(kMaxMagnitude) - 1;

UInt128 magnitude(Int128 value) {
  return value < 0 ? static_cast<UInt128>(0) - static_cast<UInt128>(value) : static_cast<UInt128>(value);
}

Int128 checked_mul(Int128 a, Int128 b) {
  Int128 product;
  if (__builtin_mul_overflow(a, b, &product) || product == kMinimum) refuse(kRationalInvalid);
  return product;
}

Int128 checked_add(Int128 a, Int128 b) {
  Int128 sum;
  if (__builtin_add_overflow(a, b, &sum) || sum == kMinimum) refuse(kRationalInvalid);
  return sum;
}

Int128 checked_sub(Int128 a, Int128 b) {
  Int128 difference;
  if (__builtin_sub_overflow(a, b, &difference) || difference == kMinimum) refuse(kRationalInvalid);
  return difference;
}

// An optional sign followed by one or more decimal digits and nothing else;
// none when the text has any other form or its magnitude reaches 2^127.
std::optional<Int128> parse_decimal(std::string_view text) {
  std::size_t at = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    at = 1;
  }
  if (at == text.size()) return std::nullopt;
  UInt128 value = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (value > (kMaxMagnitude - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  const Int128 signed_value = static_cast<Int128>(value);
  return negative ? -signed_value : signed_value;
}

Int128 read_member(const json::Value& value, std::string_view name) {
  const json::Value* member = &operation::required(value, name, kFieldRequired);
  // A JSON integer counts only within the signed 64-bit range, even though
  // the same value written as a text is accepted.
  if (const std::optional<std::int64_t> integer = json::signed_64(member)) return *integer;
  if (const json::String* text = member->if_string()) {
    if (const std::optional<Int128> parsed = parse_decimal(text->view())) return *parsed;
  }
  refuse(kRationalInvalid);
}

}  // namespace

Rational normalize(Int128 numerator, Int128 denominator) {
  if (denominator == 0) throw QuorlinError::invalid_semantic_document(kRationalZeroDenominator);
  // Euclid on the magnitudes; for a zero numerator g is |d|, so zero is 0/1.
  UInt128 a = magnitude(numerator);
  UInt128 b = magnitude(denominator);
  while (a % b != 0) {
    const UInt128 rest = a % b;
    a = b;
    b = rest;
  }
  const Int128 g = static_cast<Int128>(b);
  if (denominator < 0) numerator = -numerator;
  return {numerator / g, static_cast<Int128>(magnitude(denominator)) / g};
}

Rational Rational::add(const Rational& left, const Rational& right) {
  const Int128 cross =
      checked_add(checked_mul(left.numerator, right.denominator), checked_mul(right.numerator, left.denominator));
  return normalize(cross, checked_mul(left.denominator, right.denominator));
}

Rational Rational::sub(const Rational& left, const Rational& right) {
  const Int128 cross =
      checked_sub(checked_mul(left.numerator, right.denominator), checked_mul(right.numerator, left.denominator));
  return normalize(cross, checked_mul(left.denominator, right.denominator));
}

Rational Rational::mul(const Rational& left, const Rational& right) {
  const Int128 numerator = checked_mul(left.numerator, right.numerator);
  return normalize(numerator, checked_mul(left.denominator, right.denominator));
}

Rational Rational::div(const Rational& left, const Rational& right) {
  // A zero divisor is reported as such even when the numerator's product
  // would leave the range.
  if (right.numerator == 0) throw QuorlinError::invalid_semantic_document(kRationalZeroDenominator);
  const Int128 numerator = checked_mul(left.numerator, right.denominator);
  return normalize(numerator, checked_mul(left.denominator, right.numerator));
}

quorlin::json::Value Rational::json(const Rational& value) {
  namespace json = quorlin::json;
  return json::Object{{"denominator", json::Value(decimal_text(value.denominator))},
                      {"numerator", json::Value(decimal_text(value.numerator))}};
}

Rational rational(const json::Value& value) {
  const Int128 numerator = read_member(value, "numerator");
  const Int128 denominator = read_member(value, "denominator");
  return normalize(numerator, denominator);
}

std::string decimal_text(Int128 value) {
  UInt128 rest = magnitude(value);
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<unsigned>(rest % 10)));
    rest /= 10;
  } while (rest != 0);
  if (value < 0) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace quorlin::units
