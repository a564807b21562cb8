// Large requests sent again and again, on one context and without one. A
// context keeps the memory its kernel calls free, up to its cap, and the next
// call on it takes its memory from there; without a context every call takes
// fresh memory from the C library, which hands large blocks back to the
// system when they are freed and faults them in again on the next call.
// Comparing the rows, and one run against another with the C library's
// thresholds raised (GLIBC_TUNABLES=glibc.malloc.trim_threshold=1000000000:
// glibc.malloc.mmap_threshold=1000000000), shows what that costs;
// bench/compare-thresholds runs both, each row in a process of its own, and
// prints the ratios.
//
// The rows: LEGACY_IEEE754 ANALYZE with 26,800 names a side (1 MB in, 9.5 MB
// out), SEMANTIC_HASH of a 4 MB flat expression and FACT_MERGE of 10^5 facts
// (4.3 MB in, 18.6 MB out).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>
#include <string_view>

#include "kernel_requests.h"
#include "quorlin.h"

namespace {

struct LargeRequest {
  const char* name;
  std::string (*build)();
  std::string_view expected;  // a part of the answer
};

const LargeRequest kLargeRequests[] = {
    {"ieee754_analyze_26800", [] { return quorlin::bench::ieee754_analyze_request(26'800); }, "output:n0"},
    {"semantic_hash_4MB", [] { return quorlin::bench::semantic_hash_request(4 << 20); }, "semantic_hash"},
    {"fact_merge_100000", [] { return quorlin::bench::fact_merge_request(100'000); }, R"("accepted":true)"},
};

// Minor page faults of the process so far: each is a page of memory touched
// for the first time since the system handed it over.
long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Sends the request of row state.range(0) once per iteration, on `context`
// (which may be NULL), after one untimed call, and counts the minor page
// faults per call.
void send_repeatedly(benchmark::State& state, QZ_Context* context) {
  const LargeRequest& large = kLargeRequests[state.range(0)];
  const std::string request = large.build();
  state.SetLabel(large.name);
  // One untimed call first, so that a context row times calls after one
  // whose memory the context kept.
  qz_string_free(qz_kernel_execute_json(context, request.c_str()));
  const long faults_before = minor_faults();
  for (auto _ : state) {
    char* response = qz_kernel_execute_json(context, request.c_str());
    if (!response || std::string_view(response).find(large.expected) == std::string_view::npos) {
      state.SkipWithError("unexpected answer");
    }
    qz_string_free(response);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * request.size()));
  state.counters["faults_per_call"] =
      static_cast<double>(minor_faults() - faults_before) / static_cast<double>(state.iterations());
}

void BM_LargeRequestOnOneContext(benchmark::State& state) {
  QZ_Context* context = qz_context_create();
  send_repeatedly(state, context);
  qz_context_free(context);
}

void BM_LargeRequestWithoutContext(benchmark::State& state) { send_repeatedly(state, nullptr); }

BENCHMARK(BM_LargeRequestOnOneContext)->DenseRange(0, 2)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeRequestWithoutContext)->DenseRange(0, 2)->MinTime(2.0)->Unit(benchmark::kMillisecond);

}  // namespace
