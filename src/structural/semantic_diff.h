// Semantic diff: whether two IR values mean the same after canonicalization
// and, when they do not, every place where their canonical forms differ.
#pragma once

#include "json/value.h"

namespace quorlin::kernel {

// {"changes": [...], "status": "SEMANTICALLY_EQUAL" | "SEMANTIC_DIVERGENCE"}.
// Each change is {"after", "before", "path"}: the right and left canonical
// values at the path, null where a side has nothing there. Paths name object
// members only ("" for the whole value, "/value", "/body/name", ...); lists are
// compared whole, so a difference inside one is reported at the list's path.
// Changes come depth first, members in ascending key order. Recursion follows
// the object nesting of the canonical forms. Fails only when the changes would
// pass the result budget (json/limits.h).
json::Value semantic_diff(const json::Value& left, const json::Value& right);

}  // namespace quorlin::kernel
