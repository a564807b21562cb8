// Readings of IR nodes shared by the walks over them. Canonical form and
// quotient normalization take binders and numbers by the same rules here, so
// their results agree.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "ir/vocabulary.h"
#include "json/value.h"

namespace quorlin::ir {

// The node's operation: its "op" member when that is a string, else empty.
std::string_view operation_of(const json::Object& node);

// The number a Constant node holds, as a double; none for any other value
// (a bare number included).
std::optional<double> constant_value(const json::Value& value);

// The member naming the variable a node binds: "bound_index" on any node,
// otherwise "variable" on Lambda, Integral and Derivative; empty when the node
// binds nothing.
std::string_view binder_member(const json::Object& node, std::string_view operation);
// The same, for a node already known to have or lack those two members.
std::string_view binder_member(std::string_view operation, bool has_bound_index, bool has_variable);

// The members that name a variable a node brings into scope: "bound_index",
// "variable" and "bound_variable", on any node, when they hold a string.
// Below the node a BoundVariable of that spelling refers to it, whether or not
// the walk renames it (binder_member says which one is renamed).
inline constexpr std::array<std::string_view, 3> kScopingMembers = {member::bound_index, member::variable,
                                                                       member::bound_variable};

// Members naming where something came from.
inline constexpr std::array<std::string_view, 17> kSourceLocationMembers = {
    "line",          "source",         "origin",         "column",          "origins",
    "location",      "provenance",     "source_span",    "source_spans",    "operator_span",
    "callable_span", "keyword_spans",  "source_origin",  "argument_spans",  "condition_span",
    "source_node_ids", "source_correspondence",
};

// Members naming how something was written.
inline constexpr std::array<std::string_view, 10> kRepresentationMembers = {
    "radix",          "literal_text",          "lowered_from",          "original_text",
    "reduction_order", "resolution_trace",     "shape_constraints",     "mathematical_semantic",
    "alignment_constraints", "numeral_representation",
};

// Whether a member, at any level, names where something came from or how it
// was written (the two lists above): no part of a formula's meaning, so the
// canonical form drops it and a rendering does not show it.
bool is_incidental_member(std::string_view key);

// Whether a member of a binding node, whose operation is `operation`, is read
// in the scope that encloses the node rather than with the node's own
// variables in force: on any binder its bounds ("lower", "upper",
// "upper_exclusive"), its index domain and a limit's target; and the value an
// iteration starts from, which is taken before its index takes any value: a
// Fold's "initializer" and the "initial_value" of a FoldLeft, a Scan or a
// TransformReduce. The variable a binder introduces is in force in its other
// members only, as in Σ_{j<i} where i is the enclosing binder's. The one
// table of these members for every walk that scopes bound names (canonical
// form, quotient normalization, the debugger's comparison, the exact rules'
// renaming and the exact normalization), so that they agree on what a name
// refers to.
bool read_outside_binder_scope(std::string_view operation, std::string_view member);

// The spelling of a BoundVariable that no renaming binder maps, kept apart
// from the names the walk gives bound variables, all of which begin with
// `mark`: a name beginning with `mark` gets one more in front, any other name
// stays. One to one, so two such names stay apart, and never a given name, so
// a caller cannot spell a renamed variable.
inline std::string unrenamed_bound_name(std::string_view name, char mark) {
  if (name.empty() || name.front() != mark) return std::string(name);
  std::string spelling;
  spelling.reserve(name.size() + 1);
  spelling += mark;
  spelling += name;
  return spelling;
}

// Whether `name` is a name the vocabulary gives a constant or a function:
// the constant "pi" (word::pi) or one of the twelve elementary function names
// of ir::function, abs to ceil. Such a name means the same whatever library a
// source took it from (np.pi, numpy.sin, std::sin); any other name is the
// caller's own. The special functions' names are not among them: "gamma" and
// "erf" name a caller's variables too (self.gamma, a layer's γ).
bool names_constant_or_function(std::string_view name);

// An integral number of magnitude at most 2^63 becomes the 64-bit signed
// integer of its nearest double (2^63 itself saturating to 2^63 - 1), so 1,
// 1.0, 1e0 agree and -0.0 becomes 0; anything else stays exactly as it came.
json::Number integral_number(const json::Number& number);

}  // namespace quorlin::ir
