// BINARY of LABELED_DATA: an element-wise operation between two labeled
// operands, read after their labels are aligned dimension by dimension.
#pragma once

#include <vector>

#include "json/value.h"
#include "labeled_data/records.h"

namespace quorlin::labeled_data {

// Checks that both operands declare the same dimension names in the same
// order, aligns each dimension under "alignment" and lists where every output
// position comes from, then records "missing_policy" and answers the caller's
// "value_operation" (a piecewise fallback under "CONDITIONAL_FALLBACK"). A
// dimension that cannot be aligned ends the call with its unresolved answer
// before "missing_policy" is read. Every mapping row and aligned label is
// charged to the result budget before it is built.
json::Value binary(const json::Value& request);

// The output labels of one dimension under a label-based kind, as views of
// the input labels: the left ones (EXACT_LABELS, LEFT), the right ones
// (RIGHT), the left ones whose key the right side has (INNER), or all left
// ones followed by the right ones whose key the left side lacks (OUTER).
// Repeats are kept. Keys are `label_key`.
std::vector<const json::Value*> aligned_labels(AlignmentKind kind, const std::vector<json::Value>& left,
                                               const std::vector<json::Value>& right);

}  // namespace quorlin::labeled_data
