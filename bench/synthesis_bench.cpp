// LEGACY_SYNTHESIS through the C interface: NORMALIZE and ROUND_TRIP on
// expressions of N nodes, N growing by 10x. Items are expression nodes, so a
// flat items_per_second shows the one walk staying linear.
//
// The expression is a sum of N/3 products x_i * 2.0, each variable carrying
// a source span and each constant a canonical name, so every node is
// rewritten or loses a member. The round trip compares it with the form a
// front end would re-extract: integer constants, no spans. (The normal form
// keeps a qualified name such as np.x as written, so both sides name their
// variables alike.)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "kernel_requests.h"

namespace {

std::string generated(std::int64_t nodes) {
  std::string terms;
  for (std::int64_t i = 0; i < nodes / 3; ++i) {
    const std::string n = std::to_string(i);
    terms += std::string(i ? "," : "") + R"({"op":"Multiply","args":[{"op":"FreeVariable","name":"x)" + n +
             R"(","source_span":[)" + n + R"(,1,)" + n +
             R"(,4]},{"op":"Constant","value":2.0,"canonical_name":"two"}]})";
  }
  return R"({"op":"Add","args":[)" + terms + "]}";
}

std::string reextracted(std::int64_t nodes) {
  std::string terms;
  for (std::int64_t i = 0; i < nodes / 3; ++i) {
    terms += std::string(i ? "," : "") + R"({"op":"Multiply","args":[{"op":"FreeVariable","name":"x)" +
             std::to_string(i) + R"("},{"op":"Constant","value":2}]})";
  }
  return R"({"op":"Add","args":[)" + terms + "]}";
}

void BM_SynthesisNormalize(benchmark::State& state) {
  const std::int64_t nodes = state.range(0);
  const std::string request =
      R"({"kernel":"D","operation":"LEGACY_SYNTHESIS","action":"NORMALIZE","node":)" + generated(nodes) + "}";
  quorlin::bench::time_kernel_request(state, request, R"("op":"Add")");
  state.SetItemsProcessed(state.iterations() * nodes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

void BM_SynthesisRoundTrip(benchmark::State& state) {
  const std::int64_t nodes = state.range(0);
  const std::string request = R"({"kernel":"D","operation":"LEGACY_SYNTHESIS","action":"ROUND_TRIP","expected":)" +
                              generated(nodes) + R"(,"actual":)" + reextracted(nodes) + "}";
  quorlin::bench::time_kernel_request(state, request, R"("status":"ROUND_TRIP_VERIFIED")");
  state.SetItemsProcessed(state.iterations() * nodes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

BENCHMARK(BM_SynthesisNormalize)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SynthesisRoundTrip)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

}  // namespace
