/*
 * Builds the JSON records that describe one group of outputs sharing a divergence, and holds the
 * schemas those records are written with. The caller gathers the facts; group_records derives the
 * identifiers first, then turns subgraph, first divergence, trace, finding and root cause into
 * JSON in that order, each through `built` and against one shared budget. The records refer to one
 * another by identifier, and the finding also embeds the whole trace. Facts are copied while a
 * later record still needs them and moved at their last use, so the order of the records matters.
 */
#include "debugger/debug_records.h"

#include <string>
#include <utility>

#include "operation/kernel_operation.h"
#include "origins/identifiers.h"
#include "text/case_mapping.h"

namespace quorlin::debugger {

namespace {

// Stands in for a missing id and for a missing name alike, so an output with neither reports
// "output" for both.
constexpr std::string_view kDefaultOutput = "output";
constexpr std::string_view kMessageKeyPrefix = "semantic_debug.";
constexpr std::string_view kSemanticNodeStep = "SEMANTIC_NODE";
constexpr std::string_view kOutputStep = "OUTPUT";

// The record as a JSON value, charged to the budget as built.
template <class Record>
json::Value built(const Record& record, json::ResultBudget& budget) {
  // The size is known only after conversion, so the charge follows the work: when the budget
  // refuses, one record beyond the limit has already been built.
  json::Value value = json::Codec<Record>::to_value(record);
  budget.spend_on_copy(value);
  return value;
}

// Makes a node list from one side of a divergence: an object becomes a list of one, while null,
// text, a number or an array gives an empty list. The lists therefore hold objects only.
json::Array object_or_none(const json::Value& side) { return side.is_object() ? json::Array{side} : json::Array{}; }

}  // namespace

// Outputs that lack an id all get the same default, so they cannot be told apart by it. The result
// is a view, so `output` must outlive it; affected_output copies it into a string for that reason.
std::string_view output_id_of(const json::Value& output) {
  return operation::string_member_or(output, "output_id", kDefaultOutput);
}

std::string_view output_name_of(const json::Value& output) {
  return operation::string_member_or(output, "name", kDefaultOutput);
}

// The root is looked up with the same id that is reported, default included, so output_id and
// root_id agree. The status is passed on as the JSON value it is, without a check, and
// artifact_outputs is left empty here.
AffectedOutput affected_output(const json::Value& output, const origins::OutputRoots& roots) {
  const std::string_view id = output_id_of(output);
  return {.artifact_outputs = {},
          .end_to_end_status = operation::member_or_null(output, "end_to_end_status"),
          .name = std::string(output_name_of(output)),
          .output_id = std::string(id),
          .root_id = std::string(roots.root_of(id))};
}

// `facts` is taken by value because its lists are moved out piece by piece. Before reordering
// records or adding a use of a fact, check where that fact is moved: a read after the move would
// find a list or string with unspecified, typically empty, content.
GroupRecords group_records(GroupFacts facts, json::ResultBudget& budget) {
  const DivergenceCandidate& representative = facts.representative;
  const json::Value& expected = representative.expected;
  const json::Value& actual = representative.actual;
  // A group without a located source gets a default json::Value here, and this one value goes both
  // into the divergence id and into the records, so they agree on what "no source" looks like.
  const json::Value source = facts.localization.source.value_or(json::Value());
  const json::Value type(representative.type);
  // The list of affected ids in JSON form, needed as input for the finding id.
  const json::Value ids(facts.affected_ids);

  // The identifiers, in the order each rests on the one before.
  const std::string divergence_id =
      origins::stable_id("semantic-divergence", json::Value(json::Array{type, expected, actual, source}));
  const json::Value divergence_value(divergence_id);
  // Only the divergence id goes in, so groups with the same type, expected side, actual side and
  // source share the subgraph id as well.
  const std::string subgraph_id = origins::stable_id("minimal-divergent-subgraph", divergence_value);
  const json::Value output_id(facts.output_id);
  // The trace id adds the group's single output_id to the divergence id. The same divergence
  // traced to another output thus keeps its divergence id but has different input for its trace
  // id.
  const std::string trace_id = origins::stable_id("debug-trace", json::Value(json::Array{divergence_value, output_id}));
  // The finding id rests on the full list of affected ids, not on output_id alone. If a group
  // grows from one affected output to two, the input of this id changes while those of the
  // divergence, subgraph and trace ids stay as they were, provided output_id does.
  const std::string finding_id = origins::stable_id("debug-finding", json::Value(json::Array{divergence_value, ids}));

  // Built once and copied into both the subgraph and the divergence, so the two records give the
  // same path, role and type.
  const SemanticDifference semantic_difference{
      .path = representative.path, .role = representative.role, .type = representative.type};

  // Each record is charged once it stands and before the next is built.
  GroupRecords records;
  // Expected nodes are the theory side and actual nodes the implementation side, each a list of at
  // most one. If the implementation has no counterpart and `actual` is null, implementation_nodes
  // is empty while theory_nodes can still hold the expected object.
  records.subgraph = built(MinimalDivergentSubgraph{.boundary_inputs = representative.boundary_inputs,
                                                    .boundary_outputs = facts.affected_ids,
                                                    .implementation_nodes = object_or_none(actual),
                                                    .semantic_difference = semantic_difference,
                                                    .source_spans = facts.source_spans,
                                                    .subgraph_id = subgraph_id,
                                                    .theory_nodes = object_or_none(expected)},
                           budget);
  // Several values appear twice on purpose of the record's shape: the divergence id stands inside
  // the nested divergence and beside it, and the path and type stand in the divergence and in its
  // semantic_difference. All copies come from the same variables, so change them together. The
  // upstream region equals the subgraph's boundary inputs, and the downstream region equals
  // output_ids.
  records.first_divergence = built(FirstDivergence{.divergence = {.actual = actual,
                                                                  .divergence_id = divergence_id,
                                                                  .expected = expected,
                                                                  .expression_path = representative.path,
                                                                  .mathematical_layer = representative.mathematical,
                                                                  .semantic_difference = semantic_difference,
                                                                  .source = source,
                                                                  .type = representative.type},
                                                   .divergence_id = divergence_id,
                                                   .downstream_affected_region = facts.affected_ids,
                                                   .matching_upstream_region = representative.boundary_inputs,
                                                   .minimal_subgraph_id = subgraph_id,
                                                   .output_ids = facts.affected_ids,
                                                   .root_id = std::string(facts.root_id)},
                                   budget);

  // The path has exactly two steps, from the diverging node to the output named by output_id, even
  // when output_ids lists more outputs. The affected ids are moved in here because this is their
  // last use; the subgraph and the first divergence above had to copy them. The trace stays a
  // typed object, since the finding below embeds it again.
  const DebugTrace trace{
      .artifact_outputs = {},
      .dependency_path = {json::Codec<SemanticNodeStep>::to_value(
                              {.id = divergence_id, .kind = std::string(kSemanticNodeStep), .source_span = source}),
                          json::Codec<OutputStep>::to_value({.id = std::string(facts.output_id),
                                                             .kind = std::string(kOutputStep),
                                                             .name = std::string(facts.name)})},
      .output_ids = std::move(facts.affected_ids),
      .root_cause_node = divergence_id,
      .trace_id = trace_id};
  // The trace is charged here as a record of its own and a second time as part of the finding,
  // which matches the two copies in the result.
  records.trace = built(trace, budget);

  // The divergence type is used three ways: as type, as diagnostic_code and, in ASCII lowercase,
  // as the end of message_key, so a type "A_B" gives "semantic_debug.a_b". Here `confidence` comes
  // from the facts, while localization_confidence holds the basis of the localization.
  // Amplification points, blocking evidence and error contributions are moved, as no later record
  // reads them; affected outputs, invalidated claims and the source symbol are copied because the
  // root cause still needs them.
  records.finding = built(
      Finding{.actual = actual,
              .affected_outputs = facts.affected_outputs,
              .amplification_points = std::move(facts.amplification_points),
              .blocking_evidence = std::move(facts.blocking_evidence),
              .confidence = std::string(facts.confidence),
              .debug_trace = trace,
              .diagnostic_code = representative.type,
              .error_contributions = std::move(facts.error_contributions),
              .expected = expected,
              .finding_id = finding_id,
              .invalidated_claims = facts.invalidated_claims,
              .localization_confidence = std::string(facts.localization.basis),
              .localization_level = facts.localization.level,
              .message_key = std::string(kMessageKeyPrefix) + text::ascii_lowercase(representative.type),
              .parameters = {.actual = actual, .expected = expected, .source_symbol = facts.source_symbol},
              .rewrite_explanation = {},
              .source = source,
              .source_spans = facts.source_spans,
              .type = representative.type},
      budget);
  // Last record, so the remaining facts are moved out. finding_id links it to the finding above,
  // and the finding's invalidated claims reappear here as error_bounds_invalidated. The proof and
  // range claim lists are left empty, and rank is taken from the caller without being computed or
  // checked. The file name is read out of the source value and is null when that has no "file"
  // member.
  records.root_cause = built(RootCause{.actual_semantics = actual,
                                       .confidence = std::string(facts.confidence),
                                       .divergence_type = representative.type,
                                       .downstream_affected_outputs = std::move(facts.affected_outputs),
                                       .error_bounds_invalidated = std::move(facts.invalidated_claims),
                                       .expected_semantics = expected,
                                       .finding_id = finding_id,
                                       .proofs_invalidated = {},
                                       .range_claims_invalidated = {},
                                       .rank = facts.rank,
                                       .source_file = operation::member_or_null(source, "file"),
                                       .source_span = source,
                                       .source_symbol = std::move(facts.source_symbol),
                                       .upstream_context = representative.boundary_inputs},
                             budget);
  return records;
}

}  // namespace quorlin::debugger

namespace quorlin::json {

using debugger::AffectedOutput;
using debugger::BlockingEvidence;
using debugger::DebugTrace;
using debugger::Divergence;
using debugger::Finding;
using debugger::FindingParameters;
using debugger::FirstDivergence;
using debugger::LocalizationMetrics;
using debugger::MinimalDivergentSubgraph;
using debugger::OutputStep;
using debugger::RootCause;
using debugger::SemanticDifference;
using debugger::SemanticNodeStep;

// Fields are listed alphabetically by JSON name, as in the schemas that follow. The designated
// initializers above use the same order, and C++ requires them to match the order of declaration,
// so a new field needs its place in the struct, the initializer and the schema.
RecordSchema<AffectedOutput> Codec<AffectedOutput>::describe() {
  return {"AffectedOutput", {
      required("artifact_outputs", &AffectedOutput::artifact_outputs),
      required("end_to_end_status", &AffectedOutput::end_to_end_status),
      required("name", &AffectedOutput::name),
      required("output_id", &AffectedOutput::output_id),
      required("root_id", &AffectedOutput::root_id),
  }};
}

RecordSchema<BlockingEvidence> Codec<BlockingEvidence>::describe() {
  return {"BlockingEvidence", {required("reason", &BlockingEvidence::reason)}};
}

RecordSchema<SemanticDifference> Codec<SemanticDifference>::describe() {
  return {"SemanticDifference", {
      required("path", &SemanticDifference::path),
      required("role", &SemanticDifference::role),
      required("type", &SemanticDifference::type),
  }};
}

RecordSchema<MinimalDivergentSubgraph> Codec<MinimalDivergentSubgraph>::describe() {
  return {"MinimalDivergentSubgraph", {
      required("boundary_inputs", &MinimalDivergentSubgraph::boundary_inputs),
      required("boundary_outputs", &MinimalDivergentSubgraph::boundary_outputs),
      required("implementation_nodes", &MinimalDivergentSubgraph::implementation_nodes),
      required("semantic_difference", &MinimalDivergentSubgraph::semantic_difference),
      required("source_spans", &MinimalDivergentSubgraph::source_spans),
      required("subgraph_id", &MinimalDivergentSubgraph::subgraph_id),
      required("theory_nodes", &MinimalDivergentSubgraph::theory_nodes),
  }};
}

// Written as the nested `divergence` member of FirstDivergence; group_records does not emit it as
// a record of its own.
RecordSchema<Divergence> Codec<Divergence>::describe() {
  return {"Divergence", {
      required("actual", &Divergence::actual),
      required("divergence_id", &Divergence::divergence_id),
      required("expected", &Divergence::expected),
      required("expression_path", &Divergence::expression_path),
      required("mathematical_layer", &Divergence::mathematical_layer),
      required("semantic_difference", &Divergence::semantic_difference),
      required("source", &Divergence::source),
      required("type", &Divergence::type),
  }};
}

RecordSchema<FirstDivergence> Codec<FirstDivergence>::describe() {
  return {"FirstDivergence", {
      required("divergence", &FirstDivergence::divergence),
      required("divergence_id", &FirstDivergence::divergence_id),
      required("downstream_affected_region", &FirstDivergence::downstream_affected_region),
      required("matching_upstream_region", &FirstDivergence::matching_upstream_region),
      required("minimal_subgraph_id", &FirstDivergence::minimal_subgraph_id),
      required("output_ids", &FirstDivergence::output_ids),
      required("root_id", &FirstDivergence::root_id),
  }};
}

// This step and OutputStep share id and kind but differ in the third member, source_span here and
// name there. That is why the trace converts each step to JSON before putting them in one list,
// and a reader tells them apart by kind.
RecordSchema<SemanticNodeStep> Codec<SemanticNodeStep>::describe() {
  return {"SemanticNodeStep", {
      required("id", &SemanticNodeStep::id),
      required("kind", &SemanticNodeStep::kind),
      required("source_span", &SemanticNodeStep::source_span),
  }};
}

RecordSchema<OutputStep> Codec<OutputStep>::describe() {
  return {"OutputStep", {
      required("id", &OutputStep::id),
      required("kind", &OutputStep::kind),
      required("name", &OutputStep::name),
  }};
}

// Serves both the separate trace record and the finding's debug_trace member, so a change to it
// alters both places.
RecordSchema<DebugTrace> Codec<DebugTrace>::describe() {
  return {"DebugTrace", {
      required("artifact_outputs", &DebugTrace::artifact_outputs),
      required("dependency_path", &DebugTrace::dependency_path),
      required("output_ids", &DebugTrace::output_ids),
      required("root_cause_node", &DebugTrace::root_cause_node),
      required("trace_id", &DebugTrace::trace_id),
  }};
}

// Repeats the finding's expected and actual sides next to the source symbol, which the finding
// carries nowhere else.
RecordSchema<FindingParameters> Codec<FindingParameters>::describe() {
  return {"FindingParameters", {
      required("actual", &FindingParameters::actual),
      required("expected", &FindingParameters::expected),
      required("source_symbol", &FindingParameters::source_symbol),
  }};
}

RecordSchema<Finding> Codec<Finding>::describe() {
  return {"Finding", {
      required("actual", &Finding::actual),
      required("affected_outputs", &Finding::affected_outputs),
      required("amplification_points", &Finding::amplification_points),
      required("blocking_evidence", &Finding::blocking_evidence),
      required("confidence", &Finding::confidence),
      required("debug_trace", &Finding::debug_trace),
      required("diagnostic_code", &Finding::diagnostic_code),
      required("error_contributions", &Finding::error_contributions),
      required("expected", &Finding::expected),
      required("finding_id", &Finding::finding_id),
      required("invalidated_claims", &Finding::invalidated_claims),
      required("localization_confidence", &Finding::localization_confidence),
      required("localization_level", &Finding::localization_level),
      required("message_key", &Finding::message_key),
      required("parameters", &Finding::parameters),
      required("rewrite_explanation", &Finding::rewrite_explanation),
      required("source", &Finding::source),
      required("source_spans", &Finding::source_spans),
      required("type", &Finding::type),
  }};
}

// Several names differ from the finding's for the same value: divergence_type is its type,
// downstream_affected_outputs its affected_outputs, and the two `_semantics` members its actual
// and expected sides.
RecordSchema<RootCause> Codec<RootCause>::describe() {
  return {"RootCause", {
      required("actual_semantics", &RootCause::actual_semantics),
      required("confidence", &RootCause::confidence),
      required("divergence_type", &RootCause::divergence_type),
      required("downstream_affected_outputs", &RootCause::downstream_affected_outputs),
      required("error_bounds_invalidated", &RootCause::error_bounds_invalidated),
      required("expected_semantics", &RootCause::expected_semantics),
      required("finding_id", &RootCause::finding_id),
      required("proofs_invalidated", &RootCause::proofs_invalidated),
      required("range_claims_invalidated", &RootCause::range_claims_invalidated),
      required("rank", &RootCause::rank),
      required("source_file", &RootCause::source_file),
      required("source_span", &RootCause::source_span),
      required("source_symbol", &RootCause::source_symbol),
      required("upstream_context", &RootCause::upstream_context),
  }};
}

// Only the JSON form is defined here; group_records neither fills nor reads these metrics.
RecordSchema<LocalizationMetrics> Codec<LocalizationMetrics>::describe() {
  return {"LocalizationMetrics", {
      required("exact_span", &LocalizationMetrics::exact_span),
      required("false_localization", &LocalizationMetrics::false_localization),
      required("false_localization_basis", &LocalizationMetrics::false_localization_basis),
      required("semantic_node_or_better", &LocalizationMetrics::semantic_node_or_better),
      required("span_set", &LocalizationMetrics::span_set),
      required("total", &LocalizationMetrics::total),
      required("unresolved", &LocalizationMetrics::unresolved),
  }};
}

}  // namespace quorlin::json
