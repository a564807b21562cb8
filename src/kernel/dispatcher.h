// The kernel road: one JSON request naming a kernel letter ("A" to "F") and an
// operation, answered by one JSON value wrapped in the response envelope
// {"kernel", "operation", "result", "schema_version"}.
#pragma once

#include <string_view>
#include <vector>

#include "error/error.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::kernel {

// An operation takes the whole flat request and returns its result value, or
// throws QuorlinError.
using OperationHandler = json::Value (*)(const json::Value& request);

// One row of the routing table: an operation is found only under its own letter.
struct KernelOperation {
  char kernel;
  std::string_view name;
  OperationHandler handler;
};

// Runs one kernel request and returns the response envelope.
json::Value execute_kernel(const json::Value& request);

// The request member `name`, present (null included), else InvalidSemanticDocument
// "kernel request missing {name}".
const json::Value& required(const json::Value& request, std::string_view name);

// Decodes a request member into the record an operation needs; a reader's
// failure is InvalidJson with the reader's message and no position.
template <class T>
T decode(const json::Value& member) {
  return json::decode<T>(member);
}

}  // namespace quorlin::kernel
