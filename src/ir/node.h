// Readings of IR nodes shared by the walks over them. Canonical form and
// quotient normalization take binders and numbers by the same rules here, so
// their results agree.
#pragma once

#include <optional>
#include <string_view>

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

// An integral number of magnitude at most 2^63 becomes the 64-bit signed
// integer of its nearest double (2^63 itself saturating to 2^63 - 1), so 1,
// 1.0, 1e0 agree and -0.0 becomes 0; anything else stays exactly as it came.
json::Number integral_number(const json::Number& number);

}  // namespace quorlin::ir
