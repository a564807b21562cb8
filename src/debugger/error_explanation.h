// What explains an unproven error tolerance: the output's error components
// ranked by the size of their bounds, and the divisions of its formula, where
// an upstream absolute error is multiplied by the reciprocal of the
// denominator.
#pragma once

#include "json/limits.h"
#include "json/value.h"

namespace quorlin::debugger {

// One {"component_id", "magnitude", "proof_status", "rank",
// "semantic_cause_id", "source"} per element of `components` (an array; any
// other value counts as no components). The magnitude is the absolute value of
// "/bound/symmetric_bound", a number or an object's number "value", as a
// double; components with a magnitude come first, larger first, and the sort
// is stable. Every component is listed.
json::Array error_contributions(const json::Value& components, json::ResultBudget& budget);

// One {"amplification_factor", "explanation", "expression_path", "operation",
// "source"} per "Divide" node anywhere in `formula`, a division before the
// divisions inside it and members in ascending byte order. The factor is
// 1/|d| for a Constant denominator d other than 0, null otherwise or when it
// is not finite; the source is the node's first recorded span.
json::Array amplification_points(const json::Value& formula, json::ResultBudget& budget);

}  // namespace quorlin::debugger
