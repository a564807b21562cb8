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

namespace quorlin::render {

// The TeX text of a value (normally an IR node).
std::string to_tex(const json::Value& value);

// The TeX of a value for documents typeset from untrusted IR: as to_tex, but
// every text taken from the value (names, constant strings, unknown operation
// names, JSON written inside the formula) is escaped, and a function call is
// written as a command only when its name is one of TeX's standard math
// operators (\sin, \log, ...), otherwise as \operatorname{name}. An empty
// text is written as {}, and a text starting with a letter right after a
// command of the renderer's own (\to, \bmod, \ll, ...) is set apart by a
// space. No text of the value can become a TeX command or a ^^ character
// code. Values whose names are not empty and hold no TeX special character
// and whose calls are standard operators render exactly as with to_tex.
std::string to_escaped_tex(const json::Value& value);

// TeX's escaping of free text: \ & % $ # _ { } ^ ~ become \textbackslash{}
// \& \% \$ \# \_ \{ \} \textasciicircum{} \textasciitilde{}, the brackets
// [ ] become {[} {]} (so no \item or \\ takes them as its option), and each
// control character (U+0000 to U+001F, U+007F) is shown as \textbackslash{}
// followed by u00 and its two lowercase hexadecimal digits; every other
// character, non-ASCII included, is copied.
std::string escaped(std::string_view text);

// When `node` is an object with a member `key` (whatever its value, null
// included), the TeX of that member; otherwise `fallback`.
std::string field_tex(const json::Value& node, std::string_view key, std::string_view fallback);

}  // namespace quorlin::render
