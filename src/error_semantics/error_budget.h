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

// The value a budget compares with its tolerance: the magnitude of the
// bound's exact value when that is stated (present and not null), else of
// its expression when that is a number, an integer binary64 cannot hold
// rounded away from zero, so a bound is never read as smaller than it is
// (an error of -5 does not fit a tolerance of 1). The exact value is read
// through the one reader of stated values ({"value": n} is n, a bound
// expression is evaluated outward); one with a part no finite number
// encloses, or one above the bound's own expression (which then bounds
// nothing), is infinite, so no tolerance holds it. An exact value that is
// stated but cannot be read gives nothing, whatever the expression says.
std::optional<double> known_bound_value(const ErrorBound& bound);

// {"absolute_tolerance", "known_bound", "known_bound_status",
// "total_tolerance_status"} for a bound of the given value (none: the bound's
// size is not known, "TOLERANCE_NOT_SPECIFIED"). The total is proven only
// when the composition's total status is verified and the value is within
// the tolerance. "known_bound" carries the bound's expression. `total_status`
// is none for a word that is no total status (a caller's).
json::Value error_budget(const ErrorBound& known_bound, std::optional<double> value,
                         std::optional<TotalErrorBoundStatus> total_status, std::optional<double> absolute_tolerance);

// The budget of a bound at its own value, `known_bound_value`.
json::Value evaluate_error_budget(const ErrorBound& known_bound, std::optional<TotalErrorBoundStatus> total_status,
                                  std::optional<double> absolute_tolerance);

}  // namespace quorlin::error_semantics

namespace quorlin::json {

template <>
struct Codec<error_semantics::ToleranceStatus> : EnumCodec<error_semantics::ToleranceStatus> {
  static EnumSchema<error_semantics::ToleranceStatus> describe();
};

}  // namespace quorlin::json
