// LOGIC: builds and analyses the logic nodes of the IR (logic_nodes.h).
#pragma once

#include <string_view>
#include <vector>

#include "json/value.h"

namespace quorlin::logic {

// "action" selects (every failure is InvalidSemanticDocument with the text
// given; "LOGIC_FIELD_REQUIRED:{member}" for a required member that is
// absent, null counting as present):
// - "SELECT": the Select node over "condition" with "then" and "otherwise"
//   (all required, read in that order; a member "else" is not read) and a
//   text "source_form" copied when given. Inputs are copied, not brought to
//   the canonical form.
// - "PREDICATE": the Predicate node over "expression" (required), its
//   codomain "domain" when a text.
// - "PIECEWISE": {"cases": [{"expression", "predicate"}], "op": "Piecewise"}
//   from "cases" (required; "PIECEWISE_CASES_MUST_BE_ARRAY",
//   "PIECEWISE_REQUIRES_CASE"; each case an object with "condition" and
//   "expression", other members dropped), with "otherwise" when present and
//   not null.
// - "INDICATOR": {"false_value", "op": "Indicator", "predicate",
//   "true_value"} over "condition" (required), the values 1 and 0 when
//   absent.
// - "CANONICALIZE": the canonical form of "node" (required).
// - "SELECT_BRANCH": {"branch": "then" or "else"} for a boolean "condition"
//   (required; "LOGIC_CONDITION_MUST_BE_BOOLEAN").
// - "ANALYZE_DOMAINS": the branches of the canonical form of "node"
//   (required), each with what it assumes: status "BRANCH_DOMAINS_PRESERVED"
//   for a Piecewise or Select node, else "NOT_PIECEWISE" with no branches.
// - "EVALUATE_BOOLEAN": {"value"} of "operator" (required; a non-text counts
//   as "") over "values" (bool_values), the values read first;
//   "PREDICATE_VALUE_REQUIRED" for "Predicate" over none,
//   "UNSUPPORTED_LOGIC_OPERATION:{operator}" for an unknown operator or a
//   count it does not take.
// A request without "action" fails with "LOGIC_FIELD_REQUIRED:action"; any
// other action with "UNSUPPORTED_LOGIC_ACTION:{action}" (nothing after the
// colon when it is no text).
//
// CANONICALIZE and ANALYZE_DOMAINS count before they build and spend from
// one result budget ("result budget exceeded: logic canonicalization builds
// more than 2097152 JSON values and text bytes"): what the canonical form's
// conversions add to the node (canonical_units), and the whole
// ANALYZE_DOMAINS answer. The kernel refuses every answer deeper than 126
// levels ("logic result nests deeper than 126 levels"), so every response
// reads back.
json::Value logic_operation(const json::Value& request);

// The booleans of the request's "values", in order. Fails with
// "LOGIC_FIELD_REQUIRED:values" when absent, "LOGIC_VALUES_MUST_BE_ARRAY"
// when no array, "LOGIC_VALUE_MUST_BE_BOOLEAN" at the first element that is
// no boolean.
std::vector<bool> bool_values(const json::Value& request);

}  // namespace quorlin::logic
