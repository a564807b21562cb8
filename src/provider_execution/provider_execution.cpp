#include "provider_execution/provider_execution.h"

#include <string>
#include <string_view>

#include "error/error.h"
#include "provider_execution/dask.h"
#include "provider_execution/numerical_relation.h"

namespace quorlin::provider_execution {

namespace {

constexpr std::string_view kMissingAction = "provider request missing action";
constexpr std::string_view kUnknownAction = "unknown provider-execution action";

using Action = json::Value (*)(const json::Value& request);

struct ActionRow {
  std::string_view name;
  Action run;
};

constexpr ActionRow kActions[] = {
    {"NUMERICAL_RELATION", &numerical_relation},
    {"DASK_ANALYZE", &dask},
    {"COMPARE_REDUCTION_TREES", &compare_reduction_trees},
};

Action find_action(const json::Value& request) {
  const json::Value* action = request.get("action");
  if (!action) throw QuorlinError::invalid_semantic_document(std::string(kMissingAction));
  if (const json::String* name = action->if_string()) {
    for (const ActionRow& row : kActions) {
      if (row.name == *name) return row.run;
    }
  }
  throw QuorlinError::invalid_semantic_document(std::string(kUnknownAction));
}

}  // namespace

json::Value provider_execution_operation(const json::Value& request) { return find_action(request)(request); }

}  // namespace quorlin::provider_execution
