// Formula, result, semantic-object and function handles are never changed
// after creation, so the header lets several threads read one handle at once,
// each with a context of its own. (The thread sanitizer build checks that
// nothing is written.)
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "quorlin.h"

namespace {

constexpr const char* kTheory =
    R"({"op":"Divide","args":[{"op":"Sin","args":[{"op":"FreeVariable","name":"x"}]},{"op":"FreeVariable","name":"y"}]})";

using quorlin::testing::take;

struct SharedHandles {
  const QZ_Formula* formula;
  const QZ_Result* result;
  const QZ_SemanticObject* object;
  const QZ_Function* function;
};

// Everything a reader can ask of the shared handles, in one text.
std::string read_all(const SharedHandles& shared, QZ_Context* context) {
  QZ_Result* again = qz_verify_pair(context, shared.formula, shared.formula);
  QZ_Function* substituted = qz_function_substitute_json(context, shared.function, R"({"y":2})");
  std::string out = take(qz_result_to_json(again)) + "\n" + take(qz_result_to_json(shared.result)) + "\n" +
                    take(qz_result_to_tex(shared.result)) + "\n" + take(qz_semantic_object_to_json(shared.object)) +
                    "\n" + take(qz_function_inspect_json(shared.function)) + "\n" +
                    take(qz_function_evaluate_json(context, shared.function, R"({"x":[0.5,1.5],"y":3})")) + "\n" +
                    take(qz_function_to_json(substituted)) + "\n" +
                    take(qz_result_to_audit_bundle_json(context, shared.result, nullptr, "[1]", nullptr));
  qz_function_free(substituted);
  qz_result_free(again);
  return out;
}

TEST(SharedHandles, EightThreadsReadingTheSameHandlesGetTheSingleThreadedAnswer) {
  QZ_Formula* formula = qz_formula_from_json(nullptr, kTheory);
  QZ_Result* result = qz_verify_pair(nullptr, formula, formula);
  QZ_SemanticObject* object = qz_result_implementation(result);
  QZ_Function* function = qz_result_theory_function(result);
  ASSERT_TRUE(formula && result && object && function);
  const SharedHandles shared{formula, result, object, function};

  QZ_Context* context = qz_context_create();
  const std::string expected = read_all(shared, context);
  qz_context_free(context);
  EXPECT_EQ(expected.find("<NULL>"), std::string::npos) << expected;

  constexpr int kThreads = 8;
  constexpr int kRounds = 10;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      QZ_Context* own = qz_context_create();
      for (int round = 0; round < kRounds; ++round) mismatches[t] += read_all(shared, own) != expected;
      qz_context_free(own);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;

  qz_function_free(function);
  qz_semantic_object_free(object);
  qz_result_free(result);
  qz_formula_free(formula);
}

// A result and the sides taken from it carry the IR of the formulas they
// were made from without copying it; each handle still lives on its own, in
// whatever order the others are freed.
TEST(SharedHandles, ResultsAndSidesOutliveTheFormulasTheyCarry) {
  QZ_Formula* theory = qz_formula_from_json(nullptr, kTheory);
  QZ_Formula* implementation = qz_formula_from_tex(nullptr, "\\frac{\\sin(x)}{y}+0");
  QZ_Result* result = qz_verify_pair(nullptr, theory, implementation);
  ASSERT_TRUE(theory && implementation && result);
  QZ_SemanticObject* theory_side = qz_result_theory(result);
  QZ_SemanticObject* implementation_side = qz_result_implementation(result);
  ASSERT_TRUE(theory_side && implementation_side);
  const std::string result_json = take(qz_result_to_json(result));
  const std::string certificate = take(qz_result_to_tex(result));
  const std::string theory_json = take(qz_semantic_object_to_json(theory_side));
  const std::string implementation_tex = take(qz_semantic_object_to_tex(implementation_side));
  EXPECT_NE(theory_json.find(R"("ir":{"args":[{"args":[{"name":"x","op":"FreeVariable"}],"op":"Sin"},)"
                             R"({"name":"y","op":"FreeVariable"}],"op":"Divide"})"),
            std::string::npos)
      << theory_json;
  EXPECT_EQ(implementation_tex, "\\frac{\\sin(x)}{y}+0.0");

  qz_formula_free(theory);
  qz_formula_free(implementation);
  EXPECT_EQ(take(qz_result_to_json(result)), result_json);
  EXPECT_EQ(take(qz_result_to_tex(result)), certificate);

  qz_result_free(result);
  EXPECT_EQ(take(qz_semantic_object_to_json(theory_side)), theory_json);
  EXPECT_EQ(take(qz_semantic_object_to_tex(implementation_side)), implementation_tex);
  qz_semantic_object_free(theory_side);
  qz_semantic_object_free(implementation_side);
}

}  // namespace
