// ErrorComponent: one named contribution to the error of a computed value,
// with its cause, its error term and its bound; and the sensitivity contract
// of a called function, which is only ever read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "error_semantics/error_bound.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::error_semantics {

// What causes an error: the sources an analysis names a component's error
// by. A component's `source` takes any word; the thirteen known sources are
// the ones a project's error model accepts as represented, and
// "UNKNOWN_ERROR_SOURCE" is the word of an error no analysis could name.
enum class ErrorSource {
  CastError,
  RoundingError,
  OverflowError,
  UnderflowError,
  InputUncertainty,
  StatisticalError,
  ApproximationError,
  SerializationError,
  DiscretizationError,
  ParallelOrderError,
  FfiConversionError,
  LibraryContractError,
  ModelError,
  UnknownErrorSource,
};

// Whether the source is one of the thirteen known ones.
bool is_known(ErrorSource source);

// The word of `source`, as a component's `source` member holds it.
std::string source_word(ErrorSource source);

// Members in declared order. Components with equal `semantic_cause_id` are
// one cause.
struct ErrorComponent {
  std::string component_id;
  std::string source;
  json::Value expression;  // the error term; null is a term like any other
  std::string metric;
  ErrorBound bound;
  std::string proof_status;
  json::Value provenance;
  std::string origin_id;
  std::string semantic_cause_id;
  std::vector<std::string> assumptions;
  std::vector<std::string> dependencies;

  friend bool operator==(const ErrorComponent& a, const ErrorComponent& b) = default;
};

// The component as a JSON object holding all eleven members.
json::Value to_json(const ErrorComponent& component);

// The expression standing for a component's bound: its symbolic expression,
// else its expression, else null.
json::Value bound_expression(const ErrorComponent& component);

// The same expression without a copy (a static null when there is none).
const json::Value& bound_expression_ref(const ErrorComponent& component);

// How a called function amplifies an input error: a Lipschitz or derivative
// bound in a metric, on a domain. `domain` must be given, though it may be null.
struct FunctionSensitivityContract {
  std::string function;
  std::string metric;
  json::Value lipschitz_bound;
  json::Value domain;
  std::vector<std::string> assumptions;
  std::string proof_status;
  std::optional<std::string> theorem_reference;
  json::Value provenance;

  friend bool operator==(const FunctionSensitivityContract& a, const FunctionSensitivityContract& b) = default;
};

}  // namespace quorlin::error_semantics

namespace quorlin::json {

template <>
struct Codec<error_semantics::ErrorSource> : EnumCodec<error_semantics::ErrorSource> {
  static EnumSchema<error_semantics::ErrorSource> describe();
};

template <>
struct Codec<error_semantics::ErrorComponent> : RecordCodec<error_semantics::ErrorComponent> {
  static RecordSchema<error_semantics::ErrorComponent> describe();
};

template <>
struct Codec<error_semantics::FunctionSensitivityContract> : RecordCodec<error_semantics::FunctionSensitivityContract> {
  static RecordSchema<error_semantics::FunctionSensitivityContract> describe();
};

}  // namespace quorlin::json
