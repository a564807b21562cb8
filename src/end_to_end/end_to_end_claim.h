// The end-to-end claim of one project output: both expressions, its error
// components and bounds, enclosures, execution semantics, FFI and artifact
// boundaries, assumptions, remaining obligations, the proof chain with its
// identifier, the thirteen-row verification matrix, the comparison with an
// observed result, a tolerance status and a verdict.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "end_to_end/artifact_records.h"
#include "json/limits.h"
#include "json/value.h"

namespace quorlin::end_to_end {

// The project's "roots" indexed by the "output_id" of their entries, so each
// claim finds its root in one look-up. JSON-equal identifiers meet under one
// key; the earliest root listing an identifier keeps it.
class RootIndex {
 public:
  explicit RootIndex(const json::Value& project);
  // The "root_id" of the first root listing `output_id` (null when that root
  // has none), or "root:unresolved".
  json::Value root_of(const json::Value& output_id) const;

 private:
  std::unordered_map<std::string, const json::Value*> root_by_key_;
};

// What one call shares among its claims.
struct ClaimContext {
  const json::Value& project;
  const RootIndex& roots;
  ArtifactRecords& artifacts;
  json::ResultBudget& budget;
};

// The claim of `output`. The three optional inputs are nullptr when nothing
// is given under the output's name. The claim is charged to the budget.
json::Value output_claim(ClaimContext& context, const json::Value& output, const json::Value* observed,
                         const json::Value* error_requirement, const json::Value* model_error_scope);

}  // namespace quorlin::end_to_end
