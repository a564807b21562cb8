#include "end_to_end/claim_error_analysis.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "digest/digest.h"
#include "end_to_end/claim_predicates.h"
#include "error_semantics/bound_expression.h"
#include "error_semantics/error_bound.h"
#include "error_semantics/error_component.h"
#include "ir/literal.h"
#include "json/number_order.h"
#include "json/pointer.h"
#include "operation/kernel_operation.h"

namespace quorlin::end_to_end {

namespace {

using error_semantics::BoundStatus;
using error_semantics::ErrorSource;

// The bound statuses under which a component's bound counts as verified.
constexpr BoundStatus kVerifiedBounds[] = {BoundStatus::IntervalBound, BoundStatus::ExactZeroBound,
                                           BoundStatus::KernelVerifiedBound, BoundStatus::ReferenceContractBound,
                                           BoundStatus::KernelVerifiedBoundUnderAssumptions};
constexpr std::string_view kDenyingProofStatuses[] = {"FAILED", "UNRESOLVED", "REFERENCE_THEOREM_ONLY"};

constexpr std::string_view kLeanKernelVerified = "LEAN_KERNEL_VERIFIED";
constexpr std::string_view kFullyVerified = "FULLY_VERIFIED";
constexpr std::string_view kRangeEnclosed = "TOTAL_TRUE_VALUE_ENCLOSURE_VERIFIED";
constexpr std::string_view kExecutionRangeFinite = "EXECUTION_RANGE_FINITE";
constexpr std::string_view kComponentPrefix = "component";
constexpr std::size_t kIdentifierDigits = 16;

template <std::size_t N>
bool one_of(const json::String* text, const std::string_view (&words)[N]) {
  return text && std::find(std::begin(words), std::end(words), text->view()) != std::end(words);
}

// Whether a component's string member names the source, or one of the
// known sources when `wanted` is none.
bool source_is(const json::Value& component, std::optional<ErrorSource> wanted) {
  const json::String* text = operation::string_member(component, "source");
  std::optional<ErrorSource> source = text ? json::parse_enum<ErrorSource>(text->view()) : std::nullopt;
  if (!source) return false;
  return wanted ? *source == *wanted : error_semantics::is_known(*source);
}

const json::Array kNoComponents;

const json::Array& components_of(const json::Value& output) {
  const json::Value* components = output.get("error_components");
  return components && components->is_array() ? components->as_array() : kNoComponents;
}

bool non_empty_array(const json::Value* value) { return value && value->is_array() && !value->as_array().empty(); }

// Numeric types are declared when the execution record (or, without one, the
// type semantics) names a dtype or C++ types.
bool numeric_types_declared(const json::Value& output) {
  const json::Value* declarations = json::find_pointer(output, "/implementation/numeric_execution");
  if (!declarations) declarations = json::find_pointer(output, "/implementation/numeric_type_semantics");
  const json::Object* object = declarations ? declarations->if_object() : nullptr;
  return object && (object->contains("dtype") || object->contains("cpp_types"));
}

bool rounding_enclosed(const json::Array& components) {
  bool any = false;
  for (const json::Value& component : components) {
    if (!source_is(component, ErrorSource::RoundingError) && !source_is(component, ErrorSource::ParallelOrderError)) {
      continue;
    }
    if (!component_verified(component)) return false;
    any = true;
  }
  return any;
}

// Components sharing one cause are judged once, as one group listed under
// the first of them.
std::string cause_key(const json::Value& component) {
  for (std::string_view member : {"semantic_cause_id", "origin_id"}) {
    if (const json::Value* cause = component.get(member)) {
      return cause->is_string() ? cause->as_string().str() : component_id(component);
    }
  }
  return component_id(component);
}

std::string source_text(ErrorSource source) { return error_semantics::source_word(source); }

// The member in which a total bound states its value: its exact value when
// stated (present and not null), else its symmetric bound.
const json::Value* total_bound_member(const json::Value* bound, bool* exact = nullptr) {
  if (!bound) return nullptr;
  const json::Value* given = bound->get("exact_value");
  if (exact) *exact = given && !given->is_null();
  if (given && !given->is_null()) return given;
  given = bound->get("symmetric_bound");
  return given && !given->is_null() ? given : nullptr;
}

// Whether a total bound states its value in a form that proves nothing: an
// exact value stated that `stated_error` cannot read, or (without one) a
// symmetric bound that is no number or bound expression, such as
// {"value": "0.5"}.
bool total_bound_unreadable(const json::Value* bound) {
  bool exact = false;
  const json::Value* given = total_bound_member(bound, &exact);
  if (!given) return false;
  // An exact value must be read as a number; a symmetric bound may be a
  // bound expression of unknown size, but must be one.
  return exact ? !stated_error(*given) : !error_semantics::stated_expression(*given);
}

// Whether a component states an exact error (present and not null) in a
// form no reader reads: a text, {"value": "0.75"}, an array.
bool exact_error_unreadable_in(const json::Value& component) {
  const json::Value* exact = json::find_pointer(component, "/bound/exact_value");
  return exact && !exact->is_null() && !error_semantics::stated_expression(*exact);
}

}  // namespace

bool lean_kernel_verified(const json::Value& output) {
  return is_text(output.get("lean_status"), kLeanKernelVerified);
}

bool range_enclosed(const json::Value& output) { return is_text(output.get("range_status"), kRangeEnclosed); }

std::string component_id(const json::Value& component) {
  for (std::string_view member : {"component_id", "semantic_cause_id", "origin_id"}) {
    if (const json::String* text = operation::string_member(component, member)) return text->str();
  }
  return digest::stable_id(kComponentPrefix, ":", component, kIdentifierDigits);
}

json::Number StatedError::magnitude() const {
  json::Number low = json::magnitude(lower);
  json::Number high = json::magnitude(upper);
  return json::compare_numbers(low, high) > 0 ? low : high;
}

std::optional<StatedError> stated_error(const json::Value& member) {
  const json::Value* stated = error_semantics::stated_expression(member);
  if (!stated) return std::nullopt;
  // A number, or a "Constant" node's number, keeps its exact value; a
  // Constant standing for an integer beyond 64 bits that its number is not
  // is read as the range about that number which holds the integer.
  const json::Number* number = stated->if_number();
  if (!number && error_semantics::constant_value(*stated) && !ir::integer_text_beyond_value(stated->as_object())) {
    number = &stated->get("value")->as_number();
  }
  if (number) return StatedError{*number, *number};
  const error_semantics::ExactReading reading = error_semantics::read_exact_value(*stated);
  if (!reading.range || !std::isfinite(reading.range->lower) || !std::isfinite(reading.range->upper)) {
    return std::nullopt;
  }
  return StatedError{json::Number::from_double(reading.range->lower), json::Number::from_double(reading.range->upper)};
}

bool is_bound_expression(const json::Value& member) {
  const json::Value* stated = error_semantics::stated_expression(member);
  return stated && !stated->is_number();
}

const json::Value* shown_total_bound(const json::Value& output) {
  if (const json::Value* error_bound = output.get("error_bound")) return error_bound;
  return output.get("total_bound");
}

std::optional<StatedError> total_bound_value(const json::Value* bound) {
  const json::Value* given = total_bound_member(bound);
  std::optional<StatedError> error = given ? stated_error(*given) : std::nullopt;
  if (!error || json::compare_numbers(error->lower, json::Number::from_unsigned(0)) < 0) return std::nullopt;
  return error;
}

bool component_verified(const json::Value& component) {
  const json::Value* bound_status = json::find_pointer(component, "/bound/status");
  const json::String* text = bound_status ? bound_status->if_string() : nullptr;
  std::optional<BoundStatus> bound = text ? json::parse_enum<BoundStatus>(text->view()) : std::nullopt;
  return bound &&
         std::find(std::begin(kVerifiedBounds), std::end(kVerifiedBounds), *bound) != std::end(kVerifiedBounds) &&
         !one_of(operation::string_member(component, "proof_status"), kDenyingProofStatuses);
}

NumericFacts numeric_facts(const json::Value& output, const json::Value& implementation_expression) {
  NumericFacts facts;
  facts.lean_verified = lean_kernel_verified(output) && is_text(output.get("status"), kFullyVerified);
  // Only a formula in the audited integer fragment can be free of rounding:
  // a division, a fraction, a call or a reciprocal may round, and a missing
  // formula says nothing, so their rounding stays open without a component
  // that encloses it.
  facts.rounding_free = !numeric_types_declared(output) && !walk_has_float_or_call(implementation_expression) &&
                        integer_exact(implementation_expression);
  facts.integer_exact_route = facts.lean_verified && facts.rounding_free;
  const json::Array& components = components_of(output);
  facts.rounding_enclosed = rounding_enclosed(components);
  facts.numeric_obligations = numeric_execution_obligations(output.get("range_obligations"));
  if (facts.integer_exact_route) {
    facts.numeric_status = LayerStatus::KernelVerified;
  } else if (is_text(json::find_pointer(output, "/execution_range/status"), kExecutionRangeFinite) &&
             facts.numeric_obligations.empty() && (facts.rounding_enclosed || facts.rounding_free)) {
    facts.numeric_status = LayerStatus::EnclosureVerified;
  } else {
    facts.numeric_status = LayerStatus::Unresolved;
  }
  facts.approximation_components = approximation_components(output.get("error_components"));
  facts.approximation_assumptions = approximation_assumptions(facts.approximation_components);
  facts.approximation_verified =
      !facts.approximation_components.empty() &&
      std::all_of(facts.approximation_components.begin(), facts.approximation_components.end(),
                  [](const json::Value& c) { return component_verified(c); });
  return facts;
}

ErrorFacts error_facts(const json::Value& output, const NumericFacts& numeric, const json::Array& unresolved_ffi,
                       const json::Array& artifact_records) {
  const json::Array& components = components_of(output);
  // A group of components sharing a cause keeps the weakest bound and proof
  // status of its members: it is verified only when every member is.
  std::unordered_map<std::string, std::size_t> group_of_cause;
  std::vector<const json::Value*> unique;
  std::vector<bool> group_verified;
  json::Array duplicates;
  bool exact_error_unreadable = false;
  for (const json::Value& component : components) {
    auto [group, first] = group_of_cause.try_emplace(cause_key(component), unique.size());
    // A component whose exact error is stated in a form no reader reads
    // proves nothing of its error, as such a total proves nothing.
    const bool unreadable = exact_error_unreadable_in(component);
    exact_error_unreadable = exact_error_unreadable || unreadable;
    bool verified = component_verified(component) && !unreadable;
    if (first) {
      unique.push_back(&component);
      group_verified.push_back(verified);
    } else {
      duplicates.push_back(component_id(component));
      if (!verified) group_verified[group->second] = false;
    }
  }

  ErrorFacts facts;
  std::vector<std::string>& sources = facts.unresolved_sources;
  for (std::size_t i = 0; i < unique.size(); ++i) {
    if (!group_verified[i] || !source_is(*unique[i], std::nullopt)) {
      sources.push_back(component_id(*unique[i]));
    }
  }
  if (numeric.numeric_status == LayerStatus::Unresolved && !numeric.rounding_free) {
    sources.push_back(source_text(ErrorSource::RoundingError));
  }
  if (!unresolved_ffi.empty()) sources.push_back(source_text(ErrorSource::FfiConversionError));
  if (std::any_of(artifact_records.begin(), artifact_records.end(),
                  [](const json::Value& record) { return non_empty_array(record.get("obligations")); })) {
    sources.push_back(source_text(ErrorSource::SerializationError));
  }
  std::stable_sort(sources.begin(), sources.end());
  sources.erase(std::unique(sources.begin(), sources.end()), sources.end());

  if (!sources.empty()) {
    facts.error_status = LayerStatus::Unresolved;
    facts.completeness_status = ErrorCompletenessStatus::SourceUnresolved;
  } else if (std::any_of(components.begin(), components.end(),
                         [](const json::Value& c) { return non_empty_array(c.get("assumptions")); })) {
    facts.error_status = LayerStatus::KernelVerifiedUnderAssumptions;
    facts.completeness_status = ErrorCompletenessStatus::CompleteUnderAssumptions;
  } else {
    facts.completeness_status = ErrorCompletenessStatus::Complete;
    facts.error_status = range_enclosed(output) ? LayerStatus::KernelVerified : LayerStatus::Unresolved;
  }

  // A total below the exact error of one component cannot be what the
  // components compose to, so the error layer does not vouch for it. A
  // numeric total against a numeric exact error: the component's largest
  // magnitude against the total's least value. Where symbols help make
  // either, both are read as ranges, each symbol any magnitude: a component
  // whose least magnitude lies above the total's largest value contradicts
  // it (max(0.75, eps) against 0.5), and one whose largest magnitude may lie
  // above the total's least value leaves that open (max(0.3, eps) against
  // 0.5, max(1.1, eps) against max(1, eps)). A component stating the
  // total's own expression is not above it.
  json::Array below_total;
  json::Array may_be_below_total;
  const json::Value* total_member = total_bound_member(shown_total_bound(output));
  const json::Value* total_stated = total_member ? error_semantics::stated_expression(*total_member) : nullptr;
  const std::optional<StatedError> total = total_bound_value(shown_total_bound(output));
  // A numeric total below 0 bounds nothing to compare with.
  const bool numeric_total = total_member && stated_error(*total_member);
  const bool comparable = numeric_total ? total.has_value() : !total_bound_unreadable(shown_total_bound(output));
  const std::optional<error_semantics::NumericRange> total_range =
      total_stated && comparable ? error_semantics::extent(*total_stated) : std::nullopt;
  for (const json::Value& component : components) {
    const json::Value* exact = json::find_pointer(component, "/bound/exact_value");
    if (!exact || exact->is_null()) continue;
    std::optional<StatedError> error = stated_error(*exact);
    if (total && error) {
      if (json::compare_numbers(error->magnitude(), total->lower) > 0) below_total.push_back(component_id(component));
      continue;
    }
    const json::Value* stated = error_semantics::stated_expression(*exact);
    if (!stated || !total_range || *stated == *total_stated) continue;
    const std::optional<error_semantics::NumericRange> range = error_semantics::extent(*stated);
    if (range && error_semantics::magnitude_downward(*range) > total_range->upper) {
      below_total.push_back(component_id(component));
    } else if (range && error_semantics::magnitude_upward(*range) > total_range->lower) {
      may_be_below_total.push_back(component_id(component));
    }
  }
  facts.total_contradicted = !below_total.empty();
  facts.total_may_be_exceeded = !may_be_below_total.empty();
  facts.exact_error_unreadable = exact_error_unreadable;
  // A total stated in a form no reader reads proves nothing.
  const bool total_unreadable = total_bound_unreadable(shown_total_bound(output));
  if (facts.total_contradicted || facts.total_may_be_exceeded || total_unreadable) {
    facts.error_status = LayerStatus::Unresolved;
  }

  if (!duplicates.empty()) {
    facts.obligations.push_back(obligation(ObligationKind::SharedErrorCauseDeduplicated, ObligationStatus::Resolved,
                                           "component_ids", std::move(duplicates)));
  }
  if (!sources.empty()) {
    json::Array listed;
    for (const std::string& source : sources) listed.push_back(source);
    facts.obligations.push_back(obligation(ObligationKind::ErrorSourceUnresolved, ObligationStatus::Unresolved,
                                           "sources", std::move(listed)));
  }
  if (facts.total_contradicted) {
    facts.obligations.push_back(obligation(ObligationKind::TotalBoundBelowComponentError,
                                           ObligationStatus::Unresolved, "component_ids", std::move(below_total)));
  }
  if (facts.total_may_be_exceeded) {
    facts.obligations.push_back(obligation(ObligationKind::TotalBoundMayBeBelowComponentError,
                                           ObligationStatus::Unresolved, "component_ids",
                                           std::move(may_be_below_total)));
  }
  if (total_unreadable) {
    facts.obligations.push_back(obligation(ObligationKind::TotalBoundUnreadable, ObligationStatus::Unresolved));
  }
  return facts;
}

}  // namespace quorlin::end_to_end

namespace quorlin::json {

EnumSchema<end_to_end::ErrorCompletenessStatus> Codec<end_to_end::ErrorCompletenessStatus>::describe() {
  using S = end_to_end::ErrorCompletenessStatus;
  return {
      {S::SourceUnresolved, "ERROR_SOURCE_UNRESOLVED"},
      {S::CompleteUnderAssumptions, "ERROR_MODEL_COMPLETE_UNDER_ASSUMPTIONS"},
      {S::Complete, "ERROR_MODEL_COMPLETE"},
  };
}

}  // namespace quorlin::json
