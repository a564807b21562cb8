// The small decisions an end-to-end claim rests on: whether an implementation
// expression stays in the audited integer fragment or holds a call or a
// floating constant, where it crosses a language boundary, and the filters
// and gatherers that pick the records of one verification layer. Each reads
// borrowed values, never fails, and returns a boolean or a new list of copies.
#pragma once

#include <string_view>

#include "json/record.h"
#include "json/value.h"

namespace quorlin::end_to_end {

// Whether an obligation of a claim is still open. A row obligation is
// remaining unless its "status" is exactly the word of Resolved.
enum class ObligationStatus {
  Resolved,
  Unresolved,
};

// The kinds of the obligations a claim raises itself.
enum class ObligationKind {
  SharedErrorCauseDeduplicated,
  ErrorSourceUnresolved,
  TotalBoundBelowComponentError,
  TotalBoundMayBeBelowComponentError,
  TotalBoundUnreadable,
  FfiRepresentationRangeUnresolved,
  TheoryExpressionMissing,
  ImplementationExpressionMissing,
  SerializationError,
  SerializationValuePreservationRequired,
};

// The obligation {"kind", "status"}, and with one further member, as a JSON
// object.
json::Value obligation(ObligationKind kind, ObligationStatus status);
json::Value obligation(ObligationKind kind, ObligationStatus status, std::string_view member, json::Value value);

// Whether `value` is present and is the string `text`, byte for byte.
bool is_text(const json::Value* value, std::string_view text);

// Whether the expression lies in the audited integer fragment: integer
// numbers, variables, integer constants, sums, differences, products and
// negations of such, and powers with a non-negative integer exponent.
bool integer_exact(const json::Value& expression);

// Whether the expression holds a "FunctionCall" or an object whose "value" is
// a floating-point number, anywhere inside.
bool walk_has_float_or_call(const json::Value& expression);

// Appends a copy of every object found as a "language_boundary" member inside
// the expression: a node's boundary before those of its operands, members in
// key order.
void origins_for_ffi(const json::Value& expression, json::Array& boundaries);

// The boundaries whose "representation_mapping" is not a preserving one, copied.
json::Array unresolved_ffi_boundaries(const json::Array& boundaries);

// One "FFI_REPRESENTATION_RANGE_UNRESOLVED" obligation per unresolved boundary.
json::Array ffi_obligations(const json::Array& unresolved);

// The error components whose "source" is "APPROXIMATION_ERROR" or
// "DISCRETIZATION_ERROR", copied; none when `components` is no array.
json::Array approximation_components(const json::Value* components);

// The elements of every component's "assumptions" array, in component order.
json::Array approximation_assumptions(const json::Array& approximation);

// The range obligations of the three numeric-execution kinds, copied; none
// when `range_obligations` is no array.
json::Array numeric_execution_obligations(const json::Value* range_obligations);

// The elements of every artifact record's "obligations" array, in record order.
json::Array serialization_obligations(const json::Array& records);

// What one layer of a claim owes to one assumption, and where the assumption
// comes from; copies of the assumption record's members.
struct AssumptionDependency {
  json::Value assumption;
  json::Value claim_dependency;  // the output's "output_id"
  json::Value layer;
  json::Value source;
};

// One dependency per layer and source of every assumption record, naming the
// output's "output_id".
json::Array assumption_dependencies(const json::Array& assumptions, const json::Value& output);

// Every obligation of every matrix row, in row order, except those whose
// "status" is exactly "RESOLVED".
json::Array remaining_obligations(const json::Array& rows);

}  // namespace quorlin::end_to_end

namespace quorlin::json {

template <>
struct Codec<end_to_end::ObligationStatus> : EnumCodec<end_to_end::ObligationStatus> {
  static EnumSchema<end_to_end::ObligationStatus> describe();
};

template <>
struct Codec<end_to_end::ObligationKind> : EnumCodec<end_to_end::ObligationKind> {
  static EnumSchema<end_to_end::ObligationKind> describe();
};

template <>
struct Codec<end_to_end::AssumptionDependency> : RecordCodec<end_to_end::AssumptionDependency> {
  static RecordSchema<end_to_end::AssumptionDependency> describe();
};

}  // namespace quorlin::json
