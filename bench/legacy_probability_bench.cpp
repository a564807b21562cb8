// MONTE_CARLO over 10^3, 10^4 and 10^5 samples in [0, 1] (the largest a
// request of about 1.1 MB), with a support and a confidence level so that
// the enclosure is computed. Two linear passes over the samples: time per
// sample should stay flat. Timed through the C interface, reading the
// request and writing the answer included.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "kernel_requests.h"

namespace {

std::string samples_text(std::size_t count) {
  std::string text = "[";
  char digits[32];
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) text += ',';
    // A fixed scattering of [0, 1), eight decimals each.
    std::snprintf(digits, sizeof digits, "%.8f", static_cast<double>((k * 7919) % 1000003) / 1000003.0);
    text += digits;
  }
  return text + "]";
}

void BM_MonteCarloEnclosure(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string request =
      R"({"kernel":"C","operation":"LEGACY_PROBABILITY","action":"MONTE_CARLO","alpha":0.01,"support":[0,1],)"
      R"("target":{"op":"Expectation"},"samples":)" +
      samples_text(count) + "}";
  quorlin::bench::time_kernel_request(state, request, "MONTE_CARLO_PROBABILISTIC_ENCLOSURE_UNDER_ASSUMPTIONS");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
  state.counters["request_bytes"] = static_cast<double>(request.size());
}

BENCHMARK(BM_MonteCarloEnclosure)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);

}  // namespace
