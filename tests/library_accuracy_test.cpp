// The accuracy the rounding model takes of each library function: the table
// of library functions against docs/error-claims.md, row for row, and the
// C library's figure against the largest error this machine's C library
// (the one Python's math calls) shows over a sample, measured against MPFR.
// A sample may show the table too low, never prove it right: the test fails
// where a function errs by more than its row claims.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "function/library_functions.h"
#include "harness.h"

namespace quorlin {
namespace {

using function::LibraryFunction;

std::string ulps_text(double ulps) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", ulps);
  return text;
}

std::string callees_text(const std::array<std::string_view, 3>& callees) {
  std::string out;
  for (std::string_view callee : callees) {
    if (callee.empty()) continue;
    if (!out.empty()) out += ", ";
    out += "`" + std::string(callee) + "`";
  }
  return out;
}

std::string figure_text(const LibraryFunction& row, double ulps) {
  if (ulps == 0) return "0 (exact)";
  return ulps_text(ulps) + (row.correctly_rounded ? " (correctly rounded)" : "");
}

// The page's row of a function whose accuracy the table gives.
std::string page_row(const LibraryFunction& row) {
  return "| " + std::string(row.name) + " | " + callees_text(row.python) + " | " + figure_text(row, *row.c_library_ulps) +
         " | " + callees_text(row.numpy) + " | " + figure_text(row, *row.numpy_ulps) + " |";
}

TEST(LibraryAccuracyTest, ThePageListsEachFunctionsAccuracyAsTheTableGivesIt) {
  const std::string page = testing::read_source_file("docs/error-claims.md");
  std::string expected;
  for (const LibraryFunction& row : function::kLibraryFunctions) {
    if (!row.c_library_ulps || !row.numpy_ulps) continue;
    expected += page_row(row) + "\n";
  }
  const std::string header =
      "| function | its callees in Python's math and builtins | the C library's documented ulps | its callees in "
      "NumPy | NumPy's documented ulps |\n|---|---|---|---|---|\n";
  EXPECT_NE(page.find(header + expected + "\n"), std::string::npos) << expected;
}

// f(x) to nearest at 200 bits, as a double's neighbourhood needs.
using Exact = std::function<void(mpfr_t, const mpfr_t)>;

struct Measured {
  std::function<double(double)> library;
  Exact exact;
  double lower;
  double upper;
  bool logarithmic;  // drawn uniformly in the exponent
};

// The functions of one operand the table bounds, as the C library and MPFR
// compute them, and the range each is sampled over.
std::map<std::string_view, Measured> measured() {
  auto of = [](int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)) {
    return [f](mpfr_t out, const mpfr_t x) { f(out, x, MPFR_RNDN); };
  };
  return {
      {"abs", {[](double x) { return std::fabs(x); }, of(mpfr_abs), -1e300, 1e300, false}},
      {"sqrt", {[](double x) { return std::sqrt(x); }, of(mpfr_sqrt), 1e-300, 1e300, true}},
      {"exp", {[](double x) { return std::exp(x); }, of(mpfr_exp), -700, 700, false}},
      {"log", {[](double x) { return std::log(x); }, of(mpfr_log), 1e-300, 1e300, true}},
      {"sin", {[](double x) { return std::sin(x); }, of(mpfr_sin), -1e4, 1e4, false}},
      {"cos", {[](double x) { return std::cos(x); }, of(mpfr_cos), -1e4, 1e4, false}},
      {"sinh", {[](double x) { return std::sinh(x); }, of(mpfr_sinh), -700, 700, false}},
      {"cosh", {[](double x) { return std::cosh(x); }, of(mpfr_cosh), -700, 700, false}},
      {"tanh", {[](double x) { return std::tanh(x); }, of(mpfr_tanh), -20, 20, false}},
      {"log1p", {[](double x) { return std::log1p(x); }, of(mpfr_log1p), 1e-300, 1e300, true}},
      {"expm1", {[](double x) { return std::expm1(x); }, of(mpfr_expm1), -700, 700, false}},
  };
}

// |computed - exact| in ulps of the exact result's binade (the subnormals'
// ulp below them).
double error_in_ulps(double computed, const mpfr_t exact) {
  mpfr_t difference;
  mpfr_init2(difference, 256);
  mpfr_sub_d(difference, exact, computed, MPFR_RNDN);
  mpfr_abs(difference, difference, MPFR_RNDN);
  const long binade = mpfr_zero_p(exact) ? -1074 : std::max<long>(mpfr_get_exp(exact) - 53, -1074);
  mpfr_div_2si(difference, difference, binade, MPFR_RNDN);
  const double ulps = mpfr_get_d(difference, MPFR_RNDU);
  mpfr_clear(difference);
  return ulps;
}

double draw(const Measured& m, std::mt19937_64& random) {
  if (m.logarithmic) {
    std::uniform_real_distribution<double> exponent(std::log(m.lower), std::log(m.upper));
    return std::exp(exponent(random));
  }
  std::uniform_real_distribution<double> uniform(m.lower, m.upper);
  // Half the points near 0, where the functions of small arguments are
  // hardest.
  const double x = uniform(random);
  return random() % 2 == 0 ? x : x * 0x1p-40;
}

TEST(LibraryAccuracyTest, NoFunctionErrsHereByMoreThanItsCLibraryFigure) {
  const std::map<std::string_view, Measured> functions = measured();
  std::mt19937_64 random(131);
  const int points = testing::property_rounds(4000);
  for (const LibraryFunction& row : function::kLibraryFunctions) {
    if (!row.c_library_ulps || row.name == "pow") continue;
    SCOPED_TRACE(std::string(row.name));
    const auto found = functions.find(row.name);
    ASSERT_NE(found, functions.end()) << "no measurement of " << row.name;
    const Measured& m = found->second;
    mpfr_t x, exact;
    mpfr_init2(x, 53);
    mpfr_init2(exact, 200);
    double largest = 0;
    double worst_at = 0;
    for (int k = 0; k < points; ++k) {
      const double point = draw(m, random);
      mpfr_set_d(x, point, MPFR_RNDN);
      m.exact(exact, x);
      const double ulps = error_in_ulps(m.library(point), exact);
      if (ulps > largest) {
        largest = ulps;
        worst_at = point;
      }
    }
    mpfr_clear(x);
    mpfr_clear(exact);
    EXPECT_LE(largest, *row.c_library_ulps) << "at " << worst_at;
  }
}

TEST(LibraryAccuracyTest, PowErrsHereByNoMoreThanItsCLibraryFigure) {
  const LibraryFunction* pow = function::library_function("pow");
  ASSERT_TRUE(pow && pow->c_library_ulps);
  std::mt19937_64 random(1312);
  std::uniform_real_distribution<double> base(0.0, 100.0);
  std::uniform_real_distribution<double> exponent(-60.0, 60.0);
  mpfr_t x, y, exact;
  mpfr_init2(x, 53);
  mpfr_init2(y, 53);
  mpfr_init2(exact, 200);
  double largest = 0;
  for (int k = 0; k < testing::property_rounds(4000); ++k) {
    const double b = base(random);
    const double e = k % 4 == 0 ? std::round(exponent(random)) : exponent(random);
    mpfr_set_d(x, b, MPFR_RNDN);
    mpfr_set_d(y, e, MPFR_RNDN);
    mpfr_pow(exact, x, y, MPFR_RNDN);
    largest = std::max(largest, error_in_ulps(std::pow(b, e), exact));
  }
  mpfr_clear(x);
  mpfr_clear(y);
  mpfr_clear(exact);
  EXPECT_LE(largest, *pow->c_library_ulps);
}

}  // namespace
}  // namespace quorlin
