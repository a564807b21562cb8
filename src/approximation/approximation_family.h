// Approximation families: named classes of approximations (central
// differences, trapezoid rules, linear interpolation, ...). The library holds
// no table of them; the caller supplies the mapping of a library call and the
// family metadata in the request.
#pragma once

#include "json/value.h"

namespace quorlin::approximation {

// APPROXIMATION_FAMILY. "action" selects:
// - "CLASSIFY_LIBRARY_CALL": classifies "qualified_callable" by the caller's
//   "mapping" (absent or null: no mapping). An "Interpolation" mapping is
//   told apart by "domain_status": interpolation, extrapolation (which has no
//   family), or unresolved when no status is given.
// - "METADATA": {"value": the metadata "families" holds for the identifier
//   at "/rule/approximation_family_id"}, null when there is no identifier.
//   The identifier joins the JSON Pointer "/families/" unchanged, so a "/"
//   in it descends a level and "~0", "~1" are the pointer's escapes; an
//   identifier that names nothing (a malformed escape such as "~2" or an
//   array index with a leading zero included) throws InvalidSemanticDocument
//   "APPROXIMATION_FAMILY_NOT_FOUND: {identifier}".
// Any other action throws InvalidSemanticDocument
// "UNSUPPORTED_APPROXIMATION_FAMILY_ACTION:{action}" (empty when not a string).
json::Value approximation_family_operation(const json::Value& request);

}  // namespace quorlin::approximation
