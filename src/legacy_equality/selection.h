// The orderings and filters of an equality-saturation run over lists the
// request carries: the cheapest extracted candidate, the rewrite rules and
// rule packs that may run, and the conditions of a rule that the known facts
// do not establish. Every sort is stable and ascending; texts compare byte by
// byte, a proper prefix first; kept elements are answered as given.
#pragma once

#include "json/value.h"

namespace quorlin::legacy_equality {

// A copy of the "expression" of the first of the request's "candidates" by
// (cost, size, expression_id): "cost" when a signed 64-bit JSON integer, else
// 0; size the byte length of the expression's compact text (4, "null", when
// absent); expression_id when a text, else "". Null when there is no candidate
// or the first one has no expression.
json::Value extract(const json::Value& request);

// The "rules" whose "rule_id" (a text, else "") is among the texts of
// "authorized", whose "relation_kind" is one of the exact kinds "EXACT",
// "ALGEBRAIC_EQUIVALENCE", "EXACT_UNDER_ASSUMPTIONS" and
// "IDENTITY_UNDER_ASSUMPTIONS", and that "eligible" lists unless it lists no
// text; ordered by (cost, priority, rule_id), "cost" and "priority" signed
// 64-bit JSON integers defaulting to 1 and 100.
json::Value select_rules(const json::Value& request);

// The "packs" one of whose "motifs" texts is among the request's "motifs", or
// else one of whose "rule_ids" texts is among its "useful_rewrites"; ordered
// by "pack_id" (a text, else "").
json::Value select_packs(const json::Value& request);

// {"missing": the texts of the request rule's "preconditions",
// "domain_constraints", "type_constraints", "shape_constraints" and
// "assumptions", in this order and duplicates kept, that no fact of "facts"
// establishes for the subject "global"}.
json::Value missing_conditions(const json::Value& request);

}  // namespace quorlin::legacy_equality
