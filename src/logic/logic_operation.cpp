/*
 * Answers a LOGIC request by finding its action in a table and running that row's handler, which
 * reads members of the request and returns a new JSON value. The node-building handlers pass
 * copies of those members to predicate and select_node. CANONICALIZE and ANALYZE_DOMAINS work
 * under a result budget; the latter canonicalizes first, then BranchDomains counts the branches
 * and builds them with what is left of the same budget. EVALUATE_BOOLEAN uses a second table,
 * which pairs each operator with the value counts it takes. A refusal ends the request, so the
 * code after a check relies on it.
 */
#include "logic/logic_operation.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "error/error.h"
#include "ir/vocabulary.h"
#include "json/limits.h"
#include "json/pointer.h"
#include "logic/logic_nodes.h"
#include "operation/kernel_operation.h"

namespace quorlin::logic {

using operation::copy_or;
using operation::member_or;
using operation::refuse;
using operation::required;
using operation::text_or;

namespace {

namespace op = ir::op;

constexpr std::string_view kFieldRequired = "LOGIC_FIELD_REQUIRED:";
constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_LOGIC_ACTION:";
constexpr std::string_view kCasesMustBeArray = "PIECEWISE_CASES_MUST_BE_ARRAY";
constexpr std::string_view kRequiresCase = "PIECEWISE_REQUIRES_CASE";
constexpr std::string_view kConditionMustBeBoolean = "LOGIC_CONDITION_MUST_BE_BOOLEAN";
constexpr std::string_view kValuesMustBeArray = "LOGIC_VALUES_MUST_BE_ARRAY";
constexpr std::string_view kValueMustBeBoolean = "LOGIC_VALUE_MUST_BE_BOOLEAN";
constexpr std::string_view kPredicateValueRequired = "PREDICATE_VALUE_REQUIRED";
constexpr std::string_view kUnsupportedOperation = "UNSUPPORTED_LOGIC_OPERATION:";
constexpr std::string_view kBudgetOperation = "logic canonicalization";

constexpr std::string_view kBranchDomainsPreserved = "BRANCH_DOMAINS_PRESERVED";
constexpr std::string_view kNotPiecewise = "NOT_PIECEWISE";

// Request members.
constexpr std::string_view kAction = "action";
constexpr std::string_view kCondition = "condition";
constexpr std::string_view kThen = "then";
constexpr std::string_view kOtherwise = "otherwise";
constexpr std::string_view kSourceForm = "source_form";
constexpr std::string_view kExpression = "expression";
constexpr std::string_view kDomain = "domain";
constexpr std::string_view kCases = "cases";
constexpr std::string_view kTrueValue = "true_value";
constexpr std::string_view kFalseValue = "false_value";
constexpr std::string_view kNode = "node";
constexpr std::string_view kOperator = "operator";
constexpr std::string_view kValues = "values";

// Answer members.
constexpr std::string_view kOp = ir::member::op;
constexpr std::string_view kPredicate = "predicate";
constexpr std::string_view kBranch = "branch";
constexpr std::string_view kElse = "else";
constexpr std::string_view kBranches = "branches";
constexpr std::string_view kAssumptions = "assumptions";
constexpr std::string_view kGlobalAssumptions = "global_assumptions";
constexpr std::string_view kStatus = "status";
constexpr std::string_view kValue = "value";
constexpr std::string_view kCasePrefix = "case_";

// Where a case's and a Select node's condition sit in canonical nodes.
constexpr std::string_view kCaseConditionPointer = "/predicate/expression";
constexpr std::string_view kSelectConditionPointer = "/condition/expression";

json::Value object_of(json::Members members) { return json::Value(json::Object::from_unsorted(std::move(members))); }

// The view points into the request's own text, so it must not be kept longer than the request. A
// member that is no text counts as not given: a numeric "domain" leaves the codomain "Boolean".
std::optional<std::string_view> text_member(const json::Value& request, std::string_view name) {
  const json::String* text = operation::string_member(request, name);
  if (!text) return std::nullopt;
  return text->view();
}

json::Value select_action(const json::Value& request) {
  // Read one at a time into references because call arguments have no fixed order of evaluation:
  // with "then" and "otherwise" both absent, the refusal names "then".
  const json::Value& condition = required(request, kCondition, kFieldRequired);
  const json::Value& then_value = required(request, kThen, kFieldRequired);
  const json::Value& else_value = required(request, kOtherwise, kFieldRequired);
  return select_node(condition, then_value, else_value, text_member(request, kSourceForm));
}

json::Value predicate_action(const json::Value& request) {
  return predicate(required(request, kExpression, kFieldRequired), text_member(request, kDomain));
}

json::Value piecewise_action(const json::Value& request) {
  // A null "cases" passes the presence check and is then refused as no array.
  const json::Array* cases = required(request, kCases, kFieldRequired).if_array();
  if (!cases) refuse(kCasesMustBeArray);
  if (cases->empty()) refuse(kRequiresCase);
  json::Array entries;
  entries.reserve(cases->size());
  for (const json::Value& piece : *cases) {
    // The first incomplete case refuses the whole request. A case lacking both members is reported
    // for its condition, which is read first.
    const json::Value& condition = required(piece, kCondition, kFieldRequired);
    const json::Value& expression = required(piece, kExpression, kFieldRequired);
    json::Members entry;
    entry.reserve(2);
    entry.push_back({kExpression, expression});
    entry.push_back({kPredicate, predicate(condition)});
    entries.push_back(object_of(std::move(entry)));
  }
  json::Members members;
  members.reserve(3);
  members.push_back({kCases, json::Value(std::move(entries))});
  members.push_back({kOp, json::Value(op::Piecewise)});
  const json::Value* otherwise = request.get(kOtherwise);
  // A null "otherwise" is left out here, while SELECT keeps a null one as its else value.
  if (otherwise && !otherwise->is_null()) members.push_back({kOtherwise, *otherwise});
  return object_of(std::move(members));
}

json::Value indicator_action(const json::Value& request) {
  const json::Value& condition = required(request, kCondition, kFieldRequired);
  json::Members members;
  members.reserve(4);
  members.push_back({kFalseValue, member_or(request, kFalseValue, json::Value(0))});
  members.push_back({kOp, json::Value(op::Indicator)});
  members.push_back({kPredicate, predicate(condition)});
  members.push_back({kTrueValue, member_or(request, kTrueValue, json::Value(1))});
  return object_of(std::move(members));
}

json::Value canonicalize_action(const json::Value& request) {
  json::ResultBudget budget(kBudgetOperation);
  return canonicalize(required(request, kNode, kFieldRequired), budget);
}

json::Value select_branch_action(const json::Value& request) {
  const json::Value& condition = required(request, kCondition, kFieldRequired);
  // Values are not converted to boolean: a condition of 1 or "true" is refused.
  if (!condition.is_bool()) refuse(kConditionMustBeBoolean);
  json::Members members;
  members.push_back({kBranch, json::Value(condition.as_bool() ? kThen : kElse)});
  return object_of(std::move(members));
}

// Spends what a copy of the part costs, or a null for none.
void spend_on_part(const json::Value* part, json::ResultBudget& budget) {
  // The counting pass calls this where the building pass calls copy_or, so the two must agree on
  // what an absent part costs.
  if (part) {
    budget.spend_on_copy(*part);
  } else {
    budget.spend(1);
  }
}

// The branches of an ANALYZE_DOMAINS answer, read from a canonical node. The
// answer repeats every case's condition in the "otherwise" branch, so a
// request of many tiny cases would grow several times over: each answer is
// counted whole (count) before any of it is built (build).
class BranchDomains {
 public:
  // Keeps references, so the node and the budget must outlive this object. It gives one answer,
  // because answer moves the branches out.
  BranchDomains(const json::Value& node, json::ResultBudget& budget) : node_(node), budget_(budget) {}

  // Runs the same loop twice, first spending and then building, so both passes meet the same
  // branches in the same order. Three cases and an "otherwise" give four branches and six
  // assumptions: one for each case and three negated ones.
  json::Value piecewise() {
    const json::Value* cases_member = node_.get(kCases);
    // A "cases" that is absent or no array counts as no cases; an "otherwise" beside it still gets
    // its branch, with no assumptions.
    const json::Array* cases = cases_member ? cases_member->if_array() : nullptr;
    const json::Value* otherwise = node_.get(kOtherwise);
    std::string name;
    for (int pass = 0; pass < 2; ++pass) {
      building_ = pass == 1;
      const std::size_t count = cases ? cases->size() : 0;
      for (std::size_t i = 0; i < count; ++i) {
        const json::Value& piece = (*cases)[i];
        name.assign(kCasePrefix);
        name += std::to_string(i);
        // A case assumes its own condition alone, not that the earlier cases failed. Indexes start
        // at 0, so two cases are named "case_0" and "case_1".
        branch(name, [&](json::Array& assumptions) { assume(assumptions, condition_of(piece), false); },
               piece.get(kExpression));
      }
      // Tests for presence alone, so a null "otherwise" in the node gives a branch whose
      // expression is null.
      if (otherwise) {
        branch(kOtherwise,
               [&](json::Array& assumptions) {
                 // Reserving waits for the building pass, when the budget has already covered this
                 // many assumptions.
                 if (building_) assumptions.reserve(count);
                 for (std::size_t i = 0; i < count; ++i) assume(assumptions, condition_of((*cases)[i]), true);
               },
               otherwise);
      }
    }
    return answer(kBranchDomainsPreserved);
  }

  json::Value select() {
    // A converted IfThenElse holds its condition inside a Predicate, hence the two-step pointer.
    // Where the path leads nowhere, the assumption is counted as a null.
    const json::Value* condition = json::find_pointer(node_, kSelectConditionPointer);
    for (int pass = 0; pass < 2; ++pass) {
      building_ = pass == 1;
      branch(kThen, [&](json::Array& assumptions) { assume(assumptions, condition, false); }, node_.get(kThen));
      branch(kElse, [&](json::Array& assumptions) { assume(assumptions, condition, true); }, node_.get(kElse));
    }
    return answer(kBranchDomainsPreserved);
  }

  // No pass runs here, so the answer carries an empty branch list.
  json::Value none() { return answer(kNotPiecewise); }

 private:
  static const json::Value* condition_of(const json::Value& piece) {
    return json::find_pointer(piece, kCaseConditionPointer);
  }

  // Counts one assumption, or builds it into `assumptions`.
  void assume(json::Array& assumptions, const json::Value* condition, bool negated) {
    // While counting, `assumptions` stays empty and the price of the same tree is spent: the
    // negation's own units, then its operand.
    if (!building_) {
      if (negated) budget_.spend(negation_units());
      spend_on_part(condition, budget_);
    } else {
      assumptions.push_back(negated ? negation(copy_or(condition)) : copy_or(condition));
    }
  }

  template <class Assumptions>
  void branch(std::string_view name, Assumptions add_assumptions, const json::Value* expression) {
    json::Array assumptions;
    if (!building_) {
      // For "case_0" this spends 28 for the object and its names, 7 for the text and 1 for the
      // assumptions array: 36 before the assumptions and the expression.
      budget_.spend(object_units({kAssumptions, kBranch, kExpression}) + text_units(name) + 1);
      add_assumptions(assumptions);
      spend_on_part(expression, budget_);
      return;
    }
    add_assumptions(assumptions);
    json::Members members;
    members.reserve(3);
    members.push_back({kAssumptions, json::Value(std::move(assumptions))});
    members.push_back({kBranch, json::Value(name)});
    members.push_back({kExpression, copy_or(expression)});
    branches_.push_back(object_of(std::move(members)));
  }

  json::Value answer(std::string_view status) {
    // Pays for the outer object, with 2 for its two arrays: 33 + 2 + 25 = 60 units for
    // BRANCH_DOMAINS_PRESERVED and 33 + 2 + 14 = 49 for NOT_PIECEWISE. The branches were paid for
    // in the counting pass.
    budget_.spend(object_units({kBranches, kGlobalAssumptions, kStatus}) + 2 + text_units(status));
    json::Members members;
    members.reserve(3);
    members.push_back({kBranches, json::Value(std::move(branches_))});
    members.push_back({kGlobalAssumptions, json::Value(json::Array())});
    members.push_back({kStatus, json::Value(status)});
    return object_of(std::move(members));
  }

  const json::Value& node_;
  json::ResultBudget& budget_;
  // False while counting and true while building. Both assume and branch read it, so a pass must
  // set it before its first branch.
  bool building_ = false;
  json::Array branches_;
};

json::Value analyze_domains_action(const json::Value& request) {
  json::ResultBudget budget(kBudgetOperation);
  // Canonicalized first, so an IfThenElse is analysed as the Select it becomes. The more its
  // conversions spend, the less is left for the answer.
  const json::Value node = canonicalize(required(request, kNode, kFieldRequired), budget);
  const json::Value* operation = node.get(kOp);
  // An op that is absent or no text leads to none(), not to a refusal.
  const json::String* name = operation ? operation->if_string() : nullptr;
  BranchDomains domains(node, budget);
  if (name && *name == op::Piecewise) return domains.piecewise();
  if (name && *name == op::Select) return domains.select();
  return domains.none();
}

// The connectives EVALUATE_BOOLEAN knows, with the numbers of values each
// takes.
struct LogicOperator {
  std::string_view name;
  // Both bounds are inclusive and are checked before evaluate runs, which is what lets the
  // functions index values[0] and values[1] without a test.
  std::size_t fewest;
  std::size_t most;
  bool (*evaluate)(const std::vector<bool>& values);
};

// No size can exceed this, so the upper bound test cannot fail for such a row.
constexpr std::size_t kAnyNumber = std::numeric_limits<std::size_t>::max();

// Implies is false just for the values true, false: !true || false.
constexpr LogicOperator kOperators[] = {
    {op::LogicalAnd, 0, kAnyNumber,
     [](const std::vector<bool>& values) {
       for (bool value : values) {
         if (!value) return false;
       }
       // Also reached for an empty list, so LogicalAnd over no values is true.
       return true;
     }},
    {op::LogicalOr, 0, kAnyNumber,
     [](const std::vector<bool>& values) {
       for (bool value : values) {
         if (value) return true;
       }
       // LogicalOr over no values is false, by the same path.
       return false;
     }},
    {op::LogicalNot, 1, 1, [](const std::vector<bool>& values) { return !values[0]; }},
    {op::LogicalXor, 2, 2, [](const std::vector<bool>& values) { return values[0] != values[1]; }},
    {op::Equivalent, 2, 2, [](const std::vector<bool>& values) { return values[0] == values[1]; }},
    {op::Implies, 2, 2, [](const std::vector<bool>& values) { return !values[0] || values[1]; }},
    // A predicate's value is its first; the others ride along unread.
    {op::Predicate, 1, kAnyNumber, [](const std::vector<bool>& values) { return values[0]; }},
};

json::Value evaluate_boolean_action(const json::Value& request) {
  // A missing operator is refused before the values are read, an unknown one after them, so a bad
  // value is reported ahead of a bad operator name.
  const std::string_view name = text_or(required(request, kOperator, kFieldRequired));
  const std::vector<bool> values = bool_values(request);
  // Without this, an empty list would miss the lower bound of 1 and be refused as an unsupported
  // operation.
  if (name == op::Predicate && values.empty()) refuse(kPredicateValueRequired);
  for (const LogicOperator& logic_operator : kOperators) {
    if (logic_operator.name != name) continue;
    // Goes to the refusal at the end, so LogicalNot over two values is reported like an unknown
    // operator.
    if (values.size() < logic_operator.fewest || values.size() > logic_operator.most) break;
    json::Members members;
    members.push_back({kValue, json::Value(logic_operator.evaluate(values))});
    return object_of(std::move(members));
  }
  refuse(kUnsupportedOperation, name);
}

struct Action {
  std::string_view name;
  json::Value (*run)(const json::Value& request);
};

// Names are matched exactly, case included. A new action can be reached only through a row here.
constexpr Action kActions[] = {
    {"SELECT", &select_action},
    {"PREDICATE", &predicate_action},
    {"PIECEWISE", &piecewise_action},
    {"INDICATOR", &indicator_action},
    {"CANONICALIZE", &canonicalize_action},
    {"SELECT_BRANCH", &select_branch_action},
    {"ANALYZE_DOMAINS", &analyze_domains_action},
    {"EVALUATE_BOOLEAN", &evaluate_boolean_action},
};


}  // namespace

std::vector<bool> bool_values(const json::Value& request) {
  const json::Array* elements = required(request, kValues, kFieldRequired).if_array();
  if (!elements) refuse(kValuesMustBeArray);
  std::vector<bool> values;
  values.reserve(elements->size());
  for (const json::Value& element : *elements) {
    // One wrong element refuses the whole list: [true, 1] fails at its second element and returns
    // nothing.
    if (!element.is_bool()) refuse(kValueMustBeBoolean);
    values.push_back(element.as_bool());
  }
  return values;
}

json::Value logic_operation(const json::Value& request) {
  const std::string_view action = text_or(required(request, kAction, kFieldRequired));
  for (const Action& candidate : kActions) {
    if (candidate.name == action) return candidate.run(request);
  }
  // Reached when no row matched; refuse does not return, so no value follows.
  refuse(kUnsupportedAction, action);
}

}  // namespace quorlin::logic
