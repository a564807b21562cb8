// Logic nodes of the IR and their canonical form.
//
// The LOGIC operation reads conditions and branches in one form: an
// "IfThenElse" node becomes a "Select" node whose condition is wrapped in a
// "Predicate" node and which records, as branch facts, what each branch
// assumes; a "FunctionCall" named "and" or "or" becomes a "LogicalAnd" or
// "LogicalOr" connective. This form belongs to the logic module alone: it
// renames no variables and sorts no operands.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "json/limits.h"
#include "json/value.h"

namespace quorlin::logic {

// The codomain of a Predicate node unless the caller names another.
inline constexpr std::string_view kBooleanCodomain = "Boolean";

// {"codomain": codomain or "Boolean", "expression": expression, "op": "Predicate"}.
json::Value predicate(json::Value expression, std::optional<std::string_view> codomain = std::nullopt);

// {"args": [expression], "op": "LogicalNot"}.
json::Value negation(json::Value expression);

// The Select node over `condition`: its "condition" is the Predicate over it,
// its "branch_facts" say that "then" assumes the condition and "else" its
// negation, and "source_form" is set only when given. The condition appears
// three times in the node: it is copied twice and moved in once.
json::Value select_node(json::Value condition, json::Value then_value, json::Value else_value,
                        std::optional<std::string_view> source_form);

// The logic canonical form of any value: every member and element is brought
// to the form first, then an "IfThenElse" node becomes a Select node with
// "source_form" "IfThenElse" (members other than "condition", "then" and
// "else" dropped, each absent one read as null), and a "FunctionCall" named
// exactly "and" or "or" becomes {"args", "evaluation", "op": "LogicalAnd" or
// "LogicalOr"} ("args" [] and "evaluation" "mathematical" when absent; "name"
// and other members dropped). The form of a canonical value is that value.
//
// Every converted IfThenElse holds its condition three times, so conditions
// nested in conditions grow as a power of three. The form is counted with
// canonical_units before any of it is built; throws the budget's refusal when
// it runs out.
json::Value canonicalize(const json::Value& value, json::ResultBudget& budget);

// The units (json/limits.h) of the canonical form of `value`, found in one
// walk without building it. At each conversion it spends from `budget` what
// the conversion adds to the parts it moves in: the new node's own members,
// the nulls standing for absent parts and, for a Select node, two further
// copies of its condition. The copy of the input itself is not charged: it is
// no larger than the request it came in.
std::size_t canonical_units(const json::Value& value, json::ResultBudget& budget);

// The units of the budget (json/limits.h) that a text value and an object's
// own member names cost, for callers that charge what they build.
constexpr std::size_t text_units(std::string_view text) { return 1 + text.size(); }
constexpr std::size_t object_units(std::initializer_list<std::string_view> keys) {
  std::size_t units = 1;
  for (std::string_view key : keys) units += key.size();
  return units;
}

// A negation node less its operand.
std::size_t negation_units();

}  // namespace quorlin::logic
