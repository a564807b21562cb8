// PROVIDER_EXECUTION: what a numerical library routine or a chunked array
// operation computes, selected by the request's "action".
#pragma once

#include "json/value.h"

namespace quorlin::provider_execution {

// Runs the request's action: "NUMERICAL_RELATION" (numerical_relation.h),
// "DASK_ANALYZE" or "COMPARE_REDUCTION_TREES" (dask.h). A request without
// "action" fails with InvalidSemanticDocument "provider request missing
// action", any other action (a non-string one included) with "unknown
// provider-execution action". The answers copy request members a level or
// two deeper than the request held them; the kernel refuses one too deep for
// its response ("provider result nests deeper than 126 levels").
json::Value provider_execution_operation(const json::Value& request);

}  // namespace quorlin::provider_execution
