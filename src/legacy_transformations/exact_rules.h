// Exact normalization rules applied to an expression document's outputs.
#pragma once

#include <string_view>

#include "json/value.h"

namespace quorlin::legacy_transformations {

// The expression document `expression` (null when absent) with its "outputs"
// rewritten by the exact rule `rule_id` in one walk, and its "expression_id"
// set to stable_id("expression", new outputs); other members are carried
// over, and a null document becomes {"expression_id", "outputs"}.
//
// Every object of the outputs is rebuilt without its provenance members
// ("source_spans", "source_node_ids", "original_index"), whatever the rule,
// before the rule looks at it. The rules, each turning a node into one that
// denotes the same value:
//   - "alpha_rename", by ir::PositionalRenaming: a binder ("Map", "Scan",
//     "FoldLeft", "FiniteSum" or "TransformReduce" with a text
//     "bound_index") is renamed "_i{d}", d the number of binders renamed
//     above it (siblings share d). Renaming follows scope: a "BoundVariable"
//     takes the new name of the nearest enclosing node that binds its name
//     in the member it lies in, and keeps its spelling when that node is one
//     the rule does not rename: any node with a text "bound_index"
//     ("FiniteProduct", "InfiniteSeries", ...) or an "Integral",
//     "DefiniteIntegral", "Limit", "Derivative" or "Lambda" with a text
//     "variable" or "bound_variable". A reference bound by no node
//     keeps its spelling too. A kept spelling that begins with "_", in the
//     reference and in the binding member alike, is written with one more
//     "_", so it never meets a renamed one. A node's variables are in force
//     in all its members but its bounds ("lower", "upper",
//     "upper_exclusive"), its "index_domain", a limit's "target" and a
//     reduction's "initial_value", which are read in the scope around the
//     node; they still lie at d + 1, as every member of a renamed binder.
//   - "neutral_element_elimination": after its operands, an "Add" loses its
//     operands equal to {"op": "Constant", "value": 0} or 0.0, a "Multiply"
//     those equal to 1 or 1.0 (nothing else may stand in the constant); a
//     single operand left replaces the node, otherwise "args" lists the rest.
//   - "finite_sum_normalization": after its operands, a "TransformReduce"
//     whose "reduction" is "Add" becomes a "FiniteSum" of its "bound_index",
//     "index_domain", "transform" (as "body") and "reduction_order" (default
//     "left_to_right"), added to its "initial_value" (null when absent) in an
//     "Add" unless that is the zero constant.
//   - "simple_commutative_normalization": after its operands, the "args" of
//     an "Add" or "Multiply" are sorted stably by their compact text.
//   - any other text: no rule; only provenance members are removed.
//
// Fails with InvalidSemanticDocument "APPLY_EXACT_EXPRESSION_INVALID" when
// the expression is neither an object nor null, and with
// "TRANSFORMATION_RESULT_TOO_DEEP" when the document would nest deeper than
// json::kMaxWrappedDepth levels (finite sums wrapped in "Add" nodes, or
// "args" given to an "Add" that had none).
json::Value apply_exact(const json::Value& expression, std::string_view rule_id);

}  // namespace quorlin::legacy_transformations
