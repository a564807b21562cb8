#include "reconstruction/records.h"

#include <utility>

#include "json/text.h"

namespace quorlin::reconstruction {

namespace {

using relation::RelationKind;

struct StatusNames {
  ReconstructionStatus status;
  std::string_view json;
  std::string_view display;
};

// In the order of the type, which is also the order the unknown-variant
// message lists the accepted strings in.
constexpr StatusNames kStatusNames[] = {
    {ReconstructionStatus::Exact, "EXACT", "Exact"},
    {ReconstructionStatus::EquivalentUnderAssumptions, "EQUIVALENT_UNDER_ASSUMPTIONS", "EquivalentUnderAssumptions"},
    {ReconstructionStatus::ApproximationReconstructed, "APPROXIMATION_RECONSTRUCTED", "ApproximationReconstructed"},
    {ReconstructionStatus::DiscretizationReconstructed, "DISCRETIZATION_RECONSTRUCTED",
     "DiscretizationReconstructed"},
    {ReconstructionStatus::TruncationReconstructed, "TRUNCATION_RECONSTRUCTED", "TruncationReconstructed"},
    {ReconstructionStatus::SamplingReconstructed, "SAMPLING_RECONSTRUCTED", "SamplingReconstructed"},
    {ReconstructionStatus::AlgorithmicRealizationReconstructed, "ALGORITHMIC_REALIZATION_RECONSTRUCTED",
     "AlgorithmicRealizationReconstructed"},
    {ReconstructionStatus::CompositeRelationReconstructed, "COMPOSITE_RELATION_RECONSTRUCTED",
     "CompositeRelationReconstructed"},
    {ReconstructionStatus::CorrectlyUnresolved, "CORRECTLY_UNRESOLVED", "CorrectlyUnresolved"},
    {ReconstructionStatus::FalseAcceptance, "FALSE_ACCEPTANCE", "FalseAcceptance"},
};

const StatusNames& names_of(ReconstructionStatus status) {
  for (const StatusNames& names : kStatusNames) {
    if (names.status == status) return names;
  }
  return kStatusNames[0];  // unreachable: every status has a row
}

// Member names, shared by the readers and both writers.
namespace member {
constexpr const char* schema_version = "schema_version";
constexpr const char* status = "status";
constexpr const char* original_theory = "original_theory";
constexpr const char* reconstructed_theory = "reconstructed_theory";
constexpr const char* structural_witness = "structural_witness";
constexpr const char* binder_index_witness = "binder_index_witness";
constexpr const char* algorithm_reconstruction = "algorithm_reconstruction";
constexpr const char* provider_projection = "provider_projection";
constexpr const char* relation_chain = "relation_chain";
constexpr const char* assumptions = "assumptions";
constexpr const char* proof_obligations = "proof_obligations";
constexpr const char* error = "error";
constexpr const char* range = "range";
constexpr const char* evidence = "evidence";
constexpr const char* provenance = "provenance";
constexpr const char* unresolved_reason = "unresolved_reason";
constexpr const char* temporary_mapping = "temporary_mapping";
constexpr const char* kind = "kind";
constexpr const char* error_evidence = "error_evidence";
constexpr const char* provider_id = "provider_id";
constexpr const char* version = "version";
constexpr const char* language = "language";
constexpr const char* operation = "operation";
constexpr const char* mathematical_target = "mathematical_target";
constexpr const char* relation = "relation";
constexpr const char* obligations = "obligations";
constexpr const char* error_model = "error_model";
constexpr const char* name = "name";
constexpr const char* expression = "expression";
constexpr const char* uses = "uses";
constexpr const char* mutation = "mutation";
constexpr const char* aliasing = "aliasing";
constexpr const char* side_effects = "side_effects";
constexpr const char* exceptions = "exceptions";
constexpr const char* evaluation_order_sensitive = "evaluation_order_sensitive";
constexpr const char* unknown_call_effects = "unknown_call_effects";
constexpr const char* structural_facts = "structural_facts";
constexpr const char* temporaries = "temporaries";
constexpr const char* result_expression = "result_expression";
constexpr const char* safety = "safety";
constexpr const char* algorithm_ir = "algorithm_ir";
constexpr const char* exact_egraph_verified = "exact_egraph_verified";
}  // namespace member

json::Value string_list(const std::vector<std::string>& items) {
  json::Array array;
  array.reserve(items.size());
  for (const std::string& item : items) array.emplace_back(item);
  return array;
}

template <class T>
json::Value optional_value(const std::optional<T>& member) {
  return member ? json::Value(*member) : json::Value();
}

json::Value mapping_value(const std::map<std::string, json::Value>& mapping) {
  std::vector<json::Member> members;
  members.reserve(mapping.size());
  for (const auto& [name, value] : mapping) members.push_back({name, value});
  return json::Object::from_unsorted(std::move(members));
}

}  // namespace

std::string_view reconstruction_status_name(ReconstructionStatus status) { return names_of(status).json; }

std::string_view reconstruction_status_display_name(ReconstructionStatus status) {
  return names_of(status).display;
}

json::Value to_json(ReconstructionStatus status) { return json::Value(reconstruction_status_name(status)); }

void write_json_text(std::string& out, const ReconstructionRelation& link) {
  json::RecordTextWriter writer(out);
  relation::write_relation_kind(writer.member(member::kind), link.kind);
  writer.member(member::assumptions, string_list(link.assumptions));
  writer.member(member::provenance, string_list(link.provenance));
  writer.member(member::error_evidence, optional_value(link.error_evidence));
  writer.finish();
}

void write_json_text(std::string& out, const ProviderProjection& projection) {
  json::RecordTextWriter writer(out);
  writer.member(member::provider_id, json::Value(projection.provider_id));
  writer.member(member::version, optional_value(projection.version));
  writer.member(member::language, optional_value(projection.language));
  writer.member(member::operation, json::Value(projection.operation));
  writer.member(member::mathematical_target, projection.mathematical_target);
  relation::write_relation_kind(writer.member(member::relation), projection.relation);
  writer.member(member::assumptions, string_list(projection.assumptions));
  writer.member(member::obligations, string_list(projection.obligations));
  writer.member(member::error_model, optional_value(projection.error_model));
  writer.member(member::provenance, string_list(projection.provenance));
  writer.finish();
}

void write_json_text(std::string& out, const ReconstructionResult& result) {
  json::RecordTextWriter writer(out);
  writer.member(member::schema_version, json::Value(result.schema_version));
  json::write_string(writer.member(member::status), reconstruction_status_name(result.status));
  writer.member(member::original_theory, result.original_theory);
  writer.member(member::reconstructed_theory, optional_value(result.reconstructed_theory));
  writer.member(member::structural_witness, optional_value(result.structural_witness));
  writer.member(member::binder_index_witness, optional_value(result.binder_index_witness));
  writer.member(member::algorithm_reconstruction, optional_value(result.algorithm_reconstruction));
  std::string& projection = writer.member(member::provider_projection);
  if (result.provider_projection) {
    write_json_text(projection, *result.provider_projection);
  } else {
    projection += "null";
  }
  std::string& chain = writer.member(member::relation_chain);
  chain += '[';
  for (std::size_t i = 0; i < result.relation_chain.size(); ++i) {
    if (i > 0) chain += ',';
    write_json_text(chain, result.relation_chain[i]);
  }
  chain += ']';
  writer.member(member::assumptions, string_list(result.assumptions));
  writer.member(member::proof_obligations, string_list(result.proof_obligations));
  writer.member(member::error, optional_value(result.error));
  writer.member(member::range, optional_value(result.range));
  writer.member(member::evidence, json::Value(json::Array(result.evidence)));
  writer.member(member::provenance, optional_value(result.provenance));
  writer.member(member::unresolved_reason, optional_value(result.unresolved_reason));
  writer.member(member::temporary_mapping, mapping_value(result.temporary_mapping));
  writer.finish();
}

std::string to_json_text(const ReconstructionResult& result) {
  std::string out;
  write_json_text(out, result);
  return out;
}

json::Value to_json_value(const ReconstructionRelation& link) {
  json::Object value;
  value.insert_or_assign(member::kind, relation::to_json(link.kind));
  value.insert_or_assign(member::assumptions, string_list(link.assumptions));
  value.insert_or_assign(member::provenance, string_list(link.provenance));
  value.insert_or_assign(member::error_evidence, optional_value(link.error_evidence));
  return value;
}

json::Value to_json_value(const ProviderProjection& projection) {
  json::Object value;
  value.insert_or_assign(member::provider_id, projection.provider_id);
  value.insert_or_assign(member::version, optional_value(projection.version));
  value.insert_or_assign(member::language, optional_value(projection.language));
  value.insert_or_assign(member::operation, projection.operation);
  value.insert_or_assign(member::mathematical_target, projection.mathematical_target);
  value.insert_or_assign(member::relation, relation::to_json(projection.relation));
  value.insert_or_assign(member::assumptions, string_list(projection.assumptions));
  value.insert_or_assign(member::obligations, string_list(projection.obligations));
  value.insert_or_assign(member::error_model, optional_value(projection.error_model));
  value.insert_or_assign(member::provenance, string_list(projection.provenance));
  return value;
}

json::Value to_json_value(const ReconstructionResult& result) {
  json::Object value;
  value.insert_or_assign(member::schema_version, result.schema_version);
  value.insert_or_assign(member::status, to_json(result.status));
  value.insert_or_assign(member::original_theory, result.original_theory);
  value.insert_or_assign(member::reconstructed_theory, optional_value(result.reconstructed_theory));
  value.insert_or_assign(member::structural_witness, optional_value(result.structural_witness));
  value.insert_or_assign(member::binder_index_witness, optional_value(result.binder_index_witness));
  value.insert_or_assign(member::algorithm_reconstruction, optional_value(result.algorithm_reconstruction));
  value.insert_or_assign(member::provider_projection, result.provider_projection
                                                          ? to_json_value(*result.provider_projection)
                                                          : json::Value());
  json::Array chain;
  chain.reserve(result.relation_chain.size());
  for (const ReconstructionRelation& link : result.relation_chain) chain.push_back(to_json_value(link));
  value.insert_or_assign(member::relation_chain, std::move(chain));
  value.insert_or_assign(member::assumptions, string_list(result.assumptions));
  value.insert_or_assign(member::proof_obligations, string_list(result.proof_obligations));
  value.insert_or_assign(member::error, optional_value(result.error));
  value.insert_or_assign(member::range, optional_value(result.range));
  value.insert_or_assign(member::evidence, json::Array(result.evidence));
  value.insert_or_assign(member::provenance, optional_value(result.provenance));
  value.insert_or_assign(member::unresolved_reason, optional_value(result.unresolved_reason));
  value.insert_or_assign(member::temporary_mapping, mapping_value(result.temporary_mapping));
  return value;
}

}  // namespace quorlin::reconstruction

namespace quorlin::json {

using namespace reconstruction;

ReconstructionStatus Codec<ReconstructionStatus>::read(const Value& value, Decoder& decoder) {
  static const EnumSchema<ReconstructionStatus> schema = [] {
    std::vector<EnumSchema<ReconstructionStatus>::Spelling> spellings;
    for (const StatusNames& names : kStatusNames) spellings.push_back({names.json, names.status});
    return EnumSchema<ReconstructionStatus>(std::move(spellings));
  }();
  return schema.read(value, decoder);
}

ReconstructionRelation Codec<ReconstructionRelation>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<ReconstructionRelation> schema(
      "ReconstructionRelation", {
                                    required(member::kind, &ReconstructionRelation::kind),
                                    defaulted(member::assumptions, &ReconstructionRelation::assumptions),
                                    defaulted(member::provenance, &ReconstructionRelation::provenance),
                                    optional(member::error_evidence, &ReconstructionRelation::error_evidence),
                                });
  return schema.read(value, decoder);
}

ProviderProjection Codec<ProviderProjection>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<ProviderProjection> schema(
      "ProviderProjection", {
                                required(member::provider_id, &ProviderProjection::provider_id),
                                optional(member::version, &ProviderProjection::version),
                                optional(member::language, &ProviderProjection::language),
                                required(member::operation, &ProviderProjection::operation),
                                required(member::mathematical_target, &ProviderProjection::mathematical_target),
                                required(member::relation, &ProviderProjection::relation),
                                defaulted(member::assumptions, &ProviderProjection::assumptions),
                                defaulted(member::obligations, &ProviderProjection::obligations),
                                optional(member::error_model, &ProviderProjection::error_model),
                                defaulted(member::provenance, &ProviderProjection::provenance),
                            });
  return schema.read(value, decoder);
}

TemporaryAssignment Codec<TemporaryAssignment>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<TemporaryAssignment> schema(
      "TemporaryAssignment", {
                                 required(member::name, &TemporaryAssignment::name),
                                 required(member::expression, &TemporaryAssignment::expression),
                                 defaulted(member::uses, &TemporaryAssignment::uses),
                             });
  return schema.read(value, decoder);
}

ReconstructionSafety Codec<ReconstructionSafety>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<ReconstructionSafety> schema(
      "ReconstructionSafety",
      {
          defaulted(member::mutation, &ReconstructionSafety::mutation),
          defaulted(member::aliasing, &ReconstructionSafety::aliasing),
          defaulted(member::side_effects, &ReconstructionSafety::side_effects),
          defaulted(member::exceptions, &ReconstructionSafety::exceptions),
          defaulted(member::evaluation_order_sensitive, &ReconstructionSafety::evaluation_order_sensitive),
          defaulted(member::unknown_call_effects, &ReconstructionSafety::unknown_call_effects),
      });
  return schema.read(value, decoder);
}

ReconstructionRequest Codec<ReconstructionRequest>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<ReconstructionRequest> schema(
      "ReconstructionRequest",
      {
          required(member::original_theory, &ReconstructionRequest::original_theory),
          optional(member::reconstructed_theory, &ReconstructionRequest::reconstructed_theory),
          defaulted(member::structural_facts, &ReconstructionRequest::structural_facts),
          defaulted(member::temporaries, &ReconstructionRequest::temporaries),
          optional(member::result_expression, &ReconstructionRequest::result_expression),
          defaulted(member::safety, &ReconstructionRequest::safety),
          optional(member::algorithm_ir, &ReconstructionRequest::algorithm_ir),
          optional(member::provider_projection, &ReconstructionRequest::provider_projection),
          defaulted(member::relation_chain, &ReconstructionRequest::relation_chain),
          defaulted(member::assumptions, &ReconstructionRequest::assumptions),
          defaulted(member::proof_obligations, &ReconstructionRequest::proof_obligations),
          defaulted(member::exact_egraph_verified, &ReconstructionRequest::exact_egraph_verified),
          optional(member::error, &ReconstructionRequest::error),
          optional(member::range, &ReconstructionRequest::range),
          optional(member::provenance, &ReconstructionRequest::provenance),
      });
  return schema.read(value, decoder);
}

ReconstructionResult Codec<ReconstructionResult>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<ReconstructionResult> schema(
      "ReconstructionResult",
      {
          required(member::schema_version, &ReconstructionResult::schema_version),
          required(member::status, &ReconstructionResult::status),
          required(member::original_theory, &ReconstructionResult::original_theory),
          optional(member::reconstructed_theory, &ReconstructionResult::reconstructed_theory),
          optional(member::structural_witness, &ReconstructionResult::structural_witness),
          optional(member::binder_index_witness, &ReconstructionResult::binder_index_witness),
          optional(member::algorithm_reconstruction, &ReconstructionResult::algorithm_reconstruction),
          optional(member::provider_projection, &ReconstructionResult::provider_projection),
          defaulted(member::relation_chain, &ReconstructionResult::relation_chain),
          defaulted(member::assumptions, &ReconstructionResult::assumptions),
          defaulted(member::proof_obligations, &ReconstructionResult::proof_obligations),
          optional(member::error, &ReconstructionResult::error),
          optional(member::range, &ReconstructionResult::range),
          defaulted(member::evidence, &ReconstructionResult::evidence),
          optional(member::provenance, &ReconstructionResult::provenance),
          optional(member::unresolved_reason, &ReconstructionResult::unresolved_reason),
          defaulted(member::temporary_mapping, &ReconstructionResult::temporary_mapping),
      });
  return schema.read(value, decoder);
}

}  // namespace quorlin::json
