// IR node shapes the math-semantics builders write, and the member readings
// they share. Every part is taken by value and moved in: a part may be a
// large copy of a request value, which an initializer list would copy once
// more.
#pragma once

#include <string_view>
#include <utility>

#include "ir/vocabulary.h"
#include "json/value.h"

namespace quorlin::legacy_math_semantics::nodes {

// {"op": op, member: value}.
inline json::Value with_member(std::string_view op, std::string_view member, json::Value value) {
  json::Object object{{ir::member::op, json::Value(op)}};
  object.insert_or_assign(member, std::move(value));
  return object;
}

inline json::Array one(json::Value only) {
  json::Array args;
  args.push_back(std::move(only));
  return args;
}

inline json::Array two(json::Value first, json::Value second) {
  json::Array args;
  args.reserve(2);
  args.push_back(std::move(first));
  args.push_back(std::move(second));
  return args;
}

// {"op": op, "args": args}.
inline json::Value node(std::string_view op, json::Array args) {
  return with_member(op, ir::member::args, std::move(args));
}

inline json::Value node_of_two(std::string_view op, json::Value first, json::Value second) {
  return node(op, two(std::move(first), std::move(second)));
}

// {"op": op, "name": name}, e.g. a FreeVariable or BoundVariable.
inline json::Value named(std::string_view op, json::Value name) {
  return with_member(op, ir::member::name, std::move(name));
}

inline json::Value constant(json::Value value) {
  return with_member(ir::op::Constant, ir::member::value, std::move(value));
}

// {"op": "FunctionCall", "name": function, "args": [argument]}.
inline json::Value call(std::string_view function, json::Value argument) {
  json::Value call_node = node(ir::op::FunctionCall, one(std::move(argument)));
  call_node.as_object().insert_or_assign(ir::member::name, json::Value(function));
  return call_node;
}

// The member `name` of an object, nullptr when absent or when `value` is
// nullptr or no object, so lookups chain.
inline const json::Value* member(const json::Value* value, std::string_view name) {
  return value ? value->get(name) : nullptr;
}

// Whether the value is the JSON string `text`, byte for byte.
inline bool is_text(const json::Value* value, std::string_view text) {
  const json::String* string = value ? value->if_string() : nullptr;
  return string && string->view() == text;
}

}  // namespace quorlin::legacy_math_semantics::nodes
