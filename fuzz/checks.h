// Checks shared by the fuzz targets. A broken check prints what broke and
// aborts, which libFuzzer reports as a finding together with the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "json/value.h"
#include "quorlin.h"

namespace quorlin::fuzz {

// Aborts with the name of the broken check and a detail (an output text).
[[noreturn]] void fail(std::string_view check, std::string_view detail = {});

inline void require(bool holds, std::string_view check, std::string_view detail = {}) {
  if (!holds) fail(check, detail);
}

// Whether the bytes are valid UTF-8: no overlong forms, no surrogates, nothing
// above U+10FFFF. Written here rather than taken from the library, so the
// library's output is checked by something it does not contain.
bool is_utf8(std::string_view bytes);

// Whether the text is exactly one JSON value (RFC 8259 grammar) with optional
// surrounding whitespace. Any nesting depth is accepted: returned texts may
// embed caller values one or two levels below the reader's limit.
bool is_json_text(std::string_view text);

// The value of a text, read by the library's own reader; none when the
// reader refuses it (not JSON, or nesting deeper than it accepts).
std::optional<json::Value> read_back(std::string_view text);

// The argument text a C caller passes for fuzz data: the bytes before the
// first NUL.
std::string c_text(const std::uint8_t* data, std::size_t size);

// The text before the first newline and the text after it; without a newline
// the whole text and nothing.
std::pair<std::string, std::string> split_first_line(std::string_view text);

// Takes a string returned by the library: it must not be NULL and must be
// UTF-8. Frees it and returns a copy.
std::string take_string(char* returned, std::string_view check);

// take_string, and the text must be JSON.
std::string take_json(char* returned, std::string_view check);

// After an export returned NULL with a fresh context: the context holds a
// non-empty UTF-8 text, and not the text of a contained internal failure.
void require_failure_text(const QZ_Context* context, std::string_view check);

// The laws of the canonical form on two IR values: canonicalize without
// renaming is idempotent; canonical forms and hashes are the same on every
// call; semantic equality is reflexive and symmetric, and equal values have
// equal semantic hashes.
void check_canonical_laws(const json::Value& a, const json::Value& b);

}  // namespace quorlin::fuzz
