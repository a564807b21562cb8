// Propagation of components attached to nodes of the implementation
// expression ("component_paths"), and the second composition it feeds.
// Internal to the error analysis module.
#pragma once

#include "error_analysis/analysis_phases.h"
#include "error_semantics/composition_records.h"
#include "json/value.h"

namespace quorlin::error_analysis {

// What a graph propagation adds to the enclosure: its nodes (written as
// records) and its edges, in its order.
struct GraphOutcome {
  json::Array nodes;
  json::Array edges;
};

// The node path of a "component_paths" value: a string as it is, an array's
// elements joined under "/" (strings as they are, anything else as compact
// JSON), anything else the root "/".
std::string node_path(const json::Value& path);

// Attaches the components named in `paths` at their nodes, propagates them
// through the implementation expression, and replaces `composition` with the
// second composition (the graph's trace and obligations merged in). A key
// naming no component fails with "ERROR_COMPONENT_PATH_UNKNOWN: {key}".
GraphOutcome propagate_component_paths(const AnalysisState& state, const json::Object& paths,
                                       const json::Object& context, bool kernel_checked,
                                       error_semantics::CompositionResult& composition);

}  // namespace quorlin::error_analysis
