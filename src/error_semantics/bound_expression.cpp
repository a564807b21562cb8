#include "error_semantics/bound_expression.h"

#include <cmath>
#include <utility>

#include "digest/digest.h"
#include "ir/node.h"
#include "json/text.h"

namespace quorlin::error_semantics {

namespace {

constexpr std::string_view kOp = "op";
constexpr std::string_view kArgs = "args";
constexpr std::string_view kValue = "value";
constexpr std::size_t kIdDigits = 12;
constexpr std::string_view kIdSeparator = "-";

json::Value node(std::string_view op, json::Array args) {
  json::Object object;
  object.insert_or_assign(std::string(kArgs), std::move(args));
  object.insert_or_assign(std::string(kOp), json::Value(op));
  return object;
}

bool has_op(const json::Value& v, std::string_view op) {
  const json::Object* object = v.if_object();
  return object && ir::operation_of(*object) == op;
}

std::optional<double> finite(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  return x;
}

json::Value binary(std::string_view op, json::Value a, json::Value b) {
  json::Array args;
  args.reserve(2);
  args.push_back(std::move(a));
  args.push_back(std::move(b));
  return node(op, std::move(args));
}

// A bare number becomes a "Constant" node; anything else is kept.
json::Value as_operand(json::Value v) {
  if (const json::Number* n = v.if_number()) return constant(n->to_double());
  return v;
}

}  // namespace

json::Value number(double x) {
  if (!std::isfinite(x)) return json::Value();
  return json::Value(ir::integral_number(json::Number::from_double(x)));
}

std::optional<double> numeric(const json::Value& v) {
  if (const json::Number* n = v.if_number()) return finite(n->to_double());
  return constant_value(v);
}

json::Value constant(double x) {
  json::Object object;
  object.insert_or_assign(std::string(kOp), json::Value(kConstantOp));
  object.insert_or_assign(std::string(kValue), number(x));
  return object;
}

std::optional<double> constant_value(const json::Value& v) {
  std::optional<double> value = ir::constant_value(v);
  return value ? finite(*value) : std::nullopt;
}

json::Value add(json::Array terms) {
  json::Array operands;
  double total = 0.0;
  for (json::Value& term : terms) {
    if (term.is_null()) continue;
    if (std::optional<double> value = numeric(term)) {
      total += *value;
      continue;
    }
    if (has_op(term, kAddBoundsOp)) {
      json::Value* args = term.as_object().find(kArgs);
      if (args && args->is_array()) {
        for (json::Value& arg : args->as_array()) operands.push_back(std::move(arg));
      }
      continue;
    }
    operands.push_back(std::move(term));
  }
  // A NaN total compares unequal to 0 and is kept, as null.
  if (total != 0.0 || operands.empty()) operands.push_back(constant(total));
  if (operands.size() == 1) return std::move(operands.front());
  return node(kAddBoundsOp, std::move(operands));
}

json::Value mul(json::Value a, json::Value b) {
  a = as_operand(std::move(a));
  b = as_operand(std::move(b));
  std::optional<double> x = numeric(a);
  std::optional<double> y = numeric(b);
  if ((x && *x == 0.0) || (y && *y == 0.0)) return constant(0.0);
  if (x && *x == 1.0) return b;
  if (y && *y == 1.0) return a;
  if (x && y) return constant(*x * *y);
  return binary(kMultiplyBoundsOp, std::move(a), std::move(b));
}

json::Value divide(json::Value a, json::Value b) {
  a = as_operand(std::move(a));
  b = as_operand(std::move(b));
  std::optional<double> denominator = numeric(b);
  if (denominator && *denominator == 0.0) throw invalid(std::string(kDenominatorMayCrossZero));
  return binary(kDivideBoundsOp, std::move(a), std::move(b));
}

json::Value power(json::Value base, std::int64_t n) {
  if (n == 0) return constant(1.0);
  if (n == 1) return base;
  return binary(kPowerBoundOp, std::move(base), constant(static_cast<double>(n)));
}

QuorlinError invalid(std::string text) { return QuorlinError::invalid_semantic_document(std::move(text)); }

std::string stable_id(std::string_view prefix, const json::Value& v) {
  return stable_id_of_text(prefix, json::to_compact(v));
}

std::string stable_id_of_text(std::string_view prefix, std::string_view compact_text) {
  std::string id(prefix);
  id += kIdSeparator;
  id += sha256_hex(compact_text).substr(0, kIdDigits);
  return id;
}

}  // namespace quorlin::error_semantics
