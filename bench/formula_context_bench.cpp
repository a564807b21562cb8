// The formula road repeated on one context: TeX read at 0.9 kB, 10 kB and
// 106 kB, and the other exports that take a context on a formula of about
// 100 kB. A context keeps the memory its calls free for the next call on it,
// so the cost per byte should not grow with the formula, nor differ much from
// a run with the C library's thresholds raised (bench/compare-thresholds runs
// both, each row in a process of its own, and prints the ratios).
//
// The formula is a balanced sum of \frac{x^{k}+i}{y+i+1} terms, six to a
// parenthesised group (bench/kernel_requests.h).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>
#include <string_view>

#include "json/text.h"
#include "kernel_requests.h"
#include "quorlin.h"
#include "surface/tex_parser.h"

namespace {

using quorlin::bench::balanced_fraction_sum;

// Minor page faults of the process so far.
long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Reports the minor page faults of the timed loop per iteration and the
// input's size ("bytes"), from which bench/compare-thresholds reads the cost
// per byte.
class CallCounters {
 public:
  CallCounters(benchmark::State& state, std::size_t bytes)
      : state_(state), bytes_(bytes), faults_(minor_faults()) {}
  CallCounters(const CallCounters&) = delete;
  CallCounters& operator=(const CallCounters&) = delete;
  ~CallCounters() {
    const double calls = static_cast<double>(state_.iterations());
    state_.counters["faults_per_call"] = calls > 0 ? static_cast<double>(minor_faults() - faults_) / calls : 0;
    state_.counters["bytes"] = static_cast<double>(bytes_);
    state_.SetBytesProcessed(static_cast<int64_t>(state_.iterations() * bytes_));
  }

 private:
  benchmark::State& state_;
  std::size_t bytes_;
  long faults_;
};

// qz_formula_from_tex of a balanced sum of state.range(0) terms, the formula
// freed at once, on one context after one untimed call.
void BM_TexBalancedSumOnOneContext(benchmark::State& state) {
  const std::string tex = balanced_fraction_sum(static_cast<std::size_t>(state.range(0)));
  QZ_Context* context = qz_context_create();
  qz_formula_free(qz_formula_from_tex(context, tex.c_str()));
  {
    CallCounters counters(state, tex.size());
    for (auto _ : state) {
      QZ_Formula* formula = qz_formula_from_tex(context, tex.c_str());
      if (!formula) state.SkipWithError("TeX formula refused");
      qz_formula_free(formula);
    }
  }
  qz_context_free(context);
}

// What every entry-point row works on: the 106 kB formula twice (read from
// TeX and from its IR), a function of it, the verdict on the pair.
struct Inputs {
  std::string tex = balanced_fraction_sum(4100);
  std::string ir = quorlin::json::to_compact(quorlin::surface::parse_tex(tex));
  QZ_Context* context = qz_context_create();
  QZ_Formula* theory = qz_formula_from_tex(context, tex.c_str());
  QZ_Formula* implementation = qz_formula_from_json(context, ir.c_str());
  QZ_Function* function = qz_function_from_ir_json(context, ir.c_str(), nullptr);
  QZ_Result* result = qz_verify_pair(context, theory, implementation);

  Inputs() = default;
  Inputs(const Inputs&) = delete;
  Inputs& operator=(const Inputs&) = delete;
  ~Inputs() {
    qz_result_free(result);
    qz_function_free(function);
    qz_formula_free(implementation);
    qz_formula_free(theory);
    qz_context_free(context);
  }
  bool complete() const { return theory && implementation && function && result; }
};

constexpr std::string_view kBindings = R"({"x":1.5,"y":2.5})";
constexpr std::string_view kSubstitution = R"({"y":{"op":"Constant","value":2.0}})";

// One call of each entry point, its answer checked and freed; false when the
// answer is missing or wrong.
struct EntryPoint {
  const char* name;
  bool (*call)(const Inputs&);
};

const EntryPoint kEntryPoints[] = {
    {"formula_from_json",
     [](const Inputs& in) {
       QZ_Formula* formula = qz_formula_from_json(in.context, in.ir.c_str());
       qz_formula_free(formula);
       return formula != nullptr;
     }},
    {"verify",
     [](const Inputs& in) {
       QZ_Result* result = qz_verify(in.context, in.theory);
       qz_result_free(result);
       return result != nullptr;
     }},
    {"verify_pair",
     [](const Inputs& in) {
       QZ_Result* result = qz_verify_pair(in.context, in.theory, in.implementation);
       const bool equal = qz_result_status(result) == QZ_STATUS_EXACT_EQUALITY;
       qz_result_free(result);
       return equal;
     }},
    {"function_from_ir_json",
     [](const Inputs& in) {
       QZ_Function* function = qz_function_from_ir_json(in.context, in.ir.c_str(), nullptr);
       qz_function_free(function);
       return function != nullptr;
     }},
    {"function_evaluate_json",
     [](const Inputs& in) {
       char* value = qz_function_evaluate_json(in.context, in.function, kBindings.data());
       qz_string_free(value);
       return value != nullptr;
     }},
    {"function_substitute_json",
     [](const Inputs& in) {
       QZ_Function* function = qz_function_substitute_json(in.context, in.function, kSubstitution.data());
       qz_function_free(function);
       return function != nullptr;
     }},
    {"audit_bundle_json",
     [](const Inputs& in) {
       char* bundle = qz_result_to_audit_bundle_json(in.context, in.result, nullptr, nullptr, nullptr);
       const bool sealed = bundle && std::string_view(bundle).find("payload_hash") != std::string_view::npos;
       qz_string_free(bundle);
       return sealed;
     }},
};

// Entry point state.range(0) on the 106 kB formula, on one context after one
// untimed call.
void BM_FormulaEntryPointOnOneContext(benchmark::State& state) {
  const EntryPoint& entry = kEntryPoints[state.range(0)];
  state.SetLabel(entry.name);
  Inputs inputs;
  if (!inputs.complete() || !entry.call(inputs)) {
    state.SkipWithError("unexpected answer");
    return;
  }
  CallCounters counters(state, inputs.tex.size());
  for (auto _ : state) {
    if (!entry.call(inputs)) state.SkipWithError("unexpected answer");
  }
}

BENCHMARK(BM_TexBalancedSumOnOneContext)->Arg(42)->Arg(400)->Arg(4100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormulaEntryPointOnOneContext)
    ->DenseRange(0, static_cast<int>(std::size(kEntryPoints)) - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
