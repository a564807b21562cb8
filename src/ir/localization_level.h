// How precisely a place in the source is known, from one exact span down to
// nothing at all: the levels a localization reports.
#pragma once

#include "json/record.h"

namespace quorlin::ir {

// From most to least precise.
enum class LocalizationLevel {
  ExactSourceSpan,
  SourceSpanSet,
  CorrectSemanticNode,
  SourceBasicBlock,
  SourceFunction,
  SourceModule,
  Unresolved,
};

}  // namespace quorlin::ir

namespace quorlin::json {

template <>
struct Codec<ir::LocalizationLevel> : EnumCodec<ir::LocalizationLevel> {
  static EnumSchema<ir::LocalizationLevel> describe();
};

}  // namespace quorlin::json
