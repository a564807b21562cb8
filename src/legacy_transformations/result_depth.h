// The depth policy of LEGACY_TRANSFORMATIONS answers.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorlin::legacy_transformations {

// The refusal of an answer that would nest deeper than the kernel response
// can carry and read back (json::kMaxWrappedDepth levels).
inline constexpr std::string_view kResultTooDeep = "TRANSFORMATION_RESULT_TOO_DEEP";

// Throws InvalidSemanticDocument kResultTooDeep when a value nesting `depth`
// levels, placed inside `level` containers of the answer, would nest the
// answer deeper than json::kMaxWrappedDepth.
void require_answer_depth(std::size_t level, std::size_t depth);

}  // namespace quorlin::legacy_transformations
