// The five records that report one root-cause group of the project debugger,
// and the content identifiers that tie them together: the same divergence
// gets the same divergence and subgraph identifiers wherever it is found,
// while its finding identifier also names the outputs it affects.
#pragma once

#include <cstddef>
#include <string_view>

#include "debugger/first_difference.h"
#include "debugger/localization.h"
#include "json/limits.h"
#include "json/value.h"
#include "origins/project_roots.h"

namespace quorlin::debugger {

// What one group's records are built from, worked out once per group.
struct GroupFacts {
  std::size_t rank = 0;
  const DivergenceCandidate& representative;
  const json::Array& source_spans;
  const Localization& localization;
  std::string_view output_id;  // the representative output's, or "output"
  std::string_view name;       // likewise
  std::string_view root_id;
  json::Array affected_outputs;
  json::Array affected_ids;
  std::string_view confidence;
  json::Array invalidated_claims;
  json::Array blocking_evidence;
  json::Value source_symbol;  // a text or null
  json::Array error_contributions;
  json::Array amplification_points;
};

// The records of one group, one for each list of the response.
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
json::Value affected_output(const json::Value& output, const origins::OutputRoots& roots);

// Builds the group's records, spending on the budget before it builds them.
GroupRecords group_records(const GroupFacts& facts, json::ResultBudget& budget);

}  // namespace quorlin::debugger
