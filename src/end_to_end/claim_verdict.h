// What an end-to-end claim concludes beyond its matrix: the assumptions it
// rests on, the comparison of an observed value with the certified enclosure,
// the verdict with its explanation and the tolerance status.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "end_to_end/claim_error_analysis.h"
#include "end_to_end/end_to_end_status.h"
#include "end_to_end/layers.h"
#include "end_to_end/verification_matrix.h"
#include "error_semantics/error_budget.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::end_to_end {

// Where an assumption of a claim stands: a declared range is provided, an
// error component's assumption proven or unresolved with its component. A
// reference contract discharges one too.
enum class ClaimAssumptionStatus {
  Proven,
  Provided,
  ReferenceContract,
  Unresolved,
};

// Whether the status discharges the assumption.
bool discharged(ClaimAssumptionStatus status);

// One assumption of a claim, unique by its text.
struct ClaimAssumption {
  std::string assumption;
  std::vector<Layer> layers;
  std::vector<json::Value> sources;  // the range's "name" or the component's identifier
  ClaimAssumptionStatus status = ClaimAssumptionStatus::Unresolved;
};

// The claim's assumptions: the project's declared input ranges and the
// error components' string assumptions, one record per text (a later record
// replaces an earlier one whole), in ascending byte order of the text.
std::vector<ClaimAssumption> assumption_records(const json::Value& project, const json::Value& output);

// How an observed value stands to the certified true-value enclosure.
enum class ObservedResultStatus {
  WithinCertifiedRange,
  OutsideCertifiedRange,
  ComparisonUnresolved,
};

struct Observation {
  std::optional<ObservedResultStatus> status;
  bool outside = false;
};

// Compares the observed result (nullptr when none is given) with the output's
// "true_value_enclosure", bounds included.
Observation compare_observed(const json::Value* observed, const json::Value& output);

struct Verdict {
  EndToEndStatus status = EndToEndStatus::Unresolved;
  bool violation = false;
  bool incomplete = false;
};

Verdict claim_verdict(const std::vector<VerificationLayer>& rows, const std::vector<ClaimAssumption>& assumptions,
                      bool outside, const json::Value& output);

std::string_view verdict_explanation(const Verdict& verdict);

// The tolerance status, or none without a numeric "absolute_tolerance" in
// the output's entry of "error_specifications" (nullptr when none is given):
// TOTAL_TOLERANCE_PROVEN, KNOWN_BOUND_WITHIN_TOLERANCE or
// TOTAL_TOLERANCE_NOT_PROVEN. Proven or within only when the output states a
// known bound and every error it states (its total, error and known bounds,
// each component's bound, both ends of its error interval) is within the
// tolerance by exact magnitude.
std::optional<error_semantics::ToleranceStatus> tolerance_status(const json::Value& output,
                                                                 const json::Value* error_requirement,
                                                                 const ErrorFacts& error);

}  // namespace quorlin::end_to_end

namespace quorlin::json {

template <>
struct Codec<end_to_end::ClaimAssumptionStatus> : EnumCodec<end_to_end::ClaimAssumptionStatus> {
  static EnumSchema<end_to_end::ClaimAssumptionStatus> describe();
};

template <>
struct Codec<end_to_end::ClaimAssumption> : RecordCodec<end_to_end::ClaimAssumption> {
  static RecordSchema<end_to_end::ClaimAssumption> describe();
};

template <>
struct Codec<end_to_end::ObservedResultStatus> : EnumCodec<end_to_end::ObservedResultStatus> {
  static EnumSchema<end_to_end::ObservedResultStatus> describe();
};

}  // namespace quorlin::json
