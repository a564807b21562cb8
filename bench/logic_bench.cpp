// LOGIC over growing nodes: the branch domains of a Piecewise node of 10^3,
// 10^4 and 10^5 cases with a default, and the canonical form of IfThenElse
// trees of 10 kB, 100 kB and 1 MB nested in their branches. Both walk the
// node once to count it and once to build, so time per case and bytes per
// second should stay flat while the answer fits the result budget; the
// branch domains of 10^5 cases do not (the default alone repeats every
// case's condition) and the row times their refusal. A conditional nest 13
// levels deep in its conditions is refused by the count, before anything is
// built.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "kernel_requests.h"

namespace {

std::string logic_request(const std::string& members) {
  return R"({"kernel":"A","operation":"LOGIC",)" + members + "}";
}

std::string variable(std::size_t i) { return R"({"op":"FreeVariable","name":"x)" + std::to_string(i % 16) + "\"}"; }

std::string constant(std::size_t i) { return R"({"op":"Constant","value":)" + std::to_string(i) + "}"; }

// x_i < i, the kind of condition a piecewise definition states.
std::string comparison(std::size_t i) {
  return R"({"op":"Compare","comparison":"LessThan","args":[)" + variable(i) + "," + constant(i) + "]}";
}

// c_i * x_i + i: one branch's value.
std::string affine(std::size_t i) {
  return R"({"op":"Add","args":[{"op":"Multiply","args":[)" + constant(i) + "," + variable(i) + "]}," +
         constant(i + 1) + "]}";
}

// One case per row of a table: a boolean variable selects a constant.
std::string piecewise_request(std::size_t cases) {
  std::string text = R"("action":"ANALYZE_DOMAINS","node":{"op":"Piecewise","cases":[)";
  for (std::size_t i = 0; i < cases; ++i) {
    if (i) text += ",";
    text += R"({"predicate":{"op":"Predicate","codomain":"Boolean","expression":{"op":"FreeVariable","name":"p)" +
            std::to_string(i) + R"("}},"expression":)" + constant(i) + "}";
  }
  return logic_request(text + R"(],"otherwise":)" + constant(0) + "}");
}

// A balanced tree of conditionals with `leaves` branch values, nested in
// "then" and "else" only, so it stays about log2(leaves) levels deep.
void append_tree(std::string& text, std::size_t first, std::size_t leaves) {
  if (leaves == 1) {
    text += affine(first);
    return;
  }
  const std::size_t half = leaves / 2;
  text += R"({"op":"IfThenElse","condition":)" + comparison(first + half) + R"(,"then":)";
  append_tree(text, first, half);
  text += R"(,"else":)";
  append_tree(text, first + half, leaves - half);
  text += "}";
}

std::string tree_request(std::size_t bytes) {
  // A leaf and the conditional above it take about 300 bytes.
  std::string text = R"("action":"CANONICALIZE","node":)";
  append_tree(text, 0, bytes / 300);
  return logic_request(text);
}

void BM_LogicAnalyzeDomainsPiecewise(benchmark::State& state) {
  const std::size_t cases = static_cast<std::size_t>(state.range(0));
  const std::string request = piecewise_request(cases);
  // Past the result budget the answer is refused; the row says so.
  const bool answered = quorlin::bench::time_kernel_request(state, request, R"("status":"BRANCH_DOMAINS_PRESERVED")",
                                                            quorlin::bench::Refusal::Allowed);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(request.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cases));
  state.counters["request_bytes"] = static_cast<double>(request.size());
  state.counters["answered"] = answered ? 1 : 0;
}
BENCHMARK(BM_LogicAnalyzeDomainsPiecewise)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_LogicCanonicalizeTree(benchmark::State& state) {
  const std::string request = tree_request(static_cast<std::size_t>(state.range(0)));
  const bool answered = quorlin::bench::time_kernel_request(state, request, R"("source_form":"IfThenElse")",
                                                            quorlin::bench::Refusal::Allowed);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(request.size()));
  state.counters["request_bytes"] = static_cast<double>(request.size());
  state.counters["answered"] = answered ? 1 : 0;
}
BENCHMARK(BM_LogicCanonicalizeTree)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// 13 conditionals each in the condition of the next: under 1 kB of request
// whose canonical form would hold 3^13 copies of the innermost condition.
void BM_LogicCanonicalizeConditionNest(benchmark::State& state) {
  std::string node = variable(0);
  for (int level = 0; level < 13; ++level) {
    node = R"({"op":"IfThenElse","then":1,"else":0,"condition":)" + node + "}";
  }
  const std::string request = logic_request(R"("action":"CANONICALIZE","node":)" + node);
  const bool answered = quorlin::bench::time_kernel_request(state, request, "", quorlin::bench::Refusal::Allowed);
  if (answered) state.SkipWithError("the nest was answered");
  state.counters["request_bytes"] = static_cast<double>(request.size());
}
BENCHMARK(BM_LogicCanonicalizeConditionNest)->Unit(benchmark::kMicrosecond);

}  // namespace
