#include "interval/elementary.h"

#include <mpfr.h>

#include <cmath>
#include <limits>

namespace quorlin::interval {

namespace {

// The outermost MpfrCallScope of the call running on this thread; nullptr
// between calls, so nothing here lasts from one call to the next.
thread_local MpfrCallScope* call_scope = nullptr;

// Every double converts to a 53-bit MPFR number exactly, and MPFR rounds each
// function's result correctly to that precision in the direction asked for.
// The exponent range is MPFR's widest (MpfrSettings), far wider than the
// doubles', so the conversion back to a double rounds once more in the same
// direction: a directed rounding onto the 53-bit numbers followed by one onto
// the coarser doubles (whose subnormals are 53-bit numbers too) is the
// directed rounding onto the doubles.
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

// MPFR's lgamma also answers the sign of Γ, which log|Γ| does not need.
int log_abs_gamma(mpfr_ptr result, mpfr_srcptr x, mpfr_rnd_t rounding) {
  int sign = 0;
  return mpfr_lgamma(result, &sign, x, rounding);
}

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
    case Elementary::Log1p: return &mpfr_log1p;
    case Elementary::Expm1: return &mpfr_expm1;
    case Elementary::Erf: return &mpfr_erf;
    case Elementary::Erfc: return &mpfr_erfc;
    case Elementary::Gamma: return &mpfr_gamma;
    case Elementary::LogAbsGamma: return &log_abs_gamma;
    case Elementary::Digamma: return &mpfr_digamma;
    case Elementary::Asin: return &mpfr_asin;
    case Elementary::Acos: return &mpfr_acos;
    case Elementary::Atan: return &mpfr_atan;
    case Elementary::Asinh: return &mpfr_asinh;
    case Elementary::Acosh: return &mpfr_acosh;
    case Elementary::Atanh: return &mpfr_atanh;
    case Elementary::Cbrt: return &mpfr_cbrt;
  }
  return &mpfr_exp;
}

}  // namespace

MpfrCallScope::MpfrCallScope() noexcept : outermost_(call_scope == nullptr) {
  if (outermost_) call_scope = this;
}

MpfrCallScope::~MpfrCallScope() {
  if (!outermost_) return;
  call_scope = nullptr;
  if (used_) mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
}

// The settings of one evaluation, for as long as it runs. In a range the host
// narrowed MPFR overflows or underflows where the doubles do not (with
// exponents cut to 100 bits, exp 100 rounds to the largest number below
// 2^100 and exp -100 to zero), and a bound built on that would not hold; in
// MPFR's widest range every value whose exponent a double can reach is held.
// The flags are cleared before and the host's put back after, so the host
// reads only what its own computations raised.
class MpfrSettings {
 public:
  MpfrSettings() noexcept : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()), flags_(mpfr_flags_save()) {
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    mpfr_clear_flags();
    if (call_scope) call_scope->used_ = true;
  }
  MpfrSettings(const MpfrSettings&) = delete;
  MpfrSettings& operator=(const MpfrSettings&) = delete;
  ~MpfrSettings() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
    mpfr_flags_restore(flags_, MPFR_FLAGS_ALL);
  }

 private:
  mpfr_exp_t emin_;
  mpfr_exp_t emax_;
  mpfr_flags_t flags_;
};

namespace {

// Each evaluation writes into a 53-bit result declared on the stack (no
// allocation to fail or release) through `apply(result, MPFR rounding)`,
// which answers MPFR's ternary value: zero when the result is exact.

template <typename Apply>
double rounded(Apply apply, Rounding rounding) {
  MpfrSettings settings;
  MPFR_DECL_INIT(result, kDoublePrecision);
  apply(result, mode(rounding));
  return mpfr_get_d(result, mode(rounding));
}

// The value rounded downward is the lower end: the largest double not above
// the value. Unless the value is that double, the smallest double not below
// it is the next one up.
template <typename Apply>
analysis::Interval bounds(Apply apply) {
  MpfrSettings settings;
  MPFR_DECL_INIT(result, kDoublePrecision);
  const int ternary = apply(result, MPFR_RNDD);
  if (mpfr_nan_p(result)) return {NAN, NAN};
  const double lower = mpfr_get_d(result, MPFR_RNDD);
  if (ternary == 0 && mpfr_cmp_d(result, lower) == 0) return {lower, lower};
  return {lower, std::nextafter(lower, std::numeric_limits<double>::infinity())};
}

auto function_at(Elementary function, double x) {
  return [function, x](mpfr_ptr result, mpfr_rnd_t rounding) {
    MPFR_DECL_INIT(operand, kDoublePrecision);
    mpfr_set_d(operand, x, MPFR_RNDN);
    return function_of(function)(result, operand, rounding);
  };
}

auto power_at(double base, double exponent) {
  return [base, exponent](mpfr_ptr result, mpfr_rnd_t rounding) {
    MPFR_DECL_INIT(x, kDoublePrecision);
    MPFR_DECL_INIT(y, kDoublePrecision);
    mpfr_set_d(x, base, MPFR_RNDN);
    mpfr_set_d(y, exponent, MPFR_RNDN);
    return mpfr_pow(result, x, y, rounding);
  };
}

auto atan2_at(double y, double x) {
  return [y, x](mpfr_ptr result, mpfr_rnd_t rounding) {
    MPFR_DECL_INIT(ordinate, kDoublePrecision);
    MPFR_DECL_INIT(abscissa, kDoublePrecision);
    mpfr_set_d(ordinate, y, MPFR_RNDN);
    mpfr_set_d(abscissa, x, MPFR_RNDN);
    return mpfr_atan2(result, ordinate, abscissa, rounding);
  };
}

}  // namespace

double elementary(Elementary function, double x, Rounding rounding) {
  return rounded(function_at(function, x), rounding);
}

analysis::Interval elementary_bounds(Elementary function, double x) { return bounds(function_at(function, x)); }

double power(double base, double exponent, Rounding rounding) { return rounded(power_at(base, exponent), rounding); }

analysis::Interval power_bounds(double base, double exponent) { return bounds(power_at(base, exponent)); }

analysis::Interval atan2_bounds(double y, double x) { return bounds(atan2_at(y, x)); }

Scaled scaled_power(double mantissa, std::int64_t exponent, double power, Rounding rounding) {
  MpfrSettings settings;
  MPFR_DECL_INIT(x, kDoublePrecision);
  MPFR_DECL_INIT(y, kDoublePrecision);
  MPFR_DECL_INIT(result, kDoublePrecision);
  // Both conversions and the scaling are exact.
  mpfr_set_d(x, mantissa, MPFR_RNDN);
  mpfr_mul_2si(x, x, static_cast<long>(exponent), MPFR_RNDN);
  mpfr_set_d(y, power, MPFR_RNDN);
  mpfr_pow(result, x, y, mode(rounding));
  if (mpfr_inf_p(result)) return {mpfr_sgn(result) > 0 ? INFINITY : -INFINITY, 0};
  if (mpfr_zero_p(result) || mpfr_nan_p(result)) return {mpfr_nan_p(result) ? NAN : 0.0, 0};
  long scale = 0;
  const double m = mpfr_get_d_2exp(&scale, result, mode(rounding));  // exact: the result has 53 bits
  return {m, static_cast<std::int64_t>(scale)};
}

}  // namespace quorlin::interval
