// The verification matrix of an end-to-end claim: thirteen rows, one per
// layer of the route from the theory formula to the written artifact, each
// with its status, criticality, a fixed explanation and its own assumptions
// and obligations. The verdict and the proof chain look at the critical rows.
#pragma once

#include <string_view>

#include "end_to_end/claim_error_analysis.h"
#include "json/value.h"

namespace quorlin::end_to_end {

// One row: {"assumptions", "critical", "evidence_ids": [], "explanation",
// "layer", "obligations", "status"}.
json::Value layer(std::string_view name, std::string_view status, std::string_view explanation, bool critical,
                  json::Array assumptions, json::Array obligations);

// Whether a row status counts as established for a critical row.
bool accepting(std::string_view status);

// The theory expression of an output: "/residual/theory_expression", else
// "theory"; nullptr when neither is present.
const json::Value* theory_expression(const json::Value& output);

// The status of the RANGE row.
std::string_view range_status(const json::Value& output, bool integer_exact_route);

struct MatrixInputs {
  const json::Value& output;
  const json::Value& theory;  // null when missing
  const NumericFacts& numeric;
  const ErrorFacts& error;
  std::string_view range_status;
  const json::Array& ffi_boundaries;
  const json::Array& unresolved_ffi;
  const json::Array& artifact_records;
};

// The thirteen rows in their fixed order.
json::Array verification_matrix(const MatrixInputs& inputs);

}  // namespace quorlin::end_to_end
