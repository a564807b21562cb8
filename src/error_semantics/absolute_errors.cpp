#include "error_semantics/absolute_errors.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "interval/directed_rounding.h"

namespace quorlin::error_semantics {

using analysis::ErrorEvidence;
using analysis::VerificationStatus;

namespace {

// A part's bound as the sum may use it: none when the part gives none, when
// its own status says no bound is available, or when the bound is negative
// (no absolute error lies below zero; adding it would shrink the total).
std::optional<double> usable_bound(const ErrorEvidence& part) {
  if (!part.absolute_bound || part.status == VerificationStatus::BoundNotAvailable) return std::nullopt;
  if (*part.absolute_bound < 0) return std::nullopt;
  return part.absolute_bound;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

// The parts' bounds summed with every addition rounded up, so the sum is
// never below the exact sum of the bounds; none when a part has no usable
// bound. Each partial sum is a double: the bounds are not negative, so a sum
// among the subnormals is exact, and one past the largest double is an
// infinity that later additions keep.
std::optional<double> sum_rounded_up(const std::vector<ErrorEvidence>& parts) {
  double sum = -0.0;
  for (const ErrorEvidence& part : parts) {
    const std::optional<double> bound = usable_bound(part);
    if (!bound) return std::nullopt;
    sum = interval::add_up(sum, *bound);
  }
  return sum;
}

}  // namespace

ErrorEvidence compose_absolute_errors(const std::vector<ErrorEvidence>& parts) {
  for (const ErrorEvidence& part : parts) {
    if (part.status == VerificationStatus::Unresolved) {
      return ErrorEvidence{VerificationStatus::Unresolved, std::nullopt, {}, {}};
    }
  }

  ErrorEvidence result;
  for (const ErrorEvidence& part : parts) {
    append(result.assumptions, part.assumptions);
    append(result.provenance, part.provenance);
  }

  // Bounds are added in part order from -0.0 (so no parts, or only -0.0
  // bounds, give -0.0). A sum that overflows bounds nothing (and would be
  // written as null).
  const std::optional<double> sum = sum_rounded_up(parts);
  if (!sum || !std::isfinite(*sum)) {
    result.status = VerificationStatus::BoundNotAvailable;
    return result;
  }
  result.absolute_bound = *sum;
  // The sum is only as strong as its weakest part, in the type's order from
  // the strongest claim: a part only shown by overlapping intervals, only
  // observed empirically or outside its bound must not come out certified
  // within the bound, and an exact part adds no more than a certified one.
  result.status = VerificationStatus::CertifiedWithinErrorBound;
  for (const ErrorEvidence& part : parts) result.status = std::max(result.status, part.status);
  return result;
}

}  // namespace quorlin::error_semantics
