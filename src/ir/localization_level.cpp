/*
 * Gives each localization level, from an exact span down to unresolved, its spelling for the JSON
 * codec; a new enumerator needs its own row here.
 */
#include "ir/localization_level.h"

namespace quorlin::json {

EnumSchema<ir::LocalizationLevel> Codec<ir::LocalizationLevel>::describe() {
  using L = ir::LocalizationLevel;
  return {
      {L::ExactSourceSpan, "EXACT_SOURCE_SPAN"},
      {L::SourceSpanSet, "SOURCE_SPAN_SET"},
      {L::CorrectSemanticNode, "CORRECT_SEMANTIC_NODE"},
      {L::SourceBasicBlock, "SOURCE_BASIC_BLOCK"},
      {L::SourceFunction, "SOURCE_FUNCTION"},
      {L::SourceModule, "SOURCE_MODULE"},
      {L::Unresolved, "UNRESOLVED"},
  };
}

}  // namespace quorlin::json
