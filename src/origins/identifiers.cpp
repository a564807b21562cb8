/*
 * Names JSON values by a digest of their content and filters duplicates by compact text. Two of
 * the unique_values overloads end in the third, which moves each kept value and its text out in
 * step.
 */
#include "origins/identifiers.h"

#include <string>
#include <unordered_set>
#include <utility>

#include "digest/digest.h"
#include "json/text.h"

namespace quorlin::origins {

std::string stable_id(std::string_view prefix, const json::Value& value) {
  return quorlin::digest::stable_id(prefix, ":", value, 16);
}

std::string content_digest(const json::Value& value) { return digest::json_digest(value); }

json::Array unique_values(json::Array values) {
  std::vector<std::string> texts;
  return unique_values(std::move(values), texts);
}

json::Array unique_values(json::Array values, std::vector<std::string>& texts) {
  std::unordered_set<std::string_view> seen;
  seen.reserve(values.size());
  texts.clear();
  // Reserved in full, so the texts never move and the views stay valid.
  texts.reserve(values.size());
  json::Array kept;
  kept.reserve(values.size());
  for (json::Value& value : values) {
    // For 1, 1.0, 1 the third text is already present, so two values and two texts remain,
    // matching index for index.
    std::string text = json::to_compact(value);
    if (seen.contains(text)) continue;
    texts.push_back(std::move(text));
    // The view is taken from the stored text, since the local one has been moved from and ends
    // with this pass.
    seen.insert(texts.back());
    kept.push_back(std::move(value));
  }
  return kept;
}

json::Array unique_values(json::Array first, json::Array second) {
  first.reserve(first.size() + second.size());
  for (json::Value& value : second) first.push_back(std::move(value));
  return unique_values(std::move(first));
}

}  // namespace quorlin::origins
