// Relations between formulas identified by their semantic hashes: the closed
// vocabulary of relation kinds, one edge between two hashed formulas, and a
// versioned list of edges.
//
// The records are plain values: nothing here checks that a hash names a known
// formula, that an edge fits its kind, or that a graph has any structure
// beyond its list of edges.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "json/value.h"

namespace quorlin::relation {

// How a source formula stands to a target formula. The declaration order is
// the order of the type: sets and sorted lists of kinds follow it.
enum class RelationKind {
  ExactEquality,
  ExactUnderAssumptions,
  ApproximationOf,
  DiscretizationOf,
  TruncatedTo,
  SampledAs,
  AlgorithmicallyRealizedBy,
};

// The kind's name in human-readable text (error texts, certificates), e.g.
// "ApproximationOf". Never used in JSON.
std::string_view relation_kind_display_name(RelationKind kind);
// Whether the kind is one of the two exact kinds, the only ones under which
// formulas may be treated as the same.
bool is_exact(RelationKind kind);

// The kind as a JSON value (its JSON string).
json::Value to_json(RelationKind kind);

// One relation: the source stands to the target in `kind` (for example an
// implementation that is an APPROXIMATION_OF a theory). The three free JSON
// members are kept as read, never validated or interpreted.
struct RelationEdge {
  std::string source_hash;
  std::string target_hash;
  RelationKind kind = RelationKind::ExactEquality;
  std::vector<std::string> assumptions;
  std::optional<json::Value> error_evidence;
  std::optional<json::Value> source_provenance;
  std::optional<json::Value> transformation_provenance;
};

// All seven members, none left out: a member that is none is written as null.
json::Value to_json(const RelationEdge& edge);

// A versioned list of edges in insertion order.
struct RelationGraph {
  std::string schema_version;
  std::vector<RelationEdge> edges;

  // An empty graph of version "1.0".
  static RelationGraph v1();
  // Appends the edge after the last one; no validation, no deduplication.
  void add(RelationEdge edge);
};

// {"edges", "schema_version"}.
json::Value to_json(const RelationGraph& graph);

}  // namespace quorlin::relation

namespace quorlin::json {

template <>
struct Codec<relation::RelationKind> : EnumCodec<relation::RelationKind> {
  static EnumSchema<relation::RelationKind> describe();
};

template <>
struct Codec<relation::RelationEdge> : RecordCodec<relation::RelationEdge> {
  static RecordSchema<relation::RelationEdge> describe();
};

template <>
struct Codec<relation::RelationGraph> : RecordCodec<relation::RelationGraph> {
  static RecordSchema<relation::RelationGraph> describe();
};

}  // namespace quorlin::json
