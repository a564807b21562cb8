/*
 * Ids and digests here come from a value's compact JSON text, and arrays are deduplicated by that
 * same text, so two values count as equal exactly when they print alike.
 */
#include "debugger_provenance/identifiers.h"

#include <string>
#include <unordered_set>
#include <utility>

#include "digest/digest.h"
#include "json/text.h"

namespace quorlin::debugger_provenance {

std::string stable_id(std::string_view prefix, const json::Value& value) {
  return quorlin::stable_id(prefix, ":", value, 16);
}

std::string content_digest(const json::Value& value) { return json_digest(value); }

json::Array unique_values(json::Array values) {
  std::unordered_set<std::string> seen;
  seen.reserve(values.size());
  json::Array kept;
  kept.reserve(values.size());
  for (json::Value& value : values) {
    // The text is taken before the value is moved, and insert reports false for a repeat: [a, b,
    // a] keeps a, b.
    if (seen.insert(json::to_compact(value)).second) kept.push_back(std::move(value));
  }
  return kept;
}

json::Array unique_values(json::Array first, json::Array second) {
  first.reserve(first.size() + second.size());
  for (json::Value& value : second) first.push_back(std::move(value));
  return unique_values(std::move(first));
}

}  // namespace quorlin::debugger_provenance
