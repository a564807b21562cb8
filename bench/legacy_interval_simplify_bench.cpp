// Simplifying symbolic endpoints: SIMPLIFY over an "Add" of 10^3, 10^4 and
// 10^5 arguments, each a "Subtract" of two equal 20-node subtrees (a "Negate"
// over nine "Multiply" nodes and ten variables). Every difference is compared
// once and becomes the zero constant, so time per argument should stay flat.
// Timed on the rewrite alone, over a tree read beforehand, and through the C
// interface (reading the request and writing the answer included) for the two
// smaller sizes, 1.2 and 12 MB of text; at 10^5 the request would be 120 MB.
#include <benchmark/benchmark.h>

#include <string>

#include "json/text.h"
#include "json/value.h"
#include "kernel_requests.h"
#include "legacy_interval/refinement.h"

namespace {

// Twenty nodes: Negate(v0 * (v1 * (... * v9))), named by `seed` so that
// neighbouring arguments differ.
std::string subtree(std::size_t seed) {
  std::string text;
  for (int i = 0; i < 9; ++i) {
    text += R"({"op":"Multiply","args":[{"op":"FreeVariable","name":"v)" + std::to_string(seed % 97 + i) + R"("},)";
  }
  text += R"({"op":"FreeVariable","name":"w"})";
  for (int i = 0; i < 9; ++i) text += "]}";
  return R"({"op":"Negate","args":[)" + text + "]}";
}

std::string sum_of_differences(std::size_t count) {
  std::string text = R"({"op":"Add","args":[)";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += ',';
    const std::string side = subtree(i);
    text += R"({"op":"Subtract","args":[)" + side + "," + side + "]}";
  }
  return text + "]}";
}

void BM_LegacyIntervalSimplify(benchmark::State& state) {
  const quorlin::json::Value node = quorlin::json::parse(sum_of_differences(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    quorlin::json::Value simplified = quorlin::legacy_interval::simplify(node);
    benchmark::DoNotOptimize(simplified);
  }
  // Nodes visited: the sum, and per argument the difference and its two sides.
  state.SetItemsProcessed(state.iterations() * (1 + 41 * state.range(0)));
}

void BM_LegacyIntervalSimplifyRequest(benchmark::State& state) {
  const std::string request = R"({"kernel":"C","operation":"LEGACY_INTERVAL","action":"SIMPLIFY","node":)" +
                              sum_of_differences(static_cast<std::size_t>(state.range(0))) + "}";
  quorlin::bench::time_kernel_request(state, request, "sub_self");
  state.SetItemsProcessed(state.iterations() * (1 + 41 * state.range(0)));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

BENCHMARK(BM_LegacyIntervalSimplify)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyIntervalSimplifyRequest)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMillisecond);

}  // namespace
