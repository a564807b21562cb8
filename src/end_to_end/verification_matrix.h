// The verification matrix of an end-to-end claim: thirteen rows, one per
// layer of the route from the theory formula to the written artifact, each
// with its status, criticality, a fixed explanation and its own assumptions
// and obligations. The verdict and the proof chain look at the critical rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "end_to_end/claim_error_analysis.h"
#include "end_to_end/layers.h"
#include "json/record.h"
#include "json/value.h"

namespace quorlin::end_to_end {

// One row. Its status is a LayerStatus word, except the PARALLEL row's,
// which is the output's parallel proof status as given (any text).
struct VerificationLayer {
  json::Array assumptions;  // only the APPROXIMATION row has any
  bool critical = false;
  json::Array evidence_ids;  // always empty
  std::string explanation;
  Layer layer = Layer::Theory;
  json::Array obligations;
  std::string status;
};

// The theory expression of an output: "/residual/theory_expression", else
// "theory"; nullptr when neither is present.
const json::Value* theory_expression(const json::Value& output);

// The status of the RANGE row.
LayerStatus range_status(const json::Value& output, bool integer_exact_route);

struct MatrixInputs {
  const json::Value& output;
  const json::Value& theory;  // null when missing
  const NumericFacts& numeric;
  const ErrorFacts& error;
  LayerStatus range_status;
  const json::Array& ffi_boundaries;
  const json::Array& unresolved_ffi;
  const json::Array& artifact_records;
};

// The thirteen rows in their fixed order.
std::vector<VerificationLayer> verification_matrix(const MatrixInputs& inputs);

// Whether every critical row's status is accepting.
bool all_critical_accepting(const std::vector<VerificationLayer>& rows);

}  // namespace quorlin::end_to_end

namespace quorlin::json {

template <>
struct Codec<end_to_end::VerificationLayer> : RecordCodec<end_to_end::VerificationLayer> {
  static RecordSchema<end_to_end::VerificationLayer> describe();
};

}  // namespace quorlin::json
