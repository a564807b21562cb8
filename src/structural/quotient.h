// Quotient normalization: a representative of an IR value's class under the
// structural facts a caller grants.
//
// Bound names become positional names ("#b0", "#b1", ... in the order the walk
// meets their binders), representation-only members are dropped, nested
// applications of associative operations are flattened, operands of
// commutative operations are put in the order of their compact texts, and
// integral numbers are written as integers. Every change that depends on a
// fact is recorded in the witness.
#pragma once

#include <string_view>

#include "json/limits.h"
#include "json/record.h"
#include "json/value.h"
#include "structural/witness.h"

namespace quorlin::structural {

enum class NormalizationStatus {
  // The representative is the input, unchanged.
  StructurallyIdentical,
  QuotientNormalized,
};

// The status's JSON string, "STRUCTURALLY_IDENTICAL" or "QUOTIENT_NORMALIZED".
std::string_view normalization_status_name(NormalizationStatus status);

struct QuotientNormalizationResult {
  NormalizationStatus status = NormalizationStatus::StructurallyIdentical;
  json::Value representative;
  IsomorphismWitness witness;
};

// Normalizes any JSON value (normally an IR node). Binders are numbered from
// #b0 in every call, so two values normalized separately name binders met in
// the same order alike. Recursion follows the value's nesting. Fails only when
// the witness would pass the result budget (json/limits.h): each reordered
// node records a permutation of all its operands, so a deep chain of
// associative, commutative applications records about the square of its
// operand count.
QuotientNormalizationResult quotient_normalize(const json::Value& expression, const StructuralFacts& facts);
// The same, spending from a budget the caller shares with other work.
QuotientNormalizationResult quotient_normalize(const json::Value& expression, const StructuralFacts& facts,
                                               json::ResultBudget& budget);

// {"representative", "status", "witness"}.
json::Value to_json(QuotientNormalizationResult result);

}  // namespace quorlin::structural

namespace quorlin::json {

template <>
struct Codec<structural::NormalizationStatus> : EnumCodec<structural::NormalizationStatus> {
  static EnumSchema<structural::NormalizationStatus> describe();
};

}  // namespace quorlin::json
