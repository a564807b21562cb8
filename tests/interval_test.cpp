// Interval arithmetic: the INTERVAL kernel operation through the C interface,
// and the outward-rounded operations under it, elementary functions included,
// checked against exact or high-precision arithmetic.
#include <gtest/gtest.h>

#include <boost/math/special_functions/digamma.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "interval/directed_rounding.h"
#include "interval/elementary.h"
#include "interval/interval.h"
#include "kernel_harness.h"

namespace quorlin::interval {
namespace {

using testing::expect_kernel;
using testing::KernelCase;
using testing::refused;

TEST(Interval, ExactOperationsGiveThePlainDoubleResults) {
  const KernelCase cases[] = {
      {R"("left":{"lower":1,"upper":2},"right":{"lower":3,"upper":5},"operator":"ADD")",
       R"({"interval":{"lower":4.0,"upper":7.0},"status":"ENCLOSED"})", ""},
      {R"("left":{"lower":1,"upper":2},"right":{"lower":3,"upper":5},"operator":"SUBTRACT")",
       R"({"interval":{"lower":-4.0,"upper":-1.0},"status":"ENCLOSED"})", ""},
      {R"("left":{"lower":1,"upper":2},"right":{"lower":3,"upper":5},"operator":"MULTIPLY")",
       R"({"interval":{"lower":3.0,"upper":10.0},"status":"ENCLOSED"})", ""},
      {R"("left":{"lower":-2,"upper":3},"right":{"lower":-1,"upper":4},"operator":"MULTIPLY")",
       R"({"interval":{"lower":-8.0,"upper":12.0},"status":"ENCLOSED"})", ""},
      {R"("left":{"lower":1,"upper":2},"right":{"lower":2,"upper":4},"operator":"DIVIDE")",
       R"({"interval":{"lower":0.25,"upper":1.0},"status":"ENCLOSED"})", ""},
      {R"("left":{"lower":1,"upper":2},"right":{"lower":0.5,"upper":4},"operator":"DIVIDE")",
       R"({"interval":{"lower":0.25,"upper":4.0},"status":"ENCLOSED"})", ""},
      // Reversed intervals are computed by the same formulas.
      {R"("left":{"lower":5,"upper":1},"right":{"lower":1,"upper":2},"operator":"ADD")",
       R"({"interval":{"lower":6.0,"upper":3.0},"status":"ENCLOSED"})", ""},
      // Of two zeros the first met stays: -0 * 0 comes before 1 * 0.
      {R"("left":{"lower":-0.0,"upper":1},"right":{"lower":0,"upper":1},"operator":"MULTIPLY")",
       R"({"interval":{"lower":-0.0,"upper":1.0},"status":"ENCLOSED"})", ""},
      // The list form of an interval.
      {R"("left":[1,2],"right":[3,5],"operator":"ADD")",
       R"({"interval":{"lower":4.0,"upper":7.0},"status":"ENCLOSED"})", ""},
  };
  for (const KernelCase& c : cases) expect_kernel("C", "INTERVAL", c);
}

TEST(Interval, DivisorContainingZeroIsUnresolved) {
  const char* unresolved = R"({"diagnostic":"DIVISOR_CONTAINS_ZERO","status":"UNRESOLVED"})";
  const KernelCase cases[] = {
      {R"("left":[1,2],"right":[0,4],"operator":"DIVIDE")", unresolved, ""},
      {R"("left":[1,2],"right":[-3,0],"operator":"DIVIDE")", unresolved, ""},
      {R"("left":[1,2],"right":[-1,1],"operator":"DIVIDE")", unresolved, ""},
      {R"("left":[1,2],"right":[-0.0,-0.0],"operator":"DIVIDE")", unresolved, ""},
      // Zero between the ends in either order: a reversed [1, -1] holds it
      // too, and so does [0, -1], whose 0/0 and 1/0 would make no enclosure.
      {R"("left":[1,2],"right":[1,-1],"operator":"DIVIDE")", unresolved, ""},
      {R"("left":[0,1],"right":[0,-1],"operator":"DIVIDE")", unresolved, ""},
  };
  for (const KernelCase& c : cases) expect_kernel("C", "INTERVAL", c);
}

// Inexact results are rounded outward, so the true result is always inside.
TEST(Interval, InexactEndsAreRoundedOutward) {
  const KernelCase cases[] = {
      // 0.1 + 0.2 rounds to nearest above the exact sum of the two doubles;
      // the lower end steps below it.
      {R"("left":[0.1,0.1],"right":[0.2,0.2],"operator":"ADD")",
       R"({"interval":{"lower":0.3,"upper":0.30000000000000004},"status":"ENCLOSED"})", ""},
      {R"("left":[1,1],"right":[3,3],"operator":"DIVIDE")",
       R"({"interval":{"lower":0.3333333333333333,"upper":0.33333333333333337},"status":"ENCLOSED"})", ""},
      {R"("left":[0.1,0.1],"right":[0.1,0.1],"operator":"MULTIPLY")",
       R"({"interval":{"lower":0.01,"upper":0.010000000000000002},"status":"ENCLOSED"})", ""},
      {R"("left":[1,1],"right":[1e-17,1e-17],"operator":"SUBTRACT")",
       R"({"interval":{"lower":0.9999999999999999,"upper":1.0},"status":"ENCLOSED"})", ""},
      // Quotients are taken directly: 0 / 1e-320 is 0, not 0 times an
      // infinite reciprocal.
      {R"("left":[0,0],"right":[1e-320,1e-320],"operator":"DIVIDE")",
       R"({"interval":{"lower":0.0,"upper":0.0},"status":"ENCLOSED"})", ""},
      {R"("left":[1,1],"right":[1e-320,1e-320],"operator":"DIVIDE")",
       R"({"interval":{"lower":1.7976931348623157e+308,"upper":null},"status":"ENCLOSED"})", ""},
      // A finite sum beyond the largest double: the lower end is that double,
      // the upper end is infinite.
      {R"("left":[1e308,1e308],"right":[1e308,1e308],"operator":"ADD")",
       R"({"interval":{"lower":1.7976931348623157e+308,"upper":null},"status":"ENCLOSED"})", ""},
      {R"("left":[-1e308,-1e308],"right":[1e308,1e308],"operator":"SUBTRACT")",
       R"({"interval":{"lower":null,"upper":-1.7976931348623157e+308},"status":"ENCLOSED"})", ""},
  };
  for (const KernelCase& c : cases) expect_kernel("C", "INTERVAL", c);
}

TEST(Interval, MembersAreReadInOrder) {
  const KernelCase cases[] = {
      {"", "", refused("kernel request missing left")},
      {R"("right":[1,2],"operator":"ADD")", "", refused("kernel request missing left")},
      {R"("left":null)", "", "invalid JSON: invalid type: null, expected struct Interval"},
      {R"("left":[1])", "", "invalid JSON: invalid length 1, expected struct Interval with 2 elements"},
      {R"("left":{"lower":1})", "", "invalid JSON: missing field `upper`"},
      {R"("left":[1,2])", "", refused("kernel request missing right")},
      {R"("left":[1,2],"right":"x","operator":7)", "", "invalid JSON: invalid type: string \"x\", expected struct Interval"},
      {R"("left":[1,2],"right":[1,2])", "", refused("kernel request missing operator")},
      {R"("left":[1,2],"right":[1,2],"operator":"add")", "", refused("unknown interval operator")},
      {R"("left":[1,2],"right":[1,2],"operator":7)", "", refused("unknown interval operator")},
      {R"("left":[1,2],"right":[1,2],"operator":null)", "", refused("unknown interval operator")},
      {R"("left":[1,2],"right":[1,2],"operator":"ADD ")", "", refused("unknown interval operator")},
  };
  for (const KernelCase& c : cases) expect_kernel("C", "INTERVAL", c);
}

// An exact dyadic rational, sign * magnitude * 2^kBase, with the magnitude a
// little-endian big integer wide enough for any product of two doubles.
class Exact {
 public:
  static constexpr int kBase = -2300;
  static constexpr std::size_t kWords = 140;

  static Exact of(double value) {
    int exponent = 0;
    double fraction = std::frexp(value, &exponent);
    auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
    Exact result;
    result.sign_ = (mantissa > 0) - (mantissa < 0);
    result.add_shifted(static_cast<unsigned __int128>(mantissa < 0 ? -mantissa : mantissa), exponent - 53 - kBase);
    return result;
  }

  static Exact product(double x, double y) {
    Exact a = of(x), b = of(y);
    int ex = 0, ey = 0;
    auto mx = static_cast<std::int64_t>(std::ldexp(std::frexp(x, &ex), 53));
    auto my = static_cast<std::int64_t>(std::ldexp(std::frexp(y, &ey), 53));
    Exact result;
    result.sign_ = a.sign_ * b.sign_;
    unsigned __int128 magnitude = static_cast<unsigned __int128>(mx < 0 ? -mx : mx) *
                                  static_cast<unsigned __int128>(my < 0 ? -my : my);
    result.add_shifted(magnitude, ex + ey - 106 - kBase);
    return result;
  }

  friend Exact operator+(const Exact& a, const Exact& b) {
    if (a.sign_ == 0) return b;
    if (b.sign_ == 0) return a;
    Exact result;
    if (a.sign_ == b.sign_) {
      result = a;
      std::uint64_t carry = 0;
      for (std::size_t i = 0; i < kWords; ++i) {
        carry += static_cast<std::uint64_t>(result.words_[i]) + b.words_[i];
        result.words_[i] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
      }
      return result;
    }
    int order = compare_magnitude(a, b);
    if (order == 0) return Exact();
    const Exact& big = order > 0 ? a : b;
    const Exact& small = order > 0 ? b : a;
    result = big;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < kWords; ++i) {
      std::int64_t difference = static_cast<std::int64_t>(result.words_[i]) - small.words_[i] - borrow;
      borrow = difference < 0;
      result.words_[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
    }
    return result;
  }

  Exact negated() const {
    Exact result = *this;
    result.sign_ = -sign_;
    return result;
  }

  // The sign of a - b.
  friend int compare(const Exact& a, const Exact& b) { return (a + b.negated()).sign_; }

 private:
  Exact() : words_(kWords, 0) {}

  void add_shifted(unsigned __int128 value, int shift) {
    ASSERT_GE(shift, 0);
    for (int bit = 0; value != 0; ++bit, value >>= 1) {
      if (value & 1) {
        std::size_t position = static_cast<std::size_t>(shift + bit);
        ASSERT_LT(position / 32, kWords);
        words_[position / 32] |= std::uint32_t{1} << (position % 32);
      }
    }
  }

  static int compare_magnitude(const Exact& a, const Exact& b) {
    for (std::size_t i = kWords; i-- > 0;) {
      if (a.words_[i] != b.words_[i]) return a.words_[i] > b.words_[i] ? 1 : -1;
    }
    return 0;
  }

  int sign_ = 0;
  std::vector<std::uint32_t> words_;
};

enum class Operation { Add, Multiply, Divide, Sqrt };

// The sign of z - (x op y), computed exactly; an infinite z lies beyond every
// finite result.
int side_of(double z, Operation op, double x, double y) {
  if (std::isinf(z)) return z > 0 ? 1 : -1;
  switch (op) {
    case Operation::Add: return compare(Exact::of(z), Exact::of(x) + Exact::of(y));
    case Operation::Multiply: return compare(Exact::of(z), Exact::product(x, y));
    case Operation::Divide:
      // z - x/y has the sign of (z·y - x) turned by y's sign.
      return compare(Exact::product(z, y), Exact::of(x)) * (y > 0 ? 1 : -1);
    case Operation::Sqrt:
      // x >= 0: z - sqrt(x) has the sign of z·z - x when z >= 0.
      if (z < 0) return -1;
      return compare(Exact::product(z, z), Exact::of(x));
  }
  return 0;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void check_rounding(Operation op, double x, double y) {
  double nearest = 0, down = 0, up = 0;
  switch (op) {
    case Operation::Add: nearest = x + y, down = add_down(x, y), up = add_up(x, y); break;
    case Operation::Multiply: nearest = x * y, down = multiply_down(x, y), up = multiply_up(x, y); break;
    case Operation::Divide: nearest = x / y, down = divide_down(x, y), up = divide_up(x, y); break;
    case Operation::Sqrt: nearest = std::sqrt(x), down = sqrt_down(x), up = sqrt_up(x); break;
  }
  SCOPED_TRACE(::testing::Message() << std::hexfloat << "op " << static_cast<int>(op) << " x " << x << " y " << y
                                  << " down " << down << " up " << up);
  ASSERT_FALSE(std::isnan(down) || std::isnan(up));
  // Enclosing: down <= exact <= up.
  EXPECT_LE(side_of(down, op, x, y), 0);
  EXPECT_GE(side_of(up, op, x, y), 0);
  // Tight: the next double beyond each end is on the other side of the exact result.
  if (down != std::numeric_limits<double>::infinity()) {
    EXPECT_GT(side_of(std::nextafter(down, std::numeric_limits<double>::infinity()), op, x, y), 0);
  }
  if (up != -std::numeric_limits<double>::infinity()) {
    EXPECT_LT(side_of(std::nextafter(up, -std::numeric_limits<double>::infinity()), op, x, y), 0);
  }
  // An exact result comes back bit for bit.
  if (std::isfinite(nearest) && side_of(nearest, op, x, y) == 0) {
    EXPECT_TRUE(same_bits(down, nearest));
    EXPECT_TRUE(same_bits(up, nearest));
  }
}

// Doubles of every kind: any finite bit pattern, ordinary magnitudes, numbers
// near the subnormal range and near overflow, and small integers.
class DoubleMaker {
 public:
  explicit DoubleMaker(unsigned seed) : random_(seed) {}

  double make() {
    switch (random_() % 6) {
      case 0: {
        double value;
        do {
          std::uint64_t bits = random_();
          std::memcpy(&value, &bits, sizeof value);
        } while (!std::isfinite(value));
        return value;
      }
      case 1: return scaled(-40, 40);
      case 2: return scaled(-1090, -950);
      case 3: return scaled(950, 1023);
      case 4: return static_cast<double>(static_cast<int>(random_() % 21) - 10);
      default: return scaled(-3, 3) * (random_() % 2 ? 1 : 1e-5);
    }
  }

  // A partner of x: unrelated, or of nearby magnitude so sums cancel and
  // quotients and products stay in range.
  double partner(double x) {
    if (random_() % 2) return make();
    double factor = std::ldexp(static_cast<double>(random_() % 2048) + 1, -static_cast<int>(random_() % 24)) *
                    (random_() % 2 ? 1 : -1);
    double y = x * factor;
    return std::isfinite(y) ? y : make();
  }

 private:
  double scaled(int low, int high) {
    std::uniform_int_distribution<int> exponent(low, high);
    std::uniform_int_distribution<std::uint64_t> mantissa(0, (std::uint64_t{1} << 53) - 1);
    double value = std::ldexp(static_cast<double>(mantissa(random_)), exponent(random_) - 53);
    return random_() % 2 ? value : -value;
  }

  std::mt19937_64 random_;
};

TEST(DirectedRounding, EnclosesTheExactResultTightly) {
  DoubleMaker maker(7);
  for (int round = 0; round < testing::property_rounds(20000); ++round) {
    double x = maker.make();
    double y = maker.partner(x);
    check_rounding(Operation::Add, x, y);
    check_rounding(Operation::Add, x, -y);
    check_rounding(Operation::Multiply, x, y);
    if (y != 0) check_rounding(Operation::Divide, x, y);
    // A square root has one operand: a quarter of the rounds suffice.
    if (round % 4 == 0) check_rounding(Operation::Sqrt, std::fabs(x), 0);
    if (HasFailure()) break;
  }
}

TEST(DirectedRounding, EdgeOperands) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double largest = std::numeric_limits<double>::max();
  const double least_normal = std::numeric_limits<double>::min();
  const double values[] = {0.0, -0.0, tiny, -tiny, least_normal, 3 * tiny, 0.1, 1.0 / 3, 1.0, -1.0, largest, -largest,
                           std::ldexp(1.0, -600), std::ldexp(1.5, -537), 1e-320, 1e300};
  for (double x : values) {
    for (double y : values) {
      check_rounding(Operation::Add, x, y);
      check_rounding(Operation::Multiply, x, y);
      if (y != 0) check_rounding(Operation::Divide, x, y);
    }
    if (x >= 0) check_rounding(Operation::Sqrt, x, 0);
  }
  // Non-finite operands and zero divisors keep the IEEE result.
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(add_down(infinity, 1), infinity);
  EXPECT_EQ(multiply_up(-infinity, 2), -infinity);
  EXPECT_EQ(divide_down(1, 0.0), infinity);
  EXPECT_TRUE(std::isnan(divide_up(0.0, 0.0)));
  EXPECT_EQ(sqrt_down(infinity), infinity);
  EXPECT_TRUE(std::isnan(sqrt_up(-1.0)));
  EXPECT_TRUE(std::signbit(sqrt_up(-0.0)));
}

// Every end of the operation's result encloses every exact combination of the
// intervals' ends.
TEST(IntervalLaw, ResultEnclosesEveryEndCombination) {
  DoubleMaker maker(99);
  for (int round = 0; round < 5000; ++round) {
    analysis::Interval left{maker.make(), 0}, right{0, 0};
    left.upper = maker.partner(left.lower);
    right.lower = maker.partner(left.lower);
    right.upper = maker.partner(right.lower);
    if (left.lower > left.upper) std::swap(left.lower, left.upper);
    if (right.lower > right.upper) std::swap(right.lower, right.upper);
    struct Check {
      IntervalOperator op;
      Operation exact;
    };
    for (Check c : {Check{IntervalOperator::Add, Operation::Add}, Check{IntervalOperator::Multiply, Operation::Multiply},
                    Check{IntervalOperator::Divide, Operation::Divide}}) {
      std::optional<analysis::Interval> result = apply_interval_operator(c.op, left, right);
      if (!result) {
        EXPECT_EQ(c.op, IntervalOperator::Divide);
        EXPECT_TRUE(std::min(right.lower, right.upper) <= 0 && std::max(right.lower, right.upper) >= 0);
        continue;
      }
      for (double x : {left.lower, left.upper}) {
        for (double y : {right.lower, right.upper}) {
          EXPECT_LE(side_of(result->lower, c.exact, x, y), 0) << x << " " << y;
          EXPECT_GE(side_of(result->upper, c.exact, x, y), 0) << x << " " << y;
        }
      }
    }
    std::optional<analysis::Interval> difference = apply_interval_operator(IntervalOperator::Subtract, left, right);
    EXPECT_LE(side_of(difference->lower, Operation::Add, left.lower, -right.upper), 0);
    EXPECT_GE(side_of(difference->upper, Operation::Add, left.upper, -right.lower), 0);
    if (HasFailure()) break;
  }
}

// ---------------------------------------------------------------------------
// Elementary functions against a 100-digit reference. Boost's exp, log, sin,
// cos, tan, sinh, cosh, tanh and pow of cpp_bin_float_100 (332 bits), and its
// log1p, expm1, erf, erfc, tgamma, lgamma and digamma, are accurate to a few
// units in their last place. The operands below keep every
// value far further from the nearest double than that: no operand is so
// small that sin x or tanh x comes within 2^-200 of x, the periodic ones
// lose at most 40 bits to reduction, and tanh stops before 1 - tanh x falls
// below 2^-200. So a bound on the wrong side of the reference is on the wrong
// side of the true value.

using Reference = boost::multiprecision::cpp_bin_float_100;

struct ElementaryCase {
  const char* name;
  Elementary function;
  Reference (*reference)(const Reference&);
};

const ElementaryCase kElementaryCases[] = {
    {"exp", Elementary::Exp, [](const Reference& x) { return Reference(exp(x)); }},
    {"log", Elementary::Log, [](const Reference& x) { return Reference(log(x)); }},
    {"sin", Elementary::Sin, [](const Reference& x) { return Reference(sin(x)); }},
    {"cos", Elementary::Cos, [](const Reference& x) { return Reference(cos(x)); }},
    {"tan", Elementary::Tan, [](const Reference& x) { return Reference(tan(x)); }},
    {"sinh", Elementary::Sinh, [](const Reference& x) { return Reference(sinh(x)); }},
    {"cosh", Elementary::Cosh, [](const Reference& x) { return Reference(cosh(x)); }},
    {"tanh", Elementary::Tanh, [](const Reference& x) { return Reference(tanh(x)); }},
    {"log1p", Elementary::Log1p, [](const Reference& x) { return Reference(log1p(x)); }},
    {"expm1", Elementary::Expm1, [](const Reference& x) { return Reference(expm1(x)); }},
    {"erf", Elementary::Erf, [](const Reference& x) { return Reference(erf(x)); }},
    {"erfc", Elementary::Erfc, [](const Reference& x) { return Reference(erfc(x)); }},
    {"gamma", Elementary::Gamma, [](const Reference& x) { return Reference(tgamma(x)); }},
    {"lgamma", Elementary::LogAbsGamma, [](const Reference& x) { return Reference(lgamma(x)); }},
    {"digamma", Elementary::Digamma, [](const Reference& x) { return Reference(boost::math::digamma(x)); }},
};

// The results of one function at one operand: rounded down, up and to
// nearest one by one, and both bounds from one evaluation.
struct Results {
  double down;
  double up;
  double nearest;
  analysis::Interval bounds;
};

// What is wrong with the results, or nothing: down and up must be the two
// doubles around the reference value, or both that value itself, the bounds
// the same two, and the nearest one of them.
std::string bound_fault(const Results& results, const Reference& value) {
  const double down = results.down, up = results.up, nearest = results.nearest;
  std::ostringstream fault;
  fault << std::hexfloat;
  if (!std::isfinite(down) || !std::isfinite(up)) {
    fault << "bounds not finite: " << down << " " << up;
  } else if (Reference(down) > value) {
    fault << "lower bound " << down << " above the value";
  } else if (Reference(up) < value) {
    fault << "upper bound " << up << " below the value";
  } else if (up != down && up != std::nextafter(down, std::numeric_limits<double>::infinity())) {
    fault << "bounds " << down << " and " << up << " not adjacent";
  } else if (nearest != down && nearest != up) {
    fault << "nearest " << nearest << " neither bound";
  } else if (results.bounds.lower != down || results.bounds.upper != up) {
    fault << "bounds " << results.bounds.lower << " and " << results.bounds.upper << " are not " << down << " and "
          << up;
  }
  return fault.str();
}

std::string elementary_fault(const ElementaryCase& c, double x) {
  const Results results{elementary(c.function, x, Rounding::Down), elementary(c.function, x, Rounding::Up),
                        elementary(c.function, x, Rounding::Nearest), elementary_bounds(c.function, x)};
  return bound_fault(results, c.reference(Reference(x)));
}

// Every fault of a function over many operands, told as one failure: how
// many operands, and the first.
class FaultCount {
 public:
  explicit FaultCount(std::string name) : name_(std::move(name)) {}
  void add(double x, const std::string& fault) {
    ++operands_;
    if (fault.empty()) return;
    if (faults_++ == 0) first_ = std::to_string(x) + ": " + fault;
  }
  void expect_none() const {
    EXPECT_EQ(faults_, 0) << name_ << ": " << faults_ << " of " << operands_ << " operands, first at " << first_;
  }

 private:
  std::string name_;
  int operands_ = 0;
  int faults_ = 0;
  std::string first_;
};

// A double of either sign whose magnitude is a random mantissa times 2^e, e
// drawn from [low, high).
double random_double(std::mt19937_64& random, int low, int high, bool either_sign) {
  const double magnitude = std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52,
                                      low + static_cast<int>(random() % static_cast<std::uint64_t>(high - low)));
  return either_sign && random() % 2 ? -magnitude : magnitude;
}

// The points at which formulas are told apart, the point of a tanh that the C
// library misses by more than a unit, and operands near the ends of each
// function's double range.
TEST(ElementaryFunctions, BoundsEncloseTheValueAtChosenPoints) {
  const double points[] = {1.25,    1.5625,   1.875, -0.75, -0.9375, -1.125, 2.625, 3.1875, 0.4375, 0.5546875,
                           0.671875, 0.5417709507245351, 0.47796994239402807, 1.203964079886791, 1.0, 0.5, 2.0, -2.0};
  for (const ElementaryCase& c : kElementaryCases) {
    for (double x : points) {
      if (c.function == Elementary::Log && x <= 0) continue;
      if (c.function == Elementary::Log1p && x <= -1) continue;
      const bool gamma_like = c.function == Elementary::Gamma || c.function == Elementary::LogAbsGamma ||
                              c.function == Elementary::Digamma;
      if (gamma_like && x <= 0 && std::trunc(x) == x) continue;
      EXPECT_EQ(elementary_fault(c, x), "") << c.name << "(" << x << ")";
    }
  }
  const ElementaryCase& exp_case = kElementaryCases[0];
  const ElementaryCase& tanh_case = kElementaryCases[7];
  for (double x : {709.78, -744.4, -700.0, 1e-15, -1e-15}) EXPECT_EQ(elementary_fault(exp_case, x), "") << x;
  for (double x : {99.0, -99.0, 20.0, 1e-12}) EXPECT_EQ(elementary_fault(tanh_case, x), "") << x;
}

TEST(ElementaryFunctions, ExactValuesAndValuesBeyondTheDoubles) {
  const double infinity = std::numeric_limits<double>::infinity();
  const double largest = std::numeric_limits<double>::max();
  const double tiny = std::numeric_limits<double>::denorm_min();
  struct Row {
    Elementary function;
    double x;
    double down;
    double up;
  };
  const Row rows[] = {
      {Elementary::Exp, 0.0, 1.0, 1.0},
      {Elementary::Log, 1.0, 0.0, 0.0},
      {Elementary::Sin, 0.0, 0.0, 0.0},
      {Elementary::Cos, 0.0, 1.0, 1.0},
      {Elementary::Tanh, 0.0, 0.0, 0.0},
      {Elementary::Cosh, 0.0, 1.0, 1.0},
      // Beyond the largest double: the downward bound stays finite.
      {Elementary::Exp, 1000.0, largest, infinity},
      {Elementary::Sinh, -1000.0, -infinity, -largest},
      // Below the smallest subnormal.
      {Elementary::Exp, -1000.0, 0.0, tiny},
      // Just below 1.
      {Elementary::Tanh, 40.0, std::nextafter(1.0, 0.0), 1.0},
      {Elementary::Tanh, infinity, 1.0, 1.0},
      {Elementary::Log, 0.0, -infinity, -infinity},
      // The special functions' exact values, and their poles' infinities.
      {Elementary::Log1p, 0.0, 0.0, 0.0},
      {Elementary::Log1p, -1.0, -infinity, -infinity},
      {Elementary::Expm1, 0.0, 0.0, 0.0},
      {Elementary::Expm1, -1000.0, -1.0, std::nextafter(-1.0, 0.0)},
      {Elementary::Erf, 0.0, 0.0, 0.0},
      {Elementary::Erfc, 0.0, 1.0, 1.0},
      {Elementary::Erfc, 30.0, 0.0, tiny},
      {Elementary::Gamma, 5.0, 24.0, 24.0},
      {Elementary::Gamma, 0.5, 1.7724538509055159, 1.772453850905516},
      {Elementary::Gamma, 0.0, infinity, infinity},
      {Elementary::Gamma, -0.0, -infinity, -infinity},
      {Elementary::Gamma, 172.0, largest, infinity},
      {Elementary::LogAbsGamma, 1.0, 0.0, 0.0},
      {Elementary::LogAbsGamma, 2.0, 0.0, 0.0},
      {Elementary::LogAbsGamma, -3.0, infinity, infinity},
  };
  for (const Row& row : rows) {
    const std::string what = std::to_string(static_cast<int>(row.function)) + " at " + std::to_string(row.x);
    EXPECT_EQ(elementary(row.function, row.x, Rounding::Down), row.down) << what;
    EXPECT_EQ(elementary(row.function, row.x, Rounding::Up), row.up) << what;
    const analysis::Interval bounds = elementary_bounds(row.function, row.x);
    EXPECT_EQ(bounds.lower, row.down) << what;
    EXPECT_EQ(bounds.upper, row.up) << what;
  }
  EXPECT_TRUE(std::isnan(elementary(Elementary::Log, -1.0, Rounding::Down)));
  EXPECT_TRUE(std::isnan(elementary(Elementary::Sin, infinity, Rounding::Up)));
  EXPECT_TRUE(std::isnan(elementary_bounds(Elementary::Log, -1.0).upper));
  EXPECT_TRUE(std::isnan(elementary(Elementary::Log1p, -2.0, Rounding::Up)));
  EXPECT_TRUE(std::isnan(elementary(Elementary::Gamma, -3.0, Rounding::Down)));
  EXPECT_TRUE(std::isnan(elementary_bounds(Elementary::Digamma, -3.0).lower));
  EXPECT_EQ(power(2.0, 10.0, Rounding::Down), 1024.0);
  EXPECT_EQ(power(2.0, 10.0, Rounding::Up), 1024.0);
  EXPECT_EQ(power_bounds(2.0, -1074.0).lower, tiny);
  EXPECT_EQ(power_bounds(2.0, -1074.0).upper, tiny);
  EXPECT_EQ(power_bounds(2.0, -1075.0).lower, 0.0);
  EXPECT_EQ(power_bounds(2.0, -1075.0).upper, tiny);
  EXPECT_TRUE(std::isnan(power(-8.0, 1.0 / 3, Rounding::Down)));
  EXPECT_TRUE(std::isnan(power_bounds(-8.0, 1.0 / 3).lower));
  EXPECT_EQ(power(10.0, 400.0, Rounding::Down), largest);
  EXPECT_EQ(power(10.0, 400.0, Rounding::Up), infinity);
  EXPECT_EQ(power_bounds(10.0, 400.0).lower, largest);
  EXPECT_EQ(power_bounds(10.0, 400.0).upper, infinity);
}

// Random operands over each function's range.
TEST(ElementaryFunctions, BoundsEncloseTheValueAtRandomDoubles) {
  std::mt19937_64 random(7103);
  constexpr int kPointsPerFunction = 2000;
  // The references of the special functions cost far more.
  constexpr int kPointsPerSpecialFunction = 300;
  for (const ElementaryCase& c : kElementaryCases) {
    FaultCount faults(c.name);
    const int points = c.function > Elementary::Tanh ? kPointsPerSpecialFunction : kPointsPerFunction;
    for (int round = 0; round < testing::property_rounds(points); ++round) {
      double x = 0;
      switch (c.function) {
        case Elementary::Exp:
          // Half over the whole range, from the subnormals to near overflow.
          x = round % 2 ? random_double(random, -40, 9, true)
                        : -745.0 + 1454.7 * (static_cast<double>(random() >> 11) * 0x1p-53);
          break;
        case Elementary::Log: x = random_double(random, -1074, 1024, false); break;
        case Elementary::Sin:
        case Elementary::Cos:
        case Elementary::Tan: x = random_double(random, -30, 30, true); break;
        case Elementary::Sinh:
        case Elementary::Cosh:
        case Elementary::Tanh:
          // Half between 1/8 and 8 in magnitude, where the C library's
          // hyperbolic functions miss most; tanh stops below 64.
          x = round % 2 ? random_double(random, -60, c.function == Elementary::Tanh ? 6 : 10, true)
                        : random_double(random, -3, 3, true);
          x = std::fmax(-709.0, std::fmin(709.0, x));
          break;
        case Elementary::Log1p:
          // Above -1: half of either sign near zero, half positive up to 2^1000.
          x = round % 2 ? random_double(random, -60, 0, true) : random_double(random, -60, 1000, false);
          break;
        case Elementary::Expm1: x = random_double(random, -60, 9, true); break;
        case Elementary::Erf:
        case Elementary::Erfc: x = random_double(random, -40, 5, true); break;
        case Elementary::Gamma:
        case Elementary::LogAbsGamma:
        case Elementary::Digamma:
          // Within the doubles' range of Γ, and at least 2^-20 from a pole.
          x = random_double(random, -20, 7, true);
          if (c.function == Elementary::Gamma) x = std::fmax(-170.0, std::fmin(171.0, x));
          if (x < 0 && std::fabs(x - std::round(x)) < 0x1p-20) x += 0.5;
          break;
      }
      faults.add(x, elementary_fault(c, x));
    }
    faults.expect_none();
  }
}

TEST(ElementaryFunctions, PowerBoundsEncloseTheValueAtRandomDoubles) {
  std::mt19937_64 random(7109);
  FaultCount faults("pow");
  for (int round = 0; round < testing::property_rounds(2000); ++round) {
    const double base = random_double(random, -12, 12, false);
    const double exponent = round % 4 == 0 ? static_cast<double>(static_cast<int>(random() % 41) - 20)
                                           : random_double(random, -8, 5, true);
    const Reference value = pow(Reference(base), Reference(exponent));
    const Results results{power(base, exponent, Rounding::Down), power(base, exponent, Rounding::Up),
                          power(base, exponent, Rounding::Nearest), power_bounds(base, exponent)};
    std::string fault = bound_fault(results, value);
    if (!fault.empty()) fault = "to the power " + std::to_string(exponent) + ": " + fault;
    faults.add(base, fault);
  }
  faults.expect_none();
}

}  // namespace
}  // namespace quorlin::interval
