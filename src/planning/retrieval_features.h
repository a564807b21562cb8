// Retrieval features of IR expressions: what generation planning ranks the
// contracts of a provider registry by before it tries any unification.
//
// `features` tells which operations an expression uses, which functions it
// calls, which mathematical motifs it shows, how wide its widest indexed value
// is and how many binders it holds, and lists every operation node with the
// path to it. `generalized` renames variables to positional names so that a
// contract pattern and a candidate can match although their authors chose
// different names. `factor_multiplication_equivalent` recognises a sum of two
// products sharing a factor as the factored product.
//
// All of them accept any JSON value and never fail: whatever lacks the
// expected shape contributes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace quorlin::planning {

struct Features {
  // The "op" text of every operation node (an object whose "op" is a string).
  std::set<std::string> ops;
  // The "name" of every FunctionCall, in full Unicode lowercase.
  std::set<std::string> function_names;
  // Motif words derived from the two sets above (see motif_words).
  std::set<std::string> motifs;
  // The most "indices" of any IndexedValue; 0 when there is none.
  std::uint64_t max_indices = 0;
  // Operation nodes with a member "bound_index", whatever its value.
  std::uint64_t binder_count = 0;

  friend bool operator==(const Features&, const Features&) = default;
};

// One operation node: the member names and array positions leading from the
// walked root to it (empty for the root), and a copy of it.
struct Occurrence {
  json::Array path;
  json::Value node;
};

struct FeaturesAndOccurrences {
  Features features;
  // Pre-order: a node before its descendants, members in ascending name
  // order, array elements in position order.
  std::vector<Occurrence> occurrences;
};

FeaturesAndOccurrences features(const json::Value& expression);

// The features alone, without copying any node.
Features features_only(const json::Value& expression);

// The walk behind `features`: records every operation node at or below
// `value`, whose path from the root is `path` (restored on return), and adds
// its ops, function names, widest index and binders to `found`. Motifs are
// derived afterwards, from the whole walk.
void visit(const json::Value& value, json::Array& path, std::vector<Occurrence>& occurrences, Features& found);

// What one operation node adds to the features by itself, apart from its op
// and from its descendants.
struct OwnFeatures {
  const json::String* function_name = nullptr;  // a FunctionCall's "name" as written
  std::uint64_t indices = 0;                    // an IndexedValue's "indices" count
  bool binds = false;                           // has a member "bound_index"
};
OwnFeatures own_features(const json::Object& node, std::string_view op);

// The motif words that the operations and lowercase function names of an
// expression show, besides the function names themselves (every call of a
// function is a motif of its own name). `has_op` and `has_function` answer
// membership; the words may repeat.
template <class HasOp, class HasFunction>
std::vector<std::string_view> motif_words(HasOp has_op, HasFunction has_function);

// A copy of the value with positional names: free and indexed variable names
// become "$v0", "$v1", ... by first appearance over the whole value, and the
// index of a FiniteSum, FiniteProduct or InfiniteSeries becomes "$i{d}", d
// being the number of such binders enclosing it, wherever it is used below
// that binder. Numbering by nesting depth keeps a shadowing binder and a
// binder inside it apart, so two different indices never share a name.
json::Value generalized(const json::Value& value);

// The common factor and the two terms of a sum or product shape, each a part
// of the argument.
struct FactorTerms {
  const json::Value* factor;
  const json::Value* first;
  const json::Value* second;
};

// a·b + c·d as (a, b, d) when a ≡ c, else as (b, a, c) when b ≡ d; the crossed
// pairings are not tried.
std::optional<FactorTerms> parts(const json::Value& value);
// q·(x + y) as (q, x, y), or (x + y)·r as (r, x, y) when r is a node with an
// "args" array and an "op".
std::optional<FactorTerms> factored(const json::Value& value);

// Whether one side is the sum of two products sharing a factor and the other
// the factored product: a·b + a·d against a·(b + d) or a·(d + b), and b·a + d·a
// against a·(b + d). Terms are compared in canonical form with their free
// names kept (bound names renumbered), so x·y + z·w is not p·(q + r).
bool factor_multiplication_equivalent(const json::Value& expression, const json::Value& pattern);

// ---------------------------------------------------------------------------
// Implementation of the template above.

namespace motif {
inline constexpr std::string_view kExp = "exp";
inline constexpr std::string_view kFactorial = "factorial";
}  // namespace motif

template <class HasOp, class HasFunction>
std::vector<std::string_view> motif_words(HasOp has_op, HasFunction has_function) {
  struct OpMotif {
    std::string_view op;
    std::string_view motif;
  };
  static constexpr OpMotif kOpMotifs[] = {
      {"FiniteSum", "finite_sum"}, {"InfiniteSeries", "series"}, {"Integral", "integral"},
      {"Factorial", "factorial"},  {"Derivative", "derivative"}, {"Transpose", "transpose"},
      {"MatMul", "matmul"},        {"Convolution", "convolution"}, {"Multiply", "multiply"},
      {"Divide", "divide"},        {"Add", "add"},               {"Power", "power"},
  };
  std::vector<std::string_view> words;
  for (const OpMotif& row : kOpMotifs) {
    if (has_op(row.op)) words.push_back(row.motif);
  }
  const bool exp = has_function(motif::kExp);
  const bool finite_sum = has_op("FiniteSum");
  if (exp && finite_sum) words.insert(words.end(), {"complex_exponential", "fourier"});
  if (has_op("Factorial") || has_function(motif::kFactorial)) words.insert(words.end(), {"factorial", "series"});
  if (has_op("Integral") && exp) words.insert(words.end(), {"transform", "laplace"});
  if (finite_sum && has_op("Multiply")) words.insert(words.end(), {"weighted_sum", "indexed_multiplication"});
  return words;
}

}  // namespace quorlin::planning
