// Kernel round trips through the C interface: request text in, response text
// out. Small requests show the fixed cost of envelope, dispatch and writing.
#include <benchmark/benchmark.h>

#include <string>

#include "kernel_requests.h"
#include "quorlin.h"

namespace {

// x0 + x1 + ... as a left-leaning chain of Add nodes with n leaves.
std::string sum_chain(int leaves) {
  std::string expression = R"({"op":"FreeVariable","name":"x0"})";
  for (int i = 1; i < leaves; ++i) {
    expression = R"({"op":"Add","args":[)" + expression + R"(,{"op":"FreeVariable","name":"x)" +
                 std::to_string(i) + R"("}]})";
  }
  return expression;
}

// Nesting stays under the reader's limit, so large inputs are built as a
// balanced tree rather than one long chain.
std::string balanced_sum(int depth, int& counter) {
  if (depth == 0) return R"({"op":"FreeVariable","name":"v)" + std::to_string(counter++) + R"("})";
  return R"({"op":"Add","args":[)" + balanced_sum(depth - 1, counter) + "," +
         balanced_sum(depth - 1, counter) + "]}";
}

std::string expression_of_size(int size) {
  if (size <= 8) return sum_chain(size);
  int depth = 0;
  while ((1 << depth) < size) ++depth;
  int counter = 0;
  return balanced_sum(depth, counter);
}

void run(benchmark::State& state, const std::string& request) {
  quorlin::bench::time_kernel_request(state, request);
  state.SetItemsProcessed(state.iterations());
}

void BM_KernelSemanticHash(benchmark::State& state) {
  std::string request = R"({"schema_version":"1.0","kernel":"B","operation":"SEMANTIC_HASH","expression":)" +
                        expression_of_size(static_cast<int>(state.range(0))) + "}";
  run(state, request);
}

void BM_KernelEqual(benchmark::State& state) {
  std::string expression = expression_of_size(static_cast<int>(state.range(0)));
  std::string request = R"({"schema_version":"1.0","kernel":"B","operation":"EQUAL","left":)" + expression +
                        R"(,"right":)" + expression + "}";
  run(state, request);
}

// The fixed cost: a request whose operation does almost nothing.
void BM_KernelSmallestRequest(benchmark::State& state) {
  run(state, R"({"kernel":"B","operation":"EQUAL","left":1,"right":1})");
}

BENCHMARK(BM_KernelSmallestRequest);
BENCHMARK(BM_KernelSemanticHash)->Arg(1)->Arg(8)->Arg(1024)->Arg(16384);
BENCHMARK(BM_KernelEqual)->Arg(1)->Arg(8)->Arg(1024)->Arg(16384);

}  // namespace
