// Range propagation through LEGACY_MATH_SEMANTICS PROPAGATE: one "Add" of
// 10^3, 10^4 and 10^5 sin calls, whose time per call should stay flat, and a
// left-deep chain of additions as deep as a request may nest them (62
// additions, each adding one sin call). Timed through the C interface,
// reading the request and writing the answer included.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "kernel_requests.h"

namespace {

constexpr const char* kRequestStart = R"({"kernel":"F","operation":"LEGACY_MATH_SEMANTICS","action":"PROPAGATE",)";
constexpr const char* kSin = R"({"op":"FunctionCall","name":"sin"})";

void BM_MathSemanticsPropagateWideSum(benchmark::State& state) {
  const auto calls = static_cast<std::size_t>(state.range(0));
  std::string args;
  for (std::size_t k = 0; k < calls; ++k) {
    if (k) args += ',';
    args += kSin;
  }
  const std::string request = std::string(kRequestStart) + R"("expression":{"op":"Add","args":[)" + args + "]}}";
  const std::string bound = std::to_string(calls) + ".0";
  quorlin::bench::time_kernel_request(state, request, R"("upper":)" + bound);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

void BM_MathSemanticsPropagateDeepChain(benchmark::State& state) {
  constexpr int kAdditions = 62;
  std::string chain = std::string(R"({"op":"Add","args":[)") + kSin + "]}";
  for (int level = 1; level < kAdditions; ++level) chain = R"({"op":"Add","args":[)" + chain + "," + kSin + "]}";
  const std::string request = std::string(kRequestStart) + R"("expression":)" + chain + "}";
  quorlin::bench::time_kernel_request(state, request, R"("upper":62.0)");
  state.SetItemsProcessed(state.iterations() * kAdditions * 2);
}

BENCHMARK(BM_MathSemanticsPropagateWideSum)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MathSemanticsPropagateDeepChain)->Unit(benchmark::kMicrosecond);

}  // namespace
