// The readers of the secrets a string's text holds (`hide_secrets_in_text`
// runs them in order), by family, each family in a file of its own, and what
// they share: the stretches they mark, the characters they read, and how a
// quoted, braced or bracketed value is read to its end. The families:
// - code text with its pairs, lists and fallbacks (secret_code.cpp);
// - the line formats of configuration files and command lines
//   (secret_line_formats.cpp);
// - URLs and connection strings (secret_connections.cpp);
// - SQL that sets a password (secret_sql.cpp);
// - the well-known token formats (secret_tokens.cpp).
// A reader adds the stretches it finds to `spans`; the walk hides their
// union. Every reader is one pass over the text (no backtracking), so a long
// string costs time in proportion to its length.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "configuration/secret_formats.h"

namespace quorlin::configuration::secret_reading {

// A stretch of the text to hide, [begin, end). An empty stretch still shows
// "<redacted>": an assignment whose value is empty hides that it is.
struct Span {
  std::size_t begin;
  std::size_t end;
};

inline constexpr std::string_view kWhitespace = " \t\n\r\f\v";
inline constexpr std::string_view kLineEnds = "\n\r";
// The longest name a member is read with, so that the search back
// for its opening quote costs a bounded time.
inline constexpr std::size_t kLongestName = 256;

inline bool is_space(char c) { return c != '\0' && kWhitespace.find(c) != std::string_view::npos; }
inline bool is_quote(char c) { return c == '"' || c == '\''; }
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_alphanumeric(char c) { return is_letter(c) || is_digit(c); }
// The characters of a token's body and of a header's name.
inline bool is_token_character(char c) { return is_alphanumeric(c) || c == '-' || c == '_'; }
inline bool is_word_character(char c) { return is_alphanumeric(c) || c == '_'; }
inline bool is_base64_character(char c) { return is_token_character(c) || c == '+' || c == '/' || c == '='; }
inline bool is_line_end(char c) { return c == '\n' || c == '\r'; }
inline bool is_one_of(char c, std::string_view set) { return c != '\0' && set.find(c) != std::string_view::npos; }
// The characters of an unquoted SQL identifier, an Oracle user's among them.
inline bool is_sql_identifier_character(char c) { return is_word_character(c) || c == '$' || c == '#'; }

template <typename Predicate>
std::size_t run_end(std::string_view text, std::size_t from, Predicate belongs) {
  while (from < text.size() && belongs(text[from])) ++from;
  return from;
}

// Calls `read(start, end)` for each line of `text`, [start, end) its
// characters without the line's end.
template <typename Read>
void for_each_line(std::string_view text, Read read) {
  for (std::size_t line = 0; line < text.size();) {
    const std::size_t end = std::min(text.find_first_of(kLineEnds, line), text.size());
    read(line, end);
    line = run_end(text, end, is_line_end);
  }
}

// What the readers share (secret_reading.cpp).

// Whether a URL's user or a word looks like a token: kShortestToken or more
// letters, digits, "-" and "_", both letters and digits among them.
bool looks_like_token_user(std::string_view user);
bool is_port(std::string_view text);
// Where the quoted stretch that opens at `open` closes, past backslash
// escapes, or npos.
std::size_t closing_quote(std::string_view text, std::size_t open);
Span quoted_value(std::string_view text, std::size_t from);
std::size_t unquoted_end(std::string_view text, std::size_t from, bool connection, char enclosing,
                         bool comma_list = false);
Span braced_value(std::string_view text, std::size_t from, bool connection, char enclosing);
Span assigned_value(std::string_view text, std::size_t from, bool connection, char enclosing, bool comma_list = false);
void pass_over(std::vector<Span>& spans, std::size_t& covered, Span value, bool holds_secret);
bool is_reference_value(std::string_view text, std::size_t begin, std::size_t end, std::vector<Span>& spans);
std::optional<std::vector<Span>> call_arguments(std::string_view text, std::size_t open, std::size_t* close = nullptr);
bool holds_no_secret(std::string_view text, std::size_t begin, std::size_t end, std::vector<Span>& spans);
Span member_value(std::string_view text, std::size_t from);
// Where the bracket at `open` ("(", "[" or "{") closes, the brackets of
// every kind inside it counted and those in quoted strings not, within
// kLongestList; npos when it does not close there.
std::size_t closing_bracket(std::string_view text, std::size_t open);
// The list literal that opens at `from` (kWordListOpeners, kSliceOpener),
// as the stretch its brackets hold, or nothing when none opens there or it
// does not close within kLongestList (counted in `unclosed`, past
// kMostUnclosedLists no list is read), or when more than a closer follows
// its closing bracket before whitespace, where the brackets were no list's.
std::optional<Span> list_value(std::string_view text, std::size_t from, std::size_t& unclosed);
// Whether [begin, end) of `text` holds nothing but whitespace.
bool is_blank_stretch(std::string_view text, std::size_t begin, std::size_t end);
// The operator of `operators` that stands at `at`, if any: a word operator
// ("or") and "." only between blanks.
std::optional<std::string_view> operator_at(std::string_view text, std::size_t at,
                                            std::span<const std::string_view> operators);
// Whether [begin, end) of `text` is an empty list, "[" and "]" around
// whitespace alone.
bool is_empty_list(std::string_view text, std::size_t begin, std::size_t end);

// A credential's value at `from` written as code whose literals hold the
// secret: a first term (a quoted literal, or a name or member, maybe
// subscripted) followed by an operator of kExpressionOperators, or a name
// that is called (password or "S", "Bearer " + os.environ.get("T", "S"),
// config.get("auth", config.get("token", "S"))). When the value is such
// code and holds a literal (an empty one included), its literals are
// hidden, each quoted literal's contents and of a read of the environment
// the literals given in its place (its name stays), the expression passed
// over to its end (a ",", ";" or closing bracket outside the brackets it
// opens, or its line's end, within kLongestExpression characters), and the
// answer is true. A literal that is a format's placeholders or the template
// of a connection whose passwords are placeholders (`is_reference`:
// fmt.Sprintf("%s:%s@tcp(%s)/%s", ...)) holds no secret and stays.
bool hides_code_literals(std::string_view text, std::size_t from, std::vector<Span>& spans, std::size_t& covered);
// Where the object constructed at `from` (`kConstructionKeywords` and a
// called name: new DefaultAzureCredential()) ends, when no literal is given
// it at any depth: it holds no secret written out. Nothing when no such
// construction stands there, or it is given a literal.
std::optional<std::size_t> construction_without_literal(std::string_view text, std::size_t from);
// Where the "=" of a default stands after the type annotation that begins at
// `from` (`kAnnotationTypes`: str, Optional[str], str | None, string,
// String?, dict[str, str]), past blanks; npos when no annotation and "=" stand
// there ("==" compares), or when no value follows the "=" (a base64 pad:
// TXlQYXNzdzByZCE=).
std::size_t annotated_default(std::string_view text, std::size_t from);
// The name a type annotation gives the default whose "=" is at `equals`
// (NAME: TYPE = VALUE: def f(password: str = "S")), as [begin, end), read
// back at most kLongestName characters; nothing when no annotation stands
// before the "=".
std::optional<Span> annotated_name(std::string_view text, std::size_t equals);
// Whether the name that starts at `name` stands where code declares it, so
// that a type annotation and a default may follow it (`kDeclarationKeywords`,
// `kTypeDeclarations`): in a parameter list, after a word that declares, or
// on its own line in a type's body. A YAML, `.properties` or environment
// line is none.
bool declares_in_code(std::string_view text, std::size_t name);

// Whether the value of `name` is hidden for the mapping it stands in, named
// `parent`: an encryption's key material under a mapping named for
// encryption, and what a reference named like a credential holds beside
// where its secret is kept.
bool hidden_under(std::string_view parent, std::string_view name);
std::optional<Span> quoted_name_before(std::string_view text, std::size_t close);

// Code text with its pairs, lists and fallbacks (secret_code.cpp).

bool is_auth_pair_name(std::string_view name);
void add_member_spans(std::string_view text, std::vector<Span>& spans);
void add_quoted_name_spans(std::string_view text, std::vector<Span>& spans);
void add_auth_pair_spans(std::string_view text, std::vector<Span>& spans);
void add_secret_argument_spans(std::string_view text, std::vector<Span>& spans);
void add_fallback_spans(std::string_view text, std::vector<Span>& spans);
void add_operand_fallback_spans(std::string_view text, std::vector<Span>& spans);
void add_arrow_pair_spans(std::string_view text, std::vector<Span>& spans);

// Assignments NAME=VALUE (secret_assignments.cpp).

void add_environment_entry_spans(std::string_view text, std::vector<Span>& spans);
void add_assignment_spans(std::string_view text, std::vector<Span>& spans);

// NAME: VALUE lines and YAML (secret_yaml_lines.cpp).

void add_header_spans(std::string_view text, std::vector<Span>& spans);
void add_yaml_record_spans(std::string_view text, std::vector<Span>& spans);
void add_yaml_parent_spans(std::string_view text, std::vector<Span>& spans);
void add_flow_parent_spans(std::string_view text, std::vector<Span>& spans);

// The other line formats of configuration files and command lines
// (secret_line_formats.cpp).

void add_pgpass_spans(std::string_view text, std::vector<Span>& spans);
void add_xml_spans(std::string_view text, std::vector<Span>& spans);
void add_method_call_spans(std::string_view text, std::vector<Span>& spans);
void add_properties_spans(std::string_view text, std::vector<Span>& spans);
void add_flag_value_spans(std::string_view text, std::vector<Span>& spans);
void add_pool_environment_spans(std::string_view text, std::vector<Span>& spans);
void add_labelled_block_spans(std::string_view text, std::vector<Span>& spans);

// URLs and connection strings (secret_connections.cpp).

bool is_query_token_character(char c);
bool looks_like_query_token(std::string_view value);
const QueryCredential* query_credential_of(std::string_view name);
std::optional<Span> oracle_login_password(std::string_view text, std::size_t at, std::size_t end);
void add_url_spans(std::string_view text, std::vector<Span>& spans);
void add_oracle_spans(std::string_view text, std::vector<Span>& spans);
void add_dsn_spans(std::string_view text, std::vector<Span>& spans);

// SQL that sets a password (secret_sql.cpp).

void add_sql_password_spans(std::string_view text, std::vector<Span>& spans);

// The well-known token formats (secret_tokens.cpp).

void add_format_spans(std::string_view text, std::vector<Span>& spans);

}  // namespace quorlin::configuration::secret_reading
