// What every kernel operation is: a handler that reads the flat request and
// answers one JSON value, the row that routes a letter and name to it, and the
// helpers handlers read request members with. Each subsystem registers its
// rows in its own kernel_operations.h; kernel/operation_table.h joins them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::operation {

// An operation takes the whole flat request and returns its result value, or
// throws QuorlinError.
using OperationHandler = json::Value (*)(const json::Value& request);

// One row of the routing table: an operation is found only under its own letter.
// `words` name the operation in the refusal of a result too deep to answer
// ("{words} result"); left empty, the name in lower case with spaces serves.
struct KernelOperation {
  char kernel;
  std::string_view name;
  OperationHandler handler;
  std::string_view words = {};
};

// The request member `name`, present (null included), else InvalidSemanticDocument
// "kernel request missing {name}".
const json::Value& required(const json::Value& request, std::string_view name);

// Lenient readers for handlers that read their own members: a member of
// another JSON kind counts as absent. The member when it is a string, else
// nullptr.
const json::String* string_member(const json::Value& value, std::string_view name);
// The member when it is an array, else nullptr.
const json::Array* array_member(const json::Value& value, std::string_view name);
// The member's text when it is a string, else `fallback`.
std::string_view string_member_or(const json::Value& value, std::string_view name, std::string_view fallback);
// A copy of the member, null when absent.
json::Value member_or_null(const json::Value& value, std::string_view name);
// Whether the member is the JSON literal true; "true", 1 and null are not.
bool is_true(const json::Value& value, std::string_view name);
// The member when it is a JSON boolean, else `fallback`.
bool flag(const json::Value& value, std::string_view name, bool fallback);
// The string elements of the member, in order, when it is an array (other
// elements skipped); empty when it is absent or not an array.
std::vector<std::string> string_elements(const json::Value& value, std::string_view name);
// The same for a value already looked up (null when absent).
std::vector<std::string> string_elements(const json::Value* array);

// Decodes a request member into the record an operation needs; a reader's
// failure is InvalidJson with the reader's message and no position.
template <class T>
T decode(const json::Value& member) {
  return json::decode<T>(member);
}

}  // namespace quorlin::operation
