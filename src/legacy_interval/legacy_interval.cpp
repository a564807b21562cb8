#include "legacy_interval/legacy_interval.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/error.h"
#include "json/limits.h"
#include "legacy_interval/arithmetic.h"
#include "legacy_interval/conditions.h"
#include "legacy_interval/interval_record.h"
#include "legacy_interval/refinement.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_interval {

namespace {

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_LEGACY_INTERVAL_ACTION:";
constexpr std::string_view kActionNotBuilt = "LEGACY_INTERVAL action ";
constexpr std::string_view kTooDeep = "interval result nests deeper than 126 levels";
static_assert(json::kMaxWrappedDepth == 126, "the depth named in the refusal text");

constexpr std::string_view kCombineRule = "interval_rule";
constexpr std::string_view kUnresolvedCode = "INTERVAL_UNRESOLVED";
constexpr std::string_view kExactConstant = "EXACT_CONSTANT";

using Action = json::Value (*)(const json::Value& request);

json::Value add_action(const json::Value& request) {
  return to_json(add(member(request, "left"), member(request, "right")));
}

json::Value subtract_action(const json::Value& request) {
  return to_json(subtract(member(request, "left"), member(request, "right")));
}

json::Value multiply_action(const json::Value& request) {
  return to_json(mul(member(request, "left"), member(request, "right")));
}

json::Value divide_action(const json::Value& request) {
  return to_json(divide(member(request, "left"), member(request, "right")));
}

json::Value negate_action(const json::Value& request) { return to_json(neg(member(request, "value"))); }

json::Value absolute_action(const json::Value& request) { return to_json(absolute(member(request, "value"))); }

// A record from caller-chosen parts: the ends copied, the inputs' assumptions,
// dimensions and ids merged.
json::Value combine_action(const json::Value& request) {
  std::vector<const json::Value*> inputs;
  if (const json::Array* given = member(request, "inputs").if_array()) {
    inputs.reserve(given->size());
    for (const json::Value& input : *given) inputs.push_back(&input);
  }
  const json::String* rule = kernel::string_member(request, "rule");
  return to_json(combine(member(request, "lower"), member(request, "upper"), rule ? rule->view() : kCombineRule,
                         inputs, closed_flag(request, "lower_closed"), closed_flag(request, "upper_closed")));
}

// An exact point. A provenance given, null included, is kept as it is.
json::Value singleton_action(const json::Value& request) {
  const json::Value* provenance = request.get("provenance");
  return to_json(singleton(member(request, "value"),
                           provenance ? *provenance : json::Object{{"kind", json::Value(kExactConstant)}}));
}

json::Value unresolved_action(const json::Value& request) {
  const json::String* code = kernel::string_member(request, "code");
  return to_json(unresolved(code ? code->view() : kUnresolvedCode, member(request, "expression")));
}

struct ActionRow {
  std::string_view name;
  Action run;  // nullptr: named by the operation but not served by this build
};

constexpr ActionRow kActions[] = {
    {"ADD", &add_action},
    {"SUB", &subtract_action},
    {"MUL", &multiply_action},
    {"DIV", &divide_action},
    {"NEG", &negate_action},
    {"ABS", &absolute_action},
    {"META", nullptr},
    {"HULL", nullptr},
    {"POWER", nullptr},
    {"REFINE", &refine},
    {"COMBINE", &combine_action},
    {"SIMPLIFY", [](const json::Value& request) { return simplify(member(request, "node")); }},
    {"SINGLETON", &singleton_action},
    {"CONDITION", &condition},
    {"UNRESOLVED", &unresolved_action},
    {"ELEMENTARY", nullptr},
    {"INPUT_RANGE", nullptr},
    {"CONTAINS_ZERO", nullptr},
    {"CONSTRAINT_STATUS", &constraint_status},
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

json::Value legacy_interval_operation(const json::Value& request) {
  const ActionRow& action = find_action(request);
  // An action this build does not serve is refused, never answered with a
  // made-up record.
  if (!action.run) {
    throw QuorlinError::unsupported_native_component(std::string(kActionNotBuilt) + std::string(action.name));
  }
  json::Value result = action.run(request);
  // Records copy caller values into ends, products and provenance up to four
  // levels deeper than the request held them (an end inside a product inside
  // a "Min" node); an answer that the response
  // could not carry within the depth policy is refused rather than written
  // unreadable.
  if (json::nesting_depth(result) > json::kMaxWrappedDepth) {
    throw QuorlinError::invalid_semantic_document(std::string(kTooDeep));
  }
  return result;
}

}  // namespace quorlin::legacy_interval
