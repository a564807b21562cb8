// LEGACY_KNOWLEDGE: selecting, counting, validating, describing and applying
// knowledge entries (knowledge_entry.h).
#pragma once

#include "json/value.h"

namespace quorlin::legacy_knowledge {

// LEGACY_KNOWLEDGE. "action" selects:
//   "SELECT": the entries of "entries" that fit the request's criteria
//     (selection.h), in (priority, identifier) order;
//   "METRICS": counts of the entries, in all and by category, relation and
//     evidence kind, with the exact and the conditional ones;
//   "VALIDATE": {"diagnostics"} of every entry of "entries", in order;
//   "VALIDATE_ENTRY": {"diagnostics"} of "entry";
//   "ENTRY_PROPERTIES": {"all_conditions", "descriptor", "is_exact"} of "entry";
//   "APPLY_ONCE": every rewrite of "node" by "entry" at one place
//     (application.h).
// Ill-typed members take their defaults; any other action throws
// InvalidSemanticDocument "UNSUPPORTED_LEGACY_KNOWLEDGE_ACTION:{action}"
// (empty when not a string).
json::Value legacy_knowledge_operation(const json::Value& request);

}  // namespace quorlin::legacy_knowledge
