// PROVIDER_MATCH through the C interface: one expression, a sum of 100
// products, against packs whose number of contracts grows by 10x. The
// contracts cycle through four patterns: a pattern variable binding the whole
// sum, one that also owes named-dimension evidence, a product that fails at
// its operands and a free variable that fails at once. So half the contracts
// match, and the time per contract stays flat when the expression is put in
// canonical form once per request rather than once per contract.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "kernel_requests.h"

namespace {

constexpr int kTerms = 100;

std::string expression() {
  std::string terms;
  for (int k = 0; k < kTerms; ++k) {
    terms += (k ? "," : "") + (R"({"op":"Multiply","args":[{"op":"FreeVariable","name":"x)" + std::to_string(k) +
                               R"("},{"op":"Constant","value":2}]})");
  }
  return R"({"op":"Add","args":[)" + terms + "]}";
}

std::string pattern(int k) {
  switch (k % 4) {
    case 0: return R"({"op":"PatternVariable","name":"a","required_op":"Add"})";
    case 1: return R"({"op":"PatternVariable","name":"a","required_named_dimensions":["i"]})";
    case 2:
      return R"({"op":"Multiply","args":[{"op":"PatternVariable","name":"a"},{"op":"PatternVariable","name":"b"}]})";
    default: return R"({"op":"FreeVariable","name":"y"})";
  }
}

std::string request(int contracts) {
  std::string providers;
  for (int k = 0; k < contracts; ++k) {
    providers += (k ? "," : "") + (R"({"provider_id":"p)" + std::to_string(k) + R"(","pattern":)" + pattern(k) +
                                   R"(,"relation":"APPROXIMATION_OF","assumptions":["stable"]})");
  }
  return R"({"kernel":"D","operation":"PROVIDER_MATCH","pack":{"schema_version":"1.0","pack_id":"bench",)"
         R"("providers":[)" +
         providers + R"(]},"expression":)" + expression() + "}";
}

void BM_ProviderMatch(benchmark::State& state) {
  const std::string text = request(static_cast<int>(state.range(0)));
  quorlin::bench::time_kernel_request(state, text, "\"result\":[{");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

BENCHMARK(BM_ProviderMatch)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
