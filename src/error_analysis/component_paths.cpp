#include "error_analysis/component_paths.h"

#include <map>
#include <string_view>
#include <utility>

#include "error/error.h"
#include "json/text.h"

namespace quorlin::error_analysis {

namespace {

constexpr std::string_view kPathUnknown = "ERROR_COMPONENT_PATH_UNKNOWN: ";

}  // namespace

std::string node_path(const json::Value& path) {
  if (const std::string* text = path.if_string()) return *text;
  const json::Array* segments = path.if_array();
  if (!segments) return "/";
  std::string joined = "/";
  bool first = true;
  for (const json::Value& segment : *segments) {
    if (!first) joined += "/";
    first = false;
    if (const std::string* text = segment.if_string()) {
      joined += *text;
    } else {
      json::write_compact(joined, segment);
    }
  }
  return joined;
}

GraphOutcome propagate_component_paths(const AnalysisState& state, const json::Object& paths,
                                       const json::Object& context, bool kernel_checked,
                                       error_semantics::CompositionResult& composition) {
  // The index keeps the last component of an identifier.
  std::map<std::string_view, const ErrorComponent*> by_id;
  for (const ErrorComponent& c : state.components.components()) by_id.insert_or_assign(c.component_id, &c);
  std::map<std::string, std::vector<ErrorComponent>> local_components;
  for (const json::Member& member : paths) {
    auto found = by_id.find(member.key);
    if (found == by_id.end()) {
      throw QuorlinError::invalid_semantic_document(std::string(kPathUnknown) + member.key);
    }
    local_components[node_path(member.value)].push_back(*found->second);
  }
  (void)context;
  (void)kernel_checked;
  (void)composition;
  // Graph propagation is not available in this build yet.
  throw QuorlinError::unsupported_native_component("graph propagation");
}

}  // namespace quorlin::error_analysis
