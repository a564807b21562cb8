// RECONSTRUCT through the C interface on temporaries whose number grows by
// 10x, each used once.
//
// Chain: t0 = x and t_k = t_(k-1) + 1, the result t_n. Every step nests the
// inlined expression two levels deeper, so chains past about 60 steps stop at
// the inlining depth limit; their cost is reading the request and inlining up
// to the limit. Wide: t_k = x_k * 2 for every k and the result the sum of all
// of them, compared with the same sum written out: the whole road, inlining,
// comparison and result, at every size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "kernel_requests.h"
#include "quorlin.h"

namespace {

std::string variable(const std::string& name) { return R"({"op":"FreeVariable","name":")" + name + R"("})"; }
std::string temporary(const std::string& name) { return R"({"op":"Temporary","name":")" + name + R"("})"; }
std::string binary(const std::string& op, const std::string& left, const std::string& right) {
  return R"({"op":")" + op + R"(","args":[)" + left + "," + right + "]}";
}
const std::string kTwo = R"({"op":"Constant","value":2})";
const std::string kOne = R"({"op":"Constant","value":1})";

std::string chain_request(int steps) {
  std::string temporaries = R"({"name":"t0","expression":)" + variable("x") + "}";
  for (int k = 1; k <= steps; ++k) {
    temporaries += R"(,{"name":"t)" + std::to_string(k) + R"(","expression":)" +
                   binary("Add", temporary("t" + std::to_string(k - 1)), kOne) + "}";
  }
  return R"({"kernel":"F","operation":"RECONSTRUCT","request":{"original_theory":)" + variable("x") +
         R"(,"temporaries":[)" + temporaries + R"(],"result_expression":)" +
         temporary("t" + std::to_string(steps)) + "}}";
}

std::string wide_request(int count) {
  std::string temporaries;
  std::string uses;
  std::string theory_terms;
  for (int k = 0; k < count; ++k) {
    const std::string name = "t" + std::to_string(k);
    const std::string product = binary("Multiply", variable("x" + std::to_string(k)), kTwo);
    temporaries += (k ? "," : "") + (R"({"name":")" + name + R"(","expression":)" + product + "}");
    uses += (k ? "," : "") + temporary(name);
    theory_terms += (k ? "," : "") + product;
  }
  return R"({"kernel":"F","operation":"RECONSTRUCT","request":{"original_theory":{"op":"Add","args":[)" +
         theory_terms + R"(]},"temporaries":[)" + temporaries + R"(],"result_expression":{"op":"Add","args":[)" +
         uses + "]}}}";
}

void run(benchmark::State& state, const std::string& request, const char* expected_status) {
  quorlin::bench::time_kernel_request(state, request, expected_status);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

void BM_ReconstructChain(benchmark::State& state) {
  run(state, chain_request(static_cast<int>(state.range(0))), "\"status\":\"");
}

void BM_ReconstructWide(benchmark::State& state) {
  run(state, wide_request(static_cast<int>(state.range(0))), "\"status\":\"EXACT\"");
}

BENCHMARK(BM_ReconstructChain)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_ReconstructWide)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
