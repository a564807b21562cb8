/*
 * Answers one units request by dispatching on its action and returning a fresh JSON object. Value
 * actions read exact rationals and unit definitions, pass through the base unit and answer under
 * "value"; dimension actions combine exponent vectors and answer under "exponents". The
 * two-operand dimension actions share one handler driven by a table, while the others have
 * handlers of their own. Failures leave by exception, so the order in which members are read
 * decides which code a request with several faults reports.
 */
#include "units/units.h"

#include <string>
#include <string_view>

#include "error/error.h"
#include "operation/kernel_operation.h"
#include "units/dimension.h"

namespace quorlin::units {

using operation::present;
using operation::refuse;

namespace {

constexpr std::string_view kUnsupportedAction = "UNSUPPORTED_UNIT_ACTION:";
constexpr char kDimensionRequired[] = "UNIT_DIMENSION_REQUIRED";
constexpr char kScaleRequired[] = "UNIT_SCALE_REQUIRED";
constexpr char kOffsetRequired[] = "UNIT_OFFSET_REQUIRED";
constexpr char kValueRequired[] = "UNIT_VALUE_REQUIRED";
constexpr char kSourceRequired[] = "UNIT_SOURCE_REQUIRED";
constexpr char kTargetRequired[] = "UNIT_TARGET_REQUIRED";
constexpr char kDimensionMismatch[] = "UNIT_DIMENSION_MISMATCH";
constexpr char kLeftValueRequired[] = "UNIT_LEFT_VALUE_REQUIRED";
constexpr char kMappingRequired[] = "UNIT_DIMENSION_MAPPING_REQUIRED";

// The value in the target unit: through the base unit, value * scale +
// offset, then back by the target's offset and scale, each step exact.
Rational convert(const json::Value* value, const json::Value* source, const json::Value* target) {
  // The dereference below relies on refuse not returning. The value is read before the units are
  // looked for, so a malformed value is reported ahead of a missing source.
  if (!value) refuse(kValueRequired);
  const Rational amount = rational(*value);
  if (!source) refuse(kSourceRequired);
  if (!target) refuse(kTargetRequired);
  // Both units are read in full before either dimension is parsed, so a target without a scale is
  // reported ahead of a malformed source dimension.
  const UnitDefinition from = unit(*source);
  const UnitDefinition to = unit(*target);
  const DimensionVector from_dimension = dimension(*from.dimension);
  const DimensionVector to_dimension = dimension(*to.dimension);
  if (from_dimension != to_dimension) refuse(kDimensionMismatch);
  // With Celsius as base (scale 1, offset 0) and Fahrenheit as scale 5/9, offset -160/9, 212
  // becomes 1060/9 - 160/9 = 100.
  const Rational in_base = Rational::add(Rational::mul(amount, from.scale), from.offset);
  // Undoes the target's formula in reverse order, offset before scale. A target scale of 0 is not
  // refused by unit(); the division throws for it.
  return Rational::div(Rational::sub(in_base, to.offset), to.scale);
}

json::Value value_answer(const Rational& value) { return json::Object{{"value", Rational::json(value)}}; }

json::Value convert_action(const json::Value& request) {
  return value_answer(convert(request.get("value"), request.get("source"), request.get("target")));
}

// The right value is converted into the left unit first, so the right value
// and both units are examined before "left_value".
json::Value add_action(const json::Value& request) {
  // Absent right-hand members reach the conversion as null, which fails as a
  // present member of the wrong kind would.
  const json::Value absent;
  // Since the pointer is not null, convert's own absence codes do not arise here: a missing
  // "right_value" fails as UNIT_RATIONAL_FIELD_REQUIRED:numerator. The absent value must outlive
  // the convert call.
  auto given = [&](std::string_view name) {
    const json::Value* member = request.get(name);
    return member ? member : &absent;
  };
  const Rational converted = convert(given("right_value"), given("right_unit"), given("left_unit"));
  const Rational left = rational(present(request, "left_value", kLeftValueRequired));
  // The sum is stated in the left unit: 1 km + 500 m, with metre as base, converts 500 to 1/2 and
  // answers 3/2.
  return value_answer(Rational::add(left, converted));
}

// A two-operand dimension action: its members with the texts for their
// absence, the factor of the second operand, and whether the answer names
// the operator.
struct DimensionAction {
  std::string_view name;
  std::string_view first;
  const char* first_missing;
  std::string_view second;
  const char* second_missing;
  // Negative where the second operand divides: a Laplacian divides by the variable twice, hence
  // -2.
  int factor;
  bool writes_operator;
};

// unit_operation finds a row by its name, so a further two-operand action needs just a row here.
constexpr DimensionAction kDimensionActions[] = {
    {"DIMENSION_MULTIPLY", "left", "UNIT_LEFT_REQUIRED", "right", "UNIT_RIGHT_REQUIRED", 1, false},
    {"DIMENSION_DIVIDE", "left", "UNIT_LEFT_REQUIRED", "right", "UNIT_RIGHT_REQUIRED", -1, false},
    {"DIMENSION_GRADIENT", "function_dimension", "UNIT_FUNCTION_DIMENSION_REQUIRED", "variable_dimension",
     "UNIT_VARIABLE_DIMENSION_REQUIRED", -1, true},
    {"DIMENSION_DIVERGENCE", "function_dimension", "UNIT_FUNCTION_DIMENSION_REQUIRED", "variable_dimension",
     "UNIT_VARIABLE_DIMENSION_REQUIRED", -1, true},
    {"DIMENSION_DERIVATIVE", "function_dimension", "UNIT_FUNCTION_DIMENSION_REQUIRED", "variable_dimension",
     "UNIT_VARIABLE_DIMENSION_REQUIRED", -1, true},
    {"DIMENSION_LAPLACIAN", "function_dimension", "UNIT_FUNCTION_DIMENSION_REQUIRED", "variable_dimension",
     "UNIT_VARIABLE_DIMENSION_REQUIRED", -2, true},
    {"DIMENSION_INTEGRAL", "integrand_dimension", "UNIT_INTEGRAND_DIMENSION_REQUIRED", "measure_dimension",
     "UNIT_MEASURE_DIMENSION_REQUIRED", 1, true},
};

json::Value dimension_action(const DimensionAction& action, const json::Value& request) {
  DimensionVector first = dimension(present(request, action.first, action.first_missing));
  const DimensionVector second = dimension(present(request, action.second, action.second_missing));
  json::Object answer{{"exponents", dimension_json(combine(std::move(first), second, action.factor))}};
  if (action.writes_operator) answer.insert_or_assign("operator", json::Value(action.name));
  return answer;
}

json::Value from_mapping_action(const json::Value& request) {
  const json::Value* values = request.get("values");
  // An absent "values" and one that is no object both end as null and share one code.
  const json::Object* mapping = values ? values->if_object() : nullptr;
  if (!mapping) refuse(kMappingRequired);
  return json::Object{{"exponents", dimension_json(dimension_from_mapping(*mapping))}};
}

}  // namespace

UnitDefinition unit(const json::Value& value) {
  UnitDefinition definition;
  // Borrowed from the value passed in, which must outlive the definition; its content is first
  // parsed in convert.
  definition.dimension = value.get("dimension");
  if (!definition.dimension) refuse(kDimensionRequired);
  definition.scale = rational(present(value, "scale", kScaleRequired));
  definition.offset = rational(present(value, "offset", kOffsetRequired));
  return definition;
}

json::Value unit_operation(const json::Value& request) {
  const std::string_view name = operation::string_member_or(request, "action");
  if (name == "CONVERT") return convert_action(request);
  if (name == "ADD") return add_action(request);
  if (name == "DIMENSION_FROM_MAPPING") return from_mapping_action(request);
  for (const DimensionAction& row : kDimensionActions) {
    if (row.name == name) return dimension_action(row, request);
  }
  // Reached when neither the three direct names nor a table row matched, an empty action included.
  throw QuorlinError::invalid_semantic_document(std::string(kUnsupportedAction) + std::string(name));
}

}  // namespace quorlin::units
