// BUILD_ERROR_ANALYSIS over growing numbers of cast records. Components and
// obligations are kept by cause and by key, so a record seen again costs a
// lookup, not a scan. Three families: every record distinct (the analysis
// refuses once its components and obligations pass the result budget),
// every record one of ten kinds (duplicates dropped), and distinct exact
// casts.
#include <benchmark/benchmark.h>

#include <string>

#include "kernel_requests.h"
#include "quorlin.h"

namespace {

// An analysis of one output whose numeric-type evidence lists `count` casts;
// record i is the i-th of `kinds` records (0: all distinct).
std::string request_with_casts(int count, int kinds, const char* exactness) {
  std::string request =
      R"({"kernel":"C","operation":"BUILD_ERROR_ANALYSIS","output":"y","theory_ir":{"op":"FreeVariable","name":"x"},)"
      R"("implementation_ir":{"op":"FreeVariable","name":"x"},"comparison_relation":"EXACT_EQUAL","comparison":{"match":true},)"
      R"("numeric_type_semantics":{"casts":[)";
  for (int i = 0; i < count; ++i) {
    if (i) request += ",";
    const int index = kinds == 0 ? i : i % kinds;
    request += R"({"exact":")" + std::string(exactness) + R"(","source":"float64","target":"int32","site":)" +
               std::to_string(index) + "}";
  }
  return request + "]}}";
}

void run(benchmark::State& state, int kinds, const char* exactness) {
  const std::string request = request_with_casts(static_cast<int>(state.range(0)), kinds, exactness);
  // The largest distinct lists are refused by the result budget; the refusal
  // is timed too.
  const bool answered = quorlin::bench::time_kernel_request(state, request, "total_status",
                                                            quorlin::bench::Refusal::Allowed);
  state.counters["answered"] = answered ? 1 : 0;
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(request.size()));
}

void BM_ErrorAnalysisDistinctInexactCasts(benchmark::State& state) { run(state, 0, "EXACT_IF_IN_RANGE"); }
void BM_ErrorAnalysisDistinctExactCasts(benchmark::State& state) { run(state, 0, "EXACT"); }
void BM_ErrorAnalysisRepeatedCasts(benchmark::State& state) { run(state, 10, "EXACT_IF_IN_RANGE"); }

BENCHMARK(BM_ErrorAnalysisDistinctInexactCasts)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ErrorAnalysisDistinctExactCasts)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ErrorAnalysisRepeatedCasts)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
