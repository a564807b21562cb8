/*
 * Attributes error components to nodes of the implementation expression, carries them to its root
 * and composes the total anew. Components are looked up by identifier, grouped by node path and
 * handed to the graph walk with the contracts from the context. What arrives at the root is then
 * composed together with the components the walk did not pick up. The analysis state is only read;
 * the caller's composition is overwritten at the end, and the nodes and edges go back as JSON.
 */
#include "error_analysis/component_paths.h"

#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "error/error.h"
#include "error_semantics/composition.h"
#include "error_semantics/graph_propagation.h"
#include "json/record.h"
#include "json/text.h"

namespace quorlin::error_analysis {

namespace {

constexpr std::string_view kPathUnknown = "ERROR_COMPONENT_PATH_UNKNOWN: ";

}  // namespace

// For example ["args", 0] gives "/args/0" and an empty array gives "/". A string gets no leading
// slash added, so it must already be spelled as the walk spells its paths.
std::string node_path(const json::Value& path) {
  if (const json::String* text = path.if_string()) return *text;
  const json::Array* segments = path.if_array();
  if (!segments) return "/";
  std::string joined = "/";
  bool first = true;
  for (const json::Value& segment : *segments) {
    if (!first) joined += "/";
    first = false;
    if (const json::String* text = segment.if_string()) {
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
    // Several components may name the same node; they are collected there in the order of `paths`.
    local_components[node_path(member.value)].push_back(*found->second);
  }
  error_semantics::GraphPropagationRequest graph_request;
  graph_request.expression = state.implementation_expression;
  graph_request.local_components = std::move(local_components);
  graph_request.output = state.output;
  if (const json::Value* contracts = context.find("node_contracts"); contracts && contracts->is_object()) {
    for (const json::Member& member : contracts->as_object()) graph_request.contracts.emplace(member.key, member.value);
  }
  graph_request.kernel_checked = kernel_checked;
  error_semantics::GraphPropagationResult graph = error_semantics::propagate_expression_graph(std::move(graph_request));

  // The second composition sums what reaches the root with the components
  // that were not attached anywhere. A component attached at a path the walk
  // never visits (no such node, or below another attached node) reaches no
  // root: it joins directly, so that no error drops out of the total.
  std::set<std::string, std::less<>> reached;
  for (const error_semantics::PropagationNode& node : graph.nodes) {
    reached.insert(node.local_error.begin(), node.local_error.end());
  }
  error_semantics::CompositionRequest second;
  second.components = graph.output_components;
  for (const ErrorComponent& c : state.components.components()) {
    // Say a sits at a visited node, b at a path the walk misses, and c is not in `paths`. Then b
    // and c are added here, while a is left out because the root's output already accounts for it;
    // adding it would count it twice.
    if (!paths.contains(c.component_id) || !reached.contains(c.component_id)) second.components.push_back(c);
  }
  second.kernel_checked = kernel_checked;
  error_semantics::CompositionResult total = error_semantics::compose_error_components(std::move(second));
  json::Array trace = std::move(graph.propagation_trace);
  // The trace runs graph first, then composition, whereas the obligations below keep the
  // composition's own first and append the graph's.
  trace.insert(trace.end(), std::make_move_iterator(total.propagation_trace.begin()),
               std::make_move_iterator(total.propagation_trace.end()));
  total.propagation_trace = std::move(trace);
  total.obligations.insert(total.obligations.end(), std::make_move_iterator(graph.obligations.begin()),
                           std::make_move_iterator(graph.obligations.end()));
  composition = std::move(total);

  GraphOutcome outcome;
  outcome.nodes.reserve(graph.nodes.size());
  for (const error_semantics::PropagationNode& node : graph.nodes) outcome.nodes.push_back(error_semantics::to_json(node));
  outcome.edges.reserve(graph.edges.size());
  for (const error_semantics::PropagationEdge& e : graph.edges) outcome.edges.push_back(json::Codec<error_semantics::PropagationEdge>::to_value(e));
  return outcome;
}

}  // namespace quorlin::error_analysis
