// Quotient normalization and structural isomorphism on balanced IR trees of
// 10^3 to 10^5 nodes. The trees mix commutative and associative operations,
// ordered ones, sums that bind an index, typed symbols and source spans; the
// right side of each comparison is a renamed, reordered and respanned copy,
// so the comparison walks the whole tree before it answers.
//
// Both walks should cost about n log n: the tree is log n deep, and every
// node's path and every comparison of sibling operands is at most that long.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "error/error.h"
#include "structural/isomorphism.h"
#include "structural/quotient.h"

namespace {

using quorlin::json::Array;
using quorlin::json::Member;
using quorlin::json::Object;
using quorlin::json::Value;
using quorlin::structural::IsomorphismStatus;
using quorlin::structural::StructuralFacts;

constexpr int kSymbols = 16;

std::string symbol(int number) {
  std::string digits = std::to_string(number);
  return "s" + std::string(4 - digits.size(), '0') + digits;
}

// An object from members given in ascending key order, moved in rather than
// copied (an initializer list would copy every subtree at every level).
Value object(quorlin::json::Members members) { return Object::from_unsorted(std::move(members)); }

Value pair_of(Value first, Value second) {
  Array array;
  array.push_back(std::move(first));
  array.push_back(std::move(second));
  return array;
}

// A pair of trees: the left one, and its disguise on the right.
struct TreePair {
  Value left;
  Value right;
  bool binds = false;  // whether a binder sits anywhere inside
};

class BalancedTrees {
 public:
  explicit BalancedTrees(std::uint64_t seed) : random_(seed) {
    // Left symbol 10k becomes 10k + d on the right: one-to-one and keeping
    // the symbols' order, so sorted operands stay aligned.
    for (int k = 0; k < kSymbols; ++k) renamed_[k] = 10 * k + static_cast<int>(random_() % 10);
  }

  // Exactly `nodes` IR nodes.
  TreePair build(std::int64_t nodes, int depth) {
    if (nodes <= 1) return leaf();
    if (depth % 6 == 3 && nodes > 2) {
      // A sum over its own index, wrapping the rest of the subtree.
      std::string index = "i" + std::to_string(depth);
      scope_.push_back(index);
      TreePair body = build(nodes - 1, depth + 1);
      scope_.pop_back();
      return {sum(index, std::move(body.left), false), sum(index, std::move(body.right), true), true};
    }
    std::int64_t first = (nodes - 1) / 2;
    TreePair a = build(first, depth + 1);
    TreePair b = build(nodes - 1 - first, depth + 1);
    const char* op = kOperations[random_() % 3];
    bool binds = a.binds || b.binds;
    Value left = apply(op, pair_of(std::move(a.left), std::move(b.left)), true);
    // Operands of a commutative node swap sides unless both hold binders
    // (the positional names would then change order).
    bool swap = std::string_view(op) != "Subtract" && !(a.binds && b.binds);
    Value right = swap ? apply(op, pair_of(std::move(b.right), std::move(a.right)), false)
                       : apply(op, pair_of(std::move(a.right), std::move(b.right)), false);
    return {std::move(left), std::move(right), binds};
  }

  StructuralFacts facts() const {
    StructuralFacts facts;
    facts.commutative_operators = {"Add", "Multiply"};
    facts.associative_operators = {"Add"};
    for (int k = 0; k < kSymbols; ++k) {
      Value type = Object{{"dtype", k % 2 ? "f64" : "i64"}};
      facts.symbol_types[symbol(10 * k)] = type;
      facts.symbol_types[symbol(renamed_[k])] = type;
    }
    return facts;
  }

 private:
  static constexpr const char* kOperations[] = {"Add", "Multiply", "Subtract"};

  TreePair leaf() {
    std::uint64_t choice = random_() % 4;
    if (choice == 0 && !scope_.empty()) {
      return {Object{{"name", scope_.back()}, {"op", "BoundVariable"}},
              Object{{"name", "j" + scope_.back()}, {"op", "BoundVariable"}}, false};
    }
    if (choice <= 1) {
      Value value = static_cast<std::int64_t>(random_() % 100);
      return {Object{{"op", "Constant"}, {"value", value}},
              Object{{"op", "Constant"}, {"value", value.as_number().to_double()}}, false};
    }
    int k = static_cast<int>(random_() % kSymbols);
    return {Object{{"name", symbol(10 * k)}, {"op", "FreeVariable"}},
            Object{{"name", symbol(renamed_[k])},
                   {"op", "FreeVariable"},
                   {"source_span", Object{{"line", k}}}},
            false};
  }

  static Value apply(const char* op, Value args, bool spanned) {
    quorlin::json::Members members;
    members.push_back({"args", std::move(args)});
    members.push_back({"op", op});
    if (spanned) members.push_back({"source_span", Object{{"column", 2}, {"line", 1}}});
    return object(std::move(members));
  }

  static Value sum(const std::string& index, Value body, bool renamed) {
    quorlin::json::Members members;
    members.push_back({"body", std::move(body)});
    members.push_back({"bound_index", renamed ? "j" + index : index});
    members.push_back({"index_domain", Object{{"lower", 0}, {"upper_exclusive", 8}}});
    members.push_back({"op", "FiniteSum"});
    return object(std::move(members));
  }

  std::mt19937_64 random_;
  int renamed_[kSymbols] = {};
  std::vector<std::string> scope_;
};

// Whether one call answers: a row whose answer would pass the result budget
// stops with the library's refusal rather than ending the program.
template <typename Call>
bool answers(benchmark::State& state, const Call& call) {
  try {
    call();
    return true;
  } catch (const quorlin::QuorlinError& error) {
    state.SkipWithError(error.display().c_str());
    return false;
  }
}

void BM_QuotientNormalize(benchmark::State& state) {
  BalancedTrees trees(11);
  TreePair pair = trees.build(state.range(0), 0);
  StructuralFacts facts = trees.facts();
  if (!answers(state, [&] { return quorlin::structural::quotient_normalize(pair.left, facts); })) return;
  for (auto _ : state) {
    auto result = quorlin::structural::quotient_normalize(pair.left, facts);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StructuralIsomorphism(benchmark::State& state) {
  BalancedTrees trees(11);
  TreePair pair = trees.build(state.range(0), 0);
  StructuralFacts facts = trees.facts();
  quorlin::structural::StructuralIsomorphismResult check;
  if (!answers(state, [&] { check = quorlin::structural::structural_isomorphism(pair.left, pair.right, facts); })) {
    return;
  }
  if (check.status != IsomorphismStatus::StructurallyIsomorphicUnderFacts) {
    state.SkipWithError("the disguised copy is not isomorphic");
    return;
  }
  for (auto _ : state) {
    auto result = quorlin::structural::structural_isomorphism(pair.left, pair.right, facts);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The yardstick: a deep copy and an equality test of the same tree, linear
// work whose growth shows what the memory hierarchy alone adds from one size
// to the next.
void BM_CopyAndCompare(benchmark::State& state) {
  BalancedTrees trees(11);
  TreePair pair = trees.build(state.range(0), 0);
  for (auto _ : state) {
    Value copy = pair.left;
    bool equal = copy == pair.left;
    benchmark::DoNotOptimize(equal);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A chain of "Add" applications 60 deep, each with `width` operands of its
// own that sort after every operand below it. With "Add" associative and
// commutative, every level flattens everything beneath it and finds it
// already in order: the representative is one flat list and the witness lists
// no permutation, so the work should grow with the operands, not with the
// operands times the depth.
Value ordered_add_chain(int levels, int width) {
  Value inner;
  for (int level = levels - 1; level >= 0; --level) {
    Array operands;
    if (level + 1 < levels) operands.push_back(std::move(inner));
    for (int i = 0; i < width; ++i) operands.push_back(static_cast<std::int64_t>(199 - level));
    quorlin::json::Members members;
    members.push_back({"args", std::move(operands)});
    members.push_back({"op", "Add"});
    inner = object(std::move(members));
  }
  return inner;
}

void BM_QuotientNormalizeOrderedChain(benchmark::State& state) {
  constexpr int kLevels = 60;
  Value chain = ordered_add_chain(kLevels, static_cast<int>(state.range(0)));
  StructuralFacts facts;
  facts.commutative_operators = {"Add"};
  facts.associative_operators = {"Add"};
  for (auto _ : state) {
    auto result = quorlin::structural::quotient_normalize(chain, facts);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * kLevels * state.range(0));
}

BENCHMARK(BM_CopyAndCompare)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuotientNormalize)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StructuralIsomorphism)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuotientNormalizeOrderedChain)->Arg(10)->Arg(100)->Arg(1'000)->Unit(benchmark::kMillisecond);

}  // namespace
