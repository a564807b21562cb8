// The depth policy: the deepest value the library can hold (kMaxDepth levels,
// what the reader accepts) goes through every walk on a thread with a 1 MiB
// stack.
#include <gtest/gtest.h>

#include <string>

#include "canonical/canonical.h"
#include "harness.h"
#include "json/limits.h"
#include "json/text.h"
#include "quorlin.h"
#include "render/tex.h"
#include "structural/isomorphism.h"
#include "structural/quotient.h"
#include "structural/semantic_diff.h"

namespace quorlin {
namespace {

using quorlin::testing::run_on_small_stack;

// Add nodes nested until the text reaches exactly `levels` (odd) levels: each
// Add takes two levels (its object and its "args" array), the innermost leaf
// one.
std::string deepest_ir(std::size_t levels = json::kMaxDepth) {
  std::string ir = R"({"op":"FreeVariable","name":"x"})";
  for (std::size_t depth = 1; depth + 2 <= levels; depth += 2) {
    ir = R"({"op":"Add","args":[)" + ir + R"(,{"op":"Constant","value":1}]})";
  }
  return ir;
}

TEST(DepthPolicy, DeepestValueGoesThroughEveryWalkOnASmallStack) {
  std::string text = deepest_ir();
  run_on_small_stack([&] {
    json::Value value = json::parse(text);
    EXPECT_EQ(json::nesting_depth(value), json::kMaxDepth);
    json::Value canonical = canonicalize(value);
    EXPECT_EQ(json::nesting_depth(canonical), json::kMaxDepth);
    EXPECT_EQ(semantic_hash(value).size(), 64u);
    EXPECT_TRUE(semantic_equal(value, value));
    EXPECT_TRUE(value == json::parse(json::to_compact(value)));
    EXPECT_FALSE(to_tex(value).empty());
    EXPECT_FALSE(json::to_pretty(value).empty());

    // Structural comparison against the same value with its innermost symbol
    // renamed, so the comparison goes all the way down.
    std::string renamed_text = text;
    renamed_text.replace(renamed_text.find(R"("name":"x")"), 10, R"("name":"y")");
    json::Value renamed = json::parse(renamed_text);
    structural::StructuralFacts facts;
    facts.symbol_types = {{"x", "real"}, {"y", "real"}};
    EXPECT_EQ(structural::quotient_normalize(value, facts).status,
              structural::NormalizationStatus::StructurallyIdentical);
    EXPECT_EQ(structural::structural_isomorphism(value, renamed, facts).status,
              structural::IsomorphismStatus::StructurallyIsomorphicUnderFacts);
    EXPECT_EQ(structural::structural_isomorphism(value, value, facts).status,
              structural::IsomorphismStatus::StructurallyIdentical);
    facts.associative_operators = {"Add"};
    EXPECT_EQ(json::nesting_depth(structural::quotient_normalize(value, facts).representative), 3u);
    EXPECT_EQ(json::to_compact(structural::semantic_diff(value, renamed)),
              R"({"changes":[],"status":"SEMANTICALLY_EQUAL"})");

    // Through the C interface, the deepest formula: a result carries its IR
    // two levels deeper.
    const std::string formula_text = deepest_ir(json::kMaxFormulaDepth);
    QZ_Formula* formula = qz_formula_from_json(nullptr, formula_text.c_str());
    ASSERT_NE(formula, nullptr);
    QZ_Result* result = qz_verify_pair(nullptr, formula, formula);
    EXPECT_EQ(qz_result_status(result), QZ_STATUS_EXACT_EQUALITY);
    EXPECT_NO_THROW(json::parse(testing::take(qz_result_to_json(result))));
    qz_result_free(result);
    qz_formula_free(formula);
  });
}

TEST(DepthPolicy, DeeperTextIsRefused) {
  std::string text = R"({"op":"Negate","args":[)" + deepest_ir() + "]}";
  testing::Context context(qz_context_create());
  EXPECT_EQ(qz_formula_from_json(context.get(), text.c_str()), nullptr);
  EXPECT_EQ(testing::last_error(context.get()), "QZ_STATUS_INVALID_JSON");
}

}  // namespace
}  // namespace quorlin
