// Structural isomorphism: whether two IR values have the same structure once
// the caller's structural facts are granted.
//
// Both values are quotient-normalized, the two normalization witnesses are
// merged, and the representatives are compared position by position. Where
// two symbols (the names of FreeVariable and IndexedValue nodes) differ, they
// may correspond only through an explicit mapping or equal symbol types, and
// the correspondence stays one-to-one for the whole comparison: a symbol that
// meets itself holds its name too, so no second left symbol may map to it.
//
// The answer is a comparison aid, never a proof of equality.
#pragma once

#include <string_view>

#include "json/record.h"
#include "json/value.h"
#include "structural/witness.h"

namespace quorlin::structural {

enum class IsomorphismStatus {
  // Isomorphic, and the inputs were equal before normalization.
  StructurallyIdentical,
  // Isomorphic, relying on at least one required fact.
  StructurallyIsomorphicUnderFacts,
  // Isomorphic without any required fact.
  StructurallyIsomorphic,
  NotStructurallyIsomorphic,
  // A symbol correspondence could be neither accepted nor refused.
  IsomorphismUnresolved,
};

// The status's JSON string, e.g. "STRUCTURALLY_ISOMORPHIC_UNDER_FACTS".
std::string_view isomorphism_status_name(IsomorphismStatus status);

struct StructuralIsomorphismResult {
  IsomorphismStatus status = IsomorphismStatus::NotStructurallyIsomorphic;
  json::Value left_representative;
  json::Value right_representative;
  IsomorphismWitness witness;
  // True exactly when the comparison found the values isomorphic.
  bool comparison_may_proceed = false;
  // Always false: structure is not meaning.
  bool establishes_mathematical_equality = false;
};

// Compares any two JSON values (normally IR nodes). Every outcome, an
// undecidable one included, is a status; the call fails only when the two
// normalizations and the node mapping together would pass the result budget
// (json/limits.h). Recursion follows the values' nesting.
StructuralIsomorphismResult structural_isomorphism(const json::Value& left, const json::Value& right,
                                                   const StructuralFacts& facts);

// {"comparison_may_proceed", "establishes_mathematical_equality",
// "left_representative", "right_representative", "status", "witness"}.
json::Value to_json(StructuralIsomorphismResult result);

}  // namespace quorlin::structural

namespace quorlin::json {

template <>
struct Codec<structural::IsomorphismStatus> : EnumCodec<structural::IsomorphismStatus> {
  static EnumSchema<structural::IsomorphismStatus> describe();
};

}  // namespace quorlin::json
