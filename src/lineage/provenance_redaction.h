// The one redaction the provenance graph applies to what callers report about
// their environment and configuration before it copies or digests any of it:
// a graph is kept and sealed into audit bundles, and an unsalted digest of a
// short secret can be guessed, so neither may see a secret.
#pragma once

#include "json/value.h"

namespace quorlin::lineage {

// `value` with every secret shown as "<redacted>". In every object at any
// depth, a member whose name looks like a credential and whose value is not
// null is hidden; an object that is sensitive (`is_sensitive`), and the
// object `value` itself when `sensitive_parameter` is true, also hides its
// non-null "value" and "resolved_value" and the non-null "value" of every
// object in its "steps" array. Values without such names are unchanged.
json::Value redact_secrets(json::Value value, bool sensitive_parameter = false);

}  // namespace quorlin::lineage
