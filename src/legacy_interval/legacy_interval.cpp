#include "legacy_interval/legacy_interval.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/error.h"
#include "json/limits.h"
#include "json/number_order.h"
#include "legacy_interval/arithmetic.h"
#include "legacy_interval/conditions.h"
#include "legacy_interval/elementary.h"
#include "legacy_interval/interval_record.h"
#include "legacy_interval/power.h"
#include "legacy_interval/refinement.h"
#include "operation/action_table.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_interval {

using operation::member_or_null;
using operation::string_member_or;

namespace {

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_LEGACY_INTERVAL_ACTION:";
constexpr std::string_view kOperation = "LEGACY_INTERVAL";

constexpr std::string_view kCombineRule = "interval_rule";
constexpr std::string_view kHullRule = "interval_hull";
constexpr std::string_view kHullEmpty = "INTERVAL_HULL_EMPTY";
constexpr std::string_view kExactConstant = "EXACT_CONSTANT";
// Why INPUT_RANGE could not take a range as given.
constexpr std::string_view kInputInvalid = "INTERVAL_INPUT_INVALID";
constexpr std::string_view kInputEndsMissing = "INTERVAL_INPUT_ENDS_MISSING";
constexpr std::string_view kInputEmpty = "INTERVAL_INPUT_EMPTY";

json::Value add_action(const json::Value& request) {
  return to_json(add(member_or_null(request, "left"), member_or_null(request, "right")));
}

json::Value subtract_action(const json::Value& request) {
  return to_json(subtract(member_or_null(request, "left"), member_or_null(request, "right")));
}

json::Value multiply_action(const json::Value& request) {
  return to_json(mul(member_or_null(request, "left"), member_or_null(request, "right")));
}

json::Value divide_action(const json::Value& request) {
  return to_json(divide(member_or_null(request, "left"), member_or_null(request, "right")));
}

json::Value negate_action(const json::Value& request) { return to_json(neg(member_or_null(request, "value"))); }

json::Value absolute_action(const json::Value& request) { return to_json(absolute(member_or_null(request, "value"))); }

// A record from caller-chosen parts: the ends copied, the inputs' assumptions,
// dimensions and ids merged.
json::Value combine_action(const json::Value& request) {
  std::vector<const json::Value*> inputs;
  if (const json::Array* given = member_or_null(request, "inputs").if_array()) {
    inputs.reserve(given->size());
    for (const json::Value& input : *given) inputs.push_back(&input);
  }
  return to_json(combine(member_or_null(request, "lower"), member_or_null(request, "upper"),
                         string_member_or(request, "rule", kCombineRule), inputs, closed_flag(request, "lower_closed"),
                         closed_flag(request, "upper_closed")));
}

// An exact point. A provenance given, null included, is kept as it is.
json::Value singleton_action(const json::Value& request) {
  const json::Value* provenance = request.get("provenance");
  return to_json(singleton(member_or_null(request, "value"),
                           provenance ? *provenance : json::Object{{"kind", json::Value(kExactConstant)}}));
}

json::Value unresolved_action(const json::Value& request) {
  return to_json(
      unresolved(string_member_or(request, "code", kIntervalUnresolved), member_or_null(request, "expression")));
}

// Whether a record stands for one exact value: equal ends (as JSON values, so
// 1 and 1.0 differ and two absent ends are equal).
bool equal_ends(const json::Value& record) {
  return member_or_null(record, "lower") == member_or_null(record, "upper");
}

// Three flags about a record, computed without propagating it.
json::Value meta_action(const json::Value& request) {
  const json::Value& interval = member_or_null(request, "interval");
  const bool is_resolved = resolved(interval);
  const bool singleton = is_resolved && closed_flag(interval, "lower_closed") &&
                         closed_flag(interval, "upper_closed") && equal_ends(interval);
  const json::Number* lower = member_or_null(interval, "lower").if_number();
  const json::Number* upper = member_or_null(interval, "upper").if_number();
  const bool invalid_order = lower && upper && json::compare_numbers(*lower, *upper) > 0;
  return json::Object{{"invalid_order", json::Value(invalid_order)},
                      {"resolved", json::Value(is_resolved)},
                      {"singleton", json::Value(singleton)}};
}

// {"args": args, "op": op}, the arguments moved in: an initializer list would
// copy every kept member's end once more.
json::Value min_max_node(std::string_view op, json::Array args) {
  json::Object node;
  node.insert_or_assign("args", json::Value(std::move(args)));
  node.insert_or_assign("op", json::Value(op));
  return node;
}

// The smallest enclosure of the resolved members of "values": their least
// lower and greatest upper end when all ends are numbers (each read outward,
// so an integer with no exact double is not cut off), else "Min" and "Max"
// nodes over every kept member's ends.
json::Value hull_action(const json::Value& request) {
  std::vector<const json::Value*> kept;
  if (const json::Array* values = member_or_null(request, "values").if_array()) {
    for (const json::Value& value : *values) {
      if (resolved(value)) kept.push_back(&value);
    }
  }
  if (kept.empty()) return to_json(unresolved(kHullEmpty, json::Value()));
  const std::string_view rule = string_member_or(request, "rule", kHullRule);

  const bool numeric = std::all_of(kept.begin(), kept.end(), [](const json::Value* value) {
    return member_or_null(*value, "lower").is_number() && member_or_null(*value, "upper").is_number();
  });
  if (numeric) {
    double lower = *outward_double(member_or_null(*kept.front(), "lower"), Side::Lower);
    double upper = *outward_double(member_or_null(*kept.front(), "upper"), Side::Upper);
    for (const json::Value* value : kept) {
      lower = std::min(lower, *outward_double(member_or_null(*value, "lower"), Side::Lower));
      upper = std::max(upper, *outward_double(member_or_null(*value, "upper"), Side::Upper));
    }
    return to_json(combine(json::Value(lower), json::Value(upper), rule, kept, true, true));
  }
  json::Array lowers, uppers;
  lowers.reserve(kept.size());
  uppers.reserve(kept.size());
  for (const json::Value* value : kept) {
    lowers.push_back(member_or_null(*value, "lower"));
    uppers.push_back(member_or_null(*value, "upper"));
  }
  return to_json(combine(min_max_node("Min", std::move(lowers)), min_max_node("Max", std::move(uppers)), rule, kept,
                         true, true));
}

// The exponent must be a signed 64-bit JSON integer: a double (even 2.0), a
// larger integer or any other value answers an unresolved record.
json::Value power_action(const json::Value& request) {
  const json::Value& exponent = member_or_null(request, "exponent");
  const std::optional<std::int64_t> n = json::signed_64(&exponent);
  if (!n) return to_json(unresolved(kPowerDomainUnresolved, json::Value()));
  return to_json(power(member_or_null(request, "value"), *n));
}

json::Value elementary_action(const json::Value& request) {
  return to_json(elementary(string_member_or(request, "function"), member_or_null(request, "value"),
                            member_or_null(request, "node")));
}

// Why a range the caller states encloses nothing known: its status says it
// is invalid or unresolved, an end is missing (absent or null), or its ends
// leave the set empty (the lower above the upper, or one point with an open
// end; ends that are no numbers are judged empty only when equal as JSON
// values). None when the range stands.
std::optional<std::string_view> input_range_problem(const json::Value& request) {
  const json::String* status = operation::string_member(request, "status");
  if (status && *status == kIntervalInvalid) return kInputInvalid;
  if (status && *status == kIntervalUnresolved) return kInputUnresolved;
  const json::Value& lower = member_or_null(request, "lower");
  const json::Value& upper = member_or_null(request, "upper");
  if (lower.is_null() || upper.is_null()) return kInputEndsMissing;
  const bool closed = closed_flag(request, "lower_closed") && closed_flag(request, "upper_closed");
  const json::Number* low = lower.if_number();
  const json::Number* high = upper.if_number();
  if (low && high) {
    const int order = json::compare_numbers(*low, *high);
    if (order > 0 || (order == 0 && !closed)) return kInputEmpty;
  } else if (lower == upper && !closed) {
    return kInputEmpty;
  }
  return std::nullopt;
}

// A range the caller states, taken as given: a record with the request's own
// ends, flags, status and provenance, exact when its ends are equal and it
// was not merely observed. A range that encloses nothing known gives the
// unresolved record naming why.
json::Value input_range_action(const json::Value& request) {
  if (const std::optional<std::string_view> problem = input_range_problem(request)) {
    return to_json(unresolved(*problem, json::Value()));
  }
  const json::String* status = operation::string_member(request, "status");
  const bool exact = equal_ends(request) && !(status && *status == kNumericallyObservedOnly);
  return json::Object{
      {"assumptions", member_or_null(request, "assumptions")},
      {"dimensions", member_or_null(request, "dimensions")},
      {"lower", member_or_null(request, "lower")},
      {"lower_closed", json::Value(closed_flag(request, "lower_closed"))},
      {"numeric_domain", json::Value(kMathematicalRange)},
      {"proof_status", json::Value(exact ? kPropagationKernelVerified : kPropagationSymbolic)},
      {"provenance", member_or_null(request, "provenance")},
      {"status", exact ? json::Value(kExactSingleton) : member_or_null(request, "status")},
      {"upper", member_or_null(request, "upper")},
      {"upper_closed", json::Value(closed_flag(request, "upper_closed"))},
  };
}

// Whether zero may lie in the value: unless both ends are numbers that place
// it outside, it may.
json::Value contains_zero_action(const json::Value& request) {
  const json::Value& value = member_or_null(request, "value");
  const json::Number* lower = member_or_null(value, "lower").if_number();
  const json::Number* upper = member_or_null(value, "upper").if_number();
  const bool contains = !lower || !upper || (lower->to_double() <= 0 && upper->to_double() >= 0);
  return json::Object{{"contains_zero", json::Value(contains)}};
}

constexpr operation::ActionRow kActions[] = {
    {"ADD", &add_action},
    {"SUB", &subtract_action},
    {"MUL", &multiply_action},
    {"DIV", &divide_action},
    {"NEG", &negate_action},
    {"ABS", &absolute_action},
    {"META", &meta_action},
    {"HULL", &hull_action},
    {"POWER", &power_action},
    {"REFINE", &refine},
    {"COMBINE", &combine_action},
    {"SIMPLIFY", [](const json::Value& request) { return simplify(member_or_null(request, "node")); }},
    {"SINGLETON", &singleton_action},
    {"CONDITION", &condition},
    {"UNRESOLVED", &unresolved_action},
    {"ELEMENTARY", &elementary_action},
    {"INPUT_RANGE", &input_range_action},
    {"CONTAINS_ZERO", &contains_zero_action},
    {"CONSTRAINT_STATUS", &constraint_status},
};

}  // namespace

json::Value legacy_interval_operation(const json::Value& request) {
  // Records copy caller values into ends, products and provenance up to four
  // levels deeper than the request held them (an end inside a product inside
  // a "Min" node); the kernel refuses an answer its response could not carry
  // ("interval result nests deeper than 126 levels").
  return operation::run_action(request, kActions, kUnsupportedAction, kOperation);
}

}  // namespace quorlin::legacy_interval
