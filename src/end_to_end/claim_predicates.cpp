/*
 * Sorts expression trees and JSON records into what a claim may rely on and what stays open, and
 * builds the obligations for the latter. Two recursive walks judge an expression, and a third
 * gathers its language boundaries, which then pass through a filter on their mapping and become
 * one obligation apiece. Error components take a similar path: selection by source first, then
 * collection of their assumptions. Obligation words are written and parsed through the codecs at
 * the end, so the builders and the final filter on open obligations agree on spelling. No state is
 * shared; results are copies that do not depend on the life of the input.
 */
#include "end_to_end/claim_predicates.h"

#include <algorithm>
#include <string_view>

#include "error_semantics/error_component.h"
#include "operation/kernel_operation.h"

namespace quorlin::end_to_end {

namespace {

using error_semantics::ErrorSource;

// Compared with the boundary's text as it stands. A mapping word missing from this list leaves its
// boundary unresolved, so adding a word here loosens the claim.
constexpr std::string_view kPreservingMappings[] = {"EXACT_WIDENING", "RANGE_PRESERVING",
                                                    "REPRESENTATION_MAPPING_VERIFIED"};
// Held as enumerators, not words: the component's text is parsed first, which keeps the spelling
// in the codec of ErrorSource.
constexpr ErrorSource kApproximationSources[] = {ErrorSource::ApproximationError, ErrorSource::DiscretizationError};
constexpr std::string_view kNumericObligationKinds[] = {"OVERFLOW_POSSIBLE", "CAST_RANGE_UNRESOLVED",
                                                        "SUBNORMAL_RANGE_POSSIBLE"};

// N is deduced from the array, so a word list can grow without a change here. A member without
// text gives false, which callers read as "not listed".
template <std::size_t N>
bool string_in(const json::Value& value, std::string_view name, const std::string_view (&words)[N]) {
  const json::String* text = operation::string_member(value, name);
  return text && std::find(std::begin(words), std::end(words), text->view()) != std::end(words);
}

bool approximation_source(const json::Value& component) {
  const json::String* text = operation::string_member(component, "source");
  // A word that names no ErrorSource parses to nothing, and the component is then left out instead
  // of raising an error.
  std::optional<ErrorSource> source = text ? json::parse_enum<ErrorSource>(text->view()) : std::nullopt;
  return source && std::find(std::begin(kApproximationSources), std::end(kApproximationSources), *source) !=
                       std::end(kApproximationSources);
}

bool integer_value(const json::Value* value) { return value && value->is_integer(); }

// A power keeps integers integral only with a non-negative integer exponent:
// x^-1 is a reciprocal, outside the fragment like a division.
bool natural_exponent(const json::Value& exponent) {
  // The exponent is expected as a node such as {"op": "Constant", "value": 2}. A variable exponent
  // without a "value" is refused, since its sign is unknown.
  const json::Value* value = exponent.get("value");
  return value && value->is_integer() && value->as_number().kind() == json::NumberKind::Unsigned;
}

// Works in mutual recursion with integer_exact, one level of operands at a time. Absent or
// non-array operands are refused, while an empty array passes because all_of holds on an empty
// range.
bool all_integer_exact(const json::Value* args) {
  const json::Array* elements = args ? args->if_array() : nullptr;
  if (!elements) return false;
  return std::all_of(elements->begin(), elements->end(), [](const json::Value& e) { return integer_exact(e); });
}

// Copies of the elements of `list` (when it is an array) that `selected` keeps.
template <class Predicate>
json::Array select_by(const json::Value* list, Predicate selected) {
  json::Array kept;
  const json::Array* elements = list ? list->if_array() : nullptr;
  if (!elements) return kept;
  for (const json::Value& element : *elements) {
    if (selected(element)) kept.push_back(element);
  }
  return kept;
}

// The elements of each value's `name` array, copied and concatenated.
json::Array concatenated(const json::Array& values, std::string_view name) {
  // Order is kept and repeats are not removed: arrays [a, b] and [b] give [a, b, b]. A value
  // without such an array adds nothing.
  json::Array all;
  for (const json::Value& value : values) {
    const json::Value* list = value.get(name);
    if (const json::Array* elements = list ? list->if_array() : nullptr) {
      all.insert(all.end(), elements->begin(), elements->end());
    }
  }
  return all;
}

}  // namespace

// Both words come from the codecs, so remaining_obligations can parse back the status written
// here.
json::Value obligation(ObligationKind kind, ObligationStatus status) {
  return json::Object{{"kind", json::Codec<ObligationKind>::to_value(kind)},
                      {"status", json::Codec<ObligationStatus>::to_value(status)}};
}

json::Value obligation(ObligationKind kind, ObligationStatus status, std::string_view member, json::Value value) {
  json::Value built = obligation(kind, status);
  // Assigns over an existing key, so `member` must differ from "kind" and "status" or it would
  // replace one of them.
  built.as_object().insert_or_assign(json::String(member), std::move(value));
  return built;
}

bool is_text(const json::Value* value, std::string_view text) {
  return value && value->is_string() && value->as_string() == text;
}

bool integer_exact(const json::Value& expression) {
  if (const json::Number* number = expression.if_number()) return number->is_integer();
  const json::String* op = operation::string_member(expression, "op");
  if (!op) return false;
  // Variables end the recursion on the operator word alone; no other member is looked at.
  if (*op == "BoundVariable" || *op == "FreeVariable" || *op == "IndexedValue") return true;
  if (*op == "Constant") return integer_value(expression.get("value"));
  if (*op == "Add" || *op == "Subtract" || *op == "Multiply" || *op == "Negate") {
    return all_integer_exact(expression.get("args"));
  }
  if (*op == "Power") {
    const json::Value* args = expression.get("args");
    const json::Array* operands = args ? args->if_array() : nullptr;
    // The size test must come before the indexing, and && keeps that order. The base may be any
    // integer-exact expression, but the exponent has to be a literal: x^2 passes, x^y does not.
    return operands && operands->size() == 2 && integer_exact((*operands)[0]) && natural_exponent((*operands)[1]);
  }
  return false;
}

// Walks arrays and object members whatever their names, so operands are found without knowing each
// operator's layout. It stops at the first hit.
bool walk_has_float_or_call(const json::Value& expression) {
  if (const json::Array* elements = expression.if_array()) {
    return std::any_of(elements->begin(), elements->end(),
                       [](const json::Value& e) { return walk_has_float_or_call(e); });
  }
  const json::Object* object = expression.if_object();
  // A scalar holds nothing further. A floating-point number is recognised from the object around
  // it, as its "value" member, not when the walk reaches the number itself.
  if (!object) return false;
  const json::String* op = object->find_string("op");
  if (op && *op == "FunctionCall") return true;
  const json::Value* value = object->find("value");
  if (value && value->is_double()) return true;
  return std::any_of(object->begin(), object->end(),
                     [](const json::Member& m) { return walk_has_float_or_call(m.value); });
}

// Appends without clearing, because the recursive calls share one list; a caller wanting the
// boundaries of a single expression passes an empty array. A boundary that appears at two nodes is
// listed twice.
void origins_for_ffi(const json::Value& expression, json::Array& boundaries) {
  if (const json::Array* elements = expression.if_array()) {
    for (const json::Value& element : *elements) origins_for_ffi(element, boundaries);
    return;
  }
  const json::Object* object = expression.if_object();
  if (!object) return;
  const json::Value* boundary = object->find("language_boundary");
  if (boundary && boundary->is_object()) boundaries.push_back(*boundary);
  // This visits the "language_boundary" member as well, so a boundary nested inside another is
  // also collected, after the outer one.
  for (const json::Member& member : *object) origins_for_ffi(member.value, boundaries);
}

json::Array unresolved_ffi_boundaries(const json::Array& boundaries) {
  json::Array unresolved;
  for (const json::Value& boundary : boundaries) {
    // A boundary with no mapping text is kept too: what is not known to preserve the value counts
    // as unresolved.
    if (!string_in(boundary, "representation_mapping", kPreservingMappings)) unresolved.push_back(boundary);
  }
  return unresolved;
}

json::Array ffi_obligations(const json::Array& unresolved) {
  json::Array obligations;
  for (const json::Value& boundary : unresolved) {
    // The identifier links the obligation to its boundary; a boundary without one still gets its
    // obligation, with null in that place.
    obligations.push_back(obligation(ObligationKind::FfiRepresentationRangeUnresolved, ObligationStatus::Unresolved,
                                     "boundary_id", operation::member_or_null(boundary, "boundary_id")));
  }
  return obligations;
}

json::Array approximation_components(const json::Value* components) {
  return select_by(components, approximation_source);
}

// Expects the list approximation_components selected, as the source of a component is not tested
// again here.
json::Array approximation_assumptions(const json::Array& approximation) {
  return concatenated(approximation, "assumptions");
}

json::Array numeric_execution_obligations(const json::Value* range_obligations) {
  return select_by(range_obligations, [](const json::Value& obligation) {
    return string_in(obligation, "kind", kNumericObligationKinds);
  });
}

json::Array serialization_obligations(const json::Array& records) { return concatenated(records, "obligations"); }

// Builds the product of layers and sources: a record with 2 layers and 3 sources gives 6
// dependencies, grouped by layer. If either array is empty, missing or not an array, the record
// gives none.
json::Array assumption_dependencies(const json::Array& assumptions, const json::Value& output) {
  json::Array dependencies;
  const json::Value claim = operation::member_or_null(output, "output_id");
  for (const json::Value& record : assumptions) {
    const json::Value* layers = record.get("layers");
    const json::Value* sources = record.get("sources");
    if (!layers || !layers->is_array() || !sources || !sources->is_array()) continue;
    const json::Value assumption = operation::member_or_null(record, "assumption");
    for (const json::Value& layer : layers->as_array()) {
      for (const json::Value& source : sources->as_array()) {
        // The braces fill AssumptionDependency in declaration order. Its four fields share one
        // type, so a swapped pair would still compile.
        dependencies.push_back(json::Codec<AssumptionDependency>::to_value({assumption, claim, layer, source}));
      }
    }
  }
  return dependencies;
}

json::Array remaining_obligations(const json::Array& rows) {
  json::Array remaining;
  for (const json::Value& row : rows) {
    const json::Value* obligations = row.get("obligations");
    if (!obligations || !obligations->is_array()) continue;
    for (const json::Value& obligation : obligations->as_array()) {
      const json::String* status = operation::string_member(obligation, "status");
      // An optional without a value never equals Resolved, so a missing or unknown status leaves
      // the obligation open.
      const bool resolved = status && json::parse_enum<ObligationStatus>(status->view()) == ObligationStatus::Resolved;
      if (!resolved) remaining.push_back(obligation);
    }
  }
  return remaining;
}

}  // namespace quorlin::end_to_end

namespace quorlin::json {

EnumSchema<end_to_end::ObligationStatus> Codec<end_to_end::ObligationStatus>::describe() {
  return {
      {end_to_end::ObligationStatus::Resolved, "RESOLVED"},
      {end_to_end::ObligationStatus::Unresolved, "UNRESOLVED"},
  };
}

// These words end up in the JSON that obligation() builds, so changing one changes what readers of
// a claim see.
EnumSchema<end_to_end::ObligationKind> Codec<end_to_end::ObligationKind>::describe() {
  using K = end_to_end::ObligationKind;
  return {
      {K::SharedErrorCauseDeduplicated, "SHARED_ERROR_CAUSE_DEDUPLICATED"},
      {K::ErrorSourceUnresolved, "ERROR_SOURCE_UNRESOLVED"},
      {K::TotalBoundBelowComponentError, "TOTAL_BOUND_BELOW_COMPONENT_ERROR"},
      {K::TotalBoundMayBeBelowComponentError, "TOTAL_BOUND_MAY_BE_BELOW_COMPONENT_ERROR"},
      {K::TotalBoundUnreadable, "TOTAL_BOUND_UNREADABLE"},
      {K::FfiRepresentationRangeUnresolved, "FFI_REPRESENTATION_RANGE_UNRESOLVED"},
      {K::TheoryExpressionMissing, "THEORY_EXPRESSION_MISSING"},
      {K::ImplementationExpressionMissing, "IMPLEMENTATION_EXPRESSION_MISSING"},
      {K::SerializationError, "SERIALIZATION_ERROR"},
      {K::SerializationValuePreservationRequired, "SERIALIZATION_VALUE_PRESERVATION_REQUIRED"},
  };
}

RecordSchema<end_to_end::AssumptionDependency> Codec<end_to_end::AssumptionDependency>::describe() {
  using D = end_to_end::AssumptionDependency;
  return {"AssumptionDependency",
          {
              required("assumption", &D::assumption),
              required("claim_dependency", &D::claim_dependency),
              required("layer", &D::layer),
              required("source", &D::source),
          }};
}

}  // namespace quorlin::json
