// Dimension algebra on wide vectors: DIMENSION_MULTIPLY of two vectors of
// 10^3, 10^4 and 10^5 distinct names each (half of them shared, cancelling),
// and DIMENSION_FROM_MAPPING of an object of as many members. Vectors are
// ordered maps, so time per name should grow no faster than log n. Timed
// through the C interface, reading the request and writing the answer
// included; one small CONVERT gives the fixed cost of a request.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "kernel_requests.h"

namespace {

// A fixed-width name, so that text order and number order agree.
std::string dimension_name(std::size_t i) {
  std::string digits = std::to_string(i);
  return "d" + std::string(digits.size() < 7 ? 7 - digits.size() : 0, '0') + digits;
}

// [[name, exponent], ...] over names first..first+count-1, in descending
// order so that reading has to sort them.
std::string vector_text(std::size_t first, std::size_t count, int exponent) {
  std::string text = "[";
  for (std::size_t k = count; k-- > 0;) {
    if (text.size() > 1) text += ',';
    text += "[\"" + dimension_name(first + k) + "\"," + std::to_string(exponent) + "]";
  }
  return text + "]";
}

void BM_UnitsDimensionMultiply(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  // Left holds names 0..n-1 with exponent 1, right names n/2..3n/2-1 with
  // exponent -1: the shared half cancels and the answer keeps n names.
  const std::string request = R"({"kernel":"A","operation":"UNITS","action":"DIMENSION_MULTIPLY","left":)" +
                              vector_text(0, count, 1) + R"(,"right":)" + vector_text(count / 2, count, -1) + "}";
  quorlin::bench::time_kernel_request(state, request, "\"exponents\"");
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

void BM_UnitsDimensionFromMapping(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::string values = "{";
  for (std::size_t k = count; k-- > 0;) {
    if (values.size() > 1) values += ',';
    values += "\"" + dimension_name(k) + "\":" + std::to_string(k % 7 == 0 ? 0 : static_cast<int>(k % 5) - 2);
  }
  values += "}";
  const std::string request =
      R"({"kernel":"A","operation":"UNITS","action":"DIMENSION_FROM_MAPPING","values":)" + values + "}";
  quorlin::bench::time_kernel_request(state, request, "\"exponents\"");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

// 98.6 degrees Fahrenheit in degrees Celsius, with 128-bit offsets on the way.
void BM_UnitsConvert(benchmark::State& state) {
  const std::string request =
      R"({"kernel":"A","operation":"UNITS","action":"CONVERT","value":{"numerator":986,"denominator":10},)"
      R"("source":{"dimension":[["K",1]],"scale":{"numerator":5,"denominator":9},"offset":{"numerator":45967,"denominator":180}},)"
      R"("target":{"dimension":[["K",1]],"scale":{"numerator":1,"denominator":1},"offset":{"numerator":27315,"denominator":100}}})";
  quorlin::bench::time_kernel_request(state, request, R"({"denominator":"1","numerator":"37"})");
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_UnitsDimensionMultiply)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnitsDimensionFromMapping)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnitsConvert)->Unit(benchmark::kMicrosecond);

}  // namespace
