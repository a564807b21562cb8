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

// The "Convolution" node of `left` and `right` over `domain` (each copied,
// null when nullptr) with the declared relation that its transform is the
// product of the transforms, wherever the transform exists.
json::Value convolution(const json::Value* left, const json::Value* right, const json::Value* domain);

// The relation between a transform (a contract of `transform` above, or any
// value) and its inverse: without a non-null "inverse", "INVERSE_UNRESOLVED";
// otherwise "INVERSE_OF" with evidence "CONTRACT_VERIFIED" when every
// element of its "region_of_convergence" array equals (JSON equality) an
// element of the `assumptions` array, else "INVERSE_CONDITIONS_UNRESOLVED".
// The inverse is the node {"op": inverse} on the left, the transform on the
// right. Refuses only copies that would nest deeper than 126 levels.
json::Value inverse_mapping(const json::Value* transform, const json::Value* assumptions);

// The four layers of a discrete Fourier transform: the mathematics, the
// algorithm ("FFT" when `kind` is fft in any ASCII case, else "DIRECT_DFT"),
// its IEEE-754 execution, which reorders the sums for an FFT, and an error
// that needs the numeric type and length.
json::Value discrete_layers(std::string_view kind);

}  // namespace quorlin::legacy_math_semantics
