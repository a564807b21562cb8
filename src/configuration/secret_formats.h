// The formats of secrets that the text scanner (`hide_secrets_in_text`)
// knows, declared together as rows: token prefixes, URLs whose path or query
// holds a secret, the directives, flags and line formats that announce one,
// and the SQL words that set a password. A new format is one row here; the
// scanner holds the readers the rows name, and nothing of a format itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorlin::configuration {

// The characters a token's body is written in.
enum class TokenAlphabet {
  CapitalsAndDigits,  // A-Z, 0-9
  LettersAndDigits,   // a-z, A-Z, 0-9
  WordCharacters,     // letters, digits and "_"
  TokenCharacters,    // letters, digits, "-" and "_" (base64url)
  SlackCharacters,    // letters, digits and "-"
  HexDigits,          // 0-9, a-f, A-F
  Base64,             // letters, digits, "+", "/", "-", "_", and "=" padding
};

// A token known by its prefix: `prefix`, then a body of `alphabet` at least
// `shortest_body` long, or with `exact` exactly that long and a word ending
// there; an exact token may have a second part, `joint` and then exactly
// `second_body` more of the alphabet. A token may end in a checksum where
// it is issued with one: `tail_joint` and exactly `tail_length` hexadecimal
// digits, hidden with the token when they follow it.
struct TokenFormat {
  std::string_view prefix;
  TokenAlphabet alphabet;
  std::size_t shortest_body;
  bool exact = false;
  std::string_view joint = {};
  std::size_t second_body = 0;
  std::string_view tail_joint = {};
  std::size_t tail_length = 0;
};

// Read as whole words, the first row that fits a text wins: a longer prefix
// stands before a shorter one it begins with.
inline constexpr TokenFormat kTokenFormats[] = {
    // AWS access key ids.
    {"AKIA", TokenAlphabet::CapitalsAndDigits, 16, true},
    {"ASIA", TokenAlphabet::CapitalsAndDigits, 16, true},
    // GitHub tokens.
    {"github_pat_", TokenAlphabet::WordCharacters, 30},
    {"ghp_", TokenAlphabet::WordCharacters, 30},
    {"gho_", TokenAlphabet::WordCharacters, 30},
    {"ghu_", TokenAlphabet::WordCharacters, 30},
    {"ghs_", TokenAlphabet::WordCharacters, 30},
    {"ghr_", TokenAlphabet::WordCharacters, 30},
    // GitLab personal access tokens.
    {"glpat-", TokenAlphabet::TokenCharacters, 20},
    // Slack tokens.
    {"xoxa-", TokenAlphabet::SlackCharacters, 10},
    {"xoxb-", TokenAlphabet::SlackCharacters, 10},
    {"xoxp-", TokenAlphabet::SlackCharacters, 10},
    {"xoxr-", TokenAlphabet::SlackCharacters, 10},
    {"xoxs-", TokenAlphabet::SlackCharacters, 10},
    // Stripe's secret and restricted keys, live and test mode, and its
    // webhook signing secrets (whose form Standard Webhooks share).
    {"sk_live_", TokenAlphabet::TokenCharacters, 20},
    {"rk_live_", TokenAlphabet::TokenCharacters, 20},
    {"sk_test_", TokenAlphabet::TokenCharacters, 20},
    {"rk_test_", TokenAlphabet::TokenCharacters, 20},
    {"whsec_", TokenAlphabet::Base64, 24},
    // OpenAI and Anthropic keys.
    {"sk-", TokenAlphabet::TokenCharacters, 20},
    // Google API keys.
    {"AIza", TokenAlphabet::TokenCharacters, 35},
    // Hugging Face and npm tokens.
    {"hf_", TokenAlphabet::LettersAndDigits, 30},
    {"npm_", TokenAlphabet::LettersAndDigits, 30},
    // PyPI tokens: the base64 of a macaroon's "pypi.org" location.
    {"pypi-AgEIcHlwaS5vcmc", TokenAlphabet::TokenCharacters, 20},
    // SendGrid API keys: SG.<22>.<43>.
    {"SG.", TokenAlphabet::TokenCharacters, 22, true, ".", 43},
    // Databricks personal access tokens.
    {"dapi", TokenAlphabet::HexDigits, 32},
    // Shopify access tokens: admin API, custom app, partner and shared
    // secrets, each 32 hexadecimal digits.
    {"shpat_", TokenAlphabet::HexDigits, 32, true},
    {"shpca_", TokenAlphabet::HexDigits, 32, true},
    {"shppa_", TokenAlphabet::HexDigits, 32, true},
    {"shpss_", TokenAlphabet::HexDigits, 32, true},
    // Atlassian API tokens, issued with "=" and a checksum of 8 hexadecimal
    // digits after their body.
    {"ATATT3", TokenAlphabet::TokenCharacters, 100, false, {}, 0, "=", 8},
};

// Authorization schemes whose credential follows them in a header's value,
// whatever the header's or the setting's name (Grafana's httpHeaderValue1:
// "Bearer S", -H "X-Upstream-Auth: Basic S"): the scheme as a word in any
// letter case, blanks, then the credential as token68 writes it (letters,
// digits, "-._~+/" and "=" padding): a bearer token of kShortestBearerToken
// or more characters, letters and digits among them, or, for Basic, base64
// whose text holds a user and a password parted by ":". A placeholder
// ("Bearer %s", "Bearer ${TOKEN}", "Bearer <token>") or a word ("Bearer
// token", "Basic auth") holds none.
enum class SchemeCredential { Token, UserAndPassword };

struct AuthorizationScheme {
  std::string_view scheme;
  SchemeCredential credential;
};

inline constexpr AuthorizationScheme kAuthorizationSchemes[] = {
    {"Bearer", SchemeCredential::Token},
    {"Basic", SchemeCredential::UserAndPassword},
};
inline constexpr std::size_t kShortestBearerToken = 16;

// The labels of PEM blocks that hold a private key, read from their BEGIN
// line to their END line: PEM's own, and OpenPGP's armoured secret key.
inline constexpr std::string_view kPrivateKeyLabels[] = {"PRIVATE KEY", "PRIVATE KEY BLOCK"};

// How each part of a JWT but the last opens: the base64url of "{\"".
inline constexpr std::string_view kJwtPartStart = "eyJ";

// URLs whose path holds a secret, by their host (or any host, when empty)
// and the path that leads to it: after `path` and `shown_segments` segments,
// the secret runs to the end of the path (`whole_rest`) or is one segment; a
// segment `token_like` only when it looks like a token (`kShortestToken` or
// more letters, digits, "-" and "_", both letters and digits among them), as
// path segments of other sites read alike. A URL of a row with a host is
// read whether or not its scheme is written (hooks.slack.com/services/...).
struct UrlPathSecret {
  std::string_view host;
  std::string_view path;
  std::size_t shown_segments;
  bool whole_rest;
  bool token_like;
};

inline constexpr UrlPathSecret kUrlPathSecrets[] = {
    // Slack incoming webhooks: /services/T.../B.../SECRET.
    {"hooks.slack.com", "/services/", 2, true, false},
    // Discord webhooks: /api/webhooks/ID/TOKEN.
    {"discord.com", "/api/webhooks/", 1, true, false},
    {"discordapp.com", "/api/webhooks/", 1, true, false},
    // Telegram bots: /bot<id>:<token>/method, /file/bot<id>:<token>/path.
    {"api.telegram.org", "/bot", 0, false, false},
    {"api.telegram.org", "/file/bot", 0, false, false},
    // Microsoft Teams incoming webhooks and connectors:
    // /webhookb2/<group>@<tenant>/IncomingWebhook/SECRET/<connector>/V2<signature>.
    {"webhook.office.com", "/webhookb2/", 2, true, false},
    {"outlook.office.com", "/webhook/", 2, true, false},
    {"outlook.office365.com", "/webhook/", 2, true, false},
    // conda channels behind a token: /t/<token>/channel.
    {"", "/t/", 0, false, true},
    // Mattermost incoming webhooks: /hooks/<id>.
    {"", "/hooks/", 0, false, true},
};

// The shortest token a URL's user or a path segment is taken for.
inline constexpr std::size_t kShortestToken = 20;

// Passwords that stand beside a token written as a URL's user, which is then
// the credential (https://TOKEN:x-oauth-basic@github.com/...), in ASCII lower
// case; an empty password (https://TOKEN:@host/...) counts as one too.
inline constexpr std::string_view kPlaceholderPasswords[] = {"x-oauth-basic", "x-oauth-token"};

// Query parameters that carry a credential whatever the name rule says of
// them, in ASCII lower case: a request's signature, which grants what the
// credential that made it grants (presigned and shared-access URLs), and,
// when `token_only`, a parameter whose value is a credential only when it
// looks like a token (Azure Functions' ?code=KEY, Firebase's ?auth=TOKEN;
// ?code=404 stays).
struct QueryCredential {
  std::string_view name;
  bool token_only;
};

inline constexpr QueryCredential kQueryCredentials[] = {
    {"sig", false},
    {"signature", false},
    {"x-amz-signature", false},
    {"x-goog-signature", false},
    {"code", true},
    {"auth", true},
};

// Words that say a secret follows, as commands and configuration files
// write them: the words of the directive (one or two), then either a name
// and its value, which is hidden when the name looks like a credential
// (Dockerfile ENV API_TOKEN S, setx OPENAI_API_KEY "S", aws configure set
// aws_secret_access_key S, npm and pulumi config set, dotnet user-secrets
// set "Authentication:Google:ClientSecret" "S"), the command's flags passed
// over before the name (pulumi config set --secret dbPassword S), or the
// secret at once (redis requirepass S), or
// flags whose value is the secret (`kSecretBodyFlags`: gh secret set NAME
// --body S), or, past the command's flags, an Oracle login
// user/PASSWORD[@connect] whatever its connect (sqlplus -s app/S@ORCL), or
// the secret (wandb login --relogin S), unless a word of a sentence.
enum class DirectiveValue { NamedWord, NamedRestOfLine, Word, Flags, OracleLogin, WordAfterFlags };

struct SecretDirective {
  std::string_view first;
  std::string_view second;  // empty for a directive of one word
  DirectiveValue value;
};

inline constexpr SecretDirective kSecretDirectives[] = {
    {"ENV", "", DirectiveValue::NamedRestOfLine},
    {"setx", "", DirectiveValue::NamedWord},
    {"configure", "set", DirectiveValue::NamedWord},
    {"config", "set", DirectiveValue::NamedWord},
    {"user-secrets", "set", DirectiveValue::NamedWord},
    {"requirepass", "", DirectiveValue::Word},
    {"masterauth", "", DirectiveValue::Word},
    {"secret", "set", DirectiveValue::Flags},
    {"wandb", "login", DirectiveValue::WordAfterFlags},
    {"sqlplus", "", DirectiveValue::OracleLogin},
    {"expdp", "", DirectiveValue::OracleLogin},
    {"impdp", "", DirectiveValue::OracleLogin},
    {"sqlldr", "", DirectiveValue::OracleLogin},
    {"dgmgrl", "", DirectiveValue::OracleLogin},
};

// The flags of a Flags directive that take the secret.
inline constexpr std::string_view kSecretBodyFlags[] = {"--body", "-b"};

// Flags whose value is a secret though their names hold no credential's
// word: redis-server's (a compose file's command: redis-server --requirepass
// S).
inline constexpr std::string_view kSecretValueFlags[] = {"--requirepass", "--masterauth"};

// Flags after which NAME=VALUE,NAME=VALUE lists part their items at ","
// (helm --set a.password=S,b=c).
inline constexpr std::string_view kCommaListFlags[] = {"--set", "--set-string", "--set-literal", "--set-json"};

// An HTTP client's credential pair in code: a parenthesised pair given with
// "=" to one of these names, alone or after a dot, compared by their letters
// and digits in ASCII lower case (auth=("user", "S"), session.auth = (...),
// basic_auth=(...), httpAuth), whose literals are hidden when its password
// is a literal; and the constructors of such a pair, by the name before
// their "(" alone or after a dot (HTTPBasicAuth("user", "S"),
// httpx.BasicAuth(...), aiohttp.BasicAuth(...)) and of the calls that take
// one in other languages (Go's req.SetBasicAuth("user", "S"), Apache
// HttpClient's UsernamePasswordCredentials, .NET's NetworkCredential, Rust
// reqwest's .basic_auth("user", Some("S")) and .bearer_auth("S")), and of a
// cloud's static credentials, an access key's id beside its secret (the AWS
// SDKs' BasicAWSCredentials, SessionAWSCredentials, BasicSessionCredentials,
// AwsBasicCredentials.create, AwsSessionCredentials.create, JavaScript's
// AWS.Credentials, Ruby's Aws::Credentials.new, Rust's Credentials::new,
// botocore's Credentials, Go's NewStaticCredentials and
// NewStaticCredentialsProvider), with or without `new`: every literal of
// whose arguments is hidden, a literal given wrapped as an optional value
// (`kLiteralWrappers`: Rust's Some("S")) too. A constructor called by a
// method of its class (`kConstructorMethods`: Aws::Credentials.new(...),
// Credentials::new(...), AwsBasicCredentials.create(...)) is named by its
// class.
inline constexpr std::string_view kAuthPairNames[] = {"auth", "httpauth", "basicauth", "proxyauth", "digestauth"};
inline constexpr std::string_view kAuthConstructors[] = {
    "HTTPBasicAuth", "HTTPDigestAuth", "HTTPProxyAuth",  "BasicAuth", "DigestAuth", "ProxyAuth", "SetBasicAuth",
    "UsernamePasswordCredentials", "NetworkCredential", "basic_auth", "bearer_auth",
    "BasicAWSCredentials", "SessionAWSCredentials", "BasicSessionCredentials", "AwsBasicCredentials",
    "AwsSessionCredentials", "Credentials", "NewStaticCredentials", "NewStaticCredentialsProvider"};
// A class whose name ends in one of these is a credential's, whatever
// stands before (Azure's ClientSecretCredential, UsernamePasswordCredential,
// StorageSharedKeyCredential, AzureKeyCredential): every literal given it
// is hidden, as a pair's constructor's, wherever it is called, inside
// another call's arguments too (new SecretClient(new Uri("..."), new
// ClientSecretCredential("t", "c", "S"))).
inline constexpr std::string_view kCredentialClassEndings[] = {"Credential", "Credentials"};
inline constexpr std::string_view kConstructorMethods[] = {"new", "create"};
inline constexpr std::string_view kLiteralWrappers[] = {"Some"};
// The keywords that construct an object before a called name (new
// BasicAWSCredentials(...)), read as part of the call in a credential's value
// written as code.
inline constexpr std::string_view kConstructionKeywords[] = {"new"};

// Calls one of whose keyword arguments is a secret though its name is no
// credential's (wandb.login(key="S")), by the call's name, alone or after a
// dot, and the keyword: a literal given it is hidden.
struct SecretCallArgument {
  std::string_view call;
  std::string_view keyword;
};
inline constexpr SecretCallArgument kSecretCallArguments[] = {
    {"wandb.login", "key"},
};
// The longest stretch of code a pair or a constructor's arguments is read
// over to its ")", so that an unclosed one costs a bounded time.
inline constexpr std::size_t kLongestArguments = 512;

// A list literal given to a credential's name, read to its matching bracket
// over lines (SECRET_KEY_FALLBACKS = ["S1", "S2"], FERNET_KEYS = [ / "S1",
// / ], api_keys: [ / ... / ]): as Python, JavaScript, TOML and YAML open
// one ("["), as Ruby writes a list of words (%w[...], %w(...)), and as Go
// writes a slice ([]string{...}). A list is read within kLongestList
// characters, and once kMostUnclosedLists lists of one text have not closed
// there, no more are read as lists, so that unclosed brackets cost a bounded
// time.
inline constexpr std::string_view kWordListOpeners[] = {"%w", "%W", "%i", "%I"};
inline constexpr std::string_view kSliceOpener = "[]";
inline constexpr std::size_t kLongestList = 4096;
inline constexpr std::size_t kMostUnclosedLists = 64;

// A parameter or a field given a type and a default, as Python, TypeScript,
// Kotlin and Scala write one (def f(password: str = "S"), api_key:
// Optional[str] = None, function f(password: string = "S"), val password:
// String = "S"): the default is the annotated name's value. A type is a
// name, maybe dotted, generic ([...] or <...>), optional ("?") or a union
// ("|"); a bare name is a type when it names a class (String, SecretStr: a
// capital, then lower-case letters among the rest) or is one of these (else
// "password: abc = def" is a line of text, and $env:API_TOKEN = "S" no
// annotation).
inline constexpr std::string_view kAnnotationTypes[] = {"str",  "bytes", "string", "int",    "float", "bool",
                                                        "number", "any", "object", "dict",   "list",  "tuple",
                                                        "char", "unknown", "boolean", "bigint", "uuid", "secretstr"};
// A typed default is read only where the text is code: in a parameter list
// (its name after "(", or after "," inside one), after one of these words
// that declare a variable or a field (val apiKey: String? = "S", private
// readonly apiKey: string = "S"), or as a field on its own line in the body
// of a type (`kTypeDeclarations`: class Settings(BaseSettings): / api_key:
// str = "S"). A YAML, `.properties` or environment line (password:
// TXlQYXNzdzByZCE=, password: Hello=World) is no declaration: its value is
// read whole. A list or a type's body is looked for within
// kLongestDeclarationReach characters before the name.
inline constexpr std::string_view kDeclarationKeywords[] = {
    "val",    "var",       "let",      "const",  "readonly", "private", "public", "protected", "internal",
    "static", "final",     "lateinit", "override", "open",   "declare", "export", "abstract"};
inline constexpr std::string_view kTypeDeclarations[] = {"class", "interface", "struct", "trait", "object", "record"};
inline constexpr std::size_t kLongestDeclarationReach = 1024;

// A property list (Apple's plist XML) pairs a <key> element with the
// element after it, its value: after a key that names a credential, the
// text of a value element of these is hidden.
inline constexpr std::string_view kPropertyListKey = "key";
inline constexpr std::string_view kPropertyListValues[] = {"string", "data", "integer", "real", "date"};

// What opens a comment after a Groovy method's argument, to the line's end.
inline constexpr std::string_view kLineComment = "//";

// A php-fpm pool's environment line, env[NAME] = VALUE at a line's start,
// read as NAME=VALUE.
inline constexpr std::string_view kPoolEnvironment = "env[";

// Blocks of HCL (Terraform, OpenTofu, Packer) that declare a value under a
// label, by their keyword and the attribute that gives the value: variable
// "db_password" { default = "S" }, output "db_password" { value = "S" }. The
// value is hidden when the label looks like a credential or the block is
// marked sensitive (`kSensitiveAttribute` = true), unless it holds no literal
// (value = aws_db_instance.main.password) or is null; a block is read to its
// closing brace within kLongestList.
struct LabelledBlock {
  std::string_view keyword;
  std::string_view attribute;
};
inline constexpr LabelledBlock kLabelledBlocks[] = {{"variable", "default"}, {"output", "value"}};
inline constexpr std::string_view kSensitiveAttribute = "sensitive";

// The tables of a TOML manifest whose lines name packages and give their
// versions (Cargo's [dependencies], [dev-dependencies],
// [build-dependencies], [workspace.dependencies] and
// [target.….dependencies], Poetry's [tool.poetry.dependencies], Pipfile's
// [packages] and [dev-packages]), by the last dotted part of the table's
// name in ASCII lower case: there a package named like a credential
// (jsonwebtoken = "9") given a version or an inline table is none.
inline constexpr std::string_view kPackageTables[] = {"dependencies", "dev-dependencies", "build-dependencies",
                                                      "packages", "dev-packages"};

// What gives a literal in place of what a read of the environment finds:
// the operators of a fallback (JavaScript's ?? and ||, Python's or, PHP's
// ?:), besides a default argument of the read's call, positional or
// keyword, and a Ruby block ENV.fetch("NAME") { "S" }.
inline constexpr std::string_view kFallbackOperators[] = {"??", "||", "?:", "or"};
// And the methods that give one in place of a read that finds nothing, as
// Rust's env::var("NAME").unwrap_or("S") and .unwrap_or_else(|_|
// "S".to_string()) do: every literal of their arguments.
inline constexpr std::string_view kFallbackMethods[] = {".unwrap_or(", ".unwrap_or_else("};

// What joins the terms of an expression written as a credential's value in
// code, whose literals are then hidden and its code shown (password =
// password or "S", "Bearer " + os.environ.get("T", "S"), 'Bearer ' .
// $token): the fallback operators, and concatenation ("+", PHP's "."); a
// word operator and "." stand between blanks.
inline constexpr std::string_view kExpressionOperators[] = {"??", "||", "?:", "or", "+", "."};

// A requirement line compares a package's version (PyJWT==2.8.0,
// pyotp>=2.9,<3), which is a number and these words between numbers, as
// PEP 440 writes them (1.0a1, 1.0rc1, 2.0.post1, 1.0.dev3), in ASCII lower
// case, and after a "+" a local label of any letters.
inline constexpr std::string_view kVersionWords[] = {"a",   "b",       "c",    "rc",  "alpha", "beta",
                                                     "pre", "preview", "post", "rev", "r",     "dev"};

// netrc text: the words that open an entry ("machine", or "default" and then
// "login"), and those after which its password stands.
inline constexpr std::string_view kNetrcMachine = "machine";
inline constexpr std::string_view kNetrcDefault = "default";
inline constexpr std::string_view kNetrcLogin = "login";
inline constexpr std::string_view kNetrcPasswordWords[] = {"password", "passwd"};

// A .pgpass line host:port:database:user:password, read in a text that
// names the file.
inline constexpr std::string_view kPgpass = "pgpass";
inline constexpr std::size_t kPgpassFields = 5;

// Go's MySQL driver takes a data source name user:password@protocol(address)
// /dbname (root:S@tcp(127.0.0.1:3306)/app?parseTime=true): the password runs
// from the user's ":" to the "@" before one of these protocols and its "(".
inline constexpr std::string_view kDsnProtocols[] = {"tcp", "tcp4", "tcp6", "unix"};

// Oracle's user/password@connect is read at a word's start, and after the
// prefix of an Oracle JDBC URL (ASCII lower case), whose connect may be any
// of Oracle's: //host:port/service, host:port:sid, a TNS alias or a
// descriptor.
inline constexpr std::string_view kOracleJdbcPrefixes[] = {"jdbc:oracle:thin:", "jdbc:oracle:oci:",
                                                           "jdbc:oracle:oci8:"};

// SQL statements that set a password, by their first two words in ASCII
// lower case (a GRANT of one word), "or replace" allowed between them, and
// where in them the password stands: the literal after "password" (and
// "=", and after "for USER =" in SET PASSWORD; PASSWORD('S') too), the
// literal or word after "identified by" or "identified with PLUGIN by", a
// hash after "identified with PLUGIN as" or "identified by values", and
// MySQL's current password after "replace". A bound parameter (:name, ?,
// $1, @name) is no literal and stays.
struct SqlPasswordStatement {
  std::string_view verb;
  std::string_view object;  // empty for a verb alone
};

inline constexpr SqlPasswordStatement kSqlPasswordStatements[] = {
    {"create", "user"}, {"alter", "user"}, {"create", "role"}, {"alter", "role"}, {"create", "login"},
    {"alter", "login"}, {"set", "password"}, {"grant", ""},
};

inline constexpr std::string_view kSqlOrReplace[] = {"or", "replace"};
inline constexpr std::string_view kSqlPassword = "password";
inline constexpr std::string_view kSqlFor = "for";
inline constexpr std::string_view kSqlIdentified = "identified";
inline constexpr std::string_view kSqlWith = "with";
inline constexpr std::string_view kSqlBy = "by";
inline constexpr std::string_view kSqlAs = "as";
inline constexpr std::string_view kSqlValues = "values";
inline constexpr std::string_view kSqlReplace = "replace";
// Words after "identified by" that are no password: MySQL's RANDOM PASSWORD.
inline constexpr std::string_view kSqlRandom = "random";
// Letters that mark a literal's kind when written right before its quote:
// N'S' (SQL Server), E'S' (PostgreSQL).
inline constexpr std::string_view kSqlLiteralPrefixes = "NnEe";

// A name service switch line "passwd: files systemd" names where accounts
// are looked up, no password: the sources a database is read from.
inline constexpr std::string_view kNameServiceDatabase = "passwd";
inline constexpr std::string_view kNameServiceSources[] = {
    "files",     "systemd",  "sss",           "ldap",     "nis",    "nisplus",          "db",
    "compat",    "winbind",  "dns",           "mymachines", "myhostname", "resolve", "altfiles",
    "cache",     "hesiod",   "[notfound=return]", "[success=merge]", "[!unavail=return]"};

}  // namespace quorlin::configuration
