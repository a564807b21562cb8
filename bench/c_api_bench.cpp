// The formula road through the C interface: comparing two small formulas,
// beside one semantic hash, a closed pair's witness search beside one with a
// free name, comparing sums of growing size whose forms differ (evaluated at
// points),
// reading IR bare and wrapped as a document, and the cost per input byte of
// TeX inputs from 1 kB to 100 kB and JSON inputs from 1 kB to 4 MB, where a
// heap given back to the system and faulted in again on every call would
// show as a step in nanoseconds per byte.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "kernel_requests.h"
#include "quorlin.h"

namespace {

using quorlin::bench::flat_call;
using quorlin::bench::flat_ir;

// 2 * x + sin(x) / (1 + x * x)
constexpr std::string_view kExpression =
    R"({"op":"Add","args":[{"op":"Multiply","args":[2,{"op":"FreeVariable","name":"x"}]},)"
    R"({"op":"Divide","args":[{"op":"Sin","args":[{"op":"FreeVariable","name":"x"}]},)"
    R"({"op":"Add","args":[1,{"op":"Multiply","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"x"}]}]}]}]})";

std::string wrapped_document(std::string_view ir) {
  return R"({"schema_version":"1.0","kind":"MATHEMATICAL_IR","payload":)" + std::string(ir) + "}";
}

// Times the benchmark's loop on the wall clock, and prints "ns_per_byte",
// the nanoseconds spent per input byte, when it goes out of scope.
class NanosecondsPerByte {
 public:
  NanosecondsPerByte(benchmark::State& state, std::size_t bytes)
      : state_(state), bytes_(bytes), start_(std::chrono::steady_clock::now()) {}
  NanosecondsPerByte(const NanosecondsPerByte&) = delete;
  NanosecondsPerByte& operator=(const NanosecondsPerByte&) = delete;
  ~NanosecondsPerByte() {
    std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start_;
    double bytes = static_cast<double>(state_.iterations()) * static_cast<double>(bytes_);
    state_.counters["ns_per_byte"] = bytes > 0 ? elapsed.count() / bytes : 0;
    state_.SetBytesProcessed(static_cast<int64_t>(bytes));
  }

 private:
  benchmark::State& state_;
  std::size_t bytes_;
  std::chrono::steady_clock::time_point start_;
};

// x + y against y + x, both formulas read once; each iteration compares them
// and releases the result.
void BM_VerifyPairCommutedSum(benchmark::State& state) {
  QZ_Context* context = qz_context_create();
  QZ_Formula* theory = qz_formula_from_tex(context, "x+y");
  QZ_Formula* implementation = qz_formula_from_tex(context, "y+x");
  for (auto _ : state) {
    QZ_Result* result = qz_verify_pair(context, theory, implementation);
    if (qz_result_status(result) != QZ_STATUS_EXACT_EQUALITY) state.SkipWithError("x+y and y+x not found equal");
    qz_result_free(result);
  }
  state.SetItemsProcessed(state.iterations());
  qz_formula_free(implementation);
  qz_formula_free(theory);
  qz_context_free(context);
}

// Seconds taken by `count` calls of `call`.
template <class Call>
double seconds_for(int count, Call call) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) call();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One qz_verify_pair of x + y against y + x (read from TeX once) beside one
// SEMANTIC_HASH kernel request of x + y, in alternating batches on one
// context, so that both meet the same machine load. Each iteration is a
// round; the fastest batch of each side counts: "verify_pair_ns" and
// "semantic_hash_ns" per call, and "verify_pair_vs_hash" their ratio.
void BM_VerifyPairBesideSemanticHash(benchmark::State& state) {
  constexpr int kBatch = 2000;
  const std::string request =
      R"({"schema_version":"1.0","kernel":"B","operation":"SEMANTIC_HASH","expression":)"
      R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"}]}})";
  QZ_Context* context = qz_context_create();
  QZ_Formula* theory = qz_formula_from_tex(context, "x+y");
  QZ_Formula* implementation = qz_formula_from_tex(context, "y+x");
  auto verify = [&] {
    QZ_Result* result = qz_verify_pair(context, theory, implementation);
    if (qz_result_status(result) != QZ_STATUS_EXACT_EQUALITY) state.SkipWithError("x+y and y+x not found equal");
    qz_result_free(result);
  };
  auto hash = [&] {
    char* response = qz_kernel_execute_json(context, request.c_str());
    if (!response) state.SkipWithError("SEMANTIC_HASH refused");
    qz_string_free(response);
  };
  verify();
  hash();
  double best_verify = 0;
  double best_hash = 0;
  for (auto _ : state) {
    const double verify_seconds = seconds_for(kBatch, verify);
    const double hash_seconds = seconds_for(kBatch, hash);
    if (best_verify == 0 || verify_seconds < best_verify) best_verify = verify_seconds;
    if (best_hash == 0 || hash_seconds < best_hash) best_hash = hash_seconds;
  }
  state.counters["verify_pair_ns"] = best_verify / kBatch * 1e9;
  state.counters["semantic_hash_ns"] = best_hash / kBatch * 1e9;
  state.counters["verify_pair_vs_hash"] = best_hash > 0 ? best_verify / best_hash : 0;
  qz_formula_free(implementation);
  qz_formula_free(theory);
  qz_context_free(context);
}

// A balanced sum of `terms` sines of the arguments from `argument` upward,
// one double apart: near 5e255 each is a long argument reduction for MPFR.
std::string sum_of_sines(int terms, double& argument) {
  if (terms == 1) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.17g", argument);
    argument = std::nextafter(argument, 1e300);
    return R"({"op":"Sin","args":[{"op":"Constant","value":)" + std::string(digits) + "}]}";
  }
  std::string left = sum_of_sines(terms / 2, argument);
  return R"({"op":"Add","args":[)" + left + "," + sum_of_sines(terms - terms / 2, argument) + "]}";
}

// Seconds one qz_verify_pair of `theory` against `theory` + 0 takes: the
// forms differ and the values do not, so the witness search runs its course
// and finds nothing.
double witness_search_seconds(QZ_Context* context, QZ_Formula* theory, QZ_Formula* implementation,
                              benchmark::State& state) {
  return seconds_for(1, [&] {
    QZ_Result* result = qz_verify_pair(context, theory, implementation);
    if (qz_result_status(result) != QZ_STATUS_UNRESOLVED) state.SkipWithError("a sum and the sum plus 0 told apart");
    qz_result_free(result);
  });
}

// The witness search of a closed pair (1,500 sines summed, against the sum
// plus 0) beside the same pair with one free name (x added to both sums), in
// alternating calls; the fastest of each counts. A pair without free names
// has one point to be evaluated at, the other is evaluated at each point
// tried: "closed_ms", "one_name_ms" and "closed_vs_one_name".
void BM_WitnessSearchClosedBesideOneName(benchmark::State& state) {
  double argument = 5e255;
  const std::string closed = sum_of_sines(1500, argument);
  const std::string named = R"({"op":"Add","args":[)" + closed + R"(,{"op":"FreeVariable","name":"x"}]})";
  auto plus_zero = [](const std::string& sum) {
    return R"({"op":"Add","args":[)" + sum + R"(,{"op":"Constant","value":0}]})";
  };
  QZ_Context* context = qz_context_create();
  QZ_Formula* closed_theory = qz_formula_from_json(context, closed.c_str());
  QZ_Formula* closed_implementation = qz_formula_from_json(context, plus_zero(closed).c_str());
  QZ_Formula* named_theory = qz_formula_from_json(context, named.c_str());
  QZ_Formula* named_implementation = qz_formula_from_json(context, plus_zero(named).c_str());
  double best_closed = 0;
  double best_named = 0;
  for (auto _ : state) {
    const double closed_seconds = witness_search_seconds(context, closed_theory, closed_implementation, state);
    const double named_seconds = witness_search_seconds(context, named_theory, named_implementation, state);
    if (best_closed == 0 || closed_seconds < best_closed) best_closed = closed_seconds;
    if (best_named == 0 || named_seconds < best_named) best_named = named_seconds;
  }
  state.counters["closed_ms"] = best_closed * 1e3;
  state.counters["one_name_ms"] = best_named * 1e3;
  state.counters["closed_vs_one_name"] = best_named > 0 ? best_closed / best_named : 0;
  for (QZ_Formula* formula : {closed_theory, closed_implementation, named_theory, named_implementation}) {
    qz_formula_free(formula);
  }
  qz_context_free(context);
}

// A balanced sum of `leaves` terms v{i} / 3, each over a variable of its own.
std::string sum_of_thirds(int leaves, int& next) {
  if (leaves == 1) {
    return R"({"op":"Divide","args":[{"op":"FreeVariable","name":"v)" + std::to_string(next++) +
           R"("},{"op":"Constant","value":3}]})";
  }
  std::string left = sum_of_thirds(leaves / 2, next);
  return R"({"op":"Add","args":[)" + left + "," + sum_of_thirds(leaves - leaves / 2, next) + "]}";
}

// A sum of N terms against the same sum plus 0: the canonical forms differ,
// so each iteration evaluates both sides, exactly, at every point until the
// evaluation allowance runs out, and finds no witness. "nodes_per_second"
// counts the IR nodes of both sides once per iteration.
void BM_VerifyPairPointEvaluation(benchmark::State& state) {
  int next = 0;
  const std::string sum = sum_of_thirds(static_cast<int>(state.range(0)), next);
  const std::string plus_zero = R"({"op":"Add","args":[)" + sum + R"(,{"op":"Constant","value":0}]})";
  QZ_Context* context = qz_context_create();
  QZ_Formula* theory = qz_formula_from_json(context, sum.c_str());
  QZ_Formula* implementation = qz_formula_from_json(context, plus_zero.c_str());
  for (auto _ : state) {
    QZ_Result* result = qz_verify_pair(context, theory, implementation);
    if (qz_result_status(result) != QZ_STATUS_UNRESOLVED) state.SkipWithError("a sum and the sum plus 0 told apart");
    qz_result_free(result);
  }
  const double nodes = 2.0 * (3.0 * static_cast<double>(state.range(0)) - 1.0) + 2.0;
  state.counters["nodes_per_second"] =
      benchmark::Counter(nodes * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  qz_formula_free(implementation);
  qz_formula_free(theory);
  qz_context_free(context);
}

// Reads `text` as a formula and releases it, `count` times; the seconds taken.
double read_formulas(QZ_Context* context, const std::string& text, int count) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    QZ_Formula* formula = qz_formula_from_json(context, text.c_str());
    benchmark::DoNotOptimize(formula);
    qz_formula_free(formula);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Bare IR is wrapped as a document by the reader; a document is read as
// one. Each iteration reads a batch of each, so the two are timed under the
// same machine load, and "bare_vs_wrapped" is bare time over wrapped time.
void BM_FormulaFromJsonBareVsWrapped(benchmark::State& state) {
  constexpr int kBatch = 32;
  const std::string bare(kExpression);
  const std::string wrapped = wrapped_document(kExpression);
  QZ_Context* context = qz_context_create();
  for (const std::string* text : {&bare, &wrapped}) {
    QZ_Formula* probe = qz_formula_from_json(context, text->c_str());
    if (!probe) state.SkipWithError("IR refused");
    qz_formula_free(probe);
  }
  double bare_seconds = 0;
  double wrapped_seconds = 0;
  for (auto _ : state) {
    bare_seconds += read_formulas(context, bare, kBatch);
    wrapped_seconds += read_formulas(context, wrapped, kBatch);
  }
  double calls = static_cast<double>(state.iterations()) * kBatch;
  state.counters["bare_ns"] = bare_seconds / calls * 1e9;
  state.counters["wrapped_ns"] = wrapped_seconds / calls * 1e9;
  state.counters["bare_vs_wrapped"] = wrapped_seconds > 0 ? bare_seconds / wrapped_seconds : 0;
  qz_context_free(context);
}

// One argument of the flat TeX formulas below, x + y / z (kIrArgument as IR).
constexpr std::string_view kTexArgument = "x+\\frac{y}{z}";
// The normal TeX road: read the formula, ask for its (unresolved) result,
// release both.
void BM_TexFormulaPerByte(benchmark::State& state) {
  const std::string tex = flat_call("f(", kTexArgument, ")", static_cast<std::size_t>(state.range(0)));
  QZ_Context* context = qz_context_create();
  {
    NanosecondsPerByte timer(state, tex.size());
    for (auto _ : state) {
      QZ_Formula* formula = qz_formula_from_tex(context, tex.c_str());
      QZ_Result* result = qz_verify(context, formula);
      if (!result) state.SkipWithError("TeX formula refused");
      qz_result_free(result);
      qz_formula_free(formula);
    }
  }
  qz_context_free(context);
}

// The same flat IR read as a formula and released.
void BM_JsonFormulaPerByte(benchmark::State& state) {
  const std::string json = flat_ir(static_cast<std::size_t>(state.range(0)));
  QZ_Context* context = qz_context_create();
  {
    NanosecondsPerByte timer(state, json.size());
    for (auto _ : state) {
      QZ_Formula* formula = qz_formula_from_json(context, json.c_str());
      if (!formula) state.SkipWithError("IR refused");
      qz_formula_free(formula);
    }
  }
  qz_context_free(context);
}

// The same flat IR in a SEMANTIC_HASH kernel request: read, canonicalized,
// hashed, answered.
void BM_KernelSemanticHashPerByte(benchmark::State& state) {
  const std::string request = quorlin::bench::semantic_hash_request(static_cast<std::size_t>(state.range(0)));
  NanosecondsPerByte timer(state, request.size());
  quorlin::bench::time_kernel_request(state, request, "semantic_hash");
}

constexpr int64_t kKilobyte = 1024;
constexpr int64_t kMegabyte = 1024 * kKilobyte;

BENCHMARK(BM_VerifyPairCommutedSum);
BENCHMARK(BM_VerifyPairBesideSemanticHash)->Iterations(7);
BENCHMARK(BM_WitnessSearchClosedBesideOneName)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyPairPointEvaluation)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_FormulaFromJsonBareVsWrapped);
BENCHMARK(BM_TexFormulaPerByte)->Arg(kKilobyte)->Arg(5 * kKilobyte)->Arg(20 * kKilobyte)->Arg(100 * kKilobyte);
BENCHMARK(BM_JsonFormulaPerByte)->Arg(kKilobyte)->Arg(100 * kKilobyte)->Arg(kMegabyte)->Arg(4 * kMegabyte);
BENCHMARK(BM_KernelSemanticHashPerByte)->Arg(kKilobyte)->Arg(100 * kKilobyte)->Arg(kMegabyte)->Arg(4 * kMegabyte);

}  // namespace
