#include "legacy_transformations/legacy_transformations.h"

#include <string>
#include <string_view>

#include "error/error.h"
#include "legacy_transformations/exact_rules.h"
#include "legacy_transformations/path_replacement.h"
#include "legacy_transformations/patterns.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_transformations {

namespace {

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_LEGACY_TRANSFORMATIONS_ACTION:";
constexpr std::string_view kActionNotBuilt = "LEGACY_TRANSFORMATIONS action ";

// A request member, null when absent.
const json::Value& member(const json::Value& request, std::string_view name) {
  static const json::Value missing;
  const json::Value* value = request.get(name);
  return value ? *value : missing;
}

std::string_view rule_id(const json::Value& request) {
  const json::String* text = kernel::string_member(request, "rule_id");
  return text ? text->view() : std::string_view();
}

json::Value pattern_match_action(const json::Value& request) {
  return pattern_match(member(request, "pattern"), member(request, "value"));
}

json::Value template_action(const json::Value& request) {
  return instantiate(member(request, "value"), member(request, "bindings"));
}

json::Value find_matches_action(const json::Value& request) {
  return find_matches(member(request, "pattern"), member(request, "value"));
}

json::Value replace_path_action(const json::Value& request) {
  return replace_path(member(request, "value"), member(request, "path"), member(request, "replacement"));
}

json::Value apply_exact_action(const json::Value& request) {
  return apply_exact(member(request, "expression"), rule_id(request));
}

using Action = json::Value (*)(const json::Value& request);

struct ActionRow {
  std::string_view name;
  Action run;  // nullptr: named by the operation but not served by this build
};

constexpr ActionRow kActions[] = {
    {"PATTERN_MATCH", &pattern_match_action},
    {"TEMPLATE", &template_action},
    {"FIND_MATCHES", &find_matches_action},
    {"REPLACE_PATH", &replace_path_action},
    {"REWRITE_ONCE", nullptr},
    {"APPLY_EXACT", &apply_exact_action},
    {"BOUNDED_REWRITE", nullptr},
    {"APPLICATION", nullptr},
    {"FINALIZE", nullptr},
    {"HARD_CONSTRAINTS", nullptr},
};

const ActionRow& find_action(const json::Value& request) {
  const json::String* action = kernel::string_member(request, "action");
  const std::string_view name = action ? action->view() : std::string_view();
  for (const ActionRow& row : kActions) {
    if (row.name == name) return row;
  }
  throw QuorlinError::invalid_semantic_document(std::string(kUnsupportedAction) + std::string(name));
}

}  // namespace

json::Value legacy_transformations_operation(const json::Value& request) {
  const ActionRow& action = find_action(request);
  // An action this build does not serve is refused, never answered with a
  // made-up result.
  if (!action.run) {
    throw QuorlinError::unsupported_native_component(std::string(kActionNotBuilt) + std::string(action.name));
  }
  return action.run(request);
}

}  // namespace quorlin::legacy_transformations
