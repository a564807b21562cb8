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
//
// BM_RepeatedOnOneContext/K/C repeats one call of kind K on one context: TeX
// of 0.9 kB and 106 kB read and the formula freed, the audit bundle of a
// verdict on a formula of 0.9 kB and of 106 kB against itself, LEGACY_IEEE754
// ANALYZE with 2,680 and 26,800 names a side, qz_function_substitute_json of
// y = 2 into a function of the formula of 0.9 kB and of 106 kB (its answer
// freed), qz_function_evaluate_json of that function at x = 1.5, y = 2.5, and
// qz_function_from_json of its record.
// With C = 1 the row first tells
// the C library, through mallopt, never to hand memory back to the system
// (no mapping of its own for a large block, no trimming of the heap), so it
// times what the call costs when the C library keeps its memory; with C = 0
// the C library runs with its default thresholds. mallopt holds for the rest
// of the process, so each C = 1 row runs in a process of its own:
// bench/repeat-on-one-context runs every row so and prints the ratios. The
// library itself never calls mallopt.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <memory>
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

// One kind of call repeated on a context, its answer checked.
struct RepeatedCall {
  const char* name;
  std::size_t input_bytes;
  std::function<bool()> call;
};

// The calls of row kind `kind` on `context`, their inputs made once.
RepeatedCall repeated_call(std::int64_t kind, QZ_Context* context) {
  const std::size_t terms = kind % 2 == 0 ? 42 : 4100;
  switch (kind) {
    case 0:
    case 1: {
      auto tex = std::make_shared<std::string>(quorlin::bench::balanced_fraction_sum(terms));
      return {kind == 0 ? "tex_0.9kB" : "tex_106kB", tex->size(), [context, tex] {
                QZ_Formula* formula = qz_formula_from_tex(context, tex->c_str());
                qz_formula_free(formula);
                return formula != nullptr;
              }};
    }
    case 2:
    case 3: {
      const std::string tex = quorlin::bench::balanced_fraction_sum(terms);
      QZ_Formula* formula = qz_formula_from_tex(context, tex.c_str());
      std::shared_ptr<QZ_Result> result(qz_verify_pair(context, formula, formula), qz_result_free);
      qz_formula_free(formula);
      return {kind == 2 ? "audit_bundle_0.9kB" : "audit_bundle_106kB", tex.size(), [context, result] {
                char* bundle = qz_result_to_audit_bundle_json(context, result.get(), nullptr, nullptr, nullptr);
                const bool sealed = bundle && std::string_view(bundle).find("payload_hash") != std::string_view::npos;
                qz_string_free(bundle);
                return sealed;
              }};
    }
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: {
      // A function of the formula (its theory side of the verdict against
      // itself), substituted for y, evaluated at x and y, or read from its
      // record.
      const std::string tex = quorlin::bench::balanced_fraction_sum(terms);
      QZ_Formula* formula = qz_formula_from_tex(context, tex.c_str());
      QZ_Result* result = qz_verify_pair(context, formula, formula);
      std::shared_ptr<QZ_Function> function(qz_result_theory_function(result), qz_function_free);
      qz_result_free(result);
      qz_formula_free(formula);
      if (kind >= 10) {
        char* written = qz_function_to_json(function.get());
        auto record = std::make_shared<std::string>(written ? written : "");
        qz_string_free(written);
        return {kind == 10 ? "function_record_0.9kB" : "function_record_106kB", tex.size(), [context, record] {
                  QZ_Function* read = qz_function_from_json(context, record->c_str());
                  qz_function_free(read);
                  return read != nullptr;
                }};
      }
      if (kind < 8) {
        return {kind == 6 ? "substitute_0.9kB" : "substitute_106kB", tex.size(), [context, function] {
                  QZ_Function* substituted =
                      qz_function_substitute_json(context, function.get(), R"({"y":{"op":"Constant","value":2.0}})");
                  qz_function_free(substituted);
                  return substituted != nullptr;
                }};
      }
      return {kind == 8 ? "evaluate_0.9kB" : "evaluate_106kB", tex.size(), [context, function] {
                char* value = qz_function_evaluate_json(context, function.get(), R"({"x":1.5,"y":2.5})");
                qz_string_free(value);
                return value != nullptr;
              }};
    }
    default: {
      const std::size_t names = kind == 4 ? 2'680 : 26'800;
      auto request = std::make_shared<std::string>(quorlin::bench::ieee754_analyze_request(names));
      return {kind == 4 ? "ieee754_2680" : "ieee754_26800", request->size(), [context, request] {
                char* response = qz_kernel_execute_json(context, request->c_str());
                const bool answered = response && std::string_view(response).find("output:n0") != std::string_view::npos;
                qz_string_free(response);
                return answered;
              }};
    }
  }
}

void BM_RepeatedOnOneContext(benchmark::State& state) {
  if (state.range(1) == 1) {
    // Every block stays on the heap and the heap is never trimmed.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }
  QZ_Context* context = qz_context_create();
  {
    const RepeatedCall repeated = repeated_call(state.range(0), context);
    state.SetLabel(std::string(repeated.name) + (state.range(1) == 1 ? " C library keeps" : " C library default"));
    // One untimed call first, so that the row times calls after one whose
    // memory the context kept.
    if (!repeated.call()) state.SkipWithError("unexpected answer");
    const long faults_before = minor_faults();
    for (auto _ : state) {
      if (!repeated.call()) state.SkipWithError("unexpected answer");
    }
    const double calls = static_cast<double>(state.iterations());
    state.counters["faults_per_call"] = calls > 0 ? static_cast<double>(minor_faults() - faults_before) / calls : 0;
    state.counters["bytes"] = static_cast<double>(repeated.input_bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * repeated.input_bytes));
  }
  qz_context_free(context);
}

BENCHMARK(BM_RepeatedOnOneContext)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 11, 1), {0, 1}})
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LargeRequestOnOneContext)->DenseRange(0, 2)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeRequestWithoutContext)->DenseRange(0, 2)->MinTime(2.0)->Unit(benchmark::kMillisecond);

}  // namespace
