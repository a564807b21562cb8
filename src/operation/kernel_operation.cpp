/*
 * Reads members out of a JSON request for handlers and throws the refusals they raise. The strict
 * readers end in a refusal when a member is absent, while the lenient ones turn absence or a wrong
 * kind into nullptr, a fallback or a shared null value. Pointers, references and views returned
 * here copy nothing, so the request, and any fallback text, must outlive them.
 */
#include "operation/kernel_operation.h"

#include <string>

#include "json/pointer.h"

namespace quorlin::operation {

void refuse(std::string_view text, RefusalKind kind) { throw kind(std::string(text)); }

void refuse(std::string_view prefix, std::string_view detail, RefusalKind kind) {
  std::string text(prefix);
  text += detail;
  throw kind(std::move(text));
}

const json::Value& required(const json::Value& request, std::string_view name, std::string_view prefix) {
  // Only absence is refused: a member present as null is returned, so the caller still checks its
  // kind. No return follows the refusal because refuse never returns.
  if (const json::Value* member = request.get(name)) return *member;
  refuse(prefix, name);
}

const json::Value& present(const json::Value& request, std::string_view name, std::string_view refusal) {
  if (const json::Value* member = request.get(name)) return *member;
  refuse(refusal);
}

const json::Value* given_member(const json::Value& value, std::string_view name) {
  const json::Value* member = value.get(name);
  // Null counts as absent here, unlike in required and member_or, which pass a null member on.
  return member && !member->is_null() ? member : nullptr;
}

const json::String* string_member(const json::Value& value, std::string_view name) {
  const json::Value* member = value.get(name);
  return member ? member->if_string() : nullptr;
}

const json::Array* array_member(const json::Value& value, std::string_view name) {
  const json::Value* member = value.get(name);
  return member ? member->if_array() : nullptr;
}

const json::Object* object_member(const json::Value& value, std::string_view name) {
  const json::Value* member = value.get(name);
  return member ? member->if_object() : nullptr;
}

const json::Number* number_member(const json::Value& value, std::string_view name) {
  const json::Value* member = value.get(name);
  return member ? member->if_number() : nullptr;
}

std::string_view string_member_or(const json::Value& value, std::string_view name, std::string_view fallback) {
  const json::String* text = string_member(value, name);
  return text ? text->view() : fallback;
}

std::string_view string_member_or(const json::Object& object, std::string_view name, std::string_view fallback) {
  const json::String* text = object.find_string(name);
  return text ? text->view() : fallback;
}

std::string_view text_or(const json::Value& value, std::string_view fallback) {
  const json::String* text = value.if_string();
  return text ? text->view() : fallback;
}

json::Value member_or(const json::Value& value, std::string_view name, json::Value fallback) {
  return copy_or(value.get(name), std::move(fallback));
}

namespace {
// Gives the readers below something to refer to when nothing is found, so their references stay
// valid after they return. At namespace scope it is not a function static that a call binding
// everything would build on first use in memory the next call reuses.
const json::Value kAbsent;
}  // namespace

const json::Value& member_or_null(const json::Value& value, std::string_view name) {
  const json::Value* member = value.get(name);
  return member ? *member : kAbsent;
}

const json::Value& pointer_or_null(const json::Value& value, std::string_view pointer) {
  const json::Value* found = json::find_pointer(value, pointer);
  return found ? *found : kAbsent;
}

// The found value is copied and the request left untouched; only the fallback, owned by this call,
// is moved.
json::Value copy_or(const json::Value* found, json::Value fallback) { return found ? *found : std::move(fallback); }

bool is_true(const json::Value& value, std::string_view name) {
  const json::Value* member = value.get(name);
  return member && member->is_bool() && member->as_bool();
}

bool flag(const json::Value& value, std::string_view name, bool fallback) {
  const json::Value* member = value.get(name);
  // A non-boolean yields the fallback: with fallback true, the text "false" gives true and the
  // literal false gives false.
  return member && member->is_bool() ? member->as_bool() : fallback;
}

std::vector<std::string> string_elements(const json::Value& value, std::string_view name) {
  return string_elements(value.get(name));
}

std::vector<std::string> string_elements(const json::Value* array) {
  std::vector<std::string> texts;
  const json::Array* elements = array ? array->if_array() : nullptr;
  if (!elements) return texts;
  for (const json::Value& element : *elements) {
    // Skipped elements leave no gap, so ["a", 1, "b"] gives "a", "b" and positions may differ from
    // the array's.
    if (const json::String* text = element.if_string()) texts.push_back(*text);
  }
  return texts;
}

}  // namespace quorlin::operation
