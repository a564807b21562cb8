/*
 * Matches a pattern against a JSON value by walking both in step, recursing through arrays and
 * objects. One bindings map is passed through the whole walk, so a variable bound in one branch
 * constrains the branches visited later.
 */
#include "unify/pattern_match.h"

#include "ir/literal.h"
#include "ir/vocabulary.h"
#include "operation/kernel_operation.h"

namespace quorlin::unify {

bool is_pattern_variable(const json::Value& pattern) {
  const json::Object* node = pattern.if_object();
  if (!node) return false;
  const json::String* operation = node->find_string(ir::member::op);
  return operation && *operation == ir::op::PatternVariable;
}

std::string_view pattern_variable_name(const json::Value& variable) {
  return operation::string_member_or(variable, ir::member::name);
}

bool match_pattern(const json::Value& pattern, const json::Value& value, PatternBindings& bindings) {
  // Tested before the object case, since a variable is itself an object and would otherwise be
  // compared member by member.
  if (is_pattern_variable(pattern)) {
    const std::string_view name = pattern_variable_name(pattern);
    // With one variable used twice, [1, 1] matches but [1, 2] fails at the second element.
    if (auto bound = bindings.find(name); bound != bindings.end()) return *bound->second == value;
    bindings.emplace(std::string(name), &value);
    return true;
  }
  if (const json::Array* elements = pattern.if_array()) {
    const json::Array* candidates = value.if_array();
    if (!candidates || candidates->size() != elements->size()) return false;
    for (std::size_t i = 0; i < elements->size(); ++i) {
      if (!match_pattern((*elements)[i], (*candidates)[i], bindings)) return false;
    }
    return true;
  }
  if (const json::Object* members = pattern.if_object()) {
    const json::Object* candidate = value.if_object();
    if (!candidate || ir::integer_texts_differ(*members, *candidate)) return false;
    for (const json::Member& member : *members) {
      // A missing key fails even where the pattern holds a variable or null.
      const json::Value* counterpart = candidate->find(member.key);
      if (!counterpart || !match_pattern(member.value, *counterpart, bindings)) return false;
    }
    return true;
  }
  return pattern == value;
}

}  // namespace quorlin::unify
