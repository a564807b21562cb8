// Secrets that a string's text holds, whatever the string's name: an
// environment carries them inside command lines, `.env` text, connection
// strings, header lines and addresses as often as under a credential's name.
// Every reading here is one pass over the text (no backtracking), so a long
// string costs time in proportion to its length.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorlin::configuration {

// `text` with every secret it is seen to hold shown as "<redacted>", or
// nothing when it holds none:
// - the password of a URL's user information: from the ":" after the user to
//   the last "@" before the next whitespace or "://" (a password holding "@"
//   or "/" is hidden whole), unless a port and a path come before that "@"
//   (docker://registry.example.com:5000/team/app@sha256:..., whose "@" is in
//   the path); a user that looks like a token (a format below, or 20 or more
//   letters, digits, "-" and "_" holding both letters and digits) with no
//   password, an empty one or a placeholder (TOKEN:x-oauth-basic@);
// - the secret in a URL's path, as a row of `kUrlPathSecrets` reads it: a
//   Slack webhook's last segment (hooks.slack.com/services/T.../B.../SECRET),
//   a Discord webhook's token, a Telegram bot's id and token, a Teams
//   webhook's secret and what follows it, a conda channel's or a Mattermost
//   webhook's token (/t/<token>/, /hooks/<token> right after the host, when
//   it looks like a token); a URL of a row with a host is read whether or
//   not its scheme is written;
// - the value of an assignment NAME=VALUE, NAME = VALUE, or as Makefiles
//   write it NAME ?= VALUE, NAME := VALUE, NAME ::= VALUE or NAME += VALUE,
//   whose NAME (the run before the operator after whitespace, a quote, ";",
//   "&", "?", ",", "|", "!" or a bracket) looks like a credential, or in a
//   query string (after "?" or "&") is a parameter of `kQueryCredentials`
//   (sig, signature, X-Amz-Signature, X-Goog-Signature; code and auth only
//   where their value looks like a token). A quoted value ends at its closing
//   quote past backslash escapes and on past quoted stretches joined to it
//   ('ab'\''cd'); a braced one at the first "}" that is not doubled; an
//   unquoted one at whitespace or the end of the line, and besides at ";" or
//   "&" when NAME follows ";", "&" or "?" (a connection or query string), at
//   "," in a list given to helm's --set flags, and at the quote NAME follows,
//   if any; "==" compares and assigns nothing; a PowerShell $NAME assigned a
//   cmdlet's result ($pw = Read-Host), and an object constructed with no
//   literal given it (`construction_without_literal`: credential = new
//   DefaultAzureCredential()), hold no secret written out;
// - a list literal given to a credential's name, read to its matching
//   bracket over lines (SECRET_KEY_FALLBACKS = ["S1", "S2"], FERNET_KEYS = [
//   / ... / ], %w[...], []string{...}), hidden within its brackets, or whole
//   as a header's value that runs past its line or stands in a flow
//   mapping; an empty list holds nothing (API_KEYS = []);
// - a credential's value written as code (password = password or "S",
//   {"Authorization": "Bearer " + os.environ.get("T", "S")}, token =
//   config.get("auth", config.get("token", "S"))): every literal of its
//   expression, a read of the environment keeping its name;
// - pairs NAME => VALUE of PHP arrays, Ruby hashes and Perl ('password' =>
//   'S', :password => "S"), and under an array named for encryption its key
//   material ('crypt' => ['key' => 'S']);
// - a credential's name written quoted as a subscript that is assigned
//   (os.environ["WANDB_API_KEY"] = "S", ENV['DB_PASSWORD'] = 'S'), the value
//   read as an assignment's, or as a call's first argument, the second its
//   value (os.environ.setdefault("HF_TOKEN", "S"), define('DB_PASSWORD',
//   'S'), [Environment]::SetEnvironmentVariable("API_TOKEN", "S", "User"));
// - the value of a header line "NAME: VALUE" whose NAME (letters, digits, "-",
//   "_" and "." after the start, whitespace or a quote, maybe after a
//   namespace and its ":": acme:apiToken: S) looks like a credential, to the
//   end of the line or the quote that opened the header, and in a YAML flow
//   mapping ({ DEPLOY_TOKEN: S, REGION: x }) to "," or "}"; an nsswitch line
//   "passwd: files systemd" is no secret, nor an access level granted a
//   permission scope (`grants_permission`: id-token: write);
// - a typed parameter's or field's default, NAME: TYPE = VALUE
//   (`annotated_name`: def f(password: str = "S")), read as an assignment's
//   where code declares the name (`declares_in_code`: a parameter list, a
//   declaring word, a field in a type's body); a YAML, `.properties` or
//   environment line's value is read whole (password: TXlQYXNzdzByZCE=);
// - a credential's name called as a Groovy method without brackets, given
//   one quoted literal (storePassword "S");
// - HCL blocks that declare a value under a label (`kLabelledBlocks`:
//   variable "db_password" { default = "S" }), the value hidden when the label
//   looks like a credential or the block is marked sensitive;
// - in YAML name/value lists (Kubernetes and ECS env blocks), the "value:"
//   at the column of a "- name: NAME" whose NAME looks like a credential;
//   and the values of a mapping that is an item of a list given to a
//   credential's name (api_keys: / - name: prod / key: S), and of a mapping
//   given one (api_keys: / openai: S), but its names and where a secret is
//   kept; deeper, a key, a salt and a value member; and a block scalar given
//   such a key, on its more indented lines;
// - the value of a member "NAME": VALUE or 'NAME': VALUE whose NAME looks
//   like a credential (near-JSON logs, Python dicts);
// - XML: the text of an element named by a credential, and the "value"
//   attribute (else the text) of an element whose "key", "name" or
//   "variable" attribute names one, and in a property list the value after
//   a <key> that names one (<key>CLIENT_SECRET</key><string>S</string>);
// - the word after a credential flag (`is_credential_flag`) standing as a
//   word of its own, unless it continues a sentence ("--token or the"), and
//   in netrc text (after a word "machine", or "default" then "login") the
//   word after "password" or "passwd";
// - what a directive of `kSecretDirectives` announces: Dockerfile ENV NAME
//   VALUE (to the end of the line), setx NAME VALUE, aws configure set NAME
//   VALUE, npm and pulumi config set NAME VALUE and dotnet user-secrets set
//   NAME VALUE when NAME looks like a credential, the command's flags passed
//   over before NAME (pulumi config set --secret NAME S);
//   redis's requirepass and masterauth, gh secret set's --body or -b
//   value, and the password of the login sqlplus and its kin, and wandb
//   login's key, are given after their flags (sqlplus -s app/PASSWORD@ORCL);
// - in a text that names .pgpass, the password of a line
//   host:port:database:user:password; Oracle's user/password@//host:port/
//   service and user/password@host:port/service, and after an Oracle JDBC
//   URL's prefix (jdbc:oracle:thin:app/PASSWORD@...) with any connect; Go's
//   MySQL data source name user:PASSWORD@tcp(host:port)/db;
// - an HTTP client's credential pair in code: every literal of a
//   parenthesised pair given with "=" to auth, http_auth, basic_auth or
//   proxy_auth (`kAuthPairNames`) whose password is a literal
//   (requests.get(url, auth=("jane", "S"))), and every literal given to a
//   pair's constructor (`kAuthConstructors`: HTTPBasicAuth("jane", "S"),
//   reqwest's .basic_auth("u", Some("S")), a cloud's static credentials:
//   new BasicAWSCredentials("AKIA...", "S"), Aws::Credentials.new(...), and
//   any class named ...Credential or ...Credentials, inside another call
//   too: new ClientSecretCredential("t", "c", "S")), and
//   to a call's keyword argument that is a secret (`kSecretCallArguments`:
//   wandb.login(key="S"));
// - php-fpm pool lines env[NAME] = VALUE, read as NAME=VALUE;
// - under a YAML mapping named for encryption, its primary key and salt
//   (active_record_encryption: / primary_key: S, and in a flow mapping,
//   active_record_encryption: { primary_key: S }, in YAML or in code), and
//   under a reference named like a credential, what it holds beside where
//   its secret is kept (passwordRef: / current: S);
// - the literals a program gives in place of a read of the environment
//   (`environment_read`: process.env.JWT_SECRET || "S", os.getenv("NAME",
//   default="S"), os.getenv(name, "S"), env('NAME', 'S'),
//   $_ENV['NAME'] ?? 'S', env::var("NAME").unwrap_or("S")) where the name
//   read, or the name the read is assigned or given to, looks like a
//   credential, and in place of a variable or member named like a
//   credential (opts.password ?? "S"); the read stays shown;
// - SQL that sets a password (`kSqlPasswordStatements`): the literal after
//   PASSWORD (ALTER USER app WITH PASSWORD 'S'), the literal or Oracle's
//   unquoted password after IDENTIFIED BY (CREATE USER 'app'@'%' IDENTIFIED
//   BY 'S'), and the like, but no bound parameter;
// - the well-known secret formats as whole words: a PEM private key block to
//   its END line, JWTs (three base64url parts, the first two opening "eyJ"),
//   the tokens of `kTokenFormats` by their prefixes (AKIA, ghp_, sk-,
//   whsec_, SG., dapi and the others), and the credential after an
//   authorization scheme (`kAuthorizationSchemes`: Bearer S, Basic and the
//   base64 of user:password) under any name.
// A value under a credential's name that holds no secret is shown: a
// reference to where the secret lives (`is_reference`: ${DB_PASSWORD},
// os.environ.get("HF_TOKEN")), a format's placeholders or a template of a
// connection whose passwords are placeholders (`is_format_placeholder`,
// `is_connection_template`: %s, fmt.Sprintf("%s:%s@tcp(%s)/%s", ...)), as
// such a URL's or data source name's password is; a word that says whether
// one is asked for (`is_requirement_word`: Authorization: required), and
// written unquoted, a word for no value (`is_no_value`: None), a keyword
// argument passing the variable of its own name
// (`names_own_variable`: OpenAI(api_key=api_key, ...)), a bind parameter of
// an SQL statement (`is_bind_parameter`: SET password = :new_hash), and
// after a credential flag a variable the shell expands ($OPENAI_API_KEY);
// nor is a word that continues a sentence after a flag or a directive
// ("Set requirepass in redis.conf") a value.
// A line of a TOML manifest's table of packages (`kPackageTables`) that gives
// a package a version range or an inline table names no credential
// (jsonwebtoken = "9"), and a requirement line compares (PyJWT==2.8.0,
// PyJWT~=2.8) where what follows its comparison reads as a version; a line
// NAME==VALUE of a .env text whose VALUE does not assigns "=VALUE".
// With `whole_assignment` (an element of an array, as environments are
// listed), a text NAME=VALUE whose NAME holds no whitespace and no "(" (a
// call's keyword argument) and looks like a credential hides everything
// after its first "=" that does not compare a version (==, >=, <=, !=, ~=:
// PyJWT==2.8.0; DB_PASSWORD==Xk9 hides "=Xk9"), unless that is a reference
// (`is_reference`: DB_PASSWORD=${DB_PASSWORD}; or a read given fallbacks,
// whose literals alone are hidden), the variable of its name
// (DB_PASSWORD=$DB_PASSWORD) or an empty list (API_KEYS=[]).
std::optional<std::string> hide_secrets_in_text(std::string_view text, bool whole_assignment);

// Whether `text` is a flag naming a credential, whose value follows it as the
// next argument: "-" or "--" and a name that looks like a credential, with no
// "=" or whitespace (--api-key, --password), and not a switch
// (`names_credential_switch`: --password-stdin, --no-password); or redis's
// --requirepass and --masterauth.
bool is_credential_flag(std::string_view text);

}  // namespace quorlin::configuration
