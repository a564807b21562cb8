// The kernel road: one JSON request naming a kernel letter ("A" to "F") and an
// operation, answered by one JSON value wrapped in the response envelope
// {"kernel", "operation", "result", "schema_version"}.
#pragma once

#include "json/value.h"

namespace quorlin::kernel {

// Runs one kernel request and returns the response envelope.
json::Value execute_kernel(const json::Value& request);

}  // namespace quorlin::kernel
