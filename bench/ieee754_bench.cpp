// LEGACY_IEEE754 ANALYZE through the kernel with many dtype names: every
// input and output name recognized as a format, the outputs under "output:".
// 10^3, 10^4 and 2.7 * 10^4 names a side (the last near 1 MB of request):
// the time per name stays flat when the formats object is built in n log n.
#include <benchmark/benchmark.h>

#include <string>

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

}  // namespace
