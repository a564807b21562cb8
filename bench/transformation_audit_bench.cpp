// The audit actions of LEGACY_TRANSFORMATIONS through the C interface.
//
// BM_Application/N records a rule application with N conditions and N
// assumptions, every other condition among the assumptions (the other
// assumptions name nothing the rule asks): one hash-set lookup and one
// digest of the condition's own bytes per condition, so time grows linearly
// with N. BM_HardConstraints/N checks N required observables, half from the
// transformation set and half from the context, against a rule supporting
// every other one: the observables are sorted once (n log n). Items are
// conditions and observables. Both answers cost about a hundred units of the
// result budget an item, so the 10^5 rows time the refusal (answered=0),
// made once the budget is spent, after about 2·10^4 items.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "kernel_requests.h"

namespace {

// `count` quoted texts prefix0, prefix{step}, ... joined by commas.
std::string texts(const std::string& prefix, std::int64_t count, std::int64_t step = 1, std::int64_t first = 0) {
  std::string list;
  for (std::int64_t i = 0; i < count; ++i) {
    list += std::string(i ? ",\"" : "\"") + prefix + std::to_string(first + i * step) + "\"";
  }
  return list;
}

void BM_Application(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::string request =
      R"({"kernel":"B","operation":"LEGACY_TRANSFORMATIONS","action":"APPLICATION","rule":{"id":"audit_rule",)"
      R"("kind":"exact_under_assumptions","conditions":[)" +
      texts("condition ", n) + R"(]},"assumptions":[)" + texts("condition ", n / 2, 2) + "," +
      texts("unrelated ", n - n / 2) +
      R"(],"source":{"outputs":[{"op":"FreeVariable","name":"x"}]},"target":{"expression_id":"t"}})";
  const bool answered = quorlin::bench::time_kernel_request(
      state, request, R"("status":"TRANSFORMATION_OBLIGATION_REMAINING")", quorlin::bench::Refusal::Allowed);
  state.counters["answered"] = answered ? 1 : 0;
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_Application)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_HardConstraints(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  // Observables named in no order, so the sort does real work.
  std::string set_observables;
  std::string context_observables;
  for (std::int64_t i = 0; i < n; ++i) {
    std::string& list = i % 2 ? context_observables : set_observables;
    list += std::string(list.empty() ? "\"" : ",\"") + "observable " + std::to_string((i * 7919) % n) + "\"";
  }
  const std::string request =
      R"({"kernel":"B","operation":"LEGACY_TRANSFORMATIONS","action":"HARD_CONSTRAINTS","rule":)"
      R"({"supported_observables":[)" +
      texts("observable ", n / 2, 2) + R"(]},"transformation_set":{"required_observables":[)" + set_observables +
      R"(]},"context":{"required_observables":[)" + context_observables + "]}}";
  const bool answered = quorlin::bench::time_kernel_request(state, request, R"("failures":["required_observable")",
                                                            quorlin::bench::Refusal::Allowed);
  state.counters["answered"] = answered ? 1 : 0;
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_HardConstraints)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
