// LEGACY_TRANSFORMATIONS: the stateless building blocks of a transformation
// audit, one per action; callers chain them.
#pragma once

#include "json/value.h"

namespace quorlin::legacy_transformations {

// LEGACY_TRANSFORMATIONS. "action" selects (an absent member reads as null):
//   "PATTERN_MATCH": {"bindings", "match"} of "pattern" against "value";
//   "TEMPLATE": "value" instantiated from "bindings" (an object; anything
//     else binds nothing);
//   "FIND_MATCHES": the match records of "pattern" in "value";
//   "REPLACE_PATH": "value" with the part at "path" replaced by
//     "replacement" (path_replacement.h);
//   "APPLY_EXACT": "expression" normalized by the exact rule "rule_id" (a
//     text, else the empty text) (exact_rules.h);
//   "APPLICATION": the rule application of "rule" from "source" to
//     "target", with "checks", "assumptions" and "provenance"
//     (application.h);
//   "HARD_CONSTRAINTS": the checks of "rule" against "transformation_set",
//     "theory" and "context" (hard_constraints.h);
//   "FINALIZE": the verdict of the whole request in its "mode"
//     (finalize.h);
//   "REWRITE_ONCE": the sorted distinct one-step rewrites of "node" by the
//     rule "rule_id" (a text, else the empty text) (rewrite.h);
//   "BOUNDED_REWRITE": the bounded rewrite search over the whole request
//     (bounded_search.h).
// Any other action, or none, throws InvalidSemanticDocument
// "UNSUPPORTED_LEGACY_TRANSFORMATIONS_ACTION:{action}" (nothing after the
// colon when "action" is absent or not a text).
json::Value legacy_transformations_operation(const json::Value& request);

}  // namespace quorlin::legacy_transformations
