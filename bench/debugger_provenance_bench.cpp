// Kernel "E" list operations by size, timed through the C interface with
// reading the request and writing the answer included: ORIGIN_SET's
// INTERSECTION of 10^3, 10^4 and 10^5 origins a side, RESOLVE_CONFIGURATION
// of as many candidates over 10 and over 10^4 names, and
// COMPARE_DATASET_SCHEMAS of two schemas of as many fields. Every one is
// n log n, so time per item should stay nearly flat as n grows tenfold.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "kernel_requests.h"

namespace {

// A fixed-width number, so that text order and number order agree.
std::string padded(std::size_t i) {
  std::string digits = std::to_string(i);
  return std::string(digits.size() < 7 ? 7 - digits.size() : 0, '0') + digits;
}

std::string origin(std::size_t i) {
  return R"({"begin_column":1,"begin_line":)" + std::to_string(i % 997) + R"(,"end_column":40,"end_line":)" +
         std::to_string(i % 997 + 2) + R"(,"file":"src/module_)" + padded(i) + R"(.py"})";
}

// Left holds origins 0..n-1, right n/2..3n/2-1 in descending order with its
// keys in another order: half of left is found, in left's order.
void BM_OriginSetIntersection(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::string left = "[";
  for (std::size_t i = 0; i < count; ++i) left += (i ? "," : "") + origin(i);
  std::string right = "[";
  for (std::size_t k = count; k-- > 0;) {
    const std::size_t i = count / 2 + k;
    right += (k + 1 < count ? "," : "") + std::string(R"({"file":"src/module_)") + padded(i) +
             R"(.py","end_line":)" + std::to_string(i % 997 + 2) + R"(,"begin_line":)" + std::to_string(i % 997) +
             R"(,"end_column":40,"begin_column":1})";
  }
  const std::string request = R"({"kernel":"E","operation":"ORIGIN_SET","set_operation":"INTERSECTION","left":)" +
                              left + R"(],"right":)" + right + "]}";
  quorlin::bench::time_kernel_request(state, request, R"("status":"COMPLETE")");
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

// Candidates spread round-robin over the names, sources cycling through the
// table and an unknown one, some of them repeated so ties are kept in order.
void BM_ResolveConfiguration(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const auto names = static_cast<std::size_t>(state.range(1));
  const char* sources[] = {"CLI_ARGUMENT",  "DEFAULT_ARGUMENT", "CONFIG_FILE", "ENVIRONMENT_VARIABLE",
                           "USER_OVERRIDE", "MODULE_CONSTANT",  "CONFIG_FILE", "OTHER"};
  std::string parameters = "[";
  for (std::size_t i = 0; i < count; ++i) {
    parameters += (i ? "," : "") + std::string(R"({"name":"param_)") + padded((i * 7919) % names) +
                  R"(","source":")" + sources[i % 8] + R"(","value":)" + std::to_string(i % 13) +
                  R"(,"source_location":{"file":"config.yaml","line":)" + std::to_string(i) + "}}";
  }
  const std::string request =
      R"({"kernel":"E","operation":"RESOLVE_CONFIGURATION","parameters":)" + parameters + "]}";
  quorlin::bench::time_kernel_request(state, request, "PARAMETER_RESOLVED");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

// A field of about a hundred bytes; `changed` alters its dimension order,
// dtype and unit.
std::string field(std::size_t i, bool changed) {
  return R"({"name":"var_)" + padded(i) + R"(","dimensions":)" +
         (changed ? R"(["lat","time","lon"])" : R"(["time","lat","lon"])") + R"(,"dtype":")" +
         (changed ? "float64" : "float32") + R"(","shape":[365,180,360],"unit":")" + (changed ? "degC" : "K") +
         R"(","encoding":{"codec":"zstd","level":3}})";
}

// Before holds fields 0..n-1, after fields n/10..n+n/10-1 in descending order,
// every seventh common field changed.
void BM_CompareDatasetSchemas(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::string before = "[";
  for (std::size_t i = 0; i < count; ++i) before += (i ? "," : "") + field(i, false);
  std::string after = "[";
  for (std::size_t k = count; k-- > 0;) {
    const std::size_t i = count / 10 + k;
    after += (k + 1 < count ? "," : "") + field(i, i % 7 == 0);
  }
  const std::string request = R"({"kernel":"E","operation":"COMPARE_DATASET_SCHEMAS","before":{"fields":)" +
                              before + R"(],"encoding":"netcdf4"},"after":{"fields":)" + after +
                              R"(],"encoding":"zarr"}})";
  quorlin::bench::time_kernel_request(state, request, "SERIALIZATION_ENCODING_CHANGED");
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

BENCHMARK(BM_OriginSetIntersection)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveConfiguration)
    ->ArgsProduct({{1000, 10000, 100000}, {10, 10000}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompareDatasetSchemas)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);

}  // namespace
