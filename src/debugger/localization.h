// How precisely a divergence can be placed in the source. A single exact
// location is reported only when exactly one complete span was recorded for
// the divergent node; otherwise the gathered spans, a fallback span, the node
// alone or nothing, never an invented span.
#pragma once

#include <optional>
#include <string_view>

#include "ir/localization_level.h"
#include "json/value.h"

namespace quorlin::debugger {

struct Localization {
  ir::LocalizationLevel level = ir::LocalizationLevel::Unresolved;
  std::string_view basis;
  std::optional<json::Value> source;  // a copy of one recorded span
  // Whether the source is an origin recorded on the divergent node itself,
  // not a fallback span of its output or a symbol's span.
  bool source_recorded_on_node = false;
};

// Whether a recorded span names a whole place: a string "file" and
// non-negative integers (no fraction, exponent or sign) for "begin_line",
// "end_line", "begin_column" or else "begin_col", and "end_column" or else
// "end_col".
bool is_complete_span(const json::Value& span);

// Localizes the divergent implementation value `node` given the spans the
// debugger gathered for it. The node's own evidence comes first: its
// "operator_span" object when it has one, else the spans recorded inside it;
// one complete span there is exact, whatever `spans` holds. A set of spans
// names its first span as the source, which may be the node's own or one the
// debugger fell back on.
Localization localize_evidence(const json::Value& node, const json::Array& spans);

}  // namespace quorlin::debugger
