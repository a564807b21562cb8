#include "function/enclosure.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "function/operations.h"
#include "interval/directed_rounding.h"
#include "interval/elementary.h"
#include "interval/enclosure.h"
#include "interval/interval.h"
#include "ir/node.h"
#include "ir/vocabulary.h"
#include "json/text.h"

namespace quorlin::function {

namespace {

namespace member = ir::member;
using evaluation::Comparison;
using evaluation::Operation;
using Integer = boost::multiprecision::cpp_int;
using Rational = boost::multiprecision::cpp_rational;
using interval::Elementary;

// Exact values are kept while numerator and denominator stay below 2^128,
// which every double of magnitude between 2^-74 and 2^75 meets: no operation
// works on numbers longer than 256 bits, which keeps each within a few
// microseconds.
constexpr unsigned kExactBits = 128;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
using interval::kPiBelow;

// Above 2^20 in magnitude the tangent's branch is not told from the operand's
// bounds; below it (x + pi/2) / pi is off by far less than this margin.
constexpr double kWidestTangentArgument = 0x1p20;
constexpr double kBranchMargin = 0x1p-30;

// The one way an enclosed evaluation ends without a value, and why.
struct Undecided {
  Unevaluated why;
};

Undecided no_real_value() { return Undecided{{UnevaluatedReason::NoRealValue, {}}}; }
Undecided unbounded() { return Undecided{{UnevaluatedReason::Unbounded, {}}}; }
Undecided spent() { return Undecided{{UnevaluatedReason::Spent, {}}}; }
Undecided not_computed(std::string what) { return Undecided{{UnevaluatedReason::NotComputed, std::move(what)}}; }

// The phrases saying what a side holds that the evaluator does not compute.
// A name is written as a JSON string.
constexpr std::string_view kNotComputed = ", which the evaluator does not compute";
constexpr std::string_view kWithUnreadOperands = " with more operands than it reads";
constexpr std::string_view kMalformed = " written otherwise than the evaluator reads it";
constexpr std::string_view kNodeWithoutOperation = "holds a node without an operation";
constexpr std::string_view kArray = "holds an array, which the evaluator does not compute";
constexpr std::string_view kNonNumericConstant = "holds a constant that is not a number";
constexpr std::string_view kTooManyTerms = "holds a sum or product of more than 1024 terms";
static_assert(kMaxTerms == 1024, "the count named in the phrase");
constexpr std::string_view kUnboundIndex = " outside the sum or product that binds it";
constexpr std::string_view kNoNumberGiven = " without an index, a name indexed elsewhere";
constexpr std::string_view kNoElementGiven = " at an index where the point gives it no number";
constexpr std::string_view kIndexCount = " with other than one index";
constexpr std::string_view kArgumentsNotToldApart =
    " at arguments whose bounds do not tell them apart from others given other values";

std::string quoted(std::string_view name) {
  std::string text;
  json::write_string(text, name);
  return text;
}

// "holds <name><tail>".
Undecided holding(std::string_view name, std::string_view tail) {
  std::string what = "holds ";
  what += quoted(name);
  what += tail;
  return not_computed(std::move(what));
}

// The exact value of a double: a finite double is an integer of at most 53
// bits times a power of two, built so from its parts, without the generic
// conversion's bit-by-bit loop. The integer is odd (or the double 0), so
// the fraction is in lowest terms as built.
Rational exact_value(double value) {
  if (!std::isfinite(value)) return Rational(value);  // the generic conversion's own refusal
  if (value == 0) return Rational(0);
  int exponent = 0;
  auto significand = static_cast<std::int64_t>(std::ldexp(std::frexp(value, &exponent), 53));
  exponent -= 53;
  const int zeros = std::countr_zero(static_cast<std::uint64_t>(significand < 0 ? -significand : significand));
  significand >>= zeros;
  exponent += zeros;
  Integer top(significand);
  if (exponent >= 0) return Rational(top << exponent);
  Integer bottom(1);
  bottom <<= -exponent;
  return Rational(std::move(top), std::move(bottom));
}

double below(double value) { return std::nextafter(value, -kInfinity); }
double above(double value) { return std::nextafter(value, kInfinity); }

bool fits(const Rational& value) {
  const Integer top = boost::multiprecision::numerator(value);
  const Integer bottom = boost::multiprecision::denominator(value);
  return (top == 0 || boost::multiprecision::msb(boost::multiprecision::abs(top)) < kExactBits) &&
         boost::multiprecision::msb(bottom) < kExactBits;
}

struct Bounds {
  double lower;
  double upper;
};

// The two doubles around an exact value. The conversion is within a unit of
// it; each step is checked against the exact value, so the bounds hold however
// the conversion rounds.
Bounds outward(const Rational& value) {
  const double nearest = value.convert_to<double>();
  if (!std::isfinite(nearest)) throw unbounded();
  Bounds bounds{nearest, nearest};
  for (int step = 0; exact_value(bounds.lower) > value; ++step) {
    if (step == 2) throw unbounded();
    bounds.lower = below(bounds.lower);
  }
  for (int step = 0; exact_value(bounds.upper) < value; ++step) {
    if (step == 2) throw unbounded();
    bounds.upper = above(bounds.upper);
  }
  return bounds;
}

// A real number: its exact value when known, else two finite doubles around
// it. The doubles around an exact value are worked out when first asked for:
// exact values mostly meet exact values only.
class Number {
 public:
  // The exact number; past the exact range only the doubles around it.
  static Number exactly(Rational value) {
    if (!fits(value)) {
      const Bounds bounds = outward(value);
      return between(bounds.lower, bounds.upper);
    }
    Number number;
    number.exact_ = std::move(value);
    return number;
  }

  // The number between two bounds; a bound that is not finite, or bounds out
  // of order, decide nothing. Equal bounds are the value of that double,
  // known exactly too when it is short enough.
  static Number between(double lower, double upper) {
    if (!std::isfinite(lower) || !std::isfinite(upper) || !(lower <= upper)) throw unbounded();
    Number number;
    if (lower == upper) {
      Rational value = exact_value(lower);
      if (fits(value)) number.exact_ = std::move(value);
    }
    number.settled_ = true;
    number.lower_ = lower;
    number.upper_ = upper;
    return number;
  }

  const std::optional<Rational>& exact() const { return exact_; }
  double lower() const {
    settle();
    return lower_;
  }
  double upper() const {
    settle();
    return upper_;
  }

 private:
  Number() = default;

  void settle() const {
    if (settled_) return;
    const Bounds bounds = outward(*exact_);
    lower_ = bounds.lower;
    upper_ = bounds.upper;
    settled_ = true;
  }

  std::optional<Rational> exact_;
  mutable bool settled_ = false;
  mutable double lower_ = 0;
  mutable double upper_ = 0;
};

// What an enclosed evaluation yields: a number or a boolean. Arrays, which
// the function evaluator combines elementwise, are left undecided.
using Value = std::variant<Number, bool>;

Number between(double lower, double upper) { return Number::between(lower, upper); }
Number exactly(Rational value) { return Number::exactly(std::move(value)); }

Number from_json_number(const json::Number& number) {
  switch (number.kind()) {
    case json::NumberKind::Unsigned: return exactly(Rational(number.as_unsigned()));
    case json::NumberKind::Negative: return exactly(Rational(number.as_negative()));
    case json::NumberKind::Double: break;
  }
  // A double is its own bounds.
  const double value = number.as_double_exact();
  return between(value, value);
}

bool is_exact_zero(const Number& x) { return x.exact() && *x.exact() == 0; }

// -1, 0 or 1 when the order of the two numbers is proven.
std::optional<int> order(const Number& a, const Number& b) {
  if (a.exact() && b.exact()) return *a.exact() < *b.exact() ? -1 : (*a.exact() == *b.exact() ? 0 : 1);
  if (a.upper() < b.lower()) return -1;
  if (a.lower() > b.upper()) return 1;
  return std::nullopt;
}

// ---- Arithmetic ------------------------------------------------------------

Number interval_operation(interval::IntervalOperator op, const Number& a, const Number& b) {
  const std::optional<analysis::Interval> result =
      interval::apply_interval_operator(op, analysis::Interval{a.lower(), a.upper()}, analysis::Interval{b.lower(), b.upper()});
  if (!result) throw unbounded();
  return between(result->lower, result->upper);
}

Number add(const Number& a, const Number& b) {
  if (a.exact() && b.exact()) return exactly(*a.exact() + *b.exact());
  return interval_operation(interval::IntervalOperator::Add, a, b);
}

Number subtract(const Number& a, const Number& b) {
  if (a.exact() && b.exact()) return exactly(*a.exact() - *b.exact());
  return interval_operation(interval::IntervalOperator::Subtract, a, b);
}

Number multiply(const Number& a, const Number& b) {
  if (a.exact() && b.exact()) return exactly(*a.exact() * *b.exact());
  return interval_operation(interval::IntervalOperator::Multiply, a, b);
}

// Division by zero has no value; a divisor whose bounds hold zero decides
// nothing.
Number divide(const Number& a, const Number& b) {
  if (is_exact_zero(b)) throw no_real_value();
  if (a.exact() && b.exact()) return exactly(*a.exact() / *b.exact());
  return interval_operation(interval::IntervalOperator::Divide, a, b);
}

Number one() { return exactly(Rational(1)); }

// The exponent as an integer of magnitude below 2^62, when it is one.
std::optional<std::int64_t> small_integer(const Number& x) {
  if (!x.exact() || boost::multiprecision::denominator(*x.exact()) != 1) return std::nullopt;
  const Integer value = boost::multiprecision::numerator(*x.exact());
  if (boost::multiprecision::abs(value) >= (Integer(1) << 62)) return std::nullopt;
  return value.convert_to<std::int64_t>();
}

// A number's bounds, once when they are equal.
std::vector<double> distinct_ends(const Number& x) {
  if (x.lower() == x.upper()) return {x.lower()};
  return {x.lower(), x.upper()};
}

// Any other exponent: x^y for x > 0 is monotone in each operand, so its
// extremes over the bounds are at their corners; 0^y is 0 for y > 0. Zero to
// a negative power, and a negative number to a power known not to be an
// integer, have no real value.
// The hull of f's bounds at each corner of the box a × b: f's enclosure
// over the box where its extremes lie at the corners (a power of a positive
// base, an angle away from the ray where it jumps).
Number over_corners(const Number& a, const Number& b, analysis::Interval (*f)(double, double)) {
  double lowest = kInfinity;
  double highest = -kInfinity;
  for (double x : distinct_ends(a)) {
    for (double y : distinct_ends(b)) {
      const analysis::Interval corner = f(x, y);
      lowest = std::min(lowest, corner.lower);
      highest = std::max(highest, corner.upper);
    }
  }
  return between(lowest, highest);
}

Number real_power(const Number& base, const Number& exponent) {
  if (is_exact_zero(base) && exponent.lower() > 0) return exactly(Rational(0));
  if (!(base.lower() > 0)) {
    if (is_exact_zero(base) && exponent.upper() < 0) throw no_real_value();
    if (base.upper() < 0 && exponent.exact()) throw no_real_value();
    throw unbounded();
  }
  return over_corners(base, exponent, interval::power_bounds);
}

// ---- Functions of one operand ---------------------------------------------

// The function's value at a double, between the two doubles around it.
analysis::Interval at(Elementary f, double x) { return interval::elementary_bounds(f, x); }

// The range of a function that is monotone between two doubles, from its
// value at `least` to its value at `most`.
Number monotone(Elementary f, double least, double most) {
  const analysis::Interval low = at(f, least);
  if (least == most) return between(low.lower, low.upper);
  return between(low.lower, at(f, most).upper);
}

// An increasing function's range over the bounds.
Number increasing(Elementary f, const Number& x) { return monotone(f, x.lower(), x.upper()); }

// Sine or cosine over the bounds (interval/enclosure.h); bounds beyond the
// doubles tell nothing of either but that it lies within [-1, 1].
Number periodic(analysis::Interval (*enclosure)(const analysis::Interval&), const Number& x) {
  const analysis::Interval value = enclosure(analysis::Interval{x.lower(), x.upper()});
  if (!interval::is_valid(value)) return between(-1.0, 1.0);
  return between(value.lower, value.upper);
}

// The tangent increases on each branch between two poles pi/2 + k*pi.
Number tangent(const Number& x) {
  if (std::fmax(std::fabs(x.lower()), std::fabs(x.upper())) > kWidestTangentArgument) throw unbounded();
  const double half_pi = kPiBelow / 2;
  const double first = std::floor((x.lower() + half_pi) / kPiBelow - kBranchMargin);
  const double last = std::floor((x.upper() + half_pi) / kPiBelow + kBranchMargin);
  if (first != last) throw unbounded();
  return increasing(Elementary::Tan, x);
}

// The hyperbolic cosine falls to 1 at zero and rises on either side.
Number hyperbolic_cosine(const Number& x) {
  constexpr Elementary f = Elementary::Cosh;
  if (x.lower() >= 0) return increasing(f, x);
  if (x.upper() <= 0) return monotone(f, x.upper(), x.lower());
  return between(1.0, std::fmax(at(f, x.lower()).upper, at(f, x.upper()).upper));
}

Number square_root(const Number& x) {
  if (x.exact()) {
    if (*x.exact() < 0) throw no_real_value();
    const Integer top = boost::multiprecision::numerator(*x.exact());
    const Integer bottom = boost::multiprecision::denominator(*x.exact());
    const Integer top_root = boost::multiprecision::sqrt(top);
    const Integer bottom_root = boost::multiprecision::sqrt(bottom);
    if (top_root * top_root == top && bottom_root * bottom_root == bottom) {
      return exactly(Rational(top_root, bottom_root));
    }
  }
  if (x.upper() < 0) throw no_real_value();
  if (!(x.lower() >= 0)) throw unbounded();
  return between(interval::sqrt_down(x.lower()), interval::sqrt_up(x.upper()));
}

Integer floor_of(const Rational& value) {
  const Integer top = boost::multiprecision::numerator(value);
  const Integer bottom = boost::multiprecision::denominator(value);
  Integer quotient = top / bottom;  // toward zero
  if (quotient * bottom != top && top < 0) quotient -= 1;
  return quotient;
}

Number floor_number(const Number& x) {
  if (x.exact()) return exactly(Rational(floor_of(*x.exact())));
  return between(std::floor(x.lower()), std::floor(x.upper()));
}

Number ceil_number(const Number& x) {
  if (x.exact()) return exactly(Rational(-floor_of(-*x.exact())));
  return between(std::ceil(x.lower()), std::ceil(x.upper()));
}

// ---- Special functions -----------------------------------------------------

// Gamma's poles are the integers not above zero. Far to their left MPFR
// reflects at high cost, and nothing there is decided.
constexpr double kWidestNegativeGammaArgument = 0x1p20;
// Below the least values of Γ and of log Γ on the positive reals, taken at
// x0 = 1.4616321449683623...: Γ(x0) = 0.88560319441088870027...,
// log Γ(x0) = -0.12148629053584960809....
constexpr double kLeastGammaBelow = 0.8856031944108886;
constexpr double kLeastLogGammaBelow = -0.1214862905358497;
// The positive integers n whose Γ(n) = (n - 1)! stays within the exact range.
constexpr int kLargestExactFactorialArgument = 34;

// A decreasing function's range over the bounds.
Number decreasing(Elementary f, const Number& x) { return monotone(f, x.upper(), x.lower()); }

Number log1p_number(const Number& x) {
  if (x.upper() <= -1) throw no_real_value();
  if (!(x.lower() > -1)) throw unbounded();
  return increasing(Elementary::Log1p, x);
}

// Γ or log|Γ| (`f`), with no value at a pole. Between two poles log|Γ|
// rises where the digamma function ψ = (log|Γ|)' is positive and falls where
// it is negative, and Γ, whose sign holds there, moves as Γ·ψ says; ψ itself
// increases between poles, so its signs at the two bounds tell whether either
// moves one way over them. Over bounds where ψ changes sign, on the positive
// reals, the least value is that at x0, the larger end value the most.
Number gamma_number(Elementary f, const Number& x) {
  if (x.exact() && boost::multiprecision::denominator(*x.exact()) == 1) {
    const Rational& n = *x.exact();
    if (n <= 0) throw no_real_value();
    if (f == Elementary::LogAbsGamma && n <= 2) return exactly(Rational(0));
    if (f == Elementary::Gamma && n <= kLargestExactFactorialArgument) {
      Integer factorial = 1;
      for (int k = 2; k < n; ++k) factorial *= k;
      return exactly(Rational(factorial));
    }
  }
  const double lower = x.lower();
  const double upper = x.upper();
  if (lower < -kWidestNegativeGammaArgument) throw unbounded();
  if (lower <= 0 && std::ceil(lower) <= std::fmin(upper, 0.0)) throw unbounded();  // a pole within the bounds
  if (lower == upper) return monotone(f, lower, upper);
  const bool rising = at(Elementary::Digamma, lower).lower > 0;
  const bool falling = at(Elementary::Digamma, upper).upper < 0;
  if (rising || falling) {
    bool increases = rising;
    if (f == Elementary::Gamma) {
      const analysis::Interval value = at(f, lower);
      if (!(value.lower > 0) && !(value.upper < 0)) throw unbounded();
      increases = rising == (value.lower > 0);
    }
    return increases ? monotone(f, lower, upper) : monotone(f, upper, lower);
  }
  if (lower <= 0) throw unbounded();
  const double least = f == Elementary::Gamma ? kLeastGammaBelow : kLeastLogGammaBelow;
  return between(least, std::fmax(at(f, lower).upper, at(f, upper).upper));
}

// ---- Inverse functions, the cube root and the factorial -------------------

// asin (increasing) or acos (decreasing) over [-1, 1]: no value past it, and
// bounds reaching past it decide nothing.
Number within_unit(Elementary f, const Number& x, bool increases) {
  if (x.upper() < -1 || x.lower() > 1) throw no_real_value();
  if (!(x.lower() >= -1 && x.upper() <= 1)) throw unbounded();
  return increases ? increasing(f, x) : decreasing(f, x);
}

// The real cube root, negative for a negative operand: exact for the cube of
// a rational whose numerator and denominator are below 2^53.
Number cube_root(const Number& x) {
  if (x.exact()) {
    const auto root_of = [](const Integer& n) -> std::optional<Integer> {
      if (boost::multiprecision::abs(n) >= (Integer(1) << 53)) return std::nullopt;
      const Integer root(static_cast<std::int64_t>(std::llround(std::cbrt(n.convert_to<double>()))));
      if (root * root * root == n) return root;
      return std::nullopt;
    };
    const std::optional<Integer> top = root_of(boost::multiprecision::numerator(*x.exact()));
    const std::optional<Integer> bottom = root_of(boost::multiprecision::denominator(*x.exact()));
    if (top && bottom) return exactly(Rational(*top, *bottom));
  }
  return increasing(Elementary::Cbrt, x);
}

// n! of a whole number n not below zero, exactly while it stays within the
// exact range and as Γ(n + 1) beyond; no value elsewhere, as Python's
// math.factorial raises there. Bounds that hold more than one number decide
// nothing.
Number factorial_number(const Number& x) {
  if (!x.exact()) throw unbounded();
  const Rational& n = *x.exact();
  if (n < 0 || boost::multiprecision::denominator(n) != 1) throw no_real_value();
  if (n <= kLargestExactFactorialArgument) {
    Integer factorial = 1;
    for (int k = 2; k <= n; ++k) factorial *= k;
    return exactly(Rational(factorial));
  }
  return gamma_number(Elementary::Gamma, exactly(n + 1));
}

// atan2(y, x): over bounds that hold neither the origin nor points either
// side of the ray of negative x, where the angle jumps from -pi to pi, the
// angle is continuous and its extremes over the box are at its corners.
Number angle(const Number& y, const Number& x) {
  const bool y_holds_zero = y.lower() <= 0 && y.upper() >= 0;
  if (y_holds_zero && x.lower() <= 0 && (x.upper() >= 0 || y.lower() < 0)) throw unbounded();
  if (y.exact() && *y.exact() == 0 && x.lower() > 0) return exactly(Rational(0));
  return over_corners(y, x, interval::atan2_bounds);
}

// ---- Functions of one operand ------------------------------------------

Number one_operand(Operation operation, const Number& x) {
  // Values at zero that the functions keep exactly.
  if (is_exact_zero(x)) {
    switch (operation) {
      case Operation::Exp:
      case Operation::Cos:
      case Operation::Cosh:
      case Operation::Erfc: return one();
      case Operation::Sin:
      case Operation::Tan:
      case Operation::Sinh:
      case Operation::Tanh:
      case Operation::Log1p:
      case Operation::Expm1:
      case Operation::Erf:
      case Operation::Asin:
      case Operation::Atan:
      case Operation::Asinh:
      case Operation::Atanh:
      case Operation::Cbrt: return x;
      case Operation::Factorial: return one();
      default: break;
    }
  }
  switch (operation) {
    case Operation::Negate:
      if (x.exact()) return exactly(-*x.exact());
      return between(-x.upper(), -x.lower());
    case Operation::Abs:
      if (x.exact()) return exactly(boost::multiprecision::abs(*x.exact()));
      if (x.lower() >= 0) return x;
      if (x.upper() <= 0) return between(-x.upper(), -x.lower());
      return between(0.0, std::fmax(-x.lower(), x.upper()));
    case Operation::Sqrt: return square_root(x);
    case Operation::Log:
      if (x.exact() && *x.exact() == 1) return exactly(Rational(0));
      if (x.upper() <= 0) throw no_real_value();
      if (!(x.lower() > 0)) throw unbounded();
      return increasing(Elementary::Log, x);
    case Operation::Exp: return increasing(Elementary::Exp, x);
    case Operation::Sin: return periodic(&interval::sine, x);
    case Operation::Cos: return periodic(&interval::cosine, x);
    case Operation::Tan: return tangent(x);
    case Operation::Sinh: return increasing(Elementary::Sinh, x);
    case Operation::Cosh: return hyperbolic_cosine(x);
    case Operation::Tanh: return increasing(Elementary::Tanh, x);
    case Operation::Floor: return floor_number(x);
    case Operation::Ceil: return ceil_number(x);
    case Operation::Log1p: return log1p_number(x);
    case Operation::Expm1: return increasing(Elementary::Expm1, x);
    case Operation::Erf: return increasing(Elementary::Erf, x);
    case Operation::Erfc: return decreasing(Elementary::Erfc, x);
    case Operation::Gamma: return gamma_number(Elementary::Gamma, x);
    case Operation::LogGamma: return gamma_number(Elementary::LogAbsGamma, x);
    case Operation::Asin: return within_unit(Elementary::Asin, x, true);
    case Operation::Acos:
      if (x.exact() && *x.exact() == 1) return exactly(Rational(0));
      return within_unit(Elementary::Acos, x, false);
    case Operation::Atan: return increasing(Elementary::Atan, x);
    case Operation::Asinh: return increasing(Elementary::Asinh, x);
    case Operation::Acosh:
      if (x.exact() && *x.exact() == 1) return exactly(Rational(0));
      if (x.upper() < 1) throw no_real_value();
      if (!(x.lower() >= 1)) throw unbounded();
      return increasing(Elementary::Acosh, x);
    case Operation::Atanh:
      // Python's math.atanh raises at -1 and 1 too.
      if (x.exact() && boost::multiprecision::abs(*x.exact()) >= 1) throw no_real_value();
      if (x.lower() > -1 && x.upper() < 1) return increasing(Elementary::Atanh, x);
      if (x.upper() < -1 || x.lower() > 1) throw no_real_value();
      throw unbounded();
    case Operation::Cbrt: return cube_root(x);
    case Operation::Factorial: return factorial_number(x);
    default: throw unbounded();
  }
}

// The units one application of a function of one operand costs beyond the
// node's own.
std::size_t extra_units(Operation operation) {
  switch (operation) {
    case Operation::Log1p:
    case Operation::Expm1:
    case Operation::Erf:
    case Operation::Erfc:
    case Operation::Asin:
    case Operation::Acos:
    case Operation::Atan:
    case Operation::Asinh:
    case Operation::Acosh:
    case Operation::Atanh:
    case Operation::Cbrt:
    case Operation::Atan2: return kSpecialFunctionUnits;
    case Operation::Gamma:
    case Operation::LogGamma:
    case Operation::Factorial: return kGammaFunctionUnits;
    default: return 0;
  }
}

// A node the evaluator reads but that is not written as it reads it (an
// operand missing, a count it does not take): thrown while reading the node,
// and said of the node by its own evaluation.
struct Malformed {};

// ---- The evaluation --------------------------------------------------------

// What a binder over an index domain makes of its body's values.
enum class Fold { Sum, Product, Maximum, Minimum };

class Evaluator {
 public:
  Evaluator(PointValues& point, EnclosureAllowance& allowance) : point_(point), allowance_(allowance) {}

  Value evaluate(const json::Value& value) {
    spend();
    if (!value.is_object()) return held(value);
    const json::Object& node = value.as_object();
    const json::String* op = node.find_string(member::op);
    if (!op) throw not_computed(std::string(kNodeWithoutOperation));
    try {
      return evaluate_operation(node, *op);
    } catch (const Malformed&) {
      throw holding(*op, kMalformed);
    } catch (const QuorlinError&) {
      // A malformed node, as the function evaluator reports it.
      throw holding(*op, kMalformed);
    }
  }

 private:
  void spend(std::size_t units = 1) {
    if (!allowance_.take(units)) throw spent();
  }

  // A number or boolean standing in the expression, held by a constant or
  // bound to a variable, read as it stands.
  static Value held(const json::Value& value) {
    if (const json::Number* number = value.if_number()) return from_json_number(*number);
    if (value.is_bool()) return value.as_bool();
    if (value.is_array()) throw not_computed(std::string(kArray));
    throw not_computed(std::string(kNonNumericConstant));
  }

  // A literal kept with its text stands for the number the text writes,
  // which the double beside it only approximates: every real between the
  // doubles next to that one, which holds both.
  static Number written_literal(const json::Number& nearest) {
    const double value = nearest.to_double();
    return between(below(value), above(value));
  }

  Value evaluate_operation(const json::Object& node, std::string_view op) {
    if (const std::optional<Operation> operation = evaluation::operation_named(op)) {
      return evaluate_node(node, *operation, op);
    }
    if (op == ir::op::FiniteSum) return iterate(node, Fold::Sum);
    if (op == ir::op::FiniteProduct) return iterate(node, Fold::Product);
    if (op == ir::op::FiniteMaximum) return iterate(node, Fold::Maximum);
    if (op == ir::op::FiniteMinimum) return iterate(node, Fold::Minimum);
    if (op == ir::op::BoundVariable) {
      const json::String* name = node.find_string(member::name);
      if (!name) throw Malformed{};
      if (const Number* index = bound(*name)) return *index;
      throw holding(*name, kUnboundIndex);
    }
    if (op == ir::op::IndexedValue) return indexed(node);
    if (op == ir::op::Piecewise) return piecewise(node);
    if (op == ir::op::LogicalAnd || op == ir::op::LogicalOr) return connective(node, op == ir::op::LogicalAnd);
    if (op == ir::op::LogicalNot) return !truth(evaluation::exact_operands(node, 1)[0]);
    throw holding(op, kNotComputed);
  }

  // An operand that must be a truth value: a comparison, or a connective of
  // comparisons, as a branch's condition writes one.
  bool truth(const json::Value& operand) {
    const Value decided = evaluate(operand);
    const bool* holds = std::get_if<bool>(&decided);
    if (!holds) throw Malformed{};
    return *holds;
  }

  // `a ∧ b ∧ ...` and `a ∨ b ∨ ...` (a chained -4 ≤ x ≤ 0 is read as the
  // first), each operand decided left to right until one settles the value.
  bool connective(const json::Object& node, bool conjunction) {
    const json::Value* args = node.find(member::args);
    const json::Array* operands = args != nullptr ? args->if_array() : nullptr;
    if (operands == nullptr || operands->empty()) throw Malformed{};
    for (const json::Value& operand : *operands) {
      if (truth(operand) != conjunction) return !conjunction;
    }
    return conjunction;
  }

  // The value of the first case whose condition holds, else the otherwise;
  // none where no case holds and there is no otherwise.
  Value piecewise(const json::Object& node) {
    for (const evaluation::PiecewiseCase& entry : evaluation::piecewise_cases(node)) {
      const Value decided = evaluate(*entry.condition);
      const bool* condition = std::get_if<bool>(&decided);
      if (!condition) throw Malformed{};
      if (*condition) return evaluate(*entry.value);
    }
    if (const json::Value* otherwise = evaluation::piecewise_otherwise(node)) return evaluate(*otherwise);
    throw no_real_value();
  }

  Value evaluate_node(const json::Object& node, Operation operation, std::string_view name) {
    if (operation == Operation::Add || operation == Operation::Multiply) {
      // Two operands or more, added or multiplied left to right.
      const json::Array& operands = evaluation::folded_operands(node);
      Number total = number(operands[0]);
      for (std::size_t k = 1; k < operands.size(); ++k) total = two_numbers(operation, total, number(operands[k]));
      return total;
    }
    if (evaluation::is_two_operand(operation)) {
      const json::Array& operands = evaluation::exact_operands(node, 2);
      const Number left = number(operands[0]);
      const Number right = number(operands[1]);
      return two_numbers(operation, left, right);
    }
    if (operation == Operation::Negate) return one_operand(operation, number(evaluation::exact_operands(node, 1)[0]));
    if (evaluation::is_named_function(operation)) {
      // The function evaluator reads the first operand and drops the rest, so
      // its value is not that of what was written (a logarithm to a base).
      if (evaluation::has_unread_operands(node)) throw holding(name, kWithUnreadOperands);
      const Number operand = number(evaluation::function_operand(node));
      spend(extra_units(operation));
      return one_operand(operation, operand);
    }
    switch (operation) {
      case Operation::Constant: {
        const json::Value* constant = node.find(member::value);
        if (!constant) throw Malformed{};
        if (constant->is_string() && constant->as_string() == ir::word::pi) {
          return between(kPiBelow, above(kPiBelow));
        }
        if (constant->is_number() && node.find_string(member::literal_text)) return written_literal(constant->as_number());
        return held(*constant);
      }
      case Operation::FreeVariable: {
        const json::String* variable = node.find_string(member::name);
        if (!variable) throw Malformed{};
        // Within a sum or product over its name, a FreeVariable is the index.
        if (const Number* index = bound(*variable)) return *index;
        const std::optional<json::Number> given = point_.variable(*variable);
        if (!given) throw holding(*variable, kNoNumberGiven);
        return from_json_number(*given);
      }
      case Operation::Compare: return compare(node);
      case Operation::Select:
      case Operation::IfThenElse: {
        const Value decided = evaluate(evaluation::condition_of(node));
        const bool* condition = std::get_if<bool>(&decided);
        if (!condition) throw Malformed{};
        return evaluate(evaluation::branch_of(node, *condition));
      }
      case Operation::FunctionCall: {
        const json::String* called = node.find_string(member::name);
        if (!called) throw Malformed{};
        const std::optional<Operation> named = evaluation::callable_function(*called);
        if (named) return evaluate_node(node, *named, *called);
        if (point_.gives_values(*called)) return arbitrary_call(node, *called);
        throw holding(*called, kNotComputed);
      }
      default: throw Malformed{};
    }
  }

  // f(a, b, ...) of a function the point gives values: its value at the
  // values of the operands, which the point keeps equal for arguments that
  // may be equal.
  Number arbitrary_call(const json::Object& node, std::string_view name) {
    const json::Value* operands = node.find(member::args);
    const json::Array* list = operands ? operands->if_array() : nullptr;
    if (!list) throw Malformed{};
    std::vector<FunctionArgument> arguments;
    arguments.reserve(list->size());
    for (const json::Value& operand : *list) {
      const Number argument = number(operand);
      arguments.push_back(FunctionArgument{argument.exact() ? std::optional<std::string>(argument.exact()->str())
                                                            : std::nullopt,
                                           argument.lower(), argument.upper()});
    }
    const std::optional<json::Number> given = point_.function_value(name, arguments);
    if (!given) throw holding(name, kArgumentsNotToldApart);
    return from_json_number(*given);
  }

  // An operand that must be a number.
  Number number(const json::Value& operand) {
    Value value = evaluate(operand);
    Number* x = std::get_if<Number>(&value);
    if (!x) throw Malformed{};
    return std::move(*x);
  }

  Number two_numbers(Operation operation, const Number& x, const Number& y) {
    switch (operation) {
      case Operation::Add: return add(x, y);
      case Operation::Subtract: return subtract(x, y);
      case Operation::Multiply: return multiply(x, y);
      case Operation::Divide: return divide(x, y);
      case Operation::Power: return power(x, y);
      case Operation::Atan2:
        spend(extra_units(operation));
        return angle(x, y);
      case Operation::Minimum:
      case Operation::Maximum: {
        const bool minimum = operation == Operation::Minimum;
        if (const std::optional<int> sign = order(x, y)) return (*sign < 0) == minimum ? x : y;
        return minimum ? between(std::fmin(x.lower(), y.lower()), std::fmin(x.upper(), y.upper()))
                       : between(std::fmax(x.lower(), y.lower()), std::fmax(x.upper(), y.upper()));
      }
      default: throw Malformed{};
    }
  }

  // An integral exponent by squaring (x^0 is 1 for every x, as the C library
  // has it); any other through the real power.
  Number power(const Number& base, const Number& exponent) {
    const std::optional<std::int64_t> integer = small_integer(exponent);
    if (!integer) return real_power(base, exponent);
    std::uint64_t remaining = static_cast<std::uint64_t>(*integer < 0 ? -*integer : *integer);
    Number result = one();
    Number square = base;
    while (remaining != 0) {
      spend();
      if ((remaining & 1) != 0) result = multiply(result, square);
      remaining >>= 1;
      if (remaining != 0) square = multiply(square, square);
    }
    return *integer < 0 ? divide(one(), result) : result;
  }

  bool compare(const json::Object& node) {
    const json::Array& operands = evaluation::exact_operands(node, 2);
    const Number x = number(operands[0]);
    const Number y = number(operands[1]);
    const json::Value* word = node.find(member::comparison);
    const std::optional<Comparison> comparison =
        word && word->is_string() ? evaluation::comparison_named(word->as_string()) : std::nullopt;
    if (!comparison) throw Malformed{};
    const std::optional<int> sign = order(x, y);
    if (!sign) throw unbounded();
    switch (*comparison) {
      case Comparison::Equal: return *sign == 0;
      case Comparison::NotEqual: return *sign != 0;
      case Comparison::LessThan: return *sign < 0;
      case Comparison::LessEqual: return *sign <= 0;
      case Comparison::GreaterThan: return *sign > 0;
      case Comparison::GreaterEqual: return *sign >= 0;
    }
    throw Malformed{};
  }

  // ---- Sums, products and indexed values ----------------------------------

  // The value of the innermost sum or product index of that name.
  const Number* bound(std::string_view name) const {
    for (auto binding = indices_.rbegin(); binding != indices_.rend(); ++binding) {
      if (binding->first == name) return &binding->second;
    }
    return nullptr;
  }

  // A bound of an index domain: an integer. Read outside the binder, as its
  // own index is not yet bound.
  Rational index_bound(const json::Value& bound_node) {
    const Number bound_value = number(bound_node);
    if (!bound_value.exact()) throw unbounded();
    if (boost::multiprecision::denominator(*bound_value.exact()) != 1) throw no_real_value();
    return *bound_value.exact();
  }

  // Σ or Π of the body over lower <= index < upper_exclusive (or <= upper):
  // an empty range gives 0 or 1. The greatest or least value of the body
  // there: none over an empty range, as NumPy's max of an empty array
  // raises.
  Number iterate(const json::Object& node, Fold fold) {
    const json::String* index = node.find_string(member::bound_index);
    const json::Value* domain = node.find(member::index_domain);
    const json::Value* body = node.find(member::body);
    const json::Object* members = domain ? domain->if_object() : nullptr;
    if (!index || !body || !members) throw Malformed{};
    const json::Value* lower = members->find(member::lower);
    const json::Value* upper_exclusive = members->find(member::upper_exclusive);
    const json::Value* upper = members->find(member::upper);
    if (!lower || (upper_exclusive == nullptr) == (upper == nullptr) || members->size() != 2) throw Malformed{};
    const Rational first = index_bound(*lower);
    const Rational end = upper_exclusive ? index_bound(*upper_exclusive) : index_bound(*upper) + 1;
    if (end - first > kMaxTerms) throw not_computed(std::string(kTooManyTerms));
    const bool extremum = fold == Fold::Maximum || fold == Fold::Minimum;
    if (extremum && end <= first) throw no_real_value();
    std::optional<Number> total;
    if (!extremum) total = fold == Fold::Sum ? exactly(Rational(0)) : one();
    for (Rational k = first; k < end; k += 1) {
      spend();
      indices_.emplace_back(std::string_view(*index), exactly(k));
      const Number term = number(*body);
      indices_.pop_back();
      switch (fold) {
        case Fold::Sum: total = add(*total, term); break;
        case Fold::Product: total = multiply(*total, term); break;
        case Fold::Maximum: total = total ? two_numbers(Operation::Maximum, *total, term) : term; break;
        case Fold::Minimum: total = total ? two_numbers(Operation::Minimum, *total, term) : term; break;
      }
    }
    return *total;
  }

  // x_k: the point's number for the name at the integer index k.
  Number indexed(const json::Object& node) {
    const json::String* name = node.find_string(member::name);
    const json::Value* indices = node.find(member::indices);
    const json::Array* list = indices ? indices->if_array() : nullptr;
    if (!name || !list) throw Malformed{};
    if (list->size() != 1) throw holding(*name, kIndexCount);
    const Number at_index = number(list->front());
    const std::optional<std::int64_t> k = small_integer(at_index);
    if (!k) throw at_index.exact() ? no_real_value() : unbounded();
    const std::optional<json::Number> given = point_.element(*name, *k);
    if (!given) throw holding(*name, kNoElementGiven);
    return from_json_number(*given);
  }

  PointValues& point_;
  EnclosureAllowance& allowance_;
  // The indices of the sums and products being evaluated, innermost last.
  std::vector<std::pair<std::string_view, Number>> indices_;
};

// The value of an expression at the point, or why it has none.
std::variant<Value, Unevaluated> enclose(const json::Value& expression, PointValues& point,
                                         EnclosureAllowance& allowance) {
  try {
    return Evaluator(point, allowance).evaluate(expression);
  } catch (const Undecided& undecided) {
    return undecided.why;
  }
}

// Values of different kinds differ, as do different booleans and numbers
// whose order is proven.
bool differ(const Value& a, const Value& b) {
  if (a.index() != b.index()) return true;
  if (const bool* x = std::get_if<bool>(&a)) return *x != std::get<bool>(b);
  const std::optional<int> sign = order(std::get<Number>(a), std::get<Number>(b));
  return sign && *sign != 0;
}

json::Value to_json(const Value& value) {
  if (const bool* x = std::get_if<bool>(&value)) return json::Value(*x);
  const Number& x = std::get<Number>(value);
  json::Object written{{"lower", json::Value(json::Number::from_double(x.lower()))},
                       {"upper", json::Value(json::Number::from_double(x.upper()))}};
  if (x.exact()) written.insert_or_assign(std::string("exact"), json::Value(x.exact()->str()));
  return written;
}

}  // namespace

PointComparison compare_at_point(const json::Value& left, const json::Value& right, PointValues& point,
                                 EnclosureAllowance& allowance) {
  PointComparison comparison;
  std::variant<Value, Unevaluated> left_value = enclose(left, point, allowance);
  if (Unevaluated* why = std::get_if<Unevaluated>(&left_value)) {
    comparison.left_unevaluated = true;
    comparison.unevaluated = std::move(*why);
    return comparison;
  }
  std::variant<Value, Unevaluated> right_value = enclose(right, point, allowance);
  if (Unevaluated* why = std::get_if<Unevaluated>(&right_value)) {
    comparison.unevaluated = std::move(*why);
    return comparison;
  }
  comparison.evaluated = true;
  const Value& a = std::get<Value>(left_value);
  const Value& b = std::get<Value>(right_value);
  // Numbers settle their bounds when compared or written, which can fail
  // beyond the doubles: such a value decides nothing.
  try {
    if (differ(a, b)) comparison.difference = PointDifference{to_json(a), to_json(b)};
  } catch (const Undecided&) {
  }
  return comparison;
}

}  // namespace quorlin::function
