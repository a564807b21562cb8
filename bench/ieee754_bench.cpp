// LEGACY_IEEE754 ANALYZE through the kernel with many dtype names: every
// input and output name recognized as a format, the outputs under "output:".
// 10^3, 10^4 and 2.7 * 10^4 names a side (the last near 1 MB of request):
// the time per name stays flat when the formats object is built in n log n.
//
// BM_Ieee754AnalyzeTenfold/N/C sends 2,680 and 26,800 names a side in one
// run, on one context (C = 1: each call takes the memory the call before
// gave back) and without one (C = 0: each call's memory comes fresh from the
// C library), so the time at ten times the names can be read against the
// time at the fewer, road by road.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>
#include <string_view>

#include "kernel_requests.h"

namespace {

void BM_Ieee754AnalyzeManyNames(benchmark::State& state) {
  const auto names = static_cast<std::size_t>(state.range(0));
  const std::string request = quorlin::bench::ieee754_analyze_request(names);
  quorlin::bench::time_kernel_request(state, request, "output:n0");
  state.counters["request_kB"] = static_cast<double>(request.size()) / 1000;
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_Ieee754AnalyzeManyNames)->Arg(1000)->Arg(10000)->Arg(27000)->Unit(benchmark::kMillisecond);

// Minor page faults of the process so far.
long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void BM_Ieee754AnalyzeTenfold(benchmark::State& state) {
  const auto names = static_cast<std::size_t>(state.range(0));
  const std::string request = quorlin::bench::ieee754_analyze_request(names);
  const long faults_before = minor_faults();
  if (state.range(1) == 1) {
    quorlin::bench::time_kernel_request(state, request, "output:n0");
  } else {
    qz_string_free(qz_kernel_execute_json(nullptr, request.c_str()));
    for (auto _ : state) {
      char* response = qz_kernel_execute_json(nullptr, request.c_str());
      if (!response || std::string_view(response).find("output:n0") == std::string_view::npos) {
        state.SkipWithError("unexpected answer");
      }
      qz_string_free(response);
    }
  }
  // Over the untimed first call too, which faults in what the process had
  // not yet touched.
  state.counters["faults_per_call"] =
      static_cast<double>(minor_faults() - faults_before) / static_cast<double>(state.iterations() + 1);
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_Ieee754AnalyzeTenfold)
    ->ArgNames({"names", "context"})
    ->Args({2680, 1})
    ->Args({26800, 1})
    ->Args({2680, 0})
    ->Args({26800, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
