#include "legacy_math_semantics/range_propagation.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "interval/directed_rounding.h"
#include "ir/vocabulary.h"
#include "operation/kernel_operation.h"

namespace quorlin::legacy_math_semantics {

using operation::string_member_or;

namespace {

constexpr std::string_view kSumName = "sum";
constexpr std::string_view kSquareName = "square";
constexpr std::string_view kRangeFact = "range";

bool has_text_op(const json::Value& node) {
  return node.is_object() && node.as_object().find_string(ir::member::op) != nullptr;
}

// The sum of the operands' ranges, or none when there are no operands or one
// of them has no range with two numeric bounds. The sums are rounded outward
// (the lower one down, the upper one up), so the range holds every exact sum
// of values within the operands' ranges; with the table's integer bounds every
// partial sum is exact and the rounding never moves a bound.
std::optional<NumericRange> sum_of_operands(const json::Value& node);

// The range of a node used as an operand of an addition, when both of its
// bounds are numbers: a call of sin or cos, or an addition of such terms
// whose sums stay finite. Nothing else propagates to numeric bounds.
std::optional<NumericRange> numeric_range(const json::Value& node) {
  const std::string_view op = string_member_or(node, ir::member::op);
  if (op == ir::op::FunctionCall) {
    return numeric_range_of_function(string_member_or(node, ir::member::name));
  }
  if (op == ir::op::Add) {
    const std::optional<NumericRange> sum = sum_of_operands(node);
    // A bound written as null is no number to add further up.
    if (sum && std::isfinite(sum->lower) && std::isfinite(sum->upper)) return sum;
  }
  return std::nullopt;
}

std::optional<NumericRange> sum_of_operands(const json::Value& node) {
  const json::Value* args = node.get(ir::member::args);
  const json::Array* operands = args ? args->if_array() : nullptr;
  if (!operands || operands->empty()) return std::nullopt;
  NumericRange sum{-0.0, -0.0};
  for (const json::Value& operand : *operands) {
    const std::optional<NumericRange> range = numeric_range(operand);
    if (!range) return std::nullopt;
    sum.lower = interval::add_down(sum.lower, range->lower);
    sum.upper = interval::add_up(sum.upper, range->upper);
  }
  return sum;
}

json::Value bound(double value) { return std::isfinite(value) ? json::Value(value) : json::Value(); }

FunctionContract sum_contract(const NumericRange& range) {
  FunctionContract contract;
  contract.name = kSumName;
  contract.certified_range = CertifiedRange{Evidence::Derived, bound(range.lower), std::nullopt, bound(range.upper)};
  contract.evidence.emplace(kRangeFact, Evidence::Derived);
  return contract;
}

FunctionContract square_contract() {
  FunctionContract contract;
  contract.name = kSquareName;
  contract.domain = domain(kReal, {});
  contract.codomain = domain(kNonnegativeReal, {});
  contract.certified_range =
      CertifiedRange{Evidence::Derived, json::Value(0), std::nullopt, json::Value(kPlusInfinity)};
  contract.properties.emplace("nonnegative", true);
  contract.evidence.emplace(kRangeFact, Evidence::Derived);
  return contract;
}

// Only the integer 2: the floating-point 2.0 is another value.
bool is_square(const json::Value& node) {
  const json::Value* args = node.get(ir::member::args);
  const json::Array* operands = args ? args->if_array() : nullptr;
  if (!operands || operands->size() < 2) return false;
  const json::Value* exponent = (*operands)[1].get(ir::member::value);
  const json::Number* number = exponent ? exponent->if_number() : nullptr;
  return number && number->kind() == json::NumberKind::Unsigned && number->as_unsigned() == 2;
}

}  // namespace

FunctionContract propagate(const json::Value& node) {
  if (!has_text_op(node)) return unresolved("");
  const std::string_view op = string_member_or(node, ir::member::op);
  if (op == ir::op::FunctionCall) {
    return properties(string_member_or(node, ir::member::name));
  }
  if (op == ir::op::Add) {
    const std::optional<NumericRange> sum = sum_of_operands(node);
    return sum ? sum_contract(*sum) : unresolved(op);
  }
  if (op == ir::op::Power) return is_square(node) ? square_contract() : unresolved(op);
  return unresolved(op);
}

}  // namespace quorlin::legacy_math_semantics
