// LEGACY_KNOWLEDGE through the C interface.
//
// BM_KnowledgeSelect/N selects from N entries with motif tags, provider hints
// and priorities in no order, about three in four of them kept: the filter is
// linear and the sort n log n. Items are entries. BM_KnowledgeSelectReadOnly/N
// sends the same request with an action no handler knows, refused as soon as
// it is read: the difference is what selecting costs. (Reading 10 MB, at
// N = 10^5, costs more per byte than reading 1 MB; see the per-byte rows.)
//
// BM_KnowledgeApplyOnce/L commutes every sum of a balanced sum of L leaves
// once. Each of the L - 1 sums gives one result, a whole copy of the tree, so
// the answer grows as L^2 (about 10 kB at L = 10, 1 MB at L = 100); items are
// the JSON values of the answer. At L = 1000 the answer would pass the result
// budget: BM_KnowledgeApplyOnceRefused times that refusal.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "kernel_requests.h"

namespace {

std::string select_request(std::int64_t entries, const std::string& action = "SELECT") {
  std::string list;
  for (std::int64_t i = 0; i < entries; ++i) {
    // Priorities and identifiers scrambled by a multiplicative step.
    const std::int64_t scrambled = (i * 7919) % entries;
    list += std::string(i ? "," : "") + R"({"knowledge_id":"k)" + std::to_string(scrambled) + R"(","priority":)" +
            std::to_string(scrambled % 50) + R"(,"relation_kind":"EXACT","motif_tags":["m)" + std::to_string(i % 4) +
            R"("],"provider_hints":["p)" + std::to_string(i % 8) + R"("]})";
  }
  return R"({"kernel":"D","operation":"LEGACY_KNOWLEDGE","action":")" + action + R"(","motifs":["m0","m1"],)"
         R"("provider_hints":["p3"],"entries":[)" +
         list + "]}";
}

void BM_KnowledgeSelect(benchmark::State& state) {
  const std::int64_t entries = state.range(0);
  const std::string request = select_request(entries);
  quorlin::bench::time_kernel_request(state, request, R"("knowledge_id")");
  state.SetItemsProcessed(state.iterations() * entries);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_KnowledgeSelect)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_KnowledgeSelectReadOnly(benchmark::State& state) {
  const std::int64_t entries = state.range(0);
  const std::string request = select_request(entries, "READ_ONLY");
  quorlin::bench::time_kernel_request(state, request, {}, quorlin::bench::Refusal::Allowed);
  state.SetItemsProcessed(state.iterations() * entries);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_KnowledgeSelectReadOnly)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A balanced sum of the leaves first..first+count-1.
std::string balanced_sum(std::int64_t first, std::int64_t count) {
  if (count == 1) return R"({"op":"FreeVariable","name":"x)" + std::to_string(first) + R"("})";
  const std::int64_t left = count / 2;
  return R"({"op":"Add","args":[)" + balanced_sum(first, left) + "," + balanced_sum(first + left, count - left) + "]}";
}

std::string apply_request(std::int64_t leaves) {
  return R"({"kernel":"D","operation":"LEGACY_KNOWLEDGE","action":"APPLY_ONCE",)"
         R"("entry":{"lhs":{"op":"Add","args":[{"op":"PatternVariable","name":"x"},{"op":"PatternVariable","name":"y"}]},)"
         R"("rhs":{"op":"Add","args":[{"op":"PatternVariable","name":"y"},{"op":"PatternVariable","name":"x"}]}},)"
         R"("node":)" +
         balanced_sum(0, leaves) + "}";
}

void BM_KnowledgeApplyOnce(benchmark::State& state) {
  const std::int64_t leaves = state.range(0);
  quorlin::bench::time_kernel_request(state, apply_request(leaves), R"("op":"Add")");
  // Each leaf is 3 values (object, name, op), each sum 3 (object, args, op):
  // a tree of 6L - 3 values, in each of the L - 1 results.
  state.SetItemsProcessed(state.iterations() * (leaves - 1) * (6 * leaves - 3));
}
BENCHMARK(BM_KnowledgeApplyOnce)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_KnowledgeApplyOnceRefused(benchmark::State& state) {
  const bool answered =
      quorlin::bench::time_kernel_request(state, apply_request(state.range(0)), {}, quorlin::bench::Refusal::Allowed);
  if (answered) state.SkipWithError("the answer was expected to pass the result budget");
}
BENCHMARK(BM_KnowledgeApplyOnceRefused)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
