// The final verdict of a transformation audit: a status word, the relation of
// the transformed theory to the implementation and diagnostics, in one of
// four modes the caller picks by what happened before. The caller passes in
// the earlier results: a rule application as "application", the selected
// rule as "selected", the selection outcome as "selection", and the rejected
// candidates with the failures their hard-constraint checks reported.
#pragma once

#include <string_view>

#include "json/value.h"

namespace quorlin::legacy_transformations {

// The refusal of a mode other than "EXACT", "CONDITIONAL", "NO_SELECTION"
// and "APPROXIMATION" (bytes exactly), followed by the mode text.
inline constexpr std::string_view kUnsupportedFinalization = "UNSUPPORTED_TRANSFORMATION_FINALIZATION:";

// {"diagnostics", "relation", "status"} and, in mode NO_SELECTION,
// "selection_obligation". Throws InvalidSemanticDocument
// kUnsupportedFinalization followed by the mode (nothing when absent or no
// text) for an unknown mode.
json::Value finalize(const json::Value& request);

// The diagnostics {"code"} of the failed checks named in the "failures"
// lists of the rejected candidates, one per failure-code row in the table's
// order; names outside the table give none.
json::Array failure_codes(const json::Value& rejected);

// "DISCRETIZATION_OF" for an approximation family whose
// "mathematical_operator" is the text "Derivative", else "APPROXIMATION_OF".
std::string_view approximation_relation(const json::Value& family);

// [{"code": recognition}, {"code": "CONVERGENCE_ORDER_RECORDED"},
// {"code": "CONVERGENCE_PROOF_NOT_YET_ESTABLISHED"},
// {"code": "APPROXIMATION_ERROR_NOT_YET_PROVEN"}].
json::Array recognized_approximation_diagnostics(std::string_view recognition);

}  // namespace quorlin::legacy_transformations
