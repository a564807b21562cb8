// The numeric-execution and error facts of an end-to-end claim, decided from
// the analyses a caller stored in one project output: whether the output is
// Lean verified, whether its route is free of rounding or exact in integers,
// which error components count, which error sources stay unresolved.
#pragma once

#include <optional>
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

// The error a bound member states, as the least and the greatest value it
// may have.
struct StatedError {
  json::Number lower;
  json::Number upper;
  // The largest magnitude it may have.
  json::Number magnitude() const;
};

// The error a bound member states, read through the one reader of stated
// errors (`error_semantics::stated_expression`): a number, a "Constant"
// node's number, or the same inside {"value": ...}, exactly; a bound
// expression made of numbers alone ("AddBounds", "RootSumSquares" and the
// like) with its ends rounded outward, so a fold exact in binary64 stays
// exact. Nothing for anything else, and for an expression without a finite
// range (a divisor that underflows to 0, an overflow, a root of a negative
// sum).
std::optional<StatedError> stated_error(const json::Value& member);

// Whether a member states its error as a bound expression (an object with a
// string "op", or one inside {"value": ...}). One that `stated_error` cannot
// read states an error of unknown size.
bool is_bound_expression(const json::Value& member);

// The member the claim shows as its "total_error_bound": the output's
// "error_bound", else its "total_bound"; nullptr when it has neither.
const json::Value* shown_total_bound(const json::Value& output);

// The error a total bound states: its "exact_value" when stated (present and
// not null), else its "symmetric_bound", when that states a non-negative
// error (a negative one bounds nothing); nothing otherwise.
std::optional<StatedError> total_bound_value(const json::Value* bound);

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
  // The exact error of a component, read as a range, may lie above the
  // shown total's.
  bool total_may_be_exceeded = false;
  // A component states its exact error in a form no reader reads.
  bool exact_error_unreadable = false;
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
