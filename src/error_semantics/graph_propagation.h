// Error-graph propagation: error components attached to nodes of an IR
// expression are carried up through it, composed at every node that receives
// some from its operands, and composed once more with "SUM" at the root into
// the output's total.
//
// Nodes are named by their path: "/" for the root, else "/" and the segments
// "args", an operand index, or "input" (the input of a "Reduce") joined with
// "/", as in /args/0/args/1. The walk descends only into "args" and a
// "Reduce" node's "input"; any other member (the "body" of a "FiniteSum", a
// member no rule lists) is named by its member names and array indices, as
// in /body or /args/0/then, and components attached there are held by the
// visited node above them.
//
// No attached component drops out. Components at a node and below it both
// count: the node composes what its operands bring and adds its own. A node
// holding components at members the walk does not visit composes everything
// by the function rule, which needs the contract's sensitivity. A rule whose
// inputs have roles (a product's factors, a quotient's numerator and
// denominator, a power's base) reads one error per operand: an operand
// bringing several first combines them by "SUM" in an "OPERAND_ERROR" node.
// Every sum of the walk (a node's, an operand's, the output's) charges an
// error the walk derived by its own bound, apart from the other errors of
// its cause: it moves with its inputs' perturbations by factors of its own.
// Attached components of one cause are one perturbation, as in any
// composition.
//
// What a result can hold. Every bound a composition builds nests at most 120
// levels (a deeper one fails the node's composition, which the walk turns
// into an obligation), so a result written as a kernel response nests at
// most 128 levels. The final composition repeats the output components'
// bounds one level below where they stand in the result, so that part of a
// response can be one level deeper than the JSON reader accepts; the nodes,
// the output components and the trace always read back, and an output
// component passed back as a local component or a composition input always
// fits. Each composition may copy its inputs' bound expressions and the
// values its contract puts into the bound (see require_composition_room) at
// most 2097152 / 32 units' worth, and what the walk keeps (node bounds,
// trace, components passed up) counts against one result budget per call;
// either limit refuses the call with the
// result-budget text (json/limits.h) naming "error-graph propagation".
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error_semantics/composition_records.h"
#include "error_semantics/error_bound.h"
#include "error_semantics/error_component.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::error_semantics {

// Words of the walk's records.
inline constexpr std::string_view kLocalErrorOperation = "LOCAL_ERROR";
inline constexpr std::string_view kLocalBoundAttached = "LOCAL_BOUND_ATTACHED";
inline constexpr std::string_view kGraphPropagationUnresolved = "GRAPH_PROPAGATION_UNRESOLVED";
inline constexpr std::string_view kOperandErrorOperation = "OPERAND_ERROR";
inline constexpr std::string_view kPathNotInExpression = "LOCAL_COMPONENT_PATH_NOT_IN_EXPRESSION";
inline constexpr std::string_view kDefaultOutputName = "output";

// What to propagate. Members in declared order; all but `expression` may be
// left out. Keys of both maps are node paths, matched exactly.
struct GraphPropagationRequest {
  json::Value expression;  // the IR expression's root node
  std::map<std::string, std::vector<ErrorComponent>> local_components;
  std::string output{kDefaultOutputName};  // the name the root feeds
  std::map<std::string, json::Value> contracts;  // per-node parameter objects
  bool kernel_checked = false;
};

// One step of the walk: a node with attached components ("LOCAL_ERROR") or a
// node that composed its operands' components.
struct PropagationNode {
  std::string node_id;  // graph-node identifier, or the path of a local node
  std::string operation;
  std::vector<std::string> input_bounds;  // bound ids, in input order
  std::vector<std::string> local_error;   // ids of the attached components
  std::vector<std::string> propagated_error;  // id of the derived component
  std::optional<ErrorBound> output_bound;
  std::optional<std::string> proof_rule;
  std::string status;
  std::vector<std::string> semantic_causes;  // one per input, duplicates kept
  std::string dependency_status;
};

// An edge from a component to the node (or the output) it feeds.
struct PropagationEdge {
  std::string source;
  std::string target;
};

struct GraphPropagationResult {
  std::vector<PropagationNode> nodes;  // in the order the walk finishes them
  std::vector<PropagationEdge> edges;
  std::vector<ErrorComponent> output_components;  // what reaches the root
  CompositionResult output_composition;           // their "SUM"
  std::vector<ProofObligation> obligations;
  json::Array propagation_trace;
};

// Propagates the request's components bottom-up. A composition failing at a
// node is no failure: it becomes a "GRAPH_PROPAGATION_UNRESOLVED" obligation
// carrying the error's text, and the node composes with "UNRESOLVED" instead.
// A node whose composition leaves its total unresolved passes up a component
// whose bound says "BOUND_UNRESOLVED", so no parent counts it as known.
// Fails with the error of an "UNRESOLVED" or of the final composition, or
// with the result-budget refusal when the bounds composed along the way grow
// past it. Take the request by move to spare copying the expression and the
// components.
// Components attached at a path the expression does not have are visited
// nowhere (the error analysis composes them itself).
GraphPropagationResult propagate_expression_graph(GraphPropagationRequest request);

// Refuses a request attaching components at a path its expression does not
// have, with InvalidSemanticDocument
// "LOCAL_COMPONENT_PATH_NOT_IN_EXPRESSION: {path}" naming the first such path
// in byte order: an error attached to nothing is a caller's slip.
void require_attached_paths_exist(const GraphPropagationRequest& request);

// The component a composed node passes up: "propagated-{node_id}", its bound
// the composition's known bound, its cause the inputs' shared one or one
// composed of their distinct causes (a record of where it comes from: no sum
// of the walk groups it with other errors of that cause).
ErrorComponent derived_component(CompositionResult result, const std::vector<ErrorComponent>& inputs,
                                 const std::string& node_id);

// Each record as a JSON object holding every member, a member that is none
// as null.
json::Value to_json(const PropagationNode& node);
json::Value to_json(const GraphPropagationResult& result);
// The same, moving the result's JSON values instead of copying them.
json::Value to_json(GraphPropagationResult&& result);

}  // namespace quorlin::error_semantics

namespace quorlin::json {

template <>
struct Codec<error_semantics::GraphPropagationRequest> : RecordCodec<error_semantics::GraphPropagationRequest> {
  static RecordSchema<error_semantics::GraphPropagationRequest> describe();
};

template <>
struct Codec<error_semantics::PropagationNode> : RecordCodec<error_semantics::PropagationNode> {
  static RecordSchema<error_semantics::PropagationNode> describe();
};

template <>
struct Codec<error_semantics::PropagationEdge> : RecordCodec<error_semantics::PropagationEdge> {
  static RecordSchema<error_semantics::PropagationEdge> describe();
};

template <>
struct Codec<error_semantics::GraphPropagationResult> : RecordCodec<error_semantics::GraphPropagationResult> {
  static RecordSchema<error_semantics::GraphPropagationResult> describe();
};

}  // namespace quorlin::json
