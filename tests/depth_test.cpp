// The depth policy: the deepest value the library can hold (kMaxDepth levels,
// what the reader accepts) goes through every walk on a thread with a 1 MiB
// stack.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "canonical/canonical.h"
#include "harness.h"
#include "json/limits.h"
#include "json/text.h"
#include "kernel/operation_table.h"
#include "kernel_harness.h"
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
    json::Value canonical = canonical::canonicalize(value);
    EXPECT_EQ(json::nesting_depth(canonical), json::kMaxDepth);
    EXPECT_EQ(canonical::semantic_hash(value).size(), 64u);
    EXPECT_TRUE(canonical::semantic_equal(value, value));
    EXPECT_TRUE(value == json::parse(json::to_compact(value)));
    EXPECT_FALSE(render::to_tex(value).empty());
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

// ---------------------------------------------------------------------------
// Every kernel operation, fed the deepest values the reader accepts.

// The three shapes of a value exactly `levels` deep (levels >= 2): nested
// arrays, nested objects and a Negate chain (each Negate takes two levels,
// its object and its "args" array).
std::vector<json::Value> deepest_shapes(std::size_t levels) {
  std::string negate = levels % 2 ? R"({"op":"FreeVariable","name":"x"})" : R"({"op":"Negate","args":[1]})";
  for (std::size_t depth = levels % 2 ? 1 : 2; depth < levels; depth += 2) {
    negate = R"({"op":"Negate","args":[)" + negate + "]}";
  }
  return {json::parse(testing::repeat("[", levels) + testing::repeat("]", levels)),
          json::parse(testing::repeat(R"({"a":)", levels) + "1" + testing::repeat("}", levels)),
          json::parse(negate)};
}

// Calls `visit` with every value inside `value` (not `value` itself) and the
// level its top sits at, `value` being at `level`. The visit may change the
// value but must put it back.
void each_inner_value(json::Value& value, std::size_t level,
                      const std::function<void(json::Value&, std::size_t)>& visit) {
  if (value.is_array()) {
    for (json::Value& element : value.as_array()) {
      visit(element, level + 1);
      each_inner_value(element, level + 1, visit);
    }
  } else if (value.is_object()) {
    for (json::Member& member : value.as_object()) {
      visit(member.value, level + 1);
      each_inner_value(member.value, level + 1, visit);
    }
  }
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One seed request of each operation the kernel serves, each of its values
// in turn replaced by the deepest value of each shape the reader accepts at
// that place: every answer reads back through the library's own reader, and
// every refusal is a clear text. The seeds are the fuzzing corpus's first
// answered request of each operation, so an operation served later needs one
// there.
TEST(DepthPolicy, EveryKernelAnswerToTheDeepestValuesReadsBack) {
  const std::filesystem::path corpus = std::filesystem::path(QUORLIN_SOURCE_DIR) / "fuzz/corpus/kernel_request";
  std::vector<std::vector<json::Value>> shapes(json::kMaxDepth + 1);
  for (std::size_t levels = 2; levels <= json::kMaxDepth; ++levels) shapes[levels] = deepest_shapes(levels);

  std::size_t answered = 0;
  for (const operation::KernelOperation& row : kernel::operation_table()) {
    if (!row.handler) continue;
    const std::string operation = std::string(1, row.kernel) + "-" + std::string(row.name);
    std::optional<json::Value> seed;
    for (int n = 0; !seed; ++n) {
      const std::filesystem::path file = corpus / (operation + "-" + std::to_string(n) + ".json");
      if (!std::filesystem::exists(file)) break;
      const std::string text = read_file(file);
      if (testing::run_kernel(text.c_str()).error.empty()) seed = json::parse(text);
    }
    ASSERT_TRUE(seed) << "no seed request that " << operation << " answers";
    json::Value& request = *seed;

    each_inner_value(request, 1, [&](json::Value& slot, std::size_t level) {
      // The value at `level` may nest down to the reader's limit.
      const std::size_t levels = json::kMaxDepth + 1 - level;
      if (levels < 2) return;
      json::Value original = std::move(slot);
      for (const json::Value& deepest : shapes[levels]) {
        slot = deepest;
        const std::string text = json::to_compact(request);
        const testing::KernelOutcome outcome = testing::run_kernel(text.c_str());
        if (outcome.response.empty()) {
          EXPECT_NE(outcome.error, "") << text;
          EXPECT_EQ(outcome.error.find("PANIC_CONTAINED"), std::string::npos) << text;
          continue;
        }
        ++answered;
        try {
          json::parse(outcome.response);
        } catch (const QuorlinError& error) {
          ADD_FAILURE() << operation << ": the answer does not read back (" << error.display() << ") to " << text;
        }
      }
      slot = std::move(original);
    });
  }
  EXPECT_GT(answered, 0u);
}

}  // namespace
}  // namespace quorlin
