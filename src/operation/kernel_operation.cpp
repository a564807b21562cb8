#include "operation/kernel_operation.h"

#include <string>

namespace quorlin::operation {

constexpr std::string_view kMissingMemberPrefix = "kernel request missing ";

const json::Value& required(const json::Value& request, std::string_view name) {
  if (const json::Value* member = request.get(name)) return *member;
  throw QuorlinError::invalid_semantic_document(std::string(kMissingMemberPrefix) + std::string(name));
}

const json::String* string_member(const json::Value& value, std::string_view name) {
  const json::Value* member = value.get(name);
  return member ? member->if_string() : nullptr;
}

const json::Array* array_member(const json::Value& value, std::string_view name) {
  const json::Value* member = value.get(name);
  return member ? member->if_array() : nullptr;
}

std::string_view string_member_or(const json::Value& value, std::string_view name, std::string_view fallback) {
  const json::String* text = string_member(value, name);
  return text ? text->view() : fallback;
}

json::Value member_or_null(const json::Value& value, std::string_view name) {
  const json::Value* member = value.get(name);
  return member ? *member : json::Value();
}

bool is_true(const json::Value& value, std::string_view name) {
  const json::Value* member = value.get(name);
  return member && member->is_bool() && member->as_bool();
}

bool flag(const json::Value& value, std::string_view name, bool fallback) {
  const json::Value* member = value.get(name);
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
    if (const json::String* text = element.if_string()) texts.push_back(*text);
  }
  return texts;
}

}  // namespace quorlin::operation
