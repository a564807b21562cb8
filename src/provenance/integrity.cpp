#include "provenance/integrity.h"

#include "canonical/canonical.h"
#include "digest/digest.h"
#include "json/text.h"

namespace quorlin::provenance {

namespace {

// The canonical form a payload digest is taken over. Where a payload came from
// is part of what was cached, so source locations stay; everything else is
// canonicalized as canonical equality does (representation details dropped,
// variables renamed, commutative operands sorted), so stored digests agree
// with semantic hashes on what counts as the same payload.
canonical::CanonicalOptions payload_options() {
  canonical::CanonicalOptions options;
  options.strip_source_locations = false;
  return options;
}

}  // namespace

std::string CacheKey::digest() const { return digest::sha256_hex(json::to_text(*this)); }

std::string semantic_payload_digest(const json::Value& payload) {
  return canonical::semantic_hash(payload, payload_options());
}

bool IntegrityEnvelope::verify(const CacheKey& key) const {
  if (key.digest() != key_digest) return false;
  return semantic_payload_digest(payload) == payload_digest;
}

}  // namespace quorlin::provenance

namespace quorlin::json {

using provenance::CacheKey;
using provenance::IntegrityEnvelope;

RecordSchema<CacheKey> Codec<CacheKey>::describe() {
  return {"CacheKey", {
      required("source_hash", &CacheKey::source_hash),
      required("quorlin_version", &CacheKey::quorlin_version),
      required("ir_version", &CacheKey::ir_version),
      required("contract_version", &CacheKey::contract_version),
      required("knowledge_version", &CacheKey::knowledge_version),
      required("provider_version", &CacheKey::provider_version),
      required("schema_version", &CacheKey::schema_version),
  }};
}

RecordSchema<IntegrityEnvelope> Codec<IntegrityEnvelope>::describe() {
  return {"IntegrityEnvelope", {
      required("key_digest", &IntegrityEnvelope::key_digest),
      required("payload_digest", &IntegrityEnvelope::payload_digest),
      required("payload", &IntegrityEnvelope::payload),
  }};
}

}  // namespace quorlin::json
