// The state one error analysis hands from phase to phase, and the phases.
// Internal to the error analysis module.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "error_analysis/error_analysis.h"
#include "json/limits.h"
#include "json/value.h"

namespace quorlin::error_analysis {

// The three metadata values of one side; a null value counts as absent.
struct OutputMetadata {
  std::optional<json::Value> shape;
  std::optional<json::Value> dimensions;
  std::optional<json::Value> mathematical_domain;
};

struct AnalysisState {
  explicit AnalysisState(const json::Value& request_object) : request(request_object) {}

  const json::Value& request;
  std::string output;
  std::string comparison_relation;
  std::optional<json::Value> theory_document;
  json::Value implementation_document;
  std::optional<json::Value> theory_expression;
  json::Value implementation_expression;
  OutputMetadata theory_metadata;
  OutputMetadata implementation_metadata;
  bool exactly_equivalent = false;
  bool componentwise = false;
  json::Object specification;
  std::string metric;  // the specification's metric, carried by every component
  std::optional<json::Value> residual_node;
  json::Object residual;
  ComponentList components;
  // Some component's bound claims a proved status in a form no reader reads,
  // so the known bound's size cannot be told.
  bool unreadable_known_bound = false;
  // One obligation per key (its semantic cause, else its identifier), a later
  // one replacing an earlier: the final list is this map's values in key order.
  std::map<std::string, ProofObligation, std::less<>> obligations;
  // Pays for every distinct component and obligation, so that evidence
  // listing many records is refused before the result outgrows memory.
  json::ResultBudget budget{"error analysis"};
};

// Stores a component (error_analysis::push_component); a new cause pays for
// its bound, which the composition and the enclosure repeat.
void store_component(AnalysisState& state, ErrorComponent component);

// Keeps an obligation under its key; a new key pays for the obligation.
void add_obligation(AnalysisState& state, ProofObligation obligation);

// Reading the request, exact equivalence, the error specification and the
// residual record with its mismatch obligations.
AnalysisState begin_analysis(const json::Value& request);

// The mathematical residual, the unbounded symbolic residual and the
// approximation-proof components.
void add_mathematical_components(AnalysisState& state);

// The IEEE-754, cast and parallel reduction-order components and the library
// contract obligations.
void add_execution_components(AnalysisState& state);

// Composition, optional graph propagation, obligations, statuses, enclosure
// and the result object.
json::Value finish_analysis(AnalysisState& state);

}  // namespace quorlin::error_analysis
