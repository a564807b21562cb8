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
//   (`looks_like_credential`), or a member "auth" under an "auths" object (a
//   docker config), when not null, unless its value holds no secret: a
//   string that is a reference (`is_reference`: a placeholder or a template
//   of a connection too), says whether a credential is asked for
//   (`is_requirement_word`) or grants a permission scope an access level
//   (`grants_permission`: "id-token": "write"), an empty list, an OpenAPI security
//   scheme (which declares how a credential is sent, its names and records
//   read as no credentials), or, in a package manifest's dependencies, a
//   version range or a package's source;
// - a member that points to where a secret lives (a name ending in "Ref" or
//   "Reference" given an object with no value member, or Kubernetes' and
//   ECS's "valueFrom" given an object of such members or an ARN) is shown
//   even in a sensitive record, the name members of the object it gives
//   naming no credential; where the reference's own name looks like a
//   credential, only its members that say where the secret is kept
//   (`names_secret_location`) are shown, any other value but null and a
//   boolean hidden ({"passwordRef": {"current": "<redacted>"}});
// - a member of an object named for an encryption (`names_encryption`) that
//   is its key material (`names_key_material`: primary_key,
//   key_derivation_salt), as under a credential's name;
// - a sensitive record (`is_sensitive`: Name/Value, key/value and
//   variable/value records, or any object marked sensitive): every string
//   and number under it, and every non-null "value" or "resolved_value"
//   member (any letter case) whole, except its own name members
//   (`names_record`) and, at any depth, the plain values of "source",
//   "sensitive", "status", "resolved_source", "selected" and "reason" and
//   any "source_location", which say how a value was resolved, not what it
//   is;
// - in an array: the second element of a [name, value] pair whose name (no
//   whitespace, "=", "/" or ":") looks like a credential, and the element
//   after a credential flag (`is_credential_flag`); an element NAME=VALUE
//   whose NAME looks like a credential shows NAME=<redacted>;
// - a string whose text is a JSON object or array: redacted as that value,
//   every value of a member it repeats judged as the kept one would be, and
//   written back as its compact text when anything in it was hidden (one
//   nested past the depth policy, counted from the outermost root, is hidden
//   whole, and so is one that opens as JSON and nests past it before it could
//   be read, and every text that looks like JSON once 256 such texts of the
//   value failed to read); any other string as `hide_secrets_in_text` reads
//   it.
// Anything else is unchanged, whatever its kind.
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
