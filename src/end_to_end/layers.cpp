/*
 * Decides which layer statuses count as accepted and names layers and statuses in JSON. The text
 * overload parses its word and defers to the enum overload, so the rule is kept in one place.
 */
#include "end_to_end/layers.h"

#include <optional>

namespace quorlin::end_to_end {

bool accepting(LayerStatus status) {
  // Without a default case, a compiler can warn when a new status is left unsorted. NotApplicable
  // is accepted, so a layer that does not apply holds nothing back.
  switch (status) {
    case LayerStatus::KernelVerified:
    case LayerStatus::KernelVerifiedUnderAssumptions:
    case LayerStatus::EnclosureVerified:
    case LayerStatus::EnclosureVerifiedUnderAssumptions:
    case LayerStatus::ReferenceContractVerified:
    case LayerStatus::NotApplicable:
      return true;
    case LayerStatus::Unresolved:
    case LayerStatus::Registered:
    case LayerStatus::Extracted:
    case LayerStatus::Recorded:
      return false;
  }
  // Reached only by a value outside the named statuses, which is not accepted.
  return false;
}

bool accepting(std::string_view status) {
  std::optional<LayerStatus> word = json::parse_enum<LayerStatus>(status);
  // A word that does not parse is rejected like an unaccepted status: "REGISTERED" fails on its
  // status, an unknown word on the empty optional.
  return word && accepting(*word);
}

}  // namespace quorlin::end_to_end

namespace quorlin::json {

EnumSchema<end_to_end::Layer> Codec<end_to_end::Layer>::describe() {
  using L = end_to_end::Layer;
  return {
      {L::Theory, "THEORY"},
      {L::Implementation, "IMPLEMENTATION"},
      {L::TheoryImplementation, "THEORY_IMPLEMENTATION"},
      {L::Transformation, "TRANSFORMATION"},
      {L::Approximation, "APPROXIMATION"},
      {L::Range, "RANGE"},
      {L::Error, "ERROR"},
      {L::NumericExecution, "NUMERIC_EXECUTION"},
      {L::Parallel, "PARALLEL"},
      {L::Ffi, "FFI"},
      {L::Serialization, "SERIALIZATION"},
      {L::Artifact, "ARTIFACT"},
      {L::Lean, "LEAN"},
  };
}

EnumSchema<end_to_end::LayerStatus> Codec<end_to_end::LayerStatus>::describe() {
  using S = end_to_end::LayerStatus;
  return {
      {S::KernelVerified, "KERNEL_VERIFIED"},
      {S::KernelVerifiedUnderAssumptions, "KERNEL_VERIFIED_UNDER_ASSUMPTIONS"},
      {S::EnclosureVerified, "ENCLOSURE_VERIFIED"},
      {S::EnclosureVerifiedUnderAssumptions, "ENCLOSURE_VERIFIED_UNDER_ASSUMPTIONS"},
      {S::ReferenceContractVerified, "REFERENCE_CONTRACT_VERIFIED"},
      {S::NotApplicable, "NOT_APPLICABLE"},
      {S::Unresolved, "UNRESOLVED"},
      {S::Registered, "REGISTERED"},
      {S::Extracted, "EXTRACTED"},
      {S::Recorded, "RECORDED"},
  };
}

}  // namespace quorlin::json
