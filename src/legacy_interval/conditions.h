// Branch conditions and range constraints: decisions drawn from interval
// enclosures.
//
// CONDITION decides whether a comparison between two enclosed quantities (the
// condition of a branch) holds for every pair of their values, for none, or
// may go either way, and states the refinement a branch implies when its left
// side is a free variable compared with an exact number. CONSTRAINT_STATUS
// decides whether an output's enclosure lies inside a required range.
//
// Both compare JSON numbers by their exact values: an integer beyond 2^53 is
// never rounded to a double before it is compared, so two different numbers
// never compare equal and no branch is decided by a rounding. Closedness flags
// are not consulted: an open end only shrinks a set, so a decision drawn from
// the closed enclosure holds for the open one too.
#pragma once

#include <string_view>

#include "json/record.h"
#include "json/value.h"

namespace quorlin::legacy_interval {

// Branch feasibility words.
inline constexpr std::string_view kBranchProvenTrue = "BRANCH_PROVEN_TRUE";
inline constexpr std::string_view kBranchProvenFalse = "BRANCH_PROVEN_FALSE";
inline constexpr std::string_view kBranchIntervalSplit = "BRANCH_INTERVAL_SPLIT";
inline constexpr std::string_view kBranchFeasibilityUnresolved = "BRANCH_FEASIBILITY_UNRESOLVED";

// Whether an output's enclosure lies inside its required range: every value
// inside it, none, or neither proven. Project verification reads an output's
// "range_constraint_status" by these words.
enum class OutputRangeConstraintStatus {
  Proven,
  Violated,
  NotProven,
};

// CONDITION: {"refinement", "status"} for the records "left" and "right", the
// comparison "operator" (">" or "Gt", ">=" or "GtE", "<" or "Lt", "<=" or
// "LtE", "==" or "Eq") and the IR node "left_node" of the left side.
json::Value condition(const json::Value& request);

// CONSTRAINT_STATUS: {"status"} for the record "interval" against the range
// from the request's own "lower" to its "upper", both ends included.
json::Value constraint_status(const json::Value& request);

}  // namespace quorlin::legacy_interval

namespace quorlin::json {

template <>
struct Codec<legacy_interval::OutputRangeConstraintStatus> : EnumCodec<legacy_interval::OutputRangeConstraintStatus> {
  static EnumSchema<legacy_interval::OutputRangeConstraintStatus> describe();
};

}  // namespace quorlin::json
