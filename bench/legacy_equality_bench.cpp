// LEGACY_EQUALITY's fact actions over 10^3, 10^4 and 10^5 facts. Every
// assertion looks its statement, exclusions and numeric domain up in ordered
// indexes of the stored facts, so facts per second should fall no faster
// than log n as the list grows. At 10^5 facts the first call alone takes
// longer than the usual half second, mostly faulting in fresh memory for the
// answer; two seconds of calls show what a caller's loop pays per call.
#include <benchmark/benchmark.h>

#include <string>

#include "kernel_requests.h"

namespace {

using quorlin::bench::fact;

// Half the facts on each side, one subject each; the right side repeats
// every other left fact and contradicts the rest.
std::string union_request(std::size_t facts) {
  std::string left;
  std::string right;
  for (std::size_t i = 0; i < facts / 2; ++i) {
    if (i > 0) left += ',', right += ',';
    left += fact(i, "x > 0");
    right += fact(i, i % 2 == 0 ? "x > 0" : "x <= 0");
  }
  return R"({"kernel":"B","operation":"LEGACY_EQUALITY","action":"UNION_VALIDATE","left_facts":[)" + left +
         R"(],"right_facts":[)" + right + "]}";
}

void BM_FactMerge(benchmark::State& state) {
  const std::size_t facts = static_cast<std::size_t>(state.range(0));
  quorlin::bench::time_kernel_request(state, quorlin::bench::fact_merge_request(facts), R"("accepted":true)");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FactMerge)->Arg(1'000)->Arg(10'000)->Arg(100'000)->MinTime(2.0)->Unit(benchmark::kMillisecond);

void BM_UnionValidate(benchmark::State& state) {
  const std::size_t facts = static_cast<std::size_t>(state.range(0));
  quorlin::bench::time_kernel_request(state, union_request(facts), R"("accepted":false)");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnionValidate)->Arg(1'000)->Arg(10'000)->Arg(100'000)->MinTime(2.0)->Unit(benchmark::kMillisecond);

}  // namespace
