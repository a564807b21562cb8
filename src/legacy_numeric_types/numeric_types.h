// LEGACY_NUMERIC_TYPES: numeric types of executed values, selected by "action".
#pragma once

#include "json/value.h"

namespace quorlin::legacy_numeric_types {

// Seven actions: "PROMOTE", "BINARY_RESULT", "INFER_VALUE", "CALL_RESULT",
// "EXECUTION_TYPE", "BOOLEAN_RESULT", "ANALYSIS_SUMMARY". Throws
// InvalidSemanticDocument "UNSUPPORTED_LEGACY_NUMERIC_TYPES_ACTION:{action}"
// (empty when not a string) for any other action, "LEFT_TYPE_REQUIRED" /
// "RIGHT_TYPE_REQUIRED" when a promotion lacks an operand key and
// "VALUE_PROFILE_REQUIRED" when inference lacks "profile".
json::Value legacy_numeric_types_operation(const json::Value& request);

}  // namespace quorlin::legacy_numeric_types
