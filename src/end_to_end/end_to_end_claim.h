// The end-to-end claim of one project output: both expressions, its error
// components and bounds, enclosures, execution semantics, FFI and artifact
// boundaries, assumptions, remaining obligations, the proof chain with its
// identifier, the thirteen-row verification matrix, the comparison with an
// observed result, a tolerance status and a verdict.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "end_to_end/artifact_records.h"
#include "end_to_end/claim_error_analysis.h"
#include "end_to_end/claim_verdict.h"
#include "end_to_end/end_to_end_status.h"
#include "end_to_end/proof_chain.h"
#include "error_semantics/error_budget.h"
#include "json/limits.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::end_to_end {

// The enclosures a claim states, with its verdict and tolerance status.
struct ClaimEnclosure {
  json::Value artifact_enclosures;  // the claim's artifact records again
  json::Value error_enclosure;      // the output's "error_interval"
  std::optional<std::string> output_range_constraint_status;
  EndToEndStatus status = EndToEndStatus::Unresolved;
  std::optional<error_semantics::ToleranceStatus> tolerance_status;
  json::Value true_value_enclosure;
  json::Value value_enclosure;  // the output's "value_interval"
};

// How the output's value is computed, as the output states it.
struct ExecutionSemantics {
  json::Value execution_range;
  json::Value implementation;
};

// The claim of one output. Members copied from the output are null when it
// has none; the matrix rows and assumptions stand as JSON values, the form the
// claim's gatherers read them in.
struct EndToEndClaim {
  json::Array approximation_proofs;
  json::Value artifact;  // the artifact records, a JSON array
  json::Array assumption_dependencies;
  json::Value assumptions;  // the ClaimAssumption records, a JSON array
  std::string claim_id;
  ClaimEnclosure enclosure;
  ErrorCompletenessStatus error_completeness_status = ErrorCompletenessStatus::SourceUnresolved;
  json::Value error_components;  // the output's array, [] when it has none
  ExecutionSemantics execution_semantics;
  std::string explanation;
  json::Array ffi_boundaries;
  json::Value implementation_expression;  // the output's "formula"
  json::Value known_error_bound;          // the output's "known_bound"
  json::Value model_error_scope;
  json::Value observed_result;
  std::optional<ObservedResultStatus> observed_result_status;
  json::Value output_id;
  json::Value output_name;  // the output's "name"
  std::optional<std::string> output_range_constraint_status;
  ProofChain proof_chain;
  json::Array remaining_obligations;
  json::Value root_id;
  json::Array serialization_boundaries;  // always empty
  EndToEndStatus status = EndToEndStatus::Unresolved;
  json::Value theory_expression;
  std::optional<error_semantics::ToleranceStatus> tolerance_status;
  json::Value total_error_bound;
  json::Value transformation_trace;
  json::Value true_value_enclosure;
  json::Value value_enclosure;  // the output's "value_interval"
  json::Value verification_matrix;  // the thirteen VerificationLayer rows, a JSON array
};

// The project's "roots" indexed by the "output_id" of their entries, so each
// claim finds its root in one look-up. JSON-equal identifiers meet under one
// key; the earliest root listing an identifier keeps it.
class RootIndex {
 public:
  explicit RootIndex(const json::Value& project);
  // The "root_id" of the first root listing `output_id` (null when that root
  // has none), or "root:unresolved".
  json::Value root_of(const json::Value& output_id) const;

 private:
  std::unordered_map<std::string, const json::Value*> root_by_key_;
};

// What one call shares among its claims.
struct ClaimContext {
  const json::Value& project;
  const RootIndex& roots;
  ArtifactRecords& artifacts;
  json::ResultBudget& budget;
};

// The claim of `output` as a JSON value. The three optional inputs are
// nullptr when nothing is given under the output's name. The claim is charged
// to the budget once it is built, before the next one is.
json::Value output_claim(ClaimContext& context, const json::Value& output, const json::Value* observed,
                         const json::Value* error_requirement, const json::Value* model_error_scope);

}  // namespace quorlin::end_to_end

namespace quorlin::json {

template <>
struct Codec<end_to_end::ClaimEnclosure> : RecordCodec<end_to_end::ClaimEnclosure> {
  static RecordSchema<end_to_end::ClaimEnclosure> describe();
};

template <>
struct Codec<end_to_end::ExecutionSemantics> : RecordCodec<end_to_end::ExecutionSemantics> {
  static RecordSchema<end_to_end::ExecutionSemantics> describe();
};

template <>
struct Codec<end_to_end::EndToEndClaim> : RecordCodec<end_to_end::EndToEndClaim> {
  static RecordSchema<end_to_end::EndToEndClaim> describe();
};

}  // namespace quorlin::json
