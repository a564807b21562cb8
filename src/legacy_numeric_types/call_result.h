// The numeric type a library call returns, and the summary of an analysis's
// types, built on the records and promotion of numeric_type.h.
#pragma once

#include "json/value.h"

namespace quorlin::legacy_numeric_types {

// The call's result type from its "short" and full "name", "receiver",
// "args", "dtype", "dimensions" and "literal_shape". Casts carry a record of
// the conversion and what its exactness depends on. Never fails: a call no
// rule covers gives the "CALL_DTYPE_UNRESOLVED" result.
json::Value call_result(const json::Value& request);

// Whether the analysis's types are resolved ("outputs" non-empty and
// "diagnostics" an empty list), with its mathematical "domains" cleaned:
// "Unknown" removed, sorted (non-strings first, in order) and adjacent
// repeats merged.
json::Value analysis_summary(const json::Value& request);

}  // namespace quorlin::legacy_numeric_types
