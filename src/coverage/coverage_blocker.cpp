#include "coverage/coverage_blocker.h"

#include <string_view>

#include "coverage/alternative_actions.h"
#include "coverage/construct_actions.h"
#include "operation/action_table.h"

namespace quorlin::coverage {

namespace {

constexpr std::string_view kMissingAction = "coverage request missing action";
constexpr std::string_view kUnknownAction = "unknown coverage-blocker action";

constexpr operation::ActionRow kActions[] = {
    {"COMPOSE_CALL", &compose_call},
    {"LOOP_TO_FOLD", &loop_to_fold},
    {"TENSOR_INDEX", &tensor_index},
    {"HIGHER_ORDER_CALL", &higher_order_call},
    {"CONTAINER_ACCESS", &container_access},
    {"FINITE_DISPATCH", &finite_dispatch},
    {"USER_DECLARATION", &user_declaration},
    {"CLASSIFY_OPAQUE", &classify_opaque},
};

}  // namespace

json::Value coverage_blocker_operation(const json::Value& request) {
  // Answers copy request values up to six levels deeper (a candidate case's
  // key, a loop's path condition) and a composed call can splice a deep
  // argument into a deep callee; the kernel refuses an answer nesting deeper
  // than its response can carry ("coverage blocker result nests deeper than
  // 126 levels").
  return operation::run_action(request, kActions, kMissingAction, kUnknownAction, "COVERAGE_BLOCKER");
}

}  // namespace quorlin::coverage
