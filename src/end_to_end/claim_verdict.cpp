#include "end_to_end/claim_verdict.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "end_to_end/claim_error_analysis.h"
#include "end_to_end/verification_matrix.h"
#include "json/number_order.h"
#include "json/pointer.h"
#include "json/text.h"
#include "operation/kernel_operation.h"

namespace quorlin::end_to_end {

namespace {

constexpr std::string_view kDischarged[] = {"PROVEN", "PROVIDED", "REFERENCE_CONTRACT"};

constexpr std::string_view kWithin = "OBSERVED_VALUE_WITHIN_CERTIFIED_RANGE";
constexpr std::string_view kOutside = "OBSERVED_VALUE_OUTSIDE_CERTIFIED_RANGE";
constexpr std::string_view kComparisonUnresolved = "OBSERVED_VALUE_COMPARISON_UNRESOLVED";

constexpr std::string_view kFailed = "END_TO_END_FAILED";
constexpr std::string_view kPartial = "PARTIAL_END_TO_END_VERIFICATION";
constexpr std::string_view kUnresolved = "END_TO_END_UNRESOLVED";
constexpr std::string_view kKernelVerified = "END_TO_END_KERNEL_VERIFIED";
constexpr std::string_view kKernelVerifiedUnderAssumptions = "END_TO_END_KERNEL_VERIFIED_UNDER_ASSUMPTIONS";
constexpr std::string_view kEnclosureVerified = "END_TO_END_ENCLOSURE_VERIFIED";
constexpr std::string_view kEnclosureVerifiedUnderAssumptions = "END_TO_END_ENCLOSURE_VERIFIED_UNDER_ASSUMPTIONS";
constexpr std::string_view kUnderAssumptions = "UNDER_ASSUMPTIONS";

constexpr std::string_view kToleranceProven = "TOTAL_TOLERANCE_PROVEN";
constexpr std::string_view kBoundWithinTolerance = "KNOWN_BOUND_WITHIN_TOLERANCE";
constexpr std::string_view kToleranceNotProven = "TOTAL_TOLERANCE_NOT_PROVEN";

constexpr std::string_view kExplainViolation =
    "An observed value or required output constraint contradicts the certified enclosure.";
constexpr std::string_view kExplainIncomplete =
    "Verified subclaims are retained, but the overall audit remains incomplete.";
constexpr std::string_view kExplainUnderAssumptions =
    "Every critical layer is enclosed, subject to the explicitly listed assumptions.";
constexpr std::string_view kExplainVerified =
    "Every critical layer required by this route is verified by the recorded proof chain.";

const json::Number* number_member(const json::Value& object, std::string_view name) {
  const json::Value* member = object.get(name);
  return member ? member->if_number() : nullptr;
}

std::string compact_or_null(const json::Value* value) { return value ? json::to_compact(*value) : "null"; }

json::Value record(std::string text, std::string_view layer, json::Value source, std::string_view status) {
  return json::Object{{"assumption", std::move(text)},
                      {"layers", json::Array{json::Value(layer)}},
                      {"sources", json::Array{std::move(source)}},
                      {"status", status}};
}

std::string_view row_status(const json::Value& row) {
  const json::String* status = operation::string_member(row, "status");
  return status ? status->view() : std::string_view();
}

bool critical(const json::Value& row) { return operation::is_true(row, "critical"); }

// Whether the output states a bound the tolerance can be tested on: the
// value of the total bound the claim shows, else the magnitude of an error
// interval with two numeric ends.
bool has_known_bound(const json::Value& output) {
  if (total_bound_value(shown_total_bound(output))) return true;
  const json::Value* interval = json::find_pointer(output, "/error_interval/interval");
  return interval && number_member(*interval, "lower") && number_member(*interval, "upper");
}

// Every number a bound states about the error's size: the bound itself when
// it is a number, else its exact value, expression, symmetric bound and ends.
void add_bound_numbers(const json::Value* bound, std::vector<const json::Number*>& numbers) {
  if (!bound) return;
  if (const json::Number* number = bound->if_number()) {
    numbers.push_back(number);
    return;
  }
  for (std::string_view member : {"exact_value", "expression", "lower_bound", "symmetric_bound", "upper_bound"}) {
    const json::Value* given = bound->get(member);
    if (const json::Number* number = given ? stated_number(*given) : nullptr) numbers.push_back(number);
  }
}

// Every error the output states: its total, error and known bounds, the
// bound of each error component, and both ends of its error interval.
std::vector<const json::Number*> stated_errors(const json::Value& output) {
  std::vector<const json::Number*> numbers;
  for (std::string_view member : {"error_bound", "total_bound", "known_bound"}) {
    add_bound_numbers(output.get(member), numbers);
  }
  const json::Value* components = output.get("error_components");
  if (components && components->is_array()) {
    for (const json::Value& component : components->as_array()) add_bound_numbers(component.get("bound"), numbers);
  }
  if (const json::Value* interval = json::find_pointer(output, "/error_interval/interval")) {
    for (std::string_view end : {"lower", "upper"}) {
      if (const json::Number* number = number_member(*interval, end)) numbers.push_back(number);
    }
  }
  return numbers;
}

}  // namespace

json::Array assumption_records(const json::Value& project, const json::Value& output) {
  std::map<std::string, json::Value> by_text;
  const json::Value* ranges = json::find_pointer(project, "/provenance/range_specification/ranges");
  if (ranges && ranges->is_array()) {
    for (const json::Value& range : ranges->as_array()) {
      const json::String* name = operation::string_member(range, "name");
      std::string text = name ? name->str() : "?";
      text += " in [";
      text += compact_or_null(range.get("lower"));
      text += ", ";
      text += compact_or_null(range.get("upper"));
      text += "]";
      by_text.insert_or_assign(text, record(text, "RANGE", operation::member_or_null(range, "name"), "PROVIDED"));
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
        by_text.insert_or_assign(text->str(), record(text->str(), "ERROR", component_id(component),
                                                     component_verified(component) ? "PROVEN" : "UNRESOLVED"));
      }
    }
  }
  json::Array records;
  records.reserve(by_text.size());
  for (auto& [text, value] : by_text) records.push_back(std::move(value));
  return records;
}

Observation compare_observed(const json::Value* observed, const json::Value& output) {
  Observation observation;
  if (!observed) return observation;
  const json::Value* enclosure = output.get("true_value_enclosure");
  if (!observed->is_number()) {
    if (enclosure) observation.status = kComparisonUnresolved;
    return observation;
  }
  const json::Number* lower = enclosure ? number_member(*enclosure, "lower") : nullptr;
  const json::Number* upper = enclosure ? number_member(*enclosure, "upper") : nullptr;
  if (!lower || !upper || !std::isfinite(lower->to_double()) || !std::isfinite(upper->to_double())) {
    observation.status = kComparisonUnresolved;
    return observation;
  }
  // Exact values: 2^53 + 1 lies above an upper end of 2^53.
  const json::Number& value = observed->as_number();
  observation.outside = json::compare_numbers(value, *lower) < 0 || json::compare_numbers(value, *upper) > 0;
  observation.status = observation.outside ? kOutside : kWithin;
  return observation;
}

Verdict claim_verdict(const json::Array& rows, const json::Array& assumptions, bool outside,
                      const json::Value& output) {
  Verdict verdict;
  const json::String* constraint = operation::string_member(output, "range_constraint_status");
  verdict.violation = outside || (constraint && *constraint == "OUTPUT_RANGE_CONSTRAINT_VIOLATED");
  bool any_accepting = false;
  bool all_kernel = true;
  for (const json::Value& row : rows) {
    if (!critical(row)) continue;
    std::string_view status = row_status(row);
    if (accepting(status)) {
      any_accepting = true;
    } else {
      verdict.incomplete = true;
    }
    if (status != "KERNEL_VERIFIED" && status != "NOT_APPLICABLE") all_kernel = false;
  }
  bool undischarged = std::any_of(assumptions.begin(), assumptions.end(), [](const json::Value& a) {
    const json::String* status = operation::string_member(a, "status");
    return !status || std::find(std::begin(kDischarged), std::end(kDischarged), status->view()) == std::end(kDischarged);
  });
  if (verdict.violation) {
    verdict.status = kFailed;
  } else if (verdict.incomplete) {
    verdict.status = any_accepting ? kPartial : kUnresolved;
  } else if (undischarged) {
    verdict.status = kPartial;
  } else if (all_kernel) {
    verdict.status = assumptions.empty() ? kKernelVerified : kKernelVerifiedUnderAssumptions;
  } else {
    verdict.status = assumptions.empty() ? kEnclosureVerified : kEnclosureVerifiedUnderAssumptions;
  }
  return verdict;
}

std::string_view verdict_explanation(const Verdict& verdict) {
  if (verdict.violation) return kExplainViolation;
  if (verdict.incomplete) return kExplainIncomplete;
  if (verdict.status.find(kUnderAssumptions) != std::string_view::npos) return kExplainUnderAssumptions;
  return kExplainVerified;
}

json::Value tolerance_status(const json::Value& output, const json::Value* error_requirement,
                             const ErrorFacts& error) {
  const json::Number* tolerance = error_requirement ? number_member(*error_requirement, "absolute_tolerance") : nullptr;
  if (!tolerance) return json::Value();
  // The tolerance holds only when the bound shown is within it and no other
  // error the output states is larger, each compared by its exact magnitude;
  // a total contradicted by a component's exact error proves nothing.
  if (error.total_contradicted || !has_known_bound(output)) return kToleranceNotProven;
  for (const json::Number* stated : stated_errors(output)) {
    if (json::compare_numbers(json::magnitude(*stated), *tolerance) > 0) return kToleranceNotProven;
  }
  bool verified =
      error.error_status == "KERNEL_VERIFIED" || error.error_status == "KERNEL_VERIFIED_UNDER_ASSUMPTIONS";
  return verified ? kToleranceProven : kBoundWithinTolerance;
}

}  // namespace quorlin::end_to_end
