#include "ir/domain.h"

#include <algorithm>
#include <array>
#include <set>

namespace quorlin {

namespace {

struct DomainNames {
  NumericDomain domain;
  std::string_view json;
  std::string_view display;
};

// In position order.
const std::array<DomainNames, 10> kDomainNames = {{
    {NumericDomain::Natural, "NATURAL", "Natural"},
    {NumericDomain::Integer, "INTEGER", "Integer"},
    {NumericDomain::Rational, "RATIONAL", "Rational"},
    {NumericDomain::Real, "REAL", "Real"},
    {NumericDomain::Complex, "COMPLEX", "Complex"},
    {NumericDomain::ModularInteger, "MODULAR_INTEGER", "ModularInteger"},
    {NumericDomain::FiniteField, "FINITE_FIELD", "FiniteField"},
    {NumericDomain::Boolean, "BOOLEAN", "Boolean"},
    {NumericDomain::BitVector, "BITVECTOR", "BitVector"},
    {NumericDomain::Unknown, "UNKNOWN", "Unknown"},
}};

// Accepted on input for BITVECTOR and BITVECTOR_ALGEBRA; never written.
constexpr std::string_view kBitVectorAlias = "BIT_VECTOR";
constexpr std::string_view kBitVectorAlgebraAlias = "BIT_VECTOR_ALGEBRA";

// In position order.
const std::array<std::string_view, 16> kStructureNames = {
    "SEMIGROUP",         "MONOID",         "GROUP",           "COMMUTATIVE_GROUP",
    "SEMIRING",          "COMMUTATIVE_SEMIRING", "RING",      "COMMUTATIVE_RING",
    "INTEGRAL_DOMAIN",   "FIELD",          "BOOLEAN_ALGEBRA", "VECTOR_SPACE",
    "MATRIX_ALGEBRA",    "MODULAR_RING",   "FINITE_FIELD",    "BITVECTOR_ALGEBRA",
};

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

const std::vector<AlgebraicStructure>& directly_implied(AlgebraicStructure structure) {
  static const std::vector<AlgebraicStructure> none;
  for (const Implication& row : implication_table()) {
    if (row.structure == structure) return row.implies;
  }
  return none;
}

// The JSON reader's message for a token that cannot start the value expected.
constexpr std::string_view kExpectedValue = "expected value";

// Offset of the first byte of a value that is neither string nor object, found
// from its last byte: a literal has a fixed length, a number runs back over
// number characters, an array back to its matching bracket.
std::size_t value_first_byte(const json::Value& value, std::string_view text, std::size_t last) {
  switch (value.kind()) {
    case json::Kind::Null: return last - 3;
    case json::Kind::Boolean: return last - (value.as_bool() ? 3 : 4);
    case json::Kind::Number: {
      std::size_t first = last;
      while (first > 0 && std::string_view("0123456789+-.eE").find(text[first - 1]) != std::string_view::npos) {
        --first;
      }
      return first;
    }
    default: break;
  }
  // An array: walk back to the bracket that opens it, stepping over strings,
  // whose content may hold brackets. A quote ends a string (going backwards)
  // unless an odd run of backslashes precedes it.
  auto unescaped_quote = [&](std::size_t at) {
    std::size_t backslashes = 0;
    while (at > backslashes && text[at - 1 - backslashes] == '\\') ++backslashes;
    return backslashes % 2 == 0;
  };
  std::size_t depth = 0;
  for (std::size_t i = last + 1; i-- > 0;) {
    char c = text[i];
    if (c == '"') {
      while (i > 0) {
        --i;
        if (text[i] == '"' && unescaped_quote(i)) break;
      }
    } else if (c == ']' || c == '}') {
      ++depth;
    } else if (c == '[' || c == '{') {
      if (--depth == 0) return i;
    }
  }
  return last;
}

// Enumerations read straight from text take only a string or an object token;
// any other token is refused as the JSON reader refuses a misplaced token,
// "expected value" at its first byte.
template <class E>
E read_enum(const json::EnumSchema<E>& schema, const json::Value& value, json::Decoder& decoder) {
  if (decoder.from_text() && !value.is_string() && !value.is_object()) {
    const json::TextLayout& layout = *decoder.layout();
    auto entry = layout.entries.find(decoder.path());
    if (entry != layout.entries.end()) {
      decoder.fail_at_offset(value_first_byte(value, layout.text, entry->second.last_byte),
                             std::string(kExpectedValue));
    }
  }
  return schema.read(value, decoder);
}

}  // namespace

std::string_view json_name(NumericDomain domain) {
  return kDomainNames[static_cast<std::size_t>(domain)].json;
}

std::string_view json_name(AlgebraicStructure structure) {
  return kStructureNames[static_cast<std::size_t>(structure)];
}

std::string_view display_name(NumericDomain domain) {
  return kDomainNames[static_cast<std::size_t>(domain)].display;
}

json::Value to_json_value(NumericDomain domain) { return json::Value(json_name(domain)); }
json::Value to_json_value(AlgebraicStructure structure) { return json::Value(json_name(structure)); }
std::string to_json_text(NumericDomain domain) { return json::quote(json_name(domain)); }
std::string to_json_text(AlgebraicStructure structure) { return json::quote(json_name(structure)); }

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

const EnumSchema<NumericDomain>& Codec<NumericDomain>::schema() {
  static const EnumSchema<NumericDomain> schema = [] {
    std::vector<EnumSchema<NumericDomain>::Spelling> spellings;
    for (const DomainNames& names : kDomainNames) {
      spellings.push_back({names.json, names.domain});
      if (names.domain == NumericDomain::BitVector) {
        spellings.push_back({kBitVectorAlias, NumericDomain::BitVector});
      }
    }
    return EnumSchema<NumericDomain>(std::move(spellings));
  }();
  return schema;
}

NumericDomain Codec<NumericDomain>::read(const Value& value, Decoder& decoder) {
  return read_enum(schema(), value, decoder);
}

const EnumSchema<AlgebraicStructure>& Codec<AlgebraicStructure>::schema() {
  static const EnumSchema<AlgebraicStructure> schema = [] {
    std::vector<EnumSchema<AlgebraicStructure>::Spelling> spellings;
    for (std::size_t i = 0; i < kStructureNames.size(); ++i) {
      spellings.push_back({kStructureNames[i], static_cast<AlgebraicStructure>(i)});
    }
    spellings.push_back({kBitVectorAlgebraAlias, AlgebraicStructure::BitvectorAlgebra});
    return EnumSchema<AlgebraicStructure>(std::move(spellings));
  }();
  return schema;
}

AlgebraicStructure Codec<AlgebraicStructure>::read(const Value& value, Decoder& decoder) {
  return read_enum(schema(), value, decoder);
}

}  // namespace json
}  // namespace quorlin
