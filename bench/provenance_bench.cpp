// The provenance graph and the data lineage by project size. Every output of
// the graph has five nodes (implementation, mathematics, algorithm, one claim,
// one error component), each with the output's origins, and an edge from its
// implementation to every module; ten parameters each configure every module.
// With a thousand modules the edges alone outgrow the result budget, so those
// rows time the refusal; the rows with one module time answers up to about
// 900 outputs. The "answered" counter says whether the time is that of an
// answer (1) or of a refusal (0).
#include <benchmark/benchmark.h>

#include <string>

#include "kernel_requests.h"
#include "quorlin.h"

namespace {

std::string numbered(const char* text, int i) {
  std::string out(text);
  for (std::size_t at = out.find('#'); at != std::string::npos; at = out.find('#', at)) {
    out.replace(at, 1, std::to_string(i));
  }
  return out;
}

std::string list_of(const char* element, int count) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) text += (i ? "," : "") + numbered(element, i);
  return text + "]";
}

std::string assembly_request(int outputs, int modules) {
  return R"({"kernel":"E","operation":"ASSEMBLE_PROVENANCE","configuration_resolution":)" +
         list_of(R"({"name":"p#","value":#})", 10) + R"(,"project":{"modules":)" +
         list_of(R"({"name":"m#","path":"src/m#.py","source_hash":"h#"})", modules) + R"(,"outputs":)" +
         list_of(R"({"output_id":"o#","name":"y#","formula":{"op":"Mul","args":["x","z"]},"dependencies":["x","z"],)"
                 R"("source_locations":[{"file":"a.py","begin_line":#}],"error_components":[{"component_id":"c#"}]})",
                 outputs) +
         R"(,"proofs":)" + list_of(R"({"output_id":"o#","lean_status":"LEAN_KERNEL_VERIFIED"})", outputs) + "}}";
}

std::string lineage_request(int outputs, int artifacts) {
  return R"({"kernel":"E","operation":"BUILD_DATA_LINEAGE","project":{"outputs":)" +
         list_of(R"({"output_id":"o#","name":"y#","formula":{"op":"Mul"},"dependencies":["x","z"],)"
                 R"("source_locations":[{"file":"a.py","begin_line":#}]})",
                 outputs) +
         R"(,"artifacts":)" +
         list_of(R"({"sink_id":"s#","payload_symbol":"y#","serialization_boundary":{"status":"CHECKED"}})", artifacts) +
         "}}";
}

void BM_AssembleProvenance(benchmark::State& state) {
  const int outputs = static_cast<int>(state.range(0));
  const std::string request = assembly_request(outputs, static_cast<int>(state.range(1)));
  const bool answered = quorlin::bench::time_kernel_request(state, request, {}, quorlin::bench::Refusal::Allowed);
  state.counters["answered"] = answered ? 1 : 0;
  state.SetItemsProcessed(state.iterations() * outputs);
}
BENCHMARK(BM_AssembleProvenance)
    ->Args({100, 1000})
    ->Args({1000, 1000})
    ->Args({10000, 1000})
    ->Args({10, 1})
    ->Args({100, 1})
    ->Args({400, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_DataLineage(benchmark::State& state) {
  const int outputs = static_cast<int>(state.range(0));
  const std::string request = lineage_request(outputs, 100);
  const bool answered = quorlin::bench::time_kernel_request(state, request, {}, quorlin::bench::Refusal::Allowed);
  state.counters["answered"] = answered ? 1 : 0;
  state.SetItemsProcessed(state.iterations() * outputs);
}
BENCHMARK(BM_DataLineage)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
