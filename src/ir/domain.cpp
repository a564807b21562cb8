#include "ir/domain.h"

#include <algorithm>
#include <array>
#include <set>

namespace quorlin {

namespace {

using S = AlgebraicStructure;

// The structures each structure directly implies; applied transitively.
struct Implication {
  AlgebraicStructure structure;
  std::vector<AlgebraicStructure> implies;
};

const std::vector<Implication>& implication_table() {
  static const std::vector<Implication> table = {
      {S::Monoid, {S::Semigroup}},
      {S::Group, {S::Monoid, S::Semigroup}},
      {S::CommutativeGroup, {S::Group, S::Monoid, S::Semigroup}},
      {S::Semiring, {S::Monoid, S::Semigroup}},
      {S::CommutativeSemiring, {S::Semiring, S::Monoid, S::Semigroup}},
      {S::Ring, {S::Semiring, S::Group, S::Monoid, S::Semigroup}},
      {S::CommutativeRing,
       {S::Ring, S::CommutativeSemiring, S::CommutativeGroup, S::Group, S::Monoid, S::Semigroup}},
      {S::IntegralDomain,
       {S::CommutativeRing, S::Ring, S::CommutativeGroup, S::Group, S::Monoid, S::Semigroup}},
      {S::Field,
       {S::IntegralDomain, S::CommutativeRing, S::Ring, S::CommutativeGroup, S::Group, S::Monoid,
        S::Semigroup}},
      {S::ModularRing, {S::CommutativeRing, S::Ring}},
      {S::FiniteField, {S::Field, S::IntegralDomain, S::CommutativeRing, S::Ring}},
  };
  return table;
}

// Built while the library is loaded, as every process-wide table is (see
// json::RecordCodec): a child of a fork never finds it half built.
[[maybe_unused]] const bool kTableBuiltAtLoad = (implication_table(), true);

const std::vector<AlgebraicStructure> kImpliesNone;

const std::vector<AlgebraicStructure>& directly_implied(AlgebraicStructure structure) {
  for (const Implication& row : implication_table()) {
    if (row.structure == structure) return row.implies;
  }
  return kImpliesNone;
}

// The JSON reader's message for a token that cannot start the value expected.
constexpr std::string_view kExpectedValue = "expected value";

// Enumerations read straight from text take only a string or an object token;
// any other token is refused as the JSON reader refuses a misplaced token,
// "expected value" at its first byte.
template <class E>
E read_enum(const json::Value& value, json::Decoder& decoder) {
  if (!value.is_string() && !value.is_object()) {
    if (const json::TextLayout::Entry* entry = decoder.entry()) {
      decoder.fail_at_offset(entry->first_byte, std::string(kExpectedValue));
    }
  }
  return json::Codec<E>::schema().read(value, decoder);
}

}  // namespace

std::string_view json_name(NumericDomain domain) { return json::Codec<NumericDomain>::schema().name(domain); }

std::string_view json_name(AlgebraicStructure structure) {
  return json::Codec<AlgebraicStructure>::schema().name(structure);
}

std::string_view display_name(NumericDomain domain) {
  return json::Codec<NumericDomain>::schema().display_name(domain);
}

json::Value to_json_value(NumericDomain domain) { return json::Codec<NumericDomain>::to_value(domain); }
json::Value to_json_value(AlgebraicStructure structure) { return json::Codec<AlgebraicStructure>::to_value(structure); }
std::string to_json_text(NumericDomain domain) { return json::to_text(domain); }
std::string to_json_text(AlgebraicStructure structure) { return json::to_text(structure); }

std::vector<AlgebraicStructure> closure(const std::vector<AlgebraicStructure>& structures) {
  std::set<AlgebraicStructure> reached(structures.begin(), structures.end());
  std::vector<AlgebraicStructure> work(reached.begin(), reached.end());
  while (!work.empty()) {
    AlgebraicStructure next = work.back();
    work.pop_back();
    for (AlgebraicStructure implied : directly_implied(next)) {
      if (reached.insert(implied).second) work.push_back(implied);
    }
  }
  // Sorted by compact JSON text; every text opens with the same quote, so this
  // is the byte order of the spellings, not the order of positions.
  std::vector<AlgebraicStructure> sorted(reached.begin(), reached.end());
  std::sort(sorted.begin(), sorted.end(), [](AlgebraicStructure a, AlgebraicStructure b) {
    return json_name(a) < json_name(b);
  });
  return sorted;
}

namespace json {

// In position order; "BIT_VECTOR" is accepted for BITVECTOR but never written.
EnumSchema<NumericDomain> Codec<NumericDomain>::describe() {
  using D = NumericDomain;
  return {
      {D::Natural, "NATURAL", "Natural"},
      {D::Integer, "INTEGER", "Integer"},
      {D::Rational, "RATIONAL", "Rational"},
      {D::Real, "REAL", "Real"},
      {D::Complex, "COMPLEX", "Complex"},
      {D::ModularInteger, "MODULAR_INTEGER", "ModularInteger"},
      {D::FiniteField, "FINITE_FIELD", "FiniteField"},
      {D::Boolean, "BOOLEAN", "Boolean"},
      {D::BitVector, "BITVECTOR", "BitVector"},
      {D::BitVector, "BIT_VECTOR"},
      {D::Unknown, "UNKNOWN", "Unknown"},
  };
}

NumericDomain Codec<NumericDomain>::read(const Value& value, Decoder& decoder) {
  return read_enum<NumericDomain>(value, decoder);
}

// In position order; "BIT_VECTOR_ALGEBRA" is accepted for BITVECTOR_ALGEBRA
// but never written.
EnumSchema<AlgebraicStructure> Codec<AlgebraicStructure>::describe() {
  return {
      {S::Semigroup, "SEMIGROUP"},
      {S::Monoid, "MONOID"},
      {S::Group, "GROUP"},
      {S::CommutativeGroup, "COMMUTATIVE_GROUP"},
      {S::Semiring, "SEMIRING"},
      {S::CommutativeSemiring, "COMMUTATIVE_SEMIRING"},
      {S::Ring, "RING"},
      {S::CommutativeRing, "COMMUTATIVE_RING"},
      {S::IntegralDomain, "INTEGRAL_DOMAIN"},
      {S::Field, "FIELD"},
      {S::BooleanAlgebra, "BOOLEAN_ALGEBRA"},
      {S::VectorSpace, "VECTOR_SPACE"},
      {S::MatrixAlgebra, "MATRIX_ALGEBRA"},
      {S::ModularRing, "MODULAR_RING"},
      {S::FiniteField, "FINITE_FIELD"},
      {S::BitvectorAlgebra, "BITVECTOR_ALGEBRA"},
      {S::BitvectorAlgebra, "BIT_VECTOR_ALGEBRA"},
  };
}

AlgebraicStructure Codec<AlgebraicStructure>::read(const Value& value, Decoder& decoder) {
  return read_enum<AlgebraicStructure>(value, decoder);
}

}  // namespace json
}  // namespace quorlin
