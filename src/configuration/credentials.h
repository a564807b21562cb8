// Secrets in configuration and environment records. Whatever looks like a
// credential is shown as "<redacted>", so resolved configurations and
// provenance graphs never carry passwords or tokens in clear, nor their
// unsalted digests.
#pragma once

#include <set>
#include <string_view>

#include "json/value.h"

namespace quorlin::configuration {

// The text shown in place of a hidden value.
inline constexpr std::string_view kRedacted = "<redacted>";

// Whether a parameter or member name looks like a credential. The name is cut
// into words at every character that is not an ASCII letter or digit and
// between a lower-case letter or digit and a following upper-case letter;
// words compare in ASCII lower case. It looks like a credential when its last
// word, or that word without a trailing "s" (a plural),
// - ends with "password", "passwd", "passphrase", "pwd", "secret", "token",
//   "credential", "apikey", "authorization" or "jwt" (a plural "tokens" only
//   after another word, none of which counts them: "max", "min", "num", "n",
//   "number", "count", "total" or "limit");
// - is "key" after "api", "private", "access", "secret", "signing",
//   "master", "encryption", "client", "session" or "auth";
// - is "dsn", or is "url" or "uri" after a word naming a database
//   ("database", "db", "sql", "postgres", "postgresql", "pg", "mysql",
//   "mariadb", "mssql", "mongo", "mongodb", "redis", "sqlalchemy"), since a
//   connection string carries its password.
// So DB_PASSWORD, clientSecret, CI_TOKEN, privateKey, pwd, passwords,
// Authorization, JWT, master_key and DATABASE_URL do; max_tokens, tokenizer,
// tokenizer_name, passage, monkey, sort_key, homepage_url and PASSWORD_FILE do
// not.
bool looks_like_credential(std::string_view name);

// Whether a configuration record hides its values: its "sensitive" member is
// present and neither false nor null (a malformed mark such as "true" or 1
// hides rather than shows), or its "name" is a string that looks like a
// credential.
bool is_sensitive(const json::Value& record);

// Whether `value` holds, at any depth, a non-null object member whose name
// looks like a credential: one that `redact_credential_members` hides.
bool holds_credential_members(const json::Value& value);

// `value` with every object member, at any depth, whose name looks like a
// credential and whose value is not null shown as "<redacted>".
json::Value redact_credential_members(json::Value value);

// The parameter a configuration record belongs to: its "name" when that is a
// string, else the empty name.
std::string_view parameter_name(const json::Value& record);

// Sensitivity belongs to a parameter, not to one record of it: a parameter is
// sensitive when any record of its name is sensitive (`is_sensitive`), or
// holds a sensitive object in its "steps" array (the candidates of a resolved
// parameter), and then every record of that name hides its values. The names
// point into the records, which must outlive this set.
class SensitiveParameters {
 public:
  explicit SensitiveParameters(const json::Array& records);

  bool contains(std::string_view name) const { return names_.contains(name); }
  // Whether the parameter of `record` is sensitive.
  bool of(const json::Value& record) const { return contains(parameter_name(record)); }

 private:
  std::set<std::string_view> names_;
};

}  // namespace quorlin::configuration
