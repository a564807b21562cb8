// The bound of code's rounding error over stated input ranges, through the
// BUILD_ERROR_ANALYSIS kernel operation's "ranges": a table of formula,
// code and ranges whose every bound is checked against the code evaluated in
// binary64 and the formula evaluated exactly (MPFR at 512 bits) at many
// random inputs of the box and its corners. The error seen never exceeds the
// bound, and the bound is within the row's stated factor of the largest
// error seen; sums are evaluated in three orders (folded left, pairwise,
// and folded from the value added before them). Then the refusals, the
// stable form against the naive one, and the analysis unchanged without
// ranges.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "classic_benchmarks.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "rounding_reference.h"

namespace quorlin {
namespace {

using testing::run_kernel;
using namespace testing::rounding_reference;

// A name's range as the test draws from it: an array's elements, and, for a
// length, the array it is the length of.
struct Range {
  std::string name;
  double lower;
  double upper;
  std::string array_of;  // for a length: the array whose length it is
  bool array = false;
};

// A random value of the range: uniform, or uniform in the exponent where the
// range spans decades above 0, or an end.
double draw(const Range& range, std::mt19937_64& random) {
  const int kind = static_cast<int>(random() % 8);
  if (kind == 0) return range.lower;
  if (kind == 1) return range.upper;
  if (kind < 5 && range.lower > 0 && range.upper / range.lower > 100) {
    std::uniform_real_distribution<double> exponent(std::log(range.lower), std::log(range.upper));
    return std::clamp(std::exp(exponent(random)), range.lower, range.upper);
  }
  std::uniform_real_distribution<double> uniform(range.lower, range.upper);
  return uniform(random);
}

std::string ranges_json(const std::vector<Range>& ranges) {
  std::string out = "{";
  for (const Range& r : ranges) {
    if (out.size() > 1) out += ",";
    out += "\"" + r.name + "\":[" + json::to_compact(json::Value(r.lower)) + "," +
           json::to_compact(json::Value(r.upper)) + "]";
  }
  return out + "}";
}

// The analysis of the pair (the code against itself as the theory, equal
// over the reals) over the ranges: the "floating_point_error" record.
json::Value bound_record(const std::string& ir, const std::string& ranges) {
  const std::string members = R"("output":"u","theory_ir":)" + ir + R"(,"implementation_ir":)" + ir +
                              R"(,"comparison_relation":"EXACT_EQUAL","comparison":{"match":true},"ranges":)" +
                              ranges;
  testing::KernelOutcome outcome = run_kernel(testing::kernel_request("C", "BUILD_ERROR_ANALYSIS", members).c_str());
  EXPECT_EQ(outcome.error, "");
  if (outcome.response.empty()) return json::Value();
  const json::Value response = json::parse(outcome.response);
  const json::Value* record = response.get("result")->get("floating_point_error");
  return record ? *record : json::Value();
}

double bound_of(const json::Value& record) { return record.get("parameters")->get("absolute_bound")->as_number().to_double(); }

struct Row {
  const char* what;
  std::string ir;
  std::vector<Range> ranges;
  // The bound is at most this many times the largest error seen.
  double factor;
};

// Σ(x_i − mean)² / (n − 1), the mean Σx/n written in the body as code
// that computes it once reads once it is inlined.
std::string two_pass_variance() {
  const std::string mean = node("Divide", sum(kXi), kN);
  return node("Divide", sum(node("Power", node("Subtract", kXi, mean), constant("2"))),
              node("Subtract", kN, constant("1")));
}

// (Σx² − (Σx)²/n) / (n − 1).
std::string one_pass_variance() {
  return node("Divide",
              node("Subtract", sum(node("Multiply", kXi, kXi)),
                   node("Divide", node("Power", sum(kXi), constant("2")), kN)),
              node("Subtract", kN, constant("1")));
}

// x·1.5 + x·2.5 - x·3.5 + ... of `count` terms written out, every third
// subtracted (as a negated term, as the code reader writes a - b in a long
// sum), as one node: the code adds them left to right.
std::string written_out_sum(int count) {
  std::vector<std::string> terms;
  for (int k = 1; k <= count; ++k) {
    const std::string term = node("Multiply", kX, constant(std::to_string(k) + ".5"));
    terms.push_back(k % 3 == 0 ? R"({"op":"Negate","args":[)" + term + "]}" : term);
  }
  return many("Add", terms);
}

// 1 + x + x + ... with `count` x: left to right each x is rounded away
// against the 1 before it, which a pairwise sum would add up first.
std::string one_then_small_terms(int count) {
  std::vector<std::string> terms{constant("1")};
  for (int k = 0; k < count; ++k) terms.push_back(kX);
  return many("Add", terms);
}

std::string alternating_product(int count) {
  std::vector<std::string> factors;
  for (int k = 0; k < count; ++k) factors.push_back(k % 2 == 0 ? kX : R"({"op":"FreeVariable","name":"y"})");
  return many("Multiply", factors);
}

const std::string kY = R"({"op":"FreeVariable","name":"y"})";

// P·(1 + r/n)^(n·t): interest compounded n times a year over t years.
std::string compound_interest() {
  const std::string n = R"({"op":"FreeVariable","name":"n"})";
  return node("Multiply", R"({"op":"FreeVariable","name":"P"})",
              node("Power", node("Add", constant("1"), node("Divide", R"({"op":"FreeVariable","name":"r"})", n)),
                   node("Multiply", n, R"({"op":"FreeVariable","name":"t"})")));
}

// if l REL r then `then` else `otherwise`.
std::string if_then_else(const std::string& relation, const std::string& l, const std::string& r,
                         const std::string& then, const std::string& otherwise) {
  return R"({"op":"IfThenElse","condition":{"op":"Compare","comparison":")" + relation + R"(","args":[)" + l + "," +
         r + R"(]},"then":)" + then + R"(,"else":)" + otherwise + "}";
}

// 1/(1 + exp(-x)) for x >= 0, exp(x)/(1 + exp(x)) below: the logistic
// function without overflow.
std::string stable_sigmoid() {
  const std::string e = call("exp", kX);
  return if_then_else("GreaterEqual", kX, constant("0"),
                      node("Divide", constant("1"),
                           node("Add", constant("1"), call("exp", R"({"op":"Negate","args":[)" + kX + "]}"))),
                      node("Divide", e, node("Add", constant("1"), e)));
}

std::string xy() { return node("Multiply", kX, kY); }

// Branches whose comparison is computed: max of two rounded values, clip of
// one, |x·y − 1| written as an if.
std::string max_of_rounded() { return node("Maximum", xy(), node("Add", kX, kY)); }
std::string clip_of_rounded() {
  return node("Minimum", node("Maximum", xy(), constant("0.25")), constant("1"));
}
std::string distance_from_one() {
  const std::string d = node("Subtract", xy(), constant("1"));
  return if_then_else("GreaterThan", xy(), constant("1"), d, R"({"op":"Negate","args":[)" + d + "]}");
}
// |x·x − 2| written as an if: in one variable the search closes in on the
// edge, where the branches agree, by bisection.
std::string distance_of_square_from_two() {
  const std::string xx = node("Multiply", kX, kX);
  const std::string d = node("Subtract", xx, constant("2"));
  return if_then_else("GreaterThan", xx, constant("2"), d, R"({"op":"Negate","args":[)" + d + "]}");
}

std::vector<Row> rows() {
  const Range x_small{"x", 1e-12, 1e-3, "", false};
  return {
      // The mean's rounding reaches each term through 2(x_i - mean), whose
      // sum over i is 0; enclosed term by term it is not, so the bound of the
      // stable form stays far above what random inputs show.
      {"two-pass variance", two_pass_variance(), {{"x", 1.0, 2.0, "", true}, {"n", 2, 40, "x", false}}, 300},
      {"one-pass variance", one_pass_variance(), {{"x", 1.0, 2.0, "", true}, {"n", 2, 40, "x", false}}, 200},
      {"log(1 + x)", call("log", node("Add", constant("1"), kX)), {x_small}, 10},
      {"log1p(x)", call("log1p", kX), {x_small}, 20},
      {"(1 - cos x) / x^2", node("Divide", node("Subtract", constant("1"), call("cos", kX)),
                                 node("Power", kX, constant("2"))),
       // cos is taken within NumPy's 4 ulps, the C library's cos errs by less
       // than one.
       {{"x", 0.001, 1.0, "", false}}, 20},
      {"sum of n elements", sum(kXi), {{"x", 0.0, 1.0, "", true}, {"n", 1, 200, "x", false}}, 50},
      // A loop from a nonzero start: 1 + t_1 + ... + t_n rounds every tiny
      // term away when folded from 1, and is exact summed first.
      {"a fold from a nonzero start", node("Add", constant("1"), sum(kXi)),
       {{"x", 0.0, 1e-17, "", true}, {"n", 1, 200, "x", false}}, 50},
      // Products that fall among the subnormals or to 0, bounded absolutely.
      {"products near the smallest doubles", node("Multiply", kX, R"({"op":"FreeVariable","name":"y"})"),
       {{"x", 1e-170, 1e-150, "", false}, {"y", 1e-170, 1e-150, "", false}}, 10},
      {"rational (2x^3 - x + 0.1)/(x^2 + 1)",
       node("Divide",
            node("Add", node("Subtract", node("Multiply", constant("2"), node("Power", kX, constant("3"))), kX),
                 R"({"op":"Constant","value":0.1,"literal_text":"0.1"})"),
            node("Add", node("Multiply", kX, kX), constant("1"))),
       {{"x", -2.0, 2.0, "", false}}, 10},
      // Operands near the largest double, where the second derivative or
      // the error squared alone passes it while their product is tiny.
      {"log(1 + x) near the largest double", call("log", node("Add", constant("1"), kX)),
       {{"x", 1e300, 1e308, "", false}}, 20},
      // A range over 616 decades, split at geometric means down to ranges
      // that the relative error can be bounded on.
      {"log(1 + x) from the smallest normal doubles to the largest", call("log", node("Add", constant("1"), kX)),
       {{"x", 1e-308, 1e308, "", false}}, 20},
      {"sqrt(1 + x) near the largest double", call("sqrt", node("Add", constant("1"), kX)),
       {{"x", 1e300, 1e308, "", false}}, 20},
      // Sums and products of many terms, as one node each: the bound is of
      // the code's own left-to-right order, each addition rounded once.
      {"200 terms written out", written_out_sum(200), {{"x", 1.0, 2.0, "", false}}, 100},
      {"1 + x + ... + x left to right", one_then_small_terms(200), {{"x", 1e-17, 1e-16, "", false}}, 10},
      // Integer powers past the square-and-multiply range of a few
      // squarings: compound interest over 30 years of months.
      {"P·(1 + r/12)^360",
       node("Multiply", R"({"op":"FreeVariable","name":"P"})",
            node("Power", node("Add", constant("1"), node("Divide", R"({"op":"FreeVariable","name":"r"})",
                                                          constant("12"))),
                 constant("360"))),
       {{"P", 1.0, 1e6, "", false}, {"r", 0.001, 0.2, "", false}}, 20},
      {"a product of 60 factors", alternating_product(60),
       {{"x", 0.5, 2.0, "", false}, {"y", 0.5, 2.0, "", false}}, 50},
      // Powers whose exponent is computed or rounded: pow of two operands.
      {"x^y", node("Power", kX, kY), {{"x", 0.5, 4.0, "", false}, {"y", -3.0, 3.0, "", false}}, 50},
      {"x^0.3, the decimal rounded", node("Power", kX, R"({"op":"Constant","value":0.3,"literal_text":"0.3"})"),
       {{"x", 1e-3, 1e3, "", false}}, 50},
      {"(x·y)^(x - y), both operands rounded", node("Power", node("Multiply", kX, kY), node("Subtract", kX, kY)),
       {{"x", 0.1, 3.0, "", false}, {"y", 0.7, 2.0, "", false}}, 50},
      // Branches, cell by cell.
      {"max(x·y, x + y)", max_of_rounded(), {{"x", 0.5, 4.0, "", false}, {"y", 0.5, 4.0, "", false}}, 50},
      {"clip(x·y, 0.25, 1)", clip_of_rounded(), {{"x", 0.0, 2.0, "", false}, {"y", 0.0, 2.0, "", false}}, 50},
      {"|x - y|", call("abs", node("Subtract", kX, kY)), {{"x", -2.0, 2.0, "", false}, {"y", -2.0, 2.0, "", false}},
       50},
      {"|x·x - 2| as an if", distance_of_square_from_two(), {{"x", 0.0, 2.0, "", false}}, 50},
      {"the stable sigmoid", stable_sigmoid(), {{"x", -20.0, 20.0, "", false}}, 50},
      {"P·(1 + r/n)^(n·t)", compound_interest(), {{"P", 1.0, 1e6, "", false}, {"r", 0.001, 0.2, "", false},
       {"n", 1.0, 12.0, "", false}, {"t", 1.0, 30.0, "", false}}, 50},
      // Roundings proven exact or alike: halving values that reach the
      // subnormals, a difference that cancels only in part, a product whose
      // largest magnitude is a power of 2, and a value computed in a
      // numerator and again in its denominator, whose weights cancel.
      {"x·0.5 into the subnormals", node("Multiply", kX, constant("0.5")), {{"x", 0.0, 0x1p-1020, "", false}}, 10},
      {"(x - y)·3 beside x·3 - y·3", node("Subtract", node("Multiply", node("Subtract", kX, kY), constant("3")),
                                           node("Subtract", node("Multiply", kX, constant("3")),
                                                node("Multiply", kY, constant("3")))),
       {{"x", 0.75, 3.0, "", false}, {"y", 1.0, 2.0, "", false}}, 10},
      {"(1 - x)·(1 - x)·(1 - x) near x = 0", node("Multiply", node("Multiply", node("Subtract", constant("1"), kX),
                                                                        node("Subtract", constant("1"), kX)),
                                                   node("Subtract", constant("1"), kX)),
       {{"x", 0.0, 0x1p-20, "", false}}, 10},
      {"x·y/(x·y + 1)", node("Divide", xy(), node("Add", xy(), constant("1"))),
       {{"x", 1.0, 2.0, "", false}, {"y", 1.0, 2.0, "", false}}, 10},
      // Where the arguments hold on part of the box only: differences within
      // a factor of 2 on part of it, sums of exact differences that cross 8,
      // halves of products that reach the subnormals.
      {"x - y, within a factor of 2 on part of the box", node("Subtract", kX, kY),
       {{"x", 1.0, 8.0, "", false}, {"y", 1.0, 2.0, "", false}}, 10},
      {"(x - y) + x·y crossing 8", node("Add", node("Subtract", kX, kY), node("Add", kX, kY)),
       {{"x", 3.0, 6.36, "", false}, {"y", 3.0, 6.36, "", false}}, 10},
      {"(x·y)·0.5 into the subnormals", node("Multiply", xy(), constant("0.5")),
       {{"x", 0.0, 1e-154, "", false}, {"y", 0.0, 1e-154, "", false}}, 10},
      // (x·4)·y is twice (x·2)·y above the subnormals only: there each
      // rounds on its own.
      {"(x·4)·y - 2·((x·2)·y) among the subnormals",
       node("Subtract", node("Multiply", node("Multiply", kX, constant("4")), kY),
            node("Multiply", constant("2"), node("Multiply", node("Multiply", kX, constant("2")), kY))),
       {{"x", 1e-170, 1e-160, "", false}, {"y", 1e-160, 1e-150, "", false}}, 20},
      {"6·x·y - 3·x·y", node("Subtract", node("Multiply", node("Multiply", constant("6"), kX), kY),
                                 node("Multiply", node("Multiply", constant("3"), kX), kY)),
       {{"x", 0.5, 2.0, "", false}, {"y", -1.0, 3.0, "", false}}, 10},
      // -3·x computes 3·x negated, and (-3·x)·x the negation of (3·x)·x.
      {"-3·x·x·x + 3·x·x + 3·x", node("Add", node("Add", node("Multiply", node("Multiply", node("Multiply",
                                                                                                  constant("-3"), kX),
                                                                                      kX),
                                                                         kX),
                                                            node("Multiply", node("Multiply", constant("3"), kX), kX)),
                                               node("Multiply", kX, constant("3"))),
       {{"x", 0.5, 1.0, "", false}}, 10},
  };
}

// Roundings the bound proves exact are not counted: a difference of values
// within a factor of 2 of each other (Sterbenz), a product by a power of 2,
// a sum of integers; a result whose largest magnitude is a power of 2 errs
// by half an ulp of the binade below it, and a value the code computes twice
// rounds alike in both places. The error at every corner and at random
// points stays within each bound, checked in the table above for the
// subtler rows; these bounds are the exact figures the arguments give.
TEST(RoundingErrorTest, RoundingsProvenExactAreNotCountedAndRepeatedOnesRoundAlike) {
  const std::string kZ = R"({"op":"FreeVariable","name":"z"})";
  struct Exact {
    const char* what;
    std::string ir;
    std::string ranges;
    double bound;
  };
  const std::vector<Exact> table = {
      {"x - y within a factor of 2", node("Subtract", kX, kY), R"({"x":[1,2],"y":[1,2]})", 0},
      {"2·x", node("Multiply", constant("2"), kX), R"({"x":[-15,15]})", 0},
      {"x/4 above the subnormals", node("Divide", kX, constant("4")), R"({"x":[1e-300,1]})", 0},
      {"x·y up to 4", xy(), R"({"x":[1,2],"y":[1,2]})", 0x1p-52},
      // x - y is exact and a multiple of 2^-50, as z is: their sum below 8
      // is a double.
      {"(x - y) + z", node("Add", node("Subtract", kX, kY), kZ), R"({"x":[4,5],"y":[4,5],"z":[4,5]})", 0},
      // Computed twice, rounded alike, and subtracted: nothing is left.
      {"(x·y + 1) - (x·y + 1)", node("Subtract", node("Add", xy(), constant("1")), node("Add", xy(), constant("1"))),
       R"({"x":[1,1.5],"y":[1,1.5]})", 0},
  };
  for (const Exact& row : table) {
    SCOPED_TRACE(row.what);
    const json::Value record = bound_record(row.ir, row.ranges);
    ASSERT_EQ(record.get("status")->as_string().view(), "INTERVAL_BOUND") << json::to_compact(record);
    EXPECT_EQ(bound_of(record), row.bound) << json::to_compact(record);
  }
}

TEST(RoundingErrorTest, EveryBoundHoldsAtRandomInputsAndIsWithinItsFactorOfTheLargestErrorSeen) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.what);
    const json::Value record = bound_record(row.ir, ranges_json(row.ranges));
    ASSERT_EQ(record.get("status")->as_string().view(), "INTERVAL_BOUND") << json::to_compact(record);
    const double bound = bound_of(record);
    const json::Value ir = json::parse(row.ir);
    std::mt19937_64 random(20261217);
    double largest = 0;
    for (int sample = 0; sample < testing::property_rounds(2000); ++sample) {
      Point point;
      for (const Range& range : row.ranges) {
        if (range.array) continue;
        if (!range.array_of.empty()) {
          const long n = static_cast<long>(range.lower) +
                         static_cast<long>(random() % static_cast<std::uint64_t>(range.upper - range.lower + 1));
          point.scalars[range.name] = static_cast<double>(n);
          const auto elements = std::find_if(row.ranges.begin(), row.ranges.end(),
                                             [&](const Range& r) { return r.name == range.array_of; });
          std::vector<double>& values = point.arrays[range.array_of];
          for (long i = 0; i < n; ++i) values.push_back(draw(*elements, random));
        } else {
          point.scalars[range.name] = draw(range, random);
        }
      }
      for (Order order : {Order::LeftFold, Order::Pairwise, Order::FoldFromStart}) {
        const double seen = error_at(ir, point, order);
        ASSERT_LE(seen, bound) << "at sample " << sample;
        largest = std::max(largest, seen);
      }
    }
    EXPECT_GT(largest, 0.0);
    // How close the bound comes to the largest error seen is judged over
    // every sample only: fewer samples see less of the worst.
    if (testing::every_round_runs()) {
      EXPECT_LE(bound, row.factor * largest) << "bound " << bound << ", largest seen " << largest;
    }
  }
}

// The branches' bounds at their edges, where the comparison computed may
// differ from the exact one, and a few doubles to either side: y solved
// for the edge from x, then stepped a double at a time.
TEST(RoundingErrorTest, BranchBoundsHoldAtAndNextToTheirEdges) {
  struct Edge {
    const char* what;
    std::string ir;
    std::string ranges;
    std::vector<double (*)(double)> edges;  // y on an edge, from x
    double x_lower, x_upper;
  };
  const std::vector<Edge> cases = {
      {"max(x·y, x + y)", max_of_rounded(), R"({"x":[0.5,4],"y":[0.5,4]})", {[](double x) { return x / (x - 1); }},
       1.34, 4.0},
      {"clip(x·y, 0.25, 1)", clip_of_rounded(), R"({"x":[0,2],"y":[0,2]})",
       {[](double x) { return 0.25 / x; }, [](double x) { return 1 / x; }}, 0.5, 2.0},
      {"|x - y|", call("abs", node("Subtract", kX, kY)), R"({"x":[-2,2],"y":[-2,2]})", {[](double x) { return x; }},
       -2.0, 2.0},
      {"|x·y - 1| as an if", distance_from_one(), R"({"x":[0,2],"y":[0,2]})", {[](double x) { return 1 / x; }},
       0.5, 2.0},
  };
  for (const Edge& edge : cases) {
    SCOPED_TRACE(edge.what);
    const json::Value record = bound_record(edge.ir, edge.ranges);
    ASSERT_EQ(record.get("status")->as_string().view(), "INTERVAL_BOUND") << json::to_compact(record);
    EXPECT_NE(record.get("parameters")->get("branches"), nullptr);
    const double bound = bound_of(record);
    const json::Value ir = json::parse(edge.ir);
    std::mt19937_64 random(131);
    std::uniform_real_distribution<double> uniform(edge.x_lower, edge.x_upper);
    for (int sample = 0; sample < testing::property_rounds(200); ++sample) {
      const double x = uniform(random);
      for (double (*on_edge)(double) : edge.edges) {
        double y = on_edge(x);
        for (int step = 0; step < 4; ++step) y = std::nextafter(y, -INFINITY);
        for (int step = 0; step < 9; ++step, y = std::nextafter(y, INFINITY)) {
          Point point;
          point.scalars = {{"x", x}, {"y", y}};
          ASSERT_LE(error_at(ir, point, Order::LeftFold), bound) << "x = " << x << ", y = " << y;
        }
      }
    }
  }
  // In one variable: the stable sigmoid at 0 and the doubles nearest it,
  // |x·x - 2| at the doubles nearest √2.
  std::vector<double> near_root_two;
  for (double x = std::nextafter(std::sqrt(2.0), 0.0) - 0x1p-50; x < std::sqrt(2.0) + 0x1p-50;
       x = std::nextafter(x, INFINITY)) {
    near_root_two.push_back(x);
  }
  const std::vector<std::pair<std::string, std::vector<double>>> one_variable = {
      {stable_sigmoid(), {0.0, 0x1p-1074, -0x1p-1074, 0x1p-60, -0x1p-60, 0x1p-30, -0x1p-30}},
      {distance_of_square_from_two(), near_root_two}};
  for (const auto& [text, points] : one_variable) {
    const json::Value record = bound_record(text, R"({"x":[-20,20]})");
    ASSERT_EQ(record.get("status")->as_string().view(), "INTERVAL_BOUND");
    const json::Value ir = json::parse(text);
    for (double x : points) {
      Point point;
      point.scalars["x"] = x;
      EXPECT_LE(error_at(ir, point, Order::LeftFold), bound_of(record)) << "x = " << x;
    }
  }
}

// max of many operands, as an IR may write it in one node: each link
// evaluated once per sub-box (a chain that evaluated its first links again
// at every link would never end), and the bound holds at the box's ends;
// past the most operands read, refused saying so.
TEST(RoundingErrorTest, AMaximumOfManyOperandsIsBoundedLinkByLink) {
  const auto maximum = [](int count) {
    std::vector<std::string> operands;
    for (int k = 1; k <= count; ++k) operands.push_back(node("Multiply", kX, constant(std::to_string(k) + ".5")));
    return many("Maximum", operands);
  };
  const std::string ir = maximum(100);
  const json::Value record = bound_record(ir, R"({"x":[-1,1]})");
  ASSERT_EQ(record.get("status")->as_string().view(), "INTERVAL_BOUND") << json::to_compact(record).substr(0, 400);
  const json::Value parsed = json::parse(ir);
  for (double x : {-1.0, -0.3, 0.7, 1.0}) {
    Point point;
    point.scalars["x"] = x;
    EXPECT_LE(error_at(parsed, point, Order::LeftFold), bound_of(record)) << "x = " << x;
  }
  const json::Value refused = bound_record(maximum(127), R"({"x":[-1,1]})");
  EXPECT_EQ(refused.get("status")->as_string().view(), "BOUND_UNRESOLVED");
  EXPECT_NE(refused.get("parameters")->get("reason")->as_string().view().find("Maximum of more than 126 operands"),
            std::string::npos);
}

// Each conditional states how a branch taken the other way is bounded.
TEST(RoundingErrorTest, TheRecordSaysHowEachBranchTakenTheOtherWayIsBounded) {
  const auto branches = [](const std::string& ir, const std::string& ranges) {
    const json::Value record = bound_record(ir, ranges);
    const json::Value* found = record.get("parameters")->get("branches");
    return found ? json::to_compact(*found) : std::string();
  };
  EXPECT_NE(branches(stable_sigmoid(), R"({"x":[-20,20]})").find("the conditional at /: the comparison's operands "
                                                                "are exact"),
            std::string::npos);
  EXPECT_NE(branches(max_of_rounded(), R"({"x":[0.5,4],"y":[0.5,4]})")
                .find("the maximum at /: the branches are the operands compared"),
            std::string::npos);
  EXPECT_NE(branches(distance_from_one(), R"({"x":[0,2],"y":[0,2]})").find("the largest |A - B|"), std::string::npos);
  // Code without a branch states none.
  EXPECT_EQ(branches(call("log1p", kX), R"({"x":[0,1]})"), "");
}

// A sum of many terms is read and evaluated link by link, never by a
// recursion as deep as its count of terms: 20,000 terms are bounded (the
// search's budget may end it early, which loosens the bound, never lowers
// it below the error), and the bound holds at the box's ends.
TEST(RoundingErrorTest, ASumOfTwentyThousandTermsIsBoundedLeftToRight) {
  const std::string ir = one_then_small_terms(20'000);
  const json::Value record = bound_record(ir, R"({"x":[1e-17,1e-16]})");
  ASSERT_EQ(record.get("status")->as_string().view(), "INTERVAL_BOUND") << json::to_compact(record).substr(0, 400);
  const json::Value parsed = json::parse(ir);
  for (double x : {1e-17, 1e-16}) {
    Point point;
    point.scalars["x"] = x;
    const double seen = error_at(parsed, point, Order::LeftFold);
    EXPECT_GT(seen, 0.0);
    EXPECT_LE(seen, bound_of(record));
  }
}

TEST(RoundingErrorTest, TheStableFormIsBoundedAHundredTimesTighterAndTheAdditionIsNamed) {
  const std::string ranges = R"({"x":[1e-12,0.001]})";
  const json::Value naive = bound_record(call("log", node("Add", constant("1"), kX)), ranges);
  const json::Value stable = bound_record(call("log1p", kX), ranges);
  EXPECT_GE(bound_of(naive), 100 * bound_of(stable));
  const json::Value& top = naive.get("parameters")->get("contributors")->as_array()[0];
  EXPECT_EQ(top.get("operation")->as_string().view(), "addition");
  EXPECT_EQ(top.get("path")->as_string().view(), "/args/0");
  EXPECT_GT(top.get("share")->as_number().to_double(), 0.9);
}

// The relative bound is taken sub-box by sub-box: each sub-box's bound of
// |code - formula| over the smallest |formula| on that sub-box, the largest
// of them over the box. It holds against the relative error computed exactly
// at random inputs, comes within the row's factor of the largest seen, and
// lies far below the absolute bound over the smallest |formula| on the box
// (bounded above here by the smallest |formula| seen), which a formula whose
// magnitude spans decades makes loose by as many.
TEST(RoundingErrorTest, TheRelativeBoundHoldsSubBoxBySubBoxAndIsFarBelowTheAbsoluteBoundOverTheSmallestMagnitude) {
  const std::string a = R"({"op":"FreeVariable","name":"a"})", b = R"({"op":"FreeVariable","name":"b"})",
                    c = R"({"op":"FreeVariable","name":"c"})";
  // The root of a·x² + b·x + c of least magnitude, as 2c / (-b - sqrt(b² - 4ac)).
  const std::string discriminant =
      node("Subtract", node("Multiply", b, b), node("Multiply", node("Multiply", constant("4"), a), c));
  const std::string stable_root = node("Divide", node("Multiply", constant("2"), c),
                                       node("Subtract", R"({"op":"Negate","args":[)" + b + "]}",
                                            call("sqrt", discriminant)));
  const std::string rational =
      node("Divide",
           node("Add", node("Subtract", node("Multiply", constant("2"), node("Power", kX, constant("3"))), kX),
                R"({"op":"Constant","value":0.1,"literal_text":"0.1"})"),
           node("Add", node("Multiply", kX, kX), constant("1")));
  struct RelativeRow {
    const char* what;
    std::string ir;
    std::vector<Range> ranges;
    // The relative bound is at most this many times the largest relative
    // error seen, and at least `below` times below the absolute bound over
    // the smallest |formula|.
    double factor;
    double below;
  };
  const std::vector<RelativeRow> table = {
      {"the stable quadratic root", stable_root,
       {{"a", 1.0, 2.0, "", false}, {"b", 10.0, 100.0, "", false}, {"c", 1e-3, 1.0, "", false}}, 20, 100},
      {"log1p(x)", call("log1p", kX), {{"x", 1e-12, 1e-3, "", false}}, 10, 1e6},
      // x ** 3 is taken at pow's 4 ulps, where the C library's pow errs by
      // less than one; near x = 0.8 the enclosure of the numerator holds 0
      // until its range is split.
      {"rational (2x^3 - x + 0.1)/(x^2 + 1)", rational, {{"x", 0.8, 30.0, "", false}}, 15, 10},
  };
  for (const RelativeRow& row : table) {
    SCOPED_TRACE(row.what);
    const json::Value record = bound_record(row.ir, ranges_json(row.ranges));
    ASSERT_EQ(record.get("status")->as_string().view(), "INTERVAL_BOUND") << json::to_compact(record);
    const json::Value* parameters = record.get("parameters");
    ASSERT_TRUE(parameters->get("relative_bound")->if_number()) << json::to_compact(record);
    const double relative = parameters->get("relative_bound")->as_number().to_double();
    const json::Value ir = json::parse(row.ir);
    std::mt19937_64 random(20261218);
    double largest = 0;
    double smallest_magnitude = std::numeric_limits<double>::infinity();
    for (int sample = 0; sample < testing::property_rounds(2000); ++sample) {
      Point point;
      for (const Range& range : row.ranges) point.scalars[range.name] = draw(range, random);
      const double seen = relative_error_at(ir, point, Order::LeftFold);
      ASSERT_LE(seen, relative) << "at sample " << sample;
      largest = std::max(largest, seen);
      Exact exact;
      exact_value(exact.value, ir, point);
      mpfr_abs(exact.value, exact.value, MPFR_RNDN);
      smallest_magnitude = std::min(smallest_magnitude, mpfr_get_d(exact.value, MPFR_RNDU));
    }
    EXPECT_GT(largest, 0.0);
    EXPECT_LE(row.below * relative, bound_of(record) / smallest_magnitude)
        << "relative " << relative << ", absolute " << bound_of(record) << ", smallest seen " << smallest_magnitude;
    if (testing::every_round_runs()) {
      EXPECT_LE(relative, row.factor * largest) << "relative bound " << relative << ", largest seen " << largest;
    }
  }
}

// The 22 classic benchmarks: each bound holds at the box's corners, at
// random points and at the worst point a hill-climb from 20,000 random
// points found (the table, as doubles written exactly), and lies within
// twice the error there; the absolute bound's search converges within the
// work budget.
TEST(RoundingErrorTest, TheClassicBenchmarksAreBoundedAtOrAboveTheirWorstPointsFoundWithinTwiceThemAndConverge) {
  namespace classic = testing::classic_benchmarks;
  const std::map<std::string, std::map<std::string, double>> worst = {
      {"rigidBody1", {{"x1", 0x1.362da4753119fp+3}, {"x2", -0x1.d29cb6834810fp+3}, {"x3", 0x1.b57c0be5af75fp+3}}},
      {"rigidBody2", {{"x1", -0x1.c4bfad05cd29dp+3}, {"x2", -0x1.d4e15c5058877p+3}, {"x3", 0x1.da7e6ded73bc2p+3}}},
      {"turbine1", {{"v", -0x1.613e467f3cfep-2}, {"w", 0x1.c6d8111f7bc4fp-1}, {"r", 0x1.e2f1faa1c56c8p+2}}},
      {"turbine2", {{"v", -0x1.1f4c8393f2553p+2}, {"w", 0x1.ca4850a830a37p-1}, {"r", 0x1.dca5908a05494p+2}}},
      {"turbine3", {{"v", -0x1.ccf2b0f6b9173p+1}, {"w", 0x1.a67110f71b564p-1}, {"r", 0x1.e782abe3cfbcdp+2}}},
      {"doppler1", {{"u", -0x1.89c20e9a3b78bp+6}, {"v", 0x1.388p+14}, {"T", -0x1.0284b0d74e5c2p+4}}},
      {"doppler2", {{"u", -0x1.ea767d64b363fp+6}, {"v", 0x1.6eb92a727f1fdp+14}, {"T", -0x1.ea51696c16ap+4}}},
      {"doppler3", {{"u", -0x1.d38203842cc99p+4}, {"v", 0x1.2885928d8c106p+14}, {"T", -0x1.2bbb8817fe942p+5}}},
      {"verhulst", {{"x", 0x1.2948e4d6b9146p-2}}},
      {"predatorPrey", {{"x", 0x1.2ea308f005be8p-2}}},
      {"jetEngine", {{"x1", 0x1.39e9ca058cf36p+2}, {"x2", 0x1.4c1021e9dacf8p+1}}},
      {"carbonGas", {{"v", 0x1.b590dd6a11f62p-2}}},
      {"sine", {{"x", 0x1.89cdc1de008bcp+0}}},
      {"sqroot", {{"x", 0x1.94ea815988102p-1}}},
      {"kepler0", {{"x1", 0x1.638bca11b6b62p+2}, {"x2", 0x1.36fa95e48af6bp+2}, {"x3", 0x1.8831220ea9762p+2}, {"x4", 0x1.36f63a4ff38b9p+2}, {"x5", 0x1.8e631456819c8p+2}, {"x6", 0x1.7e307a3155a49p+2}}},
      {"kepler1", {{"x1", 0x1.76c42e21471c6p+2}, {"x2", 0x1.8ec88924b7551p+2}, {"x3", 0x1.72d0b3ccfda08p+2}, {"x4", 0x1.7e9ebabfd454ep+2}}},
      {"kepler2", {{"x1", 0x1.970a181b5f042p+2}, {"x2", 0x1.970a3d70a3d71p+2}, {"x3", 0x1.970a3d70a3d71p+2}, {"x4", 0x1.970a305b178cp+2}, {"x5", 0x1.970a3d709a7b7p+2}, {"x6", 0x1.970a3d70a3d71p+2}}},
      {"himmilbeau", {{"x1", 0x1.37dc7780bef3ap+2}, {"x2", 0x1.328e31f0b644ep+2}}},
      {"bspline0", {{"u", 0x1.76be45b522788p-5}}},
      {"bspline1", {{"u", 0x1.a85bc88462d7ep-1}}},
      {"bspline2", {{"u", 0x1.6b687e81cf1b2p-1}}},
      {"bspline3", {{"u", 0x1.fbad1732be983p-1}}},
  };
  for (const classic::Formula& formula : classic::formulas()) {
    SCOPED_TRACE(formula.name);
    std::vector<Range> ranges;
    for (const classic::Variable& v : formula.box) ranges.push_back({v.name, v.lower, v.upper, "", false});
    const json::Value record = bound_record(formula.ir, ranges_json(ranges));
    ASSERT_EQ(record.get("status")->as_string().view(), "INTERVAL_BOUND") << json::to_compact(record);
    const double bound = bound_of(record);
    const json::Value ir = json::parse(formula.ir);
    Point at_worst;
    at_worst.scalars = worst.at(formula.name);
    const double worst_seen = error_at(ir, at_worst, Order::LeftFold);
    EXPECT_LE(worst_seen, bound);
    EXPECT_LE(bound, 2 * worst_seen) << "bound " << bound << ", error at the worst point " << worst_seen;
    // The absolute bound's search converges within the work budget: the
    // bound is within 1% of the largest enclosure at a point, and only the
    // relative bound's search may have ended at the budget.
    const json::Value* search = record.get("parameters")->get("search");
    const double at_a_point = search->get("largest_at_a_point")->as_number().to_double();
    EXPECT_LE(bound, at_a_point * 1.0100001) << json::to_compact(*search);
    if (const json::Value* diagnostic = search->get("diagnostic")) {
      EXPECT_TRUE(diagnostic->as_string().view().starts_with("the absolute bound's search converged; "))
          << json::to_compact(*search);
    }
    std::mt19937_64 random(20261218);
    const std::size_t corners = std::size_t{1} << ranges.size();
    for (std::size_t sample = 0; sample < corners + static_cast<std::size_t>(testing::property_rounds(300)); ++sample) {
      Point point;
      for (std::size_t d = 0; d < ranges.size(); ++d) {
        point.scalars[ranges[d].name] =
            sample < corners ? ((sample >> d) & 1 ? ranges[d].upper : ranges[d].lower) : draw(ranges[d], random);
      }
      ASSERT_LE(error_at(ir, point, Order::LeftFold), bound) << "at sample " << sample;
    }
  }
}

// Random code that computes some of its subexpressions in several places,
// some negated (-e beside e, b - a beside a - b, either order of + and ×),
// with literals of few bits and powers of 2 among them: every rounding the
// bound takes as exact or as one with another must be so, and the bound holds
// at the corners and random points of the box and after a short hill-climb
// from the worst of them.
TEST(RoundingErrorTest, RandomCodeWithRepeatedAndNegatedSubexpressionsStaysWithinItsBound) {
  const std::vector<std::string> literals = {constant("2"), constant("3"), constant("-3"), constant("0.5"),
                                             R"({"op":"Constant","value":0.1,"literal_text":"0.1"})"};
  std::mt19937_64 random(20261220);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < testing::property_rounds(120); ++round) {
    std::vector<std::string> pool = {kX, kY, kX, kY};
    for (int step = 0; step < 8; ++step) {
      const std::string a = pool[pick(pool.size())];
      const std::string b = pick(3) == 0 ? literals[pick(literals.size())] : pool[pick(pool.size())];
      switch (pick(5)) {
        case 0: pool.push_back(node("Add", a, b)); break;
        case 1: pool.push_back(node("Subtract", a, b)); break;
        case 2: pool.push_back(node("Add", b, a)); break;
        case 3: pool.push_back(R"({"op":"Negate","args":[)" + a + "]}"); break;
        default: pool.push_back(node("Multiply", pick(2) ? a : b, pick(2) ? b : a)); break;
      }
    }
    // The last few built, each read in two places, and x·y, so that both
    // names are read.
    const std::string ir =
        node("Add", node("Add", node("Multiply", pool[pool.size() - 1], pool[pool.size() - 2]),
                         node("Subtract", pool[pool.size() - 1], pool[pool.size() - 3])),
             xy());
    SCOPED_TRACE(ir);
    const std::vector<Range> ranges = {{"x", 0.5, 2.0, "", false}, {"y", -1.5, 4.0, "", false}};
    const json::Value record = bound_record(ir, ranges_json(ranges));
    ASSERT_EQ(record.get("status")->as_string().view(), "INTERVAL_BOUND") << json::to_compact(record);
    const double bound = bound_of(record);
    const json::Value parsed = json::parse(ir);
    std::vector<std::pair<double, Point>> seen;
    for (int sample = 0; sample < 4 + testing::property_rounds(300); ++sample) {
      Point point;
      for (std::size_t d = 0; d < ranges.size(); ++d) {
        point.scalars[ranges[d].name] =
            sample < 4 ? ((sample >> d) & 1 ? ranges[d].upper : ranges[d].lower) : draw(ranges[d], random);
      }
      const double error = error_at(parsed, point, Order::LeftFold);
      ASSERT_LE(error, bound) << "at sample " << sample;
      seen.emplace_back(error, std::move(point));
    }
    auto [worst, at] = *std::max_element(seen.begin(), seen.end(),
                                         [](const auto& l, const auto& r) { return l.first < r.first; });
    for (int step = 0; step < testing::property_rounds(200); ++step) {
      Point moved = at;
      const Range& range = ranges[pick(ranges.size())];
      const double width = std::ldexp(range.upper - range.lower, -static_cast<int>(4 + pick(40)));
      std::uniform_real_distribution<double> offset(-width, width);
      moved.scalars[range.name] = std::clamp(at.scalars[range.name] + offset(random), range.lower, range.upper);
      const double error = error_at(parsed, moved, Order::LeftFold);
      ASSERT_LE(error, bound) << "climbing, step " << step;
      if (error > worst) {
        worst = error;
        at = std::move(moved);
      }
    }
  }
}

// Where the work budget ends a search, the bound given is the looser one
// the search's cover gives, still sound, and the diagnostic says which
// search stopped: the absolute bound's (80 sines of multiples of x, whose
// enclosures come close only on narrow sub-boxes), or only the relative
// bound's (doppler1, whose relative error asks the velocity's range split
// into many binades, while its absolute bound converges).
TEST(RoundingErrorTest, WhereTheBudgetEndsTheDiagnosticSaysWhichSearchStoppedAndTheLooserBoundIsKept) {
  std::vector<std::string> sines;
  for (int k = 1; k <= 80; ++k) sines.push_back(call("sin", node("Multiply", constant(std::to_string(k)), kX)));
  const testing::classic_benchmarks::Formula doppler = testing::classic_benchmarks::formulas()[5];
  ASSERT_EQ(std::string(doppler.name), "doppler1");
  struct Ended {
    std::string ir;
    std::vector<Range> ranges;
    std::string diagnostic;
  };
  const std::vector<Ended> table = {
      {many("Add", sines), {{"x", -3.0, 3.0, "", false}},
       "the search budget ended before the absolute bound's enclosures came within 1% of the largest enclosure at a "
       "single point: the bound is the largest enclosure over the sub-boxes that cover the ranges, sound but looser"},
      {doppler.ir, {{"u", -100, 100, "", false}, {"v", 20, 20000, "", false}, {"T", -30, 50, "", false}},
       "the absolute bound's search converged; the search budget ended before the relative bound's enclosures came "
       "within 1% of the largest at a single point: the relative bound is the largest over the sub-boxes that cover "
       "the ranges, sound but looser"},
  };
  for (const Ended& row : table) {
    const json::Value record = bound_record(row.ir, ranges_json(row.ranges));
    ASSERT_EQ(record.get("status")->as_string().view(), "INTERVAL_BOUND") << json::to_compact(record);
    const json::Value* search = record.get("parameters")->get("search");
    SCOPED_TRACE(json::to_compact(*search));
    EXPECT_FALSE(search->get("complete")->as_bool());
    ASSERT_NE(search->get("diagnostic"), nullptr);
    EXPECT_EQ(search->get("diagnostic")->as_string().view(), row.diagnostic);
    const double bound = bound_of(record);
    EXPECT_GE(bound, search->get("largest_at_a_point")->as_number().to_double());
    const json::Value ir = json::parse(row.ir);
    std::mt19937_64 random(20261219);
    for (int sample = 0; sample < testing::property_rounds(200); ++sample) {
      Point point;
      for (const Range& range : row.ranges) point.scalars[range.name] = draw(range, random);
      ASSERT_LE(error_at(ir, point, Order::LeftFold), bound) << "at sample " << sample;
    }
  }
}

TEST(RoundingErrorTest, RefusesWhereNoBoundCanBeProvenAndSaysWhere) {
  struct Refusal {
    std::string ir;
    std::string ranges;
    std::string reason;
  };
  const std::string pole = node("Divide", constant("1"), node("Subtract", kX, constant("1")));
  const std::vector<Refusal> refusals = {
      {pole, R"({"x":[0,2]})",
       "no floating-point error bound: the division at / may divide by zero on the box (x in [1.0, 1.0])"},
      {pole, R"({"x":[1.5,2]})", ""},
      {call("exp", kX), R"({"x":[0,1000]})", "the exp at / may overflow on the box"},
      {call("log", kX), R"({"x":[-1,1]})", "the log at / may leave its domain"},
      {call("erf", kX), R"({"x":[0,1]})", "the code holds the function erf at /, which the bound does not read"},
      {node("Power", kX, kY), R"({"x":[-1,1],"y":[0,1]})", "the power at / may raise a value not above 0 on the box"},
      {node("Power", node("Subtract", kX, constant("1")), kY), R"({"x":[1,2],"y":[0,1]})",
       "the power at / may raise a value not above 0 on the box"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.ir + " over " + refusal.ranges);
    const json::Value record = bound_record(refusal.ir, refusal.ranges);
    if (refusal.reason.empty()) {
      EXPECT_EQ(record.get("status")->as_string().view(), "INTERVAL_BOUND");
      continue;
    }
    EXPECT_EQ(record.get("status")->as_string().view(), "BOUND_UNRESOLVED");
    EXPECT_NE(record.get("parameters")->get("reason")->as_string().view().find(refusal.reason), std::string::npos)
        << json::to_compact(record);
    EXPECT_TRUE(record.get("expression")->is_null());
  }
}

// The sub-boxes a reason names, each "name in [lower, upper]", read back.
std::map<std::string, std::pair<double, double>> named_box(std::string_view reason) {
  std::map<std::string, std::pair<double, double>> box;
  std::size_t at = 0;
  while ((at = reason.find(" in [", at)) != std::string_view::npos) {
    const std::size_t name_start = reason.find_last_of(" (", at - 1) + 1;
    const std::string name(reason.substr(name_start, at - name_start));
    const std::size_t comma = reason.find(", ", at);
    const std::size_t close = reason.find(']', at);
    const std::string lower(reason.substr(at + 5, comma - at - 5));
    const std::string upper(reason.substr(comma + 2, close - comma - 2));
    char* end = nullptr;
    const double low = std::strtod(lower.c_str(), &end);
    EXPECT_EQ(*end, '\0') << "the lower end of " << name << " is " << lower;
    const double high = std::strtod(upper.c_str(), &end);
    EXPECT_EQ(*end, '\0') << "the upper end of " << name << " is " << upper;
    EXPECT_TRUE(std::isfinite(low) && std::isfinite(high) && low <= high) << lower << ", " << upper;
    box[name] = {low, high};
    at = close;
  }
  return box;
}

TEST(RoundingErrorTest, SubBoxesNearTheLargestDoubleArePrintedFiniteAndWhatTheyNameHoldsOnThem) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  const std::string y = R"({"op":"FreeVariable","name":"y"})";
  const std::string log_of_sum = call("log", node("Add", constant("1"), kX));
  // Ends of opposite signs near the largest double: the width of the range
  // passes it, its midpoint does not. The sum is bounded (it stays below the
  // largest double); its error at the corners and the middle lies within.
  {
    const std::string ir = node("Add", kX, y);
    const json::Value record = bound_record(ir, R"({"x":[-1.7e308,1.7e308],"y":[1,2]})");
    ASSERT_EQ(record.get("status")->as_string().view(), "INTERVAL_BOUND") << json::to_compact(record);
    const json::Value parsed = json::parse(ir);
    for (double x : {-1.7e308, -1e308, 0.0, 3e307, 1.7e308}) {
      for (double y_value : {1.0, 1.5, 2.0}) {
        Point point;
        point.scalars["x"] = x;
        point.scalars["y"] = y_value;
        EXPECT_LE(error_at(parsed, point, Order::LeftFold), bound_of(record)) << x << " + " << y_value;
      }
    }
  }
  // A difference that truly passes the largest double: the box named is
  // finite, and on it |x - y| reaches beyond the largest double.
  {
    const json::Value record =
        bound_record(node("Subtract", kX, y), R"({"x":[-1.7e308,1.7e308],"y":[-1.7e308,1.7e308]})");
    ASSERT_EQ(record.get("status")->as_string().view(), "BOUND_UNRESOLVED");
    const std::string reason(record.get("parameters")->get("reason")->as_string().view());
    EXPECT_NE(reason.find("the subtraction at / may overflow on the box"), std::string::npos) << reason;
    const auto box = named_box(reason);
    ASSERT_EQ(box.size(), 2u) << reason;
    const auto [x_low, x_high] = box.at("x");
    const auto [y_low, y_high] = box.at("y");
    EXPECT_TRUE(x_high / 2 - y_low / 2 > kLargest / 2 || x_low / 2 - y_high / 2 < -kLargest / 2) << reason;
  }
  // Where log(1 + x) is refused as leaving its domain (the bounds far from
  // 0 are rows of the table above), the operand's enclosure on the box named
  // reaches 0: 1 + x, or, as computed, 1 + x less its rounding error, at
  // most 2^-53 of 1 + x.
  for (const char* ranges : {R"({"x":[-1.7e308,1e308]})", R"({"x":[-2,1]})"}) {
    SCOPED_TRACE(ranges);
    const json::Value record = bound_record(log_of_sum, ranges);
    ASSERT_EQ(record.get("status")->as_string().view(), "BOUND_UNRESOLVED");
    const std::string reason(record.get("parameters")->get("reason")->as_string().view());
    ASSERT_NE(reason.find("the log at / may leave its domain on the box"), std::string::npos) << reason;
    const auto box = named_box(reason);
    ASSERT_EQ(box.count("x"), 1u) << reason;
    const auto [low, high] = box.at("x");
    const bool as_computed = reason.find("(its operand as computed)") != std::string::npos;
    EXPECT_LE(as_computed ? 1 + low - 0x1p-53 * (1 + std::fabs(high)) : 1 + low, 0.0) << reason;
  }
}

TEST(RoundingErrorTest, RangesThatAreNotABoxAreRefusedAndTheAnalysisWithoutThemIsUnchanged) {
  const std::string base = R"("output":"u","theory_ir":)" + kX + R"(,"implementation_ir":)" + kX +
                           R"(,"comparison_relation":"EXACT_EQUAL","comparison":{"match":true})";
  const std::vector<std::pair<std::string, std::string>> refused = {
      {R"({"x":[2,1]})", "ranges: `x` has its lower end above its upper end"},
      {R"({"x":[1]})", "ranges: `x` must be [lower, upper], two numbers"},
      {R"({})", "ranges: no range is given for `x`"},
      {R"({"x":[0,1],"y":[0,1]})", "ranges: `y` names nothing the implementation reads"},
      {R"([0,1])", "ranges: must be an object mapping each name to [lower, upper]"},
  };
  // A length's range: non-negative integers, and none past 2^53, where a
  // double no longer holds every integer.
  const std::string length_base = R"("output":"u","theory_ir":)" + sum(kXi) + R"(,"implementation_ir":)" +
                                  sum(kXi) + R"(,"comparison_relation":"EXACT_EQUAL","comparison":{"match":true})";
  const std::vector<std::pair<std::string, std::string>> lengths = {
      {R"({"x":[0,1],"n":[-3,-1]})", "ranges: the length `n` must range over non-negative integers"},
      {R"({"x":[0,1],"n":[0.2,0.8]})", "ranges: the length `n` must range over non-negative integers"},
      {R"({"x":[0,1],"n":[1,9007199254740994]})",
       "ranges: the length `n` must not pass 2^53: beyond it a double does not hold every integer"},
      {R"({"x":[0,1],"n":[1,1e300]})",
       "ranges: the length `n` must not pass 2^53: beyond it a double does not hold every integer"},
  };
  for (const auto& [ranges, text] : lengths) {
    testing::KernelOutcome outcome = run_kernel(
        testing::kernel_request("C", "BUILD_ERROR_ANALYSIS", length_base + R"(,"ranges":)" + ranges).c_str());
    EXPECT_EQ(outcome.error, testing::refused(text)) << ranges;
  }
  // 2^53 itself is a length a double holds.
  const std::string at_limit = R"({"x":[0,1],"n":[1,9007199254740992]})";
  EXPECT_EQ(run_kernel(testing::kernel_request("C", "BUILD_ERROR_ANALYSIS", length_base + R"(,"ranges":)" + at_limit)
                           .c_str())
                .error,
            "");
  for (const auto& [ranges, text] : refused) {
    testing::KernelOutcome outcome =
        run_kernel(testing::kernel_request("C", "BUILD_ERROR_ANALYSIS", base + R"(,"ranges":)" + ranges).c_str());
    EXPECT_EQ(outcome.error, testing::refused(text)) << ranges;
  }
  const std::string without = run_kernel(testing::kernel_request("C", "BUILD_ERROR_ANALYSIS", base).c_str()).response;
  const std::string with_null =
      run_kernel(testing::kernel_request("C", "BUILD_ERROR_ANALYSIS", base + R"(,"ranges":null)").c_str()).response;
  EXPECT_EQ(without, with_null);
  EXPECT_EQ(without.find("floating_point_error"), std::string::npos);
  // No bound where the comparison does not show the pair equal over the reals.
  const std::string unequal = R"("output":"u","theory_ir":)" + kX + R"(,"implementation_ir":)" + kX +
                              R"(,"comparison_relation":"UNRESOLVED","ranges":{"x":[0,1]})";
  const json::Value result = *json::parse(
      run_kernel(testing::kernel_request("C", "BUILD_ERROR_ANALYSIS", unequal).c_str()).response).get("result");
  EXPECT_EQ(result.get("floating_point_error")->get("status")->as_string().view(), "BOUND_UNRESOLVED");
}

}  // namespace
}  // namespace quorlin
