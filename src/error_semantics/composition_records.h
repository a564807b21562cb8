// The records of error composition: the request it takes, and the result it
// gives with the composition step and the proof obligations still open.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "error_semantics/error_bound.h"
#include "error_semantics/error_component.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::error_semantics {

// The operation and the dependence statement of a request that names none.
inline constexpr std::string_view sum_operation = "SUM";
inline constexpr std::string_view unknown_dependency = "DEPENDENCE_UNKNOWN";

// What to compose and the facts the operation needs. Every member may be
// absent from a request; a value-initialized request, CompositionRequest{},
// is the default one: no components, "SUM", "DEPENDENCE_UNKNOWN", every
// optional member none, the lists and map empty, the flags false.
struct CompositionRequest {
  std::vector<ErrorComponent> components;
  std::string error_operation{sum_operation};  // any word reads; composition checks it
  std::optional<json::Array> coefficients;
  std::optional<std::string> output_metric;
  json::Object value_bounds;  // nominal magnitudes, under "x_abs" and "y_abs"
  std::optional<double> denominator_lower_bound;
  std::optional<std::int64_t> exponent;
  std::optional<std::int64_t> dimension;
  std::optional<json::Value> operator_norm;
  std::optional<FunctionSensitivityContract> sensitivity;
  std::optional<std::int64_t> count;
  std::vector<std::string> assumptions;
  std::optional<std::int64_t> vector_length;
  std::optional<json::Array> expected_coefficients;
  bool allow_exact_cancellation = false;
  std::string dependence{unknown_dependency};
  bool independence_proven = false;
  bool kernel_checked = false;
  // Not read or written as JSON: which components (by position; none when
  // empty or shorter) SUM charges by their own bounds, each apart from the
  // others of its cause. Graph propagation marks the errors it derives: each
  // moves with its inputs' perturbation by a factor of its own, so a cause's
  // first bound does not bound it.
  std::vector<bool> charged_apart;
  // Not read or written as JSON either: causes SUM never cancels, though all
  // their components in it state one bound. Graph propagation names each
  // cause stated with different bounds anywhere in the graph: such a cause
  // is no one error anywhere in it.
  std::set<std::string> causes_never_cancelled;

  friend bool operator==(const CompositionRequest& a, const CompositionRequest& b) = default;
};

// Evidence still missing, in status "UNRESOLVED" when composition raises it.
struct ProofObligation {
  std::string obligation_id;
  std::string kind;
  std::string description;
  std::string status;
  std::optional<std::string> component_id;
  std::vector<std::string> required_evidence;
  std::optional<std::string> origin_id;
  std::optional<std::string> semantic_cause_id;
  std::optional<std::string> source_component;
};

// One composition step: its rule and status, its inputs and the composed bound.
struct ErrorComposition {
  std::string rule;
  std::string status;
  std::vector<std::string> component_ids;
  bool cancellation_assumed = false;
  std::string kind;
  std::string composition_id;
  std::string operation;
  std::vector<std::string> input_components;
  std::vector<ErrorBound> input_bounds;
  std::optional<std::string> output_metric;
  std::optional<ErrorBound> output_bound;
  std::vector<std::string> assumptions;
  std::optional<std::string> proof_rule;
  json::Value proof_evidence;
  json::Value provenance;
  std::string dependency_status;
};

// Whether the total error of a computation is bounded: a composition's total
// status is verified or unresolved, or the finite enclosure is invalidated by
// a possible overflow; an error analysis adds the exact zero bound of a
// residual that vanishes.
enum class TotalErrorBoundStatus {
  Verified,
  Unresolved,
  ExactZeroVerified,
  FiniteEnclosureInvalidated,
};

struct CompositionResult {
  ErrorComposition composition;
  ErrorBound known_bound;
  std::string total_status;  // a TotalErrorBoundStatus word
  std::vector<ProofObligation> obligations;
  json::Array propagation_trace;
  bool invalidated = false;
};

// Each record as a JSON object holding every member, a member that is none
// as null.
json::Value to_json(const ProofObligation& obligation);
json::Value to_json(const ErrorComposition& composition);
json::Value to_json(const CompositionResult& result);

}  // namespace quorlin::error_semantics

namespace quorlin::json {

template <>
struct Codec<error_semantics::TotalErrorBoundStatus> : EnumCodec<error_semantics::TotalErrorBoundStatus> {
  static EnumSchema<error_semantics::TotalErrorBoundStatus> describe();
};

template <>
struct Codec<error_semantics::CompositionRequest> : RecordCodec<error_semantics::CompositionRequest> {
  static RecordSchema<error_semantics::CompositionRequest> describe();
};

template <>
struct Codec<error_semantics::ProofObligation> : RecordCodec<error_semantics::ProofObligation> {
  static RecordSchema<error_semantics::ProofObligation> describe();
};

template <>
struct Codec<error_semantics::ErrorComposition> : RecordCodec<error_semantics::ErrorComposition> {
  static RecordSchema<error_semantics::ErrorComposition> describe();
};

template <>
struct Codec<error_semantics::CompositionResult> : RecordCodec<error_semantics::CompositionResult> {
  static RecordSchema<error_semantics::CompositionResult> describe();
};

}  // namespace quorlin::json
