// The one redaction of what callers report about their environment and
// configuration, applied before any of it is copied or digested: provenance
// graphs and audit bundles are kept and sealed, and an unsalted digest of a
// short secret can be guessed, so neither may see a secret. Whoever carries an
// environment, a configuration resolution or a configuration value calls
// these, so a secret hidden in one answer is hidden in every other.
#pragma once

#include "json/value.h"

namespace quorlin::configuration {

// `value` with every secret it is seen to hold shown as "<redacted>", in the
// shapes an environment is captured in, at any depth:
// - an object member whose name looks like a credential
//   (`looks_like_credential`), when not null;
// - a string element NAME=VALUE of an array whose NAME (the text before the
//   first "=") looks like a credential: NAME=<redacted>;
// - a two-element array whose first element is a string without "=" that
//   looks like a credential: its second element, when not null;
// - a sensitive record (`is_sensitive`: Name/Value, key/value and
//   variable/value records, or any object marked sensitive): every string
//   and number under it, and every non-null "value" or "resolved_value"
//   member (any letter case) whole, except its own name members and, at any
//   depth, the plain values of "source" and "sensitive";
// - in every string, the password of a URL's user information (the text
//   between the ":" after the user and the "@" before the host):
//   amqp://user:<redacted>@mq:5672//.
// Anything else is unchanged, whatever its kind. A string that holds a JSON
// text is not read as JSON.
json::Value redact_secrets(json::Value value);

// Whether `redact_secrets` hides anything of `value`.
bool holds_secrets(const json::Value& value);

// A configuration resolution (an array of parameter records) with every
// secret shown as "<redacted>": as `redact_secrets` hides it, and besides,
// every element of a sensitive parameter's name (`SensitiveParameters`) is
// a sensitive record, marked or not. A value that is no array is redacted
// as `redact_secrets` does.
json::Value redact_configuration_resolution(json::Value elements);

}  // namespace quorlin::configuration
