// What explains an unproven error tolerance: the output's error components
// ranked by the size of their bounds, and the divisions of its formula, where
// an upstream absolute error is multiplied by the reciprocal of the
// denominator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/limits.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::debugger {

// One error component of an output, ranked. Both records are only ever
// written; members in ascending byte order of their names.
struct ErrorContribution {
  json::Value component_id;
  std::optional<double> magnitude;
  std::string proof_status;
  std::uint64_t rank = 0;
  json::Value semantic_cause_id;
  json::Value source;
};

// One division of an output's formula.
struct AmplificationPoint {
  std::optional<double> amplification_factor;
  std::string explanation;
  json::Array expression_path;
  std::string operation;
  json::Value source;
};

// One ErrorContribution, as a value, per element of `components` (an
// array; any other value counts as no components). The magnitude is the
// absolute value of "/bound/symmetric_bound", a number or an object's number
// "value", as a double; components with a magnitude come first, larger first,
// and the sort is stable. Every component is listed.
json::Array error_contributions(const json::Value& components, json::ResultBudget& budget);

// One AmplificationPoint, as a value, per "Divide" node anywhere in
// `formula`, a division before the divisions inside it. The factor is 1/|d|
// for a Constant denominator d other than 0, null otherwise or when it is not
// finite; the source is the node's first recorded span.
json::Array amplification_points(const json::Value& formula, json::ResultBudget& budget);

}  // namespace quorlin::debugger

namespace quorlin::json {

template <>
struct Codec<debugger::ErrorContribution> : RecordCodec<debugger::ErrorContribution> {
  static RecordSchema<debugger::ErrorContribution> describe();
};

template <>
struct Codec<debugger::AmplificationPoint> : RecordCodec<debugger::AmplificationPoint> {
  static RecordSchema<debugger::AmplificationPoint> describe();
};

}  // namespace quorlin::json
