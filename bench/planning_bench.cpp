// PLAN_GENERATION through the C interface: a registry of E entries against an
// expression of N operation nodes, each growing by 10x.
//
// The expression is a sum of N/4 terms f_i(x_i) * A_i[...], every term calling
// its own function and indexing 1 to 4 ways, so almost every node has
// features of its own. Every entry's pattern is g_j(p) * q with the motifs
// "f_j" and "multiply", so no two entries score alike either: scoring
// compares every entry with every distinct node. The leading 20 candidates
// are unified in full. Items are entry-node pairs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "kernel_requests.h"

namespace {

std::string variable(const std::string& name) { return R"({"op":"FreeVariable","name":")" + name + R"("})"; }

std::string expression(std::int64_t nodes) {
  std::string terms;
  for (std::int64_t i = 0; i < nodes / 4; ++i) {
    const std::string n = std::to_string(i);
    std::string indices = R"("i")";
    for (std::int64_t k = 0; k < i % 4; ++k) indices += R"(,"j)" + std::to_string(k) + R"(")";
    terms += std::string(i ? "," : "") + R"({"op":"Multiply","args":[{"op":"FunctionCall","name":"f)" + n +
             R"(","args":[)" + variable("x" + n) + R"(]},{"op":"IndexedValue","name":"A)" + n + R"(","indices":[)" +
             indices + "]}]}";
  }
  return R"({"op":"Add","args":[)" + terms + "]}";
}

std::string registry(std::int64_t entries, std::int64_t nodes) {
  std::string list;
  for (std::int64_t j = 0; j < entries; ++j) {
    const std::string f = "f" + std::to_string(j % (nodes / 4 + 1));
    list += std::string(j ? "," : "") + R"({"provider_id":"lib.p)" + std::to_string(j) + R"(","motifs":[")" + f +
            R"(","multiply"],"pattern":{"op":"Multiply","args":[{"op":"FunctionCall","name":"g)" + std::to_string(j) +
            R"(","args":[{"op":"PatternVariable","name":"p"}]},)" + variable("q") + "]}}";
  }
  return "[" + list + "]";
}

void BM_PlanGeneration(benchmark::State& state) {
  const std::int64_t entries = state.range(0), nodes = state.range(1);
  const std::string request = R"({"kernel":"D","operation":"PLAN_GENERATION","expression":)" + expression(nodes) +
                              R"(,"registry":)" + registry(entries, nodes) + "}";
  quorlin::bench::time_kernel_request(state, request, R"("status":"PROVIDER_CANDIDATES_PLANNED")");
  state.SetItemsProcessed(state.iterations() * entries * nodes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

// {entries, nodes}.
BENCHMARK(BM_PlanGeneration)
    ->Args({100, 100})
    ->Args({100, 1000})
    ->Args({1000, 100})
    ->Args({1000, 1000})
    ->Args({1000, 10000})
    ->Args({10000, 1000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
