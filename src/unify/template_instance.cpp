/*
 * Builds a JSON value from a template by walking it recursively and putting bound values in place
 * of pattern variables. Two walks mirror each other: one only measures how deep the result would
 * nest, the other builds it and charges a budget as it goes. Both ask the same helper whether an
 * object's two operand members move into "args", so the measured depth agrees with the value
 * built. Both look variables up through one function, which throws when a name is unbound.
 */
#include "unify/template_instance.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "error/error.h"
#include "ir/vocabulary.h"

namespace quorlin::unify {

namespace {

// The two operand members that a folded node lists in "args", in order.
struct OperandMembers {
  std::string_view first;
  std::string_view second;
};

constexpr std::string_view kArgs = "args";
constexpr OperandMembers kDivideOperands{"numerator", "denominator"};
constexpr OperandMembers kPowerOperands{"base", "exponent"};

// The text that the template part `part` instantiates to, or nullptr when it
// instantiates to anything else.
const json::String* instantiated_text(const json::Value& part, const PatternBindings& bindings,
                                      const TemplateRules& rules) {
  // The operation may itself be a pattern variable, so the choice to fold rests on the text it is
  // bound to.
  if (is_pattern_variable(part)) return bound_value(part, bindings, rules.binding_missing).if_string();
  return part.if_string();
}

// The operand members to fold when instantiating the template object
// `members`, or none. The instance has exactly the template's member names,
// so the test reads them off the template.
std::optional<OperandMembers> folded_operands(const json::Object& members, const PatternBindings& bindings,
                                              const TemplateRules& rules) {
  // Folding an object that already has "args" would give it two members of that name.
  if (!rules.fold_binary_operands || members.contains(kArgs)) return std::nullopt;
  const json::Value* op = members.find(ir::member::op);
  const json::String* operation = op ? instantiated_text(*op, bindings, rules) : nullptr;
  if (!operation) return std::nullopt;
  std::optional<OperandMembers> operands;
  if (*operation == ir::op::Divide) operands = kDivideOperands;
  if (*operation == ir::op::Power) operands = kPowerOperands;
  if (operands && members.contains(operands->first) && members.contains(operands->second)) return operands;
  return std::nullopt;
}

std::size_t scalar_units(const json::Value& scalar) {
  const json::String* text = scalar.if_string();
  // One unit for the value plus the length of its text: "abc" costs 4, a number or null costs 1.
  return 1 + (text ? text->size() : 0);
}

std::size_t depth_with_cache(const json::Value& templ, const PatternBindings& bindings, const TemplateRules& rules,
                             std::map<const json::Value*, std::size_t>& binding_depths) {
  // Tested before the object case, because a pattern variable is itself an object and would
  // otherwise be walked member by member.
  if (is_pattern_variable(templ)) {
    const json::Value& bound = bound_value(templ, bindings, rules.binding_missing);
    // Keyed by address, so two variables bound to the same part share one measurement. The
    // addresses hold only while the bindings stay unchanged, which is why the map lives for a
    // single top-level call.
    auto known = binding_depths.find(&bound);
    if (known == binding_depths.end()) known = binding_depths.emplace(&bound, json::nesting_depth(bound)).first;
    return known->second;
  }
  if (const json::Array* elements = templ.if_array()) {
    std::size_t deepest = 0;
    for (const json::Value& element : *elements) {
      deepest = std::max(deepest, depth_with_cache(element, bindings, rules, binding_depths));
    }
    return deepest + 1;
  }
  if (const json::Object* members = templ.if_object()) {
    const std::optional<OperandMembers> fold = folded_operands(*members, bindings, rules);
    std::size_t deepest = 0;
    std::size_t deepest_operand = 0;
    for (const json::Member& member : *members) {
      const std::size_t depth = depth_with_cache(member.value, bindings, rules, binding_depths);
      if (fold && (member.key == fold->first || member.key == fold->second)) {
        deepest_operand = std::max(deepest_operand, depth);
      } else {
        deepest = std::max(deepest, depth);
      }
    }
    // Folded operands sit one level lower, inside the "args" array.
    if (fold) deepest = std::max(deepest, deepest_operand + 1);
    // A Divide with two scalar operands has operand depth 0, so "args" has depth 1 and the object
    // 2; unfolded, the object would have depth 1.
    return deepest + 1;
  }
  return 0;
}

}  // namespace

const json::Value& bound_value(const json::Value& variable, const PatternBindings& bindings,
                               std::string_view binding_missing) {
  auto bound = bindings.find(pattern_variable_name(variable));
  if (bound == bindings.end()) throw QuorlinError::invalid_semantic_document(std::string(binding_missing));
  return *bound->second;
}

std::size_t instantiated_depth(const json::Value& templ, const PatternBindings& bindings, const TemplateRules& rules) {
  std::map<const json::Value*, std::size_t> binding_depths;
  return depth_with_cache(templ, bindings, rules, binding_depths);
}

json::Value instantiate_template(const json::Value& templ, const PatternBindings& bindings, const TemplateRules& rules,
                                 json::ResultBudget& budget) {
  if (is_pattern_variable(templ)) {
    const json::Value& bound = bound_value(templ, bindings, rules.binding_missing);
    // A bound value is paid for in full at each use, unlike its depth, which is measured once: a
    // template that names a variable three times pays for three copies.
    if (bound.is_array() || bound.is_object()) {
      budget.spend_on_copy(bound);
    } else {
      budget.spend(scalar_units(bound));
    }
    return bound;
  }
  if (const json::Array* elements = templ.if_array()) {
    budget.spend(1);
    json::Array instance;
    instance.reserve(elements->size());
    for (const json::Value& element : *elements) {
      instance.push_back(instantiate_template(element, bindings, rules, budget));
    }
    return instance;
  }
  if (const json::Object* members = templ.if_object()) {
    budget.spend(1);
    json::Members instance;
    instance.reserve(members->size());
    for (const json::Member& member : *members) {
      budget.spend(member.key.size());
      instance.push_back({member.key, instantiate_template(member.value, bindings, rules, budget)});
    }
    const std::optional<OperandMembers> fold = folded_operands(*members, bindings, rules);
    if (!fold) return json::Object::from_unsorted(std::move(instance));
    // Pays for the new array and its name, 1 + 4 = 5 units. The names of the two operand members
    // were charged above and stay charged although they are dropped.
    budget.spend(1 + kArgs.size());
    json::Members folded;
    // Two members leave and "args" joins. Folding requires "op" and both operands, so the size is
    // at least 3 and the subtraction cannot wrap.
    folded.reserve(instance.size() - 1);
    // Operands are picked by name, not by position: "denominator" sorts before "numerator", so
    // taking them in member order would swap the two sides of a division.
    json::Value first, second;
    for (json::Member& member : instance) {
      if (member.key == fold->first) {
        first = std::move(member.value);
      } else if (member.key == fold->second) {
        second = std::move(member.value);
      } else {
        folded.push_back(std::move(member));
      }
    }
    json::Array operands;
    operands.reserve(2);
    operands.push_back(std::move(first));
    operands.push_back(std::move(second));
    // Appended last whatever its place in name order, so the object has to be made with
    // from_unsorted.
    folded.push_back({json::String(kArgs), std::move(operands)});
    return json::Object::from_unsorted(std::move(folded));
  }
  budget.spend(scalar_units(templ));
  return templ;
}

}  // namespace quorlin::unify
