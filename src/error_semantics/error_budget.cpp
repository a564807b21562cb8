#include "error_semantics/error_budget.h"

#include <cmath>
#include <string>

#include "error_semantics/bound_expression.h"

namespace quorlin::error_semantics {

namespace {

constexpr std::string_view kWithinTolerance = "KNOWN_BOUND_WITHIN_TOLERANCE";
constexpr std::string_view kExceedsTolerance = "KNOWN_BOUND_EXCEEDS_TOLERANCE";
constexpr std::string_view kToleranceNotSpecified = "TOLERANCE_NOT_SPECIFIED";
constexpr std::string_view kTotalToleranceProven = "TOTAL_TOLERANCE_PROVEN";
constexpr std::string_view kTotalToleranceNotProven = "TOTAL_TOLERANCE_NOT_PROVEN";

// The bound's magnitude, an integer binary64 cannot hold rounded away from
// zero, so a bound is never read as smaller than it is.
std::optional<double> bound_value(const ErrorBound& bound) {
  if (bound.exact_value) {
    if (std::optional<NumericRange> value = numeric_range(*bound.exact_value)) return magnitude_upward(*value);
  }
  if (bound.expression) {
    if (std::optional<NumericRange> value = numeric_range(*bound.expression)) return magnitude_upward(*value);
  }
  return std::nullopt;
}

}  // namespace

json::Value evaluate_error_budget(const ErrorBound& known_bound, std::string_view total_status,
                                  std::optional<double> absolute_tolerance) {
  std::optional<double> value = bound_value(known_bound);
  std::string_view bound_status = kToleranceNotSpecified;
  if (absolute_tolerance && value) {
    bound_status = *value <= *absolute_tolerance ? kWithinTolerance : kExceedsTolerance;
  }
  bool proven = total_status == kTotalErrorBoundVerified && bound_status == kWithinTolerance;
  return json::Object{
      {"absolute_tolerance", absolute_tolerance ? json::Value(*absolute_tolerance) : json::Value()},
      {"known_bound", known_bound.expression ? *known_bound.expression : json::Value()},
      {"known_bound_status", bound_status},
      {"total_tolerance_status", proven ? kTotalToleranceProven : kTotalToleranceNotProven},
  };
}

}  // namespace quorlin::error_semantics
