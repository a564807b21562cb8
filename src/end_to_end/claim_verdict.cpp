/*
 * Turns layer rows, assumptions, an observed value and stated errors into the outcome of a claim.
 * Assumptions are first gathered from the project's ranges and the output's error components, and
 * the observed value is compared with the certified enclosure. The verdict then weighs the layer
 * rows, those assumptions and the outside flag, with a violation outranking all else, and its
 * explanation is picked from the finished verdict. The tolerance is judged apart from this, from
 * the bounds the output states and the error facts passed in. The functions keep no state between
 * calls.
 */
#include "end_to_end/claim_verdict.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "end_to_end/claim_error_analysis.h"
#include "json/number_order.h"
#include "json/pointer.h"
#include "json/text.h"
#include "legacy_interval/conditions.h"
#include "operation/kernel_operation.h"

namespace quorlin::end_to_end {

using operation::number_member;

namespace {

using error_semantics::ToleranceStatus;
using legacy_interval::OutputRangeConstraintStatus;

constexpr std::string_view kExplainViolation =
    "An observed value or required output constraint contradicts the certified enclosure.";
constexpr std::string_view kExplainIncomplete =
    "Verified subclaims are retained, but the overall audit remains incomplete.";
constexpr std::string_view kExplainUnderAssumptions =
    "Every critical layer is enclosed, subject to the explicitly listed assumptions.";
constexpr std::string_view kExplainVerified =
    "Every critical layer required by this route is verified by the recorded proof chain.";

// A range without an end still gets a readable text, such as "x in [null, 4]".
std::string compact_or_null(const json::Value* value) { return value ? json::to_compact(*value) : "null"; }

ClaimAssumption record(std::string text, Layer layer, json::Value source, ClaimAssumptionStatus status) {
  ClaimAssumption record;
  record.assumption = std::move(text);
  record.layers = {layer};
  record.sources.push_back(std::move(source));
  record.status = status;
  return record;
}

// Whether the output states a bound the tolerance can be tested on: the
// value of the total bound the claim shows, else the magnitude of an error
// interval with two readable ends.
bool has_known_bound(const json::Value& output) {
  // The shown total is tried first; the interval below is a fallback for outputs whose total
  // states no usable error.
  if (total_bound_value(shown_total_bound(output))) return true;
  const json::Value* interval = json::find_pointer(output, "/error_interval/interval");
  if (!interval) return false;
  const json::Value* lower = interval->get("lower");
  const json::Value* upper = interval->get("upper");
  // One readable end is not enough, as the other could hide an error of any size.
  return lower && upper && stated_error(*lower) && stated_error(*upper);
}

// Every member in which a bound states the error's size: the bound itself
// when it is a number or a bound expression, else its exact value,
// expression, symmetric bound and ends.
void add_bound_members(const json::Value* bound, std::vector<const json::Value*>& members) {
  if (!bound) return;
  // A number or an expression is the whole statement of the error, so there are no separate
  // members to look into. Otherwise the bound is taken as an object, and the members it has are
  // gathered side by side: a small "exact_value" does not hide a larger "upper_bound".
  if (bound->is_number() || is_bound_expression(*bound)) {
    members.push_back(bound);
    return;
  }
  for (std::string_view member : {"exact_value", "expression", "lower_bound", "symmetric_bound", "upper_bound"}) {
    if (const json::Value* given = bound->get(member)) members.push_back(given);
  }
}

// Every member in which the output states an error: its total, error and
// known bounds, the bound of each error component, and both ends of its error
// interval.
std::vector<const json::Value*> stated_error_members(const json::Value& output) {
  // The pointers borrow from `output`, which must outlive the list and stay unchanged while it is
  // used.
  std::vector<const json::Value*> members;
  for (std::string_view member : {"error_bound", "total_bound", "known_bound"}) {
    add_bound_members(output.get(member), members);
  }
  const json::Value* components = output.get("error_components");
  if (components && components->is_array()) {
    for (const json::Value& component : components->as_array()) add_bound_members(component.get("bound"), members);
  }
  if (const json::Value* interval = json::find_pointer(output, "/error_interval/interval")) {
    for (std::string_view end : {"lower", "upper"}) {
      if (const json::Value* given = interval->get(end)) members.push_back(given);
    }
  }
  return members;
}

}  // namespace

// Provided and ReferenceContract count as discharged as well as Proven. A range the caller gave
// therefore does not hold a claim back, though its presence still turns the verdict into one under
// assumptions.
bool discharged(ClaimAssumptionStatus status) { return status != ClaimAssumptionStatus::Unresolved; }

std::vector<ClaimAssumption> assumption_records(const json::Value& project, const json::Value& output) {
  // Keyed by text, which removes repeats and sorts the result by bytes. A text met again replaces
  // the earlier record, so the source and status of the last one stay.
  std::map<std::string, ClaimAssumption> by_text;
  const json::Value* ranges = json::find_pointer(project, "/provenance/range_specification/ranges");
  if (ranges && ranges->is_array()) {
    for (const json::Value& range : ranges->as_array()) {
      // The text doubles as the map key: name "x" with ends 0 and 1 gives "x in [0, 1]". A range
      // without a name shows "?" there and null as its source.
      const json::String* name = operation::string_member(range, "name");
      std::string text = name ? name->str() : "?";
      text += " in [";
      text += compact_or_null(range.get("lower"));
      text += ", ";
      text += compact_or_null(range.get("upper"));
      text += "]";
      // Marked Provided because the range is an input of the project that nothing here proves.
      by_text.insert_or_assign(text, record(text, Layer::Range, operation::member_or_null(range, "name"),
                                            ClaimAssumptionStatus::Provided));
    }
  }
  const json::Value* components = output.get("error_components");
  if (components && components->is_array()) {
    for (const json::Value& component : components->as_array()) {
      const json::Value* assumptions = component.get("assumptions");
      if (!assumptions || !assumptions->is_array()) continue;
      for (const json::Value& assumption : assumptions->as_array()) {
        const json::String* text = assumption.if_string();
        if (!text) continue;
        // The assumption takes its standing from the component that carries it: Proven when that
        // component is verified, Unresolved otherwise. An Unresolved one later keeps claim_verdict
        // from a verified status.
        by_text.insert_or_assign(
            text->str(),
            record(text->str(), Layer::Error, component_id(component),
                   component_verified(component) ? ClaimAssumptionStatus::Proven : ClaimAssumptionStatus::Unresolved));
      }
    }
  }
  std::vector<ClaimAssumption> records;
  records.reserve(by_text.size());
  // Moves the records out in key order; the map is not used afterwards.
  for (auto& [text, record] : by_text) records.push_back(std::move(record));
  return records;
}

// Leaves the status at its default when there is nothing to compare: no observed value, or one
// that is not a number on an output without an enclosure.
Observation compare_observed(const json::Value* observed, const json::Value& output) {
  Observation observation;
  if (!observed) return observation;
  const json::Value* enclosure = output.get("true_value_enclosure");
  if (!observed->is_number()) {
    if (enclosure) observation.status = ObservedResultStatus::ComparisonUnresolved;
    return observation;
  }
  const json::Number* lower = enclosure ? number_member(*enclosure, "lower") : nullptr;
  const json::Number* upper = enclosure ? number_member(*enclosure, "upper") : nullptr;
  // Both ends must be present and finite as doubles. With an end missing or infinite, the value is
  // reported as unresolved, not as inside.
  if (!lower || !upper || !std::isfinite(lower->to_double()) || !std::isfinite(upper->to_double())) {
    observation.status = ObservedResultStatus::ComparisonUnresolved;
    return observation;
  }
  // Exact values: 2^53 + 1 lies above an upper end of 2^53.
  const json::Number& value = observed->as_number();
  // The ends belong to the enclosure: in [0, 1] the value 1 is within, and anything above it is
  // outside.
  observation.outside = json::compare_numbers(value, *lower) < 0 || json::compare_numbers(value, *upper) > 0;
  observation.status =
      observation.outside ? ObservedResultStatus::OutsideCertifiedRange : ObservedResultStatus::WithinCertifiedRange;
  return observation;
}

// One pass over the critical rows gathers three facts: whether some row accepts, whether some row
// does not, and whether all are kernel verified or not applicable. The status then follows from a
// fixed order of tests: violation, incomplete layers, undischarged assumptions, and last the
// strength of the proof.
Verdict claim_verdict(const std::vector<VerificationLayer>& rows, const std::vector<ClaimAssumption>& assumptions,
                      bool outside, const json::Value& output) {
  Verdict verdict;
  const json::String* constraint = operation::string_member(output, "range_constraint_status");
  // Either sign is enough: an observed value outside the enclosure, or an output constraint
  // recorded as violated. An unknown constraint word parses to nothing and does not count as a
  // violation.
  verdict.violation = outside || (constraint && json::parse_enum<OutputRangeConstraintStatus>(constraint->view()) ==
                                                    OutputRangeConstraintStatus::Violated);
  bool any_accepting = false;
  bool all_kernel = true;
  for (const VerificationLayer& row : rows) {
    // Rows that are not critical affect neither the status nor the incomplete flag.
    if (!row.critical) continue;
    if (accepting(row.status)) {
      any_accepting = true;
    } else {
      verdict.incomplete = true;
    }
    // The row holds its status as a word. One that names no LayerStatus gives an empty optional,
    // which differs from both values below and so rules out a kernel verdict.
    std::optional<LayerStatus> status = json::parse_enum<LayerStatus>(row.status);
    if (status != LayerStatus::KernelVerified && status != LayerStatus::NotApplicable) all_kernel = false;
  }
  bool undischarged = std::any_of(assumptions.begin(), assumptions.end(),
                                  [](const ClaimAssumption& a) { return !discharged(a.status); });
  if (verdict.violation) {
    verdict.status = EndToEndStatus::Failed;
  } else if (verdict.incomplete) {
    // With one accepting critical row and one that is not, the claim is partially verified; with
    // none accepting it is unresolved.
    verdict.status = any_accepting ? EndToEndStatus::PartialVerification : EndToEndStatus::Unresolved;
  } else if (undischarged) {
    // Accepting layers are not enough while an assumption is open, so the claim stays partial.
    verdict.status = EndToEndStatus::PartialVerification;
  } else if (all_kernel) {
    // The list must be empty for the plain status: even assumptions that are all Proven give the
    // variant under assumptions.
    verdict.status =
        assumptions.empty() ? EndToEndStatus::KernelVerified : EndToEndStatus::KernelVerifiedUnderAssumptions;
  } else {
    // Reached when the critical layers accept but at least one rests on something other than the
    // kernel, which lowers the claim to an enclosure.
    verdict.status =
        assumptions.empty() ? EndToEndStatus::EnclosureVerified : EndToEndStatus::EnclosureVerifiedUnderAssumptions;
  }
  return verdict;
}

std::string_view verdict_explanation(const Verdict& verdict) {
  // Tested in the same order as in claim_verdict, since a failed claim may have incomplete layers
  // too and the violation must be what is reported.
  if (verdict.violation) return kExplainViolation;
  if (verdict.incomplete) return kExplainIncomplete;
  if (under_assumptions(verdict.status)) return kExplainUnderAssumptions;
  return kExplainVerified;
}

std::optional<ToleranceStatus> tolerance_status(const json::Value& output, const json::Value* error_requirement,
                                                const ErrorFacts& error) {
  const json::Number* tolerance = error_requirement ? number_member(*error_requirement, "absolute_tolerance") : nullptr;
  // No numeric tolerance means no question was asked, which differs from a tolerance that was not
  // proven.
  if (!tolerance) return std::nullopt;
  // The tolerance holds only when the bound shown is within it and no other
  // error the output states is larger, each compared by its largest
  // magnitude; a total contradicted by a component's exact error, or that
  // one may exceed, proves nothing, and neither does a bound expression
  // whose size cannot be read nor a component's exact error that no reader
  // reads.
  if (error.total_contradicted || error.total_may_be_exceeded || error.exact_error_unreadable ||
      !has_known_bound(output)) {
    return ToleranceStatus::TotalToleranceNotProven;
  }
  for (const json::Value* member : stated_error_members(output)) {
    std::optional<StatedError> stated = stated_error(*member);
    // A readable error fails when its magnitude exceeds the tolerance; equality passes. With
    // tolerance 0.01, an interval end of -0.02 has magnitude 0.02 and fails, although it is below
    // the tolerance as a signed number. An unreadable expression fails as an error of unknown
    // size, while an unreadable member of another form, such as null, is passed over.
    if (stated ? json::compare_numbers(stated->magnitude(), *tolerance) > 0 : is_bound_expression(*member)) {
      return ToleranceStatus::TotalToleranceNotProven;
    }
  }
  // The numbers fit by now; what remains is how well they are backed. Without a kernel-verified
  // error layer, the result says that the known bound fits, not that the total is proven.
  bool verified = error.error_status == LayerStatus::KernelVerified ||
                  error.error_status == LayerStatus::KernelVerifiedUnderAssumptions;
  return verified ? ToleranceStatus::TotalToleranceProven : ToleranceStatus::KnownBoundWithinTolerance;
}

}  // namespace quorlin::end_to_end

namespace quorlin::json {

EnumSchema<end_to_end::ClaimAssumptionStatus> Codec<end_to_end::ClaimAssumptionStatus>::describe() {
  using S = end_to_end::ClaimAssumptionStatus;
  return {
      {S::Proven, "PROVEN"},
      {S::Provided, "PROVIDED"},
      {S::ReferenceContract, "REFERENCE_CONTRACT"},
      {S::Unresolved, "UNRESOLVED"},
  };
}

// The names on the left are the JSON members of an assumption record; "layers" and "sources" are
// lists, though the records built above hold one entry in each.
RecordSchema<end_to_end::ClaimAssumption> Codec<end_to_end::ClaimAssumption>::describe() {
  using A = end_to_end::ClaimAssumption;
  return {"ClaimAssumption",
          {
              required("assumption", &A::assumption),
              required("layers", &A::layers),
              required("sources", &A::sources),
              required("status", &A::status),
          }};
}

EnumSchema<end_to_end::ObservedResultStatus> Codec<end_to_end::ObservedResultStatus>::describe() {
  using S = end_to_end::ObservedResultStatus;
  return {
      {S::WithinCertifiedRange, "OBSERVED_VALUE_WITHIN_CERTIFIED_RANGE"},
      {S::OutsideCertifiedRange, "OBSERVED_VALUE_OUTSIDE_CERTIFIED_RANGE"},
      {S::ComparisonUnresolved, "OBSERVED_VALUE_COMPARISON_UNRESOLVED"},
  };
}

}  // namespace quorlin::json
