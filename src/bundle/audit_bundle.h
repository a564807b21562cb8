// Audit bundles: a verification result, or the state of a whole project,
// sealed under a SHA-256 digest so that any later change can be detected by
// recomputing it.
//
// A bundle's digest is always taken over the compact text of a JSON value,
// keys in ascending byte order at every level, so it does not depend on the
// key order in which a caller wrote its sections. Whoever checks a bundle
// rebuilds that sorted form of the sealed members and hashes it again.
#pragma once

#include <string>
#include <string_view>

#include "api/formula.h"
#include "json/value.h"

namespace quorlin::bundle {

inline constexpr std::string_view kAuditBundleHashMismatch = "AUDIT_BUNDLE_HASH_MISMATCH";
inline constexpr std::string_view kIntegrityVerified = "AUDIT_BUNDLE_INTEGRITY_VERIFIED";
inline constexpr std::string_view kProjectRequired = "project required";

// The context sections sealed beside a result. They are free JSON of any kind,
// null included; each starts at the value a bundle has when the caller does
// not give it. Only the environment is read, to hide its secrets.
struct AuditSections {
  json::Value source_context = json::Object();
  json::Value environment = json::Object();
  json::Value artifact_lineage = json::Object();
  json::Value data_schema = json::Object();
  json::Value provider_decisions = json::Array();
  json::Value generation_decisions = json::Array();
  json::Value structural_normalization = json::Object();
  json::Value structural_isomorphism = json::Object();
  json::Value ignored_representation_differences = json::Array();
};

// One result with its sections and the digest over both. Members in declared
// order, the order of the bundle's text.
struct AuditBundle {
  std::string schema_version;
  api::VerificationResult result;
  AuditSections sections;
  // Always null: a reconstruction carried by the result stays inside it.
  json::Value reconstruction;
  std::string payload_hash;

  // Seals the result and sections: version "1.0", no reconstruction of its
  // own, the environment with its secrets shown as "<redacted>"
  // (`configuration::redact_secrets`), and payload_hash from
  // compute_hash over that redacted text.
  static AuditBundle new_with_structural(api::VerificationResult result, AuditSections sections);

  // SHA-256 of the compact sorted text of every member but payload_hash, the
  // result in its JSON value form.
  std::string compute_hash() const;
  // Fails (InvalidSemanticDocument "AUDIT_BUNDLE_HASH_MISMATCH") when the
  // digest recomputed now differs from payload_hash.
  void verify_integrity() const;
  // The bundle as compact text, members in declared order (schema_version
  // first, payload_hash last), the result in its own declared order. Checks
  // integrity first and writes nothing when it fails.
  std::string to_json() const;
  // The same text appended to `out`.
  void write_json(std::string& out) const;
};

// A bundle of a copy of the result with three caller sections (the
// environment's secrets hidden), the other six at their defaults. A section nesting deeper than 126 levels, which would
// leave the bundle's text unreadable, fails with InvalidSemanticDocument
// "audit bundle section nests deeper than 126 levels".
AuditBundle to_audit_bundle(const api::VerificationResult& result, json::Value source_context, json::Value environment,
                            json::Value artifact_lineage);

// The bundle as a JSON value (keys in ascending byte order, the result in its
// value form). No integrity check is made.
json::Value to_json_value(const AuditBundle& bundle);

// The kernel's AUDIT_BUNDLE: the request's "result" (required; read as a
// verification result, which null is not) sealed with the nine sections the
// request gives, each copied as it stands (null included; the environment's
// secrets hidden) and each absent one at its default. The bundle's JSON value.
json::Value audit_bundle(const json::Value& request);

// The sealed state of a project, from a request holding "project" (any JSON
// value) and optionally the debugger, generation, structural and
// reconstruction sections: {"integrity_status", "payload", "payload_hash"},
// the digest being that of the payload's compact sorted text. The provenance's
// "environment" and "configuration_resolution" are redacted as the provenance
// graph redacts them (`configuration::redact_secrets`,
// `redact_configuration_resolution`) before they are copied, under
// "provenance" and on their own, and digested. Fails only when the request
// has no "project" (InvalidSemanticDocument "project required").
json::Value project_audit_bundle(const json::Value& request);

}  // namespace quorlin::bundle
