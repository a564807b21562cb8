// Secrets hidden by the names they go under, through kernel "E" requests: every
// spelling of a credential in the configuration resolution and in the
// provenance graph, as a parameter's name, as a member inside a value and as a
// member of the environment. A hidden secret appears nowhere in the answer, and
// the answer does not change when only the secret does; names that are no
// credentials show their values. The name rule and the redaction of members
// inside a value are also called directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configuration/credentials.h"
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
};

// Names whose words are not credentials.
const char* const kOtherNames[] = {
    "tokenizer_name", "passage",       "tokenizer",    "tokens",        "max_tokens",
    "max_new_tokens", "num_tokens",    "monkey",       "sort_key",      "keys",
    "PASSWORD_FILE",  "homepage_url",  "url",          "jwt_algorithm", "database",
};

// One place a secret can be put: a request of an operation with the name at
// NAME and two secrets at FIRST and SECOND.
struct Placement {
  const char* label;
  const char* operation;
  const char* members;
};

const Placement kPlacements[] = {
    // Two candidates of one source, so that selection could tell whether
    // the secrets are equal.
    {"parameter name", "RESOLVE_CONFIGURATION",
     R"("parameters":[{"name":NAME,"source":"CLI_ARGUMENT","value":FIRST},)"
     R"({"name":NAME,"source":"CLI_ARGUMENT","value":SECOND}])"},
    {"member of a value", "RESOLVE_CONFIGURATION",
     R"("parameters":[{"name":"conn","source":"CONFIG_FILE","value":{"host":"h","inner":{NAME:FIRST}}},)"
     R"({"name":"conn","source":"CONFIG_FILE","value":{"host":"h","inner":{NAME:SECOND}}}])"},
    {"member of the environment", "ASSEMBLE_PROVENANCE", R"("environment":{NAME:FIRST,"other":{NAME:SECOND}})"},
    {"record of the environment", "ASSEMBLE_PROVENANCE",
     R"("environment":[{"name":NAME,"value":FIRST},{"name":NAME,"value":SECOND}])"},
    {"configuration element", "ASSEMBLE_PROVENANCE",
     R"("configuration_resolution":[{"name":NAME,"value":FIRST},{"name":NAME,"value":SECOND,"resolved_value":FIRST,)"
     R"("steps":[{"source":"CLI_ARGUMENT","value":SECOND}]}])"},
    {"member of a configuration element", "ASSEMBLE_PROVENANCE",
     R"("configuration_resolution":[{"name":"conn","value":{NAME:FIRST},"resolved_value":{"x":{NAME:SECOND}}}])"},
};

std::string answer_of(const Placement& placement, const std::string& name, const std::string& first,
                      const std::string& second) {
  std::string members = replace_all(placement.members, "NAME", json::quote(name));
  members = replace_all(members, "FIRST", json::quote(first));
  members = replace_all(members, "SECOND", json::quote(second));
  const auto outcome = run_kernel(kernel_request("E", placement.operation, members).c_str());
  EXPECT_EQ(outcome.error, "") << members;
  return outcome.response;
}

bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Every placement of every name: a credential's secrets appear nowhere and
// other secrets, equal ones included, give the same answer; other names show
// their values and nothing is redacted.
template <std::size_t N>
void expect_names(const char* const (&names)[N], bool hidden) {
  for (const char* name : names) {
    for (const Placement& placement : kPlacements) {
      const std::string answer = answer_of(placement, name, "hunter2", "swordfish");
      const std::string label = std::string(name) + " as " + placement.label;
      EXPECT_EQ(holds(answer, "hunter2"), !hidden) << label;
      EXPECT_EQ(holds(answer, "swordfish"), !hidden) << label;
      EXPECT_EQ(holds(answer, "<redacted>"), hidden) << label;
      if (!hidden) continue;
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

}  // namespace
}  // namespace quorlin

// The name rule and the redaction of members, called directly.
namespace quorlin::configuration {
namespace {

TEST(Credentials, NamesThatLookLikeSecrets) {
  for (const char* name : {"DB_PASSWORD", "DBPASSWORD", "clientSecret", "CI_TOKEN", "api-key", "apikey",
                           "privateKey", "STORE_SECRET_ACCESS_KEY", "user.passwd", "ssh_passphrase",
                           "aws_credentials", "signing_key", "GithubToken"}) {
    EXPECT_TRUE(looks_like_credential(name)) << name;
  }
  for (const char* name : {"max_tokens", "token_count", "tokenizer", "keyword", "monkey", "api_version",
                           "secretary", "PASSWORD_FILE", "key", "public_key", "", "__", "tokens", "token2"}) {
    EXPECT_FALSE(looks_like_credential(name)) << name;
  }
}

TEST(Credentials, RedactsCredentialMembersAtAnyDepth) {
  const json::Value value = json::parse(R"({
    "db": {"password": "hunter2", "host": "h", "apiKey": null},
    "list": [{"CI_TOKEN": {"nested": 1}}, "token"],
    "token_count": 3
  })");
  EXPECT_EQ(json::to_compact(redact_credential_members(value)),
            R"({"db":{"apiKey":null,"host":"h","password":"<redacted>"},)"
            R"("list":[{"CI_TOKEN":"<redacted>"},"token"],"token_count":3})");
  EXPECT_EQ(json::to_compact(redact_credential_members(json::parse(R"("password")"))), R"("password")");
}

}  // namespace
}  // namespace quorlin::configuration
