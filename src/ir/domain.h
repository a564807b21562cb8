// Numeric domains and algebraic structures: what a value ranges over and which
// algebraic laws it obeys. Both travel in JSON as upper-case names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "json/value.h"

namespace quorlin {

// The order of the values matters: the structure-support table is laid out in
// it.
enum class NumericDomain {
  Natural,
  Integer,
  Rational,
  Real,
  Complex,
  ModularInteger,
  FiniteField,
  Boolean,
  BitVector,
  Unknown,
};

// The order of the values matters likewise.
enum class AlgebraicStructure {
  Semigroup,
  Monoid,
  Group,
  CommutativeGroup,
  Semiring,
  CommutativeSemiring,
  Ring,
  CommutativeRing,
  IntegralDomain,
  Field,
  BooleanAlgebra,
  VectorSpace,
  MatrixAlgebra,
  ModularRing,
  FiniteField,
  BitvectorAlgebra,
};

// The JSON spelling ("REAL", "BITVECTOR", "FINITE_FIELD", ...).
std::string_view json_name(NumericDomain domain);
std::string_view json_name(AlgebraicStructure structure);

// The camel-case spelling used inside messages ("Real", "ModularInteger").
std::string_view display_name(NumericDomain domain);

// Writers: the JSON spelling as a JSON string value, or as quoted JSON text.
json::Value to_json_value(NumericDomain domain);
json::Value to_json_value(AlgebraicStructure structure);
std::string to_json_text(NumericDomain domain);
std::string to_json_text(AlgebraicStructure structure);

// The structures together with every structure they imply, each once, sorted
// by JSON spelling in byte order.
std::vector<AlgebraicStructure> closure(const std::vector<AlgebraicStructure>& structures);

namespace json {

// Read from an accepted spelling or from a one-member object {"SPELLING": null}.
// "BIT_VECTOR" reads as BITVECTOR and "BIT_VECTOR_ALGEBRA" as
// BITVECTOR_ALGEBRA; writers never use these spellings.
template <>
struct Codec<NumericDomain> : EnumCodec<NumericDomain> {
  static EnumSchema<NumericDomain> describe();
  static NumericDomain read(const Value& value, Decoder& decoder);
};

template <>
struct Codec<AlgebraicStructure> : EnumCodec<AlgebraicStructure> {
  static EnumSchema<AlgebraicStructure> describe();
  static AlgebraicStructure read(const Value& value, Decoder& decoder);
};

}  // namespace json
}  // namespace quorlin
