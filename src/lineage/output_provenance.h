// The provenance nodes of one project output: its implementation, formula and
// algorithm, the proofs that verify it, its transformation trace, its error
// components, the semantic evidence recorded inside it and the artifacts that
// serialize it, each linked to the nodes it derives from.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "json/limits.h"
#include "json/value.h"
#include "lineage/lineage.h"
#include "lineage/provenance_graph.h"

namespace quorlin::lineage {

// Appends to `found` every evidence record inside `value`, the value itself
// included: an object with a "provider_id", "rule_id", "reference_contract",
// "relation_kind" or "proof_obligations" member of any type. A record comes
// before the records inside it, and an object's members are searched in
// ascending byte order of their names. The records are found by reference,
// so nothing is copied until a node takes one.
void collect_semantic_evidence(const json::Value& value, std::vector<const json::Value*>& found);

// The project-level node ids the nodes of every output point to, in element
// order. Two elements that gave one node give one entry: every edge to the
// repeated id would repeat the edge to its first entry and add nothing, and
// a thousand identical modules would ask for a million such edges.
class ProjectNodeIds {
 public:
  void add_module(std::string id) { add(modules_, std::move(id)); }
  void add_input_artifact(std::string id) { add(input_artifacts_, std::move(id)); }
  void add_dependency(std::string id) { add(dependencies_, std::move(id)); }

  const std::vector<std::string>& modules() const { return modules_; }
  const std::vector<std::string>& input_artifacts() const { return input_artifacts_; }
  const std::vector<std::string>& dependencies() const { return dependencies_; }

 private:
  void add(std::vector<std::string>& ids, std::string id);

  std::unordered_set<std::string> listed_;
  std::vector<std::string> modules_;
  std::vector<std::string> input_artifacts_;
  std::vector<std::string> dependencies_;
};

// The project's proofs by the "output_id" they verify and its artifacts by
// the names they serialize.
class ProjectRecords {
 public:
  // `project` is the request's "project" member, or nullptr.
  explicit ProjectRecords(const json::Value* project);

  // The proofs whose "output_id" is `output_id`, in array order.
  const std::vector<const json::Value*>& proofs_of(std::string_view output_id) const;
  const ArtifactIndex& artifacts() const { return artifacts_; }

 private:
  std::unordered_map<std::string_view, std::vector<const json::Value*>> proofs_;
  ArtifactIndex artifacts_;
};

// Adds the nodes and edges of one output to the graph, in the order that the
// graph's arrays and hash record: implementation, mathematics and algorithm
// with their edges to the project-level nodes; claims; transformation; error
// components; semantic evidence; serializing artifacts. Every node of the
// output carries the output's origins.
void add_output_provenance(ProvenanceGraph& graph, const json::Value& output, const ProjectRecords& project,
                           const ProjectNodeIds& ids, json::ResultBudget& budget);

}  // namespace quorlin::lineage
