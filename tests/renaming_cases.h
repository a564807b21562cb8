// Expressions that positional binder renaming must keep apart or bring
// together, shared by the two operations that rename binders "_i{n}"
// (LEGACY_EXPRESSION's exact normalization, LEGACY_TRANSFORMATIONS'
// "alpha_rename"): IR nodes as compact JSON texts.
#pragma once

#include <string>
#include <vector>

namespace quorlin::testing {

// Σ_outer ∏_{_i0} (reference · _i0): the product binds "_i0" without being
// renamed.
inline std::string product_in_sum(const std::string& outer, const std::string& reference) {
  return R"({"op":"FiniteSum","bound_index":")" + outer +
         R"(","body":{"op":"FiniteProduct","bound_index":"_i0","body":{"op":"Multiply","args":[)"
         R"({"op":"BoundVariable","name":")" +
         reference + R"("},{"op":"BoundVariable","name":"_i0"}]}}})";
}

// Σ_outer (reference · unbound), `unbound` bound by nothing.
inline std::string unbound_in_sum(const std::string& outer, const std::string& reference,
                                  const std::string& unbound) {
  return R"({"op":"FiniteSum","bound_index":")" + outer + R"(","body":{"op":"Multiply","args":[)"
         R"({"op":"BoundVariable","name":")" +
         reference + R"("},{"op":"BoundVariable","name":")" + unbound + R"("}]}})";
}

// Σ_outer Σ_{k=1}^∞ reference: the series binds "k" without being renamed.
inline std::string series_in_sum(const std::string& outer, const std::string& reference) {
  return R"({"op":"FiniteSum","bound_index":")" + outer +
         R"(","body":{"op":"InfiniteSeries","bound_index":"k","body":{"op":"BoundVariable","name":")" + reference +
         R"("}}})";
}

// Two expressions and whether they are the same up to the names of the
// binders that renaming renames.
struct RenamingPair {
  std::string left, right;
  bool equivalent;
};

inline std::vector<RenamingPair> renaming_pairs() {
  return {
      // A reference to the outer sum against one to the product's "_i0".
      {product_in_sum("k", "k"), product_in_sum("k", "_i0"), false},
      {product_in_sum("k", "k"), product_in_sum("j", "j"), true},
      {product_in_sum("k", "_i0"), product_in_sum("j", "_i0"), true},
      // An unbound "_i0" against the sum's own variable, and against "__i0".
      {unbound_in_sum("k", "k", "_i0"), unbound_in_sum("k", "k", "k"), false},
      {unbound_in_sum("k", "k", "_i0"), unbound_in_sum("j", "j", "_i0"), true},
      {unbound_in_sum("k", "k", "_i0"), unbound_in_sum("k", "k", "__i0"), false},
      // The series' own k against the outer sum's variable.
      {series_in_sum("k", "k"), series_in_sum("j", "j"), false},
      {series_in_sum("k", "k"), series_in_sum("j", "k"), true},
  };
}

}  // namespace quorlin::testing
