// Who stands behind the evidence of a provider execution: the provider's
// upstream reference, or a guarantee this library derives itself.
#pragma once

#include "json/record.h"

namespace quorlin::provider_execution {

enum class EvidenceAuthority {
  UpstreamReferenceGuarantee,
  QuorlinDerivedGuarantee,
};

}  // namespace quorlin::provider_execution

namespace quorlin::json {

template <>
struct Codec<provider_execution::EvidenceAuthority> : EnumCodec<provider_execution::EvidenceAuthority> {
  static EnumSchema<provider_execution::EvidenceAuthority> describe();
};

}  // namespace quorlin::json
