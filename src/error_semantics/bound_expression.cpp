#include "error_semantics/bound_expression.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "digest/digest.h"
#include "interval/directed_rounding.h"
#include "ir/node.h"
#include "json/text.h"
#include "operation/kernel_operation.h"

namespace quorlin::error_semantics {

using operation::refuse;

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

// A bare number becomes a "Constant" node; anything else is kept. An integer
// keeps its exact value; a double is written as `constant` writes it.
json::Value as_operand(json::Value v) {
  const json::Number* n = v.if_number();
  if (!n) return v;
  if (!n->is_integer()) return constant(n->as_double_exact());
  json::Object object;
  object.insert_or_assign(std::string(kOp), json::Value(kConstantOp));
  object.insert_or_assign(std::string(kValue), std::move(v));
  return object;
}

const json::Number* number_of(const json::Value& v) {
  if (const json::Number* n = v.if_number()) return n;
  const json::Object* object = v.if_object();
  if (!object || ir::operation_of(*object) != kConstantOp) return nullptr;
  const json::Value* value = object->find(kValue);
  return value ? value->if_number() : nullptr;
}

// An integer's exact value as high + low, high the nearest double.
std::pair<double, double> integer_parts(const json::Number& n) {
  constexpr double kTwoTo64 = 18446744073709551616.0;
  const double high = n.to_double();
  if (n.kind() == json::NumberKind::Unsigned) {
    const std::uint64_t u = n.as_unsigned();
    // Rounded up to 2^64, which no unsigned integer reaches: 2^64 - u fits
    // (wrapping subtraction gives it exactly).
    if (high >= kTwoTo64) return {high, -static_cast<double>(std::uint64_t{0} - u)};
    const std::uint64_t h = static_cast<std::uint64_t>(high);
    return {high, u >= h ? static_cast<double>(u - h) : -static_cast<double>(h - u)};
  }
  const std::int64_t s = n.as_negative();
  const std::int64_t h = static_cast<std::int64_t>(high);  // within [-2^63, 0]
  return {high, static_cast<double>(s - h)};
}

NumericRange range_of_parts(std::pair<double, double> parts) {
  const auto [high, low] = parts;
  if (low > 0) return {high, std::nextafter(high, INFINITY)};
  if (low < 0) return {std::nextafter(high, -INFINITY), high};
  return {high, high};
}

NumericRange negated(NumericRange r) { return {-r.upper, -r.lower}; }

NumericRange sum(NumericRange a, NumericRange b) {
  return {interval::add_down(a.lower, b.lower), interval::add_up(a.upper, b.upper)};
}

NumericRange product(NumericRange a, NumericRange b) {
  const double corners[][2] = {{a.lower, b.lower}, {a.lower, b.upper}, {a.upper, b.lower}, {a.upper, b.upper}};
  NumericRange r{INFINITY, -INFINITY};
  for (const auto& c : corners) {
    r.lower = std::fmin(r.lower, interval::multiply_down(c[0], c[1]));
    r.upper = std::fmax(r.upper, interval::multiply_up(c[0], c[1]));
  }
  return r;
}

bool holds_zero(NumericRange r) { return r.lower <= 0 && r.upper >= 0; }

// 1/c for a range away from zero.
NumericRange reciprocal(NumericRange c) {
  return {interval::divide_down(1.0, c.upper), interval::divide_up(1.0, c.lower)};
}

// The range of x^n over x in r, n >= 0, by repeated squaring of magnitudes.
NumericRange integer_power(NumericRange r, std::uint64_t n) {
  const double small = holds_zero(r) ? 0.0 : std::fmin(std::fabs(r.lower), std::fabs(r.upper));
  const double large = std::fmax(std::fabs(r.lower), std::fabs(r.upper));
  double low = 1.0, high = 1.0, base_low = small, base_high = large;
  for (std::uint64_t k = n; k != 0; k >>= 1) {
    if (k & 1) {
      low = interval::multiply_down(low, base_low);
      high = interval::multiply_up(high, base_high);
    }
    if (k > 1) {
      base_low = interval::multiply_down(base_low, base_low);
      base_high = interval::multiply_up(base_high, base_high);
    }
  }
  if (n % 2 == 0 || r.lower >= 0) return {low, high};
  // An odd power keeps signs: over a range below zero it is the mirror image;
  // over one holding zero it runs from -large^n to large^n.
  if (r.upper <= 0) return {-high, -low};
  const double negative_end = integer_power({0.0, -r.lower}, n).upper;
  return {-negative_end, high};
}

// An exact integer exponent's sign and magnitude; nothing for a fraction or
// a magnitude of 2^64 or more.
std::optional<std::pair<bool, std::uint64_t>> integer_exponent(const json::Value& v) {
  constexpr double kTwoTo64 = 18446744073709551616.0;
  std::optional<std::pair<double, double>> parts = exact_parts(v);
  if (!parts || std::trunc(parts->first) != parts->first || std::fabs(parts->first) >= kTwoTo64) {
    return std::nullopt;
  }
  const bool negative = parts->first < 0;
  const double high = std::fabs(parts->first);
  const double low = negative ? -parts->second : parts->second;
  // Unsigned arithmetic wraps, so adding a negative low part subtracts it.
  return std::pair<bool, std::uint64_t>{
      negative, static_cast<std::uint64_t>(high) + static_cast<std::uint64_t>(static_cast<std::int64_t>(low))};
}

bool finite_range(NumericRange r) { return std::isfinite(r.lower) && std::isfinite(r.upper); }

// What reading a bound expression as numbers gives: its range when numbers
// alone make it (ends past binary64 kept infinite), and whether some part
// made of numbers alone has no finite range.
struct Reading {
  std::optional<NumericRange> range;
  bool unenclosed = false;
};

// A part made of numbers alone that computed to `r`; a NaN end has no range.
Reading computed(NumericRange r) {
  if (std::isnan(r.lower) || std::isnan(r.upper)) return {std::nullopt, true};
  return {r, !finite_range(r)};
}

// A part made of numbers alone that divides by a range holding 0.
constexpr Reading kNoReciprocal{std::nullopt, true};

Reading read_numbers(const json::Value& v) {
  if (std::optional<NumericRange> r = numeric_range(v)) return {r, false};
  const json::Object* object = v.if_object();
  if (!object) return {};
  const std::string_view op = ir::operation_of(*object);
  if (op == kConstantOp) {
    // A fold that overflowed leaves a null value.
    const json::Value* value = object->find(kValue);
    return {std::nullopt, !value || value->is_null()};
  }
  const json::Value* args_member = object->find(kArgs);
  const json::Array* args = args_member ? args_member->if_array() : nullptr;
  if (!args) return {};
  std::vector<NumericRange> operands;
  operands.reserve(args->size());
  bool unenclosed = false;
  bool numbers_alone = true;
  for (const json::Value& a : *args) {
    Reading r = read_numbers(a);
    unenclosed = unenclosed || r.unenclosed;
    numbers_alone = numbers_alone && r.range.has_value();
    if (r.range) operands.push_back(*r.range);
  }
  const bool evaluable = op == kAddBoundsOp || op == kMultiplyBoundsOp || op == kDivideBoundsOp ||
                         op == kMaxBoundsOp || op == kNegateOp || op == kPowerBoundOp;
  if (!evaluable || !numbers_alone) return {std::nullopt, unenclosed};
  Reading result;
  if (op == kPowerBoundOp) {
    std::optional<std::pair<bool, std::uint64_t>> exponent =
        operands.size() == 2 ? integer_exponent((*args)[1]) : std::nullopt;
    if (!exponent) return {std::nullopt, unenclosed};
    NumericRange r = integer_power(operands[0], exponent->second);
    if (!exponent->first) {
      result = computed(r);
    } else {
      result = holds_zero(r) ? kNoReciprocal : computed(reciprocal(r));
    }
  } else if (op == kAddBoundsOp) {
    NumericRange total{0, 0};
    for (const NumericRange& r : operands) total = sum(total, r);
    result = computed(total);
  } else if (op == kMultiplyBoundsOp && operands.size() == 2) {
    result = computed(product(operands[0], operands[1]));
  } else if (op == kDivideBoundsOp && operands.size() == 2) {
    result = holds_zero(operands[1]) ? kNoReciprocal : computed(product(operands[0], reciprocal(operands[1])));
  } else if (op == kMaxBoundsOp && !operands.empty()) {
    NumericRange largest = operands.front();
    for (const NumericRange& r : operands) {
      largest = {std::fmax(largest.lower, r.lower), std::fmax(largest.upper, r.upper)};
    }
    result = computed(largest);
  } else if (op == kNegateOp && operands.size() == 1) {
    result = computed(negated(operands.front()));
  }
  result.unenclosed = result.unenclosed || unenclosed;
  return result;
}

}  // namespace

json::Value number(double x) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!std::isfinite(x)) return json::Value();
  // An integer at or beyond 2^63 would saturate below the value; -2^63 is
  // the one such value a signed integer holds.
  if (std::fabs(x) >= kTwoTo63 && x != -kTwoTo63) return json::Value(x);
  return json::Value(ir::integral_number(json::Number::from_double(x)));
}

std::optional<double> numeric(const json::Value& v) {
  if (const json::Number* n = v.if_number()) return finite(n->to_double());
  return constant_value(v);
}

std::optional<NumericRange> numeric_range(const json::Value& v) {
  std::optional<std::pair<double, double>> parts = exact_parts(v);
  if (!parts) return std::nullopt;
  return range_of_parts(*parts);
}

std::optional<std::pair<double, double>> exact_parts(const json::Value& v) {
  const json::Number* n = number_of(v);
  if (!n) return std::nullopt;
  if (!n->is_integer()) {
    const double x = n->as_double_exact();
    if (!std::isfinite(x)) return std::nullopt;
    return std::pair<double, double>{x, 0.0};
  }
  return integer_parts(*n);
}

std::optional<NumericRange> evaluate(const json::Value& v) { return read_numbers(v).range; }

bool holds_unenclosed_part(const json::Value& v) { return read_numbers(v).unenclosed; }

bool is_magnitude(const json::Value& v) {
  if (!v.is_number()) {
    const json::Object* object = v.if_object();
    const json::Value* op = object ? object->find(kOp) : nullptr;
    if (!op || !op->is_string()) return false;
  }
  return !is_negative(v);
}

bool is_negative(const json::Value& v) {
  std::optional<NumericRange> r = evaluate(v);
  return r && r->lower < 0;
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

json::Value add(json::Array terms, Rounding rounding) {
  json::Array operands;
  double total = 0.0;
  for (json::Value& term : terms) {
    if (term.is_null()) continue;
    if (std::optional<NumericRange> value = numeric_range(term)) {
      total = rounding == Rounding::Upward ? interval::add_up(total, value->upper)
                                           : interval::add_down(total, value->lower);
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

json::Value mul(json::Value a, json::Value b, Rounding rounding) {
  a = as_operand(std::move(a));
  b = as_operand(std::move(b));
  std::optional<NumericRange> x = numeric_range(a);
  std::optional<NumericRange> y = numeric_range(b);
  if ((x && x->exactly(0.0)) || (y && y->exactly(0.0))) return constant(0.0);
  if (x && x->exactly(1.0)) return b;
  if (y && y->exactly(1.0)) return a;
  if (x && y) {
    NumericRange p = product(*x, *y);
    return constant(rounding == Rounding::Upward ? p.upper : p.lower);
  }
  return binary(kMultiplyBoundsOp, std::move(a), std::move(b));
}

json::Value divide(json::Value a, json::Value b) {
  a = as_operand(std::move(a));
  b = as_operand(std::move(b));
  std::optional<NumericRange> denominator = numeric_range(b);
  if (denominator && denominator->exactly(0.0)) refuse(kDenominatorMayCrossZero);
  return binary(kDivideBoundsOp, std::move(a), std::move(b));
}

json::Value power(json::Value base, std::int64_t n) {
  if (n == 0) return constant(1.0);
  if (n == 1) return base;
  json::Object exponent;
  exponent.insert_or_assign(std::string(kOp), json::Value(kConstantOp));
  exponent.insert_or_assign(std::string(kValue), json::Value(static_cast<long long>(n)));
  return binary(kPowerBoundOp, std::move(base), std::move(exponent));
}

double reciprocal_away_from_zero(NumericRange c) {
  NumericRange r = reciprocal(c);
  return c.lower > 0 ? r.upper : r.lower;
}

double magnitude_upward(NumericRange r) { return std::fmax(std::fabs(r.lower), std::fabs(r.upper)); }

double magnitude_downward(NumericRange r) {
  return holds_zero(r) ? 0.0 : std::fmin(std::fabs(r.lower), std::fabs(r.upper));
}

std::string stable_id(std::string_view prefix, const json::Value& v) {
  return stable_id_of_text(prefix, json::to_compact(v));
}

std::string stable_id_of_text(std::string_view prefix, std::string_view compact_text) {
  std::string id(prefix);
  id += kIdSeparator;
  id += digest::sha256_hex(compact_text).substr(0, kIdDigits);
  return id;
}

}  // namespace quorlin::error_semantics
