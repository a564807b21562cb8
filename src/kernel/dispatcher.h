// The kernel road: one JSON request naming a kernel letter ("A" to "F") and an
// operation, answered by one JSON value wrapped in the response envelope
// {"kernel", "operation", "result", "schema_version"}.
#pragma once

#include <string_view>

#include "json/value.h"

namespace quorlin::kernel {

// Reads one kernel request's JSON text, as formulas are read where it holds
// nodes (ir::parse_request_keeping_integer_texts), keeping as given the
// members its operation records.
json::Value read_request(std::string_view text);

// Runs one kernel request and returns the response envelope.
json::Value execute_kernel(const json::Value& request);

}  // namespace quorlin::kernel
