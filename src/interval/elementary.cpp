#include "interval/elementary.h"

#include <mpfr.h>

namespace quorlin::interval {

namespace {

// Every double converts to a 53-bit MPFR number exactly, and MPFR rounds each
// function's result correctly to that precision in the direction asked for.
// The exponent range stays MPFR's own, far wider than the doubles', so the
// conversion back to a double rounds once more in the same direction: a
// directed rounding onto the 53-bit numbers followed by one onto the coarser
// doubles (whose subnormals are 53-bit numbers too) is the directed rounding
// onto the doubles.
constexpr mpfr_prec_t kDoublePrecision = 53;

mpfr_rnd_t mode(Rounding rounding) {
  switch (rounding) {
    case Rounding::Down: return MPFR_RNDD;
    case Rounding::Up: return MPFR_RNDU;
    case Rounding::Nearest: break;
  }
  return MPFR_RNDN;
}

using Function = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

Function function_of(Elementary function) {
  switch (function) {
    case Elementary::Exp: return &mpfr_exp;
    case Elementary::Log: return &mpfr_log;
    case Elementary::Sin: return &mpfr_sin;
    case Elementary::Cos: return &mpfr_cos;
    case Elementary::Tan: return &mpfr_tan;
    case Elementary::Sinh: return &mpfr_sinh;
    case Elementary::Cosh: return &mpfr_cosh;
    case Elementary::Tanh: return &mpfr_tanh;
  }
  return &mpfr_exp;
}

}  // namespace

double elementary(Elementary function, double x, Rounding rounding) {
  // Numbers of 53 bits are declared on the stack: no allocation to fail or
  // release.
  MPFR_DECL_INIT(operand, kDoublePrecision);
  MPFR_DECL_INIT(result, kDoublePrecision);
  mpfr_set_d(operand, x, MPFR_RNDN);
  function_of(function)(result, operand, mode(rounding));
  return mpfr_get_d(result, mode(rounding));
}

double power(double base, double exponent, Rounding rounding) {
  MPFR_DECL_INIT(x, kDoublePrecision);
  MPFR_DECL_INIT(y, kDoublePrecision);
  MPFR_DECL_INIT(result, kDoublePrecision);
  mpfr_set_d(x, base, MPFR_RNDN);
  mpfr_set_d(y, exponent, MPFR_RNDN);
  mpfr_pow(result, x, y, mode(rounding));
  return mpfr_get_d(result, mode(rounding));
}

}  // namespace quorlin::interval
