// The verdict words of project verification: one for each output's claim and
// one for the whole project, from a route the kernel verified to one an
// observation contradicts.
#pragma once

#include "json/record.h"

namespace quorlin::end_to_end {

enum class EndToEndStatus {
  KernelVerified,
  KernelVerifiedUnderAssumptions,
  EnclosureVerified,
  EnclosureVerifiedUnderAssumptions,
  PartialVerification,
  Unresolved,
  Failed,
};

// Whether the verdict holds only under the assumptions the claim lists.
bool under_assumptions(EndToEndStatus status);

// Whether the verdict reports the route verified, by the kernel or by
// enclosures, with or without assumptions.
bool verified(EndToEndStatus status);

}  // namespace quorlin::end_to_end

namespace quorlin::json {

template <>
struct Codec<end_to_end::EndToEndStatus> : EnumCodec<end_to_end::EndToEndStatus> {
  static EnumSchema<end_to_end::EndToEndStatus> describe();
};

}  // namespace quorlin::json
