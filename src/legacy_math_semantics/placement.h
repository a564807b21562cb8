// Copies of request values placed inside a math-semantics answer.
//
// The builders of this module copy caller values several levels below the
// top of their answers (a series process holds its variable eleven levels
// down). Each copy is measured against the levels that will enclose it before
// it is made, so no answer is ever built deeper than a response can carry and
// read back.
#pragma once

#include <cstddef>

#include "json/value.h"

namespace quorlin::legacy_math_semantics {

// A copy of `value` (null when it is nullptr) that the answer will enclose in
// `enclosing` arrays and objects, its own top level included. Throws
// InvalidSemanticDocument "math semantics result nests deeper than 126
// levels" when the answer would nest deeper than json::kMaxWrappedDepth.
json::Value placed(const json::Value* value, std::size_t enclosing);

}  // namespace quorlin::legacy_math_semantics
