// Changes of mathematical representation: the REPRESENTATION kernel operation.
//
// The caller establishes the mathematics (frames, norms, determinants,
// regions of convergence) and sends frame names and evidence flags; each
// action turns them into a decision: a status word and, by outcome, the
// relation it authorises, the obligations that remain and whether the
// equivalence, the operation or the rewrite may be used. Nothing is computed
// numerically. An evidence flag counts only when it is the JSON value true; a
// frame counts only when it is a string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace quorlin::representations {

// The names, in the order given, whose request member is absent or not a string.
std::vector<std::string> required_strings(const json::Value& request, const std::vector<std::string_view>& names);

// The decision for the request's "action" (FRAME_ADD, FRAME_TRANSFORM,
// QUATERNION_DOUBLE_COVER, QUATERNION_RENORMALIZATION,
// LAPLACE_FOURIER_RESTRICTION, INVARIANT_STATUS, CHECK_ROTATION_MATRIX,
// CHECK_EULER_CONVENTION); any other action, or none, is InvalidSemanticDocument
// "UNSUPPORTED_REPRESENTATION_ACTION:{action}". Missing evidence never fails:
// it gives the action's unresolved or negative outcome.
json::Value representation_operation(const json::Value& request);

}  // namespace quorlin::representations
