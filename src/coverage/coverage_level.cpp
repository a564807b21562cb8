/*
 * Turns a coverage level into its JSON text: serialize hands the level to the codec, and describe
 * supplies the pairs of level and name for it.
 */
#include "coverage/coverage_level.h"

namespace quorlin::coverage {

json::Value serialize(CoverageLevel level) { return json::Codec<CoverageLevel>::to_value(level); }

}  // namespace quorlin::coverage

namespace quorlin::json {

EnumSchema<coverage::CoverageLevel> Codec<coverage::CoverageLevel>::describe() {
  using L = coverage::CoverageLevel;
  return {
      {L::FullReconstruction, "FULL_RECONSTRUCTION"},
      {L::PartialReconstruction, "PARTIAL_RECONSTRUCTION"},
      {L::StructuralOnly, "STRUCTURAL_ONLY"},
      {L::Unresolved, "UNRESOLVED"},
  };
}

}  // namespace quorlin::json
