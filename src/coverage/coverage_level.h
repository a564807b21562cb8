// How much of an implementation a reconstruction reached, from a full
// reconstruction down to none. Project verification grades its outputs with
// it, and the provider analyses grade what they could describe.
#pragma once

#include "json/record.h"
#include "json/value.h"

namespace quorlin::coverage {

// In index order, best first.
enum class CoverageLevel {
  FullReconstruction,
  PartialReconstruction,
  StructuralOnly,
  Unresolved,
};

// The level as a JSON value: its upper-snake name, e.g. "FULL_RECONSTRUCTION".
json::Value serialize(CoverageLevel level);

}  // namespace quorlin::coverage

namespace quorlin::json {

template <>
struct Codec<coverage::CoverageLevel> : EnumCodec<coverage::CoverageLevel> {
  static EnumSchema<coverage::CoverageLevel> describe();
};

}  // namespace quorlin::json
