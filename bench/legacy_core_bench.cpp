// LEGACY_CORE AUDIT_DECIDE over kernel sources of 10 kB, 100 kB and 1 MB, one
// weighted_sum call per line of 100 bytes (10^4 calls at 1 MB). Every scan is
// a forward substring search, so bytes per second should stay flat as the
// source grows.
#include <benchmark/benchmark.h>

#include <string>

#include "kernel_requests.h"

namespace {

// One line of source, 100 bytes: a weighted_sum call, the loop form the
// audit asks for, a no-break space and Greek letters. Written as the inside
// of a JSON string, so its line feed is an escape.
std::string source_line(bool aliasing) {
  return std::string("  λ = weighted_sum(qμ, factor, ") + (aliasing ? "qμ" : "oμ") +
         ", rows, inputs);\u00a0acc += quantity[r * inputs + i] * factor[i]; \\n";
}
constexpr std::size_t kLineBytes = 100;  // the line as the source holds it

std::string audit_request(std::size_t calls, bool aliasing) {
  const std::string line = source_line(aliasing);
  std::string source;
  source.reserve(calls * line.size());
  for (std::size_t i = 0; i < calls; ++i) source += line;
  return R"({"kernel":"F","operation":"LEGACY_CORE","action":"AUDIT_DECIDE","source_path":"kernel.cpp","source":")" +
         source + R"(","ir":{"values":[{"id":"quantity"},{"id":"factor"},{"id":"result"}],)"
                  R"("operations":[{"id":"multiply"},{"id":"reduce"}]}})";
}

void run(benchmark::State& state, bool aliasing) {
  const std::size_t calls = static_cast<std::size_t>(state.range(0)) / kLineBytes;
  const std::string request = audit_request(calls, aliasing);
  quorlin::bench::time_kernel_request(state, request, aliasing ? R"("status":"FAILED")" : R"("status":"PASS")");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(calls * kLineBytes));
  state.counters["calls"] = static_cast<double>(calls);
}

// Calls that do not alias: the audit passes.
void BM_AuditDecide(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_AuditDecide)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Every call aliases: one finding per call, 10^4 at 1 MB.
void BM_AuditDecideAliasing(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_AuditDecideAliasing)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
