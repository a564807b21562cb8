// JSON Pointer lookup (RFC 6901): a path of "/"-separated reference tokens
// into a value, "~1" standing for "/" and "~0" for "~" inside a token.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"

namespace quorlin::json {

// The value `pointer` names inside `document`, or nullptr when it names
// nothing. The empty pointer names the document itself. A pointer that is not
// well formed names nothing too: one that does not begin with "/", or holds a
// "~" followed by anything but "0" or "1". An object is entered by the member
// whose name equals the unescaped token; an array only by a token that is "0"
// or a decimal index without leading zeros below its length ("-", the
// position past the end, names no value); a scalar cannot be entered.
const Value* find_pointer(const Value& document, std::string_view pointer);

// The pointer that names `target`, a value held inside `document` (found by
// its address, not by equality), with "~" and "/" in member names escaped;
// nothing when `document` does not hold it. The document itself is "".
std::optional<std::string> pointer_to(const Value& document, const Value& target);

}  // namespace quorlin::json
