// Instantiating a template from the bindings of a pattern match: every
// pattern variable of the template replaced by a copy of the value it bound.
//
// Rewrites by knowledge entries and by transformation templates both build
// their results this way. Each states its own refusal for a variable the
// match did not bind, and the transformation templates fold the two operand
// members of a division or power into "args".
#pragma once

#include <cstddef>
#include <string_view>

#include "json/limits.h"
#include "json/value.h"
#include "unify/pattern_match.h"

namespace quorlin::unify {

struct TemplateRules {
  // The InvalidSemanticDocument text for a pattern variable that the
  // bindings do not bind.
  std::string_view binding_missing;
  // Whether an instantiated object whose "op" is the text "Divide" ("Power")
  // and that has no "args" but both "numerator" and "denominator" ("base"
  // and "exponent") has those two members replaced by "args": [first,
  // second].
  bool fold_binary_operands = false;
};

// The value `variable` (a pattern variable) is bound to; throws the rules'
// refusal when it is unbound.
const json::Value& bound_value(const json::Value& variable, const PatternBindings& bindings,
                               std::string_view binding_missing);

// How deep instantiating `templ` would nest (json::nesting_depth of the
// result), found without building it; each bound value is measured once
// however often the template uses it. Throws the rules' refusal when the
// template uses an unbound variable anywhere.
std::size_t instantiated_depth(const json::Value& templ, const PatternBindings& bindings, const TemplateRules& rules);

// The instantiated template. Every part is paid for from `budget` before it
// is built, so an instance larger than the budget is refused, not built.
// Members are instantiated in ascending name order and elements in index
// order; the first unbound variable met throws the rules' refusal.
json::Value instantiate_template(const json::Value& templ, const PatternBindings& bindings, const TemplateRules& rules,
                                 json::ResultBudget& budget);

}  // namespace quorlin::unify
