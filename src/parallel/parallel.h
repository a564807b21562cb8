// Parallel execution semantics: which call sites run work concurrently, under
// which execution policy and scheduler contract, and what that means for
// equivalence, reproducibility and races.
#pragma once

#include <string>

#include "json/value.h"

namespace quorlin::parallel {

// PARALLEL_ANALYZE. "action" must be "ANALYZE" (else InvalidSemanticDocument
// "UNSUPPORTED_PARALLEL_ACTION") and "calls" a list (else
// "PARALLEL_CALLS_REQUIRED"). Returns {"claims", "diagnostics",
// "operations", "overall_policy", "status"}; calls that are no parallel
// construct leave no trace.
json::Value parallel_operation(const json::Value& request);

// The overall policy of call records: the first policy of the precedence
// order that occurs, "SEQUENTIAL" when there are none.
std::string aggregate_policy(const json::Array& operations);

}  // namespace quorlin::parallel
