// Error bounds whose expressions hold 10^2, 10^4 and 10^5 IR nodes: building
// the expression with the folding builders, and normalizing the bound and
// writing it as compact text. Both should grow linearly with the nodes.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "error_semantics/bound_expression.h"
#include "error_semantics/error_bound.h"
#include "json/text.h"
#include "json/value.h"

namespace {

namespace es = quorlin::error_semantics;
using quorlin::json::Object;
using quorlin::json::Value;

Value variable(std::size_t i) { return Object{{"op", "FreeVariable"}, {"name", "eps" + std::to_string(i)}}; }

// A sum of products eps_i * eps_(i+1) plus folded constants: three IR nodes
// per product, one for the sum.
Value sum_of_products(std::size_t nodes) {
  quorlin::json::Array terms;
  for (std::size_t i = 0; 3 * i + 1 < nodes; ++i) {
    terms.push_back(es::mul(variable(i), variable(i + 1)));
    terms.push_back(Value(0.5));
  }
  return es::add(std::move(terms));
}

void BM_BuildSumOfProducts(benchmark::State& state) {
  const auto nodes = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    Value expression = sum_of_products(nodes);
    benchmark::DoNotOptimize(expression);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Each iteration copies the bound (normalize takes it by value), normalizes
// it and writes it: the expression is written five times (as itself, as the
// symbolic and symmetric bounds, as the upper end and negated as the lower).
void BM_NormalizeAndWrite(benchmark::State& state) {
  es::ErrorBound bound;
  bound.status = "SYMBOLIC_BOUND";
  bound.metric = "ABSOLUTE";
  bound.expression = sum_of_products(static_cast<std::size_t>(state.range(0)));
  bound.theorem_reference = "Kestrune.ErrorComposition.add_error_bound";
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = quorlin::json::to_compact(es::to_json(es::ErrorBound::normalize(bound)));
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

BENCHMARK(BM_BuildSumOfProducts)->Arg(100)->Arg(10000)->Arg(100000);
BENCHMARK(BM_NormalizeAndWrite)->Arg(100)->Arg(10000)->Arg(100000);

}  // namespace
