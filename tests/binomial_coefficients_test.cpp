// Binomial coefficients a caller states on both sides (the caller parts'
// "binomial_coefficients"): n!/(k!·(n-k)!), read of math.comb(n, k) and of
// \binom{n}{k}, has no value where k > n, where both are 0. A slip only there
// is DIVERGED once the caller states it, at a point with k > n ≥ 0 in whole
// numbers; a proof, a pair equal there and a pair a side of which holds no
// such quotient stand as they were.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "json/text.h"
#include "quorlin.h"

namespace quorlin {
namespace {

using testing::take;

std::string factorial(const std::string& operand) {
  return R"({"op":"FunctionCall","name":"factorial","args":[)" + operand + "]}";
}

constexpr const char* kN = R"({"op":"FreeVariable","name":"n"})";
constexpr const char* kK = R"({"op":"FreeVariable","name":"k"})";

// n! / (k!·(n - k)!)
std::string binomial() {
  return R"({"op":"Divide","args":[)" + factorial(kN) + R"(,{"op":"Multiply","args":[)" + factorial(kK) + "," +
         factorial(std::string(R"({"op":"Subtract","args":[)") + kN + "," + kK + "]}") + "]}]}";
}

// `then` where k > n, `otherwise` elsewhere.
std::string beyond(const std::string& then, const std::string& otherwise) {
  return std::string(R"({"op":"IfThenElse","condition":{"op":"Compare","comparison":"GreaterThan","args":[)") + kK +
         "," + kN + R"(]},"then":)" + then + R"(,"else":)" + otherwise + "}";
}

constexpr const char* kOne = R"({"op":"Constant","value":1})";
constexpr const char* kZero = R"({"op":"Constant","value":0})";
constexpr const char* kStated = R"({"binomial_coefficients":true})";

testing::Result with_parts(QZ_Context* context, const QZ_Result* result, const std::string& parts) {
  return testing::Result(qz_result_with_caller_parts(context, result, parts.c_str()));
}

// A slip only where k > n: UNRESOLVED as compared, DIVERGED once stated, its
// witness a point of whole numbers with k > n ≥ 0 where the sides' values are
// math.comb's and the slip's.
TEST(BinomialCoefficients, ASlipOnlyBeyondNIsDivergedOnceStated) {
  testing::Context context(qz_context_create());
  const std::string slips[] = {beyond(kOne, binomial()),
                               beyond(std::string(R"({"op":"Subtract","args":[)") + kK + "," + kN + "]}", binomial())};
  for (const std::string& slip : slips) {
    SCOPED_TRACE(slip);
    testing::Result result = testing::verify_sides(context.get(), binomial(), slip);
    ASSERT_TRUE(result) << testing::last_error(context.get());
    ASSERT_EQ(qz_result_status(result.get()), QZ_STATUS_UNRESOLVED);
    testing::Result raised = with_parts(context.get(), result.get(), kStated);
    ASSERT_TRUE(raised) << testing::last_error(context.get());
    ASSERT_EQ(qz_result_status(raised.get()), QZ_STATUS_DIVERGED);
    const json::Value written = json::parse(take(qz_result_to_json(raised.get())));
    EXPECT_TRUE(written.get("diagnostics")->as_array().empty());
    const json::Array& assumptions = written.get("assumptions")->as_array();
    ASSERT_EQ(assumptions.size(), 1u);
    EXPECT_EQ(assumptions.front().as_string(),
              "BINOMIAL_COEFFICIENT: n!/(k!·(n-k)!) on both sides is the binomial coefficient, 0 where k > n ≥ 0, "
              "as math.comb and \\binom take it; the witness holds for it");
    const json::Value& witness = written.get("evidence")->as_array().back();
    const json::Value& point = *witness.get("point");
    ASSERT_TRUE(point.get("k")->is_number() && point.get("n")->is_number());
    const double k = point.get("k")->as_number().to_double();
    const double n = point.get("n")->as_number().to_double();
    EXPECT_TRUE(k > n && n >= 0 && k == static_cast<long>(k) && n == static_cast<long>(n)) << json::to_compact(point);
    EXPECT_EQ(witness.get("theory_value")->get("exact")->as_string(), "0");
    EXPECT_NE(witness.get("implementation_value")->get("exact")->as_string(), "0");
  }
}

// What stands as it was: a proof; a pair equal where k > n (the slip's 0 is
// comb's); a pair a side of which holds no binomial quotient (its values
// where k > n are its own, no coefficient's); and the part not stated.
TEST(BinomialCoefficients, WhatTheStatementDoesNotChange) {
  testing::Context context(qz_context_create());
  struct Case {
    std::string theory;
    std::string implementation;
    const char* parts;
  };
  const Case cases[] = {
      {binomial(), binomial(), kStated},
      {binomial(), beyond(kZero, binomial()), kStated},
      {beyond(kZero, binomial()), beyond(kOne, factorial(kN)), kStated},
      {binomial(), beyond(kOne, binomial()), R"({"binomial_coefficients":false})"},
      {binomial(), beyond(kOne, binomial()), "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.implementation + " " + c.parts);
    testing::Result result = testing::verify_sides(context.get(), c.theory, c.implementation);
    ASSERT_TRUE(result) << testing::last_error(context.get());
    testing::Result same = with_parts(context.get(), result.get(), c.parts);
    ASSERT_TRUE(same) << testing::last_error(context.get());
    EXPECT_EQ(take(qz_result_to_json(same.get())), take(qz_result_to_json(result.get())));
  }
  // A statement of another type is refused, never dropped.
  testing::Result result = testing::verify_sides(context.get(), binomial(), binomial());
  EXPECT_FALSE(with_parts(context.get(), result.get(), R"({"binomial_coefficients":1})"));
  EXPECT_TRUE(testing::last_error(context.get()).starts_with("invalid semantic document: caller parts: "))
      << testing::last_error(context.get());
}

}  // namespace
}  // namespace quorlin
