#include "error_semantics/error_budget.h"

#include <cmath>
#include <string>

#include "error_semantics/bound_expression.h"

namespace quorlin::error_semantics {

namespace {

// The bound's magnitude, an integer binary64 cannot hold rounded away from
// zero, so a bound is never read as smaller than it is. The exact error is
// read as composition reads a bound expression; one with a part no finite
// number encloses, or one above the bound's own expression (which then bounds
// nothing), is read as unbounded, so no tolerance holds it.
std::optional<double> bound_value(const ErrorBound& bound) {
  if (bound.exact_value) {
    if (holds_unenclosed_part(*bound.exact_value)) return INFINITY;
    if (std::optional<NumericRange> exact = evaluate(*bound.exact_value)) {
      std::optional<NumericRange> expression = bound.expression ? evaluate(*bound.expression) : std::nullopt;
      if (expression && magnitude_downward(*exact) > magnitude_upward(*expression)) return INFINITY;
      return magnitude_upward(*exact);
    }
  }
  if (bound.expression) {
    if (std::optional<NumericRange> value = numeric_range(*bound.expression)) return magnitude_upward(*value);
  }
  return std::nullopt;
}

}  // namespace

json::Value evaluate_error_budget(const ErrorBound& known_bound, std::optional<TotalErrorBoundStatus> total_status,
                                  std::optional<double> absolute_tolerance) {
  std::optional<double> value = bound_value(known_bound);
  ToleranceStatus bound_status = ToleranceStatus::ToleranceNotSpecified;
  if (absolute_tolerance && value) {
    bound_status = *value <= *absolute_tolerance ? ToleranceStatus::KnownBoundWithinTolerance
                                                 : ToleranceStatus::KnownBoundExceedsTolerance;
  }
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
