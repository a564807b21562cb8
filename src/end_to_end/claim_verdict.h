// What an end-to-end claim concludes beyond its matrix: the assumptions it
// rests on, the comparison of an observed value with the certified enclosure,
// the verdict with its explanation and the tolerance status.
#pragma once

#include <string_view>

#include "end_to_end/claim_error_analysis.h"
#include "json/value.h"

namespace quorlin::end_to_end {

// The claim's assumptions: the project's declared input ranges and the
// error components' string assumptions, one record per text (a later record
// replaces an earlier one whole), in ascending byte order of the text.
json::Array assumption_records(const json::Value& project, const json::Value& output);

struct Observation {
  json::Value status;  // an ObservedResultStatus word or null
  bool outside = false;
};

// Compares the observed result (nullptr when none is given) with the output's
// "true_value_enclosure", bounds included.
Observation compare_observed(const json::Value* observed, const json::Value& output);

struct Verdict {
  std::string_view status;
  bool violation = false;
  bool incomplete = false;
};

Verdict claim_verdict(const json::Array& rows, const json::Array& assumptions, bool outside,
                      const json::Value& output);

std::string_view verdict_explanation(const Verdict& verdict);

// The ToleranceStatus word, or null without a numeric "absolute_tolerance" in
// the output's entry of "error_specifications" (nullptr when none is given).
// Proven or within only when the output states a known bound and every error
// it states (its total, error and known bounds, each component's bound, both
// ends of its error interval) is within the tolerance by exact magnitude.
json::Value tolerance_status(const json::Value& output, const json::Value* error_requirement,
                             const ErrorFacts& error);

}  // namespace quorlin::end_to_end
