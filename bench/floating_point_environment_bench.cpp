// What owning the calling thread's floating-point environment costs an
// export. BM_SmallestCallBesideUnowned times the smallest calls
// (qz_formula_from_tex of "x" then qz_formula_free; a SEMANTIC_HASH kernel
// request of x; a free of NULL, which only enters and leaves the export's
// scopes) through two copies of the exports linked from the same objects,
// one calling the library's FloatingPointScope and one stand-ins that do
// nothing (bench/CMakeLists.txt), in alternating batches so that both meet
// the same machine load. BM_FloatingPointScope times the scope alone,
// entered and left, and BM_WholeEnvironmentRoad the fegetenv / fesetenv road
// beside it; each under a caller in the default environment, with
// flush-to-zero and denormals-are-zero set, and rounding upward.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cfenv>
#include <chrono>
#include <string>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "interval/floating_point_environment.h"
#include "quorlin.h"

namespace {

// The caller's environment a row runs under, set for the row and the
// default put back when it ends; `name` says which, empty where this machine
// has no such setting.
class CallerEnvironment {
 public:
  explicit CallerEnvironment(int setting) {
    std::fesetenv(FE_DFL_ENV);
    switch (setting) {
      case 0:
        name = "caller default";
        break;
      case 1:
#if defined(__x86_64__)
        _mm_setcsr(_mm_getcsr() | 0x8000 | 0x0040);
        name = "caller flush-to-zero, denormals-are-zero";
#endif
        break;
      default:
        std::fesetround(FE_UPWARD);
        name = "caller FE_UPWARD";
        break;
    }
  }
  CallerEnvironment(const CallerEnvironment&) = delete;
  CallerEnvironment& operator=(const CallerEnvironment&) = delete;
  ~CallerEnvironment() { std::fesetenv(FE_DFL_ENV); }

  std::string name;
};

// The exports a row calls, taken from one copy of the library.
struct Exports {
  void* library = nullptr;
  decltype(&qz_context_create) context_create = nullptr;
  decltype(&qz_context_free) context_free = nullptr;
  decltype(&qz_formula_from_tex) formula_from_tex = nullptr;
  decltype(&qz_formula_free) formula_free = nullptr;
  decltype(&qz_kernel_execute_json) kernel_execute_json = nullptr;
  decltype(&qz_string_free) string_free = nullptr;

  explicit Exports(const char* path) : library(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (!library) return;
    take(context_create, "qz_context_create");
    take(context_free, "qz_context_free");
    take(formula_from_tex, "qz_formula_from_tex");
    take(formula_free, "qz_formula_free");
    take(kernel_execute_json, "qz_kernel_execute_json");
    take(string_free, "qz_string_free");
  }
  Exports(const Exports&) = delete;
  Exports& operator=(const Exports&) = delete;
  ~Exports() {
    if (library) dlclose(library);
  }

  bool complete() const {
    return context_create && context_free && formula_from_tex && formula_free && kernel_execute_json && string_free;
  }

 private:
  template <class Function>
  void take(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(library, name));
  }
};

constexpr const char* kSemanticHashOfX =
    R"({"schema_version":"1.0","kernel":"B","operation":"SEMANTIC_HASH","expression":{"op":"FreeVariable","name":"x"}})";

// The row's smallest call through `exports`.
enum class SmallestCall { TexRead, SemanticHash, FreeOfNull };

const char* call_name(SmallestCall call) {
  switch (call) {
    case SmallestCall::TexRead:
      return "qz_formula_from_tex(\"x\") + free";
    case SmallestCall::SemanticHash:
      return "SEMANTIC_HASH of x";
    default:
      return "qz_formula_free(NULL)";
  }
}

// Seconds taken by `count` of the row's smallest calls through `exports`.
double batch_seconds(const Exports& exports, QZ_Context* context, SmallestCall call, int count,
                     benchmark::State& state) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    switch (call) {
      case SmallestCall::TexRead: {
        QZ_Formula* formula = exports.formula_from_tex(context, "x");
        if (!formula) state.SkipWithError("x refused");
        exports.formula_free(formula);
        break;
      }
      case SmallestCall::SemanticHash: {
        char* response = exports.kernel_execute_json(context, kSemanticHashOfX);
        if (!response) state.SkipWithError("SEMANTIC_HASH refused");
        exports.string_free(response);
        break;
      }
      case SmallestCall::FreeOfNull:
        exports.formula_free(nullptr);
        break;
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// range(0): the call (0 the TeX read and free, 1 the SEMANTIC_HASH request,
// 2 the free of NULL); range(1): the caller's environment. Each iteration is
// a round of one batch through each copy; the fastest batch of each counts:
// "owned_ns" and "unowned_ns" per call, and "owned_vs_unowned" their ratio.
void BM_SmallestCallBesideUnowned(benchmark::State& state) {
  constexpr int kBatch = 2000;
  const auto call = static_cast<SmallestCall>(state.range(0));
  const Exports owned(QUORLIN_BENCH_ENVIRONMENT_OWNED);
  const Exports unowned(QUORLIN_BENCH_ENVIRONMENT_UNOWNED);
  if (!owned.complete() || !unowned.complete()) {
    state.SkipWithError("a copy of the exports could not be loaded");
    return;
  }
  QZ_Context* owned_context = owned.context_create();
  QZ_Context* unowned_context = unowned.context_create();
  double best_owned = 0;
  double best_unowned = 0;
  {
    CallerEnvironment caller(static_cast<int>(state.range(1)));
    if (caller.name.empty()) state.SkipWithError("no such setting on this machine");
    state.SetLabel(std::string(call_name(call)) + ", " + caller.name);
    batch_seconds(owned, owned_context, call, kBatch / 10, state);
    batch_seconds(unowned, unowned_context, call, kBatch / 10, state);
    for (auto _ : state) {
      const double owned_seconds = batch_seconds(owned, owned_context, call, kBatch, state);
      const double unowned_seconds = batch_seconds(unowned, unowned_context, call, kBatch, state);
      if (best_owned == 0 || owned_seconds < best_owned) best_owned = owned_seconds;
      if (best_unowned == 0 || unowned_seconds < best_unowned) best_unowned = unowned_seconds;
    }
  }
  state.counters["owned_ns"] = best_owned / kBatch * 1e9;
  state.counters["unowned_ns"] = best_unowned / kBatch * 1e9;
  state.counters["owned_vs_unowned"] = best_unowned > 0 ? best_owned / best_unowned : 0;
  owned.context_free(owned_context);
  unowned.context_free(unowned_context);
}

// The scope alone, entered and left as the outermost on the thread.
void BM_FloatingPointScope(benchmark::State& state) {
  CallerEnvironment caller(static_cast<int>(state.range(0)));
  if (caller.name.empty()) state.SkipWithError("no such setting on this machine");
  state.SetLabel(caller.name);
  for (auto _ : state) {
    quorlin::interval::FloatingPointScope scope(true);
    benchmark::ClobberMemory();
  }
}

// The whole environment saved, the default set where its modes are not in
// force, and the saved one given back.
void BM_WholeEnvironmentRoad(benchmark::State& state) {
  CallerEnvironment caller(static_cast<int>(state.range(0)));
  if (caller.name.empty()) state.SkipWithError("no such setting on this machine");
  state.SetLabel(caller.name);
  const bool default_modes = state.range(0) == 0;
  for (auto _ : state) {
    std::fenv_t saved;
    std::fegetenv(&saved);
    if (!default_modes) std::fesetenv(FE_DFL_ENV);
    benchmark::ClobberMemory();
    std::fesetenv(&saved);
  }
}

BENCHMARK(BM_SmallestCallBesideUnowned)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Iterations(200);
BENCHMARK(BM_FloatingPointScope)->DenseRange(0, 2);
BENCHMARK(BM_WholeEnvironmentRoad)->DenseRange(0, 2);

}  // namespace
