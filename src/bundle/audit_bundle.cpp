#include "bundle/audit_bundle.h"

#include <utility>
#include <vector>

#include "configuration/secret_redaction.h"
#include "digest/digest.h"
#include "json/limits.h"
#include "json/text.h"
#include "operation/kernel_operation.h"

namespace quorlin::bundle {

using operation::copy_or;

namespace {

// Member names of a bundle, in declared order.
namespace field {
constexpr const char* schema_version = "schema_version";
constexpr const char* result = "result";
constexpr const char* source_context = "source_context";
constexpr const char* environment = "environment";
constexpr const char* artifact_lineage = "artifact_lineage";
constexpr const char* data_schema = "data_schema";
constexpr const char* provider_decisions = "provider_decisions";
constexpr const char* generation_decisions = "generation_decisions";
constexpr const char* structural_normalization = "structural_normalization";
constexpr const char* structural_isomorphism = "structural_isomorphism";
constexpr const char* ignored_representation_differences = "ignored_representation_differences";
constexpr const char* reconstruction = "reconstruction";
constexpr const char* payload_hash = "payload_hash";
}  // namespace field

constexpr std::string_view kSectionSubject = "audit bundle section";

// The nine sections with their names, in declared order.
struct SectionSlot {
  const char* name;
  json::Value AuditSections::*member;
};

constexpr SectionSlot kSectionSlots[] = {
    {field::source_context, &AuditSections::source_context},
    {field::environment, &AuditSections::environment},
    {field::artifact_lineage, &AuditSections::artifact_lineage},
    {field::data_schema, &AuditSections::data_schema},
    {field::provider_decisions, &AuditSections::provider_decisions},
    {field::generation_decisions, &AuditSections::generation_decisions},
    {field::structural_normalization, &AuditSections::structural_normalization},
    {field::structural_isomorphism, &AuditSections::structural_isomorphism},
    {field::ignored_representation_differences, &AuditSections::ignored_representation_differences},
};

// Every member of the bundle but payload_hash, as one JSON object.
json::Object sealed_members(const AuditBundle& bundle) {
  json::Object members;
  members.insert_or_assign(field::schema_version, bundle.schema_version);
  members.insert_or_assign(field::result, to_json_value(bundle.result));
  for (const SectionSlot& slot : kSectionSlots) {
    members.insert_or_assign(slot.name, bundle.sections.*slot.member);
  }
  members.insert_or_assign(field::reconstruction, bundle.reconstruction);
  return members;
}

}  // namespace

AuditBundle AuditBundle::new_with_structural(api::VerificationResult result, AuditSections sections) {
  // Every road to a bundle passes here, so no bundle seals, or digests, a
  // secret of the environment that the provenance graph would hide.
  sections.environment = configuration::redact_secrets(std::move(sections.environment));
  AuditBundle bundle{std::string(json::kSchemaVersion), std::move(result), std::move(sections), json::Value(), {}};
  bundle.payload_hash = bundle.compute_hash();
  return bundle;
}

std::string AuditBundle::compute_hash() const { return digest::json_digest(sealed_members(*this)); }

namespace {

// Fails when the digest of the sealed members differs from payload_hash;
// returns the length of their compact text.
std::size_t verified_sealed_text_bytes(const AuditBundle& bundle) {
  const digest::TextDigest sealed = digest::json_text_digest(sealed_members(bundle));
  if (sealed.hex != bundle.payload_hash) {
    throw QuorlinError::invalid_semantic_document(std::string(kAuditBundleHashMismatch));
  }
  return sealed.text_bytes;
}

// What the text adds to the sealed members': ,"payload_hash":"<64 digits>".
constexpr std::size_t kPayloadHashMemberBytes = 84;

}  // namespace

void AuditBundle::verify_integrity() const { verified_sealed_text_bytes(*this); }

std::string AuditBundle::to_json() const {
  std::string out;
  write_json(out);
  return out;
}

void AuditBundle::write_json(std::string& out) const {
  const std::size_t sealed_bytes = verified_sealed_text_bytes(*this);
  // The text holds the sealed members, in another order, and payload_hash:
  // one allocation of its size rather than a string doubled up to it.
  out.reserve(out.size() + sealed_bytes + kPayloadHashMemberBytes);
  json::RecordTextWriter writer(out);
  writer.member(field::schema_version, json::Value(schema_version));
  write_json_text(writer.member(field::result), result);
  for (const SectionSlot& slot : kSectionSlots) writer.member(slot.name, sections.*slot.member);
  writer.member(field::reconstruction, reconstruction);
  writer.member(field::payload_hash, json::Value(payload_hash));
  writer.finish();
}

AuditBundle to_audit_bundle(const api::VerificationResult& result, json::Value source_context, json::Value environment,
                            json::Value artifact_lineage) {
  // The bundle holds each section one level down, and its text must read back.
  for (const json::Value* section : {&source_context, &environment, &artifact_lineage}) {
    json::require_wrapped_depth(*section, kSectionSubject);
  }
  AuditSections sections;
  sections.source_context = std::move(source_context);
  sections.environment = std::move(environment);
  sections.artifact_lineage = std::move(artifact_lineage);
  return AuditBundle::new_with_structural(result, std::move(sections));
}

json::Value audit_bundle(const json::Value& request) {
  api::VerificationResult result =
      operation::decode<api::VerificationResult>(operation::required(request, field::result));
  AuditSections sections;
  for (const SectionSlot& slot : kSectionSlots) {
    if (const json::Value* given = request.get(slot.name)) sections.*slot.member = *given;
  }
  return to_json_value(AuditBundle::new_with_structural(std::move(result), std::move(sections)));
}

json::Value to_json_value(const AuditBundle& bundle) {
  json::Object value = sealed_members(bundle);
  value.insert_or_assign(field::payload_hash, bundle.payload_hash);
  return value;
}

// ---------------------------------------------------------------------------
// Project audit bundle.

namespace {

// Project document and request members read, and the payload's own names.
namespace project_field {
constexpr const char* project = "project";
constexpr const char* outputs = "outputs";
constexpr const char* provenance = "provenance";
constexpr const char* environment = "environment";
constexpr const char* configuration_resolution = "configuration_resolution";
constexpr const char* integrity_status = "integrity_status";
constexpr const char* payload = "payload";
}  // namespace project_field

// The value under `key` when `value` is an object that has it (null included).
const json::Value* member_of(const json::Value* value, std::string_view key) {
  return value ? value->get(key) : nullptr;
}

// A payload member taken from one object by a path of member names.
struct PathSource {
  const char* payload_name;
  std::string_view first;
  std::string_view second;  // empty for a path of one step
};

json::Value lookup(const json::Value* root, const PathSource& source) {
  const json::Value* found = member_of(root, source.first);
  if (!source.second.empty()) found = member_of(found, source.second);
  return copy_or(found);
}

// Members copied from the project document; absent ones are null.
constexpr PathSource kProjectSources[] = {
    {"status", "end_to_end_status", {}},
    {"claims", "end_to_end_claims", {}},
    {"evidence", "proofs", {}},
    {"dependency_provenance", "dependencies", {}},
    {"artifact_fingerprints", "artifacts", {}},
};

// Members copied from the project's provenance once its secrets are hidden
// (`sealed_provenance`); absent ones are null.
constexpr PathSource kProvenanceSources[] = {
    {"lineage", "data_lineage", {}},
    {"schema", "output_schemas", {}},
    {"provider", "selected_providers", {}},
    {"input_provenance", "input_artifacts", {}},
    {"configuration_provenance", "configuration_resolution", {}},
    {"environment_provenance", "environment", {}},
};

// The project's "provenance" as the bundle seals it (null when absent): its
// environment and configuration resolution redacted as the provenance graph
// redacts them, so that neither the payload nor its digest holds a secret the
// graph would hide.
json::Value sealed_provenance(const json::Value* project) {
  json::Value provenance = copy_or(member_of(project, project_field::provenance));
  if (json::Object* sections = provenance.if_object()) {
    if (json::Value* environment = sections->find(project_field::environment)) {
      *environment = configuration::redact_secrets(std::move(*environment));
    }
    if (json::Value* resolution = sections->find(project_field::configuration_resolution)) {
      *resolution = configuration::redact_configuration_resolution(std::move(*resolution));
    }
  }
  return provenance;
}

// Members copied from the request itself; absent ones are null.
constexpr PathSource kRequestSources[] = {
    {"debugger", "debugger", {}},
    {"root_cause", "debugger", "root_causes"},
    {"generation_decision", "generation_decisions", {}},
    {"structural_normalization", "structural_normalization", {}},
    {"structural_witness", "structural_isomorphism", {}},
    {"reconstruction", "reconstruction", {}},
};

// Per-output members: one entry per output, the entry's default when the
// output lacks the member (an output that is no object lacks every member).
struct OutputSource {
  PathSource path;
  bool defaults_to_list;  // [] when absent, else null
};

constexpr OutputSource kOutputSources[] = {
    {{"theory", "theory", {}}, false},
    {{"implementation", "implementation", {}}, false},
    {{"mathematical_ir", "formula", {}}, false},
    {{"relation", "end_to_end_claim", "verification_matrix"}, true},
    {{"assumptions", "end_to_end_claim", "assumptions"}, true},
    {{"error", "total_error_bound", {}}, false},
    {{"range", "true_value_enclosure", {}}, false},
    {{"proof_obligations", "remaining_obligations", {}}, true},
};

json::Value per_output(const json::Array& outputs, const OutputSource& source) {
  json::Array entries;
  entries.reserve(outputs.size());
  for (const json::Value& output : outputs) {
    const json::Value* found = member_of(&output, source.path.first);
    if (!source.path.second.empty()) found = member_of(found, source.path.second);
    entries.push_back(copy_or(found, source.defaults_to_list ? json::Value(json::Array()) : json::Value()));
  }
  return entries;
}

const json::Array kNoOutputs;

}  // namespace

json::Value project_audit_bundle(const json::Value& request) {
  const json::Value* project = member_of(&request, project_field::project);
  if (!project) throw QuorlinError::invalid_semantic_document(std::string(kProjectRequired));

  const json::Value* outputs_member = member_of(project, project_field::outputs);
  const json::Array& outputs =
      outputs_member && outputs_member->is_array() ? outputs_member->as_array() : kNoOutputs;

  json::Object payload;
  payload.insert_or_assign(field::schema_version, json::kSchemaVersion);
  for (const PathSource& source : kProjectSources) {
    payload.insert_or_assign(source.payload_name, lookup(project, source));
  }
  json::Value provenance = sealed_provenance(project);
  for (const PathSource& source : kProvenanceSources) {
    payload.insert_or_assign(source.payload_name, lookup(&provenance, source));
  }
  payload.insert_or_assign(project_field::provenance, std::move(provenance));
  for (const PathSource& source : kRequestSources) {
    payload.insert_or_assign(source.payload_name, lookup(&request, source));
  }
  for (const OutputSource& source : kOutputSources) {
    payload.insert_or_assign(source.path.payload_name, per_output(outputs, source));
  }

  std::string digest = digest::json_digest(payload);
  json::Object result;
  result.insert_or_assign(project_field::integrity_status, kIntegrityVerified);
  result.insert_or_assign(project_field::payload, std::move(payload));
  result.insert_or_assign(field::payload_hash, std::move(digest));
  return result;
}

}  // namespace quorlin::bundle
