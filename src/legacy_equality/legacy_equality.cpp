#include "legacy_equality/legacy_equality.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "error/error.h"
#include "json/limits.h"
#include "legacy_equality/fact_state.h"
#include "legacy_equality/selection.h"
#include "operation/action_table.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_equality {

using operation::string_member_or;

namespace {

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_LEGACY_EQUALITY_ACTION:";
constexpr std::string_view kResultTooDeep = "LEGACY_EQUALITY_RESULT_TOO_DEEP";

constexpr std::string_view kBudgetExhausted = "SATURATION_BUDGET_EXHAUSTED";
constexpr std::string_view kConditionallyBlocked = "CONDITIONALLY_BLOCKED";
constexpr std::string_view kSaturated = "SATURATED";

// Relations that RELATION_VALIDATE accepts: those that do not claim exact
// equality, which must come from a rule instead.
constexpr std::string_view kNonExactRelationKinds[] = {
    "SAMPLED_AS", "TRUNCATED_TO", "TRANSFORMED_TO", "APPROXIMATION_OF", "DISCRETIZATION_OF",
    "ALGORITHMICALLY_REALIZED_BY"};

constexpr std::string_view kGlobalSubject = "global";

// The answer of the three fact actions. A stored fact may nest as deep as a
// request allows, and the answer puts it two levels further down (three for
// a conflict's value); such an answer could not be read back.
json::Value fact_answer(bool accepted, FactState state) {
  json::Members members;
  members.reserve(3);
  members.push_back({"accepted", json::Value(accepted)});
  members.push_back({"conflicts", json::Value(std::move(state.conflicts))});
  members.push_back({"facts", json::Value(std::move(state.facts))});
  json::Value answer(json::Object::from_unsorted(std::move(members)));
  if (json::nesting_depth(answer) > json::kMaxWrappedDepth) {
    throw QuorlinError::invalid_semantic_document(std::string(kResultTooDeep));
  }
  return answer;
}

// Asserts each element of the request's array member `name`, when it is one.
// Returns whether every assertion held.
bool assert_all(FactAssertions& assertions, const json::Value& request, std::string_view name) {
  const json::Value* facts = request.get(name);
  if (!facts || !facts->is_array()) return true;
  bool all_held = true;
  for (const json::Value& fact : facts->as_array()) all_held = assertions.assert_one(fact) && all_held;
  return all_held;
}

// Accepted only when every assertion held and the list, conflicts brought by
// the request included, records no conflict.
json::Value merged_answer(bool all_held, FactAssertions&& assertions) {
  const bool accepted = all_held && !assertions.has_conflicts();
  return fact_answer(accepted, std::move(assertions).take());
}

json::Value fact_assert(const json::Value& request) {
  FactAssertions assertions(state(request));
  const bool accepted = assertions.assert_one(operation::member_or_null(request, "fact"));
  return fact_answer(accepted, std::move(assertions).take());
}

json::Value fact_merge(const json::Value& request) {
  FactAssertions assertions(state(request));
  const bool all_held = assert_all(assertions, request, "other_facts");
  return merged_answer(all_held, std::move(assertions));
}

json::Value union_validate(const json::Value& request) {
  FactAssertions assertions{FactState{}};
  bool all_held = assert_all(assertions, request, "left_facts");
  all_held = assert_all(assertions, request, "right_facts") && all_held;
  return merged_answer(all_held, std::move(assertions));
}

const json::Array kNoFacts;

json::Value fact_knows(const json::Value& request) {
  // The request's list is read in place: nothing is asserted, so no copy.
  const json::Value* facts = request.get("facts");
  const bool known =
      knows(facts && facts->is_array() ? facts->as_array() : kNoFacts, string_member_or(request, "statement"),
            string_member_or(request, "subject", kGlobalSubject));
  json::Object answer;
  answer.insert_or_assign("knows", json::Value(known));
  return json::Value(std::move(answer));
}

json::Value relation_validate(const json::Value& request) {
  const std::string_view kind = string_member_or(request, "relation_kind");
  const bool accepted = std::find(std::begin(kNonExactRelationKinds), std::end(kNonExactRelationKinds), kind) !=
                        std::end(kNonExactRelationKinds);
  json::Object answer;
  answer.insert_or_assign("accepted", json::Value(accepted));
  answer.insert_or_assign("relation_kind", json::Value(kind));
  return json::Value(std::move(answer));
}

// A counter of a saturation run: a JSON integer from 0 to 2^64-1; anything
// else (absent, negative, a float) counts as 0.
std::uint64_t counter(const json::Value& request, std::string_view name) {
  const json::Value* member = request.get(name);
  const json::Number* number = member ? member->if_number() : nullptr;
  return number && number->kind() == json::NumberKind::Unsigned ? number->as_unsigned() : 0;
}

json::Value saturation_status(const json::Value& request) {
  std::string_view status = kSaturated;
  if (operation::is_true(request, "exhausted") ||
      (operation::is_true(request, "changed") &&
       counter(request, "iterations") == counter(request, "iteration_limit"))) {
    status = kBudgetExhausted;
  } else if (counter(request, "blocked_count") > 0 && counter(request, "trace_count") == 0) {
    status = kConditionallyBlocked;
  }
  json::Array diagnostics;
  if (status != kSaturated) diagnostics.push_back(json::Value(status));
  json::Object answer;
  answer.insert_or_assign("diagnostics", json::Value(std::move(diagnostics)));
  answer.insert_or_assign("status", json::Value(status));
  return json::Value(std::move(answer));
}

constexpr operation::ActionRow kActions[] = {
    {"EXTRACT", &extract},
    {"RULES_SELECT", &select_rules},
    {"PACK_SELECT", &select_packs},
    {"FACT_ASSERT", &fact_assert},
    {"FACT_MERGE", &fact_merge},
    {"UNION_VALIDATE", &union_validate},
    {"FACT_KNOWS", &fact_knows},
    {"FACT_MISSING", &missing_conditions},
    {"RELATION_VALIDATE", &relation_validate},
    {"SATURATION_STATUS", &saturation_status},
};

}  // namespace

json::Value legacy_equality_operation(const json::Value& request) {
  return operation::run_action(request, kActions, kUnsupportedAction, "LEGACY_EQUALITY");
}

}  // namespace quorlin::legacy_equality
