// DEBUG_PROJECT through the C interface: projects of many outputs, one output
// with a large formula, many outputs against many symbols, and many outputs
// whose claims fail.
#include <benchmark/benchmark.h>

#include <string>

#include "kernel_requests.h"

namespace {

const std::string kRequestHead = R"({"kernel":"E","operation":"DEBUG_PROJECT","project":)";

std::string constant(const std::string& value) { return R"({"op":"Constant","value":)" + value + "}"; }

std::string output(int id, const std::string& theory, const std::string& formula, const std::string& extra = "") {
  return R"({"output_id":"o)" + std::to_string(id) + "\"" + extra + R"(,"residual":{"theory_expression":)" + theory +
         R"(},"formula":)" + formula + "}";
}

// A balanced sum of Constant leaves 0, 1, ...; the last leaf is `last`.
std::string balanced_sum(int depth, int& counter, int leaves, const std::string& last) {
  if (depth == 0) {
    const int leaf = counter++;
    return constant(leaf == leaves - 1 ? last : std::to_string(leaf));
  }
  return R"({"op":"Add","args":[)" + balanced_sum(depth - 1, counter, leaves, last) + "," +
         balanced_sum(depth - 1, counter, leaves, last) + "]}";
}

// Rows whose answer would pass the result budget time the refusal
// (answered=0).
void run(benchmark::State& state, const std::string& request, std::string_view expected) {
  state.counters["answered"] =
      quorlin::bench::time_kernel_request(state, request, expected, quorlin::bench::Refusal::Allowed);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

// N outputs, each with its own constant mismatch: N findings.
void BM_DebugProjectConstantMismatches(benchmark::State& state) {
  std::string outputs;
  for (int i = 0; i < state.range(0); ++i) {
    outputs += (i ? "," : "") + output(i, constant(std::to_string(i)), constant(std::to_string(i) + ".5"));
  }
  run(state, kRequestHead + R"({"outputs":[)" + outputs + "]}}", "SEMANTIC_DIVERGENCE_LOCALIZED");
}
BENCHMARK(BM_DebugProjectConstantMismatches)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One output whose formulas of about N nodes differ at the last leaf.
void BM_DebugProjectLastLeaf(benchmark::State& state) {
  int depth = 0;
  while ((2 << depth) < state.range(0)) ++depth;
  const int leaves = 1 << depth;
  int counter = 0;
  const std::string theory = balanced_sum(depth, counter, leaves, std::to_string(leaves - 1));
  counter = 0;
  const std::string formula = balanced_sum(depth, counter, leaves, "-1");
  run(state, kRequestHead + R"({"outputs":[)" + output(0, theory, formula) + "]}}", "CONSTANT_MISMATCH");
}
BENCHMARK(BM_DebugProjectLastLeaf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// N outputs sharing one constant mismatch, each naming its own constant,
// against N CONSTANT symbols with other names: one finding listing them all.
void BM_DebugProjectDisjointSymbols(benchmark::State& state) {
  std::string symbols;
  std::string outputs;
  for (int i = 0; i < state.range(0); ++i) {
    const std::string index = std::to_string(i);
    symbols += std::string(i ? "," : "") + R"({"kind":"CONSTANT","canonical_name":"s)" + index +
               R"(","source_span":{"file":"c.py","begin_line":)" + index + "}}";
    outputs += (i ? "," : "") + output(i, constant("1"), constant("1.5"), R"(,"dependencies":["d)" + index + "\"]");
  }
  run(state, kRequestHead + R"({"project_graph":{"symbols":[)" + symbols + R"(]},"outputs":[)" + outputs + "]}}",
      "SEMANTIC_DIVERGENCE_LOCALIZED");
}
BENCHMARK(BM_DebugProjectDisjointSymbols)->Arg(1000)->Unit(benchmark::kMillisecond);

// N outputs without theory whose claims fail: each has an unproven tolerance
// with its own bound, explained by two error components and one division,
// and an unresolved FFI layer: 2N findings (from 10^3 outputs on, past the
// result budget).
void BM_DebugProjectFailedClaims(benchmark::State& state) {
  std::string outputs;
  for (int i = 0; i < state.range(0); ++i) {
    const std::string index = std::to_string(i);
    outputs += std::string(i ? "," : "") + R"({"output_id":"o)" + index +
               R"(","end_to_end_claim":{"tolerance_status":"TOTAL_TOLERANCE_NOT_PROVEN","verification_matrix":[)"
               R"({"layer":"FFI","status":"UNRESOLVED"}],"ffi_boundaries":[{"boundary_id":"b)" +
               index + R"("}]},"total_error_bound":)" + index +
               R"(,"error_components":[{"component_id":"a","bound":{"symmetric_bound":0.5}},)"
               R"({"component_id":"b","bound":{"symmetric_bound":2}}],)"
               R"("formula":{"op":"Divide","args":[{"op":"Variable","name":"x"},{"op":"Constant","value":4}]}})";
  }
  run(state, kRequestHead + R"({"outputs":[)" + outputs + "]}}", "PARTIAL_SEMANTIC_LOCALIZATION");
}
BENCHMARK(BM_DebugProjectFailedClaims)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
