#include "legacy_transformations/legacy_transformations.h"

#include <string>
#include <string_view>

#include "legacy_transformations/application.h"
#include "legacy_transformations/bounded_search.h"
#include "legacy_transformations/exact_rules.h"
#include "legacy_transformations/finalize.h"
#include "legacy_transformations/hard_constraints.h"
#include "legacy_transformations/path_replacement.h"
#include "legacy_transformations/patterns.h"
#include "legacy_transformations/request_members.h"
#include "legacy_transformations/rewrite.h"
#include "operation/action_table.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_transformations {

namespace {

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_LEGACY_TRANSFORMATIONS_ACTION:";
constexpr std::string_view kOperation = "LEGACY_TRANSFORMATIONS";

std::string_view rule_id(const json::Value& request) {
  const json::String* text = operation::string_member(request, "rule_id");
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

json::Value application_action(const json::Value& request) {
  return application(member(request, "rule"), member(request, "source"), member(request, "target"),
                     member(request, "checks"), member(request, "assumptions"), member(request, "provenance"));
}

json::Value hard_constraints_action(const json::Value& request) {
  return hard_constraints(member(request, "rule"), member(request, "transformation_set"), member(request, "theory"),
                          member(request, "context"));
}

json::Value rewrite_once_action(const json::Value& request) {
  return one_step_rewrites(member(request, "node"), rule_id(request));
}

constexpr operation::ActionRow kActions[] = {
    {"PATTERN_MATCH", &pattern_match_action},
    {"TEMPLATE", &template_action},
    {"FIND_MATCHES", &find_matches_action},
    {"REPLACE_PATH", &replace_path_action},
    {"REWRITE_ONCE", &rewrite_once_action},
    {"APPLY_EXACT", &apply_exact_action},
    {"BOUNDED_REWRITE", &bounded_rewrite},
    {"APPLICATION", &application_action},
    {"FINALIZE", &finalize},
    {"HARD_CONSTRAINTS", &hard_constraints_action},
};

}  // namespace

json::Value legacy_transformations_operation(const json::Value& request) {
  return operation::run_action(request, kActions, kUnsupportedAction, kOperation);
}

}  // namespace quorlin::legacy_transformations
