#include "relation/relation.h"

#include <utility>

namespace quorlin::relation {

namespace {

constexpr std::string_view kSchemaVersion1 = "1.0";

// Member names of an edge, in declaration order (the element order of the
// array form), and of a graph.
constexpr std::string_view kSourceHash = "source_hash";
constexpr std::string_view kTargetHash = "target_hash";
constexpr std::string_view kKind = "kind";
constexpr std::string_view kAssumptions = "assumptions";
constexpr std::string_view kErrorEvidence = "error_evidence";
constexpr std::string_view kSourceProvenance = "source_provenance";
constexpr std::string_view kTransformationProvenance = "transformation_provenance";
constexpr std::string_view kEdges = "edges";
constexpr std::string_view kGraphSchemaVersion = "schema_version";

struct KindNames {
  RelationKind kind;
  std::string_view json;
  std::string_view display;
};

// In the order of the type, which is also the order the unknown-variant
// message lists the accepted strings in.
constexpr KindNames kKindNames[] = {
    {RelationKind::ExactEquality, "EXACT_EQUALITY", "ExactEquality"},
    {RelationKind::ExactUnderAssumptions, "EXACT_UNDER_ASSUMPTIONS", "ExactUnderAssumptions"},
    {RelationKind::ApproximationOf, "APPROXIMATION_OF", "ApproximationOf"},
    {RelationKind::DiscretizationOf, "DISCRETIZATION_OF", "DiscretizationOf"},
    {RelationKind::TruncatedTo, "TRUNCATED_TO", "TruncatedTo"},
    {RelationKind::SampledAs, "SAMPLED_AS", "SampledAs"},
    {RelationKind::AlgorithmicallyRealizedBy, "ALGORITHMICALLY_REALIZED_BY", "AlgorithmicallyRealizedBy"},
};

const KindNames& names_of(RelationKind kind) {
  for (const KindNames& names : kKindNames) {
    if (names.kind == kind) return names;
  }
  return kKindNames[0];  // unreachable: every kind has a row
}

const json::EnumSchema<RelationKind>& kind_schema() {
  static const json::EnumSchema<RelationKind> schema = [] {
    std::vector<json::EnumSchema<RelationKind>::Spelling> spellings;
    for (const KindNames& names : kKindNames) spellings.push_back({names.json, names.kind});
    return json::EnumSchema<RelationKind>(std::move(spellings));
  }();
  return schema;
}

json::Value optional_json(std::optional<json::Value>&& value) {
  return value ? std::move(*value) : json::Value(nullptr);
}

}  // namespace

std::string_view relation_kind_name(RelationKind kind) { return names_of(kind).json; }

std::string_view relation_kind_display_name(RelationKind kind) { return names_of(kind).display; }

bool is_exact(RelationKind kind) {
  return kind == RelationKind::ExactEquality || kind == RelationKind::ExactUnderAssumptions;
}

json::Value to_json(RelationKind kind) { return json::Value(relation_kind_name(kind)); }

void write_relation_kind(std::string& out, RelationKind kind) {
  json::write_string(out, relation_kind_name(kind));
}

json::Value to_json(RelationEdge edge) {
  json::Array assumptions;
  assumptions.reserve(edge.assumptions.size());
  for (std::string& assumption : edge.assumptions) assumptions.emplace_back(std::move(assumption));
  // Listed in ascending key order, the order the object keeps them in.
  std::vector<json::Member> members;
  members.reserve(7);
  members.push_back({std::string(kAssumptions), std::move(assumptions)});
  members.push_back({std::string(kErrorEvidence), optional_json(std::move(edge.error_evidence))});
  members.push_back({std::string(kKind), to_json(edge.kind)});
  members.push_back({std::string(kSourceHash), std::move(edge.source_hash)});
  members.push_back({std::string(kSourceProvenance), optional_json(std::move(edge.source_provenance))});
  members.push_back({std::string(kTargetHash), std::move(edge.target_hash)});
  members.push_back({std::string(kTransformationProvenance),
                     optional_json(std::move(edge.transformation_provenance))});
  return json::Object::from_unsorted(std::move(members));
}

RelationGraph RelationGraph::v1() { return RelationGraph{std::string(kSchemaVersion1), {}}; }

void RelationGraph::add(RelationEdge edge) { edges.push_back(std::move(edge)); }

json::Value to_json(RelationGraph graph) {
  json::Array edges;
  edges.reserve(graph.edges.size());
  for (RelationEdge& edge : graph.edges) edges.push_back(to_json(std::move(edge)));
  std::vector<json::Member> members;
  members.push_back({std::string(kEdges), std::move(edges)});
  members.push_back({std::string(kGraphSchemaVersion), std::move(graph.schema_version)});
  return json::Object::from_unsorted(std::move(members));
}

}  // namespace quorlin::relation

namespace quorlin::json {

using relation::RelationEdge;
using relation::RelationKind;

RelationKind Codec<RelationKind>::read(const Value& value, Decoder& decoder) {
  return relation::kind_schema().read(value, decoder);
}

RelationEdge Codec<RelationEdge>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<RelationEdge> schema(
      "RelationEdge", {
                          required(relation::kSourceHash, &RelationEdge::source_hash),
                          required(relation::kTargetHash, &RelationEdge::target_hash),
                          required(relation::kKind, &RelationEdge::kind),
                          defaulted(relation::kAssumptions, &RelationEdge::assumptions),
                          optional(relation::kErrorEvidence, &RelationEdge::error_evidence),
                          optional(relation::kSourceProvenance, &RelationEdge::source_provenance),
                          optional(relation::kTransformationProvenance,
                                   &RelationEdge::transformation_provenance),
                      });
  return schema.read(value, decoder);
}

}  // namespace quorlin::json
