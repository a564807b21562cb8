/*
 * Answers what a walk over formula nodes asks of one node: its operation, the number it holds, the
 * member that binds a variable and the members read outside that binding. The answers come from
 * the arguments and constant tables alone, so calls may come in any order. Operations and members
 * are matched by exact spelling, and an absent or ill-typed one gives an empty result.
 */
#include "ir/node.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ir/vocabulary.h"

namespace quorlin::ir {

namespace {

// Operations on which "variable" names the bound variable when there is no
// "bound_index".
constexpr std::array<std::string_view, 3> kVariableBinders = {op::Lambda, op::Integral, op::Derivative};

// Members read outside the scope of any binder: its bounds and target.
constexpr std::array<std::string_view, 5> kBinderBounds = {member::index_domain, member::lower, member::upper,
                                                           member::upper_exclusive, member::target};

// The member holding the value an iteration starts from, on the operations
// that have one.
struct StartingValue {
  std::string_view operation;
  std::string_view member;
};
// The pairing matters: "initial_value" on a Fold is no starting value, so it stays in the binder's
// scope.
constexpr std::array<StartingValue, 4> kStartingValues = {{{op::Fold, member::initializer},
                                                            {op::FoldLeft, member::initial_value},
                                                            {op::Scan, member::initial_value},
                                                            {op::TransformReduce, member::initial_value}}};

constexpr std::array<std::string_view, 13> kConstantAndFunctionNames = {
    word::pi,       function::abs, function::sqrt, function::exp,  function::log,   function::sin, function::cos,
    function::tan, function::sinh, function::cosh, function::tanh, function::floor, function::ceil};

}  // namespace

bool names_constant_or_function(std::string_view name) {
  return std::find(kConstantAndFunctionNames.begin(), kConstantAndFunctionNames.end(), name) !=
         kConstantAndFunctionNames.end();
}

// The view points into the node's own text, so it must not be used after the node is gone or its
// "op" is replaced.
std::string_view operation_of(const json::Object& node) {
  const json::String* op = node.find_string(member::op);
  return op ? std::string_view(*op) : std::string_view();
}

std::optional<double> constant_value(const json::Value& value) {
  const json::Object* node = value.if_object();
  const json::Value* number = node ? node->find(member::value) : nullptr;
  // A value that is no object leaves `number` null as well, so `node` is never null once
  // operation_of is reached.
  if (!number || !number->is_number() || operation_of(*node) != op::Constant) return std::nullopt;
  return number->as_number().to_double();
}

std::string_view binder_member(const json::Object& node, std::string_view operation) {
  if (node.contains(member::bound_index)) return member::bound_index;
  return binder_member(operation, false, node.contains(member::variable));
}

// "bound_index" wins whatever the operation: an Integral with both members binds by "bound_index",
// while a Map with only "variable" binds nothing.
std::string_view binder_member(std::string_view operation, bool has_bound_index, bool has_variable) {
  if (has_bound_index) return member::bound_index;
  if (!has_variable) return {};
  const bool binds_variable =
      std::find(kVariableBinders.begin(), kVariableBinders.end(), operation) != kVariableBinders.end();
  return binds_variable ? member::variable : std::string_view();
}

bool is_incidental_member(std::string_view key) {
  return std::find(kSourceLocationMembers.begin(), kSourceLocationMembers.end(), key) != kSourceLocationMembers.end() ||
         std::find(kRepresentationMembers.begin(), kRepresentationMembers.end(), key) != kRepresentationMembers.end();
}

bool read_outside_binder_scope(std::string_view operation, std::string_view member) {
  if (std::find(kBinderBounds.begin(), kBinderBounds.end(), member) != kBinderBounds.end()) return true;
  return std::any_of(kStartingValues.begin(), kStartingValues.end(), [&](const StartingValue& starting) {
    return starting.member == member && starting.operation == operation;
  });
}

json::Number integral_number(const json::Number& number) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  // The test and the result both use the nearest double, so an integer above 2^53 may change:
  // 9007199254740993 becomes 9007199254740992.
  double d = number.to_double();
  if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > kTwoTo63) return number;
  // 2^63 is one past the largest 64-bit signed integer, so the cast below would be undefined for
  // it; -2^63 fits and takes the cast.
  if (d == kTwoTo63) return json::Number::from_signed(std::numeric_limits<std::int64_t>::max());
  return json::Number::from_signed(static_cast<std::int64_t>(d));
}

}  // namespace quorlin::ir
