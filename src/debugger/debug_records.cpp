#include "debugger/debug_records.h"

#include <string>
#include <utility>

#include "origins/identifiers.h"

namespace quorlin::debugger {

namespace {

constexpr std::string_view kDefaultOutput = "output";
constexpr std::string_view kMessageKeyPrefix = "semantic_debug.";
constexpr std::string_view kSemanticNodeStep = "SEMANTIC_NODE";
constexpr std::string_view kOutputStep = "OUTPUT";

// How often each group member is written across the five records (the
// finding's copy of the trace included).
constexpr std::size_t kSideCopies = 6;
constexpr std::size_t kIdListCopies = 5;
constexpr std::size_t kListCopies = 2;

std::size_t units(const json::Array& values) {
  std::size_t total = 1;
  for (const json::Value& value : values) total += json::result_units(value);
  return total;
}

json::Value object(json::Members members) { return json::Value(json::Object::from_unsorted(std::move(members))); }

std::string lower_case(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::string_view output_id_of(const json::Value& output) {
  const json::Value* id = output.get("output_id");
  return id != nullptr && id->is_string() ? id->as_string().view() : kDefaultOutput;
}

std::string_view output_name_of(const json::Value& output) {
  const json::Value* name = output.get("name");
  return name != nullptr && name->is_string() ? name->as_string().view() : kDefaultOutput;
}

json::Value affected_output(const json::Value& output, const origins::OutputRoots& roots) {
  const std::string_view id = output_id_of(output);
  const json::Value* status = output.get("end_to_end_status");
  return object({{"artifact_outputs", json::Array{}},
                 {"end_to_end_status", status ? *status : json::Value()},
                 {"name", json::Value(output_name_of(output))},
                 {"output_id", json::Value(id)},
                 {"root_id", json::Value(roots.root_of(id))}});
}

GroupRecords group_records(const GroupFacts& facts, json::ResultBudget& budget) {
  const DivergenceCandidate& representative = facts.representative;
  const json::Value& expected = representative.expected;
  const json::Value& actual = representative.actual;
  const json::Value source = facts.localization.source ? *facts.localization.source : json::Value();
  // The copies that grow with the group are spent before they are made;
  // the records' own members, identifiers and fixed texts once they stand.
  const std::size_t side_units = json::result_units(expected) + json::result_units(actual) +
                                 json::result_units(source) + units(representative.boundary_inputs) +
                                 units(representative.path);
  const std::size_t list_units = units(facts.source_spans) + units(facts.affected_outputs);
  const std::size_t id_units = units(facts.affected_ids);
  budget.spend_repeated(side_units, kSideCopies);
  budget.spend_repeated(list_units, kListCopies);
  budget.spend_repeated(id_units, kIdListCopies);

  const json::Value type(representative.type);
  const json::Value ids(facts.affected_ids);
  const json::Value boundary_inputs(representative.boundary_inputs);

  // The identifiers, in the order each rests on the one before.
  const std::string divergence_id =
      origins::stable_id("semantic-divergence", json::Value(json::Array{type, expected, actual, source}));
  const json::Value divergence_value(divergence_id);
  const std::string subgraph_id = origins::stable_id("minimal-divergent-subgraph", divergence_value);
  const json::Value semantic_difference =
      object({{"path", json::Value(representative.path)}, {"role", representative.role}, {"type", type}});

  GroupRecords records;
  records.subgraph = object({
      {"boundary_inputs", boundary_inputs},
      {"boundary_outputs", ids},
      {"implementation_nodes", actual.is_object() ? json::Array{actual} : json::Array{}},
      {"semantic_difference", semantic_difference},
      {"source_spans", json::Value(facts.source_spans)},
      {"subgraph_id", json::Value(subgraph_id)},
      {"theory_nodes", expected.is_object() ? json::Array{expected} : json::Array{}},
  });
  records.first_divergence = object({
      {"divergence",
       object({{"actual", actual},
               {"divergence_id", divergence_value},
               {"expected", expected},
               {"expression_path", json::Value(representative.path)},
               {"mathematical_layer", json::Value(representative.mathematical)},
               {"semantic_difference", semantic_difference},
               {"source", source},
               {"type", type}})},
      {"divergence_id", divergence_value},
      {"downstream_affected_region", ids},
      {"matching_upstream_region", boundary_inputs},
      {"minimal_subgraph_id", json::Value(subgraph_id)},
      {"output_ids", ids},
      {"root_id", json::Value(facts.root_id)},
  });

  const json::Value output_id(facts.output_id);
  const std::string trace_id = origins::stable_id("debug-trace", json::Value(json::Array{divergence_value, output_id}));
  json::Array dependency_path{
      object({{"id", divergence_value}, {"kind", json::Value(kSemanticNodeStep)}, {"source_span", source}}),
      object({{"id", output_id}, {"kind", json::Value(kOutputStep)}, {"name", json::Value(facts.name)}}),
  };
  records.trace = object({{"artifact_outputs", json::Array{}},
                          {"dependency_path", std::move(dependency_path)},
                          {"output_ids", ids},
                          {"root_cause_node", divergence_value},
                          {"trace_id", json::Value(trace_id)}});

  const std::string finding_id = origins::stable_id("debug-finding", json::Value(json::Array{divergence_value, ids}));
  const json::Value invalidated_claims(facts.invalidated_claims);
  const json::Value affected_outputs(facts.affected_outputs);
  records.finding = object({
      {"actual", actual},
      {"affected_outputs", affected_outputs},
      {"amplification_points", json::Value(facts.amplification_points)},
      {"blocking_evidence", json::Value(facts.blocking_evidence)},
      {"confidence", json::Value(facts.confidence)},
      {"debug_trace", records.trace},
      {"diagnostic_code", type},
      {"error_contributions", json::Value(facts.error_contributions)},
      {"expected", expected},
      {"finding_id", json::Value(finding_id)},
      {"invalidated_claims", invalidated_claims},
      {"localization_confidence", json::Value(facts.localization.basis)},
      {"localization_level", json::Value(facts.localization.level)},
      {"message_key", json::Value(std::string(kMessageKeyPrefix) + lower_case(representative.type))},
      {"parameters", object({{"actual", actual}, {"expected", expected}, {"source_symbol", facts.source_symbol}})},
      {"rewrite_explanation", json::Array{}},
      {"source", source},
      {"source_spans", json::Value(facts.source_spans)},
      {"type", type},
  });
  const json::Value* file = source.get("file");
  records.root_cause = object({
      {"actual_semantics", actual},
      {"confidence", json::Value(facts.confidence)},
      {"divergence_type", type},
      {"downstream_affected_outputs", affected_outputs},
      {"error_bounds_invalidated", invalidated_claims},
      {"expected_semantics", expected},
      {"finding_id", json::Value(finding_id)},
      {"proofs_invalidated", json::Array{}},
      {"range_claims_invalidated", json::Array{}},
      {"rank", json::Value(static_cast<std::uint64_t>(facts.rank))},
      {"source_file", file ? *file : json::Value()},
      {"source_span", source},
      {"source_symbol", facts.source_symbol},
      {"upstream_context", boundary_inputs},
  });
  std::size_t built = 0;
  for (const json::Value* record :
       {&records.subgraph, &records.first_divergence, &records.trace, &records.finding, &records.root_cause}) {
    built += json::result_units(*record);
  }
  const std::size_t spent = side_units * kSideCopies + list_units * kListCopies + id_units * kIdListCopies;
  if (built > spent) budget.spend(built - spent);
  return records;
}

}  // namespace quorlin::debugger
