// LABELED_DATA's BINARY under label-based alignment: n labels a side, the
// right side sharing the last tenth of the left's, so INNER keeps n/10 labels
// and OUTER lists 1.9n.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "kernel_requests.h"

namespace {

// Labels first..first+count-1 in descending order, integers and strings
// alternating.
std::string labels_text(std::size_t first, std::size_t count) {
  std::string text = "[";
  // The test compares k before decrementing it, so the body sees first + count - 1 down to first,
  // and an unsigned k still ends correctly when first is 0: labels_text(0, 3) gives [2,"1",0].
  for (std::size_t k = first + count; k-- > first;) {
    if (text.size() > 1) text += ',';
    // The type follows the label's own parity, not its position, so a label on both sides is
    // written identically and can match.
    text += k % 2 == 0 ? std::to_string(k) : "\"" + std::to_string(k) + "\"";
  }
  return text + "]";
}

std::string operand(std::size_t first, std::size_t count) {
  return R"({"container_kind":"LABELED_ARRAY","provider":"xarray","value_ir":"x","dimensions":[{"name":"t","length":)" +
         std::to_string(count) + R"(}],"coordinates":{"t":)" + labels_text(first, count) + "}}";
}

void time_alignment(benchmark::State& state, const char* alignment) {
  const auto count = static_cast<std::size_t>(state.range(0));
  // With count = 1000 the left holds 0..999 and the right 900..1899: 100 shared labels, 1900
  // distinct.
  const std::string request = R"({"kernel":"C","operation":"LABELED_DATA","action":"BINARY","alignment":")" +
                              std::string(alignment) + R"(","left":)" + operand(0, count) + R"(,"right":)" +
                              operand(count - count / 10, count) +
                              R"(,"missing_policy":"PROPAGATE","value_operation":{"op":"Add"}})";
  // A NULL answer is tolerated here, but one that arrives must contain the expected text or the
  // run ends in error.
  const bool answered =
      quorlin::bench::time_kernel_request(state, request, "\"FULL_RECONSTRUCTION\"", quorlin::bench::Refusal::Allowed);
  // At 0 the last call was refused, so the row's time is not that of a completed alignment.
  state.counters["answered"] = answered ? 1 : 0;
  // Items are input labels, counted on both sides.
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

void BM_LabeledBinaryOuter(benchmark::State& state) { time_alignment(state, "OUTER"); }
void BM_LabeledBinaryInner(benchmark::State& state) { time_alignment(state, "INNER"); }

BENCHMARK(BM_LabeledBinaryOuter)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabeledBinaryInner)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

}  // namespace
