// Applying one knowledge entry once, at every place of an expression.
#pragma once

#include "json/value.h"

namespace quorlin::legacy_knowledge {

// Every expression that one rewrite by the entry makes of `node`: its "lhs"
// to "rhs" unless "forward_enabled" is false, and its "rhs" to "lhs" when
// "reverse_enabled" is true. Every place is tried, the root first and then
// depth first, every member value counting as a place ("op" texts included);
// a rewrite that gives back the place unchanged counts for nothing. The
// answer is the array of distinct results in ascending order of their compact
// text.
//
// Fails with InvalidSemanticDocument "KNOWLEDGE_PATTERN_BINDING_MISSING"
// when the produced side names a variable the matched side did not bind, and
// refuses what would not fit the library's limits, before building it:
// "KNOWLEDGE_RESULT_TOO_DEEP" for an answer nesting deeper than 126 levels,
// and the result-budget refusal of "knowledge application" for one building
// more than the budget's JSON values and text bytes.
json::Value apply_once(const json::Value& entry, const json::Value& node);

}  // namespace quorlin::legacy_knowledge
