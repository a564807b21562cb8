/*
 * Builds Predicate, LogicalNot and Select nodes and rewrites a JSON tree into the logic form made
 * of them, under a result budget. canonicalize walks the tree twice: canonical_units adds up the
 * size of the form and spends what the conversions add, then canonical_form builds it from the
 * leaves up. Both walks decide by the same tests, an op of IfThenElse or a hit in connective_of,
 * so a change to what a conversion builds needs the same change in the unit constants and in
 * canonical_units.
 */
#include "logic/logic_nodes.h"

#include <string>
#include <utility>

#include "ir/vocabulary.h"

namespace quorlin::logic {

namespace {

namespace op = ir::op;

constexpr std::string_view kOp = ir::member::op;
constexpr std::string_view kArgs = ir::member::args;
constexpr std::string_view kName = ir::member::name;
constexpr std::string_view kCodomain = "codomain";
constexpr std::string_view kExpression = "expression";
constexpr std::string_view kCondition = "condition";
constexpr std::string_view kThen = "then";
constexpr std::string_view kElse = "else";
constexpr std::string_view kBranchFacts = "branch_facts";
constexpr std::string_view kBranch = "branch";
constexpr std::string_view kAssumptions = "assumptions";
constexpr std::string_view kSourceForm = "source_form";
constexpr std::string_view kEvaluation = "evaluation";

constexpr std::string_view kAndCall = "and";
constexpr std::string_view kOrCall = "or";
constexpr std::string_view kMathematicalEvaluation = "mathematical";

// The units of {"args": [x], "op": "LogicalNot"} without x: 7 for the object and its two names, 11
// for the text and 1 for the array, 19 in all.
constexpr std::size_t kNegationUnits = object_units({kArgs, kOp}) + text_units(op::LogicalNot) + 1;

// A Select node made by canonicalization, less its three conditions and its
// then and else values.
constexpr std::size_t kConvertedSelectUnits =
    object_units({kBranchFacts, kCondition, kElse, kOp, kSourceForm, kThen}) + text_units(op::Select) +
    text_units(op::IfThenElse) + object_units({kCodomain, kExpression, kOp}) + text_units(kBooleanCodomain) +
    text_units(op::Predicate) + 1 + 2 * object_units({kAssumptions, kBranch}) + text_units(kThen) +
    text_units(kElse) + kNegationUnits;

// A connective less its "args" and "evaluation" values.
constexpr std::size_t connective_units(std::string_view connective) {
  // For LogicalAnd this is 17 for the object and its three names plus 11 for the text, so 28; the
  // caller adds the two values.
  return object_units({kArgs, kEvaluation, kOp}) + text_units(connective);
}

json::Value object_of(json::Members members) { return json::Value(json::Object::from_unsorted(std::move(members))); }

json::Value branch_fact(std::string_view branch, json::Value assumption) {
  json::Members members;
  members.reserve(2);
  members.push_back({kAssumptions, std::move(assumption)});
  members.push_back({kBranch, json::Value(branch)});
  return object_of(std::move(members));
}

// Moves the member out of `node`; null when absent.
json::Value take(json::Object& node, std::string_view key) {
  // The pointer leads into `node`, so the member stays there with a moved-from value; a key must
  // be taken just once.
  json::Value* member = node.find(key);
  return member ? std::move(*member) : json::Value();
}

json::Value converted_select(json::Object node) {
  // The three arguments may be evaluated in any order, which does not matter because each take
  // empties a different member. Other members are lost with the node.
  return select_node(take(node, kCondition), take(node, kThen), take(node, kElse), op::IfThenElse);
}

json::Value converted_connective(std::string_view connective, json::Object node) {
  // Both pointers lead into the by-value `node`, which lives until the return, so the values can
  // be moved out instead of copied.
  json::Value* args = node.find(kArgs);
  json::Value* evaluation = node.find(kEvaluation);
  json::Members members;
  members.reserve(3);
  members.push_back({kArgs, args ? std::move(*args) : json::Value(json::Array())});
  members.push_back({kEvaluation, evaluation ? std::move(*evaluation) : json::Value(kMathematicalEvaluation)});
  members.push_back({kOp, json::Value(connective)});
  return object_of(std::move(members));
}

// The connective an object converts to: "LogicalAnd" or "LogicalOr" for a
// "FunctionCall" named exactly "and" or "or", else none.
std::optional<std::string_view> connective_of(const json::Object& node, const json::String& operation) {
  if (operation != op::FunctionCall) return std::nullopt;
  // The match is by exact text, so a call named "AND", or one whose name is no text, stays a
  // FunctionCall.
  const json::String* name = node.find_string(kName);
  if (name && *name == kAndCall) return op::LogicalAnd;
  if (name && *name == kOrCall) return op::LogicalOr;
  return std::nullopt;
}

// The node with its members already in canonical form.
json::Value converted(json::Object node) {
  // `operation` points into `node`, so the tests on it must be done before the node is moved on.
  // The connective outlives that move because it views a vocabulary constant, not the node's text.
  const json::String* operation = node.find_string(kOp);
  if (!operation) return json::Value(std::move(node));
  if (*operation == op::IfThenElse) return converted_select(std::move(node));
  if (const std::optional<std::string_view> connective = connective_of(node, *operation)) {
    return converted_connective(*connective, std::move(node));
  }
  return json::Value(std::move(node));
}

// Recurses to the leaves and rebuilds arrays and objects on the way back, keeping element order. A
// Select or LogicalAnd node passes through unconverted, which is why a second run changes nothing.
json::Value canonical_form(const json::Value& value) {
  if (const json::Array* elements = value.if_array()) {
    json::Array canonical;
    canonical.reserve(elements->size());
    for (const json::Value& element : *elements) canonical.push_back(canonical_form(element));
    return json::Value(std::move(canonical));
  }
  const json::Object* object = value.if_object();
  if (!object) return value;
  // Members first, so a node is converted from canonical parts and a
  // converted node moves them in instead of copying them again.
  json::Members members;
  members.reserve(object->size());
  for (const json::Member& member : *object) members.push_back({member.key, canonical_form(member.value)});
  return converted(json::Object::from_unsorted(std::move(members)));
}

}  // namespace

json::Value predicate(json::Value expression, std::optional<std::string_view> codomain) {
  json::Members members;
  members.reserve(3);
  members.push_back({kCodomain, json::Value(codomain.value_or(kBooleanCodomain))});
  members.push_back({kExpression, std::move(expression)});
  members.push_back({kOp, json::Value(op::Predicate)});
  return object_of(std::move(members));
}

json::Value negation(json::Value expression) {
  json::Array args;
  args.push_back(std::move(expression));
  json::Members members;
  members.reserve(2);
  members.push_back({kArgs, json::Value(std::move(args))});
  members.push_back({kOp, json::Value(op::LogicalNot)});
  return object_of(std::move(members));
}

json::Value select_node(json::Value condition, json::Value then_value, json::Value else_value,
                        std::optional<std::string_view> source_form) {
  json::Array facts;
  facts.reserve(2);
  // Both facts copy the condition, so they must be built before it is moved into the Predicate
  // below.
  facts.push_back(branch_fact(kThen, condition));
  facts.push_back(branch_fact(kElse, negation(condition)));
  json::Members members;
  members.reserve(6);
  members.push_back({kBranchFacts, json::Value(std::move(facts))});
  members.push_back({kCondition, predicate(std::move(condition))});
  members.push_back({kElse, std::move(else_value)});
  members.push_back({kOp, json::Value(op::Select)});
  // Without a source form the member is left out, not set to null, so the node has five members
  // instead of six.
  if (source_form) members.push_back({kSourceForm, json::Value(*source_form)});
  members.push_back({kThen, std::move(then_value)});
  return object_of(std::move(members));
}

// Walks the value in the order canonical_form builds it. A subtree's units
// stay below the input's plus what was spent, so the sums cannot overflow.
std::size_t canonical_units(const json::Value& value, json::ResultBudget& budget) {
  // A text costs 1 for the value and 1 per byte, so "and" costs 4; a number, boolean or null costs
  // 1.
  if (const json::String* text = value.if_string()) return 1 + text->size();
  if (const json::Array* elements = value.if_array()) {
    std::size_t units = 1;
    for (const json::Value& element : *elements) units += canonical_units(element, budget);
    return units;
  }
  const json::Object* object = value.if_object();
  if (!object) return 1;
  const json::String* operation = object->find_string(kOp);
  const bool select = operation && *operation == op::IfThenElse;
  const std::optional<std::string_view> connective =
      operation && !select ? connective_of(*object, *operation) : std::nullopt;
  std::size_t units = 1;
  std::size_t moved_in = 0;
  // Starts at the cost of a null, because an absent condition is built as null three times: two
  // are counted by 2 * condition, the third by the test for its absence.
  std::size_t condition = 1;
  for (const json::Member& member : *object) {
    const std::size_t member_units = canonical_units(member.value, budget);
    units += member.key.size() + member_units;
    if (select && member.key == kCondition) condition = member_units;
    // Of a converted node these members alone reach the form. The others are walked too, and
    // conversions inside them are paid for, but their size is not returned.
    if ((select && (member.key == kCondition || member.key == kThen || member.key == kElse)) ||
        (connective && (member.key == kArgs || member.key == kEvaluation))) {
      moved_in += member_units;
    }
  }
  std::size_t added = 0;
  if (select) {
    // The first copy is already in moved_in, so two more are added: a condition of 5 units spends
    // 10 here. The 5 is its canonical size, so the condition of an IfThenElse that is itself a
    // condition is counted nine times.
    added = kConvertedSelectUnits + 2 * condition + !object->contains(kCondition) + !object->contains(kThen) +
            !object->contains(kElse);
  } else if (connective) {
    // A call named "and" with no other members spends 28 for the node, 1 for the empty array and
    // 13 for "mathematical", 42 together.
    added = connective_units(*connective) + (object->contains(kArgs) ? 0 : 1) +
            (object->contains(kEvaluation) ? 0 : text_units(kMathematicalEvaluation));
  } else {
    // An unconverted object spends nothing itself, but its size still goes up to the parent, which
    // may copy it as part of a condition.
    return units;
  }
  budget.spend(added);
  return added + moved_in;
}

json::Value canonicalize(const json::Value& value, json::ResultBudget& budget) {
  // Counted whole before anything is built, so a form past the budget is
  // refused at the cost of one walk over the request.
  canonical_units(value, budget);
  // The size returned by the count is dropped, since the spending inside it is what refuses.
  return canonical_form(value);
}

std::size_t negation_units() { return kNegationUnits; }

}  // namespace quorlin::logic
