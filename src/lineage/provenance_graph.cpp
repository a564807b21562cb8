/*
 * Stores provenance nodes and edges under ids digested from their content. Each add charges the
 * budget for the record it asks for, derives the id, and appends only if the matching set does not
 * hold that id yet. The take calls turn the lists into JSON and leave them empty. The schemas at
 * the end fix the words and member names of that JSON, which the charges count.
 */
#include "lineage/provenance_graph.h"

#include <array>
#include <utility>

#include "origins/identifiers.h"

namespace quorlin::lineage {

namespace {

constexpr std::string_view kNodePrefix = "provenance";
constexpr std::string_view kEdgePrefix = "provenance-edge";

// "provenance:" or "provenance-edge:" and 16 digits.
constexpr std::size_t kNodeIdLength = kNodePrefix.size() + 1 + 16;
constexpr std::size_t kEdgeIdLength = kEdgePrefix.size() + 1 + 16;

// The bytes of a node's and an edge's member names, and the units of the
// object itself.
constexpr std::size_t kNodeFrame = 1 + 12 + 14 + 4 + 5 + 8 + 7 + 10 + 15;
constexpr std::size_t kEdgeFrame = 1 + 7 + 4 + 8 + 6 + 6;

// One unit for the value and one for each byte, so READS costs 6 and an empty string 1.
std::size_t text_units(std::string_view text) { return 1 + text.size(); }

// The stable id of [parts..., metadata]. The metadata is moved into the array
// that is digested and back out, so naming a record never copies it.
template <std::size_t N>
std::string content_id(std::string_view prefix, std::array<json::Value, N> parts, json::Value& metadata) {
  json::Array key;
  key.reserve(N + 1);
  for (json::Value& part : parts) key.push_back(std::move(part));
  // Metadata goes last so that back() finds it again once the id is made; the caller's value must
  // not be read in between.
  key.push_back(std::move(metadata));
  json::Value named(std::move(key));
  std::string id = origins::stable_id(prefix, named);
  metadata = std::move(named.as_array().back());
  return id;
}

}  // namespace

// Duplicates are dropped before weighing, so units covers just the values that add_node copies
// into a node. The two must stay in step, because add_node charges units without weighing again.
SharedOrigins SharedOrigins::from(json::Array values) {
  SharedOrigins origins;
  origins.values = origins::unique_values(std::move(values));
  for (const json::Value& value : origins.values) origins.units += json::result_units(value);
  return origins;
}

std::string ProvenanceGraph::add_node(std::string_view kind, std::string_view label, json::Value metadata,
                                      std::optional<std::string> content_hash, std::string_view evidence_level,
                                      bool proof_authority, const SharedOrigins& origins) {
  // Null costs 1 unit like other plain values. A SOURCE_CODE node labelled core, with level
  // SOURCE_HASH and no hash or origins, costs 76 + 1 + 27 + 12 + 5 + 1 + 12 + 1 + 1 = 136 before
  // its metadata.
  std::size_t units = kNodeFrame + 1 + kNodeIdLength + text_units(kind) +
                      text_units(label) + (content_hash ? text_units(*content_hash) : 1) +
                      text_units(evidence_level) + 1 + 1 + origins.units;
  budget_.spend(units);
  budget_.spend_on_copy(metadata);

  // The hash is copied, not moved, because the node still needs it below. Without one, null holds
  // its place in the key.
  std::array<json::Value, 3> parts{json::Value(kind), json::Value(label),
                                   content_hash ? json::Value(*content_hash) : json::Value()};
  std::string node_id = content_id(kNodePrefix, std::move(parts), metadata);
  // The set alone decides what is a repeat, so nodes_ and node_ids_ must be filled and cleared
  // together.
  if (!node_ids_.insert(node_id).second) return node_id;
  nodes_.push_back({node_id, std::string(kind), std::string(label), std::move(metadata), std::move(content_hash),
                    std::string(evidence_level), proof_authority, origins.values});
  return node_id;
}

void ProvenanceGraph::add_edge(ProvenanceEdgeKind kind, std::string_view source, std::string_view target,
                               json::Value metadata) {
  const std::string_view kind_word = json::enum_name(kind);
  // Between two node ids of 27 bytes, a DERIVED_FROM edge costs 32 + 1 + 32 + 13 + 28 + 28 = 134
  // before its metadata.
  budget_.spend(kEdgeFrame + 1 + kEdgeIdLength + text_units(kind_word) +
                text_units(source) + text_units(target));
  budget_.spend_on_copy(metadata);

  std::array<json::Value, 3> parts{json::Value(kind_word), json::Value(source), json::Value(target)};
  std::string edge_id = content_id(kEdgePrefix, std::move(parts), metadata);
  if (!edge_ids_.insert(edge_id).second) return;
  edges_.push_back({std::move(edge_id), kind, std::string(source), std::string(target), std::move(metadata)});
}

bool ProvenanceGraph::has_node(std::string_view node_id) const {
  // The set is keyed by std::string without transparent lookup, so the view is copied to search
  // it.
  return node_ids_.find(std::string(node_id)) != node_ids_.end();
}

json::Array ProvenanceGraph::take_node_values() {
  json::Array values;
  values.reserve(nodes_.size());
  for (NativeProvenanceNode& node : nodes_) {
    values.push_back(json::Codec<NativeProvenanceNode>::to_value(node));
    node = {};
  }
  nodes_.clear();
  // From here has_node is false for the ids taken, so edges must be checked before this call.
  node_ids_.clear();
  return values;
}

json::Array ProvenanceGraph::take_edge_values() {
  json::Array values;
  values.reserve(edges_.size());
  for (NativeProvenanceEdge& edge : edges_) {
    values.push_back(json::Codec<NativeProvenanceEdge>::to_value(edge));
    edge = {};
  }
  edges_.clear();
  edge_ids_.clear();
  return values;
}

}  // namespace quorlin::lineage

namespace quorlin::json {

using lineage::EvidenceLevel;
using lineage::NativeProvenanceEdge;
using lineage::NativeProvenanceNode;
using lineage::ProvenanceEdgeKind;

EnumSchema<ProvenanceEdgeKind> Codec<ProvenanceEdgeKind>::describe() {
  using K = ProvenanceEdgeKind;
  // These words are digested into the edge ids; changing one changes the id of each edge of that
  // kind, and with it the graph hash.
  return {
      {K::DerivedFrom, "DERIVED_FROM"},
      {K::Reads, "READS"},
      {K::DependsOn, "DEPENDS_ON"},
      {K::Verifies, "VERIFIES"},
      {K::Transforms, "TRANSFORMS"},
      {K::SelectsProvider, "SELECTS_PROVIDER"},
      {K::Serializes, "SERIALIZES"},
      {K::Configures, "CONFIGURES"},
  };
}

EnumSchema<EvidenceLevel> Codec<EvidenceLevel>::describe() {
  using L = EvidenceLevel;
  // A level's word is stored in the node but not digested into its id, so changing one alters the
  // graph hash and leaves the node ids alone.
  return {
      {L::SourceHash, "SOURCE_HASH"},
      {L::EnvironmentObservationNotProof, "ENVIRONMENT_OBSERVATION_NOT_PROOF"},
      {L::Observation, "OBSERVATION"},
      {L::InputMetadata, "INPUT_METADATA"},
      {L::SchemaObservation, "SCHEMA_OBSERVATION"},
      {L::ReferenceContract, "REFERENCE_CONTRACT"},
      {L::IndependentExtraction, "INDEPENDENT_EXTRACTION"},
      {L::SemanticClassification, "SEMANTIC_CLASSIFICATION"},
      {L::RewriteTrace, "REWRITE_TRACE"},
      {L::RelationGraphEvidence, "RELATION_GRAPH_EVIDENCE"},
      {L::SerializationEvidence, "SERIALIZATION_EVIDENCE"},
      {L::Unresolved, "UNRESOLVED"},
      {L::LeanKernelVerified, "LEAN_KERNEL_VERIFIED"},
  };
}

RecordSchema<NativeProvenanceNode> Codec<NativeProvenanceNode>::describe() {
  // kNodeFrame counts these eight names, 75 bytes, plus 1 for the object. Adding or renaming a
  // member means changing that constant too, or the budget charges the wrong size.
  return {"NativeProvenanceNode", {
      required("node_id", &NativeProvenanceNode::node_id),
      required("kind", &NativeProvenanceNode::kind),
      required("label", &NativeProvenanceNode::label),
      required("metadata", &NativeProvenanceNode::metadata),
      optional("content_hash", &NativeProvenanceNode::content_hash),
      required("evidence_level", &NativeProvenanceNode::evidence_level),
      required("proof_authority", &NativeProvenanceNode::proof_authority),
      required("origin_set", &NativeProvenanceNode::origin_set),
  }};
}

RecordSchema<NativeProvenanceEdge> Codec<NativeProvenanceEdge>::describe() {
  // The five names are the 31 bytes in kEdgeFrame, and the two have to change together.
  return {"NativeProvenanceEdge", {
      required("edge_id", &NativeProvenanceEdge::edge_id),
      required("kind", &NativeProvenanceEdge::kind),
      required("source", &NativeProvenanceEdge::source),
      required("target", &NativeProvenanceEdge::target),
      required("metadata", &NativeProvenanceEdge::metadata),
  }};
}

}  // namespace quorlin::json
