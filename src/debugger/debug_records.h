// The records of the project debugger's answer: the five that report one
// root-cause group, and the content identifiers that tie them together (the
// same divergence gets the same divergence and subgraph identifiers wherever
// it is found, while its finding identifier also names the outputs it
// affects), and the metrics of how precisely the groups are placed.
//
// Every record is only ever written. Its members are declared in ascending
// byte order of their names, the order both of its writers put them in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/first_difference.h"
#include "debugger/localization.h"
#include "json/limits.h"
#include "json/record.h"
#include "json/value.h"
#include "origins/project_roots.h"

namespace quorlin::debugger {

// One output a root cause touches.
struct AffectedOutput {
  json::Array artifact_outputs;   // always empty
  json::Value end_to_end_status;  // the output's, or null
  std::string name;
  std::string output_id;
  std::string root_id;
};

// What stops a finding from being settled by the mathematics alone.
struct BlockingEvidence {
  std::string reason;
};

// Where a divergence lies: the path to it, the child-list name it was reached
// through (null at the roots) and its kind.
struct SemanticDifference {
  json::Array path;
  json::Value role;
  std::string type;
};

// The smallest part of the two sides that holds the divergence.
struct MinimalDivergentSubgraph {
  json::Array boundary_inputs;
  json::Array boundary_outputs;      // the affected output ids
  json::Array implementation_nodes;  // the actual side when it is an object
  SemanticDifference semantic_difference;
  json::Array source_spans;
  std::string subgraph_id;
  json::Array theory_nodes;  // the expected side when it is an object
};

// The divergence itself, as a first divergence reports it.
struct Divergence {
  json::Value actual;
  std::string divergence_id;
  json::Value expected;
  json::Array expression_path;
  bool mathematical_layer = true;
  SemanticDifference semantic_difference;
  json::Value source;  // the localized span, or null
  std::string type;
};

struct FirstDivergence {
  Divergence divergence;
  std::string divergence_id;
  json::Array downstream_affected_region;  // the affected output ids
  json::Array matching_upstream_region;    // the divergence's boundary inputs
  std::string minimal_subgraph_id;
  json::Array output_ids;
  std::string root_id;
};

// The two steps of a trace's dependency path: the divergent node, then the
// output it reaches.
struct SemanticNodeStep {
  std::string id;
  std::string kind;
  json::Value source_span;  // the localized span, or null
};

struct OutputStep {
  std::string id;
  std::string kind;
  std::string name;
};

struct DebugTrace {
  json::Array artifact_outputs;  // always empty
  json::Array dependency_path;   // a SemanticNodeStep, then an OutputStep
  json::Array output_ids;
  std::string root_cause_node;
  std::string trace_id;
};

// The members a finding's message is worded with.
struct FindingParameters {
  json::Value actual;
  json::Value expected;
  json::Value source_symbol;  // a text or null
};

struct Finding {
  json::Value actual;
  std::vector<AffectedOutput> affected_outputs;
  json::Array amplification_points;
  std::vector<BlockingEvidence> blocking_evidence;
  std::string confidence;
  DebugTrace debug_trace;
  std::string diagnostic_code;
  json::Array error_contributions;
  json::Value expected;
  std::string finding_id;
  std::vector<std::string> invalidated_claims;
  std::string localization_confidence;
  ir::LocalizationLevel localization_level = ir::LocalizationLevel::Unresolved;
  std::string message_key;
  FindingParameters parameters;
  json::Array rewrite_explanation;  // always empty
  json::Value source;               // the localized span, or null
  json::Array source_spans;
  std::string type;
};

struct RootCause {
  json::Value actual_semantics;
  std::string confidence;
  std::string divergence_type;
  std::vector<AffectedOutput> downstream_affected_outputs;
  std::vector<std::string> error_bounds_invalidated;
  json::Value expected_semantics;
  std::string finding_id;
  json::Array proofs_invalidated;        // always empty
  json::Array range_claims_invalidated;  // always empty
  std::uint64_t rank = 0;
  json::Value source_file;  // the localized span's "file", or null
  json::Value source_span;  // the localized span, or null
  json::Value source_symbol;
  json::Array upstream_context;  // the divergence's boundary inputs
};

// How many groups are placed at each level. No group names a place that it
// has no recorded origin for, so none is a false localization.
struct LocalizationMetrics {
  std::uint64_t exact_span = 0;
  std::uint64_t false_localization = 0;
  std::string false_localization_basis;
  std::uint64_t semantic_node_or_better = 0;
  std::uint64_t span_set = 0;
  std::uint64_t total = 0;
  std::uint64_t unresolved = 0;
};

// What one group's records are built from, worked out once per group.
struct GroupFacts {
  std::size_t rank = 0;
  const DivergenceCandidate& representative;
  const json::Array& source_spans;
  const Localization& localization;
  std::string_view output_id;  // the representative output's, or "output"
  std::string_view name;       // likewise
  std::string_view root_id;
  std::vector<AffectedOutput> affected_outputs;
  json::Array affected_ids;
  std::string_view confidence;
  std::vector<std::string> invalidated_claims;
  std::vector<BlockingEvidence> blocking_evidence;
  json::Value source_symbol;  // a text or null
  json::Array error_contributions;
  json::Array amplification_points;
};

// The records of one group as JSON values, one for each list of the response.
struct GroupRecords {
  json::Value subgraph;
  json::Value first_divergence;
  json::Value trace;
  json::Value finding;
  json::Value root_cause;
};

// The "output_id" and "name" of an output when they are strings, else "output".
std::string_view output_id_of(const json::Value& output);
std::string_view output_name_of(const json::Value& output);

// One output a root cause touches.
AffectedOutput affected_output(const json::Value& output, const origins::OutputRoots& roots);

// Builds the group's records one at a time, charging each to the budget as
// it is built, so a refused group stops at most one record past the budget.
// The facts' lists are moved into the last record that holds them.
GroupRecords group_records(GroupFacts facts, json::ResultBudget& budget);

}  // namespace quorlin::debugger

namespace quorlin::json {

template <>
struct Codec<debugger::AffectedOutput> : RecordCodec<debugger::AffectedOutput> {
  static RecordSchema<debugger::AffectedOutput> describe();
};

template <>
struct Codec<debugger::BlockingEvidence> : RecordCodec<debugger::BlockingEvidence> {
  static RecordSchema<debugger::BlockingEvidence> describe();
};

template <>
struct Codec<debugger::SemanticDifference> : RecordCodec<debugger::SemanticDifference> {
  static RecordSchema<debugger::SemanticDifference> describe();
};

template <>
struct Codec<debugger::MinimalDivergentSubgraph> : RecordCodec<debugger::MinimalDivergentSubgraph> {
  static RecordSchema<debugger::MinimalDivergentSubgraph> describe();
};

template <>
struct Codec<debugger::Divergence> : RecordCodec<debugger::Divergence> {
  static RecordSchema<debugger::Divergence> describe();
};

template <>
struct Codec<debugger::FirstDivergence> : RecordCodec<debugger::FirstDivergence> {
  static RecordSchema<debugger::FirstDivergence> describe();
};

template <>
struct Codec<debugger::SemanticNodeStep> : RecordCodec<debugger::SemanticNodeStep> {
  static RecordSchema<debugger::SemanticNodeStep> describe();
};

template <>
struct Codec<debugger::OutputStep> : RecordCodec<debugger::OutputStep> {
  static RecordSchema<debugger::OutputStep> describe();
};

template <>
struct Codec<debugger::DebugTrace> : RecordCodec<debugger::DebugTrace> {
  static RecordSchema<debugger::DebugTrace> describe();
};

template <>
struct Codec<debugger::FindingParameters> : RecordCodec<debugger::FindingParameters> {
  static RecordSchema<debugger::FindingParameters> describe();
};

template <>
struct Codec<debugger::Finding> : RecordCodec<debugger::Finding> {
  static RecordSchema<debugger::Finding> describe();
};

template <>
struct Codec<debugger::RootCause> : RecordCodec<debugger::RootCause> {
  static RecordSchema<debugger::RootCause> describe();
};

template <>
struct Codec<debugger::LocalizationMetrics> : RecordCodec<debugger::LocalizationMetrics> {
  static RecordSchema<debugger::LocalizationMetrics> describe();
};

}  // namespace quorlin::json
