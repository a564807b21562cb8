// Secrets in configuration and environment records. Whatever looks like a
// credential is shown as "<redacted>", so resolved configurations and
// provenance graphs never carry passwords or tokens in clear, nor their
// unsalted digests.
#pragma once

#include <string_view>

#include "json/value.h"

namespace quorlin::debugger_provenance {

// The text shown in place of a hidden value.
inline constexpr std::string_view kRedacted = "<redacted>";

// Whether a parameter or member name looks like a credential. The name is cut
// into words at every character that is not an ASCII letter or digit and
// between a lower-case letter or digit and a following upper-case letter;
// words compare in ASCII lower case. It looks like a credential when its last
// word ends with "password", "passwd", "passphrase", "secret", "token",
// "credential", "credentials" or "apikey", or its last word is "key" after
// "api", "private", "access", "secret" or "signing". So DB_PASSWORD,
// clientSecret, CI_TOKEN and privateKey do; max_tokens, tokenizer, monkey and
// PASSWORD_FILE do not.
bool looks_like_credential(std::string_view name);

// Whether a configuration record hides its values: its "sensitive" member is
// present and neither false nor null (a malformed mark such as "true" or 1
// hides rather than shows), or its "name" is a string that looks like a
// credential. A parameter is sensitive when any of its candidates is.
bool is_sensitive(const json::Value& record);

// `value` with every object member, at any depth, whose name looks like a
// credential and whose value is not null shown as "<redacted>".
json::Value redact_credential_members(json::Value value);

}  // namespace quorlin::debugger_provenance
