#include "legacy_core/weighted_sum_graph.h"

#include <algorithm>
#include <optional>

#include "digest/digest.h"
#include "error/error.h"

namespace quorlin::legacy_core {

namespace {

constexpr std::string_view kIrValuesRequired = "LEGACY_IR_VALUES_REQUIRED";
constexpr std::string_view kIrOperationsRequired = "LEGACY_IR_OPERATIONS_REQUIRED";

// The version written into every graph; older than the kernel's records.
constexpr std::string_view kGraphSchemaVersion = "0.1";
constexpr std::string_view kAlgorithmId = "weighted_sum";
constexpr std::string_view kLeftToRight = "left_to_right";
constexpr std::size_t kIdentifierDigits = 16;

// One edge of the algorithm's dataflow. An argument edge names which operand
// of its target it feeds; the output edge names which result it carries.
struct EdgeRow {
  std::string_view source_kind;
  std::string_view source_name;
  std::string_view target_kind;
  std::string_view target_name;
  std::string_view index_member;
  int index;
  std::string_view argument_role;
};

constexpr std::string_view kArgumentIndex = "argument_index";
constexpr std::string_view kResultIndex = "result_index";

constexpr EdgeRow kEdges[] = {
    {"input", "quantity", "op", "multiply-quantity-factor", kArgumentIndex, 0, "lhs"},
    {"input", "factor", "op", "multiply-quantity-factor", kArgumentIndex, 1, "rhs"},
    {"op", "multiply-quantity-factor", "op", "reduce-input-left", kArgumentIndex, 0, "input"},
    {"op", "reduce-input-left", "output", "result", kResultIndex, 0, "output"},
};

json::Value weighted_sum_edges() {
  json::Array edges;
  edges.reserve(std::size(kEdges));
  for (const EdgeRow& row : kEdges) {
    json::Object edge;
    edge.insert_or_assign("source", json::Value(stable_id(row.source_kind, row.source_name)));
    edge.insert_or_assign("target", json::Value(stable_id(row.target_kind, row.target_name)));
    edge.insert_or_assign(row.index_member, json::Value(row.index));
    edge.insert_or_assign("argument_role", json::Value(row.argument_role));
    edges.push_back(json::Value(std::move(edge)));
  }
  return json::Value(std::move(edges));
}

// The sort key of a node: its "id" when that is a text, none otherwise.
std::optional<std::string_view> node_id(const json::Value& node) {
  const json::Value* id = node.get("id");
  const json::String* text = id ? id->if_string() : nullptr;
  if (!text) return std::nullopt;
  return text->view();
}

}  // namespace

std::string stable_id(std::string_view kind, std::string_view name) {
  std::string id(kind);
  id += '-';
  id += digest::sha256_hex(name).substr(0, kIdentifierDigits);
  return id;
}

WeightedSumGraph normalize(const json::Value& ir, std::string_view numeric_model) {
  const json::Value* values = ir.get("values");
  if (!values || !values->is_array()) throw QuorlinError::invalid_semantic_document(std::string(kIrValuesRequired));
  const json::Value* operations = ir.get("operations");
  if (!operations || !operations->is_array()) {
    throw QuorlinError::invalid_semantic_document(std::string(kIrOperationsRequired));
  }

  WeightedSumGraph graph;
  graph.algorithm_id = kAlgorithmId;
  graph.edges = weighted_sum_edges();
  graph.numeric_model = numeric_model;
  graph.reduction_order = kLeftToRight;
  graph.schema_version = kGraphSchemaVersion;

  // Nodes are sorted by key, then copied once in that order. Nodes without
  // a text id come first: std::optional orders none before any text, and
  // string_view compares bytes as unsigned, a proper prefix first.
  struct KeyedNode {
    std::optional<std::string_view> key;
    const json::Value* node;
  };
  std::vector<KeyedNode> keyed;
  keyed.reserve(values->as_array().size() + operations->as_array().size());
  for (const json::Value* list : {values, operations}) {
    for (const json::Value& node : list->as_array()) keyed.push_back({node_id(node), &node});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const KeyedNode& a, const KeyedNode& b) { return a.key < b.key; });
  graph.nodes.reserve(keyed.size());
  for (const KeyedNode& entry : keyed) graph.nodes.push_back(*entry.node);
  return graph;
}

}  // namespace quorlin::legacy_core

namespace quorlin::json {

using legacy_core::WeightedSumGraph;

RecordSchema<WeightedSumGraph> Codec<WeightedSumGraph>::describe() {
  return {"WeightedSumGraph", {
      required("algorithm_id", &WeightedSumGraph::algorithm_id),
      required("edges", &WeightedSumGraph::edges),
      required("nodes", &WeightedSumGraph::nodes),
      required("numeric_model", &WeightedSumGraph::numeric_model),
      required("reduction_order", &WeightedSumGraph::reduction_order),
      required("schema_version", &WeightedSumGraph::schema_version),
  }};
}

}  // namespace quorlin::json
