#include "analysis/evidence.h"

#include <cmath>
#include <utility>


namespace quorlin::analysis {

namespace {

constexpr std::string_view kStatus = "status";
constexpr std::string_view kAbsoluteBound = "absolute_bound";
constexpr std::string_view kAssumptions = "assumptions";
constexpr std::string_view kProvenance = "provenance";
constexpr std::string_view kLower = "lower";
constexpr std::string_view kUpper = "upper";

struct StatusName {
  VerificationStatus status;
  std::string_view json;
};

// In the order of the type, which is also the order the unknown-variant
// message lists the accepted strings in.
constexpr StatusName kStatusNames[] = {
    {VerificationStatus::ExactEquality, "EXACT_EQUALITY"},
    {VerificationStatus::CertifiedWithinErrorBound, "CERTIFIED_WITHIN_ERROR_BOUND"},
    {VerificationStatus::CertifiedIntervalOverlap, "CERTIFIED_INTERVAL_OVERLAP"},
    {VerificationStatus::EmpiricallyWithinTolerance, "EMPIRICALLY_WITHIN_TOLERANCE"},
    {VerificationStatus::OutsideCertifiedBound, "OUTSIDE_CERTIFIED_BOUND"},
    {VerificationStatus::BoundNotAvailable, "BOUND_NOT_AVAILABLE"},
    {VerificationStatus::Unresolved, "UNRESOLVED"},
};

const json::EnumSchema<VerificationStatus>& status_schema() {
  static const json::EnumSchema<VerificationStatus> schema = [] {
    std::vector<json::EnumSchema<VerificationStatus>::Spelling> spellings;
    for (const StatusName& name : kStatusNames) spellings.push_back({name.json, name.status});
    return json::EnumSchema<VerificationStatus>(std::move(spellings));
  }();
  return schema;
}

json::Value string_list(const std::vector<std::string>& items) {
  return json::Array(items.begin(), items.end());
}

// A part's bound as the sum may use it: none when the part gives none, when
// its own status says no bound is available, or when the bound is negative
// (no absolute error lies below zero; adding it would shrink the total).
std::optional<double> usable_bound(const ErrorEvidence& part) {
  if (!part.absolute_bound || part.status == VerificationStatus::BoundNotAvailable) return std::nullopt;
  if (*part.absolute_bound < 0) return std::nullopt;
  return part.absolute_bound;
}

bool any_part_has(const std::vector<ErrorEvidence>& parts, VerificationStatus status) {
  for (const ErrorEvidence& part : parts) {
    if (part.status == status) return true;
  }
  return false;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

std::string_view verification_status_name(VerificationStatus status) {
  for (const StatusName& name : kStatusNames) {
    if (name.status == status) return name.json;
  }
  return kStatusNames[0].json;  // unreachable: every status has a row
}

json::Value to_json(VerificationStatus status) { return json::Value(verification_status_name(status)); }

json::Value to_json(const ErrorEvidence& evidence) {
  // Listed in ascending key order, the order the object keeps them in.
  std::vector<json::Member> members;
  members.reserve(4);
  members.push_back({std::string(kAbsoluteBound), evidence.absolute_bound
                                                      ? json::Value(*evidence.absolute_bound)
                                                      : json::Value(nullptr)});
  members.push_back({std::string(kAssumptions), string_list(evidence.assumptions)});
  members.push_back({std::string(kProvenance), string_list(evidence.provenance)});
  members.push_back({std::string(kStatus), to_json(evidence.status)});
  return json::Object::from_unsorted(std::move(members));
}

json::Value to_json(const Interval& interval) {
  std::vector<json::Member> members;
  members.push_back({std::string(kLower), json::Value(interval.lower)});
  members.push_back({std::string(kUpper), json::Value(interval.upper)});
  return json::Object::from_unsorted(std::move(members));
}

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

  // Bounds are added one double addition at a time in part order, starting
  // from -0.0, so no parts (or only -0.0 bounds) give -0.0.
  double sum = -0.0;
  for (const ErrorEvidence& part : parts) {
    std::optional<double> bound = usable_bound(part);
    if (!bound) {
      result.status = VerificationStatus::BoundNotAvailable;
      return result;
    }
    sum += *bound;
  }
  // An overflowing sum bounds nothing (and would be written as null).
  if (!std::isfinite(sum)) {
    result.status = VerificationStatus::BoundNotAvailable;
    return result;
  }
  result.absolute_bound = sum;
  // The sum is only as strong as its weakest part: a part outside its bound or
  // only observed empirically must not come out certified.
  if (any_part_has(parts, VerificationStatus::OutsideCertifiedBound)) {
    result.status = VerificationStatus::OutsideCertifiedBound;
  } else if (any_part_has(parts, VerificationStatus::EmpiricallyWithinTolerance)) {
    result.status = VerificationStatus::EmpiricallyWithinTolerance;
  } else {
    result.status = VerificationStatus::CertifiedWithinErrorBound;
  }
  return result;
}

}  // namespace quorlin::analysis

namespace quorlin::json {

using analysis::ErrorEvidence;
using analysis::Interval;
using analysis::VerificationStatus;

VerificationStatus Codec<VerificationStatus>::read(const Value& value, Decoder& decoder) {
  return analysis::status_schema().read(value, decoder);
}

ErrorEvidence Codec<ErrorEvidence>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<ErrorEvidence> schema(
      "ErrorEvidence",
      {
          required(analysis::kStatus, &ErrorEvidence::status),
          optional(analysis::kAbsoluteBound, &ErrorEvidence::absolute_bound),
          required(analysis::kAssumptions, &ErrorEvidence::assumptions),
          required(analysis::kProvenance, &ErrorEvidence::provenance),
      });
  return schema.read(value, decoder);
}

Interval Codec<Interval>::read(const Value& value, Decoder& decoder) {
  static const RecordSchema<Interval> schema(
      "Interval",
      {
          required(analysis::kLower, &Interval::lower),
          required(analysis::kUpper, &Interval::upper),
      });
  return schema.read(value, decoder);
}

}  // namespace quorlin::json
