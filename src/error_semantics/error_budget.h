// The error budget: whether a known bound is proven to keep the total error
// within an absolute tolerance.
#pragma once

#include <optional>
#include <string_view>

#include "error_semantics/error_bound.h"
#include "json/value.h"

namespace quorlin::error_semantics {

inline constexpr std::string_view kTotalErrorBoundVerified = "TOTAL_ERROR_BOUND_VERIFIED";

// {"absolute_tolerance", "known_bound", "known_bound_status",
// "total_tolerance_status"}. The bound's value is the numeric value of its
// exact value, else of its expression; its magnitude is what is compared with
// the tolerance, so an error of -5 does not fit a tolerance of 1. The total is
// proven only when the composition's total status is verified and the bound
// is within the tolerance. "known_bound" carries the bound's expression.
json::Value evaluate_error_budget(const ErrorBound& known_bound, std::string_view total_status,
                                  std::optional<double> absolute_tolerance);

}  // namespace quorlin::error_semantics
