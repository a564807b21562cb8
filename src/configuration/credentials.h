// What marks a secret in configuration and environment records: names that
// look like credentials and records that are sensitive. Whatever is so marked
// is shown as "<redacted>", so resolved configurations and provenance graphs
// never carry passwords or tokens in clear, nor their unsalted digests.
#pragma once

#include <set>
#include <string_view>

#include "json/value.h"

namespace quorlin::configuration {

// The text shown in place of a hidden value.
inline constexpr std::string_view kRedacted = "<redacted>";

// The member that marks a record sensitive.
inline constexpr std::string_view kSensitiveMark = "sensitive";

// Whether a parameter or member name looks like a credential, read by its
// words. The name is cut into words at every character that is not an ASCII
// letter or digit, between letters and digits, between a lower-case and a
// following upper-case letter, and before the last capital of a run that
// lower-case letters follow (XApiKey is x, api, key; DatabaseURLs is
// database, urls); words compare in ASCII lower case. A word that runs
// together a pair below, or a first word of a pair and "pass", "dsn", "cred"
// or "pat", is parted in two (privatekey, dburl, connectionstring, dbpass,
// basicauth, idrsa).
//
// A word is a credential when
// - "password", "passwd", "secret", "privatekey", "accesskey", "apikey" or
//   "webhook" stands anywhere in it, since a name in one letter case runs
//   its words together (PASSWORDHASH, AWSSECRETACCESSKEY), unless there it
//   begins an English word that holds no secret (secretary, secretion,
//   secretive, secretly, secretory, secreting, secreted);
// - it, or that word without a trailing "s" (a plural), ends with
//   "passphrase", "passcode", "pwd", "token", "credential", "authorization",
//   "jwt", "cookie", "bearer" or "otp" (a plural "tokens" only after another
//   word, none of which counts them: "max", "min", "num", "n", "number",
//   "count", "total", "limit" or "budget", or the part of a language model's exchange
//   its usage counts them in, "prompt", "completion", "input", "output",
//   "cached", "reasoning", "prediction", "audio", "image" or "generated");
// - it, or its singular, is "pass", "dsn", "cred", "pat" or "pw" (whole
//   words, so bypass, compass and compat are not).
// Two adjacent words are a credential when the second (or its singular) is
// - "key" after "api", "private", "access", "secret", "signing", "master",
//   "encryption", "decryption", "client", "session", "auth", "hmac", "ssh",
//   "rsa", "gpg", "pgp" or "fernet";
// - "url" or "uri" after a word naming a database or a connection
//   ("database", "db", "sql", "postgres", "postgresql", "pg", "mysql",
//   "mariadb", "mssql", "mongo", "mongodb", "redis", "sqlalchemy", "jdbc",
//   "odbc", "connection", "conn"), since its address carries its password;
// - "string" or "str" after "connection" or "conn";
// - "header", "string", "basic", "proxy", "digest" or "config" after "auth",
//   or "auth" after "basic", "proxy", "digest", "registry" or "http", where an
//   authorization is written; "config" after "jaas", a login's password;
// - "rsa", "dsa", "ecdsa" or "ed" after "id": a private key file (id_rsa,
//   id_ed25519).
// A name whose last word (before descriptors) is "key" after another word is
// a credential too (OPENAI_KEY, Ocp-Apim-Subscription-Key, LICENSE_KEY),
// unless that word names a kind of key that is no secret ("public",
// "primary", "foreign", "sort", "partition", "cache", "object", "order", "s3"
// and the like); and so is a name whose last word is "salt" after another
// word (AUTH_SALT, NONCE_SALT, hash_salt; not salt_rounds); but a name that
// holds "encryption" and ends in a primary key or a salt
// (`names_key_material`) is an encryption's key material
// (ACTIVE_RECORD_ENCRYPTION_PRIMARY_KEY, ENCRYPTION_SALT).
// A name holding the words "secure", "json" and "data" in a row names
// settings every member of which is a secret (Grafana's secureJsonData). A
// dotted path of lower-case modules, three parts at least, that ends in a
// class's name is read by that name alone
// (django.contrib.auth.password_validation.MinimumLengthValidator).
// The name looks like a credential when such a word or pair stands anywhere
// in it, except
// - one followed at once by a switch, public or keeper word ("enabled",
//   "disabled", "required", "pub", "public", "store", "helper", and a
//   cookie's "secure", "httponly" and "partitioned"): webhook_enabled,
//   id_rsa_pub, credsStore, credHelpers, SESSION_COOKIE_SECURE;
// - a key pair followed at once by "id" or "ids", which names the key
//   (pgp_key_id), unless it is an access key (AWS_ACCESS_KEY_ID);
// - one followed only by "count", "length", "len", "size", "limit", "min",
//   "max", "ttl", "timeout", "expiry", "type", "algorithm", "alg", "format",
//   "file", "path", "mount", "dir", "directory", "level", "name", "age",
//   "duration", "domain", "samesite", "validator", "hasher" or "table" (or
//   their plurals), which describe the credential rather than hold it
//   (SESSION_COOKIE_NAME, AUTH_PASSWORD_VALIDATORS, PASSWORD_HASHERS);
// - a name that ends in "file", "path", "mount", "dir", "directory" or
//   "table" (or their plurals), which names where something is kept,
//   whatever stands before it (token_cache_dir, password_hash_file,
//   AUTH_PASSWORD_RESET_TOKEN_TABLE);
// - a name that ends in "url", "uri" or "endpoint", unless a database's or
//   connection's address (DATABASE_URL) or a webhook's: an address is no
//   secret unless it holds one, which its text shows
//   (ACTIONS_ID_TOKEN_REQUEST_URL, token_url);
// - "pass" followed by "k" or "at", a score (pass_k, pass_at_1);
// - a token in a tokenizer's own pattern: right after "bos", "eos", "pad",
//   "unk", "mask", "sep", "cls", "special", "eot", "eom", "eod", "start",
//   "end", "image", "video", "audio", "boi", "eoi", "added", "stop" or
//   "suppress" (added_tokens_decoder, stop_tokens, suppress_tokens), or right
//   before "type", "id", "ids", "embedding", "index" or "indices" (eos_token,
//   pad_token_id, special_tokens, token_type_ids, eot_token, im_start_token,
//   image_token_index), or right before "budget", "bucket", "usage",
//   "dropout", "healing", "pattern", "log" or "logging", which measure
//   tokens or set how a text is cut into them (token_budget, token_dropout,
//   token_log_level); id_token, SLACK_BOT_TOKEN and EMBEDDING_API_TOKEN are
//   credentials.
// So DB_PASSWORD_OLD, API_KEY_1, PRIVATE_KEY_PEM, privatekey,
// encryptionkey, dburl, XApiKey, AWSSecretKey, DB_PASS, connection_string,
// jdbc_url, hmac_key, cookie, bearer, otp, token2, MONGODB_URI, auth_header,
// basic_auth, creds, github_pat, slack_webhook_url, id_rsa, PASSWORDHASH,
// SSHPRIVATEKEY, OPENAI_KEY, LDAP_BIND_PW and REGISTRY_AUTH do; max_tokens,
// tokenizer_name, passage, bypass, monkey, sort_key, public_key,
// homepage_url, token_count, PASSWORD_FILE, jwt_algorithm,
// password_min_length, secretary, eos_token, webhook_enabled, id_rsa_pub,
// token_counts_path, secret_mount_path, secret_level, pass_k,
// prompt_tokens, token_cache_dir and ACTIONS_ID_TOKEN_REQUEST_URL do not.
// Besides, the keys a package manager keeps a registry's login under are
// credentials: npm's _auth (//registry.npmjs.org/:_auth) and Bundler's
// BUNDLE_<HOST> (BUNDLE_GEMS__CONTRIBSYS__COM), but not BUNDLE_PATH or
// Bundler's BUILD, MIRROR and LOCAL settings.
bool looks_like_credential(std::string_view name);

// Whether a name holds "encryption" in one of its words, or the word "crypt"
// (read as `looks_like_credential` reads them): active_record_encryption,
// ENCRYPTION_SALT, Magento's crypt.
bool names_encryption(std::string_view name);

// Whether a name ends in an encryption's key material, "primary" and "key"
// or "salt" (or their plurals), nothing after them, or is "key" alone:
// primary_key, key_derivation_salt, key, but not primary_key_id or
// salt_rounds. Where the name
// itself, or the name of the member it stands under, holds "encryption",
// it is a secret; elsewhere a primary key is a database's.
bool names_key_material(std::string_view name);

// Whether a name's last word is "ref" or "reference" (or their plurals): a
// member so named points to where a secret lives (secretKeyRef, secretRef).
bool names_reference(std::string_view name);

// Whether a member of a reference names where its secret is kept rather
// than holding it: "name", "key", "namespace", "optional", "kind",
// "apiVersion", "property", "version", "path" or "field", in any letter case.
bool names_secret_location(std::string_view key);

// Whether a member of a secret's definition says where the secret is kept,
// as a compose file's top-level secrets define one (secrets: / db_password:
// / file: ./secrets/db.txt, external: true): "file", "environment" (the
// variable that holds the secret) and "name" given a text
// (`names_secret_source`), "external" given a boolean
// (`marks_external_secret`).
bool names_secret_source(std::string_view key);
bool marks_external_secret(std::string_view key);

// Whether a flag's name, read by its words, says it takes no value: its first
// word is "no", "ask" or "with", or "stdin" or "prompt" stands in it
// (--no-password, --ask-vault-pass, --with-token, --password-stdin): the
// credential is asked for, piped in or not given at all.
bool names_credential_switch(std::string_view name);

// Whether a record member names its record: "name", "key" or "variable", in
// any letter case (the Name/Value and key/value records of environments).
bool is_name_member(std::string_view key);

// Whether a member holds a record's value: "value" or "resolved_value", in
// any letter case; a sensitive record hides it whole, so that not even its
// shape shows.
bool is_value_member(std::string_view key);

// Whether the member `key` of `record` names it: a name member
// (`is_name_member`), "key" only when the record has no "name" member in any
// letter case ({"name": "openai", "key": ...} holds a key, not a name).
bool names_record(const json::Object& record, std::string_view key);

// Whether a member is the "sensitive" mark, in any letter case.
bool is_sensitive_mark(std::string_view key);

// Whether `member`, standing in `record`, makes the record sensitive: it is
// the "sensitive" mark (`is_sensitive_mark`) and neither false nor null (a
// malformed mark such as "true" or 1 hides rather than shows), or a name
// member (`names_record`) that is a string that looks like a credential.
bool marks_sensitive(const json::Object& record, const json::Member& member);

// Whether a record hides its values: it is an object with a member that
// marks it sensitive (`marks_sensitive`).
bool is_sensitive(const json::Value& record);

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
