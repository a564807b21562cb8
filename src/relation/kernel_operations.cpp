#include "relation/kernel_operations.h"

#include <utility>

#include "relation/relation.h"

namespace quorlin::relation {

namespace {

// "edges": a list of edges, appended to a fresh version 1.0 graph in list
// order. One edge that does not read fails the whole request.
json::Value relation_graph_operation(const json::Value& request) {
  std::vector<RelationEdge> edges =
      operation::decode<std::vector<RelationEdge>>(operation::required(request, "edges"));
  RelationGraph graph = RelationGraph::v1();
  for (RelationEdge& edge : edges) graph.add(std::move(edge));
  return to_json(std::move(graph));
}

}  // namespace

std::vector<operation::KernelOperation> relation_kernel_operations() {
  return {{'C', "RELATION_GRAPH", &relation_graph_operation}};
}

}  // namespace quorlin::relation
