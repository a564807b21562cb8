/*
 * Picks the handler for a provider-execution request from a table keyed by the action text. The
 * handlers share one signature, request in and answer out, and nothing here keeps state between
 * calls.
 */
#include "provider_execution/provider_execution.h"

#include <string_view>

#include "operation/action_table.h"
#include "provider_execution/dask.h"
#include "provider_execution/numerical_relation.h"

namespace quorlin::provider_execution {

namespace {

constexpr std::string_view kMissingAction = "provider request missing action";
constexpr std::string_view kUnknownAction = "unknown provider-execution action";

// An action is reachable only through its row here.
constexpr operation::ActionRow kActions[] = {
    {"NUMERICAL_RELATION", &numerical_relation},
    {"DASK_ANALYZE", &dask},
    {"COMPARE_REDUCTION_TREES", &compare_reduction_trees},
};

}  // namespace

json::Value provider_execution_operation(const json::Value& request) {
  return operation::run_action(request, kActions, kMissingAction, kUnknownAction, "PROVIDER_EXECUTION");
}

}  // namespace quorlin::provider_execution
