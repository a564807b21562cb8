// Range propagation: a structural rule set that gives an IR node a
// FunctionContract whose certified range follows from the node's shape.
#pragma once

#include "json/value.h"
#include "legacy_math_semantics/function_contracts.h"

namespace quorlin::legacy_math_semantics {

// By the node's "op" (byte for byte):
// - "FunctionCall": the contract of the function its "name" names (the empty
//   name when no text); the arguments are not looked at.
// - "Add": the sum contract ("name" "sum", evidence "DERIVED") when "args" is
//   a non-empty array whose every operand propagates to a range with two
//   numeric bounds; the bounds are summed in operand order from -0.0. Else
//   the unresolved contract named "Add".
// - "Power" whose second operand has the integer "value" 2: the square
//   contract, [0, "+inf"]. Any other power is unresolved, named "Power".
// - any other op text: unresolved, named by it; a node without a text "op"
//   (or no object): unresolved with the empty name.
// Never fails. Linear in the number of nodes; it recurses only through
// nested additions, as deep as the request nests them.
FunctionContract propagate(const json::Value& node);

}  // namespace quorlin::legacy_math_semantics
