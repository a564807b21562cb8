// REDUCTION of LABELED_DATA: a reduction of one operand over named dimensions.
#pragma once

#include "json/value.h"

namespace quorlin::labeled_data {

// Every requested name must be a declared dimension of "input", else the
// answer is {"code": "UNKNOWN_REDUCTION_DIMENSION", "status": "UNRESOLVED"},
// given before "missing_policy" and "reduction" are read. The resolved answer
// applies the caller's "reduction" to the operand's value IR, skipping missing
// values only under "IGNORE"; "dtype" and "keepdims" come from the request.
json::Value reduction(const json::Value& request);

}  // namespace quorlin::labeled_data
