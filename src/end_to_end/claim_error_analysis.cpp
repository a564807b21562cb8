#include "end_to_end/claim_error_analysis.h"

#include <algorithm>
#include <unordered_map>

#include "digest/digest.h"
#include "end_to_end/claim_predicates.h"
#include "json/number_order.h"
#include "json/pointer.h"
#include "operation/kernel_operation.h"

namespace quorlin::end_to_end {

namespace {

constexpr std::string_view kVerifiedBounds[] = {"INTERVAL_BOUND", "EXACT_ZERO_BOUND", "KERNEL_VERIFIED_BOUND",
                                                "REFERENCE_CONTRACT_BOUND",
                                                "KERNEL_VERIFIED_BOUND_UNDER_ASSUMPTIONS"};
constexpr std::string_view kDenyingProofStatuses[] = {"FAILED", "UNRESOLVED", "REFERENCE_THEOREM_ONLY"};
constexpr std::string_view kKnownSources[] = {
    "CAST_ERROR",          "ROUNDING_ERROR",       "OVERFLOW_ERROR",       "UNDERFLOW_ERROR",
    "INPUT_UNCERTAINTY",   "STATISTICAL_ERROR",    "APPROXIMATION_ERROR",  "SERIALIZATION_ERROR",
    "DISCRETIZATION_ERROR", "PARALLEL_ORDER_ERROR", "FFI_CONVERSION_ERROR", "LIBRARY_CONTRACT_ERROR",
    "MODEL_ERROR"};

constexpr std::string_view kRoundingError = "ROUNDING_ERROR";
constexpr std::string_view kParallelOrderError = "PARALLEL_ORDER_ERROR";
constexpr std::string_view kFfiConversionError = "FFI_CONVERSION_ERROR";
constexpr std::string_view kSerializationError = "SERIALIZATION_ERROR";
constexpr std::string_view kTotalBelowComponent = "TOTAL_BOUND_BELOW_COMPONENT_ERROR";
constexpr std::string_view kRangeEnclosed = "TOTAL_TRUE_VALUE_ENCLOSURE_VERIFIED";
constexpr std::string_view kExecutionRangeFinite = "EXECUTION_RANGE_FINITE";
constexpr std::string_view kComponentPrefix = "component";
constexpr std::size_t kIdentifierDigits = 16;

template <std::size_t N>
bool one_of(const json::String* text, const std::string_view (&words)[N]) {
  return text && std::find(std::begin(words), std::end(words), text->view()) != std::end(words);
}

bool is_string(const json::Value* value, std::string_view text) {
  return value && value->is_string() && value->as_string() == text;
}

const json::Array& components_of(const json::Value& output) {
  static const json::Array kNone;
  const json::Value* components = output.get("error_components");
  return components && components->is_array() ? components->as_array() : kNone;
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
    const json::String* source = operation::string_member(component, "source");
    if (!source || (*source != kRoundingError && *source != kParallelOrderError)) continue;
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

}  // namespace

std::string component_id(const json::Value& component) {
  for (std::string_view member : {"component_id", "semantic_cause_id", "origin_id"}) {
    if (const json::String* text = operation::string_member(component, member)) return text->str();
  }
  return stable_id(kComponentPrefix, ":", component, kIdentifierDigits);
}

const json::Number* stated_number(const json::Value& member) {
  if (const json::Number* number = member.if_number()) return number;
  const json::Value* value = member.get("value");
  return value ? value->if_number() : nullptr;
}

const json::Value* shown_total_bound(const json::Value& output) {
  if (const json::Value* error_bound = output.get("error_bound")) return error_bound;
  return output.get("total_bound");
}

const json::Number* total_bound_value(const json::Value* bound) {
  if (!bound) return nullptr;
  const json::Value* exact = bound->get("exact_value");
  const json::Value* given = exact ? exact : json::find_pointer(*bound, "/symmetric_bound/value");
  const json::Number* value = given ? given->if_number() : nullptr;
  if (!value || json::compare_numbers(*value, json::Number::from_unsigned(0)) < 0) return nullptr;
  return value;
}

bool component_verified(const json::Value& component) {
  const json::Value* bound_status = json::find_pointer(component, "/bound/status");
  return one_of(bound_status ? bound_status->if_string() : nullptr, kVerifiedBounds) &&
         !one_of(operation::string_member(component, "proof_status"), kDenyingProofStatuses);
}

NumericFacts numeric_facts(const json::Value& output, const json::Value& implementation_expression) {
  NumericFacts facts;
  facts.lean_verified =
      is_string(output.get("lean_status"), "LEAN_KERNEL_VERIFIED") && is_string(output.get("status"), "FULLY_VERIFIED");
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
    facts.numeric_status = "KERNEL_VERIFIED";
  } else if (is_string(json::find_pointer(output, "/execution_range/status"), kExecutionRangeFinite) &&
             facts.numeric_obligations.empty() && (facts.rounding_enclosed || facts.rounding_free)) {
    facts.numeric_status = "ENCLOSURE_VERIFIED";
  } else {
    facts.numeric_status = "UNRESOLVED";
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
  for (const json::Value& component : components) {
    auto [group, first] = group_of_cause.try_emplace(cause_key(component), unique.size());
    bool verified = component_verified(component);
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
    if (!group_verified[i] || !one_of(operation::string_member(*unique[i], "source"), kKnownSources)) {
      sources.push_back(component_id(*unique[i]));
    }
  }
  if (numeric.numeric_status == "UNRESOLVED" && !numeric.rounding_free) sources.emplace_back(kRoundingError);
  if (!unresolved_ffi.empty()) sources.emplace_back(kFfiConversionError);
  if (std::any_of(artifact_records.begin(), artifact_records.end(),
                  [](const json::Value& record) { return non_empty_array(record.get("obligations")); })) {
    sources.emplace_back(kSerializationError);
  }
  std::stable_sort(sources.begin(), sources.end());
  sources.erase(std::unique(sources.begin(), sources.end()), sources.end());

  if (!sources.empty()) {
    facts.error_status = "UNRESOLVED";
    facts.completeness_status = "ERROR_SOURCE_UNRESOLVED";
  } else if (std::any_of(components.begin(), components.end(),
                         [](const json::Value& c) { return non_empty_array(c.get("assumptions")); })) {
    facts.error_status = "KERNEL_VERIFIED_UNDER_ASSUMPTIONS";
    facts.completeness_status = "ERROR_MODEL_COMPLETE_UNDER_ASSUMPTIONS";
  } else {
    facts.completeness_status = "ERROR_MODEL_COMPLETE";
    facts.error_status = is_string(output.get("range_status"), kRangeEnclosed) ? "KERNEL_VERIFIED" : "UNRESOLVED";
  }

  // A total below the exact error of one component cannot be what the
  // components compose to, so the error layer does not vouch for it.
  json::Array below_total;
  if (const json::Number* total = total_bound_value(shown_total_bound(output))) {
    for (const json::Value& component : components) {
      const json::Value* exact = json::find_pointer(component, "/bound/exact_value");
      const json::Number* error = exact ? stated_number(*exact) : nullptr;
      if (error && json::compare_numbers(json::magnitude(*error), *total) > 0) {
        below_total.push_back(component_id(component));
      }
    }
  }
  facts.total_contradicted = !below_total.empty();
  if (facts.total_contradicted) facts.error_status = "UNRESOLVED";

  if (!duplicates.empty()) {
    facts.obligations.push_back(json::Object{{"component_ids", std::move(duplicates)},
                                             {"kind", "SHARED_ERROR_CAUSE_DEDUPLICATED"},
                                             {"status", "RESOLVED"}});
  }
  if (!sources.empty()) {
    json::Array listed;
    for (const std::string& source : sources) listed.push_back(source);
    facts.obligations.push_back(json::Object{
        {"kind", "ERROR_SOURCE_UNRESOLVED"}, {"sources", std::move(listed)}, {"status", "UNRESOLVED"}});
  }
  if (facts.total_contradicted) {
    facts.obligations.push_back(json::Object{{"component_ids", std::move(below_total)},
                                             {"kind", kTotalBelowComponent},
                                             {"status", "UNRESOLVED"}});
  }
  return facts;
}

}  // namespace quorlin::end_to_end
