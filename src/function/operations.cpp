/*
 * Turns the words of an IR node into enum values and finds the operands the node holds. An "op" is
 * looked up in a table here, while the name in a FunctionCall goes through the library function
 * rows, so the two vocabularies stay separate. The operand readers check a node's shape and refuse
 * a malformed one, so their callers get references or pointers into the node itself, valid only
 * while that node lives unchanged. Nothing is computed here, and no state is kept between calls.
 */
#include "function/operations.h"

#include <algorithm>
#include <array>
#include <string>

#include "function/library_functions.h"
#include "ir/node.h"
#include "ir/vocabulary.h"
#include "operation/kernel_operation.h"

namespace quorlin::function::evaluation {

using operation::refuse;

namespace {

namespace member = ir::member;

constexpr std::string_view kUnsupportedOperator = "function evaluator operator";
constexpr std::string_view kConditionMissing = "condition missing";
constexpr std::string_view kBranchMissing = "branch missing";
constexpr std::string_view kFunctionArgumentMissing = "function argument missing";
constexpr std::string_view kWrongArgumentCount = "wrong argument count";
constexpr std::string_view kOperatorArgumentsMissing = "operator arguments missing";

// A word of the IR and what it names.
template <class T>
struct Named {
  std::string_view name;
  T value;
};

// Log1p through Atan2 have no entry because only a FunctionCall reaches them, through
// callable_function. Piecewise has none either, so operation_named gives nothing for it and
// holds_branches tests for it by name. The size must match the rows: a larger one would compile
// and add blank entries holding Constant, the first enumerator.
const std::array<Named<Operation>, 26> kOperations = {{
    {ir::op::Constant, Operation::Constant},
    {ir::op::FreeVariable, Operation::FreeVariable},
    {ir::op::Add, Operation::Add},
    {ir::op::Subtract, Operation::Subtract},
    {ir::op::Multiply, Operation::Multiply},
    {ir::op::Divide, Operation::Divide},
    {ir::op::Power, Operation::Power},
    {ir::op::Minimum, Operation::Minimum},
    {ir::op::Maximum, Operation::Maximum},
    {ir::op::Negate, Operation::Negate},
    {ir::op::Abs, Operation::Abs},
    {ir::op::Sqrt, Operation::Sqrt},
    {ir::op::Exp, Operation::Exp},
    {ir::op::Log, Operation::Log},
    {ir::op::Sin, Operation::Sin},
    {ir::op::Cos, Operation::Cos},
    {ir::op::Tan, Operation::Tan},
    {ir::op::Sinh, Operation::Sinh},
    {ir::op::Cosh, Operation::Cosh},
    {ir::op::Tanh, Operation::Tanh},
    {ir::op::Floor, Operation::Floor},
    {ir::op::Ceil, Operation::Ceil},
    {ir::op::Compare, Operation::Compare},
    {ir::op::Select, Operation::Select},
    {ir::op::IfThenElse, Operation::IfThenElse},
    {ir::op::FunctionCall, Operation::FunctionCall},
}};

const std::array<Named<Comparison>, 6> kComparisons = {{
    {ir::word::Equal, Comparison::Equal},
    {ir::word::NotEqual, Comparison::NotEqual},
    {ir::word::LessThan, Comparison::LessThan},
    {ir::word::LessEqual, Comparison::LessEqual},
    {ir::word::GreaterThan, Comparison::GreaterThan},
    {ir::word::GreaterEqual, Comparison::GreaterEqual},
}};

template <class T, std::size_t N>
std::optional<T> lookup(const std::array<Named<T>, N>& table, std::string_view name) {
  for (const Named<T>& entry : table) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

}  // namespace

// This and unresolved only build the error; throwing it is left to the caller.
QuorlinError unsupported_operator() { return QuorlinError::unsupported_native_component(kUnsupportedOperator); }
QuorlinError unresolved(std::string_view text) { return QuorlinError::constraint_unresolved(std::string(text)); }

std::optional<Operation> operation_named(std::string_view op) { return lookup(kOperations, op); }

// Gives nothing in two cases: no row has the name, or the row has no operation. "binomial" has a
// row but still yields none.
std::optional<Operation> callable_function(std::string_view name) {
  const LibraryFunction* row = library_function(name);
  return row ? row->call : std::nullopt;
}

std::optional<Comparison> comparison_named(std::string_view name) { return lookup(kComparisons, name); }

// Atan2 belongs here and not in is_named_function, because function_operand would read only the
// first of its two operands. An enumerator added later is false in both switches until it is
// listed.
bool is_two_operand(Operation operation) {
  switch (operation) {
    case Operation::Add:
    case Operation::Subtract:
    case Operation::Multiply:
    case Operation::Divide:
    case Operation::Power:
    case Operation::Minimum:
    case Operation::Maximum:
    case Operation::Atan2: return true;
    default: return false;
  }
}

bool is_named_function(Operation operation) {
  switch (operation) {
    case Operation::Abs:
    case Operation::Sqrt:
    case Operation::Exp:
    case Operation::Log:
    case Operation::Sin:
    case Operation::Cos:
    case Operation::Tan:
    case Operation::Sinh:
    case Operation::Cosh:
    case Operation::Tanh:
    case Operation::Floor:
    case Operation::Ceil:
    case Operation::Log1p:
    case Operation::Expm1:
    case Operation::Erf:
    case Operation::Erfc:
    case Operation::Gamma:
    case Operation::LogGamma:
    case Operation::Asin:
    case Operation::Acos:
    case Operation::Atan:
    case Operation::Asinh:
    case Operation::Acosh:
    case Operation::Atanh:
    case Operation::Cbrt:
    case Operation::Factorial: return true;
    default: return false;
  }
}

// The count is strict: with count 2, "args" of [a, b] passes and [a, b, c] is refused.
const json::Array& exact_operands(const json::Object& node, std::size_t count) {
  const json::Value* args = node.find(member::args);
  const json::Array* operands = args ? args->if_array() : nullptr;
  if (!operands) refuse(kOperatorArgumentsMissing);
  if (operands->size() != count) refuse(kWrongArgumentCount);
  return *operands;
}

const json::Array& folded_operands(const json::Object& node) {
  const json::Value* args = node.find(member::args);
  const json::Array* operands = args ? args->if_array() : nullptr;
  // Refusing must not return, since the next line dereferences the pointer.
  if (!operands) refuse(kOperatorArgumentsMissing);
  if (operands->size() < 2) refuse(kWrongArgumentCount);
  return *operands;
}

const json::Value& function_operand(const json::Object& node) {
  if (const json::Value* args = node.find(member::args)) {
    const json::Array* operands = args->if_array();
    // An empty or non-array "args" is not an error by itself; the search goes on to "argument".
    // When both are usable "args" wins, so [x] beside an "argument" of z gives x.
    if (operands && !operands->empty()) return operands->front();
  }
  if (const json::Value* argument = node.find(member::argument)) return *argument;
  refuse(kFunctionArgumentMissing);
}

// False also when "args" is missing or no array, since function_operand then skips no operand.
bool has_unread_operands(const json::Object& node) {
  const json::Value* args = node.find(member::args);
  const json::Array* operands = args ? args->if_array() : nullptr;
  return operands && operands->size() > 1;
}

const json::Value& condition_of(const json::Object& node) {
  const json::Value* condition = node.find(member::condition);
  if (!condition) refuse(kConditionMissing);
  // Only one wrapper is removed: a condition {"expression": C} gives C, even if C has an
  // "expression" of its own.
  const json::Value* wrapped = condition->get(member::expression);
  return wrapped ? *wrapped : *condition;
}

const json::Value& branch_of(const json::Object& node, bool condition) {
  // Only the chosen branch is looked up, so a missing other branch goes unnoticed.
  const json::Value* branch = node.find(condition ? member::then_branch : member::else_branch);
  if (!branch) refuse(kBranchMissing);
  return *branch;
}

// An empty "cases" list is accepted and gives an empty vector. One malformed case refuses the
// whole node, even if an earlier case would have held.
std::vector<PiecewiseCase> piecewise_cases(const json::Object& node) {
  const json::Value* cases = node.find(member::cases);
  const json::Array* list = cases ? cases->if_array() : nullptr;
  if (!list) refuse(kBranchMissing);
  std::vector<PiecewiseCase> read;
  read.reserve(list->size());
  for (const json::Value& entry : *list) {
    const json::Object* fields = entry.if_object();
    const json::Value* predicate = fields ? fields->find(member::predicate) : nullptr;
    const json::Value* value = fields ? fields->find(member::expression) : nullptr;
    if (!predicate || !value) refuse(kBranchMissing);
    const json::Value* wrapped = predicate->get(member::expression);
    read.push_back({wrapped ? wrapped : predicate, value});
  }
  return read;
}

// Null when absent, and unlike the other readers this does not refuse; the caller must test for
// it.
const json::Value* piecewise_otherwise(const json::Object& node) { return node.find(member::otherwise); }

bool holds_branches(const json::Value& expression) {
  if (const json::Array* array = expression.if_array()) {
    return std::any_of(array->begin(), array->end(), [](const json::Value& v) { return holds_branches(v); });
  }
  const json::Object* node = expression.if_object();
  if (node == nullptr) return false;
  const json::String* op = node->find_string(member::op);
  if (op != nullptr && op->view() == ir::op::Piecewise) return true;
  if (op != nullptr) {
    const std::optional<Operation> operation = operation_named(*op);
    const json::String* name = node->find_string(member::name);
    // An "op" the table lacks leaves the optional empty, which compares unequal to FunctionCall,
    // so its "name" is not looked up.
    const std::optional<Operation> called =
        operation == Operation::FunctionCall && name != nullptr ? callable_function(*name) : std::nullopt;
    switch (called ? *called : operation.value_or(Operation::Constant)) {
      case Operation::IfThenElse:
      case Operation::Select:
      case Operation::Minimum:
      case Operation::Maximum:
      case Operation::Abs: return true;
      default: break;
    }
  }
  // Searches every member and not just the operands, so a branch below an unknown operator, or in
  // an object without "op", is still found. The recursion goes as deep as the expression nests.
  return std::any_of(node->begin(), node->end(),
                     [](const json::Member& entry) { return holds_branches(entry.value); });
}

}  // namespace quorlin::function::evaluation
