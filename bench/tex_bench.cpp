// TeX formula parsing: time per formula on typical formulas, and throughput on
// flat formulas whose size grows by 10x.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "json/value.h"
#include "surface/tex_parser.h"

namespace {

// Formulas of 20 to 80 characters as callers paste them: fractions, roots,
// function calls, sums, products, an integral, a limit and a derivative.
const std::vector<std::string>& typical_formulas() {
  static const std::vector<std::string> formulas = {
      "\\frac{a+b}{c-d} + \\sin x",
      "\\frac{-b + \\sqrt{b^2 - 4\xC2\xB7" "a\xC2\xB7" "c}}{2\xC2\xB7" "a}",
      "a\xC2\xB7x^{2} + b\xC2\xB7x + c",
      "\\frac{1}{1 + \\exp(-z)}",
      "\\exp(-\\frac{(x - m)^2}{2\xC2\xB7s^2}) / \\sqrt{2\xC2\xB7\\pi\xC2\xB7s^2}",
      "\\sum_{i=0}^{n} x_{i}\xC2\xB7w_{i} + b",
      "\\sum_{k=0}^{\\infty} \\frac{1}{k^2 + 1}",
      "\\prod_{k=1}^{n} \\frac{k}{k+1}",
      "\\int_{0}^{1} x^{2}\\,dx",
      "\\lim_{h\\to 0} \\frac{f(x+h) - f(x)}{h}",
      "\\frac{d}{dx} \\left(x^{3} - 2\xC2\xB7x\\right)",
      "\\log(1 + \\exp(x)) - \\operatorname{erf}(x/\\sqrt{2})",
  };
  return formulas;
}

void BM_ParseTypicalFormula(benchmark::State& state) {
  const std::vector<std::string>& formulas = typical_formulas();
  std::size_t bytes = 0;
  for (const std::string& formula : formulas) bytes += formula.size();
  for (auto _ : state) {
    for (const std::string& formula : formulas) {
      quorlin::json::Value ir = quorlin::surface::parse_tex(formula);
      benchmark::DoNotOptimize(ir);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * formulas.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ParseTypicalFormula);

// f(x+1, x+1, ...) with `arguments` arguments: wide but flat.
void BM_ParseWideCall(benchmark::State& state) {
  std::string formula = "f(";
  for (std::int64_t i = 0; i < state.range(0); ++i) formula += i == 0 ? "x+1" : ", x+1";
  formula += ")";
  for (auto _ : state) {
    quorlin::json::Value ir = quorlin::surface::parse_tex(formula);
    benchmark::DoNotOptimize(ir);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * formula.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0) * 3));  // nodes
}
BENCHMARK(BM_ParseWideCall)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
