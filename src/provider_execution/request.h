// How the provider-execution actions read the flat kernel request: a required
// member that is absent names itself in the refusal.
#pragma once

#include <string_view>

namespace quorlin::provider_execution {

// The refusal prefix of a request member that is absent (null counts as
// present): "provider request missing {member}".
inline constexpr std::string_view kMissingMember = "provider request missing ";

}  // namespace quorlin::provider_execution
