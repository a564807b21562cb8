// Range propagation through LEGACY_MATH_SEMANTICS PROPAGATE: one "Add" of
// 10^3, 10^4 and 10^5 sin calls, whose time per call should stay flat, and a
// left-deep chain of additions as deep as a request may nest them (62
// additions, each adding one sin call). Timed through the C interface,
// reading the request and writing the answer included. The same wide request
// with an action the operation refuses after reading it gives the floor:
// what reading and freeing the request costs alone. ORIGIN_MERGE merges
// 10^3, 10^4 and 10^5 distinct origins in groups of ten, each a small
// object (the 10^5 request is 1.3 MB); every one is kept, so the time per
// origin should stay flat.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel_requests.h"

namespace {

constexpr std::string_view kSin = R"({"op":"FunctionCall","name":"sin"})";

std::string wide_sum_request(std::string_view action, std::size_t calls) {
  std::string request = R"({"kernel":"F","operation":"LEGACY_MATH_SEMANTICS","action":")" + std::string(action) +
                        R"(","expression":{"op":"Add","args":[)";
  request.reserve(request.size() + calls * (kSin.size() + 1) + 3);
  for (std::size_t k = 0; k < calls; ++k) {
    if (k) request += ',';
    request += kSin;
  }
  return request + "]}}";
}

void BM_MathSemanticsPropagateWideSum(benchmark::State& state) {
  const auto calls = static_cast<std::size_t>(state.range(0));
  const std::string request = wide_sum_request("PROPAGATE", calls);
  quorlin::bench::time_kernel_request(state, request, R"("upper":)" + std::to_string(calls) + ".0");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

void BM_MathSemanticsReadWideSumOnly(benchmark::State& state) {
  const auto calls = static_cast<std::size_t>(state.range(0));
  const std::string request = wide_sum_request("NOT_AN_ACTION", calls);
  quorlin::bench::time_kernel_request(state, request, "", quorlin::bench::Refusal::Allowed);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

void BM_MathSemanticsPropagateDeepChain(benchmark::State& state) {
  constexpr int kAdditions = 62;
  std::string chain = R"({"op":"Add","args":[)" + std::string(kSin) + "]}";
  for (int level = 1; level < kAdditions; ++level) {
    chain = R"({"op":"Add","args":[)" + chain + "," + std::string(kSin) + "]}";
  }
  const std::string request =
      R"({"kernel":"F","operation":"LEGACY_MATH_SEMANTICS","action":"PROPAGATE","expression":)" + chain + "}";
  quorlin::bench::time_kernel_request(state, request, R"("upper":62.0)");
  state.SetItemsProcessed(state.iterations() * kAdditions * 2);
}

// Groups of ten distinct origins, each naming its own line, about 13 bytes
// each as in a 1 MB request of 10^5 origins; the last origin ends the
// expected answer.
std::string origin(std::size_t k) { return R"({"line":)" + std::to_string(k) + "}"; }

void BM_MathSemanticsOriginMerge(benchmark::State& state) {
  const auto origins = static_cast<std::size_t>(state.range(0));
  std::string request = R"({"kernel":"F","operation":"LEGACY_MATH_SEMANTICS","action":"ORIGIN_MERGE","groups":[)";
  for (std::size_t k = 0; k < origins; ++k) {
    request += k == 0 ? "[" : k % 10 == 0 ? "],[" : ",";
    request += origin(k);
  }
  request += "]]}";
  quorlin::bench::time_kernel_request(state, request, R"({"line":)" + std::to_string(origins - 1) + "}]");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

BENCHMARK(BM_MathSemanticsPropagateWideSum)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MathSemanticsReadWideSumOnly)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MathSemanticsPropagateDeepChain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MathSemanticsOriginMerge)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);

}  // namespace
