// LABELED_DATA: what an operation on label-aware arrays and tables means once
// its operands' labels are taken into account. The request's "action" picks
// a binary operation, a selection, a reduction or an interpolation; each
// answers the IR meaning with the library contract it rests on and the status
// "FULL_RECONSTRUCTION", or "UNRESOLVED" with a code when the labels or
// dimensions leave the meaning open.
#pragma once

#include "json/value.h"

namespace quorlin::labeled_data {

// The kernel handler. An absent "action" fails with InvalidSemanticDocument
// "labeled-data request missing action"; one that is not a string naming an
// action with "unknown labeled-data action".
json::Value labeled_data_operation(const json::Value& request);

// SELECTION: a selection by label, position or boolean mask. A label selection
// needs a coordinates entry for its "dimension".
json::Value selection(const json::Value& request);

// INTERPOLATION: always an approximation whose error bound is left open.
json::Value interpolation(const json::Value& request);

}  // namespace quorlin::labeled_data
