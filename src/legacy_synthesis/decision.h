// Whether code may be generated from an expression for a target language,
// under which relation, and what remains to be proved first.
#pragma once

#include <string_view>

#include "json/value.h"

namespace quorlin::legacy_synthesis {

// The "semantic_owner" of every decision: the library's own core owns the
// meaning of generated code, whatever language or provider realises it.
inline constexpr std::string_view kSemanticOwner = "QUORLIN_CORE";

// DECIDE: reads "language", "constraints", "expression", "assumptions",
// "provider" and the compatibility members ("dtype", "shape", "axis",
// "normalization_convention", "sign_convention", "truncation_parameter")
// leniently and never fails. Every check that fails adds one obligation
// text; the status is "SAFE_TO_GENERATE_EXACT" only when no obligation
// remains and the expression is the theory itself: it carries no relation
// annotation, or its relation text names an exact implementation.
json::Value decide(const json::Value& request);

}  // namespace quorlin::legacy_synthesis
