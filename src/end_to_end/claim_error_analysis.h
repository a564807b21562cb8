// The numeric-execution and error facts of an end-to-end claim, decided from
// the analyses a caller stored in one project output: whether the output is
// Lean verified, whether its route is free of rounding or exact in integers,
// which error components count, which error sources stay unresolved.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "end_to_end/layers.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::end_to_end {

// Whether the output's error model accounts for every error source.
enum class ErrorCompletenessStatus {
  SourceUnresolved,
  CompleteUnderAssumptions,
  Complete,
};

// Whether the output's "lean_status" is "LEAN_KERNEL_VERIFIED": the Lean
// kernel accepted its theory relation.
bool lean_kernel_verified(const json::Value& output);

// Whether the output's "range_status" is "TOTAL_TRUE_VALUE_ENCLOSURE_VERIFIED":
// its true value is enclosed.
bool range_enclosed(const json::Value& output);

// The identifier of an error component: its string "component_id",
// "semantic_cause_id" or "origin_id", in that order, else "component:" and 16
// hexadecimal digits of the digest of its compact text.
std::string component_id(const json::Value& component);

// Whether a component's bound status is a verified one and its "proof_status"
// does not deny it.
bool component_verified(const json::Value& component);

// The number a bound member states: the member itself when it is a number,
// else its "value" member when that is one (a "Constant" node, {"value": b}).
const json::Number* stated_number(const json::Value& member);

// The member the claim shows as its "total_error_bound": the output's
// "error_bound", else its "total_bound"; nullptr when it has neither.
const json::Value* shown_total_bound(const json::Value& output);

// The value a total bound states: its "exact_value" when present, else the
// value at "/symmetric_bound/value", when that is a non-negative number (a
// negative one bounds nothing); nullptr otherwise.
const json::Number* total_bound_value(const json::Value* bound);

// What the claim knows about how the output's value is computed.
struct NumericFacts {
  bool lean_verified = false;
  bool rounding_free = false;
  bool integer_exact_route = false;
  bool rounding_enclosed = false;
  json::Array numeric_obligations;
  LayerStatus numeric_status = LayerStatus::Unresolved;
  json::Array approximation_components;
  json::Array approximation_assumptions;
  bool approximation_verified = false;
};

NumericFacts numeric_facts(const json::Value& output, const json::Value& implementation_expression);

// What the claim knows about the output's error model.
struct ErrorFacts {
  std::vector<std::string> unresolved_sources;  // byte order, no repeats
  LayerStatus error_status = LayerStatus::Unresolved;
  ErrorCompletenessStatus completeness_status = ErrorCompletenessStatus::SourceUnresolved;
  json::Array obligations;
  // The shown total bound lies below the exact error of a component.
  bool total_contradicted = false;
};

// `unresolved_ffi` are the boundaries of the implementation expression whose
// mapping is not preserving; of `artifact_records` only "obligations" is read.
ErrorFacts error_facts(const json::Value& output, const NumericFacts& numeric, const json::Array& unresolved_ffi,
                       const json::Array& artifact_records);

}  // namespace quorlin::end_to_end

namespace quorlin::json {

template <>
struct Codec<end_to_end::ErrorCompletenessStatus> : EnumCodec<end_to_end::ErrorCompletenessStatus> {
  static EnumSchema<end_to_end::ErrorCompletenessStatus> describe();
};

}  // namespace quorlin::json
