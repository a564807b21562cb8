/*
 * Gives verification statuses, error evidence and intervals their JSON form: the describe() tables
 * pair enumerators with strings and members with field names, and the to_json overloads hand each
 * value to the codec of its type.
 */
#include "analysis/evidence.h"

namespace quorlin::analysis {

json::Value to_json(VerificationStatus status) { return json::Codec<VerificationStatus>::to_value(status); }
json::Value to_json(const ErrorEvidence& evidence) { return json::Codec<ErrorEvidence>::to_value(evidence); }
json::Value to_json(const Interval& interval) { return json::Codec<Interval>::to_value(interval); }

}  // namespace quorlin::analysis

namespace quorlin::json {

using analysis::ErrorEvidence;
using analysis::Interval;
using analysis::VerificationStatus;

// In the order of the type, which is also the order the unknown-variant
// message lists the accepted strings in.
EnumSchema<VerificationStatus> Codec<VerificationStatus>::describe() {
  // Each string is what JSON holds for its status, so rewording one changes both what is written
  // and what is accepted.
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
  // Only the bound may be absent. Rounding::Up matters for an integer such as 9007199254740993,
  // which lies between two doubles: it becomes 9007199254740994, while 9007199254740992 would
  // claim a smaller error than stated.
  return {"ErrorEvidence", {
      required("status", &ErrorEvidence::status),
      rounded("absolute_bound", Presence::Optional, &ErrorEvidence::absolute_bound, Rounding::Up),
      required("assumptions", &ErrorEvidence::assumptions),
      required("provenance", &ErrorEvidence::provenance),
  }};
}

RecordSchema<Interval> Codec<Interval>::describe() {
  // The directions must stay opposite: with both ends 9007199254740993 the range becomes
  // 9007199254740992 to 9007199254740994, while rounding both one way would leave the stated value
  // outside.
  return {"Interval", {
      rounded("lower", Presence::Required, &Interval::lower, Rounding::Down),
      rounded("upper", Presence::Required, &Interval::upper, Rounding::Up),
  }};
}

}  // namespace quorlin::json
