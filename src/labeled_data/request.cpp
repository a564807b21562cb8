/*
 * Reads and checks operands, and builds the answer parts that the actions share. A malformed
 * operand ends in an exception, while a question that cannot be resolved becomes an ordinary
 * answer value. Operand names are sorted first, so duplicates are refused before any label count
 * is compared.
 */
#include "labeled_data/request.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "coverage/coverage_level.h"
#include "error/error.h"
#include "json/equality_key.h"
#include "json/text.h"

namespace quorlin::labeled_data {

namespace {

constexpr std::string_view kDuplicateDimension = "duplicate named dimension";
constexpr std::string_view kLengthMismatch = "coordinate length mismatch for ";

}  // namespace

std::vector<std::string_view> sorted_dimension_names(const LabeledDataObject& object) {
  std::vector<std::string_view> names;
  names.reserve(object.dimensions.size());
  // Stores views, not copies: they dangle once the object's dimensions are changed or destroyed.
  for (const DimensionSpec& dimension : object.dimensions) names.push_back(dimension.name);
  std::sort(names.begin(), names.end());
  return names;
}

LabeledDataObject decode_object(const json::Value& member) {
  LabeledDataObject object = json::decode<LabeledDataObject>(member);
  const std::vector<std::string_view> names = sorted_dimension_names(object);
  // Sorting puts repeats side by side: x, y, x becomes x, x, y and is refused.
  if (std::adjacent_find(names.begin(), names.end()) != names.end()) {
    throw QuorlinError::invalid_semantic_document(std::string(kDuplicateDimension));
  }
  for (const DimensionSpec& dimension : object.dimensions) {
    auto entry = object.coordinates.find(dimension.name);
    // A dimension without an entry passes; length 3 with two labels throws, and length 0 needs an
    // empty list.
    if (entry != object.coordinates.end() && entry->second.size() != dimension.length) {
      throw QuorlinError::invalid_semantic_document(std::string(kLengthMismatch) + dimension.name);
    }
  }
  return object;
}

std::string label_key(const json::Value& label) { return json::equality_key(label); }

json::Value unresolved(std::string_view code, std::string_view member, json::Value value) {
  json::Object answer{{"code", json::Value(code)}, {"status", coverage::serialize(coverage::CoverageLevel::Unresolved)}};
  // With no member name, value is ignored; a member called "code" or "status" would replace that
  // field.
  if (!member.empty()) answer.insert_or_assign(json::String(member), std::move(value));
  return answer;
}

json::Value reference_contract(const std::string& provider) {
  return json::Array{json::Object{{"kind", "REFERENCE_CONTRACT"}, {"provider", provider}}};
}

json::Value full_reconstruction() { return coverage::serialize(coverage::CoverageLevel::FullReconstruction); }

}  // namespace quorlin::labeled_data
