// Code synthesis: decisions before generating code from a theory expression,
// and the checks of the generated code afterwards.
#pragma once

#include "json/value.h"

namespace quorlin::legacy_synthesis {

// LEGACY_SYNTHESIS. "action" selects, byte for byte, "DECIDE", "NORMALIZE"
// (the normal form of the member "node", null when absent), "ROUND_TRIP",
// "PROPOSE_REPAIR" or "VERIFY_REPAIR"; any other action throws
// InvalidSemanticDocument "UNSUPPORTED_LEGACY_SYNTHESIS_ACTION:{action}"
// (empty when not a string). The actions read their members leniently and
// answer every request, except that an answer past the result budget is
// refused here, and one the response could not carry within the depth policy
// by the kernel ("synthesis result nests deeper than 126 levels").
json::Value legacy_synthesis_operation(const json::Value& request);

}  // namespace quorlin::legacy_synthesis
