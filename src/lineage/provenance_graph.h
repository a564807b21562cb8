// The provenance graph's records and the one way to extend it: a node or an
// edge is named by its content, so adding equal content twice leaves one node
// and one edge.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "json/limits.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::lineage {

// The kinds of edge between provenance nodes.
enum class ProvenanceEdgeKind {
  DerivedFrom,
  Reads,
  DependsOn,
  Verifies,
  Transforms,
  SelectsProvider,
  Serializes,
  Configures,
};

// The evidence levels the graph gives its nodes. A node built from a record
// that carries a status of its own (a proof's "lean_status", an error
// component's "proof_status", an obligation's "status") takes that word
// instead, UNRESOLVED when it has none; of those words only
// LEAN_KERNEL_VERIFIED gives proof authority.
enum class EvidenceLevel {
  SourceHash,
  EnvironmentObservationNotProof,
  Observation,
  InputMetadata,
  SchemaObservation,
  ReferenceContract,
  IndependentExtraction,
  SemanticClassification,
  RewriteTrace,
  RelationGraphEvidence,
  SerializationEvidence,
  Unresolved,
  LeanKernelVerified,
};

// One node: "provenance:" and 16 hexadecimal digits of [kind, label,
// content_hash, metadata]; evidence level, authority and origins are not
// named by the id.
struct NativeProvenanceNode {
  std::string node_id;
  std::string kind;
  std::string label;
  json::Value metadata;
  std::optional<std::string> content_hash;
  std::string evidence_level;
  bool proof_authority = false;
  json::Array origin_set;
};

// One directed edge: "provenance-edge:" and 16 hexadecimal digits of [kind,
// source, target, metadata]. Its ends are node ids.
struct NativeProvenanceEdge {
  std::string edge_id;
  ProvenanceEdgeKind kind = ProvenanceEdgeKind::DerivedFrom;
  std::string source;
  std::string target;
  json::Value metadata;
};

// Origins given to many nodes at once: duplicate-free, with what one copy of
// them costs.
struct SharedOrigins {
  json::Array values;
  std::size_t units = 0;

  // The values without later duplicates, weighed once.
  static SharedOrigins from(json::Array values);
};

// The node and edge lists in the order added, each with a set of the ids it
// holds so a repeated add is found without scanning the list. Every add is
// charged to `budget` as the record it builds, whether or not it turns out to
// be a repeat, so asking for the same edge millions of times is refused like
// building millions of edges.
class ProvenanceGraph {
 public:
  explicit ProvenanceGraph(json::ResultBudget& budget) : budget_(budget) {}

  // The node_id of the node for these arguments; the node is appended when
  // no node has that id yet, with a copy of the origins. A repeat keeps
  // the first node's evidence level, authority and origins.
  std::string add_node(std::string_view kind, std::string_view label, json::Value metadata,
                       std::optional<std::string> content_hash, std::string_view evidence_level,
                       bool proof_authority, const SharedOrigins& origins);
  // The same with one of the graph's own evidence levels.
  std::string add_node(std::string_view kind, std::string_view label, json::Value metadata,
                       std::optional<std::string> content_hash, EvidenceLevel evidence_level,
                       bool proof_authority, const SharedOrigins& origins) {
    return add_node(kind, label, std::move(metadata), std::move(content_hash), json::enum_name(evidence_level),
                    proof_authority, origins);
  }
  // Appends the edge unless an equal one is there. Its ends are not checked.
  void add_edge(ProvenanceEdgeKind kind, std::string_view source, std::string_view target, json::Value metadata);

  bool has_node(std::string_view node_id) const;
  const std::vector<NativeProvenanceNode>& nodes() const { return nodes_; }
  const std::vector<NativeProvenanceEdge>& edges() const { return edges_; }

  // The lists as JSON arrays in the order added. The graph is left empty, its
  // records moved out one at a time so the graph is never held twice.
  json::Array take_node_values();
  json::Array take_edge_values();

 private:
  json::ResultBudget& budget_;
  std::vector<NativeProvenanceNode> nodes_;
  std::vector<NativeProvenanceEdge> edges_;
  std::unordered_set<std::string> node_ids_;
  std::unordered_set<std::string> edge_ids_;
};

}  // namespace quorlin::lineage

namespace quorlin::json {

template <>
struct Codec<lineage::ProvenanceEdgeKind> : EnumCodec<lineage::ProvenanceEdgeKind> {
  static EnumSchema<lineage::ProvenanceEdgeKind> describe();
};

template <>
struct Codec<lineage::EvidenceLevel> : EnumCodec<lineage::EvidenceLevel> {
  static EnumSchema<lineage::EvidenceLevel> describe();
};

template <>
struct Codec<lineage::NativeProvenanceNode> : RecordCodec<lineage::NativeProvenanceNode> {
  static RecordSchema<lineage::NativeProvenanceNode> describe();
};

template <>
struct Codec<lineage::NativeProvenanceEdge> : RecordCodec<lineage::NativeProvenanceEdge> {
  static RecordSchema<lineage::NativeProvenanceEdge> describe();
};

}  // namespace quorlin::json
