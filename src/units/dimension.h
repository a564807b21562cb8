// Dimension vectors: physical dimensions as maps from a dimension name to a
// non-zero integer exponent, and the algebra that gives the dimension of a
// product, quotient, derivative, Laplacian or integral from its operands'.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "json/value.h"

namespace quorlin::units {

inline constexpr char kDimensionExponentInvalid[] = "UNIT_DIMENSION_EXPONENT_INVALID";

// Names in ascending byte order. A vector read from JSON holds no exponent 0,
// so two vectors are equal exactly when they state the same dimension.
using DimensionVector = std::map<std::string, std::int64_t, std::less<>>;

// Reads an array of [name, exponent] entries in any order. An entry with
// exponent 0 is skipped; a later non-zero entry replaces an earlier one of the
// same name. Throws InvalidSemanticDocument, for the first failing entry:
// "UNIT_DIMENSION_MUST_BE_ARRAY" (not an array), "UNIT_DIMENSION_ENTRY_INVALID"
// (an entry that is no two-element array), "UNIT_DIMENSION_NAME_INVALID" (a
// name that is no text; tested before the exponent), or
// "UNIT_DIMENSION_EXPONENT_INVALID" (an exponent that is no JSON integer in
// the signed 64-bit range).
DimensionVector dimension(const json::Value& value);

// [[name, exponent], ...] in ascending name order, zero exponents left out.
json::Value dimension_json(const DimensionVector& vector);

// first + factor * second, name by name. An exponent whose exact value leaves
// the signed 64-bit range throws "UNIT_DIMENSION_EXPONENT_INVALID"; names
// whose exponent becomes 0 are dropped.
DimensionVector combine(DimensionVector first, const DimensionVector& second, int factor);

// Reads a JSON object mapping names to exponents, its members in ascending
// name order: an exponent that is no JSON integer in the signed 64-bit range
// throws "UNIT_DIMENSION_EXPONENT_INVALID", and 0 is skipped.
DimensionVector dimension_from_mapping(const json::Object& values);

}  // namespace quorlin::units
