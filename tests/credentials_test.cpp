// Secrets hidden by the names they go under, through kernel requests and the
// C interface: every spelling of a credential in the configuration resolution,
// the provenance graph and the audit bundles, as a parameter's name, as a
// member inside a value and as a member of an environment. A hidden secret
// appears nowhere in the answer, in clear or encoded, and the answer does not
// change when only the secret does; names that are no credentials show their
// values. Secrets held inside strings under ordinary names (commands,
// connection strings, header lines, argument lists, token formats, JSON
// texts) are hidden on every road too, while what is plainly no secret stays
// byte for byte. The name rule and the redaction of members inside a value
// are also called directly.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "configuration/credentials.h"
#include "configuration/secret_redaction.h"
#include "digest/digest.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "result_harness.h"

namespace quorlin {
namespace {

using testing::kernel_request;
using testing::replace_all;
using testing::run_kernel;

// Spellings that name a credential: words ending in a secret word, plurals
// included, a key after what makes it secret, and a database's connection
// string.
const char* const kCredentialNames[] = {
    "pwd",         "PWD",           "dbPwd",         "passwords",          "DB_PASSWORDS",
    "passwd",      "passphrase",    "DB_PASSWORD",   "client_secrets",     "clientSecret",
    "CI_TOKEN",    "auth_tokens",   "credentials",   "apikeys",            "authorization",
    "Authorization", "proxyAuthorization", "jwt",    "JWT",                "refresh_jwts",
    "master_key",  "masterKey",     "api_keys",      "privateKey",         "DATABASE_URL",
    "databaseUrl", "db_urls",       "REDIS_URL",     "MONGODB_URI",        "SQLALCHEMY_DATABASE_URI",
    "PG_DSN",      "dsn",
    // By their words, wherever the credential stands in the name, run
    // together or not.
    "DB_PASSWORD_OLD", "API_KEY_1",   "PRIVATE_KEY_PEM", "privatekey",        "encryptionkey",
    "dburl",       "XApiKey",       "AWSSecretKey",  "DB_PASS",            "connection_string",
    "jdbc_url",    "hmac_key",      "cookie",        "bearer",             "otp",
    "token2",      "ConnectionString", "JDBC_URL",   "dbpass",             "session_cookies",
    "TOTP_SEED",   "x-api-key",     "DatabaseURLs",  "PRIVATEKEY",         "ssh_key_passphrase",
    "BEARER_TOKEN_EXPIRED", "passcode", "secret_file_contents", "AWS_ACCESS_KEY_ID", "conn_str",
    "password_min_length_2",
    // Names that hold a secret without a secret word standing apart in them:
    // an authorization written out, credentials and access tokens by their
    // short names, a webhook's address, private key files, and names run
    // together in one letter case.
    "auth_header", "AUTH_HEADER", "auth_string", "basic_auth", "proxy_auth",
    "digest_auth", "HTTP_BASIC_AUTH", "basicauth", "creds", "cred",
    "DB_CREDS",    "github_pat",    "GITHUB_PAT",    "slack_webhook_url",  "SLACK_WEBHOOK_URL",
    "webhookurl",  "id_rsa",        "ID_RSA",        "id_ed25519",         "id_ecdsa",
    "PASSWORDHASH", "AWSSECRETACCESSKEY", "secretaccesskey", "SSHPRIVATEKEY", "dbpasswdold",
    "myapikeyvalue", "DB_PWD",      "MYSQL_PWD",
    // Keys by the services that issue them, a password's short form, and
    // where registry logins are written.
    "OPENAI_KEY",  "AZURE_OPENAI_KEY", "STRIPE_KEY", "SENDGRID_KEY",     "AZURE_STORAGE_KEY",
    "STORAGE_ACCOUNT_KEY", "Ocp-Apim-Subscription-Key", "x-functions-key", "APP_KEY", "DD_APP_KEY",
    "NEW_RELIC_LICENSE_KEY", "LICENSE_KEY", "ALGOLIA_ADMIN_KEY", "DEPLOY_KEY", "GCP_SA_KEY",
    "COSIGN_KEY",  "LDAP_BIND_PW",  "DOCKER_AUTH_CONFIG", "REGISTRY_AUTH", "KAFKA_SASL_JAAS_CONFIG",
    // Identity and service tokens, whose words a tokenizer's vocabulary also
    // writes, though not in its own pattern.
    "ACTIONS_ID_TOKEN_REQUEST_TOKEN", "id_token", "ID_TOKEN", "VAULT_ID_TOKEN", "SIGSTORE_ID_TOKEN",
    "FIREBASE_ID_TOKEN", "EMBEDDING_API_TOKEN", "EMBEDDING_SERVICE_TOKEN", "ID_TOKEN_1", "EMBEDDING_TOKEN",
    "gpg_key", "SECRET_KEY_ID",
    // Beside the words a tokenizer, a model's usage and references write:
    // a cache of tokens, a bot's token, a plural of tokens that no usage
    // counts, and a reference or a scheme's name given a text.
    "token_cache", "SLACK_BOT_TOKEN", "TELEGRAM_BOT_TOKEN", "refresh_tokens", "secret_ref",
    "secretKeyRef", "ApiKeyAuth",
    // An HTTP client's credential pair, and an encryption's primary key and
    // salt where the name holds "encryption".
    "http_auth", "httpAuth", "ACTIVE_RECORD_ENCRYPTION_PRIMARY_KEY", "ACTIVE_RECORD_ENCRYPTION_KEY_DERIVATION_SALT",
    "encryption_salt", "encryptionPrimaryKey",
    // Settings every member of which is a secret, a namespaced key, and an
    // identity token beside the permission scope of the same words.
    "secureJsonData", "secure_json_data_encoded", "acme:apiToken", "id-token",
};

// Names whose words are not credentials, or whose credential the words after
// it only count, measure, type or locate.
const char* const kOtherNames[] = {
    "tokenizer_name", "passage",       "tokenizer",    "tokens",        "max_tokens",
    "max_new_tokens", "num_tokens",    "monkey",       "sort_key",      "keys",
    "PASSWORD_FILE",  "homepage_url",  "url",          "jwt_algorithm", "database",
    "password_min_length", "token_count", "api_key_path", "bypass",      "compass_heading",
    "num_passes",     "public_key",    "max_token_length_limit", "pkey", "connection_timeout",
    "APIs",           "tokens_per_second", "otp_length", "string",       "ssh_port",
    "token_type",
    "PATH",           "primary_key",   "compass",      "secretary",     "compat",
    "author",         "authority",     "header",       "proxy_host",    "identity",
    // A tokenizer's vocabulary, switches, a key pair's public half and keys
    // of tables and caches.
    "eos_token",      "pad_token_id",  "special_tokens", "token_type_ids", "bos_token",
    "additional_special_tokens", "mask_token", "webhook_enabled", "password_required", "id_rsa_pub",
    "partition_key",  "cache_key",     "foreign_key",  "key",           "KEY_NAME",
    "token_embedding_dim", "bos_token_id", "token_ids",
    // A storage path or a sort key, a key named by its id, a budget of
    // tokens and the programs that keep credentials.
    "s3_key",         "object_key",    "order_key",    "pgp_key_id",    "gpg_key_ids",
    "token_budget",   "token_bucket_rate", "credsStore", "credHelpers",  "credential_helper",
    // The tokens a language model's usage counts, a tokenizer's entries and
    // settings, and names that end where something is kept or in a format.
    "prompt_tokens",  "completion_tokens", "input_tokens", "output_tokens", "cached_tokens",
    "reasoning_tokens", "eot_token",   "im_start_token", "im_end_token", "image_token",
    "image_token_index", "token_dropout", "token_healing", "token_cache_dir", "token_log_level",
    "token_pattern",  "password_hash_file", "bearerFormat",
    // A model's thinking budget, and a primary key's id, ARN and a salt's
    // rounds, which name or count key material without holding it.
    "budget_tokens",  "thinking_budget_tokens", "primary_key_id", "primaryKeyId", "primary_key_arn",
    "encryption_primary_key_id", "salt_rounds", "encryption_salt_length", "auth",
    // A cookie's settings, the classes that check and hash passwords, a
    // generation's suppressed tokens, a table of reset tokens and the name
    // of a secret kept elsewhere.
    "SESSION_COOKIE_AGE", "SESSION_COOKIE_NAME", "SESSION_COOKIE_SECURE", "SESSION_COOKIE_HTTPONLY",
    "SESSION_COOKIE_SAMESITE", "SESSION_COOKIE_DOMAIN", "SESSION_COOKIE_PARTITIONED", "CSRF_COOKIE_NAME",
    "LANGUAGE_COOKIE_AGE", "REMEMBER_COOKIE_DURATION", "AUTH_PASSWORD_VALIDATORS", "PASSWORD_HASHERS",
    "suppress_tokens", "begin_suppress_tokens", "AUTH_PASSWORD_RESET_TOKEN_TABLE", "secretName", "secureJsonFields",
};

// One place a secret can be put: a request of an operation of kernel
// `kernel` with the name at NAME and two secrets at FIRST and SECOND; or,
// without a kernel, the environment text of the C interface's audit bundle.
struct Placement {
  const char* label;
  const char* kernel;
  const char* operation;
  const char* members;
};

const Placement kPlacements[] = {
    // Two candidates of one source, so that selection could tell whether
    // the secrets are equal.
    {"parameter name", "E", "RESOLVE_CONFIGURATION",
     R"("parameters":[{"name":NAME,"source":"CLI_ARGUMENT","value":FIRST},)"
     R"({"name":NAME,"source":"CLI_ARGUMENT","value":SECOND}])"},
    {"member of a value", "E", "RESOLVE_CONFIGURATION",
     R"("parameters":[{"name":"conn","source":"CONFIG_FILE","value":{"host":"h","inner":{NAME:FIRST}}},)"
     R"({"name":"conn","source":"CONFIG_FILE","value":{"host":"h","inner":{NAME:SECOND}}}])"},
    {"member of the environment", "E", "ASSEMBLE_PROVENANCE", R"("environment":{NAME:FIRST,"other":{NAME:SECOND}})"},
    {"record of the environment", "E", "ASSEMBLE_PROVENANCE",
     R"("environment":[{"name":NAME,"value":FIRST},{"name":NAME,"value":SECOND}])"},
    {"configuration element", "E", "ASSEMBLE_PROVENANCE",
     R"("configuration_resolution":[{"name":NAME,"value":FIRST},{"name":NAME,"value":SECOND,"resolved_value":FIRST,)"
     R"("steps":[{"source":"CLI_ARGUMENT","value":SECOND}]}])"},
    {"member of a configuration element", "E", "ASSEMBLE_PROVENANCE",
     R"("configuration_resolution":[{"name":"conn","value":{NAME:FIRST},"resolved_value":{"x":{NAME:SECOND}}}])"},
    {"member of a bundle's environment", "F", "AUDIT_BUNDLE",
     R"("result":{"schema_version":"1.0","status":"S","relation":"R","tex":""},)"
     R"("environment":{NAME:FIRST,"other":[{NAME:SECOND}]})"},
    {"record of a bundle's environment", "F", "AUDIT_BUNDLE",
     R"("result":{"schema_version":"1.0","status":"S","relation":"R","tex":""},)"
     R"("environment":[{"name":NAME,"value":FIRST},{"name":NAME,"value":SECOND}])"},
    {"member of an exported bundle's environment", nullptr, nullptr, R"({NAME:FIRST,"other":{NAME:SECOND}})"},
    {"record of an exported bundle's environment", nullptr, nullptr,
     R"([{"name":NAME,"value":FIRST},{"name":NAME,"steps":[{"value":SECOND}]}])"},
    {"member of a project's environment", "F", "PROJECT_AUDIT_BUNDLE",
     R"("project":{"provenance":{"environment":{NAME:FIRST,"other":{NAME:SECOND}}}})"},
    {"project configuration element", "F", "PROJECT_AUDIT_BUNDLE",
     R"("project":{"provenance":{"configuration_resolution":[{"name":NAME,"value":FIRST},)"
     R"({"name":NAME,"value":SECOND,"resolved_value":FIRST,"steps":[{"source":"CLI_ARGUMENT","value":SECOND}]}]}})"},
    {"member of a project configuration element", "F", "PROJECT_AUDIT_BUNDLE",
     R"("project":{"provenance":{"configuration_resolution":[{"name":"conn","value":{NAME:FIRST},)"
     R"("resolved_value":{"x":{NAME:SECOND}}}]}})"},
};

// The C interface's audit bundle of a verified pair with `environment` as its
// environment text.
std::string exported_bundle(const std::string& environment) {
  testing::Context context(qz_context_create());
  testing::Formula theory(qz_formula_from_tex(context.get(), "x+y"));
  testing::Formula implementation(qz_formula_from_tex(context.get(), "y-x"));
  testing::Result result(qz_verify_pair(context.get(), theory.get(), implementation.get()));
  std::string bundle =
      testing::take(qz_result_to_audit_bundle_json(context.get(), result.get(), nullptr, environment.c_str(), nullptr));
  EXPECT_EQ(testing::last_error(context.get()), "") << environment;
  return bundle;
}

std::string answer_of(const Placement& placement, const std::string& name, const std::string& first,
                      const std::string& second) {
  std::string members = replace_all(placement.members, "NAME", json::quote(name));
  members = replace_all(members, "FIRST", json::quote(first));
  members = replace_all(members, "SECOND", json::quote(second));
  if (placement.kernel == nullptr) return exported_bundle(members);
  const auto outcome = run_kernel(kernel_request(placement.kernel, placement.operation, members).c_str());
  EXPECT_EQ(outcome.error, "") << members;
  return outcome.response;
}

bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
    unsigned group = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      group = (group << 8) | (i < count ? static_cast<unsigned char>(bytes[at + i]) : 0u);
    }
    for (std::size_t i = 0; i < 4; ++i) encoded += i <= count ? kDigits[(group >> (18 - 6 * i)) & 63] : '=';
  }
  return encoded;
}

std::string hexadecimal(std::string_view bytes, const char* digits) {
  std::string encoded;
  for (const char c : bytes) {
    encoded += digits[static_cast<unsigned char>(c) >> 4];
    encoded += digits[static_cast<unsigned char>(c) & 15];
  }
  return encoded;
}

// `bytes` percent-encoded: every byte, or (`all` false) every byte but the
// unreserved letters, digits and "-._~".
std::string percent_encoded(std::string_view bytes, bool all) {
  std::string encoded;
  for (const char c : bytes) {
    const bool unreserved = std::isalnum(static_cast<unsigned char>(c)) != 0 || std::string_view("-._~").find(c) != std::string_view::npos;
    if (unreserved && !all) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += hexadecimal(std::string_view(&c, 1), "0123456789ABCDEF");
    }
  }
  return encoded;
}

// The spellings a secret could leak in: clear, reversed, base64, hexadecimal
// in either case, URL-encoded, and its unsalted SHA-256 digest.
std::vector<std::string> spellings_of(const std::string& secret) {
  return {secret,
          std::string(secret.rbegin(), secret.rend()),
          base64(secret),
          hexadecimal(secret, "0123456789abcdef"),
          hexadecimal(secret, "0123456789ABCDEF"),
          percent_encoded(secret, false),
          percent_encoded(secret, true),
          digest::sha256_hex(secret)};
}

// Every placement of every name: a credential's secrets appear nowhere and
// other secrets, equal ones included, give the same answer; other names show
// their values and nothing is redacted.
template <std::size_t N>
void expect_names(const char* const (&names)[N], bool hidden) {
  for (const char* name : names) {
    for (const Placement& placement : kPlacements) {
      const std::string answer = answer_of(placement, name, "hunter2", "swordfish");
      const std::string label = std::string(name) + " as " + placement.label;
      ASSERT_FALSE(answer.empty()) << label;
      EXPECT_EQ(holds(answer, "hunter2"), !hidden) << label;
      EXPECT_EQ(holds(answer, "swordfish"), !hidden) << label;
      EXPECT_EQ(holds(answer, "<redacted>"), hidden) << label;
      if (!hidden) continue;
      for (const char* secret : {"hunter2", "swordfish"}) {
        for (const std::string& spelling : spellings_of(secret)) {
          EXPECT_FALSE(holds(answer, spelling)) << label << ": " << spelling;
        }
      }
      EXPECT_EQ(answer_of(placement, name, "hunter2", "hunter2"), answer) << label;
      EXPECT_EQ(answer_of(placement, name, "correct horse", "battery staple"), answer) << label;
    }
  }
}

TEST(CredentialRedaction, EverySpellingIsHiddenWhereverItStands) { expect_names(kCredentialNames, true); }

TEST(CredentialRedaction, OtherNamesShowTheirValues) { expect_names(kOtherNames, false); }

// The spellings the name rule missed, each as the issue of it was seen: the
// environment's "pwd" and a database URL among the configuration.
TEST(CredentialRedaction, EnvironmentPasswordAndDatabaseUrlAreHidden) {
  const std::string assembled =
      run_kernel(kernel_request("E", "ASSEMBLE_PROVENANCE", R"("environment":{"pwd":"hunter2"})").c_str()).response;
  const json::Value environment = json::parse(assembled);
  EXPECT_EQ(testing::at(environment, "/result/graph/nodes/0/metadata"), R"({"pwd":"<redacted>"})");
  const std::string resolved =
      run_kernel(kernel_request("E", "RESOLVE_CONFIGURATION",
                                R"("parameters":[{"name":"DATABASE_URL","value":"postgres://u:hunter2@h/db"}])")
                     .c_str())
          .response;
  EXPECT_EQ(testing::at(json::parse(resolved), "/result/0/resolved_value"), R"("<redacted>")");
}

// The shapes an environment is captured in, each with its secrets at FIRST
// (and, where a road carries a second environment, at SECOND), and texts of
// the answer that are no secret and stay shown. A numeric shape takes its
// secret as a number.
struct EnvironmentShape {
  const char* label;
  const char* environment;
  std::vector<std::string> shown;
  bool numeric = false;
};

const EnvironmentShape kEnvironmentShapes[] = {
    {"NAME=VALUE list", R"({"env":["PATH=/usr/bin","DB_PASSWORD=SECRET","LANG=C.UTF-8"]})",
     {R"("PATH=/usr/bin")", R"("DB_PASSWORD=<redacted>")", R"("LANG=C.UTF-8")"}},
    {"Name/Value records", R"({"Environment":[{"Name":"DB_PASSWORD","Value":"SECRET"},{"Name":"LANG","Value":"C.UTF-8"}]})",
     {R"({"Name":"DB_PASSWORD","Value":"<redacted>"})", R"({"Name":"LANG","Value":"C.UTF-8"})"}},
    {"key/value records", R"({"vars":[{"key":"DB_PASSWORD","value":"SECRET"},{"key":"LANG","value":"C.UTF-8"}]})",
     {R"({"key":"DB_PASSWORD","value":"<redacted>"})", R"({"key":"LANG","value":"C.UTF-8"})"}},
    {"variable/value records",
     R"({"vars":[{"VARIABLE":"DB_PASSWORD","Value":"SECRET"},{"variable":"LANG","value":"C.UTF-8"}]})",
     {R"({"VARIABLE":"DB_PASSWORD","Value":"<redacted>"})", R"({"value":"C.UTF-8","variable":"LANG"})"}},
    {"name and value pairs", R"({"vars":[["DB_PASSWORD","SECRET"],["LANG","C.UTF-8"]]})",
     {R"(["DB_PASSWORD","<redacted>"])", R"(["LANG","C.UTF-8"])"}},
    {"URL of any name", R"({"CELERY_BROKER_URL":"amqp://user:SECRET@mq:5672//","LANG":"C.UTF-8"})",
     {R"("amqp://user:<redacted>@mq:5672//")", R"("LANG":"C.UTF-8")"}},
    {"URL in a NAME=VALUE list", R"({"env":["BROKER=redis://:SECRET@cache:6379/0","PATH=/usr/bin"]})",
     {R"("BROKER=redis://:<redacted>@cache:6379/0")", R"("PATH=/usr/bin")"}},
    {"previous value of a credential record",
     R"({"variables":[{"name":"DB_PASSWORD","value":"x","previous_value":"SECRET","source":"vault"}]})",
     {R"({"name":"DB_PASSWORD","previous_value":"<redacted>","source":"vault","value":"<redacted>"})"}},
    {"default of a credential record",
     R"({"variables":[{"name":"DB_PASSWORD","default":"SECRET"},{"name":"LANG","default":"C.UTF-8"}]})",
     {R"({"default":"<redacted>","name":"DB_PASSWORD"})", R"({"default":"C.UTF-8","name":"LANG"})"}},
    {"marked record", R"({"variables":[{"name":"db","sensitive":true,"current":"SECRET","history":[{"at":3,"was":"SECRET"}]}]})",
     {R"({"current":"<redacted>","history":[{"at":"<redacted>","was":"<redacted>"}],"name":"db","sensitive":true})"}},
    {"number of a marked record", R"({"variables":[{"name":"pin","sensitive":true,"current":SECRET},{"name":"port","value":5432}]})",
     {R"({"current":"<redacted>","name":"pin","sensitive":true})", R"({"name":"port","value":5432})"},
     true},
    // A count beside a model's usage, under a credential's name, and a
    // numeric password.
    {"number under a credential's name", R"({"usage":{"api_token":SECRET,"prompt_tokens":12},"db":{"password":SECRET,"port":5432}})",
     {R"({"api_token":"<redacted>","prompt_tokens":12})", R"({"password":"<redacted>","port":5432})"},
     true},
};

// The roads an environment travels to an answer: FIRST and SECOND are two
// environments, RESULT a verified pair's result; without a kernel, FIRST is
// the environment text of the C interface's audit bundle.
const Placement kEnvironmentRoads[] = {
    {"provenance environment", "E", "ASSEMBLE_PROVENANCE", R"("environment":FIRST)"},
    {"provenance configuration", "E", "ASSEMBLE_PROVENANCE",
     R"("configuration_resolution":[{"name":"env","value":FIRST,"steps":[{"source":"CLI_ARGUMENT","value":SECOND}]}])"},
    {"audit bundle", "F", "AUDIT_BUNDLE", R"("result":RESULT,"environment":FIRST)"},
    {"exported audit bundle", nullptr, nullptr, "FIRST"},
    {"project audit bundle", "F", "PROJECT_AUDIT_BUNDLE",
     R"("project":{"provenance":{"environment":FIRST,"configuration_resolution":[{"name":"env","value":SECOND}]}})"},
    {"resolved configuration", "E", "RESOLVE_CONFIGURATION",
     R"("parameters":[{"name":"env","source":"CLI_ARGUMENT","value":FIRST},)"
     R"({"name":"env","source":"CLI_ARGUMENT","value":SECOND}])"},
};

// The JSON text of a verified pair's result.
std::string verified_result_json() {
  testing::Context context(qz_context_create());
  testing::Formula theory(qz_formula_from_tex(context.get(), "x+y"));
  testing::Formula implementation(qz_formula_from_tex(context.get(), "y-x"));
  testing::Result result(qz_verify_pair(context.get(), theory.get(), implementation.get()));
  return testing::take(qz_result_to_json(result.get()));
}

std::string road_answer(const Placement& road, const EnvironmentShape& shape, const std::string& first,
                        const std::string& second) {
  std::string members = replace_all(road.members, "RESULT", verified_result_json());
  members = replace_all(members, "FIRST", replace_all(shape.environment, "SECRET", first));
  members = replace_all(members, "SECOND", replace_all(shape.environment, "SECRET", second));
  if (road.kernel == nullptr) return exported_bundle(members);
  const auto outcome = run_kernel(kernel_request(road.kernel, road.operation, members).c_str());
  EXPECT_EQ(outcome.error, "") << members;
  return outcome.response;
}

// Every shape on every road: the secrets appear nowhere, in clear or encoded,
// what is no secret is shown, and the answer, digests included, is the same
// whatever the secrets and whether they are equal.
TEST(CredentialRedaction, EveryShapeOfAnEnvironmentIsRedactedOnEveryRoad) {
  for (const EnvironmentShape& shape : kEnvironmentShapes) {
    const std::vector<std::string> secrets = shape.numeric
                                                 ? std::vector<std::string>{"73519846", "40212977", "61023347"}
                                                 : std::vector<std::string>{"hunter2Zq81x", "swordfishQ7v", "correcthorse"};
    for (const Placement& road : kEnvironmentRoads) {
      const std::string label = std::string(shape.label) + " on the " + road.label;
      const std::string answer = road_answer(road, shape, secrets[0], secrets[1]);
      ASSERT_FALSE(answer.empty()) << label;
      for (const std::string& secret : {secrets[0], secrets[1]}) {
        for (const std::string& spelling : spellings_of(secret)) {
          EXPECT_FALSE(holds(answer, spelling)) << label << ": " << spelling;
        }
      }
      for (const std::string& shown : shape.shown) EXPECT_TRUE(holds(answer, shown)) << label << ": " << shown;
      EXPECT_EQ(road_answer(road, shape, secrets[0], secrets[0]), answer) << label;
      EXPECT_EQ(road_answer(road, shape, secrets[2], secrets[1]), answer) << label;
    }
  }
}

// How each shape is read, shown whole: a password in a URL is hidden whole
// whatever it holds, and a URL without one, a NAME=VALUE string that names
// no credential and a pair whose first element is no name are shown as they
// stand.
TEST(CredentialRedaction, ShapesAreReadExactly) {
  const struct {
    const char* environment;
    const char* shown;
  } cases[] = {
      {R"({"u":"https://me:p@ss/w@host.example/path?q=1"})", R"({"u":"https://me:<redacted>@host.example/path?q=1"})"},
      {R"({"u":"redis://:a1@r1:6379,redis://:b2@r2:6379/0"})",
       R"({"u":"redis://:<redacted>@r1:6379,redis://:<redacted>@r2:6379/0"})"},
      {R"({"u":"connect to postgres://app:pw@db/x, then mail ops@example.org"})",
       R"({"u":"connect to postgres://app:<redacted>@db/x, then mail ops@example.org"})"},
      {R"({"u":["https://user@host/x","https://host:8080/x","https://registry.example/@scope/pkg","s3://b/k:v","x://:@h"]})",
       R"({"u":["https://user@host/x","https://host:8080/x","https://registry.example/@scope/pkg","s3://b/k:v","x://:@h"]})"},
      {R"({"env":["PATH=/usr/bin","=x","DB_PASSWORD=","a=b=DB_PASSWORD"],"pair":["PATH","DB_PASSWORD=x"],)"
       R"("first":["DB_PASSWORD=x","PATH=/usr/bin"],"unset":["DB_PASSWORD",null],"object":[["CI_TOKEN",{"a":"x"}]]})",
       R"({"env":["PATH=/usr/bin","=x","DB_PASSWORD=<redacted>","a=b=DB_PASSWORD"],"first":["DB_PASSWORD=<redacted>","PATH=/usr/bin"],)"
       R"("object":[["CI_TOKEN","<redacted>"]],"pair":["PATH","DB_PASSWORD=<redacted>"],"unset":["DB_PASSWORD",null]})"},
      // A sensitive record hides its value whole and every other string and
      // number; its name, "source" and "sensitive" stay, and so do booleans
      // and nulls.
      {R"([{"Key":"API_TOKEN","Value":{"id":7,"on":true},"source":"vault","note":"rotated","n":null,"ok":false}])",
       R"([{"Key":"API_TOKEN","Value":"<redacted>","n":null,"note":"<redacted>","ok":false,"source":"vault"}])"},
      // A port then a path leaves an "@" in the path; a port after the host
      // does not hide the password before it.
      {R"({"u":["https://me:12345/x@host","docker://r.example:5000/a@sha256:ab","https://u:pw@h:5000/a"]})",
       R"({"u":["https://me:12345/x@host","docker://r.example:5000/a@sha256:ab","https://u:<redacted>@h:5000/a"]})"},
      // An assignment's empty value hides nothing; in an array element the
      // whole text after the first "=" is the value.
      {R"({"cmd":"DB_PASSWORD= ./run.sh","env":["DB_PASSWORD=two words"],"flag":["--password"]})",
       R"({"cmd":"DB_PASSWORD= ./run.sh","env":["DB_PASSWORD=<redacted>"],"flag":["--password"]})"},
      // "==" and "!=" compare rather than assign.
      {R"({"a":"if password == x","b":"password != 3"})", R"({"a":"if password == x","b":"password != 3"})"},
      {R"([{"name":"db","sensitive":"yes","steps":[{"source":"CLI_ARGUMENT","value":{"a":1},"reason":"R","selected":true}]}])",
       R"([{"name":"db","sensitive":"yes","steps":[{"reason":"R","selected":true,"source":"CLI_ARGUMENT","value":"<redacted>"}]}])"},
  };
  for (const auto& c : cases) {
    const json::Value assembled =
        json::parse(run_kernel(kernel_request("E", "ASSEMBLE_PROVENANCE", std::string(R"("environment":)") + c.environment).c_str())
                        .response);
    EXPECT_EQ(testing::at(assembled, "/result/graph/nodes/0/metadata"), c.shown) << c.environment;
  }
}


// Secrets inside what a string holds, under names that are no credentials:
// %S% marks the secret, and `shown` texts of the answer stay as they are
// given. A row takes its own secrets when a format fixes their length.
struct ContentRow {
  const char* label;
  const char* environment;
  std::vector<std::string> shown;
  std::vector<std::string> secrets = {};
};

const std::vector<std::string> kContentSecrets = {"Hx7qPz2LmW9vKc4RtY8bNf3JdS6gTe1A",
                                                  "Wq3Er5Ty7Ui9Op1As3Df5Gh7Jk9Lz2Xc4Vb",
                                                  "Mn8Bv6Cx4Za2Sd0Fg8Hj6Kl4Qw2Er0Ty8Ui6OpLk"};
const std::vector<std::string> kAwsKeySecrets = {"Q7ZK2M4XW9PLR3TB", "A1B2C3D4E5F6G7H8", "ZZ99YY88XX77WW66"};
const std::vector<std::string> kGoogleKeySecrets = {"Hx7qPz2LmW9vKc4RtY8bNf3JdS6gTe1Aa_0",
                                                    "Wq3Er5Ty7Ui9Op1As3Df5Gh7Jk9Lz2Xc4-b",
                                                    "Mn8Bv6Cx4Za2Sd0Fg8Hj6Kl4Qw2Er0Ty8Ui"};

const ContentRow kContentRows[] = {
    {"URL before an assignment",
     R"({"script":["git clone https://x-access-token:%S%@github.com/org/repo.git --config core.autocrlf=false"]})",
     {R"(["git clone https://x-access-token:<redacted>@github.com/org/repo.git --config core.autocrlf=false"])"}},
    {"assignment before a command", R"({"command":"DB_PASSWORD=%S% ./run.sh"})",
     {R"("DB_PASSWORD=<redacted> ./run.sh")"}},
    {"exported assignment", R"({"cmd":"export API_TOKEN=%S% && make deploy"})",
     {R"("export API_TOKEN=<redacted> && make deploy")"}},
    {"flag assignment", R"({"cmd":"deploy --password=%S% --region eu-west-1"})",
     {R"("deploy --password=<redacted> --region eu-west-1")"}},
    {"dotenv text", R"({"dotenv":"LANG=C.UTF-8\nSECRET_KEY=%S%\nDEBUG=0\n"})",
     {R"("LANG=C.UTF-8\nSECRET_KEY=<redacted>\nDEBUG=0\n")"}},
    {"configuration file text", R"({"ini":"[db]\nhost = db\npassword = %S%\n"})",
     {R"("[db]\nhost = db\npassword = <redacted>\n")"}},
    {"system property", R"({"JAVA_OPTS":"-Xmx2g -Djavax.net.ssl.trustStorePassword=%S%"})",
     {R"("-Xmx2g -Djavax.net.ssl.trustStorePassword=<redacted>")"}},
    {"keyword connection string", R"({"libpq":"host=db port=5432 user=app password=%S% dbname=main"})",
     {R"("host=db port=5432 user=app password=<redacted> dbname=main")"}},
    {"semicolon connection string", R"({"mssql":"Server=db;Database=main;User Id=app;Password=%S%;"})",
     {R"("Server=db;Database=main;User Id=app;Password=<redacted>;")"}},
    {"ODBC connection string", R"({"odbc":"DRIVER={PostgreSQL};SERVER=db;UID=app;PWD=%S%;"})",
     {R"("DRIVER={PostgreSQL};SERVER=db;UID=app;PWD=<redacted>;")"}},
    {"JDBC query parameter", R"({"jdbc":"jdbc:postgresql://db:5432/main?user=app&password=%S%"})",
     {R"("jdbc:postgresql://db:5432/main?user=app&password=<redacted>")"}},
    {"access token parameter", R"({"items":"https://api.example.com/v1/items?limit=10&access_token=%S%"})",
     {R"("https://api.example.com/v1/items?limit=10&access_token=<redacted>")"}},
    {"quoted assignment", R"({"KAFKA_OPTS":"PlainLoginModule required username=\"app\" password=\"%S%\";"})",
     {R"("PlainLoginModule required username=\"app\" password=\"<redacted>\";")"}},
    {"header lines", R"({"headers":["Authorization: Bearer %S%","Accept: */*"]})",
     {R"(["Authorization: <redacted>","Accept: */*"])"}},
    {"header in a command", R"({"cmd":"curl -H 'Authorization: Bearer %S%' https://api.example.com/v1"})",
     {R"("curl -H 'Authorization: <redacted>' https://api.example.com/v1")"}},
    {"argument list", R"({"argv":["python","train.py","--api-key","%S%","--epochs","3"]})",
     {R"(["python","train.py","--api-key","<redacted>","--epochs","3"])"}},
    {"argument list of a client", R"({"command":["mysql","--password","%S%","-h","db"]})",
     {R"(["mysql","--password","<redacted>","-h","db"])"}},
    {"redis flags in a command list", R"({"command":["redis-server","--requirepass","%S%","--masterauth","%S%","--appendonly","yes"]})",
     {R"(["redis-server","--requirepass","<redacted>","--masterauth","<redacted>","--appendonly","yes"])"}},
    {"flag and value in a command", R"({"cmd":"python train.py --api-key %S% --epochs 3"})",
     {R"("python train.py --api-key <redacted> --epochs 3")"}},
    {"token as a URL's user", R"({"index":"https://%S%@pkgs.example.com/simple/"})",
     {R"("https://<redacted>@pkgs.example.com/simple/")"}},
    {"PEM private key",
     R"({"note":"-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA%S%\n-----END RSA PRIVATE KEY-----\n"})",
     {R"({"note":"<redacted>\n"})"}},
    {"AWS access key id", R"({"note":"aws AKIA%S% eu-west-1","other":"ASIA%S%"})",
     {R"({"note":"aws <redacted> eu-west-1","other":"<redacted>"})"}, kAwsKeySecrets},
    {"GitHub tokens", R"({"a":"ghp_%S%","b":"github_pat_11AB_%S%","c":"https://ghs_%S%@github.com/org/x"})",
     {R"({"a":"<redacted>","b":"<redacted>","c":"https://<redacted>@github.com/org/x"})"}},
    {"GitLab and Slack tokens", R"({"a":"glpat-%S%","b":"xoxb-1234-%S%"})", {R"({"a":"<redacted>","b":"<redacted>"})"}},
    {"JWT", R"({"note":"Bearer eyJhbGciOiJIUzI1NiJ9.eyJ%S%.c2lnbmF0dXJl"})", {R"({"note":"Bearer <redacted>"})"}},
    {"API keys", R"({"a":"sk-proj-%S%","b":"sk_live_%S%","c":"rk_live_%S%"})",
     {R"({"a":"<redacted>","b":"<redacted>","c":"<redacted>"})"}},
    {"Google key", R"({"maps":"key AIza%S% here"})", {R"({"maps":"key <redacted> here"})"}, kGoogleKeySecrets},
    {"Oracle JDBC URLs",
     R"({"SPRING_DATASOURCE_URL":"jdbc:oracle:thin:app/%S%@db.example.com:1521/ORCLPDB1",)"
     R"("url":"jdbc:oracle:thin:app/%S%@//db.example.com:1521/ORCLPDB1"})",
     {R"("SPRING_DATASOURCE_URL":"jdbc:oracle:thin:app/<redacted>@db.example.com:1521/ORCLPDB1")",
      R"("url":"jdbc:oracle:thin:app/<redacted>@//db.example.com:1521/ORCLPDB1")"}},
    {"vendor keys in logs",
     R"x({"log":"Ready! Your webhook signing secret is whsec_%S% (^C to quit)","stripe":"sk_test_%S%","restricted":"rk_test_%S%"})x",
     {R"x({"log":"Ready! Your webhook signing secret is <redacted> (^C to quit)","restricted":"<redacted>","stripe":"<redacted>"})x"}},
    {"JSON held in a string",
     R"({"VCAP_SERVICES":"{\"db\":[{\"credentials\":{\"uri\":\"postgres://app:%S%@db:5432/main\"},\"name\":\"main\"}]}"})",
     {R"({"VCAP_SERVICES":"{\"db\":[{\"credentials\":\"<redacted>\",\"name\":\"main\"}]}"})"}},
    {"JSON of an application in a string",
     R"({"SPRING_APPLICATION_JSON":" {\"spring\":{\"datasource\":{\"url\":\"jdbc:postgresql://db/main\",\"password\":\"%S%\"}}} "})",
     {R"("{\"spring\":{\"datasource\":{\"password\":\"<redacted>\",\"url\":\"jdbc:postgresql://db/main\"}}}")"}},
    {"JSON in JSON in a string", R"({"outer":"[\"{\\\"token\\\":\\\"%S%\\\"}\",\"plain\"]"})",
     {R"({"outer":"[\"{\\\"token\\\":\\\"<redacted>\\\"}\",\"plain\"]"})"}},
    {"key of a named record", R"({"keys":[{"name":"openai","key":"%S%","sensitive":true}]})",
     {R"({"key":"<redacted>","name":"openai","sensitive":true})"}},
    {"sensitive mark in any case",
     R"({"vars":[{"name":"db","Sensitive":true,"value":"%S%"},{"name":"pin","SENSITIVE":"yes","current":"%S%"}]})",
     {R"({"Sensitive":true,"name":"db","value":"<redacted>"})", R"({"SENSITIVE":"yes","current":"<redacted>","name":"pin"})"}},
    {"resolved configuration",
     R"({"config":[{"name":"DB_PASSWORD","resolved_source":"CLI_ARGUMENT","resolved_value":"%S%","status":"PARAMETER_RESOLVED",)"
     R"("steps":[{"reason":"HIGHEST_PRECEDENCE_LAST_OVERRIDE","selected":true,"source":"CLI_ARGUMENT",)"
     R"("source_location":{"file":"deploy.yaml","line":3},"value":"%S%"}]}]})",
     {R"({"name":"DB_PASSWORD","resolved_source":"CLI_ARGUMENT","resolved_value":"<redacted>","status":"PARAMETER_RESOLVED",)"
      R"("steps":[{"reason":"HIGHEST_PRECEDENCE_LAST_OVERRIDE","selected":true,"source":"CLI_ARGUMENT",)"
      R"("source_location":{"file":"deploy.yaml","line":3},"value":"<redacted>"}]})"}},
    {"service keys",
     R"({"OPENAI_KEY":"%S%","Ocp-Apim-Subscription-Key":"%S%","x-functions-key":"%S%","NEW_RELIC_LICENSE_KEY":"%S%",)"
     R"("GCP_SA_KEY":"%S%","LDAP_BIND_PW":"%S%","REGISTRY_AUTH":"%S%","DOCKER_AUTH_CONFIG":"%S%","sort_key":"ts"})",
     {R"("OPENAI_KEY":"<redacted>")", R"("LDAP_BIND_PW":"<redacted>")", R"("sort_key":"ts")"}},
    {"docker registry logins",
     R"({"docker":{"auths":{"registry.example.com":{"auth":"%S%","email":"ops@example.org"}}}})",
     {R"({"auths":{"registry.example.com":{"auth":"<redacted>","email":"ops@example.org"}}})"}},
    // A value runs to where its quoting ends: past ";" and "&" in a dotenv
    // text, past the escapes of shell, libpq and JSON quoting, to the first
    // "}" that is not doubled; in a connection string ";" ends it.
    {"dotenv value past ; and &", R"({"dotenv":"DB_PASSWORD=ab;%S%cd&%S%\nOTHER=1"})",
     {R"("DB_PASSWORD=<redacted>\nOTHER=1")"}},
    {"shell double quotes",
     R"({"cmd":"export API_TOKEN=\"ab\\\"%S%\" && make","env":["X=1","API_TOKEN=\"a\\\"%S%\""],)"
     R"("docker":"docker run -e \"API_TOKEN=a %S%\" -e LANG=C img"})",
     {R"("export API_TOKEN=\"<redacted>\" && make")", R"("X=1")", R"("docker run -e \"API_TOKEN=<redacted>\" -e LANG=C img")"}},
    {"shell single quotes", R"({"cmd":"export API_TOKEN='ab'\\''%S%' && make"})",
     {R"("export API_TOKEN='<redacted>' && make")"}},
    {"libpq quotes", R"({"libpq":"host=db password='ab\\'%S%' dbname=main"})",
     {R"("host=db password='<redacted>' dbname=main")"}},
    {"ODBC braces", R"({"odbc":"Server=db;Uid=app;Pwd={ab;%S%}}x};Encrypt=yes","jdbc":"jdbc:sqlserver://db;password={a;%S%};encrypt=true"})",
     {R"("Server=db;Uid=app;Pwd={<redacted>};Encrypt=yes")", R"("jdbc:sqlserver://db;password={<redacted>};encrypt=true")"}},
    {"connection string ends a value at ;", R"({"mssql":"Server=db;Uid=app;Pwd=%S%;Encrypt=yes"})",
     {R"("Server=db;Uid=app;Pwd=<redacted>;Encrypt=yes")"}},
    // Texts that do not read as JSON, their members read by the name rule; a
    // JSON text read by every member it writes, repeated ones included.
    {"near-JSON texts",
     R"({"comma":"{\"password\":\"%S%\",}","comment":"{\"password\":\"%S%\"} // prod","cut":"{\"password\": \"%S%\", \"us",)"
     R"("nan":"{\"password\":\"%S%\",\"x\":NaN}","ndjson":"{\"api_key\":\"%S%\"}\n{\"api_key\":\"%S%\"}",)"
     R"("sse":"data: {\"api_key\": \"%S%\"}","log":"INFO request {\"api_key\": \"%S%\", \"model\": \"small\"}",)"
     R"("py":"config: {'password': '%S%', 'user': 'app'}","nested":"x {\"db\": {\"token\": {\"v\": \"%S%\"}}, \"n\": 1",)"
     R"("records":"[{\"name\": \"LANG\", \"value\": \"C\"}, {\"name\": \"DB_PASSWORD\", \"value\": \"%S%\"},]"})",
     {R"("{\"password\":\"<redacted>\",}")", R"("INFO request {\"api_key\": \"<redacted>\", \"model\": \"small\"}")",
      R"("config: {'password': '<redacted>', 'user': 'app'}")", R"("x {\"db\": {\"token\": <redacted>}, \"n\": 1")",
      R"("[{\"name\": \"LANG\", \"value\": \"C\"}, {\"name\": \"DB_PASSWORD\", \"value\": \"<redacted>\"},]")"}},
    {"repeated members",
     R"({"a":"{\"password\":\"%S%\",\"password\":null}","b":"{\"db\":{\"password\":\"%S%\"},\"db\":{}}",)"
     R"("c":"[{\"name\":\"DB_PASSWORD\",\"value\":\"%S%\",\"value\":null}]",)"
     R"("d":"{\"x\":{\"t\":{\"token\":\"%S%\",\"token\":null}},\"x\":2}",)"
     R"("e":"[{\"name\":\"DB_PASSWORD\",\"value\":\"%S%\",\"name\":\"LANG\"}]"})",
     {R"("a":"{\"password\":null}")", R"("b":"{\"db\":{}}")", R"("c":"[{\"name\":\"DB_PASSWORD\",\"value\":null}]")",
      R"("d":"{\"x\":2}")", R"("e":"[{\"name\":\"LANG\",\"value\":\"<redacted>\"}]")"}},
    // Configuration texts in their own syntax.
    {"Makefile assignments", R"({"make":"DEPLOY_TOKEN ?= %S%\nAPI_KEY := %S%\nDB_PASS ::= %S%\nCFLAGS += -O2"})",
     {R"("DEPLOY_TOKEN ?= <redacted>\nAPI_KEY := <redacted>\nDB_PASS ::= <redacted>\nCFLAGS += -O2")"}},
    {"properties with a colon", R"({"props":"spring.mail.host: smtp\nspring.mail.password: %S%\n"})",
     {R"("spring.mail.host: smtp\nspring.mail.password: <redacted>\n")"}},
    {"XML elements and attributes",
     R"({"xml":"<db><user>app</user><password>%S%</password></db>",)"
     R"("nuget":"<add key=\"Username\" value=\"bot\" /><add key=\"ClearTextPassword\" value=\"%S%\" />",)"
     R"("props":"<entry key=\"db.password\">%S%</entry>","cdata":"<secret><![CDATA[a<%S%]]></secret>"})",
     {R"("<db><user>app</user><password><redacted></password></db>")",
      R"("<add key=\"Username\" value=\"bot\" /><add key=\"ClearTextPassword\" value=\"<redacted>\" />")",
      R"("<entry key=\"db.password\"><redacted></entry>")", R"("<secret><redacted></secret>")"}},
    {"netrc text",
     R"({"one":"machine host login bot password %S%","many":"machine host\n  login bot\n  passwd %S%\nmachine other login me",)"
     R"("default":"default login anonymous password %S%"})",
     {R"("machine host login bot password <redacted>")", R"("machine host\n  login bot\n  passwd <redacted>\nmachine other login me")",
      R"("default login anonymous password <redacted>")"}},
    {"signatures in query strings",
     R"({"s3":"https://b.s3.amazonaws.com/k?X-Amz-Date=1&X-Amz-Signature=%S%&x=1",)"
     R"("gcs":"https://storage.googleapis.com/b/o?X-Goog-Signature=%S%","sas":"https://a.blob.core.windows.net/c?sv=1&sig=%S%&se=2",)"
     R"("signed":"https://cdn.example.com/f?expires=9&signature=%S%"})",
     {R"("https://b.s3.amazonaws.com/k?X-Amz-Date=1&X-Amz-Signature=<redacted>&x=1")",
      R"("https://a.blob.core.windows.net/c?sv=1&sig=<redacted>&se=2")"}},
    // A value-taking credential flag hides the next element whatever it is;
    // a switch hides none.
    {"flags and switches",
     R"({"argv":["mysql","--password","-%S%","--host","db"],"docker":["docker","login","--password-stdin","ghcr.io"],)"
     R"("cmd":"psql --no-password --port 5432 && curl --token %S%"})",
     {R"(["mysql","--password","<redacted>","--host","db"])", R"(["docker","login","--password-stdin","ghcr.io"])",
      R"("psql --no-password --port 5432 && curl --token <redacted>")"}},
    {"identity and service tokens",
     R"({"ACTIONS_ID_TOKEN_REQUEST_TOKEN":"%S%","id_token":"%S%","VAULT_ID_TOKEN":"%S%","EMBEDDING_API_TOKEN":"%S%",)"
     R"("EMBEDDING_SERVICE_TOKEN":"%S%","ID_TOKEN_1":"%S%","env":["ID_TOKEN=%S%"],"pad_token_id":0})",
     {R"("ACTIONS_ID_TOKEN_REQUEST_TOKEN":"<redacted>")", R"("env":["ID_TOKEN=<redacted>"])", R"("pad_token_id":0)"}},
    // Beside values that hold no secret under a credential's name, the same
    // names holding one: a literal key in the same call, a password in a
    // configuration line or a statement, a bearer token, a default of a
    // placeholder, a value beside a reference.
    {"literal keys beside variables",
     R"x({"client":"OpenAI(api_key=\"%S%\", base_url=base_url)","bare":"connect(user=app, password=%S%, port=5432)",)x"
     R"x("kwargs":"OpenAI(base_url=base_url, api_key=api_key)\nOpenAI(api_key='%S%')"})x",
     {R"x("OpenAI(api_key=\"<redacted>\", base_url=base_url)")x", R"x("connect(user=app, password=<redacted>, port=5432)")x",
      R"x("OpenAI(base_url=base_url, api_key=api_key)\nOpenAI(api_key='<redacted>')")x"}},
    {"prose beside a directive", R"({"redis":"Set requirepass in redis.conf, then:\nrequirepass %S%\nport 6379"})",
     {R"("Set requirepass in redis.conf, then:\nrequirepass <redacted>\nport 6379")"}},
    {"requirement beside a header", R"({"docs":"Authorization: required\nAuthorization: Bearer %S%"})",
     {R"("Authorization: required\nAuthorization: <redacted>")"}},
    {"SQL literal beside a bind parameter",
     R"({"sql":"UPDATE users SET password = '%S%' WHERE id = :id","set":"ALTER ROLE app SET password = %S%"})",
     {R"("UPDATE users SET password = '<redacted>' WHERE id = :id")", R"("ALTER ROLE app SET password = <redacted>")"}},
    {"placeholder with a default",
     R"x({"compose":"POSTGRES_PASSWORD: ${POSTGRES_PASSWORD:-%S%}","jinja":"password: \"{{ db_password | default('%S%') }}\"",)x"
     R"x("flag":"--api-key %S% --base-url $BASE_URL"})x",
     {R"("POSTGRES_PASSWORD: <redacted>")", R"("--api-key <redacted> --base-url $BASE_URL")"}},
    {"inline value beside a reference",
     R"({"env":[{"name":"DB_PASSWORD","value":"%S%"},{"name":"API_TOKEN","valueFrom":{"secretKeyRef":{"name":"api","key":"token"}}},)"
     R"({"name":"GH_TOKEN","valueFrom":"%S%"},{"name":"X","valueFrom":{"secretKeyRef":{"name":"x","value":"%S%"}}}]})",
     {R"({"name":"DB_PASSWORD","value":"<redacted>"})", R"({"name":"API_TOKEN","valueFrom":{"secretKeyRef":{"key":"token","name":"api"}}})",
      R"({"name":"GH_TOKEN","valueFrom":"<redacted>"})"}},
    {"scheme holding a key", R"({"ApiKeyAuth":{"type":"apiKey","in":"header","name":"X-API-Key","value":"%S%"}})",
     {R"({"ApiKeyAuth":"<redacted>"})"}},
    {"package source holding a token",
     R"({"dependencies":{"jsonwebtoken":"^9.0.0","private-lib":"git+https://x-access-token:%S%@github.com/org/lib.git"}})",
     {R"({"dependencies":{"jsonwebtoken":"^9.0.0","private-lib":"git+https://x-access-token:<redacted>@github.com/org/lib.git"}})"}},
};

// What is plainly no secret, each shown byte for byte on every road.
const char* const kContentControls[] = {
    R"({"eos_token":"</s>","bos_token":"<s>","pad_token":"<pad>","unk_token":"<unk>","mask_token":"[MASK]",)"
    R"("sep_token":"[SEP]","cls_token":"[CLS]","pad_token_id":0,"special_tokens":["<pad>","</s>"],"token_type_ids":[0,0,1]})",
    R"({"webhook_enabled":true,"SLACK_WEBHOOK_DISABLED":"1","password_required":"yes",)"
    R"("id_rsa_pub":"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIKx7 ops@example.org"})",
    R"({"image":"docker://registry.example.com:5000/team/app@sha256:4f1d9c2e7b3a6f0c8d5e9a1b2c3d4e5f60718293a4b5c6d7e8f90123456789ab"})",
    R"({"cmd":"LANG=C OMP_NUM_THREADS=4 make -j8","argv":["train","--epochs","31337","--lr=0.001"],"flags":"--epochs 31337 --lr=0.001"})",
    R"({"LANG":"sk_SK.UTF-8","locale":"sk-SK","languages":"sk-SK,cs-CZ"})",
    R"({"data":["/data/train.csv","/data/test.csv"],"headers":["Accept: */*","Content-Type: application/json"]})",
    R"({"home":"https://alice@wiki.example.com/page","repo":"git@github.com:org/repo.git","mirror":"ssh://git@git.example.com:2222/org/x.git"})",
    R"({"public_key":"ssh-ed25519 AAAA","primary_key":"id","sort_key":"ts","partition_key":"region","cache_key":"v1","foreign_key":"user_id"})",
    R"({"SPRING_APPLICATION_JSON":"{ \"server\": {\"port\": 8080} }","list":"[1, 2, 3]","braces":"{not json}"})",
    R"({"locale":"sk-SK","digest":"4f1d9c2e7b3a6f0c8d5e9a1b2c3d4e5f60718293a4b5c6d7e8f90123456789ab",)"
    R"("package":"https://example.com/@scope/name","query":"sort_key=created_at&order=desc","args":"--max-tokens 256"})",
    R"({"eos_token":"</s>","pad_token_id":0,"token_type_ids":[0,1],"token_embedding_dim":768,"s3_key":"data/train.csv",)"
    R"("object_key":"runs/7/model.bin","order_key":"created_at","pgp_key_id":"0x1234ABCD","token_budget":4096,)"
    R"("token_bucket_rate":10,"credsStore":"desktop","credHelpers":{"gcr.io":"gcloud"}})",
    R"({"json":"{\"a\": 1, \"b\": [2, {\"c\": \"d\"}]}","repeated":"{\"a\": 1, \"a\": 2}","log":"INFO request {\"model\": \"small\"}",)"
    R"("py":"config: {'user': 'app'}","xml":"<db><user>app</user></db>","netrc":"machine host login bot",)"
    R"("prose":"login failed: password expired, the default password is shown",)"
    R"("records":"[{\"name\": \"DB_PASSWORD\"}, {\"name\": \"LANG\", \"value\": \"C\"},]"})",
    R"({"docker":["docker","login","--password-stdin","ghcr.io"],"gh":["gh","auth","login","--with-token","--hostname","github.com"],)"
    R"("psql":["psql","--no-password","--port","5432"],"cmd":"docker login --password-stdin ghcr.io","pair":["--password-stdin","ghcr.io"],)"
    R"("ansible":"ansible-playbook --ask-vault-pass --ask-become-pass site.yml","make":"CFLAGS ?= -O2\nCC := gcc"})",
};

// The digest a bundle carries is the digest of what it writes out: its
// members but "payload_hash", compact, or a project bundle's "payload".
void expect_sealed_as_written(const Placement& road, const std::string& answer, const std::string& label) {
  if (road.kernel != nullptr && std::string_view(road.operation) != "AUDIT_BUNDLE" &&
      std::string_view(road.operation) != "PROJECT_AUDIT_BUNDLE") {
    return;
  }
  json::Value bundle = json::parse(answer);
  if (road.kernel != nullptr) bundle = *bundle.get("result");
  const std::string sealed = bundle.get("payload_hash")->as_string();
  if (road.kernel != nullptr && std::string_view(road.operation) == "PROJECT_AUDIT_BUNDLE") {
    EXPECT_EQ(digest::sha256_hex(json::to_compact(*bundle.get("payload"))), sealed) << label;
    return;
  }
  bundle.as_object().erase("payload_hash");
  EXPECT_EQ(digest::sha256_hex(json::to_compact(bundle)), sealed) << label;
}

std::string content_answer(const Placement& road, const std::string& environment, const std::string& first,
                           const std::string& second) {
  std::string members = replace_all(road.members, "RESULT", verified_result_json());
  members = replace_all(members, "FIRST", replace_all(environment, "%S%", first));
  members = replace_all(members, "SECOND", replace_all(environment, "%S%", second));
  if (road.kernel == nullptr) return exported_bundle(members);
  const auto outcome = run_kernel(kernel_request(road.kernel, road.operation, members).c_str());
  EXPECT_EQ(outcome.error, "") << members;
  return outcome.response;
}

// Every row on every road: the secrets appear nowhere, in clear or encoded,
// what is no secret stays as given, the answer is the same whatever the
// secrets, and a bundle's digest is that of the text it writes.
template <std::size_t N>
void expect_rows_hidden_on_every_road(const ContentRow (&rows)[N]) {
  for (const ContentRow& row : rows) {
    const std::vector<std::string>& secrets = row.secrets.empty() ? kContentSecrets : row.secrets;
    for (const Placement& road : kEnvironmentRoads) {
      const std::string label = std::string(row.label) + " on the " + road.label;
      const std::string answer = content_answer(road, row.environment, secrets[0], secrets[1]);
      ASSERT_FALSE(answer.empty()) << label;
      for (const std::string& secret : {secrets[0], secrets[1]}) {
        for (const std::string& spelling : spellings_of(secret)) {
          EXPECT_FALSE(holds(answer, spelling)) << label << ": " << spelling << "\n" << answer;
        }
      }
      for (const std::string& shown : row.shown) EXPECT_TRUE(holds(answer, shown)) << label << ": " << shown << "\n" << answer;
      EXPECT_EQ(content_answer(road, row.environment, secrets[0], secrets[0]), answer) << label;
      EXPECT_EQ(content_answer(road, row.environment, secrets[2], secrets[1]), answer) << label;
      expect_sealed_as_written(road, answer, label);
    }
  }
}

TEST(CredentialRedaction, SecretsInsideStringsAreHiddenOnEveryRoad) { expect_rows_hidden_on_every_road(kContentRows); }

// Each environment, plainly no secret, is shown byte for byte on every road.
template <std::size_t N>
void expect_shown_byte_for_byte(const char* const (&environments)[N]) {
  for (const char* environment : environments) {
    const std::string compact = json::to_compact(json::parse(environment));
    for (const Placement& road : kEnvironmentRoads) {
      const std::string answer = content_answer(road, environment, "", "");
      const std::string label = std::string(environment) + " on the " + road.label;
      EXPECT_TRUE(holds(answer, compact)) << label << "\n" << answer;
      EXPECT_FALSE(holds(answer, "<redacted>")) << label;
      expect_sealed_as_written(road, answer, label);
    }
  }
}

TEST(CredentialRedaction, PlainValuesStayByteForByteOnEveryRoad) { expect_shown_byte_for_byte(kContentControls); }

// Secrets in the shapes written every day beside the ones above, each text
// given under an ordinary name and under a credential's, in every quoting
// its row allows: %Q% is the value's quote (double, single, none) and %N% a
// name's (double, single, and double again where the value has none).
struct EverydayShape {
  const char* label;
  const char* text;
  const char* shown;
  std::vector<std::string> secrets = {};  // kContentSecrets when empty
};

const std::vector<std::string> kSendGridSecrets = {"u8jzPde0IgxLd6GncfBAep.fJBd0Kh8oOOL8dKLzdocJ2isAjIhKtJ0RlgLKOmxgJT",
                                                   "eKdNnFRIBXuDL7DxtpYlSX.pfKtHF4vUCsMehGAkWvj7FAc9QeWJKY40uvSwMFLZDe",
                                                   "1f8rESQedUStPKR0CsTy4Q.wb8DwkNhFdnXsiVpzz63FfkCzJr4i0B3JrTAwR4y9oj"};
const std::vector<std::string> kDatabricksSecrets = {"254770f58904dba41ecccc3fc1626e53", "a13043b026c48bbf33feff9243a8f506",
                                                     "b40928b5b7a767c76fb008f86bebb273"};

const EverydayShape kEverydayShapes[] = {
    // Assignments through a subscript, a call or a method, the name quoted.
    {"notebook environment subscript", "import os\nos.environ[%N%WANDB_API_KEY%N%] = %Q%%S%%Q%\nrun()",
     "import os\nos.environ[%N%WANDB_API_KEY%N%] = %Q%<redacted>%Q%\nrun()"},
    {"environment setdefault", "os.environ.setdefault(%N%HF_TOKEN%N%, %Q%%S%%Q%)",
     "os.environ.setdefault(%N%HF_TOKEN%N%, %Q%<redacted>%Q%)"},
    {"putenv", "os.putenv(%N%API_KEY%N%, %Q%%S%%Q%)", "os.putenv(%N%API_KEY%N%, %Q%<redacted>%Q%)"},
    {"node environment subscript", "process.env[%N%OPENAI_API_KEY%N%] = %Q%%S%%Q%",
     "process.env[%N%OPENAI_API_KEY%N%] = %Q%<redacted>%Q%"},
    {"node environment member", "process.env.OPENAI_API_KEY = %Q%%S%%Q%", "process.env.OPENAI_API_KEY = %Q%<redacted>%Q%"},
    {"ruby environment", "ENV[%N%DB_PASSWORD%N%] = %Q%%S%%Q%", "ENV[%N%DB_PASSWORD%N%] = %Q%<redacted>%Q%"},
    {"PHP define", "define(%N%DB_PASSWORD%N%, %Q%%S%%Q%);", "define(%N%DB_PASSWORD%N%, %Q%<redacted>%Q%);"},
    {"PowerShell environment call", "[Environment]::SetEnvironmentVariable(%N%API_TOKEN%N%, %Q%%S%%Q%, %N%User%N%)",
     "[Environment]::SetEnvironmentVariable(%N%API_TOKEN%N%, %Q%<redacted>%Q%, %N%User%N%)"},
    {"PowerShell environment drive", "$env:API_TOKEN = %Q%%S%%Q%", "$env:API_TOKEN = %Q%<redacted>%Q%"},
    // Directives that say an assignment or a secret follows.
    {"Dockerfile ENV", "FROM python:3.12\nENV API_TOKEN %Q%%S%%Q%\nRUN make", "FROM python:3.12\nENV API_TOKEN %Q%<redacted>%Q%\nRUN make"},
    {"Dockerfile ARG", "ARG NPM_TOKEN=%Q%%S%%Q%\nRUN npm ci", "ARG NPM_TOKEN=%Q%<redacted>%Q%\nRUN npm ci"},
    {"setx", "setx OPENAI_API_KEY %Q%%S%%Q% /M", "setx OPENAI_API_KEY %Q%<redacted>%Q% /M"},
    {"redis configuration", "bind 127.0.0.1\nrequirepass %Q%%S%%Q%\nmasterauth %Q%%S%%Q%\nport 6379",
     "bind 127.0.0.1\nrequirepass %Q%<redacted>%Q%\nmasterauth %Q%<redacted>%Q%\nport 6379"},
    {"redis command line", "redis-server --requirepass %Q%%S%%Q% --appendonly yes",
     "redis-server --requirepass %Q%<redacted>%Q% --appendonly yes"},
    {"aws configure set", "aws configure set aws_secret_access_key %Q%%S%%Q% --profile ci",
     "aws configure set aws_secret_access_key %Q%<redacted>%Q% --profile ci"},
    {"gh secret set", "gh secret set PROD_DB --body %Q%%S%%Q% --repo org/app",
     "gh secret set PROD_DB --body %Q%<redacted>%Q% --repo org/app"},
    // Name/value lists written as YAML.
    {"Kubernetes env block",
     "env:\n  - name: LANG\n    value: C.UTF-8\n  - name: %N%DB_PASSWORD%N%\n    value: %Q%%S%%Q%\n  - name: REGION\n    value: eu-west-1\n",
     "env:\n  - name: LANG\n    value: C.UTF-8\n  - name: %N%DB_PASSWORD%N%\n    value: %Q%<redacted>%Q%\n  - name: REGION\n    value: eu-west-1\n"},
    {"YAML flow mapping", "{ DEPLOY_TOKEN: %Q%%S%%Q%, REGION: eu-west-1 }", "{ DEPLOY_TOKEN: %Q%<redacted>%Q%, REGION: eu-west-1 }"},
    {"YAML flow mapping of quoted names", "{%N%DEPLOY_TOKEN%N%: %Q%%S%%Q%,REGION: eu-west-1}",
     "{%N%DEPLOY_TOKEN%N%: %Q%<redacted>%Q%,REGION: eu-west-1}"},
    {"helm set list", "helm upgrade app ./chart --set-string a.password=%Q%%S%%Q%,b=c",
     "helm upgrade app ./chart --set-string a.password=%Q%<redacted>%Q%,b=c"},
    // Token formats and URLs whose path holds the secret.
    {"Hugging Face token", "login with %Q%hf_%S%%Q% now", "login with %Q%<redacted>%Q% now"},
    {"npm token", "npm token is %Q%npm_%S%%Q%", "npm token is %Q%<redacted>%Q%"},
    {"PyPI token", "twine upload -u __token__ -p %Q%pypi-AgEIcHlwaS5vcmc%S%%Q% dist/*",
     "twine upload -u __token__ -p %Q%<redacted>%Q% dist/*"},
    {"PGP private key block", "-----BEGIN PGP PRIVATE KEY BLOCK-----\n\nlQOYBF%S%\n-----END PGP PRIVATE KEY BLOCK-----\n", "<redacted>\n"},
    {"Slack webhook", "curl -X POST %Q%https://hooks.slack.com/services/T0123ABCD/B0456EFGH/%S%%Q% -d @msg.json",
     "curl -X POST %Q%https://hooks.slack.com/services/T0123ABCD/B0456EFGH/<redacted>%Q% -d @msg.json"},
    {"Discord webhook", "post %Q%https://discord.com/api/webhooks/123456789012345678/%S%%Q%",
     "post %Q%https://discord.com/api/webhooks/123456789012345678/<redacted>%Q%"},
    {"Telegram bot", "GET %Q%https://api.telegram.org/bot123456789:%S%/sendMessage?chat_id=1%Q%",
     "GET %Q%https://api.telegram.org/bot<redacted>/sendMessage?chat_id=1%Q%"},
    {"conda channel token", "conda install -c %Q%https://conda.anaconda.org/t/%S%/private%Q% pkg",
     "conda install -c %Q%https://conda.anaconda.org/t/<redacted>/private%Q% pkg"},
    // A token as a URL's user beside a placeholder password.
    {"token user with x-oauth-basic", "git clone %Q%https://%S%:x-oauth-basic@github.com/org/repo.git%Q%",
     "git clone %Q%https://<redacted>:<redacted>@github.com/org/repo.git%Q%"},
    {"token user with an empty password", "git clone %Q%https://%S%:@github.com/org/repo.git%Q%",
     "git clone %Q%https://<redacted>:@github.com/org/repo.git%Q%"},
    // Line formats.
    {"pgpass line", "echo %Q%db.example.com:5432:main:app:%S%%Q% >> ~/.pgpass",
     "echo %Q%db.example.com:5432:main:app:<redacted>%Q% >> ~/.pgpass"},
    {"pgpass text", "# ~/.pgpass\ndb:5432:*:app:%S%\n", "# ~/.pgpass\ndb:5432:*:app:<redacted>\n"},
    {"Oracle connect", "sqlplus %Q%app/%S%@//db.example.com:1521/ORCL%Q%", "sqlplus %Q%app/<redacted>@//db.example.com:1521/ORCL%Q%"},
    {"Oracle connect without slashes", "sqlplus app/%S%@db:1521/ORCL", "sqlplus app/<redacted>@db:1521/ORCL"},
    // Oracle's JDBC URLs, whose user and password follow the driver's prefix,
    // with every connect Oracle reads.
    {"Oracle JDBC thin URL", "url=%Q%jdbc:oracle:thin:app/%S%@db.example.com:1521/ORCLPDB1%Q%",
     "url=%Q%jdbc:oracle:thin:app/<redacted>@db.example.com:1521/ORCLPDB1%Q%"},
    {"Oracle JDBC thin URL with slashes", "%Q%jdbc:oracle:thin:app/%S%@//db.example.com:1521/ORCLPDB1%Q% (pool 4)",
     "%Q%jdbc:oracle:thin:app/<redacted>@//db.example.com:1521/ORCLPDB1%Q% (pool 4)"},
    {"Oracle JDBC OCI URL with a TNS alias", "java -Ddb=%Q%jdbc:oracle:oci:app/%S%@ORCL%Q% -jar app.jar",
     "java -Ddb=%Q%jdbc:oracle:oci:app/<redacted>@ORCL%Q% -jar app.jar"},
    {"Oracle JDBC URL with a SID", "JDBC:ORACLE:THIN:scott/%S%@db:1521:ORCL", "JDBC:ORACLE:THIN:scott/<redacted>@db:1521:ORCL"},
    {"Oracle JDBC URL with a quoted password", "jdbc:oracle:thin:app/\"%S%\"@db:1521/X",
     "jdbc:oracle:thin:app/\"<redacted>\"@db:1521/X"},
    {"Oracle login after sqlplus", "sqlplus -s %Q%app/%S%@ORCL%Q% @deploy.sql", "sqlplus -s %Q%app/<redacted>@ORCL%Q% @deploy.sql"},
    {"Oracle Data Pump login", "expdp app/%S% directory=dp dumpfile=x.dmp", "expdp app/<redacted> directory=dp dumpfile=x.dmp"},
    // Vendor key formats, as whole words in free text.
    {"Stripe test keys", "STRIPE=%Q%sk_test_%S%%Q% RESTRICTED=%Q%rk_test_%S%%Q%",
     "STRIPE=%Q%<redacted>%Q% RESTRICTED=%Q%<redacted>%Q%"},
    {"Stripe webhook signing secret", "Ready! Your webhook signing secret is %Q%whsec_%S%%Q% (^C to quit)",
     "Ready! Your webhook signing secret is %Q%<redacted>%Q% (^C to quit)"},
    {"SendGrid key", "mail via %Q%SG.%S%%Q% from ci", "mail via %Q%<redacted>%Q% from ci", kSendGridSecrets},
    {"Databricks token", "databricks token %Q%dapi%S%%Q% for job 42", "databricks token %Q%<redacted>%Q% for job 42",
     kDatabricksSecrets},
    // Capability URLs: the secret in the path or the query, the host and the
    // rest of the line shown; a webhook's URL written without its scheme.
    {"Teams incoming webhook",
     "curl -d @card.json %Q%https://contoso.webhook.office.com/webhookb2/0f3a9c1e-2b4d-4e6f-8a7b-9c0d1e2f3a4b@"
     "72f988bf-86f1-41af-91ab-2d7cd011db47/IncomingWebhook/%S%/5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9/V2%S%%Q% -s",
     "curl -d @card.json %Q%https://contoso.webhook.office.com/webhookb2/0f3a9c1e-2b4d-4e6f-8a7b-9c0d1e2f3a4b@"
     "72f988bf-86f1-41af-91ab-2d7cd011db47/IncomingWebhook/<redacted>%Q% -s"},
    {"Office 365 connector webhook",
     "%Q%https://outlook.office.com/webhook/0f3a9c1e-2b4d@72f988bf-86f1/IncomingWebhook/%S%/5e6f7a8b-9c0d%Q%",
     "%Q%https://outlook.office.com/webhook/0f3a9c1e-2b4d@72f988bf-86f1/IncomingWebhook/<redacted>%Q%"},
    {"Mattermost webhook", "curl -X POST %Q%https://chat.example.com/hooks/%S%%Q% -d @msg.json",
     "curl -X POST %Q%https://chat.example.com/hooks/<redacted>%Q% -d @msg.json"},
    {"Azure Functions key", "GET %Q%https://app.azurewebsites.net/api/Report?code=%S%==&name=x%Q% 200",
     "GET %Q%https://app.azurewebsites.net/api/Report?code=<redacted>&name=x%Q% 200"},
    {"Firebase auth parameter", "curl %Q%https://proj.firebaseio.com/users.json?print=pretty&auth=%S%%Q%",
     "curl %Q%https://proj.firebaseio.com/users.json?print=pretty&auth=<redacted>%Q%"},
    {"Slack webhook without its scheme", "curl -X POST -d @msg.json %Q%hooks.slack.com/services/T0123ABCD/B0456EFGH/%S%%Q%\nexit 0",
     "curl -X POST -d @msg.json %Q%hooks.slack.com/services/T0123ABCD/B0456EFGH/<redacted>%Q%\nexit 0"},
    {"Discord webhook without its scheme", "post to %Q%ptb.discord.com/api/webhooks/123456789012345678/%S%%Q% now",
     "post to %Q%ptb.discord.com/api/webhooks/123456789012345678/<redacted>%Q% now"},
    {"Teams webhook without its scheme", "%Q%contoso.webhook.office.com/webhookb2/0f3a@72f9/IncomingWebhook/%S%%Q%",
     "%Q%contoso.webhook.office.com/webhookb2/0f3a@72f9/IncomingWebhook/<redacted>%Q%"},
    // SQL that sets a password, as init scripts and migrations write it.
    {"ALTER USER WITH PASSWORD", "ALTER USER app WITH PASSWORD '%S%';\nGRANT ALL ON DATABASE main TO app;",
     "ALTER USER app WITH PASSWORD '<redacted>';\nGRANT ALL ON DATABASE main TO app;"},
    {"CREATE USER IDENTIFIED BY", "CREATE USER 'app'@'%' IDENTIFIED BY '%S%';", "CREATE USER 'app'@'%' IDENTIFIED BY '<redacted>';"},
    {"CREATE ROLE over lines", "CREATE ROLE app\n  WITH LOGIN ENCRYPTED PASSWORD '%S%'\n  VALID UNTIL 'infinity';",
     "CREATE ROLE app\n  WITH LOGIN ENCRYPTED PASSWORD '<redacted>'\n  VALID UNTIL 'infinity';"},
    {"SET PASSWORD FOR", "SET PASSWORD FOR 'app'@'localhost' = '%S%'; FLUSH PRIVILEGES;",
     "SET PASSWORD FOR 'app'@'localhost' = '<redacted>'; FLUSH PRIVILEGES;"},
    {"lower-case keywords and double quotes", "alter user app identified by \"%S%\"; select 1;",
     "alter user app identified by \"<redacted>\"; select 1;"},
    {"escape string literal", "ALTER ROLE app PASSWORD E'%S%' VALID UNTIL 'infinity';",
     "ALTER ROLE app PASSWORD E'<redacted>' VALID UNTIL 'infinity';"},
    {"Oracle unquoted password", "CREATE USER app IDENTIFIED BY %S% DEFAULT TABLESPACE users;",
     "CREATE USER app IDENTIFIED BY <redacted> DEFAULT TABLESPACE users;"},
    {"MySQL plugin and current password",
     "CREATE OR REPLACE USER app IDENTIFIED WITH caching_sha2_password BY '%S%';\n"
     "ALTER USER app IDENTIFIED BY '%S%' REPLACE '%S%';",
     "CREATE OR REPLACE USER app IDENTIFIED WITH caching_sha2_password BY '<redacted>';\n"
     "ALTER USER app IDENTIFIED BY '<redacted>' REPLACE '<redacted>';"},
    {"SQL in a command line", "psql -c \"ALTER USER app PASSWORD '%S%'\" && echo done",
     "psql -c \"ALTER USER app PASSWORD '<redacted>'\" && echo done"},
};

std::string in_quoting(std::string text, const std::string& quote) {
  text = replace_all(text, "%Q%", quote);
  return replace_all(text, "%N%", quote.empty() ? "\"" : quote);
}

// Every shape in every quoting, under an ordinary name and a credential's,
// on every road: the secrets appear nowhere, in clear or encoded, the text
// around them stays as written under the ordinary name, the answer is the
// same whatever the secrets, and a bundle's digest is that of its text.
template <std::size_t N>
void expect_shapes_hidden_in_every_quoting(const EverydayShape (&shapes)[N], const std::vector<std::string>& quotes) {
  for (const EverydayShape& shape : shapes) {
    const std::vector<std::string>& secrets = shape.secrets.empty() ? kContentSecrets : shape.secrets;
    for (const std::string& quote : quotes) {
      const std::string text = in_quoting(shape.text, quote);
      for (const std::string name : {"v", "API_TOKEN"}) {
        const std::string environment = "{" + json::quote(name) + ":" + json::quote(text) + "}";
        for (const Placement& road : kEnvironmentRoads) {
          const std::string label = std::string(shape.label) + " quoted [" + quote + "] under " + name + " on the " + road.label;
          const std::string answer = content_answer(road, environment, secrets[0], secrets[1]);
          ASSERT_FALSE(answer.empty()) << label;
          for (const std::string& secret : {secrets[0], secrets[1]}) {
            for (const std::string& spelling : spellings_of(secret)) {
              EXPECT_FALSE(holds(answer, spelling)) << label << ": " << spelling << "\n" << answer;
            }
          }
          const std::string shown = name == "v" ? json::quote(in_quoting(shape.shown, quote)) : R"("<redacted>")";
          EXPECT_TRUE(holds(answer, shown)) << label << ": " << shown << "\n" << answer;
          EXPECT_EQ(content_answer(road, environment, secrets[2], secrets[1]), answer) << label;
          expect_sealed_as_written(road, answer, label);
        }
      }
    }
  }
}

TEST(CredentialRedaction, EverydayShapesAreHiddenInEveryQuotingOnEveryRoad) {
  expect_shapes_hidden_in_every_quoting(kEverydayShapes, {"\"", "'", ""});
}

// What is no secret, though it reads near one of the shapes above, shown byte
// for byte on every road.
const char* const kEverydayControls[] = {
    R"({"ACTIONS_ID_TOKEN_REQUEST_URL":"https://pipelines.actions.githubusercontent.com/abc/idtoken/1?api-version=2.0",)"
    R"("token_url":"https://auth.example.com/oauth/token","token_counts_path":"/data/token_counts.json",)"
    R"("secret_mount_path":"/var/run/secrets","pass_k":5,"pass_at_1":0.42})",
    R"({"ps":"$pw = Read-Host -AsSecureString","sql":"SELECT * FROM docs WHERE secret_level = 'public'",)"
    R"("help":"Set the token with --token or the TOKEN environment variable.",)"
    R"("nsswitch":"passwd: files systemd\ngroup: files systemd\nshadow: files"})",
    R"({"uses":"actions/checkout@v4","image":"docker://team/app@sha256:4f1d9c2e7b3a6f0c8d5e9a1b2c3d4e5f",)"
    R"("forum":"https://discourse.example.org/t/how-to-train-a-tokenizer/1234","hooks":"https://hooks.slack.com/",)"
    R"("pkg":"pip install hf_transfer npm_lifecycle","path":"ENV PATH /usr/local/bin:$PATH","setx":"setx PATH C:\\bin /M"})",
    R"({"env":"env:\n  - name: LANG\n    value: C.UTF-8\n","flow":"{ REGION: eu-west-1, ZONE: a }",)"
    R"x("py":"os.environ[\"HOME\"] = \"/root\"\nos.environ.get(\"API_KEY\")","gh":"gh secret list --repo org/app",)x"
    R"("npm":"npm config set registry https://registry.npmjs.org/","hosts":"db.example.com:5432:main:app:x",)"
    R"("helm":"helm upgrade app ./chart --set image.tag=v2,replicas=3","git":"https://x-access-token@github.com/org/repo.git"})",
    R"x({"argparse":"parser.add_argument(\"--api-key\", \"-k\", type=str, help=\"the key\")",)x"
    R"x("click":"click.option('--password', prompt=True, hide_input=True)","get":"os.environ.get(\"API_KEY\", None)",)x"
    R"x("putenv":"os.putenv(\"API_KEY\", api_key)","prose":"use --api-key and --token flags"})x",
    // Near the key formats: a publishable key, prefixes without a body, and
    // words that only begin with one.
    R"({"stripe":"pk_live_51Hx7qPz2LmW9vKc4RtY8bNf3Jd pk_test_51Hx7qPz2LmW9vKc4RtY8bNf3Jd","short":"sk_test_123 whsec_abc dapi12ab",)"
    R"("words":"desk_test_results SG.Ltd SG.short.key dapi_version","hex":"dapi-4f1d9c2e7b3a6f0c8d5e9a1b2c3d4e5f"})",
    // Near the capability URLs: short or plain codes and auth words, hooks
    // that are no token, a query code under another name, Oracle URLs
    // without a user, and a Slack address without its webhook path.
    R"({"urls":"https://example.com/r?code=404&auth=basic https://example.com/cb?code=en-US&state=xyz",)"
    R"("hooks":"https://git.example.com/hooks/post-receive https://api.github.com/repos/o/r/hooks/123456789",)"
    R"("country":"https://shop.example.com/?country_code=US&promo_code=SPRING2024SALEFORALLUSERS",)"
    R"("oracle":"jdbc:oracle:thin:@//db.example.com:1521/ORCLPDB1 jdbc:oracle:thin:@db:1521:ORCL",)"
    R"("sqlplus":"sqlplus / as sysdba\nsqlplus -s /nolog @run.sql\nsqlplus app",)"
    R"("slack":"see hooks.slack.com/ and discord.com/api/webhooks/ for details"})",
    // Near SQL that sets a password: no literal, a bound parameter, a random
    // password, an external user, and statements that set none.
    R"({"sql":"ALTER USER app PASSWORD NULL; CREATE USER app IDENTIFIED BY :pw; CREATE USER x IDENTIFIED EXTERNALLY;",)"
    R"("mysql":"CREATE USER app IDENTIFIED BY RANDOM PASSWORD; ALTER ROLE app VALID UNTIL 'infinity';",)"
    R"("grant":"GRANT SELECT ON docs TO app; CREATE TABLE users (password_hash TEXT);",)"
    R"("prose":"Create a user, then set a password for it in the console.","bind":"ALTER USER app WITH PASSWORD $1"})",
};

TEST(CredentialRedaction, EverydayControlsStayByteForByteOnEveryRoad) { expect_shown_byte_for_byte(kEverydayControls); }

// Ordinary data that reads near a credential, each shown byte for byte on
// every road: a language model's usage counts, a tokenizer's entries and
// settings, a package manifest, security schemes, references to where a
// secret lives, and code, prose, headers and statements that name a
// credential without holding it.
const char* const kOrdinaryData[] = {
    R"({"usage":{"prompt_tokens":1532,"completion_tokens":212,"total_tokens":1744,)"
    R"("prompt_tokens_details":{"cached_tokens":0},"completion_tokens_details":{"reasoning_tokens":64}}})",
    R"({"eot_token":"<|eot_id|>","im_start_token":"<|im_start|>","im_end_token":"<|im_end|>","image_token":"<image>",)"
    R"("image_token_index":32000,"token_dropout":true,"token_healing":true,"token_cache_dir":"/tmp/tokenizers",)"
    R"("token_log_level":"INFO","token_pattern":"(?u)\\b\\w\\w+\\b"})",
    R"({"package":{"dependencies":{"jsonwebtoken":"^9.0.0","cookie-parser":"~1.4.6"},)"
    R"("devDependencies":{"@octokit/auth-token":"^4.0.0","passport-http-bearer":"^1.0.1"}}})",
    R"({"securitySchemes":{"ApiKeyAuth":{"type":"apiKey","in":"header","name":"X-API-Key"},)"
    R"("BearerAuth":{"type":"http","scheme":"bearer","bearerFormat":"JWT"},"api_key":{"type":"apiKey","name":"api_key","in":"query"},)"
    R"("OAuth2":{"type":"oauth2","flows":{"password":{"tokenUrl":"https://auth.example.com/token","scopes":{"read":"Read"}}}}}})",
    R"({"env":[{"name":"DB_PASSWORD","valueFrom":{"secretKeyRef":{"name":"db-secret","key":"password"}}},)"
    R"({"name":"API_TOKEN","valueFrom":"arn:aws:secretsmanager:eu-west-1:123456789012:secret:api-token-AbCdEf"}],)"
    R"("envFrom":[{"secretRef":{"name":"app-secrets"}}]})",
    R"x({"py":"token = os.environ.get(\"HF_TOKEN\")","client":"OpenAI(api_key=api_key, base_url=base_url)",)x"
    R"("redis":"Set requirepass in redis.conf to enable authentication.","docs":"Authorization: required",)"
    R"("sql":"UPDATE users SET password = :new_hash WHERE id = :id"})",
    // The same in the other places they are written: placeholders of compose
    // files, CI workflows and Helm charts, a program's read of the
    // environment, a notebook's lines, a variable the shell expands, bind
    // parameters, a model's usage in a server-sent event.
    R"x({"compose":"POSTGRES_PASSWORD: ${POSTGRES_PASSWORD}","workflow":"password: ${{ secrets.DOCKER_PASSWORD }}",)x"
    R"x("js":"const client = new OpenAI({ apiKey: process.env.OPENAI_API_KEY, baseURL })","argv":"curl --token $GITHUB_TOKEN https://x",)x"
    R"x("cell":["import os\n","token = os.environ.get(\"HF_TOKEN\")\n","login(token=token)\n"],)x"
    R"x("dict":"{'api_key': os.environ['OPENAI_API_KEY'], 'model': 'small'}","helm":"password: {{ .Values.db.password }}",)x"
    R"x("query":"SELECT id FROM users WHERE password = ? AND token = %(token)s",)x"
    R"x("sse":"data: {\"usage\": {\"prompt_tokens\": 9, \"completion_tokens\": 12}}","POSTGRES_PASSWORD":"${POSTGRES_PASSWORD}",)x"
    R"x("list":["DB_PASSWORD=${DB_PASSWORD}"]})x",
};

TEST(CredentialRedaction, OrdinaryDataStaysByteForByteOnEveryRoad) { expect_shown_byte_for_byte(kOrdinaryData); }

// Credentials written in code, each in double and in single quotes: an HTTP
// client's pair given to auth, http_auth, basic_auth or proxy_auth and the
// literals of its constructors, every literal of the pair hidden and the rest
// of the call shown; an encryption's primary key and salt under a mapping
// named for encryption and in names that hold it; a php-fpm pool's quoted
// environment lines; what a reference named like a credential holds beside
// where its secret is kept; and literals given in place of a read of the
// environment, after ??, ||, or and ?:, in a Ruby block and as default
// arguments, the read shown, a read of a name a variable holds, Laravel's
// env() and PHP's superglobals among them; and an encryption's keys in a flow
// mapping, in YAML and in code.
const EverydayShape kCodeShapes[] = {
    {"Elasticsearch basic_auth pair", "es = Elasticsearch(h, basic_auth=(%Q%elastic%Q%, %Q%%S%%Q%), verify_certs=False)",
     "es = Elasticsearch(h, basic_auth=(%Q%<redacted>%Q%, %Q%<redacted>%Q%), verify_certs=False)"},
    {"requests auth pair", "r = requests.get(url, auth=(%Q%jane%Q%, %Q%%S%%Q%), timeout=10)",
     "r = requests.get(url, auth=(%Q%<redacted>%Q%, %Q%<redacted>%Q%), timeout=10)"},
    {"http_auth pair", "Elasticsearch(hosts, http_auth=(%Q%elastic%Q%, %Q%%S%%Q%))",
     "Elasticsearch(hosts, http_auth=(%Q%<redacted>%Q%, %Q%<redacted>%Q%))"},
    {"proxy_auth pair over lines", "session.get(url,\n    proxy_auth=(\n        %Q%proxy%Q%,\n        %Q%%S%%Q%,\n    ),\n)",
     "session.get(url,\n    proxy_auth=(\n        %Q%<redacted>%Q%,\n        %Q%<redacted>%Q%,\n    ),\n)"},
    {"session auth attribute", "session.auth = (%Q%svc%Q%, %Q%%S%%Q%)\nsession.verify = True",
     "session.auth = (%Q%<redacted>%Q%, %Q%<redacted>%Q%)\nsession.verify = True"},
    {"auth constant", "AUTH = (%Q%jane%Q%, %Q%%S%%Q%)", "AUTH = (%Q%<redacted>%Q%, %Q%<redacted>%Q%)"},
    {"auth in dict()", "kwargs = dict(auth=(%Q%jane%Q%, %Q%%S%%Q%), timeout=5)",
     "kwargs = dict(auth=(%Q%<redacted>%Q%, %Q%<redacted>%Q%), timeout=5)"},
    {"API key as the user", "requests.get(url, auth=(%Q%%S%%Q%, %Q%%Q%))", "requests.get(url, auth=(%Q%<redacted>%Q%, %Q%%Q%))"},
    {"auth pair as a dict member", "opts = {%Q%auth%Q%: (%Q%jane%Q%, %Q%%S%%Q%), %Q%timeout%Q%: 10}",
     "opts = {%Q%auth%Q%: (%Q%<redacted>%Q%, %Q%<redacted>%Q%), %Q%timeout%Q%: 10}"},
    {"HTTPBasicAuth", "requests.get(url, auth=HTTPBasicAuth(%Q%jane%Q%, %Q%%S%%Q%))",
     "requests.get(url, auth=HTTPBasicAuth(%Q%<redacted>%Q%, %Q%<redacted>%Q%))"},
    {"httpx BasicAuth", "httpx.Client(auth=httpx.BasicAuth(%Q%jane%Q%, %Q%%S%%Q%))",
     "httpx.Client(auth=httpx.BasicAuth(%Q%<redacted>%Q%, %Q%<redacted>%Q%))"},
    {"HTTPDigestAuth", "HTTPDigestAuth(%Q%jane%Q%, %Q%%S%%Q%)", "HTTPDigestAuth(%Q%<redacted>%Q%, %Q%<redacted>%Q%)"},
    {"aiohttp BasicAuth keywords", "aiohttp.BasicAuth(login=%Q%jane%Q%, password=%Q%%S%%Q%)",
     "aiohttp.BasicAuth(login=%Q%<redacted>%Q%, password=%Q%<redacted>%Q%)"},
    {"HTTPProxyAuth", "HTTPProxyAuth(%Q%proxy%Q%, %Q%%S%%Q%)", "HTTPProxyAuth(%Q%<redacted>%Q%, %Q%<redacted>%Q%)"},
    {"credential given a tuple", "client = Client(credentials=(%Q%svc%Q%, %Q%%S%%Q%), retries=3)",
     "client = Client(credentials=(<redacted>), retries=3)"},
    {"Go SetBasicAuth", "req.SetBasicAuth(%Q%jane%Q%, %Q%%S%%Q%)\nresp, err := client.Do(req)",
     "req.SetBasicAuth(%Q%<redacted>%Q%, %Q%<redacted>%Q%)\nresp, err := client.Do(req)"},
    {"Java and .NET credentials",
     "new UsernamePasswordCredentials(%Q%jane%Q%, %Q%%S%%Q%); new NetworkCredential(%Q%jane%Q%, %Q%%S%%Q%, %Q%CORP%Q%);",
     "new UsernamePasswordCredentials(%Q%<redacted>%Q%, %Q%<redacted>%Q%); "
     "new NetworkCredential(%Q%<redacted>%Q%, %Q%<redacted>%Q%, %Q%<redacted>%Q%);"},
    {"Rails encryption keys in YAML",
     "production:\n  active_record_encryption:\n    primary_key: %Q%%S%%Q%\n    deterministic_key: %Q%%S%%Q%\n"
     "    key_derivation_salt: %Q%%S%%Q%\n  region: eu-west-1\n",
     "production:\n  active_record_encryption:\n    primary_key: <redacted>\n    deterministic_key: <redacted>\n"
     "    key_derivation_salt: <redacted>\n  region: eu-west-1\n"},
    {"Rails encryption initializer",
     "config.active_record_encryption.primary_key = %Q%%S%%Q%\nconfig.active_record_encryption.key_derivation_salt = %Q%%S%%Q%",
     "config.active_record_encryption.primary_key = %Q%<redacted>%Q%\nconfig.active_record_encryption.key_derivation_salt = %Q%<redacted>%Q%"},
    {"encryption key environment", "ACTIVE_RECORD_ENCRYPTION_PRIMARY_KEY=%Q%%S%%Q%\nENCRYPTION_SALT: %Q%%S%%Q%",
     "ACTIVE_RECORD_ENCRYPTION_PRIMARY_KEY=%Q%<redacted>%Q%\nENCRYPTION_SALT: <redacted>"},
    {"php-fpm quoted pool lines", "[www]\nenv[DB_PASSWORD] = %Q%%S%%Q%\nenv[APP_ENV] = production",
     "[www]\nenv[DB_PASSWORD] = %Q%<redacted>%Q%\nenv[APP_ENV] = production"},
    {"reference holding values in YAML", "passwordRef:\n  name: db\n  current: %Q%%S%%Q%\n  previous: %Q%%S%%Q%\nport: 5432",
     "passwordRef:\n  name: db\n  current: <redacted>\n  previous: <redacted>\nport: 5432"},
    {"nullish fallback", "const apiKey = process.env.OPENAI_API_KEY ?? %Q%%S%%Q%;",
     "const apiKey = process.env.OPENAI_API_KEY ?? %Q%<redacted>%Q%;"},
    {"or fallback of a secret read", "jwt.sign(payload, process.env.JWT_SECRET || %Q%%S%%Q%)",
     "jwt.sign(payload, process.env.JWT_SECRET || %Q%<redacted>%Q%)"},
    {"Python or fallback", "api_key = os.getenv(%Q%OPENAI_API_KEY%Q%) or %Q%%S%%Q%",
     "api_key = os.getenv(%Q%OPENAI_API_KEY%Q%) or %Q%<redacted>%Q%"},
    {"PHP elvis fallback", "define(%Q%DB_PASSWORD%Q%, getenv(%Q%DB_PASSWORD%Q%) ?: %Q%%S%%Q%);",
     "define(%Q%DB_PASSWORD%Q%, getenv(%Q%DB_PASSWORD%Q%) ?: %Q%<redacted>%Q%);"},
    {"keyword default", "SECRET_KEY = os.getenv(%Q%SECRET_KEY%Q%, default=%Q%%S%%Q%)",
     "SECRET_KEY = os.getenv(%Q%SECRET_KEY%Q%, default=%Q%<redacted>%Q%)"},
    {"default of a nested read", "os.environ.setdefault(%Q%API_KEY%Q%, os.environ.get(%Q%OTHER_API_KEY%Q%, %Q%%S%%Q%))",
     "os.environ.setdefault(%Q%API_KEY%Q%, os.environ.get(%Q%OTHER_API_KEY%Q%, %Q%<redacted>%Q%))"},
    {"Ruby fetch block", "password = ENV.fetch(%Q%DB_PASSWORD%Q%) { %Q%%S%%Q% }",
     "password = ENV.fetch(%Q%DB_PASSWORD%Q%) { %Q%<redacted>%Q% }"},
    {"fallback in an object member", "const client = new OpenAI({ apiKey: process.env.OPENAI_API_KEY || %Q%%S%%Q%, baseURL })",
     "const client = new OpenAI({ apiKey: process.env.OPENAI_API_KEY || %Q%<redacted>%Q%, baseURL })"},
    {"default under an assigned credential", "token = os.environ.get(%Q%HF_HOME%Q%, %Q%%S%%Q%)",
     "token = os.environ.get(%Q%HF_HOME%Q%, %Q%<redacted>%Q%)"},
    {"chain of reads", "const key = process.env.API_KEY || process.env.OPENAI_KEY || %Q%%S%%Q%;",
     "const key = process.env.API_KEY || process.env.OPENAI_KEY || %Q%<redacted>%Q%;"},
    {"defaults of reads by a variable",
     "password = os.environ.get(name, %Q%%S%%Q%)\napi_key = os.getenv(var, default=%Q%%S%%Q%)",
     "password = os.environ.get(name, %Q%<redacted>%Q%)\napi_key = os.getenv(var, default=%Q%<redacted>%Q%)"},
    {"keyword given a read by a variable", "client = OpenAI(api_key=os.getenv(cfg.key_var, %Q%%S%%Q%), timeout=5)",
     "client = OpenAI(api_key=os.getenv(cfg.key_var, %Q%<redacted>%Q%), timeout=5)"},
    {"Laravel env defaults", "'password' => env(%Q%DB_PASSWORD%Q%, %Q%%S%%Q%),\n$key = env(%Q%API_KEY%Q%, default: %Q%%S%%Q%);",
     "'password' => env(%Q%DB_PASSWORD%Q%, %Q%<redacted>%Q%),\n$key = env(%Q%API_KEY%Q%, default: %Q%<redacted>%Q%);"},
    {"PHP superglobal fallbacks", "$pw = $_ENV[%Q%DB_PASSWORD%Q%] ?? %Q%%S%%Q%;\n$key = $_SERVER[%Q%API_KEY%Q%] ?: %Q%%S%%Q%;",
     "$pw = $_ENV[%Q%DB_PASSWORD%Q%] ?? %Q%<redacted>%Q%;\n$key = $_SERVER[%Q%API_KEY%Q%] ?: %Q%<redacted>%Q%;"},
    {"Rails encryption flow mapping",
     "production: { active_record_encryption: { primary_key: %Q%%S%%Q%, key_derivation_salt: %Q%%S%%Q% }, region: eu }",
     "production: { active_record_encryption: { primary_key: %Q%<redacted>%Q%, key_derivation_salt: %Q%<redacted>%Q% }, region: eu }"},
    {"encryption mapping in one-line code",
     "config = {%Q%active_record_encryption%Q%: {%Q%primary_key%Q%: %Q%%S%%Q%, %Q%key_derivation_salt%Q%: %Q%%S%%Q%}, %Q%primary_key%Q%: %Q%id%Q%}",
     "config = {%Q%active_record_encryption%Q%: {%Q%primary_key%Q%: %Q%<redacted>%Q%, %Q%key_derivation_salt%Q%: %Q%<redacted>%Q%}, "
     "%Q%primary_key%Q%: %Q%id%Q%}"},
};

TEST(CredentialRedaction, CodeCredentialsAndFallbacksAreHiddenInEveryQuotingOnEveryRoad) {
  expect_shapes_hidden_in_every_quoting(kCodeShapes, {"\"", "'"});
}

const std::vector<std::string> kAtlassianSecrets = {
    "xFfGF0Hx7qPz2LmW9vKc4RtY8bNf3JdS6gTe1A_Wq3Er5Ty7Ui9Op1As3Df5Gh7Jk9Lz2Xc4Vb-Mn8Bv6Cx4Za2Sd0Fg8Hj6Kl4Qw2Er0Ty8Ui6OpLk",
    "Wq3Er5Ty7Ui9Op1As3Df5Gh7Jk9Lz2Xc4Vb_Mn8Bv6Cx4Za2Sd0Fg8Hj6Kl4Qw2Er0Ty8Ui6OpLk-Hx7qPz2LmW9vKc4RtY8bNf3JdS6gTe1AxFfGF0",
    "Mn8Bv6Cx4Za2Sd0Fg8Hj6Kl4Qw2Er0Ty8Ui6OpLk-xFfGF0Hx7qPz2LmW9vKc4RtY8bNf3JdS6gTe1A_Wq3Er5Ty7Ui9Op1As3Df5Gh7Jk9Lz2Xc4Vb"};

// The same credentials given as JSON members and in the texts that carry no
// quoting of their own, on every road: a client's pair under http_auth, an
// encryption's keys under its mapping and in the environment, a php-fpm
// pool's lines, references holding values, and Shopify's and Atlassian's
// tokens in free text under ordinary names (an Atlassian token's checksum
// hidden with it).
const ContentRow kStructuredCredentialRows[] = {
    {"http_auth member", R"({"es":{"http_auth":["elastic","%S%"],"hosts":["https://es:9200"]},"yaml":"es:\n  http_auth: elastic:%S%\n"})",
     {R"("es":{"hosts":["https://es:9200"],"http_auth":"<redacted>"})", R"("yaml":"es:\n  http_auth: <redacted>\n")"}},
    {"encryption mapping",
     R"({"active_record_encryption":{"primary_key":"%S%","deterministic_key":"%S%","key_derivation_salt":"%S%"},"primary_key":"id"})",
     {R"({"active_record_encryption":{"deterministic_key":"<redacted>","key_derivation_salt":"<redacted>","primary_key":"<redacted>"},"primary_key":"id"})"}},
    {"encryption keys in the environment",
     R"({"ACTIVE_RECORD_ENCRYPTION_PRIMARY_KEY":"%S%","env":["ACTIVE_RECORD_ENCRYPTION_KEY_DERIVATION_SALT=%S%"],)"
     R"("vars":[{"name":"ACTIVE_RECORD_ENCRYPTION_PRIMARY_KEY","value":"%S%"}]})",
     {R"("ACTIVE_RECORD_ENCRYPTION_PRIMARY_KEY":"<redacted>")", R"(["ACTIVE_RECORD_ENCRYPTION_KEY_DERIVATION_SALT=<redacted>"])",
      R"({"name":"ACTIVE_RECORD_ENCRYPTION_PRIMARY_KEY","value":"<redacted>"})"}},
    {"encryption flow mappings",
     R"({"yaml":"active_record_encryption: { primary_key: %S%, key_derivation_salt: %S% }\ndatabase: { primary_key: id }\n",)"
     R"("text":"{\"active_record_encryption\": {\"primary_key\": \"%S%\", \"deterministic_key\": \"%S%\",},}"})",
     {R"("active_record_encryption: { primary_key: <redacted>, key_derivation_salt: <redacted> }\ndatabase: { primary_key: id }\n")",
      R"("{\"active_record_encryption\": {\"primary_key\": \"<redacted>\", \"deterministic_key\": \"<redacted>\",},}")"}},
    {"YAML lists under credential names",
     R"({"yaml":"basic_auth:\n  - %S%\n  - %S%\napi_keys:\n- %S%\ndb:\n  password:\n    - '%S%'\n  host: h\n"})",
     {R"("basic_auth:\n  - <redacted>\n  - <redacted>\napi_keys:\n- <redacted>\ndb:\n  password:\n    - <redacted>\n  host: h\n")"}},
    {"php-fpm pool lines", R"({"pool":"[www]\nenv[DB_PASSWORD] = %S%\nenv[SECRET_KEY] = %S%\nenv[APP_ENV] = production\n"})",
     {R"("[www]\nenv[DB_PASSWORD] = <redacted>\nenv[SECRET_KEY] = <redacted>\nenv[APP_ENV] = production\n")"}},
    {"references holding values",
     R"({"passwordRef":{"current":"%S%","previous":"%S%"},"secret.ref":{"primary":"%S%"},"secretRef":{"name":"x","data":"%S%"}})",
     {R"("passwordRef":{"current":"<redacted>","previous":"<redacted>"})", R"("secret.ref":{"primary":"<redacted>"})",
      R"("secretRef":{"data":"<redacted>","name":"x"})"}},
    {"Shopify tokens", R"({"note":"token shpat_%S% for the store","other":"shpca_%S% shppa_%S% shpss_%S%"})",
     {R"({"note":"token <redacted> for the store","other":"<redacted> <redacted> <redacted>"})"}, kDatabricksSecrets},
    {"Atlassian tokens", R"({"note":"JIRA_API=ATATT3%S%=0A1B2C3D and more","bare":"ATATT3%S%"})",
     {R"({"bare":"<redacted>","note":"JIRA_API=<redacted> and more"})"}, kAtlassianSecrets},
};

TEST(CredentialRedaction, StructuredCredentialsAreHiddenOnEveryRoad) {
  expect_rows_hidden_on_every_road(kStructuredCredentialRows);
}

// Beside the shapes above, what holds no secret stays byte for byte on every
// road: auth as a JSON member, pairs of variables, a password read from the
// environment and auth=None; a database's primary key, key ids, ARNs and a
// salt's rounds, under encryption too; code that assigns a subscript and
// php-fpm lines of other names; references that hold only where their
// secret is kept; the token prefixes as words; fallbacks of names that are
// no credentials, read by a variable's name, by env() or from $_ENV, and an
// env() call without a default or in another language; a database's primary
// key and an encryption's key ids in flow mappings; and requirement lines,
// Cargo's and Pipfile's packages and a model's thinking budget.
const char* const kCodeControls[] = {
    R"({"auth":["basic","oauth2"],"scheme":{"auth":{"type":"oauth2"}}})",
    R"x({"py":"requests.get(url, auth=(user, password), timeout=10)\nrequests.get(url, auth=(\"jane\", os.environ[\"JIRA_TOKEN\"]))\nrequests.get(url, auth=None)",)x"
    R"x("basic":"Elasticsearch(h, basic_auth=(user, password))\nHTTPBasicAuth(user, password)"})x",
    R"({"primary_key":"id","sql":"id INT NOT NULL, primary_key INT","kms":{"encryption":{"primary_key_id":"k1",)"
    R"("primaryKeyId":"k2","primary_key_arn":"arn:aws:kms:eu-west-1:1:key/x","salt_rounds":12}},"bcrypt":{"salt_rounds":10}})",
    R"({"yaml":"encryption:\n  primary_key_id: k1\n  salt_rounds: 12\ndatabase:\n  primary_key: id\n"})",
    R"({"py":"os.environ[key] = value\nself.sessions[token] = session\ncache[api_key] = client",)"
    R"("pool":"env[APP_ENV] = production\nphp_admin_value[memory_limit] = 256M\nenv[DB_PASSWORD] = $DB_PASSWORD"})",
    R"({"secretKeyRef":{"name":"db-secret","key":"password","optional":false},)"
    R"("externalSecretRef":{"kind":"ClusterSecretStore","apiVersion":"v1","path":"secret/db","property":"password",)"
    R"("version":"2","namespace":"ops","field":"f"},"configMapRef":{"name":"app","data":"x"}})",
    R"({"doc":"Shopify admin tokens start with shpat_ and Atlassian API tokens with ATATT3; shpat_1234 is too short"})",
    R"x({"py":"os.getenv(\"JWT_ALGORITHM\", \"HS256\")\nos.getenv(\"MAX_TOKENS\", \"1024\")\nregion = os.getenv(\"AWS_REGION\") or \"us-east-1\"",)x"
    R"x("url":"os.getenv(\"API_URL\", \"https://api.example.com\")","js":"const port = process.env.PORT || \"8080\";",)x"
    R"x("none":"token = os.environ.get(\"HF_TOKEN\", None)"})x",
    R"x({"py":"region = os.getenv(name, \"us-east-1\")\nlevel = os.environ.get(var, default=\"INFO\")",)x"
    R"x("php":"'env' => env('APP_ENV', 'production'),\n'password' => env('DB_PASSWORD'),\n$mode = $_ENV['APP_ENV'] ?? 'production';",)x"
    R"x("rust":"let mode = env(\"production\", \"debug\"); let home = env!(\"HOME\");"})x",
    R"({"yaml":"database: { primary_key: id }\nencryption: { primary_key_id: k1, salt_rounds: 12 }\n",)"
    R"("js":"const db = {encryption: {primary_key_id: 'k1'}, users: {primary_key: 'id'}};"})",
    R"({"req":["PyJWT==2.8.0\nnumpy==1.26.4\nrequests==2.32.0"],"pins":["PyJWT>=2.8","django-otp~=1.2","PyJWT==2.8.0"],)"
    R"("text":"PyJWT==2.8.0\ndjango-otp~=1.2\n"})",
    R"({"cargo":"[package]\nname = \"app\"\n\n[dependencies]\njsonwebtoken = \"9\"\npasswords = { version = \"3.1\", features = [\"crypto\"] }\n",)"
    R"("pipfile":"[packages]\npyjwt = \"*\"\n\n[dev-packages]\noauth-token = \">=1.0\"\n"})",
    R"({"thinking":{"type":"enabled","budget_tokens":2048},"usage":{"budget_tokens":1024}})",
    R"({"yaml":"auth:\n  - basic\n  - oauth2\ntokens:\n  - prompt\n  - completion\nsteps:\n  - run: make\n  - password\n",)"
    R"("refs":"passwords:\n  - ${DB_PASSWORD}\n  - name: db\n    key: password\n"})",
};

TEST(CredentialRedaction, CodeControlsStayByteForByteOnEveryRoad) { expect_shown_byte_for_byte(kCodeControls); }

const std::vector<std::string> kHexKeySecrets = {"8f14e45fceea167a5a36dedd4bea2543c0ffee12",
                                                 "c9f0f895fb98ab9159f51fd0297e236d1a2b3c4d",
                                                 "45c48cce2e2d7fbdea1afc51c7c6ad26e5f6a7b8"};

// Secrets in shapes as common as those above, each in double and in single
// quotes: a list literal under a credential's name, read to its matching
// bracket on one line or several, as Python, JavaScript, TOML, YAML, Ruby and
// Go write one; PHP's, Ruby's and Perl's "=>" pairs, their neighbours shown;
// WordPress's and Drupal's salts; Go's MySQL data source name; Rust's
// reqwest credentials and environment fallbacks; wandb's login in code and
// on the command line; a YAML list of mappings under a credential's name;
// literals given in place of what is no read of the environment, in a
// credential's value written as code; and a .env line whose value starts
// with "=".
const EverydayShape kCommonShapes[] = {
    {"list literal", "SECRET_KEY_FALLBACKS = [%Q%%S%%Q%, %Q%%S%%Q%]\nDEBUG = False",
     "SECRET_KEY_FALLBACKS = [<redacted>]\nDEBUG = False"},
    {"keyword list", "client = Client(api_keys=[%Q%%S%%Q%, %Q%%S%%Q%], retries=3)",
     "client = Client(api_keys=[<redacted>], retries=3)"},
    {"list over lines", "FERNET_KEYS = [\n    %Q%%S%%Q%,\n    %Q%%S%%Q%,\n]\nDEBUG = False",
     "FERNET_KEYS = [<redacted>]\nDEBUG = False"},
    {"JavaScript list", "const API_KEYS = [%Q%%S%%Q%, %Q%%S%%Q%];\nexport default API_KEYS;",
     "const API_KEYS = [<redacted>];\nexport default API_KEYS;"},
    {"YAML flow list over lines", "api_keys: [\n  %Q%%S%%Q%,\n  %Q%%S%%Q%\n]\nregion: eu-west-1",
     "api_keys: <redacted>\nregion: eu-west-1"},
    {"list in a YAML flow mapping", "{ api_keys: [%Q%%S%%Q%, %Q%%S%%Q%], region: eu-west-1 }",
     "{ api_keys: <redacted>, region: eu-west-1 }"},
    {"dict member list over lines", "config = {%Q%api_keys%Q%: [\n    %Q%%S%%Q%,\n    %Q%%S%%Q%,\n], %Q%region%Q%: %Q%eu%Q%}",
     "config = {%Q%api_keys%Q%: <redacted>, %Q%region%Q%: %Q%eu%Q%}"},
    {"Ruby word list", "API_KEYS = %w[%S% %S%]\nREGION = %Q%eu%Q%", "API_KEYS = %w[<redacted>]\nREGION = %Q%eu%Q%"},
    {"list given a subscript", "$config[%Q%api_keys%Q%] = [%Q%%S%%Q%, %Q%%S%%Q%];\n$config[%Q%region%Q%] = %Q%eu%Q%;",
     "$config[%Q%api_keys%Q%] = [<redacted>];\n$config[%Q%region%Q%] = %Q%eu%Q%;"},
    {"Go slice", "apiKeys := []string{%Q%%S%%Q%, %Q%%S%%Q%}\nregion := %Q%eu%Q%",
     "apiKeys := []string{<redacted>}\nregion := %Q%eu%Q%"},
    {"CodeIgniter database array",
     "$db[%Q%default%Q%] = array(\n    %Q%hostname%Q% => %Q%localhost%Q%,\n    %Q%username%Q% => %Q%app%Q%,\n"
     "    %Q%password%Q% => %Q%%S%%Q%,\n    %Q%char_set%Q% => %Q%utf8mb4%Q%,\n);",
     "$db[%Q%default%Q%] = array(\n    %Q%hostname%Q% => %Q%localhost%Q%,\n    %Q%username%Q% => %Q%app%Q%,\n"
     "    %Q%password%Q% => %Q%<redacted>%Q%,\n    %Q%char_set%Q% => %Q%utf8mb4%Q%,\n);"},
    {"Drupal databases",
     "$databases[%Q%default%Q%][%Q%default%Q%] = [\n  %Q%database%Q% => %Q%main%Q%,\n  %Q%password%Q% => %Q%%S%%Q%,\n"
     "  %Q%host%Q% => %Q%localhost%Q%,\n  %Q%charset%Q% => %Q%utf8mb4%Q%,\n];",
     "$databases[%Q%default%Q%][%Q%default%Q%] = [\n  %Q%database%Q% => %Q%main%Q%,\n  %Q%password%Q% => %Q%<redacted>%Q%,\n"
     "  %Q%host%Q% => %Q%localhost%Q%,\n  %Q%charset%Q% => %Q%utf8mb4%Q%,\n];"},
    {"Laravel services",
     "%Q%mailgun%Q% => [\n    %Q%domain%Q% => env(%Q%MAILGUN_DOMAIN%Q%),\n    %Q%secret%Q% => %Q%%S%%Q%,\n],\n"
     "%Q%stripe%Q% => [%Q%secret%Q% => env(%Q%STRIPE_SECRET%Q%)],",
     "%Q%mailgun%Q% => [\n    %Q%domain%Q% => env(%Q%MAILGUN_DOMAIN%Q%),\n    %Q%secret%Q% => %Q%<redacted>%Q%,\n],\n"
     "%Q%stripe%Q% => [%Q%secret%Q% => env(%Q%STRIPE_SECRET%Q%)],"},
    {"Magento crypt key", "%Q%crypt%Q% => [\n    %Q%key%Q% => %Q%%S%%Q%\n],\n%Q%cache%Q% => [%Q%key%Q% => %Q%prefix%Q%],",
     "%Q%crypt%Q% => [\n    %Q%key%Q% => %Q%<redacted>%Q%\n],\n%Q%cache%Q% => [%Q%key%Q% => %Q%prefix%Q%],"},
    {"PHP list and number", "%Q%api_keys%Q% => [%Q%%S%%Q%, %Q%%S%%Q%],\n%Q%pin%Q% => 5, %Q%password%Q% => %Q%%S%%Q%",
     "%Q%api_keys%Q% => [<redacted>],\n%Q%pin%Q% => 5, %Q%password%Q% => %Q%<redacted>%Q%"},
    {"Ruby and Perl pairs", "{ :password => %Q%%S%%Q%, :host => %Q%db%Q% }\nmy %db = (user => %Q%app%Q%, password => %Q%%S%%Q%);",
     "{ :password => %Q%<redacted>%Q%, :host => %Q%db%Q% }\nmy %db = (user => %Q%app%Q%, password => %Q%<redacted>%Q%);"},
    {"WordPress salts",
     "define( %Q%AUTH_SALT%Q%, %Q%%S%%Q% );\ndefine( %Q%SECURE_AUTH_SALT%Q%, %Q%%S%%Q% );\n"
     "define( %Q%LOGGED_IN_SALT%Q%, %Q%%S%%Q% );\ndefine( %Q%NONCE_SALT%Q%, %Q%%S%%Q% );\ndefine( %Q%WP_DEBUG%Q%, false );",
     "define( %Q%AUTH_SALT%Q%, %Q%<redacted>%Q% );\ndefine( %Q%SECURE_AUTH_SALT%Q%, %Q%<redacted>%Q% );\n"
     "define( %Q%LOGGED_IN_SALT%Q%, %Q%<redacted>%Q% );\ndefine( %Q%NONCE_SALT%Q%, %Q%<redacted>%Q% );\ndefine( %Q%WP_DEBUG%Q%, false );"},
    {"Drupal hash salt", "$settings[%Q%hash_salt%Q%] = %Q%%S%%Q%;\n$settings[%Q%salt_rounds%Q%] = 12;",
     "$settings[%Q%hash_salt%Q%] = %Q%<redacted>%Q%;\n$settings[%Q%salt_rounds%Q%] = 12;"},
    {"salts in configuration lines", "AUTH_SALT=%Q%%S%%Q%\nhash_salt: %Q%%S%%Q%\nsalt_rounds: 12",
     "AUTH_SALT=%Q%<redacted>%Q%\nhash_salt: <redacted>\nsalt_rounds: 12"},
    {"Go MySQL data source name",
     "db, err := sql.Open(%Q%mysql%Q%, %Q%app:%S%@tcp(127.0.0.1:3306)/main?parseTime=true%Q%)",
     "db, err := sql.Open(%Q%mysql%Q%, %Q%app:<redacted>@tcp(127.0.0.1:3306)/main?parseTime=true%Q%)"},
    {"Go data source name over a socket", "MYSQL_SOURCE=app:%S%@unix(/var/run/mysqld/mysqld.sock)/main",
     "MYSQL_SOURCE=app:<redacted>@unix(/var/run/mysqld/mysqld.sock)/main"},
    {"reqwest basic_auth", "let res = client.get(url).basic_auth(%Q%app%Q%, Some(%Q%%S%%Q%)).send().await?;",
     "let res = client.get(url).basic_auth(%Q%<redacted>%Q%, Some(%Q%<redacted>%Q%)).send().await?;"},
    {"reqwest bearer_auth", "client\n    .post(url)\n    .bearer_auth(%Q%%S%%Q%)\n    .json(&body)",
     "client\n    .post(url)\n    .bearer_auth(%Q%<redacted>%Q%)\n    .json(&body)"},
    {"Rust unwrap_or_else", "let pw = env::var(%Q%DB_PASSWORD%Q%).unwrap_or_else(|_| %Q%%S%%Q%.to_string());",
     "let pw = env::var(%Q%DB_PASSWORD%Q%).unwrap_or_else(|_| %Q%<redacted>%Q%.to_string());"},
    {"Rust unwrap_or", "let key = std::env::var(%Q%API_KEY%Q%)\n    .unwrap_or(%Q%%S%%Q%.into());\nlet token = env::var(%Q%HOME%Q%).unwrap_or(String::from(%Q%%S%%Q%));",
     "let key = std::env::var(%Q%API_KEY%Q%)\n    .unwrap_or(%Q%<redacted>%Q%.into());\nlet token = env::var(%Q%HOME%Q%).unwrap_or(String::from(%Q%<redacted>%Q%));"},
    {"wandb login call", "import wandb\nwandb.login(relogin=True, key=%Q%%S%%Q%)\nwandb.init(project=%Q%demo%Q%)",
     "import wandb\nwandb.login(relogin=True, key=%Q%<redacted>%Q%)\nwandb.init(project=%Q%demo%Q%)", kHexKeySecrets},
    {"wandb login command", "!wandb login --relogin %S%\nwandb login %Q%%S%%Q%\nwandb login",
     "!wandb login --relogin <redacted>\nwandb login %Q%<redacted>%Q%\nwandb login", kHexKeySecrets},
    {"YAML list of mappings",
     "api_keys:\n  - name: prod\n    key: %Q%%S%%Q%\n  - name: dev\n    value: %Q%%S%%Q%\nregion: eu-west-1\n",
     "api_keys:\n  - name: prod\n    key: <redacted>\n  - name: dev\n    value: <redacted>\nregion: eu-west-1\n", kHexKeySecrets},
    {"YAML list of mappings, value first", "credentials:\n- value: %Q%%S%%Q%\n  name: ci\n  namespace: ops\n",
     "credentials:\n- value: <redacted>\n  name: ci\n  namespace: ops\n"},
    {"or after a variable", "password = password or %Q%%S%%Q%\nconnect(password)",
     "password = password or %Q%<redacted>%Q%\nconnect(password)"},
    {"nullish after a member", "const pw = opts.password ?? %Q%%S%%Q%;", "const pw = opts.password ?? %Q%<redacted>%Q%;"},
    {"fallback after a subscript", "auth = settings[%Q%api_key%Q%] || %Q%%S%%Q%;",
     "auth = settings[%Q%api_key%Q%] || %Q%<redacted>%Q%;"},
    {"elvis after a PHP member", "$config[%Q%password%Q%] = $this->password ?: %Q%%S%%Q%;",
     "$config[%Q%password%Q%] = $this->password ?: %Q%<redacted>%Q%;"},
    {"concatenation with a read's default",
     "headers = {%Q%Authorization%Q%: %Q%Bearer %Q% + os.environ.get(%Q%T%Q%, %Q%%S%%Q%)}",
     "headers = {%Q%Authorization%Q%: %Q%<redacted>%Q% + os.environ.get(%Q%T%Q%, %Q%<redacted>%Q%)}"},
    {"concatenation given to a header call", "req.headers.set(%Q%Authorization%Q%, %Q%Bearer %Q% + token or %Q%%S%%Q%)",
     "req.headers.set(%Q%Authorization%Q%, %Q%<redacted>%Q% + token or %Q%<redacted>%Q%)"},
    {"default of a nested get", "token = config.get(%Q%auth%Q%, config.get(%Q%token%Q%, %Q%%S%%Q%))",
     "token = config.get(%Q%<redacted>%Q%, config.get(%Q%<redacted>%Q%, %Q%<redacted>%Q%))"},
    {"keyword given a fallback", "client = OpenAI(api_key=key or %Q%%S%%Q%, timeout=5)",
     "client = OpenAI(api_key=key or %Q%<redacted>%Q%, timeout=5)"},
    {".env value that starts with =", "DB_PASSWORD==%S%\nPyJWT==2.8.0\nDEBUG=1", "DB_PASSWORD=<redacted>\nPyJWT==2.8.0\nDEBUG=1"},
};

TEST(CredentialRedaction, CommonShapesAreHiddenInEveryQuotingOnEveryRoad) {
  expect_shapes_hidden_in_every_quoting(kCommonShapes, {"\"", "'"});
}

// The same data as JSON and as environment lists, on every road: an entry
// whose password starts with "=" is no requirement, which compares a
// version; a list, a salt and an encryption's key under their names; a list
// of mappings under a credential's name hidden whole, as its YAML form is
// inside; an empty list shown.
const ContentRow kCommonStructuredRows[] = {
    {"environment list entries", R"({"env":["DB_PASSWORD==%S%","PyJWT==2.8.0","pyotp>=2.9","API_KEYS=[]","API_KEYS=[%S%]"]})",
     {R"(["DB_PASSWORD=<redacted>","PyJWT==2.8.0","pyotp>=2.9","API_KEYS=[]","API_KEYS=<redacted>"])"}},
    // A password that starts with "==" and a digit is no version either.
    {"entries that start with a digit", R"({"env":["DB_PASSWORD===9%S%","JWT_SECRET==2.%S%"]})",
     {R"(["DB_PASSWORD=<redacted>","JWT_SECRET=<redacted>"])"}},
    {"members", R"({"FERNET_KEYS":["%S%","%S%"],"API_KEYS":[],"crypt":{"key":"%S%"},"hash_salt":"%S%","salt_rounds":12,"NONCE_SALT":"%S%"})",
     {R"({"API_KEYS":[],"FERNET_KEYS":"<redacted>","NONCE_SALT":"<redacted>","crypt":{"key":"<redacted>"},"hash_salt":"<redacted>","salt_rounds":12})"}},
    {"list of mappings", R"({"api_keys":[{"name":"prod","key":"%S%"}],"region":"eu"})",
     {R"({"api_keys":"<redacted>","region":"eu"})"}},
};

TEST(CredentialRedaction, CommonShapesAsDataAreHiddenOnEveryRoad) { expect_rows_hidden_on_every_road(kCommonStructuredRows); }

// Ordinary data hidden by mistake before, and the neighbours of the shapes
// above, each shown byte for byte on every road: a tokenizer_config.json
// with its added_tokens_decoder and a generation's stop_tokens, as a value
// and as a file's text; an empty list in every form; the other members of a
// PHP array and reads of the environment there; salt counts; reqwest
// calls given variables and a default under no credential's name; wandb
// called without a key and named in a sentence; a Go address without a
// password; fallbacks under other names; a JavaScript arrow function's
// parameter; a YAML list of references and names.
const char* const kCommonControls[] = {
    R"({"added_tokens_decoder":{"0":{"content":"<unk>","lstrip":false,"normalized":false,"rstrip":false,"single_word":false,)"
    R"("special":true},"128009":{"content":"<|eot_id|>","lstrip":false,"normalized":false,"rstrip":false,"single_word":false,)"
    R"("special":true}},"added_tokens":[{"content":"<unk>","id":0,"special":true}],"bos_token":"<|begin_of_text|>",)"
    R"("clean_up_tokenization_spaces":true,"eos_token":"<|eot_id|>","model_input_names":["input_ids","attention_mask"],)"
    R"("model_max_length":131072,"stop_token_ids":[128001,128009],"stop_tokens":["<|eot_id|>","<|end_of_text|>"],)"
    R"("tokenizer_class":"PreTrainedTokenizerFast"})",
    R"({"tokenizer_config":"{\"added_tokens_decoder\": {\"0\": {\"content\": \"<unk>\", \"special\": true}}, \"stop_tokens\": [\"</s>\"]}",)"
    R"("py":"tokenizer.added_tokens_decoder = {}\nstop_tokens = [\"</s>\", \"<|im_end|>\"]"})",
    R"({"API_KEYS":[],"env":["API_KEYS=[]"],"py":"API_KEYS = []\nSECRET_KEY_FALLBACKS = [ ]","yaml":"api_keys: []\nflow: { api_keys: [], region: eu }\n",)"
    R"("js":"const API_KEYS = [];","php":"'api_keys' => [],","dict":"{'api_keys': []}"})",
    R"({"php":"$db['default'] = array(\n  'hostname' => 'localhost',\n  'charset' => 'utf8mb4',\n  'password' => env('DB_PASSWORD'),\n  'port' => 3306,\n);",)"
    R"("laravel":"'stripe' => ['key' => env('STRIPE_KEY'), 'secret' => env('STRIPE_SECRET')],\n'password' => $password,"})",
    R"({"salts":"salt_rounds = 12\nBCRYPT_SALT_ROUNDS=10\n$settings['salt_rounds'] = 12;","bcrypt":{"salt_rounds":12,"salt_length":16}})",
    R"({"req":["PyJWT===2.8.0","pyotp==2.1.0+cu121","pyotp>=2.9,<3","PyJWT==1.0rc1 ; python_version >= \"3.8\"","PyJWT==2.8.*",)"
    R"("PyJWT==2.0.0.post1"],"text":"PyJWT==2.8.0\npyotp>=2.9,<3\n","mysql":"root:@tcp(127.0.0.1:3306)/test"})",
    R"x({"rust":"client.get(url).bearer_auth(token).basic_auth(user, Some(pass))\nlet home = env::var(\"HOME\").unwrap_or(\"/root\".to_string());",)x"
    R"x("wandb":"wandb.login()\nwandb.login(relogin=True)\nRun wandb login to sign in.","go":"db, err := sql.Open(\"mysql\", dsn)\naddr := \"app@tcp(localhost:3306)/main\""})x",
    R"x({"fallbacks":"region = region or \"us-east-1\"\nconst mode = opts.mode ?? \"dev\";\nlevel = config.get(\"log_level\", \"INFO\")",)x"
    R"x("arrow":"passwords.filter(password => password.length > 8)","yaml":"imagePullSecrets:\n  - name: regcred\n"})x",
};

TEST(CredentialRedaction, CommonControlsStayByteForByteOnEveryRoad) { expect_shown_byte_for_byte(kCommonControls); }

const std::vector<std::string> kBasicCredentialSecrets = {"amFuZTpIeDdxUHoyTG1XOXZLYzRSdFk4Yk5mM0o=",
                                                          "amFuZTpXcTNFcjVUeTdVaTlPcDFBczNEZjVHaDc=",
                                                          "amFuZTpNbjhCdjZDeDRaYTJTZDBGZzhIajZLbDQ="};

// The last common shapes of a secret, each in double and in single quotes
// and beside its neighbours written another way: a cloud's static
// credentials constructed with or without `new` and by a class's
// constructor method (the access key's id hidden as every literal is);
// dotnet user-secrets and pulumi config set, flags before the name or after
// the value; HCL variable and output blocks, one line or several, marked
// sensitive, a heredoc; a stack's namespaced keys and their secure values;
// a YAML mapping under a credential's name, groups under it and a block
// scalar; an authorization scheme's credential under any name and
// Grafana's secureJsonData; and a typed default in Python, TypeScript and
// Kotlin.
const EverydayShape kLastShapes[] = {
    {"AWS credentials with new", "var creds = new BasicAWSCredentials(%Q%AKIAQ7ZK2M4XW9PLR3TB%Q%, %Q%%S%%Q%);",
     "var creds = new BasicAWSCredentials(%Q%<redacted>%Q%, %Q%<redacted>%Q%);"},
    {"AWS credentials without new", "provider = BasicAWSCredentials(%Q%AKIAQ7ZK2M4XW9PLR3TB%Q%, %Q%%S%%Q%)",
     "provider = BasicAWSCredentials(%Q%<redacted>%Q%, %Q%<redacted>%Q%)"},
    {"AWS credentials given to a client", "client = new AmazonS3Client(new SessionAWSCredentials(%Q%AKIAQ7ZK2M4XW9PLR3TB%Q%, %Q%%S%%Q%, t));",
     "client = new AmazonS3Client(new SessionAWSCredentials(%Q%<redacted>%Q%, %Q%<redacted>%Q%, t));"},
    {"JavaScript AWS.Credentials", "const creds = new AWS.Credentials(%Q%AKIAQ7ZK2M4XW9PLR3TB%Q%, %Q%%S%%Q%);",
     "const creds = new AWS.Credentials(%Q%<redacted>%Q%, %Q%<redacted>%Q%);"},
    {"Ruby Aws::Credentials.new", "Aws.config.update(credentials: Aws::Credentials.new(%Q%AKIAQ7ZK2M4XW9PLR3TB%Q%, %Q%%S%%Q%))",
     "Aws.config.update(credentials: Aws::Credentials.new(%Q%<redacted>%Q%, %Q%<redacted>%Q%))"},
    {"Rust Credentials::new", "let c = Credentials::new(%Q%AKIAQ7ZK2M4XW9PLR3TB%Q%, %Q%%S%%Q%, None, None, %Q%static%Q%);",
     "let c = Credentials::new(%Q%<redacted>%Q%, %Q%<redacted>%Q%, None, None, %Q%<redacted>%Q%);"},
    {"Java AwsBasicCredentials.create", "var c = AwsBasicCredentials.create(%Q%AKIAQ7ZK2M4XW9PLR3TB%Q%, %Q%%S%%Q%);",
     "var c = AwsBasicCredentials.create(%Q%<redacted>%Q%, %Q%<redacted>%Q%);"},
    {"Go static credentials", "sess := credentials.NewStaticCredentials(%Q%AKIAQ7ZK2M4XW9PLR3TB%Q%, %Q%%S%%Q%, %Q%%Q%)",
     "sess := credentials.NewStaticCredentials(%Q%<redacted>%Q%, %Q%<redacted>%Q%, %Q%%Q%)"},
    {"dotnet user-secrets", "dotnet user-secrets set %Q%Authentication:Google:ClientSecret%Q% %Q%%S%%Q% --project src/App",
     "dotnet user-secrets set %Q%Authentication:Google:ClientSecret%Q% %Q%<redacted>%Q% --project src/App"},
    {"dotnet user-secrets after its flags", "dotnet user-secrets set --project src/App %Q%Movies:ServiceApiKey%Q% %Q%%S%%Q%",
     "dotnet user-secrets set --project src/App %Q%Movies:ServiceApiKey%Q% %Q%<redacted>%Q%"},
    {"pulumi config set --secret", "pulumi config set --secret dbPassword %Q%%S%%Q%\npulumi config set acme:apiToken %Q%%S%%Q% --secret",
     "pulumi config set --secret dbPassword %Q%<redacted>%Q%\npulumi config set acme:apiToken %Q%<redacted>%Q% --secret"},
    {"Terraform variable default",
     "variable %Q%db_password%Q% {\n  type      = string\n  default   = %Q%%S%%Q%\n  description = %Q%The database password%Q%\n}\n",
     "variable %Q%db_password%Q% {\n  type      = string\n  default   = %Q%<redacted>%Q%\n  description = %Q%The database password%Q%\n}\n"},
    {"Terraform one-line variable", "variable %Q%api_token%Q% { default = %Q%%S%%Q% }\nvariable %Q%region%Q% { default = %Q%eu%Q% }",
     "variable %Q%api_token%Q% { default = %Q%<redacted>%Q% }\nvariable %Q%region%Q% { default = %Q%eu%Q% }"},
    {"Terraform sensitive variable",
     "variable %Q%settings%Q% {\n  sensitive = true\n  default = { endpoint = %Q%%S%%Q% }\n}\n",
     "variable %Q%settings%Q% {\n  sensitive = true\n  default = {<redacted>}\n}\n"},
    {"Terraform heredoc and output",
     "variable db_password {\n  default = <<-EOT\n    %S%\n  EOT\n}\noutput %Q%api_token%Q% {\n  value = %Q%%S%%Q%\n}\n",
     "variable db_password {\n  default = <<-EOT\n    <redacted>\n  EOT\n}\noutput %Q%api_token%Q% {\n  value = %Q%<redacted>%Q%\n}\n"},
    {"Pulumi stack config", "config:\n  acme:apiToken: %Q%%S%%Q%\n  aws:region: us-east-1\n  acme:dbPassword:\n    secure: %Q%v1:%S%%Q%\n",
     "config:\n  acme:apiToken: <redacted>\n  aws:region: us-east-1\n  acme:dbPassword:\n    secure: <redacted>\n"},
    {"YAML mapping under a credential name", "api_keys:\n  openai: %Q%%S%%Q%\n  anthropic: %Q%%S%%Q%\nregion: eu-west-1\n",
     "api_keys:\n  openai: <redacted>\n  anthropic: <redacted>\nregion: eu-west-1\n"},
    {"YAML groups under a credential name",
     "credentials:\n  prod:\n    user: app\n    password: %Q%%S%%Q%\n    key: %Q%%S%%Q%\n  name: ci\n",
     "credentials:\n  prod:\n    user: app\n    password: <redacted>\n    key: <redacted>\n  name: ci\n"},
    {"YAML block scalar under a credential name", "api_keys:\n  openai: >-\n    %S%\n    %S%\nport: 5432\nsecret: |\n  %S%\n",
     "api_keys:\n  openai: >-\n    <redacted>\n    <redacted>\nport: 5432\nsecret: <redacted>\n  <redacted>\n"},
    {"Grafana secure settings",
     "jsonData:\n  httpHeaderName1: X-Api-Key\nsecureJsonData:\n  httpHeaderValue1: %Q%%S%%Q%\n  basicAuthPassword: %Q%%S%%Q%\n",
     "jsonData:\n  httpHeaderName1: X-Api-Key\nsecureJsonData:\n  httpHeaderValue1: <redacted>\n  basicAuthPassword: <redacted>\n"},
    {"bearer credential under any name", "headers:\n  X-Upstream: %Q%Bearer %S%%Q%\n{%Q%httpHeaderValue1%Q%: %Q%bearer %S%%Q%}",
     "headers:\n  X-Upstream: %Q%Bearer <redacted>%Q%\n{%Q%httpHeaderValue1%Q%: %Q%bearer <redacted>%Q%}"},
    {"basic credential under any name", "curl -H %Q%X-Upstream: Basic %S%%Q% https://example.com",
     "curl -H %Q%X-Upstream: Basic <redacted>%Q% https://example.com", kBasicCredentialSecrets},
    {"typed default", "def connect(host, password: str = %Q%%S%%Q%, port: int = 5432):",
     "def connect(host, password: str = %Q%<redacted>%Q%, port: int = 5432):"},
    {"typed defaults over lines", "def f(\n    password: str = None,\n    api_key: Optional[str] = %Q%%S%%Q%,\n):",
     "def f(\n    password: str = None,\n    api_key: Optional[str] = %Q%<redacted>%Q%,\n):"},
    {"typed settings fields", "class Settings(BaseSettings):\n    api_key: str | None = %Q%%S%%Q%\n    debug: bool = False\n",
     "class Settings(BaseSettings):\n    api_key: str | None = %Q%<redacted>%Q%\n    debug: bool = False\n"},
    {"TypeScript and Kotlin typed defaults", "function f(password: string = %Q%%S%%Q%) {}\nval apiKey: String? = %Q%%S%%Q%",
     "function f(password: string = %Q%<redacted>%Q%) {}\nval apiKey: String? = %Q%<redacted>%Q%"},
};

TEST(CredentialRedaction, LastShapesAreHiddenInEveryQuotingOnEveryRoad) {
  expect_shapes_hidden_in_every_quoting(kLastShapes, {"\"", "'"});
}

// The same shapes as data, and written unquoted, on every road: the JSON
// forms of a stack's config, a Terraform variable, a mapping under a
// credential's name and Grafana's secure settings are hidden as their text
// forms are.
const ContentRow kLastStructuredRows[] = {
    {"JSON forms",
     R"({"config":{"acme:apiToken":"%S%","aws:region":"eu"},"variable":{"db_password":{"default":"%S%"}},)"
     R"("api_keys":{"openai":"%S%"},"secureJsonData":{"httpHeaderValue1":"%S%"},"jsonData":{"httpHeaderName1":"X-Api-Key"}})",
     {R"("config":{"acme:apiToken":"<redacted>","aws:region":"eu"})", R"("variable":{"db_password":"<redacted>"})",
      R"("api_keys":"<redacted>")", R"("secureJsonData":"<redacted>")", R"("jsonData":{"httpHeaderName1":"X-Api-Key"})"}},
    {"unquoted text forms",
     R"({"dotnet":"dotnet user-secrets set Authentication:Google:ClientSecret %S%","yaml":"api_keys:\n  openai: %S%\n",)"
     R"("grafana":"secureJsonData:\n  httpHeaderValue1: Bearer %S%\n","tf":"variable db_password {\n  default = %S%\n}"})",
     {R"("dotnet user-secrets set Authentication:Google:ClientSecret <redacted>")", R"("api_keys:\n  openai: <redacted>\n")",
      R"("secureJsonData:\n  httpHeaderValue1: <redacted>\n")"}},
};

TEST(CredentialRedaction, LastShapesAsDataAreHiddenOnEveryRoad) { expect_rows_hidden_on_every_road(kLastStructuredRows); }

// The neighbours of the shapes above that hold no secret, and ordinary
// values that were hidden, each shown byte for byte on every road: a typed
// default of None, a variable of another name, a null default and an output
// given an expression, a user secret of another name, constructors given
// variables; Django's default password validators, hashers and cookie
// settings; Whisper's suppressed tokens; GitHub Actions' id-token
// permission; format templates of a connection (Go's Sprintf, Python's %
// and f-strings, JavaScript's template literals, Rust's format!), under a
// credential's name too; Laravel's default password brokers; and an
// authorization scheme with a placeholder or a word.
const char* const kLastControls[] = {
    R"x({"py":"def f(password: str = None):\n    pass\ndef g(password=None, token: Optional[str] = None): ...",)x"
    R"x("tf":"variable \"db_user\" {\n  default = \"app\"\n}\nvariable \"db_password\" {\n  type = string\n  default = null\n}\n",)x"
    R"x("out":"output \"db_password\" {\n  value     = aws_db_instance.main.password\n  sensitive = true\n}\n",)x"
    R"x("dotnet":"dotnet user-secrets set \"Logging:LogLevel:Default\" \"Debug\"",)x"
    R"x("aws":"client = new AmazonS3Client(new BasicAWSCredentials(accessKey, secretKey));\nAws::Credentials.new(key_id, secret)",)x"
    R"x("yaml":"api_keys:\n  openai: ${OPENAI_API_KEY}\npasswords:\n  - name: db\n    key: password\n"})x",
    R"x({"django":"AUTH_PASSWORD_VALIDATORS = [\n    {\n        'NAME': 'django.contrib.auth.password_validation.UserAttributeSimilarityValidator',\n    },\n)x"
    R"x(    {\n        'NAME': 'django.contrib.auth.password_validation.MinimumLengthValidator',\n    },\n]\n)x"
    R"x(PASSWORD_HASHERS = [\n    \"django.contrib.auth.hashers.PBKDF2PasswordHasher\",\n    \"django.contrib.auth.hashers.Argon2PasswordHasher\",\n]\n)x"
    R"x(SESSION_COOKIE_AGE = 1209600\nSESSION_COOKIE_NAME = 'sessionid'\nSESSION_COOKIE_SECURE = True\nSESSION_COOKIE_HTTPONLY = True\n)x"
    R"x(SESSION_COOKIE_SAMESITE = 'Lax'\nSESSION_COOKIE_DOMAIN = None\nSESSION_COOKIE_PATH = '/'\nCSRF_COOKIE_NAME = 'csrftoken'\n"})x",
    R"({"SESSION_COOKIE_AGE":1209600,"SESSION_COOKIE_NAME":"sessionid","SESSION_COOKIE_SECURE":true,"SESSION_COOKIE_SAMESITE":"Lax",)"
    R"("AUTH_PASSWORD_VALIDATORS":[{"NAME":"django.contrib.auth.password_validation.MinimumLengthValidator","OPTIONS":{"min_length":9}}]})",
    R"({"generation_config":{"suppress_tokens":[1,2,7,8,9,10,14],"begin_suppress_tokens":[220,50257],"no_timestamps_token_id":50363},)"
    R"("text":"model.generate(input_features, suppress_tokens=[1, 2, 7])\ngeneration_config.begin_suppress_tokens = [220, 50257]"})",
    R"({"workflow":"permissions:\n  id-token: write\n  contents: read\njobs:\n  deploy:\n    permissions: { id-token: write, packages: none }\n",)"
    R"("permissions":{"id-token":"write","contents":"read"},"json":"{\"permissions\": {\"id-token\": \"read\"}}"})",
    R"x({"go":"dsn := fmt.Sprintf(\"%s:%s@tcp(%s:%d)/%s?parseTime=true\", user, password, host, port, name)\n)x"
    R"x(url := fmt.Sprintf(\"postgres://%s:%s@%s:%d/%s?sslmode=disable\", user, password, host, port, name)\n)x"
    R"x(conn := fmt.Sprintf(\"host=%s port=%d user=%s password=%s dbname=%s\", host, port, user, password, name)",)x"
    R"x("py":"DATABASE_URL = f\"postgresql://{DB_USER}:{DB_PASSWORD}@{DB_HOST}:5432/{DB_NAME}\"\n)x"
    R"x(DSN = \"postgresql://%s:%s@%s/%s\" % (user, password, host, name)\nuri = \"mysql://{}:{}@{}/{}\".format(u, p, h, d)",)x"
    R"x("js":"const url = `postgres://${user}:${password}@${host}/db`;","rust":"let url = format!(\"postgres://{}:{}@{}/{}\", user, pw, host, db);"})x",
    R"x({"laravel":"    'passwords' => [\n        'users' => [\n            'provider' => 'users',\n)x"
    R"x(            'table' => env('AUTH_PASSWORD_RESET_TOKEN_TABLE', 'password_reset_tokens'),\n            'expire' => 60,\n)x"
    R"x(            'throttle' => 60,\n        ],\n    ],\n\n    'password_timeout' => env('AUTH_PASSWORD_TIMEOUT', 10800),\n",)x"
    R"x("laravel10":"'passwords' => [\n    'users' => [\n        'provider' => 'users',\n        'table' => 'password_reset_tokens',\n        'expire' => 60,\n        'throttle' => 60,\n    ],\n],"})x",
    R"({"docs":"Send a Bearer token, written Bearer %s or Bearer ${TOKEN}; Basic auth is off; Basic dGVzdA== decodes to test",)"
    R"("grafana":{"jsonData":{"httpHeaderName1":"Authorization"},"secureJsonFields":{"httpHeaderValue1":"set"}}})",
};

TEST(CredentialRedaction, LastControlsStayByteForByteOnEveryRoad) { expect_shown_byte_for_byte(kLastControls); }

// Values under a credential's name that hold "=" where YAML, `.properties`
// and environment lines write them, each hidden whole whatever stands before
// the "=" (a base64 value's head reads as a class's name), a flow mapping's
// "," kept; and beside them a property list's key and string, and Bundler's
// and npm's registry logins.
const EverydayShape kPaddedAndBuildShapes[] = {
    {"Kubernetes Secret data",
     "apiVersion: v1\nkind: Secret\ntype: Opaque\ndata:\n  username: YWRtaW4=\n  password: %Q%%S%=%Q%\n  token: %Q%%S%==%Q%\n",
     "apiVersion: v1\nkind: Secret\ntype: Opaque\ndata:\n  username: YWRtaW4=\n  password: <redacted>\n  token: <redacted>\n"},
    {"Airflow Fernet key in a compose environment",
     "environment:\n  AIRFLOW__CORE__FERNET_KEY: %Q%%S%=%Q%\n  AIRFLOW__CORE__EXECUTOR: LocalExecutor\n",
     "environment:\n  AIRFLOW__CORE__FERNET_KEY: <redacted>\n  AIRFLOW__CORE__EXECUTOR: LocalExecutor\n"},
    {"properties with colons", "spring.datasource.username: app\nspring.datasource.password: %Q%%S%=%Q%\nserver.port: 8080",
     "spring.datasource.username: app\nspring.datasource.password: <redacted>\nserver.port: 8080"},
    {"properties with spaces", "spring.datasource.password : %S%=\nspring.mail.password = %S%=\nserver.port = 8080\n"
     "spring.rabbitmq.password   %Q%%S%=%Q%\nserver.address 0.0.0.0",
     "spring.datasource.password : <redacted>\nspring.mail.password = <redacted>\nserver.port = 8080\n"
     "spring.rabbitmq.password   <redacted>\nserver.address 0.0.0.0"},
    {"value holding an equals sign", "db:\n  password: %Q%%S%=%S%%Q%\n  host: db.internal\n  secret : %Q%%S%=%Q%\n",
     "db:\n  password: <redacted>\n  host: db.internal\n  secret : <redacted>\n"},
    {"equals sign in a parameter list", "connect(password: %S%=%S%)\nretry(3)",
     "connect(password: <redacted>)\nretry(3)"},
    {"flow mapping", "auth: { password: %S%=, user: app }\nnext: { token: %S%==, region: eu }\nlast: { secret: =%S%, user: app }",
     "auth: { password: <redacted>, user: app }\nnext: { token: <redacted>, region: eu }\nlast: { secret: <redacted>, user: app }"},
    {"compose environment list", "environment:\n  - POSTGRES_PASSWORD=%S%=\n  - API_TOKEN==%S%\n  - POSTGRES_USER=app\n",
     "environment:\n  - POSTGRES_PASSWORD=<redacted>\n  - API_TOKEN=<redacted>\n  - POSTGRES_USER=app\n"},
    {"env file", "DB_PASSWORD=%Q%%S%=%Q%\nexport API_TOKEN=%Q%%S%==%Q%\nLANG=C.UTF-8",
     "DB_PASSWORD=%Q%<redacted>%Q%\nexport API_TOKEN=%Q%<redacted>%Q%\nLANG=C.UTF-8"},
    {"property list", "<dict>\n  <key>CLIENT_ID</key>\n  <string>app-123</string>\n  <key>CLIENT_SECRET</key>\n  <string>%S%</string>\n</dict>",
     "<dict>\n  <key>CLIENT_ID</key>\n  <string>app-123</string>\n  <key>CLIENT_SECRET</key>\n  <string><redacted></string>\n</dict>"},
    {"Bundler registry login",
     "BUNDLE_GEMS__CONTRIBSYS__COM=%Q%user:%S%%Q%\nBUNDLE_PATH=vendor/bundle\n---\nBUNDLE_RUBYGEMS__PKG__GITHUB__COM: %Q%ci:%S%%Q%\n",
     "BUNDLE_GEMS__CONTRIBSYS__COM=%Q%<redacted>%Q%\nBUNDLE_PATH=vendor/bundle\n---\nBUNDLE_RUBYGEMS__PKG__GITHUB__COM: <redacted>\n"},
    {"npmrc auth", "registry=https://registry.npmjs.org/\n//npm.example.com/:_auth=%S%==\n_auth=%Q%%S%=%Q%\nalways-auth=true",
     "registry=https://registry.npmjs.org/\n//npm.example.com/:_auth=<redacted>\n_auth=%Q%<redacted>%Q%\nalways-auth=true"},
};

TEST(CredentialRedaction, PaddedAndBuildShapesAreHiddenInEveryQuotingOnEveryRoad) {
  expect_shapes_hidden_in_every_quoting(kPaddedAndBuildShapes, {"\"", "'", ""});
}

// The shapes of code among them, whose literals are quoted: a typed default
// joined to its value in one word, hidden with its type; a credential's
// constructor given inside another call; and Groovy's method form.
const EverydayShape kBuildCodeShapes[] = {
    {"typed defaults joined to their values", "def f(password: str=%Q%%S%%Q%, port: int=5432):\nval apiKey: String?=%Q%%S%%Q%",
     "def f(password: <redacted>, port: int=5432):\nval apiKey: <redacted>"},
    {"credential constructed inside another call",
     "var client = new SecretClient(new Uri(%Q%https://kv.vault.azure.net/%Q%), new ClientSecretCredential(%Q%tenant%Q%, "
     "%Q%client%Q%, %Q%%S%%Q%));",
     "var client = new SecretClient(new Uri(%Q%https://kv.vault.azure.net/%Q%), new ClientSecretCredential(%Q%<redacted>%Q%, "
     "%Q%<redacted>%Q%, %Q%<redacted>%Q%));"},
    {"Groovy signing config and repository credentials",
     "signingConfigs {\n    release {\n        storeFile file(%Q%release.jks%Q%)\n        storePassword %Q%%S%%Q%\n"
     "        keyAlias %Q%upload%Q%\n        keyPassword %Q%%S%%Q%  // the key's\n    }\n}\n"
     "credentials {\n    username %Q%ci%Q%\n    password %Q%%S%%Q%\n}\nsetPassword(%Q%%S%%Q%);",
     "signingConfigs {\n    release {\n        storeFile file(%Q%release.jks%Q%)\n        storePassword %Q%<redacted>%Q%\n"
     "        keyAlias %Q%upload%Q%\n        keyPassword %Q%<redacted>%Q%  // the key's\n    }\n}\n"
     "credentials {\n    username %Q%ci%Q%\n    password %Q%<redacted>%Q%\n}\nsetPassword(%Q%<redacted>%Q%);"},
};

TEST(CredentialRedaction, BuildCodeShapesAreHiddenInEveryQuotingOnEveryRoad) {
  expect_shapes_hidden_in_every_quoting(kBuildCodeShapes, {"\"", "'"});
}

// The same shapes as data: a Kubernetes Secret written as JSON, an
// environment's members and a NAME=VALUE list.
const ContentRow kPaddedStructuredRows[] = {
    {"JSON forms",
     R"({"kind":"Secret","data":{"password":"%S%=","username":"YWRtaW4="},"env":["AIRFLOW__CORE__FERNET_KEY=%S%=","LANG=C"],)"
     R"("BUNDLE_GEMS__CONTRIBSYS__COM":"user:%S%","npmrc":{"_auth":"%S%=="}})",
     {R"("data":{"password":"<redacted>","username":"YWRtaW4="})", R"("env":["AIRFLOW__CORE__FERNET_KEY=<redacted>","LANG=C"])",
      R"("BUNDLE_GEMS__CONTRIBSYS__COM":"<redacted>")", R"("npmrc":{"_auth":"<redacted>"})"}},
};

TEST(CredentialRedaction, PaddedShapesAsDataAreHiddenOnEveryRoad) { expect_rows_hidden_on_every_road(kPaddedStructuredRows); }

// The neighbours of the shapes above that hold no secret, each shown byte
// for byte on every road: a credential constructed with no literal given it;
// a compose file's top-level secrets, which say where each is kept, as YAML
// and as JSON; typed defaults where code declares them; Groovy's settings
// that read the environment or name no credential; a property list's other
// keys; Bundler's settings that name no host; npm's other settings; base64
// under ordinary names.
const char* const kPaddedAndBuildControls[] = {
    R"x({"azure":"const credential = new DefaultAzureCredential();\nconst client = new SecretClient(vaultUrl, credential);",)x"
    R"x("cs":"var credential = new DefaultAzureCredential(new DefaultAzureCredentialOptions { TenantId = tenantId });"})x",
    R"x({"compose":"services:\n  db:\n    image: postgres:16\n    environment:\n      POSTGRES_PASSWORD_FILE: /run/secrets/db_password\n)x"
    R"x(secrets:\n  db_password:\n    file: ./secrets/db.txt\n  api_key:\n    external: true\n  oauth_token:\n    environment: OAUTH_TOKEN\n",)x"
    R"x("json":{"secrets":{"db_password":{"file":"./secrets/db.txt"},"api_key":{"external":true,"name":"prod_api_key"}}}})x",
    R"x({"py":"class Settings(BaseSettings):\n    api_key: str | None = None\n    password: SecretStr = None\n",)x"
    R"x("kt":"val apiKey: String? = null\nprivate readonly token: string = process.env.TOKEN"})x",
    R"x({"gradle":"signingConfigs {\n    release {\n        storeFile file(\"release.jks\")\n        storePassword System.getenv(\"STORE_PASSWORD\")\n)x"
    R"x(        keyAlias \"upload\"\n        keyPassword \"${keyPass}\"\n    }\n}"})x",
    R"x({"plist":"<dict>\n  <key>CLIENT_ID</key>\n  <string>app-123</string>\n  <key>CFBundleName</key>\n  <string>App</string>\n</dict>"})x",
    R"x({"bundler":"BUNDLE_PATH=vendor/bundle\nBUNDLE_BUILD__NOKOGIRI=--use-system-libraries\nBUNDLE_JOBS=4\n)x"
    R"x(BUNDLE_MIRROR__RUBYGEMS__ORG=https://mirror.example.com","BUNDLE_LOCAL__RACK":"/src/rack"})x",
    R"x({"npmrc":"registry=https://registry.npmjs.org/\n@acme:registry=https://npm.example.com/\nalways-auth=true\nstrict-ssl=false"})x",
    R"x({"configmap":"kind: ConfigMap\ndata:\n  banner: SGVsbG8=\n  settings.json: e30=\n","flow":"{ user: app, region: eu-west-1 }",)x"
    R"x("properties":"spring.datasource.username app\nspring.datasource.password ${DB_PASSWORD}\napp.password is required"})x",
};

TEST(CredentialRedaction, PaddedAndBuildControlsStayByteForByteOnEveryRoad) {
  expect_shown_byte_for_byte(kPaddedAndBuildControls);
}

// Random passwords written base64 in a Kubernetes Secret's data, and random
// Fernet keys in an Airflow environment line: every one is hidden whole,
// whatever its encoding begins with, the text around it shown as written.
TEST(CredentialRedaction, Base64PasswordsInSecretDataAreHiddenWhole) {
  static constexpr std::string_view kPasswordCharacters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*()-_=+";
  static constexpr std::string_view kUrlSafeBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::mt19937 random(57);
  constexpr int kPasswords = 400;
  constexpr int kPerRequest = 50;
  int shown = 0;
  for (int first = 0; first < kPasswords; first += kPerRequest) {
    std::vector<std::string> texts;
    std::vector<std::string> hidden;
    json::Object environment;
    for (int index = 0; index < kPerRequest; ++index) {
      std::string password;
      const std::size_t length = 8 + random() % 17;
      while (password.size() < length) password += kPasswordCharacters[random() % kPasswordCharacters.size()];
      std::string fernet;
      while (fernet.size() < 43) fernet += kUrlSafeBase64[random() % kUrlSafeBase64.size()];
      fernet += '=';
      const std::string head = "apiVersion: v1\nkind: Secret\ntype: Opaque\ndata:\n  username: YWRtaW4=\n  password: ";
      const std::string middle = "\n---\nenvironment:\n  AIRFLOW__CORE__FERNET_KEY: ";
      const std::string tail = "\n  AIRFLOW__CORE__LOAD_EXAMPLES: 'false'\n";
      texts.push_back(head + base64(password) + middle + fernet + tail);
      hidden.push_back(head + "<redacted>" + middle + "<redacted>" + tail);
      environment.insert_or_assign(json::String("s" + std::to_string(1000 + index)), json::Value(texts.back()));
    }
    const std::string request =
        kernel_request("E", "ASSEMBLE_PROVENANCE", R"("environment":)" + json::to_compact(json::Value(environment)));
    const json::Value answer = json::parse(run_kernel(request.c_str()).response);
    const json::Object& metadata = answer.get("result")->get("graph")->get("nodes")->as_array()[0].get("metadata")->as_object();
    for (int index = 0; index < kPerRequest; ++index) {
      const std::string& result = metadata.find("s" + std::to_string(1000 + index))->as_string();
      if (result != hidden[static_cast<std::size_t>(index)]) ++shown;
      EXPECT_EQ(result, hidden[static_cast<std::size_t>(index)]) << texts[static_cast<std::size_t>(index)];
    }
  }
  EXPECT_EQ(shown, 0);
}

// A one-line YAML flow mapping of 8,000 credentials in an environment's
// string: every value is hidden, every name and the punctuation between
// them shown. Every road shares the one redaction walk the tests above
// follow down each road, so this large text takes one road; its time is
// measured in bench/.
TEST(CredentialRedaction, OneLineFlowMappingHidesEveryValue) {
  std::string mapping = "{ ";
  std::string shown = "{ ";
  for (int index = 0; index < 8000; ++index) {
    const std::string name = (index == 0 ? "" : ", ") + std::string("TOKEN_") + std::to_string(index) + ": ";
    mapping += name + "v" + std::to_string(index) + "q";
    shown += name + "<redacted>";
  }
  mapping += " }";
  shown += " }";
  const std::string environment = R"({"DEPLOY_ENV":)" + json::quote(mapping) + "}";
  EXPECT_TRUE(holds(content_answer(kEnvironmentRoads[0], environment, "", ""), json::quote(shown)));
}

// A JSON text held in a string that repeats a member at every level, around
// a large array, with a password beside the array at the bottom: every road
// answers, the password hidden, however many levels the repeats nest.
TEST(CredentialRedaction, NestedRepeatedMembersAreReadOnceAndHideTheirSecret) {
  std::string zeros = "[0";
  for (int index = 0; index < 20000; ++index) zeros += ",0";
  zeros += "]";
  std::string text = R"({"password":"%S%","x":)" + zeros + "}";
  for (int level = 0; level < 100; ++level) text = R"({"a":)" + text + R"(,"a":0})";
  const std::string environment = R"({"v":)" + json::quote(text) + "}";
  for (const Placement& road : kEnvironmentRoads) {
    const std::string answer = content_answer(road, environment, kContentSecrets[0], kContentSecrets[1]);
    ASSERT_FALSE(answer.empty()) << road.label;
    for (const std::string& secret : {kContentSecrets[0], kContentSecrets[1]}) {
      for (const std::string& spelling : spellings_of(secret)) EXPECT_FALSE(holds(answer, spelling)) << road.label;
    }
    EXPECT_TRUE(holds(answer, R"("v":"{\"a\":0}")")) << road.label << "\n" << answer.substr(0, 2000);
  }
}

// A text that opens as JSON and nests past the depth policy before it could
// be read is hidden whole on every road; one within it is read inside.
TEST(CredentialRedaction, JsonTooDeepToReadIsHiddenWholeOnEveryRoad) {
  std::string opens;
  std::string closes;
  for (int level = 0; level < 128; ++level) {
    opens += R"({"a":)";
    closes += "}";
  }
  const std::string deep = opens + R"({"password":"%S%"})" + closes;
  const std::string environment = R"({"deep":)" + json::quote(deep) + R"(,"plain":"{\"a\":{\"b\":1}}"})";
  for (const Placement& road : kEnvironmentRoads) {
    const std::string answer = content_answer(road, environment, kContentSecrets[0], kContentSecrets[1]);
    for (const std::string& secret : {kContentSecrets[0], kContentSecrets[1]}) {
      for (const std::string& spelling : spellings_of(secret)) EXPECT_FALSE(holds(answer, spelling)) << road.label;
    }
    EXPECT_TRUE(holds(answer, R"("deep":"<redacted>")")) << road.label << "\n" << answer;
    EXPECT_TRUE(holds(answer, R"("plain":"{\"a\":{\"b\":1}}")")) << road.label << "\n" << answer;
  }
}

// Random passwords of letters, digits and "; & \" ' { } \\ %", each written
// in one quoting of a common text: every one is hidden whole, the text
// around it shown as written. An unquoted dotenv value does not open with a
// quote or "{", which would open a quoted or braced one. Where shell and
// libpq read "\'" in single quotes apart, the value may be hidden to the end
// of the text, never less than whole.
TEST(CredentialRedaction, PasswordsOfEveryCharacterAreHiddenWholeInEveryQuoting) {
  const auto escaped = [](const std::string& password, char quote) {
    std::string text;
    for (const char c : password) {
      if (c == '\\' || c == quote) text += '\\';
      text += c;
    }
    return text;
  };
  const auto shell_single = [](const std::string& password) { return replace_all(password, "'", R"('\'')"); };
  const auto odbc = [](const std::string& password) { return replace_all(password, "}", "}}"); };
  struct Quoting {
    const char* label;
    std::string before;
    std::string after;
    std::function<std::string(const std::string&)> write;
    bool exact = true;
  };
  const Quoting quotings[] = {
      {"dotenv", "DB_PASSWORD=", "\nOTHER=1", [](const std::string& p) { return p; }},
      {"shell double quotes", "export API_TOKEN=\"", "\" && make", [&](const std::string& p) { return escaped(p, '"'); }},
      {"shell single quotes", "export API_TOKEN='", "' && make", shell_single, false},
      {"libpq", "host=db password='", "' dbname=main", [&](const std::string& p) { return escaped(p, '\''); }},
      {"ODBC braces", "Server=db;Uid=app;Pwd={", "};Encrypt=yes", odbc},
      {"JSON in a log line", "INFO {\"password\": \"", "\", \"user\": \"app\"}",
       [&](const std::string& p) { return escaped(p, '"'); }},
      {"Python dict", "config: {'password': '", "', 'user': 'app'}", [&](const std::string& p) { return escaped(p, '\''); }},
      {"query string", "https://h.example/x?user=app&password=", "&db=main",
       [](const std::string& p) { return percent_encoded(p, false); }},
      {"JAAS configuration", "PlainLoginModule required username=\"app\" password=\"", "\";",
       [&](const std::string& p) { return escaped(p, '"'); }},
  };
  static constexpr std::string_view kCharacters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789;&\"'{}\\%;&\"'{}\\%;&\"'{}\\%";
  std::mt19937 random(92);
  constexpr int kPerQuoting = 120;
  constexpr int kPerRequest = 40;
  for (const Quoting& quoting : quotings) {
    for (int first = 0; first < kPerQuoting; first += kPerRequest) {
      std::vector<std::string> texts;
      json::Object environment;
      for (int index = 0; index < kPerRequest; ++index) {
        std::string password;
        const std::size_t length = 14 + random() % 11;
        while (password.size() < length) password += kCharacters[random() % kCharacters.size()];
        if (quoting.before.ends_with('=') && std::string_view("\"'{").find(password[0]) != std::string_view::npos) {
          password[0] = 'a';
        }
        texts.push_back(quoting.before + quoting.write(password) + quoting.after);
        environment.insert_or_assign(json::String("t" + std::to_string(1000 + index)), json::Value(texts.back()));
      }
      const std::string request =
          kernel_request("E", "ASSEMBLE_PROVENANCE", R"("environment":)" + json::to_compact(json::Value(environment)));
      const json::Value answer = json::parse(run_kernel(request.c_str()).response);
      const json::Object& metadata = answer.get("result")->get("graph")->get("nodes")->as_array()[0].get("metadata")->as_object();
      for (int index = 0; index < kPerRequest; ++index) {
        const std::string& text = texts[static_cast<std::size_t>(index)];
        const std::string& result = metadata.find("t" + std::to_string(1000 + index))->as_string();
        const std::string hidden = quoting.before + "<redacted>";
        if (quoting.exact) {
          EXPECT_EQ(result, hidden + quoting.after) << quoting.label << ": " << text;
        } else {
          EXPECT_TRUE(result.starts_with(hidden) && quoting.after.ends_with(result.substr(std::min(hidden.size(), result.size()))))
              << quoting.label << ": " << text << " shows " << result;
        }
      }
    }
  }
}

// RESOLVE_CONFIGURATION's answer for a sensitive parameter, assembled into a
// provenance graph or a project bundle, shows what it showed: every record is
// found there whole, its source, location, reason and status included.
TEST(CredentialRedaction, AssembledResolutionKeepsWhatItShowed) {
  const std::string parameters =
      R"("parameters":[{"name":"db","source":"CONFIG_FILE","value":"%S%","sensitive":true,)"
      R"("source_location":{"file":"conf.yaml","line":3}},{"name":"db","source":"CLI_ARGUMENT","value":"%S%",)"
      R"("source_location":"argv[2]"},{"name":"DB_PASSWORD","source":"DEFAULT_ARGUMENT","value":"%S%"}])";
  const std::string resolved = json::to_compact(*json::parse(
      run_kernel(kernel_request("E", "RESOLVE_CONFIGURATION", replace_all(parameters, "%S%", kContentSecrets[0])).c_str())
          .response)
                                                         .get("result"));
  EXPECT_TRUE(holds(resolved, R"("reason":"OVERRIDDEN_BY:CLI_ARGUMENT","selected":false,"source":"CONFIG_FILE",)"
                              R"("source_location":{"file":"conf.yaml","line":3},"value":"<redacted>")"))
      << resolved;
  const Placement roads[] = {
      {"provenance", "E", "ASSEMBLE_PROVENANCE", R"("configuration_resolution":FIRST)"},
      {"project bundle", "F", "PROJECT_AUDIT_BUNDLE", R"("project":{"provenance":{"configuration_resolution":FIRST}})"},
  };
  const json::Value records = json::parse(resolved);
  for (const Placement& road : roads) {
    const std::string answer = content_answer(road, resolved, "", "");
    for (const json::Value& record : records.as_array()) {
      EXPECT_TRUE(holds(answer, json::to_compact(record))) << road.label << ": " << json::to_compact(record) << "\n" << answer;
    }
    for (const std::string& spelling : spellings_of(kContentSecrets[0])) EXPECT_FALSE(holds(answer, spelling)) << road.label;
  }
}

// Random environments mixing secrets in every shape with plain values, each
// sealed twice with secrets of different lengths: the two answers are the
// same bytes, and every plain value stays.
TEST(CredentialRedaction, AnswersDoNotTellSecretsApart) {
  const char* const secret_shapes[] = {
      R"({"DB_PASSWORD":"%S%"})",
      R"({"cmd":"export API_TOKEN=%S% && make deploy"})",
      R"({"argv":["train","--api-key","%S%","--epochs","3"]})",
      R"({"headers":["Authorization: Bearer %S%","Accept: */*"]})",
      R"({"dsn":"Server=db;Password=%S%;"})",
      R"({"url":"https://app:%S%@db.example.com:5432/main"})",
      R"({"index":"https://%S%@pkgs.example.com/simple/"})",
      R"({"note":"ghp_%S%"})",
      R"({"note":"Bearer eyJhbGciOiJIUzI1NiJ9.eyJ%S%.c2ln"})",
      R"({"VCAP_SERVICES":"{\"db\":{\"password\":\"%S%\",\"host\":\"db\"}}"})",
      R"({"vars":[{"name":"openai","key":"%S%","Sensitive":true}]})",
      R"({"env":["LANG=C","SECRET_KEY=%S%"]})",
      R"({"OPENAI_KEY":"%S%"})",
  };
  const char* const plain_values[] = {
      R"({"PATH":"/usr/local/bin:/usr/bin"})",
      R"({"cmd":"LANG=C OMP_NUM_THREADS=4 make -j8"})",
      R"({"argv":["train","--epochs","31337","--lr=0.001"]})",
      R"({"image":"docker://registry.example.com:5000/team/app@sha256:4f1d9c2e7b3a6f0c8d5e9a1b"})",
      R"({"home":"https://alice@wiki.example.com/page"})",
      R"({"eos_token":"</s>"})",
      R"({"locale":"sk-SK"})",
      R"({"data":["/data/train.csv","/data/test.csv"]})",
      R"({"webhook_enabled":true})",
      R"({"sort_key":"ts"})",
      R"({"json":"{\"port\": 8080}"})",
  };
  std::mt19937 random(86);
  const auto pick = [&random](std::size_t count) { return static_cast<std::size_t>(random() % count); };
  const auto secret_of_length = [&](std::size_t length) {
    static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string secret = "Q7";
    while (secret.size() < length) {
      secret += pick(3) == 0 ? static_cast<char>('0' + pick(10)) : kLetters[pick(kLetters.size())];
    }
    return secret;
  };
  for (int round = 0; round < 12; ++round) {
    std::string environment = "[";
    std::vector<std::string> plain;
    const std::size_t items = 3 + pick(6);
    for (std::size_t item = 0; item < items; ++item) {
      if (item > 0) environment += ",";
      if (pick(2) == 0) {
        environment += secret_shapes[pick(std::size(secret_shapes))];
      } else {
        plain.push_back(json::to_compact(json::parse(plain_values[pick(std::size(plain_values))])));
        environment += plain.back();
      }
    }
    environment += "]";
    const std::size_t length = 30 + pick(20);
    const std::string first = secret_of_length(length);
    const std::string second = secret_of_length(length + 1 + pick(10));
    for (const Placement& road : kEnvironmentRoads) {
      const std::string label = environment + " on the " + road.label;
      const std::string answer = content_answer(road, environment, first, first);
      EXPECT_EQ(content_answer(road, environment, second, second), answer) << label;
      for (const std::string& value : plain) EXPECT_TRUE(holds(answer, value)) << label << ": " << value;
      for (const std::string& spelling : spellings_of(first)) EXPECT_FALSE(holds(answer, spelling)) << label;
      expect_sealed_as_written(road, answer, label);
    }
  }
}

}  // namespace
}  // namespace quorlin

// The name rule and the redaction of members, called directly.
namespace quorlin::configuration {
namespace {

TEST(Credentials, NamesThatLookLikeSecrets) {
  for (const char* name : {"DB_PASSWORD", "DBPASSWORD", "clientSecret", "CI_TOKEN", "api-key", "apikey",
                           "privateKey", "STORE_SECRET_ACCESS_KEY", "user.passwd", "ssh_passphrase",
                           "aws_credentials", "signing_key", "GithubToken", "token2", "secureJsonData",
                           "BUNDLE_GEMS__CONTRIBSYS__COM", "_auth", "//registry.npmjs.org/:_auth"}) {
    EXPECT_TRUE(looks_like_credential(name)) << name;
  }
  for (const char* name : {"max_tokens", "token_count", "tokenizer", "keyword", "monkey", "api_version",
                           "secretary", "PASSWORD_FILE", "key", "public_key", "", "__", "tokens", "auth",
                           "always-auth", "BUNDLE_PATH", "BUNDLE_BUILD__NOKOGIRI", "BUNDLE_MIRROR__RUBYGEMS__ORG"}) {
    EXPECT_FALSE(looks_like_credential(name)) << name;
  }
}

// A JSON text held in a string is read within the depth policy, counted from
// the outermost root: one that would nest past it is hidden whole.
TEST(Credentials, JsonHeldInStringsIsReadWithinTheDepthPolicy) {
  const std::string deep = std::string(126, '[') + std::string(126, ']');
  const std::string shallow = R"({"x":")" + deep + R"("})";
  EXPECT_EQ(json::to_compact(redact_secrets(json::parse(shallow))), shallow);
  EXPECT_EQ(json::to_compact(redact_secrets(json::parse(R"({"a":)" + shallow + "}"))), R"({"a":{"x":"<redacted>"}})");
}

// Texts that look like JSON and do not read as it each cost a failed
// reading: past 256 of them in one value, such texts are hidden whole.
TEST(Credentials, NearJsonTextsAreReadAFixedNumberOfTimes) {
  json::Array texts;
  for (int index = 0; index < 300; ++index) texts.push_back(json::Value(R"({"a"})"));
  const json::Value redacted = redact_secrets(json::Value(std::move(texts)));
  for (std::size_t index = 0; index < 300; ++index) {
    EXPECT_EQ(redacted.as_array()[index].as_string(), index < 256 ? R"({"a"})" : "<redacted>") << index;
  }
}

TEST(Credentials, RedactsCredentialMembersAtAnyDepth) {
  const json::Value value = json::parse(R"({
    "db": {"password": "hunter2", "host": "h", "apiKey": null},
    "list": [{"CI_TOKEN": {"nested": 1}}, "token"],
    "token_count": 3
  })");
  EXPECT_EQ(json::to_compact(redact_secrets(value)),
            R"({"db":{"apiKey":null,"host":"h","password":"<redacted>"},)"
            R"("list":[{"CI_TOKEN":"<redacted>"},"token"],"token_count":3})");
  EXPECT_EQ(json::to_compact(redact_secrets(json::parse(R"("password")"))), R"("password")");
}

}  // namespace
}  // namespace quorlin::configuration
