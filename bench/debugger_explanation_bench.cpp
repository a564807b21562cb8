// What explains an unproven tolerance: `error_contributions` ranks 10^4 and
// 2·10^4 error components by their symmetric bounds (one stable sort,
// n log n; about 25,000 fill the result budget), and
// `amplification_points` walks formulas of 10^4 and 10^5 nodes, sums with a
// division by a constant among every eight leaves (linear in the nodes).
#include <benchmark/benchmark.h>

#include <string>

#include "debugger/error_explanation.h"
#include "json/limits.h"
#include "json/text.h"

namespace {

using namespace quorlin;

void BM_ErrorContributions(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += ',';
    text += R"({"component_id":"c)" + std::to_string(i) + R"(","bound":{"symmetric_bound":)" +
            std::to_string((i * 7919) % 1000) + ".5}}";
  }
  const json::Value components = json::parse(text + "]");
  for (auto _ : state) {
    json::ResultBudget budget("project debugger");
    benchmark::DoNotOptimize(debugger::error_contributions(components, budget));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ErrorContributions)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A balanced sum of `leaves` leaves, every eighth of them x / 4 and the
// others x, so that about one node in twenty is a division.
std::string division_sum(std::size_t first, std::size_t leaves) {
  if (leaves == 1) {
    return first % 8 == 0
               ? R"({"op":"Divide","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":4}]})"
               : R"({"op":"FreeVariable","name":"x"})";
  }
  return R"({"op":"Add","args":[)" + division_sum(first, leaves / 2) + "," +
         division_sum(first + leaves / 2, leaves - leaves / 2) + "]}";
}

void BM_AmplificationPoints(benchmark::State& state) {
  const auto nodes = static_cast<std::size_t>(state.range(0));
  const json::Value formula = json::parse(division_sum(0, nodes * 4 / 9));
  for (auto _ : state) {
    json::ResultBudget budget("project debugger");
    benchmark::DoNotOptimize(debugger::amplification_points(formula, budget));
  }
}
BENCHMARK(BM_AmplificationPoints)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
