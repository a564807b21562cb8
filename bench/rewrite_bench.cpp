// One-step rewrites and the bounded rewrite search through the C interface.
//
// BM_RewriteOnce/N rewrites a flat array of N exp(log(x_k)) calls: each of
// the N candidates copies the whole array, so the answer, and the time,
// grow as N times the node's size; at N = 1000 the result budget refuses the
// request. BM_BoundedRewrite/N searches from a sum of 20 products
// Multiply(x_k, Add(y_k, z_k)), each distributable, towards an expression it
// never reaches, with a state budget of N: time grows linearly with the
// states created. Items are states (or candidates).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "kernel_requests.h"

namespace {

std::string variable(const std::string& name) { return R"({"name":")" + name + R"(","op":"FreeVariable"})"; }

std::string exp_log_array(std::int64_t places) {
  std::string elements;
  for (std::int64_t k = 0; k < places; ++k) {
    elements += std::string(k ? "," : "") + R"({"args":[{"args":[)" + variable("x" + std::to_string(k)) +
                R"(],"name":"log","op":"FunctionCall"}],"name":"exp","op":"FunctionCall"})";
  }
  return "[" + elements + "]";
}

void BM_RewriteOnce(benchmark::State& state) {
  const std::int64_t places = state.range(0);
  const std::string request =
      R"({"kernel":"B","operation":"LEGACY_TRANSFORMATIONS","action":"REWRITE_ONCE","rule_id":"exp_log_cancel_positive","node":)" +
      exp_log_array(places) + "}";
  quorlin::bench::time_kernel_request(state, request, places < 1000 ? R"("result":[[)" : "",
                                      places < 1000 ? quorlin::bench::Refusal::Error : quorlin::bench::Refusal::Allowed);
  state.SetItemsProcessed(state.iterations() * places);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_RewriteOnce)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

std::string distributable_sum() {
  std::string terms;
  for (int k = 0; k < 20; ++k) {
    const std::string n = std::to_string(k);
    terms += std::string(k ? "," : "") + R"({"args":[)" + variable("x" + n) + R"(,{"args":[)" + variable("y" + n) +
             "," + variable("z" + n) + R"(],"op":"Add"}],"op":"Multiply"})";
  }
  return R"({"args":[)" + terms + R"(],"op":"Add"})";
}

void BM_BoundedRewrite(benchmark::State& state) {
  const std::int64_t budget = state.range(0);
  const std::string request =
      R"({"kernel":"B","operation":"LEGACY_TRANSFORMATIONS","action":"BOUNDED_REWRITE","left":)" +
      distributable_sum() + R"(,"right":{"op":"Constant","value":0},"max_depth":100,"state_budget":)" +
      std::to_string(budget) +
      R"(,"authorized_rule_ids":["distribute_multiplication"],"catalog":[{"rule_id":"distribute_multiplication"}]})";
  quorlin::bench::time_kernel_request(state, request, R"("status":"REWRITE_RETRIEVAL_MISS")");
  state.SetItemsProcessed(state.iterations() * budget);
}
BENCHMARK(BM_BoundedRewrite)->Arg(30)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
