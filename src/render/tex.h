// Rendering IR values as one line of TeX, for people to read.
//
// Rendering never fails: a missing or ill-typed member is shown by a fixed
// placeholder, an operation the renderer does not know by its name alone, and
// a value without a usable "op" as \operatorname{unresolved}. The output is
// not meant to be parsed back and is not always valid TeX.
#pragma once

#include <string>
#include <string_view>

#include "json/value.h"

namespace quorlin {

// The TeX text of a value (normally an IR node).
std::string to_tex(const json::Value& value);

// When `node` is an object with a member `key` (whatever its value, null
// included), the TeX of that member; otherwise `fallback`.
std::string field_tex(const json::Value& node, std::string_view key, std::string_view fallback);

}  // namespace quorlin
