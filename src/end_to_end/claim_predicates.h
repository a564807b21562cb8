// The small decisions an end-to-end claim rests on: whether an implementation
// expression stays in the audited integer fragment or holds a call or a
// floating constant, where it crosses a language boundary, and the filters
// and gatherers that pick the records of one verification layer. Each reads
// borrowed values, never fails, and returns a boolean or a new list of copies.
#pragma once

#include "json/value.h"

namespace quorlin::end_to_end {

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

// One dependency per layer and source of every assumption record, naming the
// output's "output_id".
json::Array assumption_dependencies(const json::Array& assumptions, const json::Value& output);

// Every obligation of every matrix row, in row order, except those whose
// "status" is exactly "RESOLVED".
json::Array remaining_obligations(const json::Array& rows);

}  // namespace quorlin::end_to_end
