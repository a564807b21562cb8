/*
 * Looks up the request's action text in a table of rows and hands the whole request to the
 * matching handler. Both overloads share one linear search and differ in how they read the action
 * and word the refusal when no row matches.
 */
#include "operation/action_table.h"

#include <string>

#include "error/error.h"
#include "operation/kernel_operation.h"

namespace quorlin::operation {

namespace {

// The row named `name`, or nullptr. A row without a handler is refused here.
const ActionRow* find_row(std::span<const ActionRow> actions, std::string_view name, std::string_view operation) {
  // The first match wins, so a later row repeating a name is never reached.
  for (const ActionRow& row : actions) {
    if (row.name != name) continue;
    // Tested only after the name matches, so a row without a handler refuses its own action and
    // leaves the others usable.
    if (!row.run) {
      throw QuorlinError::unsupported_native_component(std::string(operation) + " action " + std::string(name));
    }
    return &row;
  }
  return nullptr;
}

}  // namespace

json::Value run_action(const json::Value& request, std::span<const ActionRow> actions,
                       std::string_view unsupported_prefix, std::string_view operation) {
  // An absent or non-text action becomes empty text, so unless a row has an empty name the refusal
  // is the bare prefix.
  const std::string_view name = string_member_or(request, "action");
  if (const ActionRow* row = find_row(actions, name, operation)) return row->run(request);
  throw QuorlinError::invalid_semantic_document(std::string(unsupported_prefix) + std::string(name));
}

json::Value run_action(const json::Value& request, std::span<const ActionRow> actions, std::string_view missing,
                       std::string_view unknown, std::string_view operation) {
  const json::Value* action = request.get("action");
  if (!action) throw QuorlinError::invalid_semantic_document(std::string(missing));
  if (const json::String* name = action->if_string()) {
    if (const ActionRow* row = find_row(actions, name->view(), operation)) return row->run(request);
  }
  throw QuorlinError::invalid_semantic_document(std::string(unknown));
}

}  // namespace quorlin::operation
