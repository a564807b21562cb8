// Localization: how precisely an IR node can be placed in its source, from the
// node's source origins and its semantic path.
#pragma once

#include <string>
#include <vector>

#include "ir/document.h"
#include "ir/localization_level.h"
#include "json/value.h"

namespace quorlin::provenance {

// `localize` yields only EXACT_SOURCE_SPAN, SOURCE_SPAN_SET,
// CORRECT_SEMANTIC_NODE and UNRESOLVED, never the three levels between. Only
// ever written, never read.
using ir::LocalizationLevel;

struct DebugLocalization {
  LocalizationLevel level = LocalizationLevel::Unresolved;
  std::vector<SourceSpan> spans;
  std::vector<std::string> semantic_path;
  std::vector<std::string> evidence;  // the producer of every origin, in order
};

// {"evidence", "level", "semantic_path", "spans"}, each span with all five
// members. Only ever written, never read.
json::Value to_json(const DebugLocalization& localization);

// The spans of the origins that have one, in order (equal spans all kept), the
// producer of every origin, and the level: one span is an exact span, two or
// more a span set; with no span, a non-empty semantic path still names the
// node; otherwise nothing is known. The origins' own semantic paths are not
// used. Never fails.
DebugLocalization localize(const std::vector<SourceOrigin>& origins,
                           std::vector<std::string> semantic_path);

}  // namespace quorlin::provenance
