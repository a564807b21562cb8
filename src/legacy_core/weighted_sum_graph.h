// The fixed dataflow graph of the legacy weighted-sum kernel: quantity and
// factor are multiplied pairwise, the products reduced left to right into a
// result. A legacy IR document (flat lists of value and operation nodes)
// contributes only its nodes; the five node identifiers and four edges are
// the algorithm's own and never depend on the document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "json/value.h"

namespace quorlin::legacy_core {

// The numeric model of a graph whose request names none.
inline constexpr std::string_view kDefaultNumericModel = "AbstractReal";

struct WeightedSumGraph {
  std::string algorithm_id;
  json::Value edges;  // the four fixed edges, in dataflow order
  std::vector<json::Value> nodes;
  std::string numeric_model;
  std::string reduction_order;
  std::string schema_version;
};

// The kind, "-", and the first 16 hexadecimal digits of the SHA-256 of the
// name's raw bytes (not of a JSON text), e.g. "input-1a7b308d8df661ba" for
// ("input", "quantity").
std::string stable_id(std::string_view kind, std::string_view name);

// The graph of a legacy IR document: its "values" then its "operations",
// stably sorted by "id" (nodes without a text id first, then ids byte by
// byte), each copied unchanged. Throws InvalidSemanticDocument
// LEGACY_IR_VALUES_REQUIRED when "values" is not an array (also when `ir` is
// no object), then LEGACY_IR_OPERATIONS_REQUIRED for "operations".
WeightedSumGraph normalize(const json::Value& ir, std::string_view numeric_model);

}  // namespace quorlin::legacy_core

namespace quorlin::json {

template <>
struct Codec<legacy_core::WeightedSumGraph> : RecordCodec<legacy_core::WeightedSumGraph> {
  static RecordSchema<legacy_core::WeightedSumGraph> describe();
};

}  // namespace quorlin::json
