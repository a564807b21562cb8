#include "analysis/evidence.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <utility>


namespace quorlin::analysis {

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

// The parts' bounds summed with every addition rounded up; none when a part
// has no usable bound. The caller's MPFR flags are left as they were.
std::optional<double> sum_rounded_up(const std::vector<ErrorEvidence>& parts) {
  for (const ErrorEvidence& part : parts) {
    if (!usable_bound(part)) return std::nullopt;
  }
  const mpfr_flags_t flags = mpfr_flags_save();
  mpfr_t sum;
  mpfr_init2(sum, 53);
  mpfr_set_zero(sum, -1);
  for (const ErrorEvidence& part : parts) mpfr_add_d(sum, sum, *usable_bound(part), MPFR_RNDU);
  const double rounded = mpfr_get_d(sum, MPFR_RNDU);
  mpfr_clear(sum);
  mpfr_flags_restore(flags, MPFR_FLAGS_ALL);
  return rounded;
}

}  // namespace

json::Value to_json(VerificationStatus status) { return json::Codec<VerificationStatus>::to_value(status); }
json::Value to_json(const ErrorEvidence& evidence) { return json::Codec<ErrorEvidence>::to_value(evidence); }
json::Value to_json(const Interval& interval) { return json::Codec<Interval>::to_value(interval); }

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
  // bounds, give -0.0), each addition rounded up, so the sum is never below
  // the exact sum of the parts' bounds. A sum that overflows bounds nothing
  // (and would be written as null).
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

}  // namespace quorlin::analysis

namespace quorlin::json {

using analysis::ErrorEvidence;
using analysis::Interval;
using analysis::VerificationStatus;

// In the order of the type, which is also the order the unknown-variant
// message lists the accepted strings in.
EnumSchema<VerificationStatus> Codec<VerificationStatus>::describe() {
  return {
      {VerificationStatus::ExactEquality, "EXACT_EQUALITY"},
      {VerificationStatus::CertifiedWithinErrorBound, "CERTIFIED_WITHIN_ERROR_BOUND"},
      {VerificationStatus::CertifiedIntervalOverlap, "CERTIFIED_INTERVAL_OVERLAP"},
      {VerificationStatus::EmpiricallyWithinTolerance, "EMPIRICALLY_WITHIN_TOLERANCE"},
      {VerificationStatus::OutsideCertifiedBound, "OUTSIDE_CERTIFIED_BOUND"},
      {VerificationStatus::BoundNotAvailable, "BOUND_NOT_AVAILABLE"},
      {VerificationStatus::Unresolved, "UNRESOLVED"},
  };
}

RecordSchema<ErrorEvidence> Codec<ErrorEvidence>::describe() {
  return {"ErrorEvidence", {
      required("status", &ErrorEvidence::status),
      optional("absolute_bound", &ErrorEvidence::absolute_bound),
      required("assumptions", &ErrorEvidence::assumptions),
      required("provenance", &ErrorEvidence::provenance),
  }};
}

RecordSchema<Interval> Codec<Interval>::describe() {
  return {"Interval", {
      required("lower", &Interval::lower),
      required("upper", &Interval::upper),
  }};
}

}  // namespace quorlin::json
