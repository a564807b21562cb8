// Canonicalization, semantic hashing and TeX rendering throughput on generated
// IR of growing size: wide random expressions and deep chains of sums.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>

#include "canonical/canonical.h"
#include "digest/digest.h"
#include "json/text.h"
#include "render/tex.h"

namespace {

using quorlin::json::Array;
using quorlin::json::Object;
using quorlin::json::Value;

Value node(std::string_view op, Array args) {
  Object object;
  object.insert_or_assign("op", Value(op));
  object.insert_or_assign("args", Value(std::move(args)));
  return Value(std::move(object));
}

// Random IR with commutative and ordered operations, variables, constants,
// finite sums and source locations.
Value make_expression(std::mt19937_64& random, int depth) {
  static const char* const kOperations[] = {"Add", "Multiply", "Subtract", "Divide", "BitXor", "LogicalAnd"};
  static const char* const kNames[] = {"x", "y", "theta", "alpha_1", "n", "sigma"};
  int choice = static_cast<int>(depth <= 0 ? random() % 3 : random() % 10);
  if (choice == 0) return Value(Object{{"name", kNames[random() % 6]}, {"op", "FreeVariable"}});
  if (choice == 1) return Value(Object{{"op", "Constant"}, {"value", static_cast<double>(random() % 1000)}});
  if (choice == 2) return Value(Object{{"name", "k"}, {"op", "BoundVariable"}, {"line", 12}});
  if (choice == 3) {
    Object sum;
    sum.insert_or_assign("op", "FiniteSum");
    sum.insert_or_assign("bound_index", "k");
    sum.insert_or_assign("index_domain", Value(Object{{"lower", 0}, {"upper_exclusive", 10}}));
    sum.insert_or_assign("body", make_expression(random, depth - 1));
    return Value(std::move(sum));
  }
  Array args;
  std::size_t count = 2 + random() % 3;
  for (std::size_t i = 0; i < count; ++i) args.push_back(make_expression(random, depth - 1));
  Value result = node(kOperations[random() % 6], std::move(args));
  result.as_object().insert_or_assign("source_span", Value(Object{{"path", "model.py"}, {"start_line", 40}}));
  return result;
}

// An array of random expressions of about `bytes` bytes of compact text.
Value make_document(std::size_t bytes) {
  std::mt19937_64 random(7);
  Array expressions;
  std::size_t written = 0;
  while (written < bytes) {
    Value expression = make_expression(random, 6);
    written += quorlin::json::to_compact(expression).size() + 1;
    expressions.push_back(std::move(expression));
  }
  return Value(std::move(expressions));
}

// x + c1 + c2 + ... as the TeX parser nests it: Add(Add(Add(x, c1), c2), ...).
Value make_chain(std::int64_t terms) {
  Value chain(Object{{"name", "x"}, {"op", "FreeVariable"}});
  for (std::int64_t i = 0; i < terms; ++i) {
    Array args;
    args.push_back(std::move(chain));
    args.push_back(Value(Object{{"op", "Constant"}, {"value", static_cast<double>(i)}}));
    chain = node("Add", std::move(args));
  }
  return chain;
}

void BM_Canonicalize(benchmark::State& state) {
  Value document = make_document(static_cast<std::size_t>(state.range(0)));
  std::size_t size = quorlin::json::to_compact(document).size();
  for (auto _ : state) {
    Value canonical = quorlin::canonical::canonicalize(document);
    benchmark::DoNotOptimize(canonical);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_SemanticHash(benchmark::State& state) {
  Value document = make_document(static_cast<std::size_t>(state.range(0)));
  std::size_t size = quorlin::json::to_compact(document).size();
  for (auto _ : state) {
    std::string hash = quorlin::canonical::semantic_hash(document);
    benchmark::DoNotOptimize(hash);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_ToTex(benchmark::State& state) {
  Value document = make_document(static_cast<std::size_t>(state.range(0)));
  std::size_t size = quorlin::json::to_compact(document).size();
  for (auto _ : state) {
    for (const Value& expression : document.as_array()) {
      std::string tex = quorlin::render::to_tex(expression);
      benchmark::DoNotOptimize(tex);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Canonicalizes a value of state.range(0) terms, counting terms per second.
void canonicalize_terms(benchmark::State& state, const Value& value) {
  for (auto _ : state) {
    Value canonical = quorlin::canonical::canonicalize(value);
    benchmark::DoNotOptimize(canonical);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Each level sorts an operand that holds the whole chain below it.
void BM_CanonicalizeDeepChain(benchmark::State& state) { canonicalize_terms(state, make_chain(state.range(0))); }

void BM_ToTexDeepChain(benchmark::State& state) {
  Value chain = make_chain(state.range(0));
  for (auto _ : state) {
    std::string tex = quorlin::render::to_tex(chain);
    benchmark::DoNotOptimize(tex);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A sum of `terms` operands, each a product of a free variable and a
// constant, in an order the canonical form must change.
Value make_wide_sum(std::int64_t terms) {
  std::mt19937_64 random(11);
  static const char* const kNames[] = {"x", "y", "theta", "alpha_1", "n", "sigma"};
  Array operands;
  for (std::int64_t i = 0; i < terms; ++i) {
    Array factors;
    factors.push_back(Value(Object{{"op", "Constant"}, {"value", static_cast<std::uint64_t>(random() % 100000)}}));
    factors.push_back(Value(Object{{"name", kNames[random() % 6]}, {"op", "FreeVariable"}}));
    operands.push_back(node("Multiply", std::move(factors)));
  }
  return node("Add", std::move(operands));
}

// The hash road on a wide commutative sum: sorting the operands should cost
// about n log n comparisons of texts written once each. The counter
// "vs_sha256" is the time over that of SHA-256 alone on the canonical text.
void BM_SemanticHashWideSum(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Value sum = make_wide_sum(state.range(0));
  const std::string canonical_text = quorlin::json::to_compact(quorlin::canonical::canonicalize(sum));
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    std::string hash = quorlin::canonical::semantic_hash(sum);
    benchmark::DoNotOptimize(hash);
  }
  const double per_hash = std::chrono::duration<double>(Clock::now() - start).count() /
                          static_cast<double>(state.iterations());
  const Clock::time_point digest_start = Clock::now();
  constexpr int kDigests = 10;
  for (int i = 0; i < kDigests; ++i) {
    std::string digest = quorlin::digest::sha256_hex(canonical_text);
    benchmark::DoNotOptimize(digest);
  }
  const double per_digest = std::chrono::duration<double>(Clock::now() - digest_start).count() / kDigests;
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["vs_sha256"] = per_hash / per_digest;
}

// The whole hash road from text: read the IR, canonicalize it, write its
// compact text and digest it. The counter "vs_floor" is the road's time over
// that of the least any digest of the text costs: reading it, writing the
// value read as compact text and digesting that, timed alongside in the same
// iterations. The road's time is the benchmark's time.
void BM_HashRoad(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string text = quorlin::json::to_compact(make_document(static_cast<std::size_t>(state.range(0))));
  const auto seconds_since = [](Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  double road = 0.0;
  double floor = 0.0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    {
      std::string hash = quorlin::canonical::semantic_hash(quorlin::json::parse(text));
      benchmark::DoNotOptimize(hash);
    }
    const double road_time = seconds_since(start);
    road += road_time;
    state.SetIterationTime(road_time);
    start = Clock::now();
    {
      std::string hash = quorlin::digest::sha256_hex(quorlin::json::to_compact(quorlin::json::parse(text)));
      benchmark::DoNotOptimize(hash);
    }
    floor += seconds_since(start);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["vs_floor"] = road / floor;
}

void BM_CanonicalizeWideSum(benchmark::State& state) { canonicalize_terms(state, make_wide_sum(state.range(0))); }

BENCHMARK(BM_Canonicalize)->Arg(40'000)->Arg(400'000)->Arg(4'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SemanticHash)->Arg(40'000)->Arg(400'000)->Arg(4'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToTex)->Arg(40'000)->Arg(400'000)->Arg(4'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanonicalizeDeepChain)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SemanticHashWideSum)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanonicalizeWideSum)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashRoad)
    ->Arg(40'000)
    ->Arg(400'000)
    ->Arg(4'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToTexDeepChain)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
