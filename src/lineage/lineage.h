// Data lineage: for every project output, the numeric transformation that
// makes it, the field-level edges into and out of it, and its dependencies on
// the serialized artifacts that carry it.
#pragma once

#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/limits.h"
#include "json/value.h"

namespace quorlin::lineage {

// The artifacts of a project by the names they serialize: an artifact carries
// an output when its "payload_symbol" or else its "dataset_variable" is a
// string equal to the output's name.
class ArtifactIndex {
 public:
  // `artifacts` is the project's "artifacts" member, or nullptr; elements of
  // any kind are listed, and only objects carry a name.
  explicit ArtifactIndex(const json::Value* artifacts);

  // The artifacts that carry `name`, in array order.
  const std::vector<const json::Value*>& carrying(std::string_view name) const;

 private:
  std::unordered_map<std::string_view, std::vector<const json::Value*>> by_name_;
};

// The output's source entries: the elements of its "source_locations" array,
// then the spans recorded inside it, first occurrences in that order. The
// copies are charged to `budget`.
json::Array output_origins(const json::Value& output, json::ResultBudget& budget);

// The lineage of the request's "project" outputs: {"artifact_dependencies",
// "field_edges", "transformations"}. When the request's top-level
// "input_artifacts" name any artifact ids, every output reads exactly those;
// otherwise an output reads the symbols of its own "dependencies". Nothing is
// merged across outputs. What it builds is charged to `budget`.
json::Value build_data_lineage(const json::Value& request, json::ResultBudget& budget);
// The same with a budget of its own: a lineage that would pass it is refused
// with InvalidSemanticDocument "result budget exceeded: data lineage builds
// more than 2097152 JSON values and text bytes".
json::Value build_data_lineage(const json::Value& request);

}  // namespace quorlin::lineage
