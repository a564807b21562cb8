// The provenance graph of a project: where each output comes from (source
// modules, environment, configuration, input artifacts and fields, library
// dependencies) and what belongs to it (implementation, formula, proofs,
// transformations, error components, semantic evidence, serialized
// artifacts), sealed by one hash, with the project's data lineage beside it.
#pragma once

#include "json/value.h"

namespace quorlin::lineage {

// {"data_lineage", "environment_node", "graph"} for a flat request: the
// top-level "environment", "configuration_resolution", "input_artifacts" and
// "dependencies", and the "modules", "outputs", "proofs" and "artifacts" of
// its "project". Absent or ill-typed members give fewer nodes or default
// labels, never an error. Secrets in the environment and the configuration
// are redacted before they are copied or digested. A request whose graph and
// lineage would pass the result budget is refused with InvalidSemanticDocument
// "result budget exceeded: provenance assembly builds more than 2097152 JSON
// values and text bytes".
json::Value assemble_provenance(const json::Value& request);

}  // namespace quorlin::lineage
