/*
 * Copies a request value into an answer, after checking that its own depth plus the enclosing
 * levels stays within the limit.
 */
#include "legacy_math_semantics/placement.h"

#include <string>
#include <string_view>

#include "error/error.h"
#include "json/limits.h"

namespace quorlin::legacy_math_semantics {

namespace {

constexpr std::string_view kTooDeep = "math semantics result nests deeper than 126 levels";
static_assert(json::kMaxWrappedDepth == 126, "the depth named in the refusal text");

}  // namespace

json::Value placed(const json::Value* value, std::size_t enclosing) {
  if (!value) return json::Value();
  // With 11 enclosing levels, a value 115 levels deep just fits at 126, and one of 116 is refused.
  if (json::nesting_depth(*value) + enclosing > json::kMaxWrappedDepth) {
    throw QuorlinError::invalid_semantic_document(std::string(kTooDeep));
  }
  return *value;
}

}  // namespace quorlin::legacy_math_semantics
