#include "end_to_end/claim_verdict.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "end_to_end/claim_error_analysis.h"
#include "end_to_end/verification_matrix.h"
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

constexpr std::string_view kExplainViolation =
    "An observed value or required output constraint contradicts the certified enclosure.";
constexpr std::string_view kExplainIncomplete =
    "Verified subclaims are retained, but the overall audit remains incomplete.";
constexpr std::string_view kExplainUnderAssumptions =
    "Every critical layer is enclosed, subject to the explicitly listed assumptions.";
constexpr std::string_view kExplainVerified =
    "Every critical layer required by this route is verified by the recorded proof chain.";

std::optional<double> number_of(const json::Value* value) {
  if (!value || !value->is_number()) return std::nullopt;
  return value->as_number().to_double();
}

std::string compact_or_null(const json::Value* value) { return value ? json::to_compact(*value) : "null"; }

json::Value record(std::string text, std::string_view layer, json::Value source, std::string_view status) {
  return json::Object{{"assumption", std::move(text)},
                      {"layers", json::Array{json::Value(layer)}},
                      {"sources", json::Array{std::move(source)}},
                      {"status", status}};
}

std::string_view row_status(const json::Value& row) {
  const json::String* status = kernel::string_member(row, "status");
  return status ? status->view() : std::string_view();
}

bool critical(const json::Value& row) { return kernel::is_true(row, "critical"); }

// An error bound is a magnitude: a negative number cannot bound anything.
std::optional<double> magnitude_of(const json::Value* value) {
  std::optional<double> bound = number_of(value);
  if (bound && *bound < 0) return std::nullopt;
  return bound;
}

std::optional<double> known_bound(const json::Value& output) {
  if (const json::Value* total = output.get("total_bound")) {
    const json::Value* exact = total->get("exact_value");
    const json::Value* given = exact ? exact : json::find_pointer(*total, "/symmetric_bound/value");
    if (std::optional<double> bound = magnitude_of(given)) return bound;
  }
  if (std::optional<double> upper = number_of(json::find_pointer(output, "/error_interval/interval/upper"))) {
    return std::fabs(*upper);
  }
  return std::nullopt;
}

}  // namespace

json::Array assumption_records(const json::Value& project, const json::Value& output) {
  std::map<std::string, json::Value> by_text;
  const json::Value* ranges = json::find_pointer(project, "/provenance/range_specification/ranges");
  if (ranges && ranges->is_array()) {
    for (const json::Value& range : ranges->as_array()) {
      const json::String* name = kernel::string_member(range, "name");
      std::string text = name ? name->str() : "?";
      text += " in [";
      text += compact_or_null(range.get("lower"));
      text += ", ";
      text += compact_or_null(range.get("upper"));
      text += "]";
      by_text.insert_or_assign(text, record(text, "RANGE", kernel::member_or_null(range, "name"), "PROVIDED"));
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
  std::optional<double> lower = enclosure ? number_of(enclosure->get("lower")) : std::nullopt;
  std::optional<double> upper = enclosure ? number_of(enclosure->get("upper")) : std::nullopt;
  if (!lower || !upper || !std::isfinite(*lower) || !std::isfinite(*upper)) {
    observation.status = kComparisonUnresolved;
    return observation;
  }
  double value = observed->as_number().to_double();
  observation.outside = value < *lower || value > *upper;
  observation.status = observation.outside ? kOutside : kWithin;
  return observation;
}

Verdict claim_verdict(const json::Array& rows, const json::Array& assumptions, bool outside,
                      const json::Value& output) {
  Verdict verdict;
  const json::String* constraint = kernel::string_member(output, "range_constraint_status");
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
    const json::String* status = kernel::string_member(a, "status");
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
                             std::string_view error_status) {
  std::optional<double> tolerance =
      error_requirement ? number_of(error_requirement->get("absolute_tolerance")) : std::nullopt;
  if (!tolerance) return json::Value();
  std::optional<double> bound = known_bound(output);
  if (!bound || !(*tolerance >= *bound)) return "TOTAL_TOLERANCE_NOT_PROVEN";
  bool verified = error_status == "KERNEL_VERIFIED" || error_status == "KERNEL_VERIFIED_UNDER_ASSUMPTIONS";
  return verified ? "TOTAL_TOLERANCE_PROVEN" : "KNOWN_BOUND_WITHIN_TOLERANCE";
}

}  // namespace quorlin::end_to_end
