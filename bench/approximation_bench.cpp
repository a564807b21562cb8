// APPROXIMATION_PROOF over growing numbers of assumptions, each discharged
// against context lists as long as the proof's: the lists are gathered once
// and looked up, not rescanned per assumption.
#include <benchmark/benchmark.h>

#include <string>

#include "kernel_requests.h"
#include "quorlin.h"

namespace {

std::string resolve_request(int assumptions) {
  std::string listed;
  std::string provided;
  std::string contracts;
  for (int i = 0; i < assumptions; ++i) {
    const std::string id = "\"a" + std::to_string(i) + "\"";
    const char* kind = i % 3 == 0 ? "TAYLOR_REMAINDER" : "DOMAIN_CONDITION";
    listed += std::string(i ? "," : "") + R"({"assumption_id":)" + id + R"(,"kind":")" + kind + "\"}";
    // A third provided, a third covered by contracts, a third left open.
    if (i % 3 == 1) provided += std::string(provided.empty() ? "" : ",") + id;
    if (i % 3 == 2) contracts += std::string(contracts.empty() ? "" : ",") + id;
  }
  return R"({"kernel":"C","operation":"APPROXIMATION_PROOF","action":"RESOLVE","family_id":"fd",)"
         R"("proof":{"convergence_order":2,"assumptions":[)" + listed + R"(]},"family":{"convergence_order":2},)"
         R"("context":{"provided_assumptions":[)" + provided + R"(],"reference_contract_assumptions":[)" + contracts +
         "]}}";
}

void BM_ResolveApproximationProof(benchmark::State& state) {
  const std::string request = resolve_request(static_cast<int>(state.range(0)));
  quorlin::bench::time_kernel_request(state, request, "REFERENCE_ORDER_CONFIRMED_BY_FORMAL_PROOF");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(request.size()));
}
// 10000 assumptions make a request of about half a megabyte; the result
// budget refuses about twice as many.
BENCHMARK(BM_ResolveApproximationProof)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
