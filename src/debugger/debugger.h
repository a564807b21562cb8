// The project debugger: for every output of a project, where its
// implementation formula first departs from its theory expression, and which
// of the claims made about it fail (an unresolved FFI or serialization layer,
// a violated range constraint, an observed value outside the certified range,
// an unproven total tolerance); the departures and failed claims grouped by
// root cause (project root, kind, localized source span and the two sides'
// semantics) across outputs, each group reported once as a finding, a ranked
// root cause, a first divergence, a minimal divergent subgraph and a debug
// trace. An unproven tolerance is explained by the output's error components,
// largest bound first, and the divisions of its formula.
//
// "NO_SEMANTIC_DIVERGENCE_FOUND" means that no divergence was found among the
// members the comparison looks at, not that theory and implementation are
// equivalent.
#pragma once

#include "json/record.h"
#include "json/value.h"

namespace quorlin::debugger {

// The status of a debugged project: nothing compared, nothing found among
// what was compared, every divergence localized, or some finding blocked by
// semantics left unresolved.
enum class DebugStatus {
  SemanticDebugBlocked,
  NoSemanticDivergenceFound,
  SemanticDivergenceLocalized,
  PartialSemanticLocalization,
};

// Answers DEBUG_PROJECT from the whole kernel request. Content of any shape
// gets an answer; only a result over the result budget is refused
// (InvalidSemanticDocument "result budget exceeded: project debugger builds
// more than 2097152 JSON values and text bytes"), and the kernel refuses one
// that nests too deep to read back within its response.
json::Value debug_project(const json::Value& request);

}  // namespace quorlin::debugger

namespace quorlin::json {

template <>
struct Codec<debugger::DebugStatus> : EnumCodec<debugger::DebugStatus> {
  static EnumSchema<debugger::DebugStatus> describe();
};

}  // namespace quorlin::json
