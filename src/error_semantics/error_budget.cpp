/*
 * Reduces a bound to one double, compares it with an optional absolute tolerance and writes the
 * verdicts as a JSON object. evaluate_error_budget passes the result of known_bound_value to
 * error_budget, which also accepts a value from its caller. An unknown size travels as none and
 * leaves the tolerance unspecified, while infinity exceeds any finite tolerance.
 */
#include "error_semantics/error_budget.h"

#include <cmath>
#include <string>

#include "error_semantics/bound_expression.h"

namespace quorlin::error_semantics {

std::optional<double> known_bound_value(const ErrorBound& bound) {
  if (const json::Value* stated = bound.stated_exact_value()) {
    const ExactReading exact = read_exact_value(*stated);
    // Tested before the range, since a none here would be reported as an unspecified tolerance
    // instead of an exceeded one.
    if (exact.unenclosed) return INFINITY;
    if (!exact.range) return std::nullopt;
    std::optional<NumericRange> expression = bound.expression ? evaluate(*bound.expression) : std::nullopt;
    // The exact side is taken low and the expression side high, so rounding alone does not make
    // the two disagree. Exact 0.5 against expression 0.25 gives infinity; exact 0.25 against 0.5
    // gives 0.25.
    if (expression && magnitude_downward(*exact.range) > magnitude_upward(*expression)) return INFINITY;
    return magnitude_upward(*exact.range);
  }
  if (bound.expression) {
    if (std::optional<NumericRange> value = numeric_range(*bound.expression)) return magnitude_upward(*value);
  }
  return std::nullopt;
}

json::Value error_budget(const ErrorBound& known_bound, std::optional<double> value,
                         std::optional<TotalErrorBoundStatus> total_status, std::optional<double> absolute_tolerance) {
  ToleranceStatus bound_status = ToleranceStatus::ToleranceNotSpecified;
  if (absolute_tolerance && value) {
    // A value equal to the tolerance is within it; a NaN on either side compares false and so
    // counts as exceeding.
    bound_status = *value <= *absolute_tolerance ? ToleranceStatus::KnownBoundWithinTolerance
                                                 : ToleranceStatus::KnownBoundExceedsTolerance;
  }
  // An empty total_status compares unequal to Verified, so it can prove nothing.
  bool proven =
      total_status == TotalErrorBoundStatus::Verified && bound_status == ToleranceStatus::KnownBoundWithinTolerance;
  return json::Object{
      {"absolute_tolerance", absolute_tolerance ? json::Value(*absolute_tolerance) : json::Value()},
      {"known_bound", known_bound.expression ? *known_bound.expression : json::Value()},
      {"known_bound_status", json::Codec<ToleranceStatus>::to_value(bound_status)},
      {"total_tolerance_status", json::Codec<ToleranceStatus>::to_value(
                                     proven ? ToleranceStatus::TotalToleranceProven
                                            : ToleranceStatus::TotalToleranceNotProven)},
  };
}

json::Value evaluate_error_budget(const ErrorBound& known_bound, std::optional<TotalErrorBoundStatus> total_status,
                                  std::optional<double> absolute_tolerance) {
  return error_budget(known_bound, known_bound_value(known_bound), total_status, absolute_tolerance);
}

}  // namespace quorlin::error_semantics

namespace quorlin::json {

EnumSchema<error_semantics::ToleranceStatus> Codec<error_semantics::ToleranceStatus>::describe() {
  using S = error_semantics::ToleranceStatus;
  return {
      {S::TotalToleranceProven, "TOTAL_TOLERANCE_PROVEN"},
      {S::TotalToleranceNotProven, "TOTAL_TOLERANCE_NOT_PROVEN"},
      {S::KnownBoundWithinTolerance, "KNOWN_BOUND_WITHIN_TOLERANCE"},
      {S::KnownBoundExceedsTolerance, "KNOWN_BOUND_EXCEEDS_TOLERANCE"},
      {S::ToleranceNotSpecified, "TOLERANCE_NOT_SPECIFIED"},
  };
}

}  // namespace quorlin::json
