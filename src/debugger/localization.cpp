/*
 * Grades the evidence for a divergent node into a level, a fixed reason word and at most one
 * source span. The cases run from most to least precise, and each return relies on the earlier
 * ones having failed. The caller's spans matter only once the node itself has not yielded exactly
 * one complete span.
 */
#include "debugger/localization.h"

#include <algorithm>

#include "origins/origins.h"

namespace quorlin::debugger {

namespace {

using Level = ir::LocalizationLevel;

constexpr std::string_view kOperatorSpan = "operator_span";

constexpr std::string_view kRecordedOrigin = "RECORDED_OPERATOR_OR_ARGUMENT_ORIGIN";
constexpr std::string_view kNoSingleSpanInvented = "ORIGIN_SET_NO_SINGLE_SPAN_INVENTED";
constexpr std::string_view kFallbackSpan = "FALLBACK_OUTPUT_OR_SYMBOL_SPAN";
constexpr std::string_view kSemanticNodeOnly = "SEMANTIC_NODE_ONLY";
constexpr std::string_view kNoRecordedOrigin = "NO_RECORDED_ORIGIN";

// The reader keeps a number written without fraction, exponent or minus sign
// as an unsigned integer, and only such a number.
bool is_count(const json::Value* value) {
  // The kind test does the range check: 12 passes, while -1, 12.0 and an absent member fail.
  return value != nullptr && value->is_number() && value->as_number().kind() == json::NumberKind::Unsigned;
}

// Either spelling suffices, so a malformed long name does not spoil a valid short one.
bool is_count(const json::Value& span, std::string_view name, std::string_view short_name) {
  return is_count(span.get(name)) || is_count(span.get(short_name));
}

}  // namespace

bool is_complete_span(const json::Value& span) {
  const json::Value* file = span.get("file");
  return file != nullptr && file->is_string() && is_count(span.get("begin_line")) &&
         is_count(span.get("end_line")) && is_count(span, "begin_column", "begin_col") &&
         is_count(span, "end_column", "end_col");
}

Localization localize_evidence(const json::Value& node, const json::Array& spans) {
  json::Array candidates;
  // An operator span that is an object ends the search even when incomplete; it then counts as a
  // set below, not as exact.
  if (const json::Value* span = node.get(kOperatorSpan); span != nullptr && span->is_object()) {
    candidates.push_back(*span);
  } else {
    candidates = origins::origins_from(node);
  }
  if (candidates.size() == 1 && is_complete_span(candidates.front())) {
    return {Level::ExactSourceSpan, kRecordedOrigin, std::move(candidates.front()), true};
  }
  if (spans.size() > 1 || !candidates.empty()) {
    if (spans.empty()) return {Level::SourceSpanSet, kNoSingleSpanInvented, std::nullopt};
    // Whole values are compared, so a span differing in one member is not the node's own.
    const bool on_node = std::find(candidates.begin(), candidates.end(), spans.front()) != candidates.end();
    return {Level::SourceSpanSet, kNoSingleSpanInvented, spans.front(), on_node};
  }
  // No candidates remain here, and at most one gathered span.
  if (spans.size() == 1) return {Level::SourceFunction, kFallbackSpan, spans.front()};
  if (node.is_object()) return {Level::CorrectSemanticNode, kSemanticNodeOnly, std::nullopt};
  return {Level::Unresolved, kNoRecordedOrigin, std::nullopt};
}

}  // namespace quorlin::debugger
