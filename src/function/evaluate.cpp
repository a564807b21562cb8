#include "function/evaluate.h"

#include <math.h>  // lgamma_r

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.h"
#include "function/function.h"
#include "function/operations.h"
#include "ir/node.h"
#include "ir/vocabulary.h"
#include "json/limits.h"
#include "operation/kernel_operation.h"

namespace quorlin::function {

using operation::refuse;

namespace {

namespace member = ir::member;
using evaluation::Comparison;
using evaluation::Operation;
using evaluation::unresolved;

// Failure texts.
constexpr std::string_view kVariableValueMissing = "variable value missing";
constexpr std::string_view kNamedVariableValueMissing = "variable value missing: ";
constexpr std::string_view kDivisionByZero = "division by zero";
constexpr std::string_view kPowerOutsideDomain = "power outside real domain";
constexpr std::string_view kSqrtOutsideDomain = "sqrt outside real domain";
constexpr std::string_view kLogOutsideDomain = "log outside real domain";
constexpr std::string_view kLog1pOutsideDomain = "log1p outside real domain";
constexpr std::string_view kGammaOutsideDomain = "gamma outside real domain";
constexpr std::string_view kLgammaOutsideDomain = "lgamma outside real domain";
constexpr std::string_view kAsinOutsideDomain = "asin outside real domain";
constexpr std::string_view kAcosOutsideDomain = "acos outside real domain";
constexpr std::string_view kAcoshOutsideDomain = "acosh outside real domain";
constexpr std::string_view kAtanhOutsideDomain = "atanh outside real domain";
constexpr std::string_view kFactorialOutsideDomain = "factorial of other than a whole number";
constexpr std::string_view kFactorialOverflow = "factorial beyond the doubles";
constexpr std::string_view kShapeMismatch = "shape mismatch";
constexpr std::string_view kNumericOperandRequired = "numeric operand required";
constexpr std::string_view kScalarComparisonRequired = "scalar comparison required";
constexpr std::string_view kUnknownComparison = "unknown comparison";
constexpr std::string_view kBooleanConditionRequired = "boolean condition required";
constexpr std::string_view kConstantValueMissing = "constant value missing";
constexpr std::string_view kValueTooDeep = "value nests deeper than 127 levels";
static_assert(json::kMaxDepth == 127, "the depth named in the failure text");

constexpr std::string_view kEvaluation = "evaluation";

QuorlinError unsupported() { return evaluation::unsupported_operator(); }

// The poles of the gamma function: the integers not above zero, -0.0
// included.
bool is_gamma_pole(double x) { return x <= 0.0 && std::trunc(x) == x; }

// log|Γ(x)|. The C library's lgamma writes the sign of Γ(x) into the global
// signgam; the reentrant lgamma_r hands it back instead.
double log_abs_gamma(double x) {
  int sign = 0;
  return ::lgamma_r(x, &sign);
}

// Arithmetic results are doubles; infinities and NaN have no JSON number and
// become null.
json::Value number_or_null(double result) {
  if (!std::isfinite(result)) return json::Value();
  return json::Value(json::Number::from_double(result));
}

double one_operand_arithmetic(Operation operation, double x) {
  switch (operation) {
    case Operation::Negate: return -x;
    case Operation::Abs: return std::fabs(x);
    case Operation::Sqrt:
      // -0.0 compares equal to zero and passes, giving -0.0.
      if (!(x >= 0.0)) throw unresolved(kSqrtOutsideDomain);
      return std::sqrt(x);
    case Operation::Log:
      if (!(x > 0.0)) throw unresolved(kLogOutsideDomain);
      return std::log(x);
    case Operation::Exp: return std::exp(x);
    case Operation::Sin: return std::sin(x);
    case Operation::Cos: return std::cos(x);
    case Operation::Tan: return std::tan(x);
    case Operation::Sinh: return std::sinh(x);
    case Operation::Cosh: return std::cosh(x);
    case Operation::Tanh: return std::tanh(x);
    case Operation::Floor: return std::floor(x);
    case Operation::Ceil: return std::ceil(x);
    case Operation::Log1p:
      if (!(x > -1.0)) throw unresolved(kLog1pOutsideDomain);
      return std::log1p(x);
    case Operation::Expm1: return std::expm1(x);
    case Operation::Erf: return std::erf(x);
    case Operation::Erfc: return std::erfc(x);
    case Operation::Gamma:
      if (is_gamma_pole(x)) throw unresolved(kGammaOutsideDomain);
      return std::tgamma(x);
    case Operation::LogGamma:
      if (is_gamma_pole(x)) throw unresolved(kLgammaOutsideDomain);
      return log_abs_gamma(x);
    case Operation::Asin:
      if (!(std::fabs(x) <= 1.0)) throw unresolved(kAsinOutsideDomain);
      return std::asin(x);
    case Operation::Acos:
      if (!(std::fabs(x) <= 1.0)) throw unresolved(kAcosOutsideDomain);
      return std::acos(x);
    case Operation::Atan: return std::atan(x);
    case Operation::Asinh: return std::asinh(x);
    case Operation::Acosh:
      if (!(x >= 1.0)) throw unresolved(kAcoshOutsideDomain);
      return std::acosh(x);
    case Operation::Atanh:
      // Python's math.atanh raises at -1 and 1 as well.
      if (!(std::fabs(x) < 1.0)) throw unresolved(kAtanhOutsideDomain);
      return std::atanh(x);
    case Operation::Cbrt: return std::cbrt(x);
    case Operation::Factorial: {
      // Python's math.factorial takes whole numbers not below zero only.
      if (!(x >= 0.0) || std::trunc(x) != x) throw unresolved(kFactorialOutsideDomain);
      const double result = std::round(std::tgamma(x + 1.0));
      if (!std::isfinite(result)) throw unresolved(kFactorialOverflow);
      return result;
    }
    default: throw unsupported();
  }
}

double two_operand_arithmetic(Operation operation, double x, double y) {
  switch (operation) {
    case Operation::Add: return x + y;
    case Operation::Subtract: return x - y;
    case Operation::Multiply: return x * y;
    case Operation::Divide:
      if (y == 0.0) throw unresolved(kDivisionByZero);
      return x / y;
    case Operation::Power: {
      double result = std::pow(x, y);
      // Negative bases with fractional exponents, zero to a negative power and
      // overflow have no real double value.
      if (!std::isfinite(result)) throw unresolved(kPowerOutsideDomain);
      return result;
    }
    // Operands that compare equal give the right one, so the sign of a zero
    // comes from the right operand.
    case Operation::Minimum: return x < y ? x : y;
    case Operation::Maximum: return x > y ? x : y;
    // atan2(y, x), as Python's math.atan2 has it (0 at the origin).
    case Operation::Atan2: return std::atan2(x, y);
    default: throw unsupported();
  }
}

// Applies a one-operand operation to a value the caller owns, elementwise over
// nested arrays, replacing each number by its result (paid for like a new
// value, so chains of operations on a large array stay within the budget).
void apply_one_operand(Operation operation, json::Value& value, json::ResultBudget& budget) {
  if (value.is_array()) {
    for (json::Value& element : value.as_array()) apply_one_operand(operation, element, budget);
    return;
  }
  const json::Number* number = value.if_number();
  if (!number) refuse(kNumericOperandRequired);
  budget.spend(1);
  value = number_or_null(one_operand_arithmetic(operation, number->to_double()));
}

// Applies a two-operand operation elementwise. Arrays pair position by
// position; a non-array operand meets every element of an array operand. The
// operands are only read, so a large non-array operand is never copied, and
// the result has at most as many elements as the operands together.
json::Value apply_two_operand(Operation operation, const json::Value& left, const json::Value& right,
                              json::ResultBudget& budget) {
  budget.spend(1);
  const json::Array* left_array = left.if_array();
  const json::Array* right_array = right.if_array();
  if (left_array || right_array) {
    if (left_array && right_array && left_array->size() != right_array->size()) {
      throw unresolved(kShapeMismatch);
    }
    std::size_t size = left_array ? left_array->size() : right_array->size();
    json::Array result;
    result.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
      const json::Value& x = left_array ? (*left_array)[i] : left;
      const json::Value& y = right_array ? (*right_array)[i] : right;
      result.push_back(apply_two_operand(operation, x, y, budget));
    }
    return result;
  }
  const json::Number* x = left.if_number();
  if (!x) refuse(kNumericOperandRequired);
  const json::Number* y = right.if_number();
  if (!y) refuse(kNumericOperandRequired);
  return number_or_null(two_operand_arithmetic(operation, x->to_double(), y->to_double()));
}

bool compare(Comparison comparison, double x, double y) {
  switch (comparison) {
    case Comparison::Equal: return x == y;
    case Comparison::NotEqual: return x != y;
    case Comparison::LessThan: return x < y;
    case Comparison::LessEqual: return x <= y;
    case Comparison::GreaterThan: return x > y;
    case Comparison::GreaterEqual: return x >= y;
  }
  return false;
}

class Evaluator {
 public:
  explicit Evaluator(const json::Object& environment) : environment_(environment) {}

  // Every value the evaluation builds is paid for from one budget, a
  // variable's value in full at each reference: an array value used at many
  // places is copied at each.
  json::Value evaluate(const json::Value& value) {
    switch (value.kind()) {
      case json::Kind::Boolean:
      case json::Kind::Number: budget_.spend(1); return value;
      case json::Kind::Array: {
        budget_.spend(1);
        const json::Array& elements = value.as_array();
        json::Array result;
        result.reserve(elements.size());
        for (const json::Value& element : elements) result.push_back(evaluate(element));
        return result;
      }
      case json::Kind::Object: break;
      default: throw unsupported();
    }
    const json::Object& node = value.as_object();
    std::optional<Operation> operation = evaluation::operation_named(ir::operation_of(node));
    if (!operation) throw unsupported();
    return evaluate_node(node, *operation);
  }

 private:
  json::Value evaluate_node(const json::Object& node, Operation operation) {
    if (evaluation::is_two_operand(operation)) {
      const json::Array& operands = evaluation::exact_operands(node, 2);
      json::Value left = evaluate(operands[0]);
      json::Value right = evaluate(operands[1]);
      return apply_two_operand(operation, left, right, budget_);
    }
    if (operation == Operation::Negate) {
      json::Value operand = evaluate(evaluation::exact_operands(node, 1)[0]);
      apply_one_operand(operation, operand, budget_);
      return operand;
    }
    if (evaluation::is_named_function(operation)) {
      json::Value operand = evaluate(evaluation::function_operand(node));
      apply_one_operand(operation, operand, budget_);
      return operand;
    }
    switch (operation) {
      case Operation::Constant: {
        const json::Value* constant = node.find(member::value);
        if (!constant) refuse(kConstantValueMissing);
        budget_.spend_on_copy(*constant);
        return *constant;
      }
      case Operation::FreeVariable: {
        const json::Value* name = node.find(member::name);
        const json::Value* bound =
            name && name->is_string() ? environment_.find(name->as_string()) : nullptr;
        if (!bound) throw unresolved(kVariableValueMissing);
        budget_.spend_on_copy(*bound);
        return *bound;
      }
      case Operation::Compare: return evaluate_compare(node);
      case Operation::Select:
      case Operation::IfThenElse: return evaluate_conditional(node);
      case Operation::FunctionCall: {
        // The node itself is evaluated as the named function: its "args" or
        // "argument" are read in place rather than from a rewritten copy.
        const json::Value* name = node.find(member::name);
        std::optional<Operation> named =
            name && name->is_string() ? evaluation::callable_function(name->as_string()) : std::nullopt;
        if (!named) throw unsupported();
        return evaluate_node(node, *named);
      }
      default: throw unsupported();
    }
  }

  double scalar_operand(const json::Value& operand) {
    json::Value value = evaluate(operand);
    const json::Number* number = value.if_number();
    if (!number) refuse(kScalarComparisonRequired);
    return number->to_double();
  }

  json::Value evaluate_compare(const json::Object& node) {
    const json::Array& operands = evaluation::exact_operands(node, 2);
    double x = scalar_operand(operands[0]);
    double y = scalar_operand(operands[1]);
    const json::Value* word = node.find(member::comparison);
    std::optional<Comparison> comparison =
        word && word->is_string() ? evaluation::comparison_named(word->as_string()) : std::nullopt;
    if (!comparison) refuse(kUnknownComparison);
    return compare(*comparison, x, y);
  }

  // Only the chosen branch is evaluated, so a failure in the other one is
  // never raised.
  json::Value evaluate_conditional(const json::Object& node) {
    json::Value decided = evaluate(evaluation::condition_of(node));
    if (!decided.is_bool()) refuse(kBooleanConditionRequired);
    return evaluate(evaluation::branch_of(node, decided.as_bool()));
  }

  const json::Object& environment_;
  json::ResultBudget budget_{kEvaluation};
};

}  // namespace

json::Value evaluate_value(const json::Value& expression, const json::Object& environment) {
  json::Value result = Evaluator(environment).evaluate(expression);
  // Arrays written in the expression around a variable's array value nest
  // deeper than either; such a result could not be read back. The recursion
  // that built it is bounded by the two depths together.
  if (json::nesting_depth(result) > json::kMaxDepth) throw unresolved(kValueTooDeep);
  return result;
}

json::Value MathematicalFunction::evaluate_json(const json::Object& bindings) const {
  json::Object environment = parameters;
  for (const json::Member& binding : bindings) environment.insert_or_assign(binding.key, binding.value);
  for (const std::string& name : variables) {
    if (!environment.contains(name)) {
      throw unresolved(std::string(kNamedVariableValueMissing) + name);
    }
  }
  return evaluate_value(expression, environment);
}

}  // namespace quorlin::function
