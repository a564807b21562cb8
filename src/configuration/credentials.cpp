#include "configuration/credentials.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "operation/kernel_operation.h"
#include "text/case_mapping.h"

namespace quorlin::configuration {

namespace {

enum class CharacterClass { Lower, Upper, Digit, Other };

CharacterClass class_of(char c) {
  if (c >= 'a' && c <= 'z') return CharacterClass::Lower;
  if (c >= 'A' && c <= 'Z') return CharacterClass::Upper;
  if (c >= '0' && c <= '9') return CharacterClass::Digit;
  return CharacterClass::Other;
}

// Whether the letter or digit at `at`, whose predecessor is a letter or digit,
// begins a new word: letters and digits part, a capital after a small letter
// begins one ("clientSecret"), and so does the last capital of a run that
// small letters follow ("XApiKey", "AWSSecretKey"), unless that is a lone
// plural "s" ("DatabaseURLs").
bool begins_word(std::string_view name, std::size_t at) {
  const CharacterClass previous = class_of(name[at - 1]);
  const CharacterClass current = class_of(name[at]);
  if ((previous == CharacterClass::Digit) != (current == CharacterClass::Digit)) return true;
  if (current != CharacterClass::Upper) return false;
  if (previous == CharacterClass::Lower) return true;
  if (at + 1 >= name.size() || class_of(name[at + 1]) != CharacterClass::Lower) return false;
  const bool lone_plural = name[at + 1] == 's' && (at + 2 == name.size() || class_of(name[at + 2]) != CharacterClass::Lower);
  return !lone_plural;
}

// The words of the name, in ASCII lower case, before run-together pairs are
// parted.
std::vector<std::string> spelled_words(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t at = 0; at < name.size(); ++at) {
    if (class_of(name[at]) == CharacterClass::Other || (!word.empty() && begins_word(name, at))) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    }
    if (class_of(name[at]) != CharacterClass::Other) word.push_back(text::ascii_lowercase(name[at]));
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// `word` without one trailing "s", so plurals read as their singular.
std::string_view singular(std::string_view word) {
  return word.ends_with('s') ? word.substr(0, word.size() - 1) : word;
}

template <std::size_t N>
bool is_one_of(std::string_view word, const std::string_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

// A word is a credential when it, or its singular, ends with one of these.
constexpr std::string_view kToken = "token";
constexpr std::string_view kSecretEndings[] = {"passphrase", "passcode", "pwd",    kToken,   "credential",
                                               "authorization", "jwt",  "cookie", "bearer", "otp"};
// A word is a credential when one of these stands anywhere in it, since a
// name written in one letter case runs its words together (PASSWORDHASH,
// AWSSECRETACCESSKEY, SSHPRIVATEKEY, slackwebhookurl).
constexpr std::string_view kSecretParts[] = {"password",  "passwd", "secret", "privatekey",
                                             "accesskey", "apikey", "webhook"};
// English words that begin with a secret part without holding a secret
// (secretary, secretion, secretly), read from where the part begins.
constexpr std::string_view kWordsAroundParts[] = {"secretar", "secretion", "secretive", "secretly",
                                                  "secretor", "secreting", "secreted"};
// A word is a credential when it, or its singular, is one of these: as
// endings they would catch "bypass", "compass" or "compat".
constexpr std::string_view kSecretWords[] = {"pass", "dsn", "cred", "pat", "pw"};
// A plural "tokens" after one of these counts, limits or budgets words of a
// text (budget_tokens, a model's thinking budget), or
// counts those of one part of a language model's exchange, as its API
// reports usage (prompt_tokens, completion_tokens, cached_tokens).
constexpr std::string_view kTokenCounts[] = {"max",   "min",    "num",        "n",        "number",
                                             "count", "total",  "limit",      "budget",   "prompt",
                                             "completion", "input", "output", "cached", "reasoning",
                                             "prediction", "audio", "image", "generated"};
// A tokenizer's vocabulary as its names write it: an entry's word right
// before a token (eos_token, pad_token_id, special_tokens, eot_token,
// im_start_token, image_token, the added_tokens_decoder of a
// tokenizer_config.json, a generation's stop_tokens and the tokens it
// suppresses, Whisper's suppress_tokens and begin_suppress_tokens), or a word right after it that types,
// numbers or embeds tokens (token_type_ids, token_embedding_dim,
// image_token_index), names a vocabulary entry, not an access token;
// id_token, VAULT_ID_TOKEN and SLACK_BOT_TOKEN hold one.
constexpr std::string_view kVocabularyEntries[] = {"bos", "eos",   "pad",   "unk", "mask", "sep", "cls",
                                                   "special", "eot", "eom", "eod", "start", "end", "image",
                                                   "video", "audio", "boi", "eoi", "added", "stop", "suppress"};
constexpr std::string_view kVocabularyAttributes[] = {"type", "id", "ids", "embedding", "index", "indices"};
// Words that, right after a token, measure a budget of tokens or set how a
// text is cut into them rather than hold one: token_budget,
// token_bucket_rate, token_dropout, token_healing, token_pattern,
// token_log_level.
constexpr std::string_view kTokenSettings[] = {"budget", "bucket", "usage", "dropout", "healing",
                                               "pattern", "log",   "logging"};
// Words that, right after a credential, make the name a switch, the public
// half of a key pair or the program that keeps credentials: webhook_enabled,
// password_required, id_rsa_pub, credsStore, credHelpers, and a cookie's
// flags (SESSION_COOKIE_SECURE, SESSION_COOKIE_HTTPONLY,
// SESSION_COOKIE_PARTITIONED).
constexpr std::string_view kSwitchWords[] = {"enabled", "disabled", "required", "pub",      "public",
                                             "store",   "helper",   "secure",   "httponly", "partitioned"};
// Kinds of key that hold no secret: a name ending in "key" after one of these
// names a key of a table, an index, a cache or a key pair's public half.
constexpr std::string_view kPlainKeyKinds[] = {
    "public",  "primary", "foreign",   "sort",   "partition", "cache",     "hash",       "range",
    "routing", "shard",   "row",       "unique", "composite", "secondary", "clustering", "index",
    "lookup",  "group",   "idempotency", "message", "record",  "join",      "dedup",      "surrogate",
    "object",  "order",   "s3"};
// Words that, following a credential to the end of the name, count, measure,
// time, type, name or locate it rather than hold it: PASSWORD_FILE,
// token_count, password_min_length, jwt_algorithm, SESSION_COOKIE_NAME,
// SESSION_COOKIE_AGE, SESSION_COOKIE_DOMAIN, SESSION_COOKIE_SAMESITE,
// REMEMBER_COOKIE_DURATION; and what checks or hashes it (Django's
// AUTH_PASSWORD_VALIDATORS and PASSWORD_HASHERS, lists of classes).
// A plural reads as its singular (token_counts_path); where a credential is
// mounted or kept (secret_mount_path, secret_dir, a table of reset tokens)
// and its level (secret_level) describe it too.
constexpr std::string_view kDescriptors[] = {"count",    "length",    "len",     "size",      "limit",    "min",
                                             "max",      "ttl",       "timeout", "expiry",    "type",     "algorithm",
                                             "alg",      "format",    "file",    "path",      "mount",    "dir",
                                             "directory", "level",    "name",    "age",       "duration", "domain",
                                             "samesite", "validator", "hasher",  "table"};
// Descriptors that locate: a name that ends in one names where something is
// kept, whatever credential stands before it (token_cache_dir,
// password_hash_file, AUTH_PASSWORD_RESET_TOKEN_TABLE), and its value is a
// location.
constexpr std::string_view kLocations[] = {"file", "path", "mount", "dir", "directory", "table"};
// Words that, last in a name, say that its value points to where a secret
// lives (secretKeyRef, passwordSecretRef).
constexpr std::string_view kReferences[] = {"ref", "reference"};
// The members of a reference that say where a secret is kept, in ASCII lower
// case: a Kubernetes secret's or config map's name, key and namespace, an
// external store's kind, API version, path, property, field and version, and
// whether the secret may be missing.
constexpr std::string_view kLocationMembers[] = {"name",       "key",      "namespace", "optional", "kind",
                                                 "apiversion", "property", "version",   "path",     "field"};
constexpr std::string_view kLongestLocationMember = "apiversion";
// A name that ends in an address names where something is fetched or sent
// (ACTIONS_ID_TOKEN_REQUEST_URL, token_url), and an address is no secret
// unless it holds one, which its text shows; but a database's address or a
// webhook's is the credential itself (DATABASE_URL, slack_webhook_url).
constexpr std::string_view kAddressWords[] = {"url", "uri", "urls", "uris", "endpoint", "endpoints"};
constexpr std::string_view kWebhook = "webhook";
// After "pass", what makes it a score rather than a password: pass_k,
// pass_at_1 (pass@k).
constexpr std::string_view kPassScores[] = {"k", "at"};
constexpr std::string_view kPass = "pass";

constexpr std::string_view kKeyQualifiers[] = {"api",    "private",    "access",     "secret", "signing",
                                               "master", "encryption", "decryption", "client", "session",
                                               "auth",   "hmac",       "ssh",        "rsa",    "gpg",
                                               "pgp",    "fernet"};
constexpr std::string_view kKeys[] = {"key"};
// A database's or a connection's address carries its password.
constexpr std::string_view kConnectionOwners[] = {
    "database", "db",    "sql",      "postgres",   "postgresql", "pg",   "mysql", "mariadb", "mssql",
    "mongo",    "mongodb", "redis",  "sqlalchemy", "jdbc",       "odbc", "connection", "conn"};
constexpr std::string_view kAddresses[] = {"url", "uri"};
constexpr std::string_view kConnections[] = {"connection", "conn"};
constexpr std::string_view kStrings[] = {"string", "str"};
// Where an authorization is written out: auth_header, auth_string,
// basic_auth, proxy_auth, digest_auth, http_auth (an HTTP client's user and
// password).
constexpr std::string_view kAuth[] = {"auth"};
constexpr std::string_view kAuthCarriers[] = {"header", "string", "basic", "proxy", "digest", "config"};
constexpr std::string_view kAuthSchemes[] = {"basic", "proxy", "digest", "registry", "http"};
// A JAAS configuration (KAFKA_SASL_JAAS_CONFIG) writes out a login's password.
constexpr std::string_view kJaas[] = {"jaas"};
// The members of a secret's definition that say where it is kept.
constexpr std::string_view kSecretSources[] = {"file", "environment", "name"};
constexpr std::string_view kExternalSecret = "external";

// The keys a package manager keeps a registry's login under, named by the
// registry rather than the credential: npm's _auth (base64 of user and
// password, alone or after a registry's "//host/:"), and Bundler's
// BUNDLE_<HOST>, the host's dots written "__" (BUNDLE_GEMS__CONTRIBSYS__COM),
// but not Bundler's groups of settings keyed by a gem or a source.
constexpr std::string_view kNpmAuth = "_auth";
constexpr std::string_view kBundlerPrefix = "BUNDLE_";
constexpr std::string_view kBundlerHostDot = "__";
constexpr std::string_view kBundlerSettingGroups[] = {"BUILD", "MIRROR", "LOCAL"};

bool names_registry_login(std::string_view name) {
  if (name == kNpmAuth || (name.ends_with(kNpmAuth) && name[name.size() - kNpmAuth.size() - 1] == ':')) return true;
  if (!name.starts_with(kBundlerPrefix)) return false;
  const std::string_view host = name.substr(kBundlerPrefix.size());
  const std::size_t dot = host.find(kBundlerHostDot);
  return dot != std::string_view::npos && dot > 0 && dot + kBundlerHostDot.size() < host.size() &&
         std::ranges::find(kBundlerSettingGroups, host.substr(0, dot)) == std::end(kBundlerSettingGroups);
}
constexpr std::string_view kConfigs[] = {"config"};
// Private key files as ssh-keygen names them: id_rsa, id_ed25519 (its
// digits a word of their own).
constexpr std::string_view kIdentities[] = {"id"};
constexpr std::string_view kKeyFileKinds[] = {"rsa", "dsa", "ecdsa", "ed"};

// Settings every member of which is a secret, by the words of their name in
// a row: Grafana's secureJsonData (secure_json_data_encoded), whose members a
// data source keeps encrypted (basicAuthPassword, httpHeaderValue1, the
// value of a header it sends), while its jsonData and secureJsonFields (which
// of them are set) hold none.
constexpr std::string_view kSecureJsonData[] = {"secure", "json", "data"};
constexpr std::span<const std::string_view> kSecretSettings[] = {kSecureJsonData};

// The members that name a record, in ASCII lower case; "key" names it only
// when it has no "name", beside which a key is a value.
constexpr std::string_view kNameMember = "name";
constexpr std::string_view kNameMembers[] = {kNameMember, "key", "variable"};
constexpr std::string_view kKeyMember = "key";
// An encryption's key material: a primary key, whose "primary" names a
// database's key elsewhere, a salt, and a key named "key" alone are secrets
// where encryption names them (active_record_encryption.primary_key,
// key_derivation_salt, Magento's 'crypt' => ['key' => ...]): a word holding
// "encryption", or the word "crypt".
constexpr std::string_view kEncryption = "encryption";
constexpr std::string_view kCrypt = "crypt";
constexpr std::string_view kPrimary = "primary";
constexpr std::string_view kSalt = "salt";
constexpr std::string_view kLongestNameMember = "variable";
// Members, in ASCII lower case, that hold a sensitive record's value.
constexpr std::string_view kValueMembers[] = {"value", "resolved_value"};
constexpr std::string_view kLongestValueMember = "resolved_value";

// Two adjacent words that name a credential together: a first of `firsts`
// followed by a second of `seconds` (or its plural).
struct CredentialPair {
  std::span<const std::string_view> firsts;
  std::span<const std::string_view> seconds;

  bool takes_second(std::string_view word) const {
    return std::find(seconds.begin(), seconds.end(), word) != seconds.end() ||
           std::find(seconds.begin(), seconds.end(), singular(word)) != seconds.end();
  }
  bool takes_first(std::string_view word) const {
    return std::find(firsts.begin(), firsts.end(), word) != firsts.end();
  }
};

constexpr CredentialPair kCredentialPairs[] = {
    {kKeyQualifiers, kKeys},
    {kConnectionOwners, kAddresses},
    {kConnections, kStrings},
    {kAuth, kAuthCarriers},
    {kAuthSchemes, kAuth},
    {kIdentities, kKeyFileKinds},
    {kJaas, kConfigs},
};

bool is_secret_word(std::string_view word) { return is_one_of(word, kSecretWords) || is_one_of(singular(word), kSecretWords); }

// The word parted into a known first word and what follows it, when the rest
// completes a pair with it or is a credential word on its own: "privatekey",
// "dburl", "connectionstring", "dbpass".
std::optional<std::size_t> run_together_split(std::string_view word) {
  for (const CredentialPair& pair : kCredentialPairs) {
    for (std::string_view first : pair.firsts) {
      if (word.size() <= first.size() || !word.starts_with(first)) continue;
      const std::string_view rest = word.substr(first.size());
      if (pair.takes_second(rest) || is_secret_word(rest)) return first.size();
    }
  }
  return std::nullopt;
}

// The words of the name: cut at every character that is not an ASCII letter
// or digit and where `begins_word` says, then run-together pairs parted.
std::vector<std::string> words_of(std::string_view name) {
  std::vector<std::string> words;
  for (std::string& word : spelled_words(name)) {
    if (const std::optional<std::size_t> split = run_together_split(word)) {
      words.push_back(word.substr(0, *split));
      words.push_back(word.substr(*split));
    } else {
      words.push_back(std::move(word));
    }
  }
  return words;
}

// Whether a secret part stands in the word other than as the beginning of an
// English word that holds none.
bool holds_secret_part(std::string_view word) {
  for (std::string_view part : kSecretParts) {
    for (std::size_t at = word.find(part); at != std::string_view::npos; at = word.find(part, at + 1)) {
      const std::string_view from_part = word.substr(at);
      const bool english = std::any_of(std::begin(kWordsAroundParts), std::end(kWordsAroundParts),
                                       [&](std::string_view english_word) { return from_part.starts_with(english_word); });
      if (!english) return true;
    }
  }
  return false;
}

// Whether the word at `at` is a credential on its own. `counted` tells whether
// a word before it counts tokens.
bool is_credential_word(const std::vector<std::string>& words, std::size_t at, bool counted) {
  const std::string_view word = words[at];
  if (is_secret_word(word) || holds_secret_part(word)) return true;
  for (std::string_view ending : kSecretEndings) {
    if (word.ends_with(ending)) return true;
  }
  // Plurals. "tokens" alone, or counted ("max_tokens"), is as often a count
  // or the words of a text as a list of secrets, so only a qualified plural
  // ("auth_tokens") counts.
  const std::string_view one = singular(word);
  if (one.size() == word.size()) return false;
  for (std::string_view ending : kSecretEndings) {
    if (!one.ends_with(ending)) continue;
    if (ending != kToken) return true;
    return at > 0 && !counted;
  }
  return false;
}

// Whether the word at `at` completes a credential pair with the word before.
bool ends_credential_pair(const std::vector<std::string>& words, std::size_t at) {
  if (at == 0) return false;
  return std::any_of(std::begin(kCredentialPairs), std::end(kCredentialPairs), [&](const CredentialPair& pair) {
    return pair.takes_first(words[at - 1]) && pair.takes_second(words[at]);
  });
}

// The word before the one at `at`, a run of digits joined to the word before
// it ("s3" of s3_key, which the name's words part).
std::string kind_before(const std::vector<std::string>& words, std::size_t at) {
  const std::string& previous = words[at - 1];
  const bool digits = std::all_of(previous.begin(), previous.end(), [](char c) { return c >= '0' && c <= '9'; });
  return digits && at >= 2 ? words[at - 2] + previous : previous;
}

// Whether the word at `at`, the last that is no descriptor, is "key" after a
// word that names no plain kind of key: OPENAI_KEY, Ocp-Apim-Subscription-Key,
// LICENSE_KEY, but not sort_key, public_key or s3_key.
bool ends_in_named_key(const std::vector<std::string>& words, std::size_t at, std::size_t last) {
  return at == last && at > 0 && words[at] == kKeys[0] && !is_one_of(kind_before(words, at), kPlainKeyKinds);
}

// Whether the word after `at` is one of `list`, or its plural.
template <std::size_t N>
bool followed_by(const std::vector<std::string>& words, std::size_t at, const std::string_view (&list)[N]) {
  return at + 1 < words.size() && (is_one_of(words[at + 1], list) || is_one_of(singular(words[at + 1]), list));
}

// Whether the credential ending at `at` is followed by a switch, public or
// keeper word.
bool is_switched(const std::vector<std::string>& words, std::size_t at) { return followed_by(words, at, kSwitchWords); }

// Whether the key pair ending at `at` is followed by "id" or "ids", which
// names the key rather than holding it (pgp_key_id, master_key_id); an access
// key's id is half of its credential (AWS_ACCESS_KEY_ID).
bool names_key_by_id(const std::vector<std::string>& words, std::size_t at) {
  return words[at] == kKeys[0] && words[at - 1] != "access" && at + 1 < words.size() &&
         (words[at + 1] == "id" || words[at + 1] == "ids");
}

// Whether a credential word is one only as a token (its ending "token" or
// "tokens"), which a tokenizer's vocabulary also names.
bool is_token_word(std::string_view word) {
  if (is_secret_word(word) || holds_secret_part(word)) return false;
  return word.ends_with(kToken) || singular(word).ends_with(kToken);
}

// Whether the token at `at` is a vocabulary entry of a tokenizer, a budget of
// tokens or a setting of how a text is cut into them, by the word right
// before or after it.
bool names_vocabulary_or_budget(const std::vector<std::string>& words, std::size_t at) {
  return (at > 0 && is_one_of(words[at - 1], kVocabularyEntries)) || followed_by(words, at, kVocabularyAttributes) ||
         followed_by(words, at, kTokenSettings);
}

// Whether the name ends in an address that is no credential of itself: no
// database's or connection's address (a pair ending there) and no webhook's.
bool names_plain_address(const std::vector<std::string>& words) {
  const std::size_t last = words.size() - 1;
  if (!is_one_of(words[last], kAddressWords) || ends_credential_pair(words, last)) return false;
  return std::none_of(words.begin(), words.end(), [](const std::string& word) {
    return word.find(kWebhook) != std::string::npos;
  });
}

// Whether the word at `at` is "pass" scoring attempts (pass_k, pass_at_1).
bool names_pass_score(const std::vector<std::string>& words, std::size_t at) {
  return words[at] == kPass && followed_by(words, at, kPassScores);
}

// The index of the last word that is no descriptor, or none when every word
// is one.
std::optional<std::size_t> last_held_word(const std::vector<std::string>& words) {
  std::size_t last_held = words.size();
  while (last_held > 0 && (is_one_of(words[last_held - 1], kDescriptors) ||
                           is_one_of(singular(words[last_held - 1]), kDescriptors))) {
    --last_held;
  }
  if (last_held == 0) return std::nullopt;
  return last_held - 1;
}

// Whether the words end in an encryption's key material, a primary key or a
// salt, with nothing after it, or are "key" alone: primary_key,
// key_derivation_salt, key, but not primary_key_id, primary_key_arn,
// salt_rounds or salt_length.
bool ends_in_key_material(const std::vector<std::string>& words) {
  if (words.empty()) return false;
  const std::string_view last = singular(words.back());
  return last == kSalt || (last == kKeys[0] && (words.size() == 1 || words[words.size() - 2] == kPrimary));
}

bool names_encryption_words(const std::vector<std::string>& words) {
  return std::ranges::any_of(words, [](const std::string& word) {
    return word.find(kEncryption) != std::string::npos || word == kCrypt;
  });
}

// Whether the words hold, in a row, the words of settings whose members are
// all secrets (`kSecretSettings`).
bool names_secret_settings(const std::vector<std::string>& words) {
  return std::ranges::any_of(kSecretSettings, [&](std::span<const std::string_view> run) {
    return std::search(words.begin(), words.end(), run.begin(), run.end()) != words.end();
  });
}

// Whether the word at `at`, the last that is no descriptor, is "salt" after
// another word: a salt an application hashes with (WordPress's AUTH_SALT,
// NONCE_SALT, Drupal's hash_salt), while salt_rounds counts rounds.
bool ends_in_named_salt(const std::vector<std::string>& words, std::size_t at, std::size_t last) {
  return at == last && at > 0 && words[at] == kSalt;
}

// The least number of dotted parts a class's path has, its modules and the
// class.
constexpr std::size_t kShortestClassPath = 3;

// The class a dotted path names, read by its name alone: modules in lower
// case (letters, digits and "_") then a class's name, a capital and lower-case
// letters among the rest (django.contrib.auth.password_validation.
// MinimumLengthValidator names a class that checks passwords); else the
// whole name.
std::string_view named_class(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return name;
  const std::string_view modules = name.substr(0, dot);
  const std::string_view class_name = name.substr(dot + 1);
  const bool module_path =
      static_cast<std::size_t>(std::count(modules.begin(), modules.end(), '.')) + 2 >= kShortestClassPath &&
      std::all_of(modules.begin(), modules.end(), [](char c) {
        return class_of(c) == CharacterClass::Lower || class_of(c) == CharacterClass::Digit || c == '_' || c == '.';
      });
  const bool capitalized = !class_name.empty() && class_of(class_name.front()) == CharacterClass::Upper &&
                           std::any_of(class_name.begin(), class_name.end(),
                                       [](char c) { return class_of(c) == CharacterClass::Lower; });
  return module_path && capitalized ? class_name : name;
}

}  // namespace

bool names_encryption(std::string_view name) { return names_encryption_words(words_of(name)); }

bool names_key_material(std::string_view name) { return ends_in_key_material(words_of(name)); }

bool looks_like_credential(std::string_view name) {
  if (names_registry_login(name)) return true;
  const std::vector<std::string> words = words_of(named_class(name));
  // A credential followed by descriptors alone, to the end of the name, is
  // described rather than held: only a credential at or after the last word
  // that is no descriptor counts, and none can stand after it.
  const std::optional<std::size_t> last_held = last_held_word(words);
  if (!last_held) return false;
  if (names_plain_address(words) || is_one_of(singular(words.back()), kLocations) || is_one_of(words.back(), kLocations)) {
    return false;
  }
  if (ends_in_key_material(words) && names_encryption_words(words)) return true;
  if (names_secret_settings(words)) return true;
  const std::size_t last = *last_held;
  const bool described = last + 1 < words.size();
  bool counted = false;
  for (std::size_t at = 0; at <= last; ++at) {
    const bool word = is_credential_word(words, at, counted);
    const bool pair = (ends_credential_pair(words, at) && !names_key_by_id(words, at)) ||
                      ends_in_named_key(words, at, last) || ends_in_named_salt(words, at, last);
    counted = counted || is_one_of(words[at], kTokenCounts);
    if (!(word || pair) || (at == last && described) || is_switched(words, at) || names_pass_score(words, at)) continue;
    if (pair || !is_token_word(words[at]) || !names_vocabulary_or_budget(words, at)) return true;
  }
  return false;
}

bool names_reference(std::string_view name) {
  const std::vector<std::string> words = words_of(name);
  return !words.empty() && (is_one_of(words.back(), kReferences) || is_one_of(singular(words.back()), kReferences));
}

bool names_secret_location(std::string_view key) {
  return key.size() <= kLongestLocationMember.size() && is_one_of(text::ascii_lowercase(key), kLocationMembers);
}

bool names_secret_source(std::string_view key) { return is_one_of(key, kSecretSources); }

bool marks_external_secret(std::string_view key) { return key == kExternalSecret; }

bool names_credential_switch(std::string_view name) {
  constexpr std::string_view kSwitchStarts[] = {"no", "ask", "with"};
  constexpr std::string_view kSwitchMarks[] = {"stdin", "prompt"};
  const std::vector<std::string> words = words_of(name);
  return !words.empty() && (is_one_of(words.front(), kSwitchStarts) ||
                            std::any_of(words.begin(), words.end(), [&](const std::string& word) {
                              return is_one_of(word, kSwitchMarks);
                            }));
}

bool names_record(const json::Object& record, std::string_view key) {
  if (!is_name_member(key)) return false;
  if (text::ascii_lowercase(key) != kKeyMember) return true;
  return std::none_of(record.begin(), record.end(), [](const json::Member& member) {
    return member.key.size() == kNameMember.size() && text::ascii_lowercase(member.key) == kNameMember;
  });
}

bool is_sensitive_mark(std::string_view key) {
  return key.size() == kSensitiveMark.size() && text::ascii_lowercase(key) == kSensitiveMark;
}

bool is_name_member(std::string_view key) {
  return key.size() <= kLongestNameMember.size() && is_one_of(text::ascii_lowercase(key), kNameMembers);
}

bool marks_sensitive(const json::Object& record, const json::Member& member) {
  if (is_sensitive_mark(member.key)) return !member.value.is_null() && !(member.value.is_bool() && !member.value.as_bool());
  const json::String* name = member.value.if_string();
  return name != nullptr && names_record(record, member.key) && looks_like_credential(*name);
}

bool is_value_member(std::string_view key) {
  return key.size() <= kLongestValueMember.size() && is_one_of(text::ascii_lowercase(key), kValueMembers);
}

bool is_sensitive(const json::Value& record) {
  const json::Object* members = record.if_object();
  return members != nullptr && std::any_of(members->begin(), members->end(), [&](const json::Member& member) {
           return marks_sensitive(*members, member);
         });
}

std::string_view parameter_name(const json::Value& record) { return operation::string_member_or(record, "name"); }

SensitiveParameters::SensitiveParameters(const json::Array& records) {
  for (const json::Value& record : records) {
    bool sensitive = is_sensitive(record);
    if (const json::Array* steps = sensitive ? nullptr : operation::array_member(record, "steps")) {
      sensitive = std::any_of(steps->begin(), steps->end(), [](const json::Value& step) { return is_sensitive(step); });
    }
    if (sensitive) names_.insert(parameter_name(record));
  }
}

}  // namespace quorlin::configuration
