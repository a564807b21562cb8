// The operations the function evaluator knows and how a node names its
// operands: shared by the evaluation in doubles (evaluate.h) and the enclosed
// evaluation (enclosure.h), so both read the same nodes the same way.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "json/value.h"

namespace quorlin::function::evaluation {

enum class Operation {
  Constant,
  FreeVariable,
  Add,
  Subtract,
  Multiply,
  Divide,
  Power,
  Minimum,
  Maximum,
  Negate,
  Abs,
  Sqrt,
  Exp,
  Log,
  Sin,
  Cos,
  Tan,
  Sinh,
  Cosh,
  Tanh,
  Floor,
  Ceil,
  // Named by a FunctionCall only: no IR operation computes them.
  Log1p,
  Expm1,
  Erf,
  Erfc,
  Gamma,
  LogGamma,
  Asin,
  Acos,
  Atan,
  Asinh,
  Acosh,
  Atanh,
  Cbrt,
  Factorial,
  // Two operands, the "args" [y, x].
  Atan2,
  Compare,
  Select,
  IfThenElse,
  FunctionCall,
};

enum class Comparison { Equal, NotEqual, LessThan, LessEqual, GreaterThan, GreaterEqual };

// The operation a node's "op" names, matched exactly; none for every other.
std::optional<Operation> operation_named(std::string_view op);
// The operation a FunctionCall's lower-case "name" stands for ("sqrt" is
// Sqrt), as its row of the library functions says (library_functions.h);
// none for every other name.
std::optional<Operation> callable_function(std::string_view name);
// The comparison a "comparison" member names ("LessThan", ...).
std::optional<Comparison> comparison_named(std::string_view name);

// Add, Subtract, Multiply, Divide, Power, Minimum, Maximum and Atan2.
bool is_two_operand(Operation operation);
// Abs, Sqrt, Exp, Log, the six trigonometric and hyperbolic functions, Floor,
// Ceil, the six special functions, the six inverse trigonometric and
// hyperbolic functions of one operand, Cbrt and Factorial: one operand, from
// "args" or "argument".
bool is_named_function(Operation operation);

// The "args" of a node that takes exactly `count` operands. Throws
// InvalidSemanticDocument "operator arguments missing" (no array) or "wrong
// argument count".
const json::Array& exact_operands(const json::Object& node, std::size_t count);
// The "args" of a sum or product written as one node of any number of terms
// (Add or Multiply of two or more operands, as a reader of code writes a sum
// too long to nest), computed left to right as code adds them. Throws as
// exact_operands, "wrong argument count" for fewer than two.
const json::Array& folded_operands(const json::Object& node);
// A named function's operand: the first of a non-empty "args" (the rest are
// ignored), else "argument". Throws InvalidSemanticDocument "function
// argument missing".
const json::Value& function_operand(const json::Object& node);
// Whether a named function's "args" holds operands past the first, which
// function_operand leaves unread.
bool has_unread_operands(const json::Object& node);

// The condition a Select or IfThenElse decides on: the member "expression"
// of its "condition" when there is one, else the condition itself. Throws
// InvalidSemanticDocument "condition missing".
const json::Value& condition_of(const json::Object& node);
// The branch a decided condition takes. Throws InvalidSemanticDocument
// "branch missing".
const json::Value& branch_of(const json::Object& node, bool condition);

// One case of a Piecewise node: the condition it holds under (the member
// "expression" of its "predicate", else the predicate itself) and its value.
struct PiecewiseCase {
  const json::Value* condition;
  const json::Value* value;
};
// The cases of a Piecewise node in order; the first whose condition holds
// gives the value, else the node's "otherwise" (none when absent). Throws
// InvalidSemanticDocument "branch missing" when "cases" is no array or a
// case is no object with a "predicate" and an "expression".
std::vector<PiecewiseCase> piecewise_cases(const json::Object& node);
const json::Value* piecewise_otherwise(const json::Object& node);

// Whether an expression holds a branch: an IfThenElse, Select or Piecewise,
// whose conditions choose one operand, a Minimum or Maximum, or an absolute
// value (the operation or the call "abs").
bool holds_branches(const json::Value& expression);

QuorlinError unsupported_operator();
QuorlinError unresolved(std::string_view text);

}  // namespace quorlin::function::evaluation
