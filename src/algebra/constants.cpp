/*
 * Turns number text or a JSON number into an exact FLINT rational, with no rounding on the way.
 * Decimal text becomes one integer of all its digits and a power of ten; a double is split into a
 * 53-bit integer and a power of two. Input that cannot be converted throws instead of giving an
 * approximation.
 */
#include "algebra/constants.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "algebra/budget.h"
#include "algebra/fraction.h"

namespace quorlin::algebra {

Rational decimal_value(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The point is dropped and counted in `scale`: "12.50e1" gives digits 1250 and scale -2 + 1 =
  // -1, so 1250/10, reduced to 125.
  std::string digits;
  long scale = 0;
  std::size_t at = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) digits += text[at];
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
      digits += text[at];
      --scale;
    }
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool exponent_negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) exponent_negative = text[at++] == '-';
    long exponent = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
      exponent = exponent * 10 + (text[at] - '0');
      // Tested after each digit, so a long run of exponent digits cannot overflow `exponent`.
      if (exponent > kMaxDegree) throw BudgetSpent{};
    }
    scale += exponent_negative ? -exponent : exponent;
  }
  if (at != text.size() || digits.empty()) throw Unreadable{};
  // Bounds the work before the integer and the power of ten are built.
  if (digits.size() > 4096 || std::labs(scale) > 4096) throw BudgetSpent{};
  Rational value;
  fmpz_set_str(fmpq_numref(value.get()), digits.c_str(), 10);
  fmpz_t power;
  fmpz_init(power);
  fmpz_set_ui(power, 10);
  fmpz_pow_ui(power, power, static_cast<ulong>(std::labs(scale)));
  if (scale >= 0) {
    fmpz_mul(fmpq_numref(value.get()), fmpq_numref(value.get()), power);
  } else {
    fmpz_set(fmpq_denref(value.get()), power);
  }
  fmpz_clear(power);
  // The denominator was set directly, so 1250/10 is not yet in the lowest terms that fmpq
  // functions expect.
  fmpq_canonicalise(value.get());
  if (negative) fmpq_neg(value.get(), value.get());
  return value;
}

Rational number_value(const json::Number& number) {
  Rational value;
  switch (number.kind()) {
    case json::NumberKind::Unsigned: fmpq_set_ui(value.get(), number.as_unsigned(), 1); return value;
    case json::NumberKind::Negative: fmpq_set_si(value.get(), number.as_negative(), 1); return value;
    case json::NumberKind::Double: break;
  }
  const double d = number.as_double_exact();
  if (!std::isfinite(d)) throw Unreadable{};
  int exponent = 0;
  const double fraction = std::frexp(d, &exponent);
  // fraction * 2^53 is an integer of at most 53 bits.
  const auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
  // Makes up for the 2^53 above: 0.75 is (0.75 * 2^53) / 2^53, which reduces to 3/4.
  exponent -= 53;
  fmpq_set_si(value.get(), mantissa, 1);
  if (exponent >= 0) {
    fmpq_mul_2exp(value.get(), value.get(), static_cast<flint_bitcnt_t>(exponent));
  } else {
    fmpq_div_2exp(value.get(), value.get(), static_cast<flint_bitcnt_t>(-exponent));
  }
  return value;
}

}  // namespace quorlin::algebra
