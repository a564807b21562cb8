/*
 * Reads dimension vectors from JSON in two layouts, an array of [name, exponent] pairs or an
 * object from names to exponents, writes them back as pairs, and adds a multiple of one vector to
 * another. Both readers pass exponents through one 64-bit check and drop zeros, so equal
 * dimensions give equal maps.
 */
#include "units/dimension.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "error/error.h"
#include "operation/kernel_operation.h"
#include "units/rational.h"

namespace quorlin::units {

using operation::refuse;

namespace {

constexpr char kMustBeArray[] = "UNIT_DIMENSION_MUST_BE_ARRAY";
constexpr char kEntryInvalid[] = "UNIT_DIMENSION_ENTRY_INVALID";
constexpr char kNameInvalid[] = "UNIT_DIMENSION_NAME_INVALID";

std::int64_t exponent(const json::Value& value) {
  const std::optional<std::int64_t> read = json::signed_64(&value);
  // The dereference below relies on refuse never returning.
  if (!read) refuse(kDimensionExponentInvalid);
  return *read;
}

}  // namespace

DimensionVector dimension(const json::Value& value) {
  const json::Array* entries = value.if_array();
  if (!entries) refuse(kMustBeArray);
  DimensionVector vector;
  for (const json::Value& entry : *entries) {
    const json::Array* pair = entry.if_array();
    if (!pair || pair->size() != 2) refuse(kEntryInvalid);
    const json::String* name = (*pair)[0].if_string();
    if (!name) refuse(kNameInvalid);
    const std::int64_t power = exponent((*pair)[1]);
    // A zero entry neither adds its name nor removes an earlier one.
    if (power == 0) continue;
    // For example, [["L", 1], ["L", 0], ["L", 2]] gives L = 2: the zero is passed over and the 2
    // overwrites the 1.
    vector.insert_or_assign(name->str(), power);
  }
  return vector;
}

json::Value dimension_json(const DimensionVector& vector) {
  json::Array entries;
  entries.reserve(vector.size());
  for (const auto& [name, power] : vector) {
    // A zero can still arrive here, since combine leaves a zero in its first vector alone when the
    // second lacks that name.
    if (power == 0) continue;
    json::Array entry;
    entry.reserve(2);
    entry.emplace_back(name);
    entry.emplace_back(static_cast<long long>(power));
    entries.emplace_back(std::move(entry));
  }
  return entries;
}

DimensionVector combine(DimensionVector first, const DimensionVector& second, int factor) {
  // The exact value first + factor * second always fits 128 bits; only then
  // is it measured against the 64-bit range.
  constexpr Int128 kLowest = std::numeric_limits<std::int64_t>::min();
  constexpr Int128 kHighest = std::numeric_limits<std::int64_t>::max();
  // Both maps run in ascending name order, so the hint only moves forward; a poor hint costs time,
  // not correctness.
  auto hint = first.begin();
  for (const auto& [name, power] : second) {
    // A missing name starts at 0, so one sum serves both cases: {L: 1} with {L: 1, T: 1} and
    // factor -1 erases L and leaves T = -1.
    hint = first.try_emplace(hint, name, 0);
    const Int128 exact = static_cast<Int128>(hint->second) + static_cast<Int128>(factor) * power;
    if (exact < kLowest || exact > kHighest) refuse(kDimensionExponentInvalid);
    if (exact == 0) {
      hint = first.erase(hint);
    } else {
      hint->second = static_cast<std::int64_t>(exact);
      ++hint;
    }
  }
  return first;
}

DimensionVector dimension_from_mapping(const json::Object& values) {
  DimensionVector vector;
  for (const json::Member& member : values) {
    const std::int64_t power = exponent(member.value);
    if (power == 0) continue;
    // Members come in ascending name order, so each name goes at the end.
    vector.emplace_hint(vector.end(), member.key.str(), power);
  }
  return vector;
}

}  // namespace quorlin::units
