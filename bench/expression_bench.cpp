// LEGACY_EXPRESSION through the C interface.
//
// BM_ExpressionNormalize/N/B sends NORMALIZE_EXACT on an expression of N
// nodes (10^3 to 10^5) under B nested binders (1 or 100): the binders wrap a
// sum of products x * 1, each x a reference to one of the binders, so every
// binder is renamed, every reference follows its binder and every product
// loses its neutral factor. Items are nodes: a flat items_per_second as N
// grows shows the one walk staying linear, and a flat one as B grows shows
// the scopes costing no pass per binder.
//
// BM_ExpressionSelect/R sends SELECT_TRANSFORMATION over R rules (10, 10^2,
// 10^4) with scrambled costs, a tenth of them forbidden and a tenth lacking a
// required observable; items are rules (the set lookups are n log n).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "kernel_requests.h"

namespace {

std::string normalize_request(std::int64_t nodes, std::int64_t binders) {
  const std::int64_t products = (nodes - binders - 1) / 3;
  std::string terms;
  for (std::int64_t i = 0; i < products; ++i) {
    terms += std::string(i ? "," : "") + R"({"op":"Multiply","args":[{"op":"BoundVariable","name":"k)" +
             std::to_string(i % binders) + R"("},{"op":"Constant","value":1}]})";
  }
  std::string expression = R"({"op":"Add","args":[)" + terms + "]}";
  for (std::int64_t b = binders - 1; b >= 0; --b) {
    expression = R"({"op":"FiniteSum","bound_index":"k)" + std::to_string(b) + R"(","body":)" + expression + "}";
  }
  return R"({"kernel":"F","operation":"LEGACY_EXPRESSION","action":"NORMALIZE_EXACT","expression":{"outputs":)" +
         expression + "}}";
}

void BM_ExpressionNormalize(benchmark::State& state) {
  const std::int64_t nodes = state.range(0);
  const std::string request = normalize_request(nodes, state.range(1));
  quorlin::bench::time_kernel_request(state, request, R"("status":"EQUIVALENT_BY_EXACT_TRANSFORMATIONS")");
  state.SetItemsProcessed(state.iterations() * nodes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_ExpressionNormalize)->ArgsProduct({{1000, 10000, 100000}, {1, 100}})->Unit(benchmark::kMillisecond);

std::string select_request(std::int64_t rules) {
  std::string allowed, forbidden, list;
  for (std::int64_t i = 0; i < rules; ++i) {
    const std::string id = "\"r" + std::to_string(i) + "\"";
    allowed += std::string(i ? "," : "") + id;
    if (i % 10 == 3) forbidden += std::string(forbidden.empty() ? "" : ",") + id;
    // A permutation of 0..rules-1 (7919 is prime), so one rule is cheapest.
    const std::int64_t scrambled = (i * 7919) % rules;
    list += std::string(i ? "," : "") + R"({"id":)" + id + R"(,"cost":{"symbolic_arithmetic_operations":)" +
            std::to_string(scrambled) + R"(,"asymptotic_memory_rank":1},"selection_error_estimate":0.01,)" +
            R"("supported_observables":)" + (i % 10 == 7 ? R"(["energy"])" : R"(["energy","momentum"])") + "}";
  }
  return R"({"kernel":"F","operation":"LEGACY_EXPRESSION","action":"SELECT_TRANSFORMATION",)"
         R"("required_observables":["momentum"],"transformation_set":{"approximation_rules":[)" +
         allowed + R"(],"forbidden_rules":[)" + forbidden +
         R"(],"required_observables":["energy"],"hard_constraints":{"maximum_error":0.1}},"rules":[)" + list + "]}";
}

void BM_ExpressionSelect(benchmark::State& state) {
  const std::int64_t rules = state.range(0);
  const std::string request = select_request(rules);
  quorlin::bench::time_kernel_request(state, request, R"("status":"ALLOWED_APPROXIMATION_MATCH")");
  state.SetItemsProcessed(state.iterations() * rules);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_ExpressionSelect)->Arg(10)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
