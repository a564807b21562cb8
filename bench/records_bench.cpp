// Kernel throughput of the shared-record operations on requests whose number
// of edges or parts grows by 10x: RELATION_GRAPH and COMPOSE_ABSOLUTE_ERRORS.
#include <benchmark/benchmark.h>

#include <string>

#include "json/value.h"
#include "kernel/dispatcher.h"

namespace {

using quorlin::json::Array;
using quorlin::json::Object;
using quorlin::json::Value;

// Edge i joins its own pair, s0 to t0, s1 to t1, so no two edges share an endpoint and n edges
// name 2n distinct hashes.
Value make_graph_request(std::size_t edges) {
  Array list;
  for (std::size_t i = 0; i < edges; ++i) {
    list.push_back(Object{{"source_hash", "s" + std::to_string(i)},
                          {"target_hash", "t" + std::to_string(i)},
                          {"kind", "APPROXIMATION_OF"},
                          {"assumptions", Array{"x > 0"}},
                          {"error_evidence", Object{{"bound", 1e-9}}}});
  }
  return Object{{"kernel", "C"}, {"operation", "RELATION_GRAPH"}, {"edges", std::move(list)}};
}

// The bounds are 1e-9, 2e-9, 3e-9 and so on, none of them zero; the assumption repeats in each
// part while the provenance entry differs.
Value make_compose_request(std::size_t parts) {
  Array list;
  for (std::size_t i = 0; i < parts; ++i) {
    list.push_back(Object{{"status", "CERTIFIED_WITHIN_ERROR_BOUND"},
                          {"absolute_bound", 1e-9 * static_cast<double>(i + 1)},
                          {"assumptions", Array{"x > 0"}},
                          {"provenance", Array{"p" + std::to_string(i)}}});
  }
  return Object{{"kernel", "C"}, {"operation", "COMPOSE_ABSOLUTE_ERRORS"}, {"parts", std::move(list)}};
}

// Takes a request already built as a Value, so neither its construction nor JSON text parsing is
// timed; destroying each response is, as it lives inside the loop.
void run(benchmark::State& state, const Value& request) {
  for (auto _ : state) {
    Value response = quorlin::kernel::execute_kernel(request);
    benchmark::DoNotOptimize(response);
  }
  // Gives edges or parts per second, provided the request was built from the same range(0).
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RelationGraph(benchmark::State& state) {
  run(state, make_graph_request(static_cast<std::size_t>(state.range(0))));
}

void BM_ComposeAbsoluteErrors(benchmark::State& state) {
  run(state, make_compose_request(static_cast<std::size_t>(state.range(0))));
}

// RangeMultiplier must precede Range, which reads it when called: sizes 10, 100, 1000, 10000 and
// 100000.
BENCHMARK(BM_RelationGraph)->RangeMultiplier(10)->Range(10, 100000);
BENCHMARK(BM_ComposeAbsoluteErrors)->RangeMultiplier(10)->Range(10, 100000);

}  // namespace
