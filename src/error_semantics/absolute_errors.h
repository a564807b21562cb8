// The composition of absolute error bounds: one bound for the sum of the
// errors of several parts, each given as error evidence (COMPOSE_ABSOLUTE_ERRORS).
#pragma once

#include <vector>

#include "analysis/evidence.h"

namespace quorlin::error_semantics {

// One bound for the sum of the parts' errors. Never claims more than its
// weakest part:
// - any UNRESOLVED part: UNRESOLVED, no bound, no assumptions or provenance;
// - any part without a usable bound (none given, a negative one, or a
//   BOUND_NOT_AVAILABLE part): BOUND_NOT_AVAILABLE, no bound;
// - otherwise the bounds summed in part order from -0.0, each addition
//   rounded up; a sum that overflows is no bound. The status is the weakest of
//   the parts' (OUTSIDE_CERTIFIED_BOUND, then EMPIRICALLY_WITHIN_TOLERANCE,
//   then CERTIFIED_INTERVAL_OVERLAP), else CERTIFIED_WITHIN_ERROR_BOUND, which
//   exact parts count as.
// Outside the UNRESOLVED case the assumptions and provenance are the parts'
// lists concatenated in part order, kept as they are.
analysis::ErrorEvidence compose_absolute_errors(const std::vector<analysis::ErrorEvidence>& parts);

}  // namespace quorlin::error_semantics
