/*
 * Gives the relation records their JSON form and their few operations. The two describe() tables
 * at the end hold the member names, and the enum table holds each kind's two spellings; the
 * to_json overloads and the display name go through the codecs built on them, so a renamed or
 * added member or kind is changed there. A graph starts from v1() and grows by add().
 */
#include "relation/relation.h"

#include <utility>

namespace quorlin::relation {

std::string_view relation_kind_display_name(RelationKind kind) {
  return json::Codec<RelationKind>::schema().display_name(kind);
}

bool is_exact(RelationKind kind) {
  return kind == RelationKind::ExactEquality || kind == RelationKind::ExactUnderAssumptions;
}

json::Value to_json(RelationKind kind) { return json::Codec<RelationKind>::to_value(kind); }

json::Value to_json(const RelationEdge& edge) { return json::Codec<RelationEdge>::to_value(edge); }

// Initialises by position, so the version must stay the first member of RelationGraph.
RelationGraph RelationGraph::v1() { return RelationGraph{std::string(json::kSchemaVersion), {}}; }

// Appending may reallocate the list, which invalidates references to earlier edges.
void RelationGraph::add(RelationEdge edge) { edges.push_back(std::move(edge)); }

json::Value to_json(const RelationGraph& graph) { return json::Codec<RelationGraph>::to_value(graph); }

}  // namespace quorlin::relation

namespace quorlin::json {

using relation::RelationEdge;
using relation::RelationGraph;
using relation::RelationKind;

// In the order of the type, which is also the order the unknown-variant
// message lists the accepted strings in.
EnumSchema<RelationKind> Codec<RelationKind>::describe() {
  // Each row gives the value, its JSON string, then its display name: ApproximationOf is
  // "APPROXIMATION_OF" in JSON.
  return {
      {RelationKind::ExactEquality, "EXACT_EQUALITY", "ExactEquality"},
      {RelationKind::ExactUnderAssumptions, "EXACT_UNDER_ASSUMPTIONS", "ExactUnderAssumptions"},
      {RelationKind::ApproximationOf, "APPROXIMATION_OF", "ApproximationOf"},
      {RelationKind::DiscretizationOf, "DISCRETIZATION_OF", "DiscretizationOf"},
      {RelationKind::TruncatedTo, "TRUNCATED_TO", "TruncatedTo"},
      {RelationKind::SampledAs, "SAMPLED_AS", "SampledAs"},
      {RelationKind::AlgorithmicallyRealizedBy, "ALGORITHMICALLY_REALIZED_BY", "AlgorithmicallyRealizedBy"},
  };
}

RecordSchema<RelationEdge> Codec<RelationEdge>::describe() {
  // Row order matters: an edge read from an array takes its members by position, so "kind" is the
  // third element.
  return {"RelationEdge", {
      required("source_hash", &RelationEdge::source_hash),
      required("target_hash", &RelationEdge::target_hash),
      required("kind", &RelationEdge::kind),
      defaulted("assumptions", &RelationEdge::assumptions),
      optional("error_evidence", &RelationEdge::error_evidence),
      optional("source_provenance", &RelationEdge::source_provenance),
      optional("transformation_provenance", &RelationEdge::transformation_provenance),
  }};
}

RecordSchema<RelationGraph> Codec<RelationGraph>::describe() {
  // The version is an ordinary string here, not compared with json::kSchemaVersion.
  return {"RelationGraph", {
      required("schema_version", &RelationGraph::schema_version),
      defaulted("edges", &RelationGraph::edges),
  }};
}

}  // namespace quorlin::json
