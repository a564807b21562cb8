// LEGACY_TRANSFORMATIONS through the C interface.
//
// BM_ApplyExactAlphaRename/N renames the binders of a sum of N / 8 terms,
// each a FiniteSum over "i" holding a FiniteSum over "j" whose body
// multiplies both indices and a free variable (8 IR nodes a term): one walk
// with a scope map, so time grows linearly with N. BM_ApplyExactCommutative/N
// sorts the N operands of one flat sum of free variables named in no order
// (n log n comparisons of short texts). Items are IR nodes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "kernel_requests.h"

namespace {

std::string apply_exact_request(const std::string& rule, const std::string& outputs) {
  return R"({"kernel":"B","operation":"LEGACY_TRANSFORMATIONS","action":"APPLY_EXACT","rule_id":")" + rule +
         R"(","expression":{"outputs":)" + outputs + "}}";
}

std::string nested_sums(std::int64_t nodes) {
  std::string terms;
  for (std::int64_t i = 0; i < nodes / 8; ++i) {
    terms += std::string(i ? "," : "") +
             R"({"op":"FiniteSum","bound_index":"i","body":{"op":"FiniteSum","bound_index":"j","body":)"
             R"({"op":"Multiply","args":[{"op":"BoundVariable","name":"i"},{"op":"BoundVariable","name":"j"},)"
             R"({"op":"FreeVariable","name":"x)" +
             std::to_string(i) + R"("}]}}})";
  }
  return R"({"op":"Add","args":[)" + terms + "]}";
}

std::string scrambled_sum(std::int64_t nodes) {
  std::string operands;
  for (std::int64_t i = 0; i < nodes; ++i) {
    operands += std::string(i ? "," : "") + R"({"op":"FreeVariable","name":"v)" +
                std::to_string((i * 7919) % nodes) + R"("})";
  }
  return R"({"op":"Add","args":[)" + operands + "]}";
}

void BM_ApplyExactAlphaRename(benchmark::State& state) {
  const std::int64_t nodes = state.range(0);
  const std::string request = apply_exact_request("alpha_rename", nested_sums(nodes));
  quorlin::bench::time_kernel_request(state, request, R"("bound_index":"_i1")");
  state.SetItemsProcessed(state.iterations() * nodes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_ApplyExactAlphaRename)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ApplyExactCommutative(benchmark::State& state) {
  const std::int64_t nodes = state.range(0);
  const std::string request = apply_exact_request("simple_commutative_normalization", scrambled_sum(nodes));
  quorlin::bench::time_kernel_request(state, request, R"("args":[{"name":"v0","op":"FreeVariable"},)");
  state.SetItemsProcessed(state.iterations() * nodes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_ApplyExactCommutative)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
