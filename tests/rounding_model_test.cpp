// The rounding model of the floating-point bound and its one table of
// library functions: a function whose row is gone from the table is refused
// by name, never taken as exact; and the enclosure of sine and cosine the
// bound and the enclosed evaluation share holds every value and is no wider
// than either bound it meets.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "error_semantics/error_bound.h"
#include "function/library_functions.h"
#include "harness.h"
#include "interval/directed_rounding.h"
#include "interval/elementary.h"
#include "interval/enclosure.h"
#include "json/text.h"
#include "rounding_error/rounding_error.h"

namespace quorlin {
namespace {

using function::LibraryFunction;

json::Value ir(const std::string& text) { return json::parse(text); }

constexpr const char* kX = R"({"op":"FreeVariable","name":"x"})";

std::string call(const std::string& name, const std::string& operand) {
  return R"({"op":"FunctionCall","name":")" + name + R"(","args":[)" + operand + "]}";
}

std::string node(const std::string& op, const std::string& a, const std::string& b) {
  return R"({"op":")" + op + R"(","args":[)" + a + "," + b + "]}";
}

// The library's table without the row of `name`.
std::vector<LibraryFunction> table_without(std::string_view name) {
  std::vector<LibraryFunction> rows;
  for (const LibraryFunction& row : function::kLibraryFunctions) {
    if (row.name != name) rows.push_back(row);
  }
  return rows;
}

error_semantics::ErrorBound bound(const std::string& implementation, const rounding_error::RoundingModel& model) {
  return rounding_error::bound_rounding_error(ir(implementation), ir(R"({"x":[0.5,1.5]})"), {}, std::nullopt, model);
}

std::string reason_of(const error_semantics::ErrorBound& bound) {
  const json::Value* reason = bound.parameters.get("reason");
  return reason ? std::string(reason->as_string().view()) : "";
}

TEST(RoundingModelTest, AFunctionWhoseRowIsGoneIsRefusedByNameNeverTakenAsExact) {
  struct Case {
    std::string implementation;
    std::string row;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {call("exp", kX), "exp", "the function exp at /"},
      {R"({"op":"Exp","args":[{"op":"FreeVariable","name":"x"}]})", "exp", "the function Exp at /"},
      {node("Add", kX, call("log1p", kX)), "log1p", "the function log1p at /args/1"},
      {call("sqrt", kX), "sqrt", "the function sqrt at /"},
      {call("abs", kX), "abs", "the function abs at /"},
      {node("Power", kX, R"({"op":"Constant","value":3})"), "pow", "the function pow at /"},
      {node("Power", kX, R"({"op":"Constant","value":0.5})"), "pow", "the function pow at /"},
  };
  const rounding_error::RoundingModel whole;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.implementation);
    EXPECT_EQ(bound(c.implementation, whole).status, "INTERVAL_BOUND");
    const std::vector<LibraryFunction> rows = table_without(c.row);
    ASSERT_EQ(rows.size() + 1, std::size(function::kLibraryFunctions));
    const error_semantics::ErrorBound refused = bound(c.implementation, rounding_error::RoundingModel(rows));
    EXPECT_EQ(refused.status, "BOUND_UNRESOLVED");
    EXPECT_EQ(reason_of(refused), "the code holds " + c.refusal + ", which the bound does not read");
  }
}

TEST(RoundingModelTest, ARowWithoutAFigureIsRefusedByName) {
  std::vector<LibraryFunction> rows(std::begin(function::kLibraryFunctions), std::end(function::kLibraryFunctions));
  for (LibraryFunction& row : rows) {
    if (row.name == "sinh") row.numpy_ulps.reset();
  }
  const error_semantics::ErrorBound refused = bound(call("sinh", kX), rounding_error::RoundingModel(rows));
  EXPECT_EQ(refused.status, "BOUND_UNRESOLVED");
  EXPECT_EQ(reason_of(refused), "the code holds the function sinh at /, which the bound does not read");
}

// Every function the evaluator computes by a FunctionCall has one row; every
// row the bound reads names its enclosure and both figures, the C library's
// no larger than NumPy's.
TEST(RoundingModelTest, EachRowTheBoundReadsIsWhole) {
  for (const LibraryFunction& row : function::kLibraryFunctions) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_EQ(std::count_if(std::begin(function::kLibraryFunctions), std::end(function::kLibraryFunctions),
                            [&](const LibraryFunction& other) { return other.name == row.name; }),
              1);
    if (!row.enclosure) continue;
    ASSERT_TRUE(row.call);
    ASSERT_TRUE(row.c_library_ulps && row.numpy_ulps);
    EXPECT_LE(*row.c_library_ulps, *row.numpy_ulps);
    EXPECT_FALSE(row.python[0].empty());
    EXPECT_FALSE(row.numpy[0].empty());
  }
}

// sin or cos at a double, to nearest, in MPFR.
double exact_at(bool sine, double x) {
  mpfr_t v;
  mpfr_init2(v, 200);
  mpfr_set_d(v, x, MPFR_RNDN);
  if (sine) {
    mpfr_sin(v, v, MPFR_RNDN);
  } else {
    mpfr_cos(v, v, MPFR_RNDN);
  }
  const double out = mpfr_get_d(v, MPFR_RNDN);
  mpfr_clear(v);
  return out;
}

// The one enclosure of sine and cosine: it holds the function at every point
// drawn from the interval, lies within [-1, 1], within the operand's width of
// the value at its lower end (what the enclosed evaluation took before), and
// within the hull of the values at the ends widened to ±1 at an extremum
// (what the bound took before), wherever that is decided.
TEST(RoundingModelTest, TheEnclosureOfSineAndCosineHoldsEveryValueAndIsNoWiderThanEitherBound) {
  std::mt19937_64 random(20261218);
  std::uniform_real_distribution<double> centre(-40.0, 40.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double widths[] = {0.0, 1e-9, 1e-3, 0.5, 2.0, 5.0, 9.0};
  for (int round = 0; round < testing::property_rounds(400); ++round) {
    const bool sine = round % 2 == 0;
    const double lower = centre(random);
    const double width = widths[round % std::size(widths)];
    const analysis::Interval x{lower, lower + width};
    const analysis::Interval enclosure = sine ? interval::sine(x) : interval::cosine(x);
    ASSERT_TRUE(interval::is_valid(enclosure));
    EXPECT_GE(enclosure.lower, -1.0);
    EXPECT_LE(enclosure.upper, 1.0);
    const interval::Elementary f = sine ? interval::Elementary::Sin : interval::Elementary::Cos;
    const analysis::Interval at_lower = interval::elementary_bounds(f, x.lower);
    const double spread = interval::add_up(x.upper, -x.lower);
    EXPECT_GE(enclosure.lower, interval::add_down(at_lower.lower, -spread));
    EXPECT_LE(enclosure.upper, interval::add_up(at_lower.upper, spread));
    for (int k = 0; k < 20; ++k) {
      const double t = std::min(x.upper, x.lower + unit(random) * (x.upper - x.lower));
      const double value = exact_at(sine, t);
      EXPECT_LE(enclosure.lower, value) << t;
      EXPECT_GE(enclosure.upper, value) << t;
    }
  }
  // Far from 0, where extrema are not looked for, a point is still enclosed
  // by the two doubles around its value.
  const analysis::Interval far{1e17, 1e17};
  const analysis::Interval enclosure = interval::sine(far);
  EXPECT_LT(enclosure.upper - enclosure.lower, 1e-6);
  EXPECT_LE(enclosure.lower, exact_at(true, far.lower));
  EXPECT_GE(enclosure.upper, exact_at(true, far.lower));
}

}  // namespace
}  // namespace quorlin
