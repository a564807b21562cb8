// LEGACY_EXPRESSION: exact normalization and comparison of expression
// documents (exact_normalization.h) and the choice of one approximation rule
// by a selection profile (transformation_selection.h).
#pragma once

#include "json/value.h"

namespace quorlin::legacy_expression {

// LEGACY_EXPRESSION. "action" selects:
//   "NORMALIZE_EXACT": the normalization result of "expression";
//   "COMPARE_EXACT": {"human", "implementation", "match", "status"}, the
//     normalization results of "right" and "left" and whether their
//     canonical expressions are equal;
//   "SELECT_TRANSFORMATION": the selection over "rules".
// Throws InvalidSemanticDocument "EXPRESSION_REQUIRED",
// "LEFT_EXPRESSION_REQUIRED" or "RIGHT_EXPRESSION_REQUIRED" for a missing
// member (null counts as present), the failures of the two modules, and
// "UNSUPPORTED_LEGACY_EXPRESSION_ACTION:{action}" (empty when not a string)
// for any other action. The kernel refuses an answer that would not read back
// ("expression result nests deeper than 126 levels"): normalization can deepen
// outputs, and candidates copy the rules' cost figures one level deeper.
json::Value legacy_expression_operation(const json::Value& request);

}  // namespace quorlin::legacy_expression
