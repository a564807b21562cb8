// ASSEMBLE_PROJECT_VERIFICATION over projects whose outputs and roots grow:
// each claim is linear in its output, and an output finds its root in one
// look-up whatever the number of roots.
#include <benchmark/benchmark.h>

#include <string>

#include "kernel_requests.h"

namespace {

// An output whose claim reads every rule: 20 verified error components, two
// of them sharing a cause, a Lean-verified integer formula and an enclosure.
std::string output_text(std::size_t index) {
  std::string components;
  for (int c = 0; c < 20; ++c) {
    components += std::string(c ? "," : "") + R"({"component_id":"c)" + std::to_string(c) +
                  R"(","semantic_cause_id":"s)" + std::to_string(c % 19) +
                  R"(","source":"ROUNDING_ERROR","bound":{"status":"INTERVAL_BOUND"}})";
  }
  return R"({"output_id":"o)" + std::to_string(index) + R"(","name":"out)" + std::to_string(index) +
         R"(","lean_status":"LEAN_KERNEL_VERIFIED","status":"FULLY_VERIFIED",)"
         R"("formula":{"op":"Add","args":[{"op":"Constant","value":2},{"op":"FreeVariable","name":"n"}]},)"
         R"("range_status":"TOTAL_TRUE_VALUE_ENCLOSURE_VERIFIED","true_value_enclosure":{"lower":0,"upper":1},)"
         R"("error_components":[)" +
         components + "]}";
}

std::string request_text(const std::string& outputs, const std::string& roots) {
  return R"({"kernel":"F","operation":"ASSEMBLE_PROJECT_VERIFICATION","observed_results":{"out0":0.5},)"
         R"("project":{"roots":[)" +
         roots + R"(],"outputs":[)" + outputs + "]}}";
}

void BM_ProjectVerificationOutputs(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::string outputs;
  for (std::size_t i = 0; i < count; ++i) outputs += (i ? "," : "") + output_text(i);
  bool answered = quorlin::bench::time_kernel_request(state, request_text(outputs, ""), "end_to_end_status",
                                                      quorlin::bench::Refusal::Allowed);
  state.counters["answered"] = answered ? 1 : 0;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProjectVerificationOutputs)->Arg(10)->Arg(50)->Arg(150)->Unit(benchmark::kMillisecond);

void BM_ProjectVerificationRoots(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::string roots;
  for (std::size_t i = 0; i < count; ++i) {
    // The output is listed by the last root only.
    std::string id = i + 1 == count ? "o0" : "x" + std::to_string(i);
    roots += std::string(i ? "," : "") + R"({"root_id":"r)" + std::to_string(i) + R"(","outputs":[{"output_id":")" + id + "\"}]}";
  }
  bool answered = quorlin::bench::time_kernel_request(state, request_text(output_text(0), roots),
                                                      "\"root_id\":\"r" + std::to_string(count - 1) + "\"");
  state.counters["answered"] = answered ? 1 : 0;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProjectVerificationRoots)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
