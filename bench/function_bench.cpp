// Function evaluation through the C interface: bindings text in, value text
// out, over arrays whose length grows by 10x, and over expressions whose node
// count grows by 10x.
#include <benchmark/benchmark.h>

#include <string>

#include "quorlin.h"

namespace {

// 2 * x + sin(x) / (1 + x * x)
constexpr const char* kElementwiseExpression =
    R"({"op":"Add","args":[{"op":"Multiply","args":[2,{"op":"FreeVariable","name":"x"}]},)"
    R"({"op":"Divide","args":[{"op":"Sin","args":[{"op":"FreeVariable","name":"x"}]},)"
    R"({"op":"Add","args":[1,{"op":"Multiply","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"x"}]}]}]}]})";

std::string points(int count) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += std::to_string(i % 97) + ".25";
  }
  return text + "]";
}

// A balanced tree of Add and Multiply nodes over x, under the reader's
// nesting limit.
std::string balanced(int depth) {
  if (depth == 0) return R"({"op":"FreeVariable","name":"x"})";
  const char* op = depth % 2 == 0 ? "Add" : "Multiply";
  return std::string(R"({"op":")") + op + R"(","args":[)" + balanced(depth - 1) + "," + balanced(depth - 1) + "]}";
}

void run(benchmark::State& state, const std::string& expression, const std::string& bindings, long items) {
  QZ_Context* context = qz_context_create();
  QZ_Function* function = qz_function_from_ir_json(context, expression.c_str(), nullptr);
  for (auto _ : state) {
    char* value = qz_function_evaluate_json(context, function, bindings.c_str());
    if (!value) state.SkipWithError("evaluation failed");
    benchmark::DoNotOptimize(value);
    qz_string_free(value);
  }
  state.SetItemsProcessed(state.iterations() * items);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bindings.size()));
  qz_function_free(function);
  qz_context_free(context);
}

// Items are array elements.
void BM_EvaluateElementwise(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  run(state, kElementwiseExpression, R"({"x":)" + points(count) + "}", count);
}

// Items are expression nodes.
void BM_EvaluateExpressionSize(benchmark::State& state) {
  int depth = static_cast<int>(state.range(0));
  long nodes = (2L << depth) - 1;
  run(state, balanced(depth), R"({"x":1.0000001})", nodes);
}

// An array expression of 100 references to x: the value of x is copied at
// every reference, so the work grows with the result, 100 times x's length
// (at most 1,000,000 values here, within the result budget). Items are
// result elements.
void BM_EvaluateRepeatedReferences(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  std::string expression = "[";
  for (int i = 0; i < 100; ++i) expression += std::string(i > 0 ? "," : "") + R"({"op":"FreeVariable","name":"x"})";
  run(state, expression + "]", R"({"x":)" + points(count) + "}", 100L * count);
}

BENCHMARK(BM_EvaluateElementwise)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_EvaluateExpressionSize)->Arg(3)->Arg(7)->Arg(10)->Arg(13);
BENCHMARK(BM_EvaluateRepeatedReferences)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
