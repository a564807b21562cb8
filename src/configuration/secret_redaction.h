// The one redaction of what callers report about their environment and
// configuration, applied before any of it is copied or digested: provenance
// graphs and audit bundles are kept and sealed, and an unsalted digest of a
// short secret can be guessed, so neither may see a secret. Whoever carries an
// environment or a configuration resolution calls these two, so a secret
// hidden in one answer is hidden in every other.
#pragma once

#include "json/value.h"

namespace quorlin::configuration {

// `environment` with every secret shown as "<redacted>": in every object at
// any depth, a non-null member whose name looks like a credential, and the
// non-null "value", "resolved_value" and steps' "value" of every sensitive
// object (`is_sensitive`). Anything else is unchanged, whatever its kind.
json::Value redact_environment(json::Value environment);

// A configuration resolution (an array of parameter records) with every
// secret shown as "<redacted>": each element as `redact_environment` hides
// it, and besides, every element of a sensitive parameter's name
// (`SensitiveParameters`) hides its own non-null "value", "resolved_value"
// and steps' "value", marked or not. A value that is no array is redacted as
// an environment.
json::Value redact_configuration_resolution(json::Value elements);

}  // namespace quorlin::configuration
