// Replacing the part of a value at a path.
#pragma once

#include "json/value.h"

namespace quorlin::legacy_transformations {

// A copy of `value` with the part at `path` replaced by a copy of
// `replacement`; the replacement itself when `path` is not an array or is
// empty. A text step enters an object's member, turning a null into an
// empty object and adding a missing member as null first, so a path through
// missing members builds the objects it needs; a non-negative integer step
// enters an existing element of an array, which is never extended.
//
// The steps are checked in order before anything is built, each for both
// refusals, InvalidSemanticDocument:
//   - "REPLACE_PATH_STEP_INVALID": a text step at a value that is neither an
//     object nor null, an integer step at a non-array or past its end, or a
//     step that is neither a text nor a non-negative integer (-1, 1.5, true);
//   - "REPLACE_PATH_TOO_DEEP": the replacement would sit so deep that the
//     answer nests deeper than json::kMaxWrappedDepth levels, so a path of
//     more steps than that fails at once.
json::Value replace_path(const json::Value& value, const json::Value& path, const json::Value& replacement);

}  // namespace quorlin::legacy_transformations
