// Elementary functions of doubles rounded in a chosen direction, from MPFR.
//
// The C library's exp, log, sin, tanh and the like are accurate to an ulp or
// two, by an amount no standard fixes and that differs between functions and
// platforms (glibc's tanh errs by about two units), so a bound taken one unit
// outward from them holds only as far as that accuracy does. MPFR rounds each
// function correctly in the direction asked for: a downward result is the
// largest double not above the true value, an upward one the smallest double
// not below it, and an exact value (exp 0, log 1, sin 0) is both. Every bound
// and enclosure of an elementary function is built from these.
//
// Results beyond the doubles round as IEEE directed rounding does: an upward
// overflow is plus infinity and a downward one the largest finite double (and
// symmetrically below zero); a value below the smallest subnormal rounds to
// zero or to that subnormal. Outside a function's domain (the logarithm of a
// negative number, the sine of an infinity) the result is NaN; log 0 and
// log1p(-1) are minus infinity. At its poles, the integers not above zero,
// the gamma function is NaN (plus or minus infinity at +0 and -0), log|Γ| plus
// infinity and the digamma function NaN (minus or plus infinity at +0 and
// -0).
//
// MPFR's exponent range and flags are settings of the calling thread, shared
// with anything else in the process that uses MPFR: each evaluation sets the
// range it needs, clears the flags and gives the caller back the range and
// flags it found. The constants MPFR caches for the calling thread (log 2 and
// pi at the precision a reduction of the argument needs) and its pool of
// integers are freed when the outermost MpfrCallScope ends, if any evaluation
// ran within it.
#pragma once

#include <cstdint>

#include "analysis/evidence.h"

namespace quorlin::interval {

// Held by every export for its whole run, so that nothing MPFR caches for
// the calling thread outlives the call: a host that runs each call on a
// short-lived thread would otherwise lose the caches with the thread. The
// outermost scope on a thread binds itself there until it ends; evaluations
// under it mark it used, and it frees the thread's caches when it ends only
// then, so a call that needs no elementary function costs nothing more and
// leaves the host's own MPFR caches alone. Inner scopes do nothing.
class MpfrCallScope {
 public:
  MpfrCallScope() noexcept;
  MpfrCallScope(const MpfrCallScope&) = delete;
  MpfrCallScope& operator=(const MpfrCallScope&) = delete;
  ~MpfrCallScope();

  // False for a scope entered inside another on the same thread.
  bool outermost() const noexcept { return outermost_; }

 private:
  friend class MpfrSettings;

  bool outermost_ = false;
  bool used_ = false;
};

// The elementary functions, and the special functions scientists call that
// MPFR rounds correctly: log1p(x) = log(1 + x), expm1(x) = exp(x) - 1, the
// error function and its complement, the gamma function, the logarithm of its
// magnitude (log|Γ(x)|, the C library's lgamma) and the digamma function
// Γ'(x)/Γ(x), the derivative of log|Γ|; the inverse trigonometric and
// hyperbolic functions on their real domains and the real cube root.
enum class Elementary {
  Exp,
  Log,
  Sin,
  Cos,
  Tan,
  Sinh,
  Cosh,
  Tanh,
  Log1p,
  Expm1,
  Erf,
  Erfc,
  Gamma,
  LogAbsGamma,
  Digamma,
  Asin,
  Acos,
  Atan,
  Asinh,
  Acosh,
  Atanh,
  Cbrt
};

// Nearest is the value rounded to nearest, ties to even; where it falls among
// the subnormals it is rounded twice (to 53 bits, then to the subnormal's
// fewer) and may be the other of the two doubles around the value.
enum class Rounding { Down, Nearest, Up };

// f(x) rounded to a double in the given direction.
double elementary(Elementary function, double x, Rounding rounding);

// Both directions from one evaluation: f(x) rounded down as the lower end and
// rounded up as the upper end (one double twice when f(x) is one; a NaN or
// infinite value at both ends).
analysis::Interval elementary_bounds(Elementary function, double x);

// atan2(y, x), the angle of the point (x, y) in [-pi, pi], rounded down as
// the lower end and up as the upper end (MPFR's signed zeros: atan2(+0, x)
// is pi for x < 0).
analysis::Interval atan2_bounds(double y, double x);

// base^exponent, with the C library's special cases (pow(x, 0) is 1, a
// negative base needs an integral exponent), rounded in the given direction,
// or in both.
double power(double base, double exponent, Rounding rounding);
analysis::Interval power_bounds(double base, double exponent);

// A number held as mantissa · 2^exponent, beyond the doubles' exponents: the
// mantissa 0, an infinity or of magnitude in [0.5, 1).
struct Scaled {
  double mantissa = 0.0;
  std::int64_t exponent = 0;
};

// (mantissa · 2^exponent)^power for a positive finite base, rounded in the
// given direction onto the 53-bit numbers of MPFR's widest exponent range
// (about 2^±2^62): past it, upward an infinity and downward the largest such
// number; below it, upward the smallest and downward 0. The exponent of the
// base must lie within that range too.
Scaled scaled_power(double mantissa, std::int64_t exponent, double power, Rounding rounding);

}  // namespace quorlin::interval
