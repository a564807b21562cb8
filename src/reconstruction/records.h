// The records of reconstruction: what a reconstruction is asked, what it
// answers, and the links, provider projections, temporaries and safety flags
// inside them, with their JSON readers and writers.
//
// The request records are only read; the result records are read and written.
// Writing never fails. Reading follows the library's record rules: an object
// by member name (unknown names skipped), or an array of the members in
// declared order.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "json/value.h"
#include "relation/relation.h"
#include "structural/witness.h"

namespace quorlin::reconstruction {

// How a reconstructed implementation stands to its theory. The first seven
// values correspond by position to the seven relation kinds.
enum class ReconstructionStatus {
  Exact,
  EquivalentUnderAssumptions,
  ApproximationReconstructed,
  DiscretizationReconstructed,
  TruncationReconstructed,
  SamplingReconstructed,
  AlgorithmicRealizationReconstructed,
  CompositeRelationReconstructed,
  CorrectlyUnresolved,
  FalseAcceptance,
};

// The status's name for people, e.g. "EquivalentUnderAssumptions". Never used
// in JSON.
std::string_view reconstruction_status_display_name(ReconstructionStatus status);
json::Value to_json(ReconstructionStatus status);

// One link of a relation chain.
struct ReconstructionRelation {
  relation::RelationKind kind = relation::RelationKind::ExactEquality;
  std::vector<std::string> assumptions;
  std::vector<std::string> provenance;
  std::optional<json::Value> error_evidence;
};

// What a library provider call computes.
struct ProviderProjection {
  std::string provider_id;
  std::optional<std::string> version;
  std::optional<std::string> language;
  std::string operation;
  json::Value mathematical_target;
  relation::RelationKind relation = relation::RelationKind::ExactEquality;
  std::vector<std::string> assumptions;
  std::vector<std::string> obligations;
  std::optional<json::Value> error_model;
  std::vector<std::string> provenance;
};

// A named temporary of the extracted code and how often it is used.
struct TemporaryAssignment {
  std::string name;
  json::Value expression;
  std::uint64_t uses = 0;
};

// Whether the code around the temporaries could make inlining them unsound.
struct ReconstructionSafety {
  bool mutation = false;
  bool aliasing = false;
  bool side_effects = false;
  bool exceptions = false;
  bool evaluation_order_sensitive = false;
  bool unknown_call_effects = false;
};

// What a reconstruction is asked: the theory, the implementation's pieces
// (temporaries and the result expression, an algorithm, a provider call) and
// what the caller already knows of them.
struct ReconstructionRequest {
  json::Value original_theory;
  std::optional<json::Value> reconstructed_theory;
  structural::StructuralFacts structural_facts;
  std::vector<TemporaryAssignment> temporaries;
  std::optional<json::Value> result_expression;
  ReconstructionSafety safety;
  std::optional<json::Value> algorithm_ir;
  std::optional<ProviderProjection> provider_projection;
  std::vector<ReconstructionRelation> relation_chain;
  std::vector<std::string> assumptions;
  std::vector<std::string> proof_obligations;
  bool exact_egraph_verified = false;
  std::optional<json::Value> error;
  std::optional<json::Value> range;
  std::optional<json::Value> provenance;
};

// The reconstruction record of an implementation. The JSON-valued members are
// kept as they are, never interpreted here.
struct ReconstructionResult {
  std::string schema_version;
  ReconstructionStatus status = ReconstructionStatus::Exact;
  json::Value original_theory;
  std::optional<json::Value> reconstructed_theory;
  std::optional<json::Value> structural_witness;
  std::optional<json::Value> binder_index_witness;
  std::optional<json::Value> algorithm_reconstruction;
  std::optional<ProviderProjection> provider_projection;
  std::vector<ReconstructionRelation> relation_chain;
  std::vector<std::string> assumptions;
  std::vector<std::string> proof_obligations;
  std::optional<json::Value> error;
  std::optional<json::Value> range;
  json::Array evidence;
  std::optional<json::Value> provenance;
  std::optional<json::Value> unresolved_reason;
  std::map<std::string, json::Value> temporary_mapping;
};

// Writers. The text form is compact JSON with the members in declared order;
// the value form is a JSON object, so its keys come out in ascending byte
// order. Members that are none are written as null, never left out.
void write_json_text(std::string& out, const ReconstructionRelation& relation);
void write_json_text(std::string& out, const ProviderProjection& projection);
void write_json_text(std::string& out, const ReconstructionResult& result);
std::string to_json_text(const ReconstructionResult& result);
json::Value to_json_value(const ReconstructionRelation& relation);
json::Value to_json_value(const ProviderProjection& projection);
json::Value to_json_value(const ReconstructionResult& result);

}  // namespace quorlin::reconstruction

namespace quorlin::json {

template <>
struct Codec<reconstruction::ReconstructionStatus> : EnumCodec<reconstruction::ReconstructionStatus> {
  static EnumSchema<reconstruction::ReconstructionStatus> describe();
};
template <>
struct Codec<reconstruction::ReconstructionRelation> : RecordCodec<reconstruction::ReconstructionRelation> {
  static RecordSchema<reconstruction::ReconstructionRelation> describe();
};
template <>
struct Codec<reconstruction::ProviderProjection> : RecordCodec<reconstruction::ProviderProjection> {
  static RecordSchema<reconstruction::ProviderProjection> describe();
};
template <>
struct Codec<reconstruction::TemporaryAssignment> : RecordCodec<reconstruction::TemporaryAssignment> {
  static RecordSchema<reconstruction::TemporaryAssignment> describe();
};
template <>
struct Codec<reconstruction::ReconstructionSafety> : RecordCodec<reconstruction::ReconstructionSafety> {
  static RecordSchema<reconstruction::ReconstructionSafety> describe();
};
template <>
struct Codec<reconstruction::ReconstructionRequest> : RecordCodec<reconstruction::ReconstructionRequest> {
  static RecordSchema<reconstruction::ReconstructionRequest> describe();
};
template <>
struct Codec<reconstruction::ReconstructionResult> : RecordCodec<reconstruction::ReconstructionResult> {
  static RecordSchema<reconstruction::ReconstructionResult> describe();
};

}  // namespace quorlin::json
