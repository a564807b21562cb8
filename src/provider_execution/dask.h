// Chunked array execution: what a Dask array operation computes (its
// mathematical target) and how it runs (a dataflow map, or a reduction in
// chunk, combine and aggregate stages), and whether two reduction trees of
// one computation run in the same order. Neither answer ever claims that the
// execution equals the mathematics exactly or bit for bit.
#pragma once

#include "json/record.h"
#include "json/value.h"

namespace quorlin::provider_execution {

// The array operation. Only read: answers name the operation by its target.
enum class DaskOperationKind {
  Elementwise,
  Sum,
  Mean,
  Dot,
};

// The DASK_ANALYZE action on the flat request. Only an absent
// "operation_kind" ("provider request missing operation_kind") or an
// unreadable one (InvalidJson) fails; a "backend", "dtype", "chunk_counts" or
// "split_every" of the wrong type is reported as unknown in the answer.
json::Value dask(const json::Value& request);

// The COMPARE_REDUCTION_TREES action: "left_tree" and "right_tree" (either
// may be null) run in the same order exactly when they are equal JSON values;
// bitwise equivalence is never established.
json::Value compare_reduction_trees(const json::Value& request);

}  // namespace quorlin::provider_execution

namespace quorlin::json {

template <>
struct Codec<provider_execution::DaskOperationKind> : EnumCodec<provider_execution::DaskOperationKind> {
  static EnumSchema<provider_execution::DaskOperationKind> describe();
};

}  // namespace quorlin::json
