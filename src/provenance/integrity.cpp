#include "provenance/integrity.h"

#include "canonical/canonical.h"
#include "digest/digest.h"
#include "json/text.h"

namespace quorlin::provenance {

namespace {

constexpr std::string_view kSourceHash = "source_hash";
constexpr std::string_view kQuorlinVersion = "quorlin_version";
constexpr std::string_view kIrVersion = "ir_version";
constexpr std::string_view kContractVersion = "contract_version";
constexpr std::string_view kKnowledgeVersion = "knowledge_version";
constexpr std::string_view kProviderVersion = "provider_version";
constexpr std::string_view kSchemaVersion = "schema_version";

constexpr std::string_view kKeyDigest = "key_digest";
constexpr std::string_view kPayloadDigest = "payload_digest";
constexpr std::string_view kPayload = "payload";

// The canonical form a payload digest is taken over. Where a payload came from
// is part of what was cached, so source locations stay; everything else is
// canonicalized as canonical equality does (representation details dropped,
// variables renamed, commutative operands sorted), so stored digests agree
// with semantic hashes on what counts as the same payload.
CanonicalOptions payload_options() {
  CanonicalOptions options;
  options.strip_source_locations = false;
  return options;
}

}  // namespace

std::string CacheKey::digest() const {
  std::string text;
  json::RecordTextWriter writer(text);
  json::write_string(writer.member(kSourceHash), source_hash);
  json::write_string(writer.member(kQuorlinVersion), quorlin_version);
  json::write_string(writer.member(kIrVersion), ir_version);
  json::write_string(writer.member(kContractVersion), contract_version);
  json::write_string(writer.member(kKnowledgeVersion), knowledge_version);
  json::write_string(writer.member(kProviderVersion), provider_version);
  json::write_string(writer.member(kSchemaVersion), schema_version);
  writer.finish();
  return sha256_hex(text);
}

std::string semantic_payload_digest(const json::Value& payload) {
  return sha256_hex(json::to_compact(canonicalize(payload, payload_options())));
}

bool IntegrityEnvelope::verify(const CacheKey& key) const {
  if (key.digest() != key_digest) return false;
  return semantic_payload_digest(payload) == payload_digest;
}

}  // namespace quorlin::provenance

namespace quorlin::json {

using provenance::CacheKey;
using provenance::IntegrityEnvelope;

CacheKey Codec<CacheKey>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<CacheKey> schema(
      "CacheKey", {
                      required(provenance::kSourceHash, &CacheKey::source_hash),
                      required(provenance::kQuorlinVersion, &CacheKey::quorlin_version),
                      required(provenance::kIrVersion, &CacheKey::ir_version),
                      required(provenance::kContractVersion, &CacheKey::contract_version),
                      required(provenance::kKnowledgeVersion, &CacheKey::knowledge_version),
                      required(provenance::kProviderVersion, &CacheKey::provider_version),
                      required(provenance::kSchemaVersion, &CacheKey::schema_version),
                  });
  return schema.read(value, decoder);
}

IntegrityEnvelope Codec<IntegrityEnvelope>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<IntegrityEnvelope> schema(
      "IntegrityEnvelope", {
                               required(provenance::kKeyDigest, &IntegrityEnvelope::key_digest),
                               required(provenance::kPayloadDigest, &IntegrityEnvelope::payload_digest),
                               required(provenance::kPayload, &IntegrityEnvelope::payload),
                           });
  return schema.read(value, decoder);
}

}  // namespace quorlin::json
