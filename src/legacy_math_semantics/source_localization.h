// Where a semantic node came from: the source spans its origins name, and
// the merge of several groups of origins into one list.
#pragma once

#include "json/value.h"

namespace quorlin::legacy_math_semantics {

// {"origins", "semantic_path", "source_spans", "status"}: the origins and
// path as given (the empty list when either is no array) and the non-null
// "span" of every origin object that has one, in order, none merged or
// invented. The status is "EXACT_SOURCE_SPAN" for one span,
// "SOURCE_SPAN_SET" for several (equal ones included), and without a span
// "CORRECT_SEMANTIC_NODE_SOURCE_UNRESOLVED" when the path is not empty,
// else "LOCALIZATION_UNRESOLVED". Refuses only copies that would nest deeper
// than 126 levels.
json::Value localize(const json::Value* origins, const json::Value* path);

// Every distinct element of the groups that are arrays, once, at the place of
// its first occurrence, under JSON equality (value_set.h); the empty array
// when `groups` is no array. O(n log n) in the number of elements.
json::Value merge_origins(const json::Value* groups);

}  // namespace quorlin::legacy_math_semantics
