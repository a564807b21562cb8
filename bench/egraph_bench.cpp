// The exact e-graph: adding values (one semantic hash each) and merging
// classes (union-find with path compression), alone and as whole EGRAPH
// kernel requests. Sizes grow by 10x so near-linear growth shows as a flat
// rate.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "egraph/egraph.h"
#include "json/value.h"
#include "kernel_requests.h"
#include "quorlin.h"

namespace {

using quorlin::egraph::ExactEGraph;
using quorlin::egraph::NodeId;

// Distinct values of a typical small size: Add(x, constant i).
std::vector<quorlin::json::Value> distinct_values(int count) {
  std::vector<quorlin::json::Value> values;
  values.reserve(count);
  for (int i = 0; i < count; ++i) {
    // Each value is its own Object tree. They differ only in the constant, so count 3 gives x + 0,
    // x + 1 and x + 2, and position i in the vector holds constant i.
    quorlin::json::Object x{{"op", "FreeVariable"}, {"name", "x"}};
    quorlin::json::Object constant{{"op", "Constant"}, {"value", i}};
    values.push_back(quorlin::json::Object{{"op", "Add"}, {"args", quorlin::json::Array{x, constant}}});
  }
  return values;
}

// Random pairs of positions, the same for every run.
std::vector<std::pair<int, int>> random_pairs(int count, int range) {
  // The fixed seed makes two calls with the same arguments return the same list, which the kernel
  // request below uses to pair its queries with its merges.
  std::mt19937 random(42);
  std::vector<std::pair<int, int>> pairs;
  pairs.reserve(count);
  for (int i = 0; i < count; ++i) {
    // The remainder keeps both positions in 0..range-1, so range must not be zero. A pair may
    // repeat or name one position twice, so some merges join nothing new.
    pairs.emplace_back(static_cast<int>(random() % range), static_cast<int>(random() % range));
  }
  return pairs;
}

void BM_EGraphAddValues(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<quorlin::json::Value> values = distinct_values(count);
  for (auto _ : state) {
    // A fresh graph for each iteration, since a graph kept from the last one would already hold
    // these values.
    ExactEGraph graph;
    for (const quorlin::json::Value& value : values) benchmark::DoNotOptimize(graph.add_value(value));
  }
  state.counters["values/s"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

void BM_EGraphMerges(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  ExactEGraph built;
  // The returned ids are dropped: the pairs below are positions cast to NodeId, which relies on
  // the i-th distinct value added having id i.
  for (const quorlin::json::Value& value : distinct_values(count)) built.add_value(value);
  std::vector<std::pair<int, int>> pairs = random_pairs(count, count);
  for (auto _ : state) {
    state.PauseTiming();
    // Merging changes the graph, so each iteration starts from an unmerged copy, made while the
    // clock is stopped. Reusing one graph would time merges of classes already joined.
    ExactEGraph graph = built;
    state.ResumeTiming();
    for (auto [left, right] : pairs) {
      benchmark::DoNotOptimize(graph.merge(static_cast<NodeId>(left), static_cast<NodeId>(right),
                                           quorlin::relation::RelationKind::ExactEquality, "rule", {}));
    }
  }
  state.counters["merges/s"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

// A whole request: n values, n merges and n queries, parsed, run and written.
void BM_EGraphKernelRequest(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::string request = R"({"kernel":"B","operation":"EGRAPH","values":[)";
  for (int i = 0; i < count; ++i) {
    // The std::string wrapper is needed because two character literals cannot be joined with +.
    request += (i ? "," : "") + std::string(R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},)") +
               R"({"op":"Constant","value":)" + std::to_string(i) + "}]}";
  }
  request += R"(],"merges":[)";
  std::vector<std::pair<int, int>> pairs = random_pairs(count, count);
  for (int i = 0; i < count; ++i) {
    request += (i ? "," : "") + std::string(R"({"left":)") + std::to_string(pairs[i].first) + R"(,"right":)" +
               std::to_string(pairs[i].second) + R"(,"relation":"EXACT_EQUALITY"})";
  }
  request += R"(],"queries":[)";
  // Same seed and arguments as the merges, so these are the same pairs. They are written right
  // side first: a merge of 3 with 7 is queried as [7,3], and each query asks about two values
  // merged directly.
  std::vector<std::pair<int, int>> queries = random_pairs(count, count);
  for (int i = 0; i < count; ++i) {
    request += (i ? ",[" : "[") + std::to_string(queries[i].second) + "," + std::to_string(queries[i].first) + "]";
  }
  request += "]}";

  quorlin::bench::time_kernel_request(state, request);
  // One total serves both rates because the request holds count values and count merges. Each rate
  // is therefore taken over the whole request's time, queries and text handling included.
  const double total = static_cast<double>(count) * state.iterations();
  state.counters["values/s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
  state.counters["merges/s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(request.size()) * state.iterations());
}

BENCHMARK(BM_EGraphAddValues)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EGraphMerges)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EGraphKernelRequest)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
