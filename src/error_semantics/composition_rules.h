// The rule of each composition operation: what it builds from the known
// components and the request's facts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error_semantics/composition_records.h"

namespace quorlin::error_semantics {

// What the frame hands a rule and what the rule leaves behind.
struct RuleState {
  CompositionRequest& request;  // the rule may append to its assumptions
  const std::vector<std::reference_wrapper<const ErrorComponent>>& known;  // the request's known components
  const json::Array& coefficients;  // one per component, all numeric
  const std::string& metric;                     // the composition metric
  std::string rule;
  std::optional<json::Value> expression;
  std::optional<std::string> theorem;
  std::vector<ProofObligation> obligations;
};

// True for the thirteen operation names.
bool is_composition_operation(std::string_view operation);

// Applies the rule of `state.request.error_operation`.
void apply_composition_rule(RuleState& state);

// Whether a bound status counts as known.
bool is_known_status(std::string_view status);

// Whether a component's bound takes part in the composed bound: a known
// status with a stated magnitude. A bound whose status claims a proof but
// that gives no expression would otherwise add nothing and compose to a
// verified zero, so it is held unknown.
bool is_known(const ErrorComponent& component);

// Whether two bound expressions state one bound: equal as JSON, or both
// numbers alone with one and the same exact value. Components of one cause
// are one error only when they state one bound.
bool same_bound(const json::Value& a, const json::Value& b);

}  // namespace quorlin::error_semantics
