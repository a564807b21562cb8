// The error budget: whether a known bound is proven to keep the total error
// within an absolute tolerance.
#pragma once

#include <optional>
#include <string_view>

#include "error_semantics/composition_records.h"
#include "error_semantics/error_bound.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::error_semantics {

// How a known error bound stands to an absolute tolerance. An error budget's
// "known_bound_status" is one of the three KNOWN_BOUND and TOLERANCE words,
// its "total_tolerance_status" one of the two TOTAL_TOLERANCE words; an
// end-to-end claim's tolerance status draws on both.
enum class ToleranceStatus {
  TotalToleranceProven,
  TotalToleranceNotProven,
  KnownBoundWithinTolerance,
  KnownBoundExceedsTolerance,
  ToleranceNotSpecified,
};

// {"absolute_tolerance", "known_bound", "known_bound_status",
// "total_tolerance_status"}. The bound's value is its exact value (numbers
// alone, evaluated outward), else the numeric value of its expression; its
// magnitude is what is compared with the tolerance, so an error of -5 does not
// fit a tolerance of 1. An exact value above the bound's own expression, or
// one no finite number encloses, exceeds every tolerance. The total is
// proven only when the composition's total status is verified and the bound
// is within the tolerance. "known_bound" carries the bound's expression.
// `total_status` is none for a word that is no total status (a caller's).
json::Value evaluate_error_budget(const ErrorBound& known_bound, std::optional<TotalErrorBoundStatus> total_status,
                                  std::optional<double> absolute_tolerance);

}  // namespace quorlin::error_semantics

namespace quorlin::json {

template <>
struct Codec<error_semantics::ToleranceStatus> : EnumCodec<error_semantics::ToleranceStatus> {
  static EnumSchema<error_semantics::ToleranceStatus> describe();
};

}  // namespace quorlin::json
