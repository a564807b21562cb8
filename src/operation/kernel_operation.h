// What every kernel operation is: a handler that reads the flat request and
// answers one JSON value, the row that routes a letter and name to it, and the
// helpers handlers read request members with and refuse requests by. Each subsystem registers its
// rows in its own kernel_operations.h; kernel/operation_table.h joins them.
#pragma once

#include <span>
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
  // The request members the operation records as given rather than reads as
  // formulas, as JSON pointers into the request: the request reader keeps
  // them as it read them, rewriting no node and no number in them.
  std::span<const std::string_view> recorded = {};
  // The request members the operation reads as formulas, as JSON pointers
  // ("*" standing for each element or member): an integer beyond 64 bits
  // written bare at their top is the integer written, as it is inside a node.
  std::span<const std::string_view> formulas = {};
  // The request members the operation reads as numbers only, as JSON
  // pointers: an integer beyond 64 bits that no double holds is refused there
  // rather than read as another number.
  std::span<const std::string_view> numbers = {};
  // The request members the operation compares or identifies by value as
  // data (labels it aligns, values it digests), as JSON pointers: such an
  // integer written bare there is refused alike, rather than taken for
  // another number; the nodes among them are formulas.
  std::span<const std::string_view> compared = {};
};

// The refusal of a request a handler cannot answer: an InvalidSemanticDocument
// error with `text`, or of the kind `kind` names (e.g. QuorlinError::invalid_pack).
using RefusalKind = QuorlinError (*)(std::string text);
[[noreturn]] void refuse(std::string_view text, RefusalKind kind = &QuorlinError::invalid_semantic_document);
// The same with the text "{prefix}{detail}".
[[noreturn]] void refuse(std::string_view prefix, std::string_view detail,
                         RefusalKind kind = &QuorlinError::invalid_semantic_document);

// The refusal prefix of a kernel request's missing member.
inline constexpr std::string_view kMissingMemberPrefix = "kernel request missing ";

// The request member `name`, present (null included), else InvalidSemanticDocument
// "{prefix}{name}" ("kernel request missing {name}" unless the operation names its own).
const json::Value& required(const json::Value& request, std::string_view name,
                            std::string_view prefix = kMissingMemberPrefix);
// The request member `name`, present (null included), else InvalidSemanticDocument
// `refusal`, a fixed text that does not name the member.
const json::Value& present(const json::Value& request, std::string_view name, std::string_view refusal);

// Lenient readers for handlers that read their own members: a member of
// another JSON kind counts as absent. The member when it is present and not
// null, else nullptr.
const json::Value* given_member(const json::Value& value, std::string_view name);
// The member when it is a string, else nullptr.
const json::String* string_member(const json::Value& value, std::string_view name);
// The member when it is an array, else nullptr.
const json::Array* array_member(const json::Value& value, std::string_view name);
// The member when it is an object, else nullptr.
const json::Object* object_member(const json::Value& value, std::string_view name);
// The member when it is a number, else nullptr.
const json::Number* number_member(const json::Value& value, std::string_view name);
// The member's text when it is a string, else `fallback`.
std::string_view string_member_or(const json::Value& value, std::string_view name, std::string_view fallback = {});
std::string_view string_member_or(const json::Object& object, std::string_view name, std::string_view fallback = {});
// The value's text when it is a string, else `fallback`.
std::string_view text_or(const json::Value& value, std::string_view fallback = {});
// A copy of the member, `fallback` when absent (a member present as null stays null).
json::Value member_or(const json::Value& value, std::string_view name, json::Value fallback);
// The member, or a null value when it is absent or `value` is no object.
const json::Value& member_or_null(const json::Value& value, std::string_view name);
// The value the JSON Pointer `pointer` names inside `value`, or a null value
// when it names nothing.
const json::Value& pointer_or_null(const json::Value& value, std::string_view pointer);
// A copy of a value looked up before, `fallback` when it was not found.
json::Value copy_or(const json::Value* found, json::Value fallback = {});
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
