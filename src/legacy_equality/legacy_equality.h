// LEGACY_EQUALITY: the small decisions of an equality-saturation run whose
// loop the caller drives, over facts and lists the request carries.
#pragma once

#include "json/value.h"

namespace quorlin::legacy_equality {

// "action" selects:
// - "EXTRACT", "RULES_SELECT", "PACK_SELECT", "FACT_MISSING": see selection.h.
// - "FACT_ASSERT": the request's "fact" (null when absent) asserted onto its
//   "facts" and "conflicts".
// - "FACT_MERGE": every element of "other_facts" asserted in order onto them.
// - "UNION_VALIDATE": every element of "left_facts", then of "right_facts",
//   asserted onto an empty state.
//   These three answer {"accepted", "conflicts", "facts"}; "accepted" is the
//   assertion's result for FACT_ASSERT, and for the other two true only when
//   every assertion held and no conflict is listed.
// - "FACT_KNOWS": {"knows": whether "facts" establish "statement" (a text,
//   else "") for "subject" (a text, else "global")}.
// - "RELATION_VALIDATE": {"accepted": whether "relation_kind" is one of the
//   non-exact relation kinds, "relation_kind": it, or "" when no text}.
// - "SATURATION_STATUS": {"diagnostics", "status"} of a finished run from its
//   flags "exhausted" and "changed" and its counters "iterations",
//   "iteration_limit", "blocked_count" and "trace_count".
// Throws InvalidSemanticDocument "UNSUPPORTED_LEGACY_EQUALITY_ACTION:{action}"
// (nothing after the colon when "action" is no text). A fact answer that
// would nest deeper than 126 levels fails with
// "LEGACY_EQUALITY_RESULT_TOO_DEEP", one whose conflicts repeat stored values
// past the result budget with its refusal.
json::Value legacy_equality_operation(const json::Value& request);

}  // namespace quorlin::legacy_equality
