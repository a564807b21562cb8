// Content identifiers and the duplicate filter shared by the debugger and the
// provenance graph. Everything they name is named by its JSON content, so the
// same finding, span or node gets the same identifier in every call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace quorlin::origins {

// prefix, ":" and the first 16 lowercase hexadecimal digits of the SHA-256 of
// the value's compact text. The prefix is not digested, so one value gives the
// same 16 digits under every prefix.
std::string stable_id(std::string_view prefix, const json::Value& value);

// The SHA-256 of the value's compact text, all 64 lowercase hexadecimal digits.
std::string content_digest(const json::Value& value);

// The values without later duplicates, first occurrences in order. Two values
// are duplicates when their compact texts are identical: members in another
// order are the same value, while 1 and 1.0 differ and so do 0.0 and -0.0.
json::Array unique_values(json::Array values);
// The same, also leaving in `texts` the compact text of each kept value, in
// order, for callers that go on to look the values up by their text.
json::Array unique_values(json::Array values, std::vector<std::string>& texts);
// The same over the second list appended to the first.
json::Array unique_values(json::Array first, json::Array second);

}  // namespace quorlin::origins
