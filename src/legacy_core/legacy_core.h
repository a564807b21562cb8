// LEGACY_CORE: the legacy weighted-sum kernel, its IR normalized into the
// algorithm's fixed dataflow graph and one implementation's source audited
// against the algorithm.
#pragma once

#include "json/value.h"

namespace quorlin::legacy_core {

// "action" selects:
// - "NORMALIZE": the WeightedSumGraph of the request's "ir", with its
//   "numeric_model" when a text (else "AbstractReal").
// - "AUDIT_DECIDE": the findings of the check table over the request's
//   "source" (each located at "{source_path}:{line}"), the verdict ("PASS"
//   with proof level "VERIFIED_WITH_CONTRACT_ASSUMPTIONS" only when nothing
//   was found, else "FAILED"), the two contract assumptions a pass rests on,
//   and the graph as NORMALIZE gives it.
// Throws InvalidSemanticDocument "UNSUPPORTED_LEGACY_CORE_ACTION:{action}"
// (nothing after the colon when "action" is no text); "LEGACY_SOURCE_REQUIRED"
// before anything else when an audit has no text "source";
// "LEGACY_IR_REQUIRED" when "ir" is absent (for an audit, only after the
// source was searched), then the errors of normalize. An audit whose answer
// would nest deeper than 126 levels fails with "LEGACY_CORE_RESULT_TOO_DEEP",
// and one whose findings pass the result budget with its refusal.
json::Value legacy_core_operation(const json::Value& request);

}  // namespace quorlin::legacy_core
