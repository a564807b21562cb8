// Cache keys and integrity envelopes.
//
// A CacheKey names a cached result by the hash of its source and the versions
// of everything that produced it. An IntegrityEnvelope wraps a cached payload
// with two SHA-256 digests: one of the key and one of the payload's semantic
// content. Callers build envelopes themselves with the same two digests; the
// library only checks them.
#pragma once

#include <string>

#include "json/record.h"
#include "json/value.h"

namespace quorlin::provenance {

// Seven texts with no meaning to the library beyond their bytes; none is
// validated. The declaration order is the order of the digested text and of
// the array form.
struct CacheKey {
  std::string source_hash;
  std::string quorlin_version;
  std::string ir_version;
  std::string contract_version;
  std::string knowledge_version;
  std::string provider_version;
  std::string schema_version;

  // SHA-256, in lowercase hexadecimal, of the key written as one compact JSON
  // object with its members in declaration order (not sorted).
  std::string digest() const;
};

// The SHA-256, in lowercase hexadecimal, of the compact text of the payload's
// canonical form with source locations and variable names kept: representation
// details, the order of commutative operands and the difference between an
// integral double and an integer do not change it; a source-location member or
// a variable's name does.
std::string semantic_payload_digest(const json::Value& payload);

struct IntegrityEnvelope {
  std::string key_digest;
  std::string payload_digest;
  json::Value payload;  // any JSON value; null is a valid payload

  // Whether the envelope belongs to the key and still matches its payload.
  // Both digests are compared byte for byte: upper case, a prefix or
  // whitespace never match. The payload is looked at only when the key
  // matches.
  bool verify(const CacheKey& key) const;
};

}  // namespace quorlin::provenance

namespace quorlin::json {

template <>
struct Codec<provenance::CacheKey> : RecordCodec<provenance::CacheKey> {
  static RecordSchema<provenance::CacheKey> describe();
};

template <>
struct Codec<provenance::IntegrityEnvelope> : RecordCodec<provenance::IntegrityEnvelope> {
  static RecordSchema<provenance::IntegrityEnvelope> describe();
};

}  // namespace quorlin::json
