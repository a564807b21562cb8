/*
 * Routes a request to one of ten transformation functions by its action, through a constant table
 * handed to run_action. Most rows point to a small adapter that picks the function's arguments out
 * of the request, while BOUNDED_REWRITE and FINALIZE receive the request whole. The adapters check
 * nothing themselves: an absent member goes on as null, and its treatment is left to the function
 * called. No state is kept between calls.
 */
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
#include "legacy_transformations/rewrite.h"
#include "operation/action_table.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_transformations {

using operation::member_or_null;
using operation::string_member_or;

namespace {

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_LEGACY_TRANSFORMATIONS_ACTION:";
constexpr std::string_view kOperation = "LEGACY_TRANSFORMATIONS";

json::Value pattern_match_action(const json::Value& request) {
  return pattern_match(member_or_null(request, "pattern"), member_or_null(request, "value"));
}

json::Value template_action(const json::Value& request) {
  return instantiate(member_or_null(request, "value"), member_or_null(request, "bindings"));
}

json::Value find_matches_action(const json::Value& request) {
  return find_matches(member_or_null(request, "pattern"), member_or_null(request, "value"));
}

json::Value replace_path_action(const json::Value& request) {
  // Absent members are meaningful here: without "path" the answer is the replacement itself, and
  // without "replacement" the addressed part becomes null.
  return replace_path(member_or_null(request, "value"), member_or_null(request, "path"),
                      member_or_null(request, "replacement"));
}

json::Value apply_exact_action(const json::Value& request) {
  // A missing or non-text "rule_id" isn't refused at this point but passed on as the empty text.
  return apply_exact(member_or_null(request, "expression"), string_member_or(request, "rule_id"));
}

json::Value application_action(const json::Value& request) {
  return application(member_or_null(request, "rule"), member_or_null(request, "source"),
                     member_or_null(request, "target"), member_or_null(request, "checks"),
                     member_or_null(request, "assumptions"), member_or_null(request, "provenance"));
}

json::Value hard_constraints_action(const json::Value& request) {
  // All four parameters have the same type, so a swapped pair would still compile; the order must
  // follow the declaration of hard_constraints.
  return hard_constraints(member_or_null(request, "rule"), member_or_null(request, "transformation_set"),
                          member_or_null(request, "theory"), member_or_null(request, "context"));
}

json::Value rewrite_once_action(const json::Value& request) {
  return one_step_rewrites(member_or_null(request, "node"), string_member_or(request, "rule_id"));
}

// Each row needs the same signature, a request in and a value out, which is why functions with
// several parameters have an adapter above. A new action needs a row here to be reachable.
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
