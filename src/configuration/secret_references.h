// Values written where a secret would stand that hold none: a placeholder a
// shell, a compose file or a template fills in, a program's read of the
// environment, a bind parameter of an SQL statement, the variable a
// credential is passed in, and the words that say whether a credential is
// asked for. Under a credential's name such a value tells nothing the secret
// does, so it is shown as written; each form is declared as a row of a table
// here, and a value is one only when it is the form whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace quorlin::configuration {

// The end of the reference that begins at `at` of `text`, or `at` when none
// does. A reference is, as a row of its table reads it:
// - a placeholder of a name or a path of names: ${NAME} and ${var.name}
//   (shells, compose files, Spring, Terraform), ${{ secrets.NAME }} (CI
//   workflows), {{ vault_password }} and {{ .Values.db.password }} (Jinja,
//   Helm); one that gives a default (${NAME:-x}, ${NAME:x}) or a filter
//   ({{ x | default('y') }}) is none, as the default may be the secret;
// - a read of the environment by a quoted name (os.environ.get("NAME"),
//   os.getenv("NAME"), os.environ["NAME"], process.env["NAME"],
//   ENV["NAME"], ENV.fetch("NAME"), System.getenv("NAME"), getenv("NAME"),
//   Deno.env.get("NAME"), os.Getenv("NAME"), env::var("NAME"),
//   Environment.GetEnvironmentVariable("NAME"), PHP's $_ENV["NAME"] and
//   $_SERVER["NAME"]) or by a bare one (process.env.NAME,
//   import.meta.env.NAME, $env:NAME).
std::size_t reference_end(std::string_view text, std::size_t at);

// Whether the value [begin, end) of `text` is a reference whole: one begins
// at `begin` and reaches `end`, or ends before it where only the brackets,
// "," or ";" that close what the value stands in follow
// (OpenAI(api_key=os.environ.get("KEY")), {"key": os.environ["KEY"]}); or
// it is a format's placeholders alone (`is_format_placeholder`: %s), or a
// template of a connection whose passwords are placeholders
// (`is_connection_template`).
bool is_reference(std::string_view text, std::size_t begin, std::size_t end);
bool is_reference(std::string_view value);

// The end of a call that reads the environment by a quoted name alone and
// begins at `at` (os.getenv("NAME"), and Laravel's env('NAME'), which is no
// reference as a whole value, where "env(" may mean something else): in a
// credential's value written as code, its name is no literal that holds
// the secret. `at` when none begins there.
std::size_t read_by_name_end(std::string_view text, std::size_t at);

// A read of the environment by a quoted or a bare name (a form of
// `reference_end`) with what a program gives in place of what it finds:
// literals after a fallback operator (process.env.NAME ?? "S",
// os.getenv("NAME") or "S", getenv('NAME') ?: 'S', ENV["NAME"] || "S"), in
// a Ruby block (ENV.fetch("NAME") { "S" }) or as a default argument of the
// read's call, positional or keyword (os.getenv("NAME", "S"),
// os.getenv("NAME", default="S")), at any depth, a fallback or a default
// being another read with its own. A call may read a name a variable holds
// where default arguments follow it (os.getenv(name, "S")), its `name` then
// empty; Laravel's env("NAME", "S") is a read only with a literal default. `literals` holds the contents of each
// literal, between its quotes; `end` is where the read and what follows it
// end. A read's call is read to its ")" within a bounded stretch, so an
// unclosed one costs a bounded time.
struct EnvironmentRead {
  std::string_view name;
  std::size_t end = 0;
  std::vector<std::pair<std::size_t, std::size_t>> literals;
};
std::optional<EnvironmentRead> environment_read(std::string_view text, std::size_t at);

// Where the value of a call's argument that begins at `at` of `text` begins:
// past a keyword's name and its "=" or ":" (default="S", PHP's default: 'S'),
// or `at` when it names none ("==" and "::" name none).
std::size_t argument_value_start(std::string_view text, std::size_t at);

// The string literal that opens at `at` of `text`: a quoted string (", ' or
// `), maybe after a prefix of one or two of r, b, u, f, $ and @ (b"", rb'',
// C#'s $"" and @""), read
// to its closing quote past backslash escapes. Its contents, as [begin, end),
// with `after` set past the closing quote; nothing when none opens there or
// it does not close.
std::optional<std::pair<std::size_t, std::size_t>> string_literal(std::string_view text, std::size_t at,
                                                                  std::size_t& after);

// Whether `value` reads as a version range a package manifest gives a
// package ("^9.0.0", "~1.4.6", ">=1, <2", "9", "*"): it opens with a digit or
// a range's operator and holds only what ranges write.
bool is_version_range(std::string_view value);

// Whether `value` is the variable that holds the credential named `name`,
// by the same name (the last of a dotted name's parts) in any letter case,
// "-" and "_" aside: $NAME or ${NAME},
// and with `bare`, where the value can only be code (an argument list), the
// name alone or a member of that name (api_key=api_key, args.api_key).
bool names_own_variable(std::string_view name, std::string_view value, bool bare);

// Whether `value`, but the brackets, "," or ";" that close what it stands in
// and the quote of the text that holds it, is nothing but placeholders that a program fills in with a value as it
// formats a text (`kFormatPlaceholders`), one at least: printf's verbs %s,
// %v, %q and %d, with an argument's index or name (%[1]s, %(password)s) and
// the flags "+" and "#"; a format field in braces, empty, numbered or named,
// with a conversion and a format spec ({}, {0}, {password}, {pw!r},
// {0:>8}); Ruby's #{password} and ${password}. So
// the passwords of Go's fmt.Sprintf("%s:%s@tcp(%s)/%s", ...) and of Python's
// f"postgresql://{user}:{password}@{host}/db" hold none.
bool is_format_placeholder(std::string_view value);

// Whether the text [begin, end) of `text` is a template of a connection
// (a URL, a data source name, a keyword connection string) in which every
// place that holds a password holds placeholders alone
// (`is_format_placeholder`), one place at least: the password of user
// information, from the user's ":" to the "@" (the user after "://" when a
// scheme is written: postgres://%s:%s@%s/%s, %s:%s@tcp(%s:%d)/%s), and the
// value of a keyword that looks like a credential (host=%s password=%s
// dbname=%s, Server={0};Password={1}). Such a template, given to a format
// call or written as an interpolated string, holds no secret; one with a
// password written out, or with no password's place, is no template of this
// kind.
bool is_connection_template(std::string_view text, std::size_t begin, std::size_t end);

// Whether `value` is an access level granted to the permission scope `name`
// (`kPermissionScopes`, in ASCII lower case: GitHub Actions' id-token, whose
// name reads like an identity token's) rather than a credential: read, write
// or none, in ASCII lower case, quoted or not (permissions: / id-token:
// write).
bool grants_permission(std::string_view name, std::string_view value);

// Whether `value` is an environment variable a shell expands: "$" and a name
// of capitals, digits and "_" ($OPENAI_API_KEY), as a command's argument is.
bool is_shell_variable(std::string_view value);

// Whether `value` is a bind parameter of an SQL statement: :name, :1,
// @name, ?, $1, %s or %(name)s.
bool is_bind_parameter(std::string_view value);

// Whether the word before an assignment says that it stands in an SQL
// statement, where "=" sets or compares a column: SET, WHERE, AND, OR (any
// letter case), or the "," between a SET's columns.
bool leads_sql_assignment(std::string_view word);

// Whether `value`, written unquoted, is a word for no value (`kNoValues`:
// Python's None, null, nil, undefined, YAML's ~), which a parameter, a field
// or a setting is given where no secret is set: def f(password: str = None).
bool is_no_value(std::string_view value);

// Whether a header's or a member's value says whether a credential is asked
// for rather than giving one: "required" or "optional", in any letter case
// (Authorization: required).
bool is_requirement_word(std::string_view value);

}  // namespace quorlin::configuration
