// COMPOSE_ERROR_COMPONENTS under SUM through the kernel, with 10, 10^3 and
// 10^5 components spread over ten causes: reading the request, grouping by
// cause, building the bound, the composition record and the trace, and
// writing the response. Every trace entry repeats the composed bound, so
// from about a thousand components the result budget refuses the call; the
// "answered" counter says whether the time is that of an answer (1) or of a
// refusal (0), which comes only after the grouping and the bound are built.
#include <benchmark/benchmark.h>

#include <string>

#include "kernel_requests.h"
#include "quorlin.h"

namespace {

std::string sum_request(std::size_t components) {
  std::string text = R"({"kernel":"C","operation":"COMPOSE_ERROR_COMPONENTS","error_operation":"SUM",)"
                     R"("allow_exact_cancellation":true,"components":[)";
  for (std::size_t i = 0; i < components; ++i) {
    if (i) text += ",";
    std::string id = std::to_string(i);
    text += R"({"component_id":"c)" + id + R"(","source":"ROUNDING","expression":null,"metric":"ABSOLUTE",)"
            R"("bound":{"status":"SYMBOLIC_BOUND","metric":"ABSOLUTE","expression":{"op":"FreeVariable","name":"eps)" +
            std::to_string(i % 10) + R"("}},"proof_status":"P","origin_id":"o","semantic_cause_id":"cause)" +
            std::to_string(i % 10) + R"("})";
  }
  return text + "]}";
}

void BM_ComposeSum(benchmark::State& state) {
  const std::string request = sum_request(static_cast<std::size_t>(state.range(0)));
  const bool answered =
      quorlin::bench::time_kernel_request(state, request, {}, quorlin::bench::Refusal::Allowed);
  state.counters["answered"] = answered ? 1 : 0;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComposeSum)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
