// Numeric types of executed values: the record that states a dtype's kind,
// width, signedness, domain, container and overflow behaviour, and the
// promotion of two such records under Python/NumPy rules. Works on strings
// and flags only; no number is ever evaluated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"

namespace quorlin::legacy_numeric_types {

// The dtype every unrecognized name reads as.
inline constexpr std::string_view kUnknownDtype = "unknown";
inline constexpr std::string_view kPythonScalar = "python.scalar";

struct NumericTypeRecord {
  std::string dtype;                    // canonical dtype, or "unknown"
  std::string kind;                     // "bool", "integer", "float", "complex" or "unknown"
  std::optional<std::uint64_t> bits;    // null for Python integers, booleans' sign, unknowns
  std::optional<bool> is_signed;        // written as "signed"
  std::string mathematical_domain;
  std::string container;
  json::Value shape;
  json::Value dimensions;
  std::string overflow;
  std::string underflow;
  std::string provenance;
};

json::Value to_json(NumericTypeRecord record);

// The record of a dtype name: aliases ("int", "double", "np.bool_", ...) and a
// leading "np." or "numpy." are resolved first; a name outside the dtype table
// gives the "unknown" record. The other arguments are taken over unchanged.
NumericTypeRecord execution_type(std::string_view dtype, std::string container, json::Value shape,
                                 json::Value dimensions, std::string provenance);

// Readers that give every JSON value a reading, objects or not.
std::string dtype(const json::Value& record);  // "dtype" when a string, else "unknown"
std::string kind(const json::Value& record);   // "kind" when a string, else "unknown"
std::uint64_t bits(const json::Value& record); // "bits" when a non-negative integer, else 0

// The promotion of two operand records: {"rule", "status": "RESOLVED",
// "type"} or the unresolved {"code", "message", "status", "type"}. The left
// operand is looked at first by several rules.
json::Value promote(const json::Value& left, const json::Value& right);

}  // namespace quorlin::legacy_numeric_types
