/*
 * Collects the source spans that a list of origins carries and joins groups of origins into one
 * list without repeats. Input is read through array_of, which treats a null pointer and a value
 * that is no array alike, so both functions answer with empty lists instead of failing on the
 * wrong shape. What goes into an answer is copied by placed, with the number of levels the answer
 * puts above it.
 */
#include "legacy_math_semantics/source_localization.h"

#include <cstddef>
#include <string_view>
#include <utility>

#include "ir/localization_level.h"
#include "legacy_math_semantics/placement.h"
#include "legacy_math_semantics/value_set.h"

namespace quorlin::legacy_math_semantics {

namespace {

constexpr std::string_view kNodeSourceOpen = "CORRECT_SEMANTIC_NODE_SOURCE_UNRESOLVED";
constexpr std::string_view kLocalizationOpen = "LOCALIZATION_UNRESOLVED";

// The localization holds the origins and path in itself, each span in its
// list; a merge holds each origin in its list.
constexpr std::size_t kLevelsAboveList = 1;
constexpr std::size_t kLevelsAboveElement = 2;
constexpr std::size_t kLevelsAboveMergedOrigin = 1;

const json::Array* array_of(const json::Value* value) { return value ? value->if_array() : nullptr; }

// A copy of the value when it is an array, else the empty array.
json::Value list_or_empty(const json::Value* value) {
  return array_of(value) ? placed(value, kLevelsAboveList) : json::Value(json::Array{});
}

}  // namespace

json::Value localize(const json::Value* origins, const json::Value* path) {
  json::Array spans;
  if (const json::Array* list = array_of(origins)) {
    for (const json::Value& origin : *list) {
      // An origin without a usable span adds nothing here but still appears in the copied
      // "origins".
      const json::Value* span = origin.get("span");
      if (span && !span->is_null()) spans.push_back(placed(span, kLevelsAboveElement));
    }
  }
  const bool has_path = array_of(path) && !array_of(path)->empty();
  using ir::LocalizationLevel;
  // Must be chosen before spans is moved into the answer below. Spans are counted, not compared:
  // two equal ones give SourceSpanSet.
  const std::string_view status = spans.size() == 1 ? json::enum_name(LocalizationLevel::ExactSourceSpan)
                                  : !spans.empty()  ? json::enum_name(LocalizationLevel::SourceSpanSet)
                                  : has_path        ? kNodeSourceOpen
                                                    : kLocalizationOpen;
  json::Object answer{{"status", json::Value(status)}};
  answer.insert_or_assign("origins", list_or_empty(origins));
  answer.insert_or_assign("semantic_path", list_or_empty(path));
  answer.insert_or_assign("source_spans", std::move(spans));
  return answer;
}

json::Value merge_origins(const json::Value* groups) {
  json::Array merged;
  const json::Array* list = array_of(groups);
  if (!list) return merged;
  ValueSet seen;
  for (const json::Value& group : *list) {
    const json::Array* origins = group.if_array();
    if (!origins) continue;
    for (const json::Value& origin : *origins) {
      // insert reports whether the value is new, so groups [a, b] and [b, c] merge to a, b, c.
      if (seen.insert(origin)) merged.push_back(placed(&origin, kLevelsAboveMergedOrigin));
    }
  }
  return merged;
}

}  // namespace quorlin::legacy_math_semantics
