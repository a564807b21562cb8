// Exact normalization of expression documents: three rules that never change
// what an expression means (binder renaming, the finite-sum form of an
// additive left-to-right reduction, dropping neutral operands), applied
// bottom-up, with a trace of every rule that fired.
#pragma once

#include <string_view>

#include "json/value.h"

namespace quorlin::legacy_expression {

// The statuses of a normalization: no rule fired, or some did.
inline constexpr std::string_view kExactCanonicalMatch = "EXACT_CANONICAL_MATCH";
inline constexpr std::string_view kEquivalentByExactTransformations = "EQUIVALENT_BY_EXACT_TRANSFORMATIONS";

// The normalization of a document's "outputs" (any JSON value; the
// document's other members are ignored):
//   {"canonical_expression": {"outputs", "schema_version": "0.1"},
//    "canonical_expression_id": "canonical-expression-" + 16 hex digits,
//    "rewrite_trace": [...],
//    "status": "EXACT_CANONICAL_MATCH" (no rule fired) or
//              "EQUIVALENT_BY_EXACT_TRANSFORMATIONS"}.
//
// Every object loses its source-location members. Binders are renamed by
// ir::PositionalRenaming: "Map", "Scan", "FoldLeft", "FiniteSum" and
// "TransformReduce" with a string "bound_index" are named "_i{n}", n being
// the number of binders enclosing them, and each "BoundVariable" takes the
// new name of the nearest enclosing binding of its name; a name bound by a
// node that keeps its names (any other node with a string "bound_index", the
// integrals, "Limit", "Derivative", "Lambda"), or bound by nothing, keeps its
// spelling, with one more leading "_" when it begins with one, untraced.
// A binding is in force in its node's members but those read in the scope
// around the node (ir::read_outside_binder_scope: bounds, index domains, a
// limit's target, the value a fold or reduction starts from).
// An additive left-to-right "TransformReduce" becomes a "FiniteSum" (added
// to its initial value unless that is the constant 0 or 0.0), and the
// constants 0 and 0.0 leave the operands of "Add", 1 and 1.0 those of
// "Multiply"; a sum or product left with one operand is that operand.
//
// The outputs may come out deeper than they went in (each finite-sum wrapper
// adds two levels), up to three times as deep. Throws
// InvalidSemanticDocument "EXPRESSION_OUTPUTS_REQUIRED" when the document is
// not an object with "outputs".
json::Value normalize_exact(const json::Value& document);

// A deep copy in which every object lists its members in ascending byte
// order of their names; arrays keep their order.
json::Value sorted(const json::Value& value);

}  // namespace quorlin::legacy_expression
