// The LEGACY_INTERVAL kernel operation: interval records passed from one
// request to the next, and the actions that build, combine and compute with
// them.
#pragma once

#include "json/value.h"

namespace quorlin::legacy_interval {

// LEGACY_INTERVAL. "action" names one of the nineteen interval actions and the
// request's other members are that action's operands. An action outside the
// list (or a missing or non-text one, read as the empty text) throws
// InvalidSemanticDocument "UNSUPPORTED_LEGACY_INTERVAL_ACTION:{action}"; an
// answer that would nest deeper than a response may carry is refused with
// InvalidSemanticDocument "interval result nests deeper than 126 levels".
json::Value legacy_interval_operation(const json::Value& request);

}  // namespace quorlin::legacy_interval
