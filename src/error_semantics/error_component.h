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
struct Codec<error_semantics::ErrorComponent> : RecordCodec<error_semantics::ErrorComponent> {
  static RecordSchema<error_semantics::ErrorComponent> describe();
};

template <>
struct Codec<error_semantics::FunctionSensitivityContract> : RecordCodec<error_semantics::FunctionSensitivityContract> {
  static RecordSchema<error_semantics::FunctionSensitivityContract> describe();
};

}  // namespace quorlin::json
