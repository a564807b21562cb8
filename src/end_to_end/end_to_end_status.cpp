/*
 * Sorts the verdicts into verified and assumption-bound ones, and gives each its JSON word.
 */
#include "end_to_end/end_to_end_status.h"

namespace quorlin::end_to_end {

bool under_assumptions(EndToEndStatus status) {
  return status == EndToEndStatus::KernelVerifiedUnderAssumptions ||
         status == EndToEndStatus::EnclosureVerifiedUnderAssumptions;
}

// Builds on under_assumptions, so a verdict that function accepts counts as verified too. Partial,
// unresolved and failed verdicts do not.
bool verified(EndToEndStatus status) {
  return status == EndToEndStatus::KernelVerified || status == EndToEndStatus::EnclosureVerified ||
         under_assumptions(status);
}

}  // namespace quorlin::end_to_end

namespace quorlin::json {

// These words are also read back: assemble_project_verification hands each claim's status word to
// the project's coverage count.
EnumSchema<end_to_end::EndToEndStatus> Codec<end_to_end::EndToEndStatus>::describe() {
  using S = end_to_end::EndToEndStatus;
  return {
      {S::KernelVerified, "END_TO_END_KERNEL_VERIFIED"},
      {S::KernelVerifiedUnderAssumptions, "END_TO_END_KERNEL_VERIFIED_UNDER_ASSUMPTIONS"},
      {S::EnclosureVerified, "END_TO_END_ENCLOSURE_VERIFIED"},
      {S::EnclosureVerifiedUnderAssumptions, "END_TO_END_ENCLOSURE_VERIFIED_UNDER_ASSUMPTIONS"},
      {S::PartialVerification, "PARTIAL_END_TO_END_VERIFICATION"},
      {S::Unresolved, "END_TO_END_UNRESOLVED"},
      {S::Failed, "END_TO_END_FAILED"},
  };
}

}  // namespace quorlin::json
