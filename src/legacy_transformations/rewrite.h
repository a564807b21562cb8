// One-step rewrites: six built-in rules, each turning one IR node into an
// equal node, applied at every place of an expression.
//
//   - "euler_to_exponential": Add(cos(X), Multiply(I, sin(X))), the operands
//     of either sum and of the two-factor product in any order, I the
//     Constant "i" or "-i", becomes exp(Multiply(I, X)).
//   - "factor_multiplication": Add(Multiply(..F..), Multiply(..F..)), both
//     products holding a factor other than the first factor F of the first
//     product that the second one also holds, becomes Multiply(F, Add(P, Q)),
//     P (Q) the first (second) product's factors without its first F: a
//     single factor alone, several as a Multiply in their order.
//   - "exp_log_cancel_positive": exp(log(x), ...) becomes x (null for log()).
//     No sign condition is checked; a caller that needs x > 0 states it as
//     an assumption of the rule.
//   - "sum_constant_extraction": a FiniteSum whose body is a Multiply with a
//     factor K that does not mention the bound index and another factor
//     besides becomes Multiply(K, the sum with K taken out of its body), the
//     body's other factors standing alone or as a Multiply in their order.
//   - "factor_common_denominator": Add(a / d, b / d) becomes (a + b) / d.
//   - "distribute_multiplication": Multiply(A, Add(t...)) becomes
//     Add(Multiply(A, t)...), and Multiply(Add(s...), B) becomes
//     Add(Multiply(B, s)...); a product of two sums gives both, in that order.
//
// Results hold only the members shown, except the sum the constant leaves,
// which keeps all its other members. Equality of nodes is JSON equality.
#pragma once

#include <cstddef>
#include <string_view>

#include "json/value.h"

namespace quorlin::legacy_transformations {

// Receives the candidates of rewrite_once, one at a time, and bounds what
// they may cost before they are built.
class CandidateSink {
 public:
  // Called before a candidate is built, with a lower bound of its
  // json::result_units (and so of its compact text's length); false stops the
  // generation without building it.
  virtual bool admit(std::size_t units) = 0;
  // Takes a built candidate; false stops the generation.
  virtual bool take(json::Value candidate) = 0;

 protected:
  ~CandidateSink() = default;
};

// Whether `rule_id` names one of the six rules; any other id rewrites nothing.
bool is_rewrite_rule(std::string_view rule_id);

// Hands `sink` every expression that one application of the rule `rule_id`
// makes of `node`, at its root or at any part of it, in pre-order: a node's
// own rewrites before those of its parts, array elements in index order,
// object members in ascending key order. Each candidate is a copy of `node`
// with that one part replaced. Never fails on its own; a sink may throw.
void rewrite_once(const json::Value& node, std::string_view rule_id, CandidateSink& sink);

// Whether `value` is, or holds at any depth, an object whose "op" is
// "BoundVariable" and whose "name" is the text `name`.
bool mentions(const json::Value& value, std::string_view name);

// REWRITE_ONCE: the candidates of rewrite_once on `node`, sorted by their
// compact text (stable, ascending) with every element equal to the one before
// it removed. Fails with InvalidSemanticDocument
// "TRANSFORMATION_RESULT_TOO_DEEP" when a candidate would nest the answer
// deeper than json::kMaxWrappedDepth, and with the result-budget refusal of
// "one-step rewriting" when the candidates would cost more than the budget.
json::Value one_step_rewrites(const json::Value& node, std::string_view rule_id);

}  // namespace quorlin::legacy_transformations
