/*
 * Grades how closely an IR node can be placed in its source and writes the answer as JSON.
 * `localize` gathers spans and producers in one pass over the origins, then chooses the level from
 * the number of spans, with the semantic path as the fallback; `to_json` turns the finished record
 * into an object. No state outlives a call.
 */
#include "provenance/localization.h"

#include <string_view>
#include <utility>

namespace quorlin::provenance {

namespace {

constexpr std::string_view kLevel = "level";
constexpr std::string_view kSpans = "spans";
constexpr std::string_view kSemanticPath = "semantic_path";
constexpr std::string_view kEvidence = "evidence";

json::Value string_list(const std::vector<std::string>& items) {
  return json::Array(items.begin(), items.end());
}

}  // namespace

json::Value to_json(const DebugLocalization& localization) {
  json::Array spans;
  spans.reserve(localization.spans.size());
  for (const SourceSpan& span : localization.spans) spans.push_back(to_json_value(span));
  json::Object object;
  object.insert_or_assign(std::string(kLevel), json::Codec<LocalizationLevel>::to_value(localization.level));
  object.insert_or_assign(std::string(kSpans), std::move(spans));
  object.insert_or_assign(std::string(kSemanticPath), string_list(localization.semantic_path));
  object.insert_or_assign(std::string(kEvidence), string_list(localization.evidence));
  return object;
}

DebugLocalization localize(const std::vector<SourceOrigin>& origins,
                           std::vector<std::string> semantic_path) {
  DebugLocalization localization;
  for (const SourceOrigin& origin : origins) {
    // An origin without a span still adds its producer, so spans and evidence cannot be paired by
    // index: three origins with one span between them give ExactSourceSpan and three evidence
    // entries.
    if (origin.span) localization.spans.push_back(*origin.span);
    localization.evidence.push_back(origin.producer);
  }
  if (localization.spans.size() == 1) {
    localization.level = LocalizationLevel::ExactSourceSpan;
  } else if (localization.spans.size() > 1) {
    localization.level = LocalizationLevel::SourceSpanSet;
  } else if (!semantic_path.empty()) {
    localization.level = LocalizationLevel::CorrectSemanticNode;
  } else {
    localization.level = LocalizationLevel::Unresolved;
  }
  // Moved only now, because the level test above still reads the parameter.
  localization.semantic_path = std::move(semantic_path);
  return localization;
}

}  // namespace quorlin::provenance
