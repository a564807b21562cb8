// The layers of an end-to-end claim's route from the theory formula to the
// written artifact, and the status words a layer takes.
#pragma once

#include <string_view>

#include "json/record.h"

namespace quorlin::end_to_end {

// The layers of the route, in row order.
enum class Layer {
  Theory,
  Implementation,
  TheoryImplementation,
  Transformation,
  Approximation,
  Range,
  Error,
  NumericExecution,
  Parallel,
  Ffi,
  Serialization,
  Artifact,
  Lean,
};

// The status words of a layer: six that a critical row accepts, the open
// "UNRESOLVED", and the descriptive words of the THEORY, IMPLEMENTATION and
// TRANSFORMATION rows.
enum class LayerStatus {
  KernelVerified,
  KernelVerifiedUnderAssumptions,
  EnclosureVerified,
  EnclosureVerifiedUnderAssumptions,
  ReferenceContractVerified,
  NotApplicable,
  Unresolved,
  Registered,
  Extracted,
  Recorded,
};

// Whether a status counts as established for a critical row.
bool accepting(LayerStatus status);

// Whether a row's status text is the word of an accepting status.
bool accepting(std::string_view status);

}  // namespace quorlin::end_to_end

namespace quorlin::json {

template <>
struct Codec<end_to_end::Layer> : EnumCodec<end_to_end::Layer> {
  static EnumSchema<end_to_end::Layer> describe();
};

template <>
struct Codec<end_to_end::LayerStatus> : EnumCodec<end_to_end::LayerStatus> {
  static EnumSchema<end_to_end::LayerStatus> describe();
};

}  // namespace quorlin::json
