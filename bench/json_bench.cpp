// Reader and writer throughput on generated expression IR of growing size.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "json/text.h"

namespace {

using quorlin::json::Array;
using quorlin::json::Object;
using quorlin::json::Value;

// A random expression tree shaped like real IR: operation nodes with operand
// arrays, variables, integer and double constants, and source locations.
Value make_expression(std::mt19937_64& random, int depth) {
  static const char* const kOperations[] = {"Add", "Multiply", "Subtract", "Divide", "Power"};
  static const char* const kNames[] = {"x", "y", "theta", "alpha_1", "n", "sigma"};
  std::uniform_int_distribution<int> pick(0, 9);
  int choice = depth <= 0 ? pick(random) % 3 : pick(random);
  if (choice == 0) {
    return Object{{"name", kNames[random() % 6]}, {"op", "FreeVariable"}};
  }
  if (choice == 1) {
    return Object{{"op", "Constant"}, {"value", static_cast<std::uint64_t>(random() % 1000)}};
  }
  if (choice == 2) {
    std::uniform_real_distribution<double> real(-1e3, 1e3);
    return Object{{"op", "Constant"}, {"value", real(random)}};
  }
  Array args;
  args.push_back(make_expression(random, depth - 1));
  args.push_back(make_expression(random, depth - 1));
  Object location{{"path", "src/model/kernel.py"},
                  {"start_line", static_cast<std::uint64_t>(random() % 5000)},
                  {"start_column", static_cast<std::uint64_t>(random() % 120)}};
  return Object{{"args", std::move(args)},
                {"op", kOperations[random() % 5]},
                {"source_location", std::move(location)}};
}

// A document of about `bytes` bytes of compact text.
Value make_document(std::size_t bytes) {
  std::mt19937_64 random(42);
  Array expressions;
  std::size_t written = 0;
  while (written < bytes) {
    Value expression = make_expression(random, 6);
    written += quorlin::json::to_compact(expression).size() + 1;
    expressions.push_back(std::move(expression));
  }
  return Object{{"kind", "MATHEMATICAL_IR"}, {"payload", std::move(expressions)},
                {"schema_version", "1.0"}};
}

void BM_Read(benchmark::State& state) {
  std::string text = quorlin::json::to_compact(make_document(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    Value value = quorlin::json::parse(text);
    benchmark::DoNotOptimize(value);
    // Releasing the tree is not reading: keep it out of the figure.
    state.PauseTiming();
    value = Value();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_WriteCompact(benchmark::State& state) {
  Value document = make_document(static_cast<std::size_t>(state.range(0)));
  std::size_t size = quorlin::json::to_compact(document).size();
  for (auto _ : state) {
    std::string text = quorlin::json::to_compact(document);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

BENCHMARK(BM_Read)->Arg(40'000)->Arg(400'000)->Arg(4'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCompact)->Arg(40'000)->Arg(400'000)->Arg(4'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
