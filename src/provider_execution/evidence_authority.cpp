/*
 * Maps the two evidence authorities to the fixed texts that provider answers carry in their
 * "authority" members.
 */
#include "provider_execution/evidence_authority.h"

namespace quorlin::json {

EnumSchema<provider_execution::EvidenceAuthority> Codec<provider_execution::EvidenceAuthority>::describe() {
  using A = provider_execution::EvidenceAuthority;
  return {
      {A::UpstreamReferenceGuarantee, "UPSTREAM_REFERENCE_GUARANTEE"},
      {A::QuorlinDerivedGuarantee, "QUORLIN_DERIVED_GUARANTEE"},
  };
}

}  // namespace quorlin::json
