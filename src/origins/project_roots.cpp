/*
 * Builds an index from output id to root id in one pass, then answers lookups from it. The map
 * holds views, not copies, so the project must stay alive and unchanged while the index is used.
 */
#include "origins/project_roots.h"

#include "operation/kernel_operation.h"

namespace quorlin::origins {

OutputRoots::OutputRoots(const json::Value& project) {
  const json::Value* roots = project.get("roots");
  if (roots == nullptr || !roots->is_array()) return;
  for (const json::Value& root : roots->as_array()) {
    const json::Value* outputs = root.get("outputs");
    if (outputs == nullptr || !outputs->is_array()) continue;
    // A root without a string "root_id" still claims its outputs, and a later named root does not
    // replace it.
    const std::string_view name = operation::string_member_or(root, "root_id", kUnknownRoot);
    for (const json::Value& output : outputs->as_array()) {
      const json::Value* id = output.get("output_id");
      // The first root listing an output decides.
      if (id != nullptr && id->is_string()) roots_.emplace(id->as_string().view(), name);
    }
  }
}

std::string_view OutputRoots::root_of(std::string_view output_id) const {
  const auto found = roots_.find(output_id);
  return found == roots_.end() ? kUnknownRoot : found->second;
}

}  // namespace quorlin::origins
