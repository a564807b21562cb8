/*
 * Answers an interval request in one pass: decode both operands, look the operator up by name,
 * compute the ends with directed rounding, and wrap the outcome as a JSON object. A division whose
 * divisor spans zero is a normal answer with a diagnostic, while an unknown operator is thrown as
 * an error. The arithmetic is separate from the JSON handling, so it can be called with plain
 * intervals.
 */
#include "interval/interval.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "error/error.h"
#include "interval/directed_rounding.h"
#include "operation/kernel_operation.h"

namespace quorlin::interval {

namespace {

constexpr std::string_view kUnknownOperator = "unknown interval operator";
constexpr std::string_view kEnclosed = "ENCLOSED";
constexpr std::string_view kUnresolved = "UNRESOLVED";
constexpr std::string_view kDivisorContainsZero = "DIVISOR_CONTAINS_ZERO";

// Result members.
constexpr std::string_view kInterval = "interval";
constexpr std::string_view kDiagnostic = "diagnostic";
constexpr std::string_view kStatus = "status";

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct OperatorName {
  std::string_view name;
  IntervalOperator op;
};

// A new operator needs a row here and a case in `apply_interval_operator`. With the row alone, the
// switch falls through to no value, which `interval` would report as a divisor containing zero.
constexpr std::array<OperatorName, 4> kOperatorNames = {{
    {"ADD", IntervalOperator::Add},
    {"SUBTRACT", IntervalOperator::Subtract},
    {"MULTIPLY", IntervalOperator::Multiply},
    {"DIVIDE", IntervalOperator::Divide},
}};

using Rounded = double (*)(double, double);

struct Operands {
  double x;
  double y;
};

// The smallest of the rounded-down candidates and the largest of the
// rounded-up ones, each folded in order with a strict comparison.
analysis::Interval fold(const std::array<Operands, 4>& candidates, Rounded down, Rounded up) {
  // Starting from the reversed infinities lets any finite candidate replace both ends. If every
  // candidate is NaN, this reversed pair is what comes out.
  analysis::Interval result{kInfinity, -kInfinity};
  for (const Operands& candidate : candidates) {
    double low = down(candidate.x, candidate.y);
    if (low < result.lower) result.lower = low;
  }
  for (const Operands& candidate : candidates) {
    double high = up(candidate.x, candidate.y);
    if (high > result.upper) result.upper = high;
  }
  return result;
}

json::Value status_result(std::string_view key, json::Value value, std::string_view status) {
  json::Object result;
  result.insert_or_assign(std::string(key), std::move(value));
  result.insert_or_assign(std::string(kStatus), std::string(status));
  return result;
}

}  // namespace

std::optional<IntervalOperator> interval_operator(std::string_view name) {
  for (const OperatorName& entry : kOperatorNames) {
    if (entry.name == name) return entry.op;
  }
  return std::nullopt;
}

std::optional<analysis::Interval> apply_interval_operator(IntervalOperator op, const analysis::Interval& left,
                                                          const analysis::Interval& right) {
  const double a = left.lower, b = left.upper, c = right.lower, d = right.upper;
  switch (op) {
    case IntervalOperator::Add: return analysis::Interval{add_down(a, c), add_up(b, d)};
    // The lower end subtracts the largest right value and the upper end the smallest: [1, 2] - [3,
    // 5] gives 1 - 5 = -4 and 2 - 3 = -1. Negating an end is exact, so each end is rounded once.
    case IntervalOperator::Subtract: return analysis::Interval{add_down(a, -d), add_up(b, -c)};
    case IntervalOperator::Multiply:
      // Signs decide which corner is extreme, so all four are tried: [-2, 3] times [-5, 4] gives
      // 10, -8, -15 and 12, hence [-15, 12].
      return fold({{{a, c}, {a, d}, {b, c}, {b, d}}}, &multiply_down, &multiply_up);
    case IntervalOperator::Divide:
      // Zero lies between the divisor's ends whichever order they come in: a
      // reversed [1, -1] holds it as much as [-1, 1] does.
      if (std::min(c, d) <= 0 && std::max(c, d) >= 0) return std::nullopt;
      // For [1, 2] / [4, 8] the candidates are 0.125, 0.25, 0.25 and 0.5, so the result is [0.125,
      // 0.5].
      return fold({{{a, d}, {a, c}, {b, d}, {b, c}}}, &divide_down, &divide_up);
  }
  return std::nullopt;
}

json::Value interval(const json::Value& request) {
  auto left = operation::decode<analysis::Interval>(operation::required(request, "left"));
  auto right = operation::decode<analysis::Interval>(operation::required(request, "right"));
  const json::Value& name = operation::required(request, "operator");
  // An operator that is not a string is treated like an unknown name and ends in the same error.
  std::optional<IntervalOperator> op = name.is_string() ? interval_operator(name.as_string()) : std::nullopt;
  if (!op) throw QuorlinError::invalid_semantic_document(std::string(kUnknownOperator));

  std::optional<analysis::Interval> result = apply_interval_operator(*op, left, right);
  // Every operator in the name table has its case, so only a division can come back without a
  // value, and one fixed diagnostic is enough.
  if (!result) return status_result(kDiagnostic, std::string(kDivisorContainsZero), kUnresolved);
  return status_result(kInterval, analysis::to_json(*result), kEnclosed);
}

}  // namespace quorlin::interval
