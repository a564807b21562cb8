// Dataset schema comparison: the field-by-field changes between two versions
// of a dataset's schema.
#pragma once

#include "json/value.h"

namespace quorlin::lineage {

// COMPARE_DATASET_SCHEMAS: the change records between the schemas "before"
// and "after" (objects, else schemas without fields). Fields are keyed by
// their string "name" (the later of two alike counts). Every FIELD_MISSING
// record comes first, then every FIELD_ADDED, both in name order; then per
// common field in name order its dimension change and its DTYPE, SHAPE, UNIT,
// MISSING_VALUE_SEMANTICS and SERIALIZATION_ENCODING changes; last the change
// of the schemas' own "encoding", with "field" null.
json::Value compare_dataset_schemas(const json::Value& request);

}  // namespace quorlin::lineage
