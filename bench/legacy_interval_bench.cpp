// Combining interval records: COMBINE over 10^3, 10^4 and 10^5 input records,
// each with three assumptions and two dimensions, some shared with other
// inputs and some its own. Merging sorts the assumptions and keeps the
// dimensions in first-seen order through a hash set, so time per input
// should grow no faster than log n. Timed through the C interface (reading
// the request and writing the answer included) and on the merge alone.
//
// HULL over 10^3, 10^4 and 10^5 members, all numeric or with one symbolic
// member (which turns both ends into "Min" and "Max" nodes over every
// member's end): linear in the members. POWER with the exponent 2^63 - 1 on
// the double path: square-and-multiply over the 63 bits, constant time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "json/text.h"
#include "json/value.h"
#include "kernel_requests.h"
#include "legacy_interval/interval_record.h"

namespace {

using quorlin::json::Value;

std::string inputs_text(std::size_t count) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += ',';
    const std::string n = std::to_string(i);
    text += R"({"assumptions":["shared)" + std::to_string(i % 1000) + R"(","own)" + n +
            R"(","x>0"],"dimensions":["d)" + std::to_string(i % 50) + R"(","own)" + n +
            R"("],"interval_id":"i)" + n + R"(","lower":0,"upper":1})";
  }
  return text + "]";
}

void BM_LegacyIntervalCombineRequest(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string request = R"({"kernel":"C","operation":"LEGACY_INTERVAL","action":"COMBINE",)"
                              R"("lower":0,"upper":1,"rule":"interval_sum","inputs":)" +
                              inputs_text(count) + "}";
  quorlin::bench::time_kernel_request(state, request, "Kestrune.Interval.interval_sum");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

void BM_LegacyIntervalCombineMerge(benchmark::State& state) {
  const Value inputs = quorlin::json::parse(inputs_text(static_cast<std::size_t>(state.range(0))));
  std::vector<const Value*> records;
  for (const Value& input : inputs.as_array()) records.push_back(&input);
  for (auto _ : state) {
    quorlin::legacy_interval::IntervalRecord record =
        quorlin::legacy_interval::combine(Value(0), Value(1), "interval_sum", records, true, true);
    benchmark::DoNotOptimize(record);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Members [i, i + 1] with ids and one assumption each; with `symbolic`, the
// middle member's lower end is a free variable.
std::string hull_request(std::size_t count, bool symbolic) {
  std::string text = R"({"kernel":"C","operation":"LEGACY_INTERVAL","action":"HULL","values":[)";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += ',';
    const std::string n = std::to_string(i);
    const std::string lower = symbolic && i == count / 2 ? R"({"op":"FreeVariable","name":"x"})" : n + ".5";
    text += R"({"assumptions":["a)" + std::to_string(i % 100) + R"("],"interval_id":"h)" + n + R"(","lower":)" +
            lower + R"(,"upper":)" + std::to_string(i + 1) + "}";
  }
  return text + "]}";
}

void BM_LegacyIntervalHull(benchmark::State& state) {
  const std::string request = hull_request(static_cast<std::size_t>(state.range(0)), false);
  quorlin::bench::time_kernel_request(state, request, "INTERVAL_ARITHMETIC_VERIFIED");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

void BM_LegacyIntervalHullSymbolic(benchmark::State& state) {
  const std::string request = hull_request(static_cast<std::size_t>(state.range(0)), true);
  quorlin::bench::time_kernel_request(state, request, "SYMBOLIC_INTERVAL");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

void BM_LegacyIntervalPowerLargestExponent(benchmark::State& state) {
  const std::string request = R"({"kernel":"C","operation":"LEGACY_INTERVAL","action":"POWER",)"
                              R"("value":{"lower":1.0000001,"upper":1.0000001},"exponent":9223372036854775807})";
  quorlin::bench::time_kernel_request(state, request, "interval_integer_power");
}

BENCHMARK(BM_LegacyIntervalHull)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LegacyIntervalHullSymbolic)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LegacyIntervalPowerLargestExponent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LegacyIntervalCombineRequest)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LegacyIntervalCombineMerge)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);

}  // namespace
