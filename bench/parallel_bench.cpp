// PARALLEL_ANALYZE over growing numbers of calls, each worker reading and
// declaring 100 names: the name sets are looked up, not rescanned.
#include <benchmark/benchmark.h>

#include <string>

#include "kernel_requests.h"
#include "quorlin.h"

namespace {

std::string names(const char* prefix, int count) {
  std::string list = "[";
  for (int i = 0; i < count; ++i) list += (i ? ",\"" : "\"") + std::string(prefix) + std::to_string(i) + "\"";
  return list + "]";
}

std::string request_with_calls(int calls) {
  // Every loaded name is local, so each call looks up all 100 names.
  const std::string features = R"({"loaded_names":)" + names("v", 100) + R"(,"local_names":)" + names("v", 100) + "}";
  std::string request = R"({"kernel":"C","operation":"PARALLEL_ANALYZE","action":"ANALYZE","floating":true,"calls":[)";
  for (int i = 0; i < calls; ++i) {
    if (i) request += ",";
    request += R"({"callable":"pool.map","short":"map","source_span":{"line":)" + std::to_string(i) +
               R"(},"worker_features":)" + features + "}";
  }
  return request + "]}";
}

void BM_ParallelAnalyze(benchmark::State& state) {
  const std::string request = request_with_calls(static_cast<int>(state.range(0)));
  quorlin::bench::time_kernel_request(state, request);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(request.size()));
}
BENCHMARK(BM_ParallelAnalyze)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
