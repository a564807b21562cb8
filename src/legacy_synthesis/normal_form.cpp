#include "legacy_synthesis/normal_form.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "digest/digest.h"
#include "ir/node.h"

namespace quorlin::legacy_synthesis {

namespace {

// What a front end adds around the meaning of a node: where it stood in the
// source, how the source spelt it, and the checks the front end derived.
// Matched exactly, letter case included.
constexpr std::string_view kDroppedMembers[] = {
    "api",
    "local_name",
    "source_span",
    "source_spans",
    "operator_span",
    "callable_span",
    "keyword_spans",
    "argument_spans",
    "condition_span",
    "canonical_name",
    "source_node_ids",
    "shape_constraints",
    "alignment_constraints",
};

constexpr std::size_t kIdDigits = 16;
constexpr std::string_view kIdSeparator = ":";

// 2^63: the first double above every signed 64-bit integer.
constexpr double kTwoTo63 = 9223372036854775808.0;

bool is_dropped(std::string_view key) {
  for (std::string_view dropped : kDroppedMembers) {
    if (key == dropped) return true;
  }
  return false;
}

// The last segment of a qualified name: "::" is read as "." first, so
// "a::b.c" and "a.b::c" both end in "c"; a trailing separator leaves "".
std::string last_segment(std::string_view name) {
  std::string dotted;
  dotted.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      dotted += '.';
      ++i;
    } else {
      dotted += name[i];
    }
  }
  const std::size_t dot = dotted.rfind('.');
  return dot == std::string::npos ? dotted : dotted.substr(dot + 1);
}

// A constant written 2.0 means the integer 2. Only a double that equals an
// integer exactly, in the signed 64-bit range, is turned into it: an integer
// never moves, and no double is clamped, so two constants that differ stay
// apart.
json::Number constant_value(const json::Number& number) {
  if (number.is_integer()) return number;
  const double value = number.as_double_exact();
  if (std::trunc(value) != value || value < -kTwoTo63 || value >= kTwoTo63) return number;
  return json::Number::from_signed(static_cast<std::int64_t>(value));
}

// A variable's name as the normal form writes it. A qualifier is dropped
// only where the last segment names one of the vocabulary's constants or
// functions, which mean the same from any library (np.pi is pi, std::sin is
// sin); any other qualified name is a variable of the caller's, kept whole,
// so a.x and b.x stay two variables.
void unqualify_vocabulary_name(json::Value& name) {
  std::string segment = last_segment(name.as_string());
  if (ir::names_constant_or_function(segment)) name = json::Value(std::move(segment));
}

// Rewrites the members of an already normalized node that name or spell its
// leaf: a variable's qualified vocabulary name and a constant's integral
// double.
void rewrite_leaf(json::Object& node) {
  const json::String* op = node.find_string("op");
  if (!op) return;
  if (*op == "FreeVariable" || *op == "BoundVariable") {
    if (json::Value* name = node.find("name"); name && name->is_string()) unqualify_vocabulary_name(*name);
  } else if (*op == "Constant") {
    if (json::Value* value = node.find("value"); value && value->is_number()) {
      *value = json::Value(constant_value(value->as_number()));
    }
  }
}

}  // namespace

// Recursion follows the value's nesting, which the depth policy bounds.
json::Value normalize(const json::Value& value) {
  if (const json::Array* elements = value.if_array()) {
    json::Array normal;
    normal.reserve(elements->size());
    for (const json::Value& element : *elements) normal.push_back(normalize(element));
    return json::Value(std::move(normal));
  }
  if (const json::Object* object = value.if_object()) {
    // The members come in ascending key order and keep it, so the object is
    // assembled without sorting.
    json::Members members;
    members.reserve(object->size());
    for (const json::Member& member : *object) {
      if (is_dropped(member.key)) continue;
      members.push_back(json::Member{member.key, normalize(member.value)});
    }
    json::Object normal = json::Object::from_unsorted(std::move(members));
    rewrite_leaf(normal);
    return json::Value(std::move(normal));
  }
  return value;
}

std::string stable_id(std::string_view prefix, const json::Value& value) {
  return quorlin::digest::stable_id(prefix, kIdSeparator, value, kIdDigits);
}

}  // namespace quorlin::legacy_synthesis
