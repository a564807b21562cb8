// COVERAGE_BLOCKER on growing requests, through the C interface (reading the
// request and writing the answer included). COMPOSE_CALL substitutes one
// argument into callees of 10^3, 10^4 and 10^5 nodes (a flat sum of sines of
// the parameter); CONTAINER_ACCESS builds a choice over 10^2, 10^3 and 10^4
// candidate keys. Both are linear in the request plus the answer, and the
// largest rows stay within the result budget.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "kernel_requests.h"

namespace {

void BM_CoverageComposeCall(benchmark::State& state) {
  const auto nodes = static_cast<std::size_t>(state.range(0));
  // One Add over nodes/2 Sin nodes, each around the parameter x.
  std::string callee = R"({"op":"Add","args":[)";
  for (std::size_t i = 0; i < nodes / 2; ++i) {
    if (i > 0) callee += ',';
    callee += R"({"op":"Sin","args":[{"op":"PatternVariable","name":"x"}]})";
  }
  callee += "]}";
  const std::string request =
      R"({"kernel":"C","operation":"COVERAGE_BLOCKER","action":"COMPOSE_CALL","effects_known_pure":true,)"
      R"("arguments":{"x":{"op":"Constant","value":2}},"callee_ir":)" + callee + "}";
  quorlin::bench::time_kernel_request(state, request, "\"FULL_RECONSTRUCTION\"");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

void BM_CoverageContainerAccess(benchmark::State& state) {
  const auto keys = static_cast<std::size_t>(state.range(0));
  std::string names;
  std::string values;
  for (std::size_t i = 0; i < keys; ++i) {
    const std::string name = "\"key" + std::to_string(i) + "\"";
    if (i > 0) {
      names += ',';
      values += ',';
    }
    names += name;
    values += name + R"(:{"op":"Constant","value":)" + std::to_string(i) + "}";
  }
  const std::string request =
      R"({"kernel":"C","operation":"COVERAGE_BLOCKER","action":"CONTAINER_ACCESS","effects_known_pure":true,)"
      R"("candidate_set_exhaustive_proven":true,"key":{"op":"FreeVariable","name":"k"},"possible_keys":[)" +
      names + R"(],"possible_values":{)" + values + "}}";
  quorlin::bench::time_kernel_request(state, request, "\"FULL_RECONSTRUCTION\"");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

BENCHMARK(BM_CoverageComposeCall)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoverageContainerAccess)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMillisecond);

}  // namespace
