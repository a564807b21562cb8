// SELECT_MINIMAL_REPRODUCER: one debugger finding as the smallest
// self-contained statement of its divergence, named by its content.
#pragma once

#include "json/value.h"

namespace quorlin::debugger {

// Reads the request's "finding". When its "expected" or "actual" is null or
// absent the answer is {"reason": "SEMANTIC_DEPENDENCY_UNKNOWN", "status":
// "MINIMAL_REPRODUCER_UNRESOLVED"}; otherwise the reproducer with both sides,
// the divergence type, the finding's spans and id, and "reproducer_id" over
// [expected, actual, type or null], so the same divergence found at different
// places gets one identifier. Never fails.
json::Value select_minimal_reproducer(const json::Value& request);

}  // namespace quorlin::debugger
