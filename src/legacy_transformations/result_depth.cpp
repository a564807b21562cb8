/*
 * Refuses a value when its own depth plus the containers around it exceeds the limit; reaching the
 * limit exactly passes.
 */
#include "legacy_transformations/result_depth.h"

#include <string>

#include "error/error.h"
#include "json/limits.h"

namespace quorlin::legacy_transformations {

void require_answer_depth(std::size_t level, std::size_t depth) {
  if (level + depth > json::kMaxWrappedDepth) {
    throw QuorlinError::invalid_semantic_document(std::string(kResultTooDeep));
  }
}

}  // namespace quorlin::legacy_transformations
