// IEEE-754 execution semantics: what the floating-point execution of an
// implementation guarantees, and what it leaves to contracts.
#pragma once

#include "json/value.h"

namespace quorlin::legacy_ieee754 {

// LEGACY_IEEE754. "action" selects "CLASSIFY_VALUE" (one observed special
// value) or "ANALYZE" (formats, contracts and the three equivalence levels of
// an implementation); any other action throws InvalidSemanticDocument
// "UNSUPPORTED_LEGACY_IEEE754_ACTION:{action}" (empty when not a string).
json::Value legacy_ieee754_operation(const json::Value& request);

}  // namespace quorlin::legacy_ieee754
