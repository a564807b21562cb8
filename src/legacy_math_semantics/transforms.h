// Integral transform contracts and the Fourier-series process: the meaning
// of a transform or of a series representation stated as data, nothing
// evaluated.
#pragma once

#include <string_view>

#include "json/value.h"

namespace quorlin::legacy_math_semantics {

// The contract of the transform `name` names: lower-cased with the full
// Unicode mapping (no splitting at dots), "fourier" and "laplace" select the
// Fourier and Laplace contracts, each with its kernel as an IR node, its
// variables, admissible functions, region of convergence and inverse, and
// "status" "TRANSFORM_CONTRACT_RESOLVED". Any other name answers
// {"function", "name" as received, "op" "IntegralTransform", "status"
// "TRANSFORM_SEMANTICS_UNRESOLVED"}. `function` (null when nullptr) is copied
// into either answer; one that would nest the answer deeper than 126 levels
// is refused (see placed).
json::Value transform(std::string_view name, const json::Value* function);

// The Fourier-series process of the periodic function a series description
// names: the bilateral series of c_n * exp(i * (n * x)) over n, with x the
// description's "variable" and the declared relation that it represents its
// "function" under the Fourier conditions. Both members are copied whole
// (null when absent or when `series` is no object); a variable that would
// nest the answer deeper than 126 levels is refused.
json::Value fourier(const json::Value* series);

}  // namespace quorlin::legacy_math_semantics
