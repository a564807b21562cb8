#include "operation/action_table.h"

#include <string>

#include "error/error.h"
#include "operation/kernel_operation.h"

namespace quorlin::kernel {

json::Value run_action(const json::Value& request, std::span<const ActionRow> actions,
                       std::string_view unsupported_prefix, std::string_view operation) {
  const json::String* action = string_member(request, "action");
  const std::string_view name = action ? action->view() : std::string_view();
  for (const ActionRow& row : actions) {
    if (row.name != name) continue;
    if (!row.run) {
      throw QuorlinError::unsupported_native_component(std::string(operation) + " action " + std::string(name));
    }
    return row.run(request);
  }
  throw QuorlinError::invalid_semantic_document(std::string(unsupported_prefix) + std::string(name));
}

}  // namespace quorlin::kernel
