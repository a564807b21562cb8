// How far a numeric claim is backed: verification statuses, error evidence (an
// absolute error bound with its status, assumptions and provenance) and closed
// intervals of doubles. Error evidence is composed in
// error_semantics/absolute_errors.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "json/value.h"

namespace quorlin::analysis {

// Outcomes of a numeric verification, from the strongest claim to none; a sum
// of bounds takes the weakest of its parts' words by this order.
enum class VerificationStatus {
  ExactEquality,
  CertifiedWithinErrorBound,
  CertifiedIntervalOverlap,
  EmpiricallyWithinTolerance,
  OutsideCertifiedBound,
  BoundNotAvailable,
  Unresolved,
};

json::Value to_json(VerificationStatus status);

// An absolute error bound and how it is backed. A bound read from an integer
// that has no exact double is rounded up, so it still bounds (the kernel
// refuses one beyond 64 bits that no double holds).
struct ErrorEvidence {
  VerificationStatus status = VerificationStatus::ExactEquality;
  std::optional<double> absolute_bound;
  std::vector<std::string> assumptions;
  std::vector<std::string> provenance;
};

// {"absolute_bound", "assumptions", "provenance", "status"}; no bound is null.
json::Value to_json(const ErrorEvidence& evidence);

// A closed range of doubles. Nothing relates the ends: lower above upper is
// kept as it is. Ends read from integers that have no exact double are rounded
// outward (lower down, upper up), so the range still holds the stated one
// (an integer beyond 64 bits that no double holds reaches no record as
// written: the kernel refuses it where an end is read).
struct Interval {
  double lower = 0;
  double upper = 0;
};

// {"lower", "upper"}.
json::Value to_json(const Interval& interval);

}  // namespace quorlin::analysis

namespace quorlin::json {

template <>
struct Codec<analysis::VerificationStatus> : EnumCodec<analysis::VerificationStatus> {
  static EnumSchema<analysis::VerificationStatus> describe();
};

template <>
struct Codec<analysis::ErrorEvidence> : RecordCodec<analysis::ErrorEvidence> {
  static RecordSchema<analysis::ErrorEvidence> describe();
};

template <>
struct Codec<analysis::Interval> : RecordCodec<analysis::Interval> {
  static RecordSchema<analysis::Interval> describe();
};

}  // namespace quorlin::json
