// How the provider-execution actions read the flat kernel request: a required
// member that is absent names itself in the refusal, and the optional members
// that treat null as absent are looked up alike.
#pragma once

#include <string_view>

#include "json/value.h"

namespace quorlin::provider_execution {

// The member `name`, present (null included); else InvalidSemanticDocument
// "provider request missing {name}".
const json::Value& required_member(const json::Value& request, std::string_view name);

// The member `name` when it is present and not null, else nullptr.
const json::Value* given_member(const json::Value& request, std::string_view name);

}  // namespace quorlin::provider_execution
