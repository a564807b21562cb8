// LEGACY_MATH_SEMANTICS: function contracts, range propagation, integral
// transforms, series processes and their truncation, chosen by the request's
// "action".
#pragma once

#include "json/value.h"

namespace quorlin::legacy_math_semantics {

// "action" (compared byte for byte; absent or no text reads as the empty
// text) selects one of nineteen actions, each reading its own members:
// - "PROPAGATE": propagate("expression") (range_propagation.h).
// - "FUNCTION_PROPERTIES": properties("name"), the empty name when no text;
//   "USABLE_PROPERTIES": usable_properties("evidence"), a bare boolean
//   (function_contracts.h).
// - "INTEGRAL_TRANSFORM": transform("name", "function"); "FOURIER_PROCESS":
//   fourier("series"); "CONVOLUTION": convolution("left", "right",
//   "domain"); "INVERSE_MAPPING": inverse_mapping("transform",
//   "assumptions"); "DISCRETE_LAYERS": discrete_layers("kind"), "dft" when
//   no text (transforms.h).
// - "PARTIAL": the one-sided partial of "process" up to "stop", and
//   "PARTIAL_SYMMETRIC" the symmetric one with "radius" when it is a JSON
//   integer in the signed 64-bit range, else 0 (series_builders.h).
// - "POWER_TERM": power_term("series").
// - "ANALYZE_CONVERGENCE": convergence("process", "assumptions")
//   (convergence.h).
// - "SOLVE_TRUNCATION": solve_truncation("convergence", "requirement",
//   "parameters"); "TAIL": tail("process", "start"); "TAYLOR_PROCESS":
//   taylor_process("series"); "SERIES_CANDIDATES":
//   series_candidates("process") (series_truncation.h).
// - "LOCALIZE": localize("origins", "path"); "ORIGIN_MERGE":
//   merge_origins("groups"), a bare array (source_localization.h).
// - "RANGE_STATUS": "THEN_BRANCH_PROVABLY_UNREACHABLE" or
//   "ELSE_BRANCH_PROVABLY_UNREACHABLE" when the propagated lower bound of a
//   "Compare" node's left operand, with a verified or derived range, decides
//   a "LessThan" or "GreaterEqual" against the right operand's numeric
//   "value"; "RANGE_BRANCH_UNRESOLVED" otherwise. A bare string.
// Throws InvalidSemanticDocument "UNSUPPORTED_LEGACY_MATH_SEMANTICS_ACTION:"
// followed by the action text for any other action, the failures of partial,
// and "math semantics result nests deeper than 126 levels" for an answer
// that a response could not carry.
json::Value legacy_math_semantics_operation(const json::Value& request);

}  // namespace quorlin::legacy_math_semantics
