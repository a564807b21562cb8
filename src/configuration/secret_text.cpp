#include "configuration/secret_text.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "configuration/credentials.h"
#include "configuration/secret_formats.h"
#include "configuration/secret_references.h"
#include "text/case_mapping.h"

namespace quorlin::configuration {

namespace {

// A stretch of the text to hide, [begin, end). An empty stretch still shows
// "<redacted>": an assignment whose value is empty hides that it is.
struct Span {
  std::size_t begin;
  std::size_t end;
};

constexpr std::string_view kWhitespace = " \t\n\r\f\v";
constexpr std::string_view kUrlSchemeEnd = "://";
constexpr std::string_view kUrlUserEnds = ":/?#";
constexpr std::string_view kUrlPathStarts = "/?#";
// What stands before the name of an assignment: NAME runs back to one of
// these (connection strings part their keywords with ";", queries with "?"
// and "&").
constexpr std::string_view kNameStops = ";&?=,(){}[]<>|!`\"'";
constexpr std::string_view kLineEnds = "\n\r";
// What a name that stands inside a connection string or a query string
// follows: there ";" and "&" end an unquoted value as well.
constexpr std::string_view kConnectionStops = ";&?";
// What ends a value's unquoted stretch after a quoted one, besides
// whitespace: password="x";, key='x', f(password='x').
constexpr std::string_view kAfterQuotedEnds = ";&,)]}>";
// What ends a member's unquoted value: "password": 123, or 'pin': None}.
constexpr std::string_view kMemberValueEnds = ",)]}";
// The longest name a member is read with, so that the search back
// for its opening quote costs a bounded time.
constexpr std::size_t kLongestName = 256;
// What ends a segment of a URL's path besides "/", "?" and "#".
constexpr std::string_view kPathSegmentEnds = "/?#\"'<>()[]{},;`|";
// Words after a credential flag that continue a sentence rather than give the
// flag its value: "Set the token with --token or the TOKEN variable."
constexpr std::string_view kProseWords[] = {"or",   "and",  "to",      "is",   "are",   "was",    "with",
                                            "for",  "the",  "a",       "an",   "in",    "of",     "as",
                                            "if",   "when", "instead", "flag", "flags", "option", "options",
                                            "directive", "directives", "setting", "settings"};
// What ends a name before "=" where the "=" compares: <=, >=, !=, and the
// compatible release ~= of a requirement line.
constexpr std::string_view kComparisonEnds = "<>!~";
// The longest run of lines a YAML name/value record is read over for its
// value after its name.
constexpr std::size_t kLongestYamlRecord = 32;

bool is_space(char c) { return c != '\0' && kWhitespace.find(c) != std::string_view::npos; }
bool is_quote(char c) { return c == '"' || c == '\''; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alphanumeric(char c) { return is_letter(c) || is_digit(c); }
// The characters of a token's body and of a header's name.
bool is_token_character(char c) { return is_alphanumeric(c) || c == '-' || c == '_'; }
bool is_word_character(char c) { return is_alphanumeric(c) || c == '_'; }
bool is_capital_or_digit(char c) { return (c >= 'A' && c <= 'Z') || is_digit(c); }
bool is_slack_character(char c) { return is_alphanumeric(c) || c == '-'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_base64_character(char c) { return is_token_character(c) || c == '+' || c == '/' || c == '='; }

bool in_alphabet(TokenAlphabet alphabet, char c) {
  switch (alphabet) {
    case TokenAlphabet::CapitalsAndDigits: return is_capital_or_digit(c);
    case TokenAlphabet::LettersAndDigits: return is_alphanumeric(c);
    case TokenAlphabet::WordCharacters: return is_word_character(c);
    case TokenAlphabet::TokenCharacters: return is_token_character(c);
    case TokenAlphabet::SlackCharacters: return is_slack_character(c);
    case TokenAlphabet::HexDigits: return is_hex_digit(c);
    case TokenAlphabet::Base64: return is_base64_character(c);
  }
  return false;
}

bool is_line_end(char c) { return c == '\n' || c == '\r'; }
bool is_one_of(char c, std::string_view set) { return c != '\0' && set.find(c) != std::string_view::npos; }
bool ends_name(char c) { return c == '\0' || is_space(c) || is_one_of(c, kNameStops); }

template <typename Predicate>
std::size_t run_end(std::string_view text, std::size_t from, Predicate belongs) {
  while (from < text.size() && belongs(text[from])) ++from;
  return from;
}

bool looks_like_token_user(std::string_view user) {
  return user.size() >= kShortestToken && std::ranges::all_of(user, is_token_character) &&
         std::ranges::any_of(user, is_letter) && std::ranges::any_of(user, is_digit);
}

bool is_port(std::string_view text) { return !text.empty() && std::ranges::all_of(text, is_digit); }

// Whether `host` is `name` or a host under it.
bool is_host(std::string_view host, std::string_view name) {
  return name.empty() || host == name || (host.ends_with(name) && host[host.size() - name.size() - 1] == '.');
}

// Secrets in the path of the URL whose text after "://" is `stretch`, which
// starts at `start` of the text: as a row of kUrlPathSecrets reads it.
void add_url_path_spans(std::string_view stretch, std::size_t start, std::vector<Span>& spans) {
  const std::size_t authority_end = std::min(stretch.find_first_of(kPathSegmentEnds), stretch.size());
  const std::string_view authority = stretch.substr(0, authority_end);
  std::string_view host = authority.substr(authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
  host = host.substr(0, host.find(':'));
  const std::string_view path = stretch.substr(authority_end);
  for (const UrlPathSecret& shape : kUrlPathSecrets) {
    if (!is_host(host, shape.host) || !path.starts_with(shape.path)) continue;
    std::size_t at = shape.path.size();
    for (std::size_t segment = 0; segment < shape.shown_segments && at < path.size(); ++segment) {
      at = std::min(path.find_first_of(kPathSegmentEnds, at), path.size());
      if (at < path.size() && path[at] == '/') ++at;
      else at = path.size();
    }
    std::size_t end = std::min(path.find_first_of(kPathSegmentEnds, at), path.size());
    if (shape.whole_rest) {
      while (end < path.size() && path[end] == '/') end = std::min(path.find_first_of(kPathSegmentEnds, end + 1), path.size());
    }
    if (end <= at || (shape.token_like && !looks_like_token_user(path.substr(at, end - at)))) continue;
    const std::size_t offset = start + authority_end;
    spans.push_back({offset + at, offset + end});
    return;
  }
}

// The URLs of kUrlPathSecrets rows with a host written without their scheme
// (hooks.slack.com/services/T.../B.../SECRET in a command line), read as
// with it: the host (or a host under it) right before a "/", from where host
// characters begin to whitespace. A URL whose secret was hidden is passed
// over, so each character is read a bounded number of times.
void add_schemeless_url_path_spans(std::string_view text, std::vector<Span>& spans) {
  const auto is_host_character = [](char c) { return is_alphanumeric(c) || c == '.' || c == '-'; };
  std::string_view previous_host;
  for (const UrlPathSecret& shape : kUrlPathSecrets) {
    if (shape.host.empty() || shape.host == previous_host) continue;
    previous_host = shape.host;
    std::size_t covered = 0;
    std::size_t whitespace = 0;  // the first whitespace at or after the last host read
    for (std::size_t found = text.find(shape.host); found != std::string_view::npos;
         found = text.find(shape.host, found + 1)) {
      const std::size_t host_end = found + shape.host.size();
      if (found < covered || host_end >= text.size() || text[host_end] != '/') continue;
      std::size_t start = found;
      while (start > 0 && is_host_character(text[start - 1])) --start;
      if (whitespace < host_end) whitespace = std::min(text.find_first_of(kWhitespace, host_end), text.size());
      const std::size_t hidden = spans.size();
      add_url_path_spans(text.substr(start, whitespace - start), start, spans);
      if (spans.size() > hidden) covered = spans.back().end;
    }
  }
}

// Whether a URL's password stands beside a token user only to fill its place.
bool is_placeholder_password(std::string_view password) {
  return password.empty() ||
         std::ranges::find(kPlaceholderPasswords, text::ascii_lowercase(password)) != std::end(kPlaceholderPasswords);
}

// URL passwords, users that are tokens and secrets in a URL's path. The user
// information runs from "://" to the last "@" before the next whitespace or
// "://", the user to its first ":"; a port then a path before that "@" leaves
// the "@" in the path. A user that looks like a token is hidden when no
// password or a placeholder stands beside it.
void add_url_spans(std::string_view text, std::vector<Span>& spans) {
  for (std::size_t scheme = text.find(kUrlSchemeEnd); scheme != std::string_view::npos;) {
    const std::size_t start = scheme + kUrlSchemeEnd.size();
    scheme = text.find(kUrlSchemeEnd, start);
    const std::string_view rest = text.substr(start, scheme == std::string_view::npos ? scheme : scheme - start);
    const std::string_view stretch = rest.substr(0, rest.find_first_of(kWhitespace));
    add_url_path_spans(stretch, start, spans);
    const std::size_t host = stretch.rfind('@');
    if (host == std::string_view::npos) continue;
    const std::size_t user_end = stretch.find_first_of(kUrlUserEnds);
    if (user_end < host && stretch[user_end] == ':') {
      const std::string_view after_user = stretch.substr(user_end + 1);
      const std::size_t path = after_user.find_first_of(kUrlPathStarts);
      const bool port_and_path = path != std::string_view::npos && user_end + 1 + path < host &&
                                 is_port(after_user.substr(0, path));
      if (port_and_path) continue;
      if (user_end + 1 < host) spans.push_back({start + user_end + 1, start + host});
      if (is_placeholder_password(stretch.substr(user_end + 1, host - user_end - 1)) &&
          looks_like_token_user(stretch.substr(0, user_end))) {
        spans.push_back({start, start + user_end});
      }
      continue;
    }
    const std::size_t user_at = stretch.find('@');
    const std::string_view user = stretch.substr(0, user_at);
    if (looks_like_token_user(user)) spans.push_back({start, start + user_at});
  }
  add_schemeless_url_path_spans(text, spans);
}

// Where the quoted stretch that opens at `open` closes: at the next quote of
// its kind that no backslash escapes (\" in shell and JSON, \' in libpq and
// Python), or npos.
std::size_t closing_quote(std::string_view text, std::size_t open) {
  for (std::size_t at = open + 1; at < text.size(); ++at) {
    if (text[at] == '\\') {
      ++at;
    } else if (text[at] == text[open]) {
      return at;
    }
  }
  return std::string_view::npos;
}

// A value that opens with a quote at `from`: the quoted stretch and those
// that follow it at once, as shell words join ('ab'\''cd', "ab"'cd'ef),
// to whitespace or what ends a value after a quote. The opening quote, and a
// closing one that ends the value, stay shown.
Span quoted_value(std::string_view text, std::size_t from) {
  std::size_t at = from;
  std::size_t last_close = std::string_view::npos;
  while (at < text.size()) {
    const char c = text[at];
    if (is_quote(c)) {
      const std::size_t close = closing_quote(text, at);
      if (close == std::string_view::npos) return {from + 1, text.size()};
      last_close = close;
      at = close + 1;
    } else if (c == '\\' && at + 1 < text.size() && !is_line_end(text[at + 1])) {
      at += 2;
    } else if (is_space(c) || is_one_of(c, kAfterQuotedEnds)) {
      break;
    } else {
      ++at;
    }
  }
  return {from + 1, at == last_close + 1 ? last_close : at};
}

// The unquoted stretch of a value from `from`: to whitespace or the end of
// the line, past a backslash's escape, and besides to ";" or "&" in a
// connection or query string (`connection`), and to "," in a list of
// assignments (`comma_list`); within `enclosing`, the quote the assignment
// stands in when there is one ("API_TOKEN=a b" as a word of a command), to
// that quote or the end of the line instead.
std::size_t unquoted_end(std::string_view text, std::size_t from, bool connection, char enclosing, bool comma_list = false) {
  std::size_t at = from;
  while (at < text.size()) {
    const char c = text[at];
    const bool space_ends = enclosing == '\0' ? is_space(c) : is_line_end(c);
    if (space_ends || (connection && (c == ';' || c == '&')) || (enclosing != '\0' && c == enclosing) ||
        (comma_list && c == ',')) {
      break;
    }
    at += c == '\\' && at + 1 < text.size() && !is_line_end(text[at + 1]) ? 2 : 1;
  }
  return at;
}

// A value that opens with "{" at `from`, as ODBC and JDBC brace one: to the
// first "}" that is not doubled ("}}" is an escaped brace), the braces shown;
// when more follows that "}" before the value's unquoted end, the braces
// were no quoting and the value runs to that end.
Span braced_value(std::string_view text, std::size_t from, bool connection, char enclosing) {
  for (std::size_t at = from + 1; at < text.size(); ++at) {
    if (text[at] != '}') continue;
    if (at + 1 < text.size() && text[at + 1] == '}') {
      ++at;
      continue;
    }
    const std::size_t end = unquoted_end(text, at + 1, connection, enclosing);
    return end == at + 1 ? Span{from + 1, at} : Span{from, end};
  }
  return {from + 1, text.size()};
}

// The value of an assignment that starts at `from`. A quoted value runs to
// its closing quote past the format's escapes, a braced one to its closing
// brace; an unquoted one as `unquoted_end` reads it, `enclosing` the quote
// the assignment stands in ("API_TOKEN=x" as a word of a command).
Span assigned_value(std::string_view text, std::size_t from, bool connection, char enclosing, bool comma_list = false) {
  if (from >= text.size()) return {from, from};
  if (is_quote(text[from])) return quoted_value(text, from);
  if (text[from] == '{') return braced_value(text, from, connection, enclosing);
  return {from, unquoted_end(text, from, connection, enclosing, comma_list)};
}

// Whether the assignment whose name starts at `name` is an item of a
// NAME=VALUE,NAME=VALUE list given to a flag that parts it at ","
// ("--set a.password=S,b=c", "--set=a.password=S"), or follows such an
// item's ",".
bool in_comma_list(std::string_view text, std::size_t name) {
  if (name > 0 && text[name - 1] == ',') return true;
  std::size_t end = name;
  if (end > 0 && text[end - 1] == '=') {
    --end;
  } else {
    while (end > 0 && is_blank(text[end - 1])) --end;
  }
  const std::string_view before = text.substr(0, end);
  return std::ranges::any_of(kCommaListFlags, [&](std::string_view flag) {
    return before.ends_with(flag) && (before.size() == flag.size() || is_space(before[before.size() - flag.size() - 1]));
  });
}

// Whether `value` is a PowerShell cmdlet (Verb-Noun: Read-Host,
// ConvertTo-SecureString), which a $variable is assigned the result of, not
// a secret written out.
bool is_cmdlet(std::string_view value) {
  const std::size_t dash = value.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 >= value.size()) return false;
  const std::string_view verb = value.substr(0, dash);
  const std::string_view noun = value.substr(dash + 1);
  const auto capitalized = [](std::string_view word) {
    return word.front() >= 'A' && word.front() <= 'Z' && std::ranges::all_of(word, is_letter) &&
           std::ranges::any_of(word, [](char c) { return c >= 'a' && c <= 'z'; });
  };
  return capitalized(verb) && capitalized(noun);
}

// The characters of a token given as a query parameter: base64's, and
// percent escapes.
bool is_query_token_character(char c) { return is_base64_character(c) || c == '%'; }

// Whether a query parameter's value, a run of `is_query_token_character`,
// looks like a token: kShortestToken or more characters before any "="
// padding (written or escaped as %3D), both letters and digits among them.
bool looks_like_query_token(std::string_view value) {
  constexpr std::string_view kEscapedPadding = "%3d";
  while (true) {
    if (value.ends_with('=')) {
      value.remove_suffix(1);
    } else if (value.size() >= kEscapedPadding.size() &&
               text::equal_ignoring_ascii_case(value.substr(value.size() - kEscapedPadding.size()), kEscapedPadding)) {
      value.remove_suffix(kEscapedPadding.size());
    } else {
      break;
    }
  }
  return value.size() >= kShortestToken && std::ranges::any_of(value, is_letter) && std::ranges::any_of(value, is_digit);
}

// The row of kQueryCredentials that names a query parameter, in any letter
// case, if any.
const QueryCredential* query_credential_of(std::string_view name) {
  for (const QueryCredential& credential : kQueryCredentials) {
    if (text::equal_ignoring_ascii_case(name, credential.name)) return &credential;
  }
  return nullptr;
}

// A value a reading has read whole: hidden unless it holds no secret, and
// passed over either way, so that no reading of the same kind starts inside
// it and each character is read a bounded number of times.
void pass_over(std::vector<Span>& spans, std::size_t& covered, Span value, bool holds_secret) {
  if (holds_secret && value.end > value.begin) spans.push_back(value);
  covered = std::max(covered, value.end);
}

// Whether the value [begin, end), under a credential's name, holds no secret
// as a reference: a placeholder or a read of the environment whole
// (`is_reference`), or a read given fallbacks or default arguments
// (`environment_read`) that reaches `end` or ends before it where only
// closers follow. The read stays shown and the literals given in its place
// are hidden (api_key = os.getenv("OPENAI_API_KEY") or "<redacted>").
bool is_reference_value(std::string_view text, std::size_t begin, std::size_t end, std::vector<Span>& spans) {
  if (begin < text.size()) {
    if (const std::optional<EnvironmentRead> read = environment_read(text, begin)) {
      const bool whole = read->end >= end ||
                         text.substr(read->end, end - read->end).find_first_not_of(",;)]}") == std::string_view::npos;
      if (whole) {
        for (const auto& [literal_begin, literal_end] : read->literals) {
          if (literal_end > literal_begin) spans.push_back({literal_begin, literal_end});
        }
        return true;
      }
    }
  }
  return is_reference(text, begin, end);
}

// Where the assignment whose name starts at `name` stands, by what comes
// before it past blanks: the character, or the word when that is a letter's.
std::string_view lead_before(std::string_view text, std::size_t name) {
  std::size_t end = name;
  while (end > 0 && is_blank(text[end - 1])) --end;
  if (end == 0) return {};
  if (!is_letter(text[end - 1])) return text.substr(end - 1, 1);
  std::size_t begin = end;
  while (begin > 0 && is_letter(text[begin - 1])) --begin;
  return text.substr(begin, end - begin);
}

// Whether the assignment whose name starts at `name` is a keyword argument,
// where its value can only be code: right after a call's "(" (OpenAI(api_key=
// ...) or after ", " in its list (a comma list a flag is given joins its
// items without a blank).
bool is_keyword_argument(std::string_view text, std::size_t name) {
  if (name >= 2 && text[name - 1] == '(' && is_word_character(text[name - 2])) return true;
  return name >= 2 && is_blank(text[name - 1]) && lead_before(text, name) == ",";
}

// Whether an assignment's value holds no secret though its name is a
// credential's: a reference to where the secret lives (`is_reference`), and
// written unquoted, the variable that holds it or, in an SQL statement, a
// bind parameter (SET password = :new_hash).
bool assigns_no_secret(std::string_view text, std::size_t name, std::string_view named, Span value,
                       std::vector<Span>& spans) {
  if (is_reference_value(text, value.begin, value.end, spans)) return true;
  if (value.end <= value.begin || value.begin == 0 || is_quote(text[value.begin - 1]) || text[value.begin - 1] == '{') {
    return false;
  }
  const std::string_view written = text.substr(value.begin, value.end - value.begin);
  return names_own_variable(named, written, is_keyword_argument(text, name)) ||
         (is_bind_parameter(written) && leads_sql_assignment(lead_before(text, name)));
}

// The arguments of the call whose "(" is at `open`, each [begin, end)
// without its blanks, parted at the "," outside brackets and quotes, read to
// the ")" within kLongestArguments, where `close` is set; nothing when the
// call does not close there.
std::optional<std::vector<Span>> call_arguments(std::string_view text, std::size_t open, std::size_t* close = nullptr) {
  const std::size_t limit = std::min(text.size(), open + kLongestArguments);
  std::vector<Span> arguments;
  std::size_t depth = 0;
  std::size_t begin = open + 1;
  const auto add = [&](std::size_t end) {
    std::size_t first = run_end(text.substr(0, end), begin, is_space);
    while (end > first && is_space(text[end - 1])) --end;
    if (end > first) arguments.push_back({first, end});
  };
  for (std::size_t at = open + 1; at < limit; ++at) {
    const char c = text[at];
    if (is_quote(c)) {
      at = closing_quote(text.substr(0, limit), at);
      if (at == std::string_view::npos) return std::nullopt;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth > 0) {
        --depth;
        continue;
      }
      if (c != ')') return std::nullopt;
      add(at);
      if (close != nullptr) *close = at;
      return arguments;
    } else if (c == ',' && depth == 0) {
      add(at);
      begin = at + 1;
    }
  }
  return std::nullopt;
}

// Whether a name, alone or the last of dotted parts, is one an HTTP client
// is given its credential pair under (`kAuthPairNames`: auth, session.auth,
// basic_auth, httpAuth), compared by its letters and digits.
bool is_auth_pair_name(std::string_view name) {
  const std::string_view last = name.substr(name.rfind('.') == std::string_view::npos ? 0 : name.rfind('.') + 1);
  std::string plain;
  for (const char c : last) {
    if (is_alphanumeric(c)) plain += text::ascii_lowercase(c);
  }
  return std::ranges::find(kAuthPairNames, plain) != std::end(kAuthPairNames);
}

// A TOML table's header line, where it starts, and whether its lines name
// packages (`kPackageTables`).
struct PackageTable {
  std::size_t start;
  bool packages;
};

// The table headers of a TOML text, [name] on a line of its own, in order.
std::vector<PackageTable> package_tables(std::string_view text) {
  std::vector<PackageTable> tables;
  for (std::size_t line = 0; line < text.size();) {
    const std::size_t end = std::min(text.find_first_of(kLineEnds, line), text.size());
    std::string_view header = text.substr(line, end - line);
    while (!header.empty() && is_blank(header.front())) header.remove_prefix(1);
    while (!header.empty() && is_blank(header.back())) header.remove_suffix(1);
    if (header.size() > 2 && header.front() == '[' && header.back() == ']' && header[1] != '[') {
      std::string_view name = header.substr(1, header.size() - 2);
      name = name.substr(name.rfind('.') == std::string_view::npos ? 0 : name.rfind('.') + 1);
      std::string last;
      for (const char c : name) {
        if (!is_blank(c) && !is_quote(c)) last += text::ascii_lowercase(c);
      }
      tables.push_back({line, std::ranges::find(kPackageTables, last) != std::end(kPackageTables)});
    }
    line = run_end(text, end, is_line_end);
  }
  return tables;
}

// Whether the assignment whose name starts at `name` and whose value starts
// at `value` names a package in a manifest's table of packages
// (jsonwebtoken = "9", pyjwt = {version = "^2.8", extras = ["crypto"]}): the
// name opens its line, the table that holds the line names packages, and the
// value is a quoted version range or an inline table. The table headers are
// read once, when first asked for.
bool declares_package(std::string_view text, std::size_t name, std::size_t value,
                      std::optional<std::vector<PackageTable>>& tables) {
  std::size_t line = name;
  while (line > 0 && is_blank(text[line - 1])) --line;
  if ((line > 0 && !is_line_end(text[line - 1])) || value >= text.size()) return false;
  if (!tables) tables = package_tables(text);
  const auto after = std::ranges::upper_bound(*tables, name, {}, &PackageTable::start);
  if (after == tables->begin() || !std::prev(after)->packages) return false;
  if (text[value] == '{') return true;
  if (!is_quote(text[value])) return false;
  const std::size_t close = closing_quote(text, value);
  return close != std::string_view::npos && is_version_range(text.substr(value + 1, close - value - 1));
}

// NAME=VALUE wherever it stands, NAME = VALUE as configuration files write
// it, and NAME ?= VALUE, NAME := VALUE, NAME ::= VALUE or NAME += VALUE as
// Makefiles do. A "=" inside a value already hidden starts no new
// assignment, so every character is read a bounded number of times; "=="
// compares. A query parameter of kQueryCredentials counts as a credential in
// a query string, one that is a credential only as a token when its value
// looks like one. An item of a comma-parted list given to a
// flag (helm --set) ends at ","; a PowerShell variable assigned a cmdlet's
// result ($pw = Read-Host -AsSecureString), and a value that is no secret
// (`assigns_no_secret`), hold no secret written out.
void add_assignment_spans(std::string_view text, std::vector<Span>& spans) {
  std::size_t covered = 0;
  std::optional<std::vector<PackageTable>> tables;
  for (std::size_t equals = text.find('='); equals != std::string_view::npos; equals = text.find('=', equals + 1)) {
    if (equals < covered || (equals + 1 < text.size() && text[equals + 1] == '=')) continue;
    // A requirement's compatible release (PyJWT~=2.8) compares.
    if (equals > 0 && text[equals - 1] == '~') continue;
    std::size_t operator_start = equals;
    if (operator_start > 0 && is_one_of(text[operator_start - 1], "?:+")) --operator_start;
    if (operator_start > 0 && operator_start < equals && text[operator_start] == ':' && text[operator_start - 1] == ':') {
      --operator_start;
    }
    std::size_t name_end = operator_start;
    while (name_end > 0 && is_blank(text[name_end - 1])) --name_end;
    std::size_t name = name_end;
    while (name > 0 && !ends_name(text[name - 1])) --name;
    if (name == name_end) continue;
    const char stop = name == 0 ? '\0' : text[name - 1];
    const std::string_view named = text.substr(name, name_end - name);
    const bool query = stop == '?' || stop == '&';
    const QueryCredential* query_credential = query ? query_credential_of(named) : nullptr;
    const bool credential = looks_like_credential(named);
    if (!credential && query_credential == nullptr) continue;
    const bool spaced = name_end < equals;
    // A parameter that is a credential only as a token holds no more than
    // its token's characters, which end before the next parameter.
    const bool token_only = !credential && query_credential->token_only;
    const std::size_t value_start = spaced ? run_end(text, equals + 1, is_blank) : equals + 1;
    Span value = token_only ? Span{equals + 1, run_end(text, equals + 1, is_query_token_character)}
                            : assigned_value(text, value_start, is_one_of(stop, kConnectionStops),
                                             is_quote(stop) ? stop : '\0', in_comma_list(text, name));
    // A keyword argument's unquoted value ends with the argument: the comma
    // stays with the list (connect(user=app, password=S, port=5432)).
    if (!token_only && value.begin == value_start && value_start < text.size() && text[value_start] != '{' &&
        is_keyword_argument(text, name)) {
      value.end = std::min(value.end, text.substr(0, value.end).find_first_of(",)", value.begin));
    }
    if (named.starts_with('$') && is_cmdlet(text.substr(value.begin, value.end - value.begin))) continue;
    // A pair given to an HTTP client's credential name is read as a pair
    // (`add_auth_pair_spans`); a package a manifest's table names is none.
    if (value_start < text.size() && text[value_start] == '(') {
      if (is_auth_pair_name(named)) continue;
      // Any other credential given a parenthesised value (a tuple, an
      // expression) is hidden within its brackets, a "," inside them
      // ending nothing: credentials=(<redacted>).
      std::size_t close = 0;
      if (credential && call_arguments(text, value_start, &close)) value = {value_start + 1, close};
    }
    if (credential && declares_package(text, name, value_start, tables)) {
      covered = std::max(covered, value.end);
      continue;
    }
    if (token_only && !looks_like_query_token(text.substr(value.begin, value.end - value.begin))) continue;
    pass_over(spans, covered, value, !assigns_no_secret(text, name, named, value, spans));
  }
}

// Whether the name at `name` stands in a YAML flow mapping ({ NAME: VALUE,
// ... }): "{" or "," stands before it (or before its quote) past blanks, and
// there a value ends at "," or "}".
bool in_flow_mapping(std::string_view text, std::size_t name) {
  std::size_t before = name > 0 && is_quote(text[name - 1]) ? name - 1 : name;
  while (before > 0 && is_blank(text[before - 1])) --before;
  return before > 0 && (text[before - 1] == '{' || text[before - 1] == ',');
}

// Whether a header "passwd: ..." lists only the sources a name service
// switch reads accounts from (nsswitch.conf), which hold no password.
bool names_name_service_sources(std::string_view name, std::string_view value) {
  if (name != kNameServiceDatabase) return false;
  bool any = false;
  for (std::size_t at = run_end(value, 0, is_space); at < value.size(); at = run_end(value, at, is_space)) {
    const std::size_t end = run_end(value, at, [](char c) { return !is_space(c); });
    const std::string word = text::ascii_lowercase(value.substr(at, end - at));
    if (std::ranges::find(kNameServiceSources, word) == std::end(kNameServiceSources)) return false;
    any = true;
    at = end;
  }
  return any;
}

// Whether the value [begin, end) of a header or a member holds no secret
// though its name is a credential's, quoted or not: a reference to where the
// secret lives (`is_reference`) or a word that says whether one is asked for
// (`is_requirement_word`).
bool holds_no_secret(std::string_view text, std::size_t begin, std::size_t end, std::vector<Span>& spans) {
  if (end <= begin) return false;
  while (end > begin && is_space(text[end - 1])) --end;
  if (end - begin >= 2 && is_quote(text[begin]) && text[end - 1] == text[begin]) {
    ++begin;
    --end;
  }
  return is_reference_value(text, begin, end, spans) || is_requirement_word(text.substr(begin, end - begin));
}

// "NAME: VALUE" header lines, and NAME: VALUE as `.properties` and YAML
// texts write it, their name (letters, digits, "-", "_" and ".") after the
// start, whitespace, a quote, or a flow mapping's "{" or ","; the value runs to the end of the line, or to
// the quote that opened the header, and in a YAML flow mapping to "," or
// "}" (a quoted one to its closing quote). An nsswitch "passwd:" line that
// lists its sources holds no password, nor does a value `holds_no_secret`
// clears (Authorization: required, password: ${DB_PASSWORD}). The end of a
// line is found once, not once per name on it, and a flow mapping's "," or
// "}" only within the line, so a one-line mapping of many credentials is
// read in one pass.
void add_header_spans(std::string_view text, std::vector<Span>& spans) {
  std::size_t covered = 0;
  std::size_t line_end = 0;  // the first line end at or after the last value read
  for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
    if (colon < covered) continue;
    std::size_t name = colon;
    while (name > 0 && (is_token_character(text[name - 1]) || text[name - 1] == '.')) --name;
    if (name == colon) continue;
    const char opener = name == 0 ? '\0' : text[name - 1];
    if (opener != '\0' && !is_space(opener) && !is_quote(opener) && opener != '{' && opener != ',') continue;
    if (!looks_like_credential(text.substr(name, colon - name))) continue;
    const std::size_t value = run_end(text, colon + 1, is_blank);
    if (line_end < value) line_end = std::min(text.find_first_of(kLineEnds, value), text.size());
    std::size_t end = line_end;
    if (is_quote(opener)) end = std::min(text.find_first_of(std::string{opener, '\n', '\r'}, value), text.size());
    std::size_t begin = value;
    if (in_flow_mapping(text, name)) {
      if (value < text.size() && is_quote(text[value])) {
        const Span quoted = quoted_value(text, value);
        begin = quoted.begin;
        end = std::min(end, quoted.end);
      } else {
        // A plain value ends before the blanks before its "," or "}", both
        // looked for within the line alone.
        end = std::min(end, text.substr(0, end).find_first_of(",}", value));
        while (end > value && is_blank(text[end - 1])) --end;
      }
    }
    if (names_name_service_sources(text.substr(name, colon - name), text.substr(value, end - value))) continue;
    pass_over(spans, covered, {begin, end}, !holds_no_secret(text, begin, end, spans));
  }
}

// A member's value that starts at `from`: a quoted string to its closing
// quote, an object or array to its closing bracket (brackets inside quoted
// strings not counted), an escaped string (\"S\", JSON written inside a
// JSON string) to its escaped closing quote, else to whitespace or what ends
// a member. A null or None value is no secret and gives an empty span.
Span member_value(std::string_view text, std::size_t from) {
  if (from >= text.size()) return {from, from};
  const char first = text[from];
  if (is_quote(first)) {
    const std::size_t close = closing_quote(text, from);
    return {from + 1, close == std::string_view::npos ? text.size() : close};
  }
  if (first == '{' || first == '[' || first == '(') {
    std::size_t depth = 0;
    for (std::size_t at = from; at < text.size(); ++at) {
      const char c = text[at];
      if (is_quote(c)) {
        at = closing_quote(text, at);
        if (at == std::string_view::npos) break;
      } else if (c == '{' || c == '[' || c == '(') {
        ++depth;
      } else if ((c == '}' || c == ']' || c == ')') && --depth == 0) {
        return {from, at + 1};
      }
    }
    return {from, text.size()};
  }
  if (first == '\\' && from + 1 < text.size() && is_quote(text[from + 1])) {
    const std::size_t close = text.find(std::string{'\\', text[from + 1]}, from + 2);
    return {from + 2, close == std::string_view::npos ? text.size() : close};
  }
  const std::size_t end = run_end(text, from, [](char c) { return !is_space(c) && !is_one_of(c, kMemberValueEnds); });
  const std::string_view word = text.substr(from, end - from);
  if (word == "null" || word == "None") return {from, from};
  return {from, end};
}

// The quoted name whose closing quote is at `close`, read back at most
// kLongestName characters to its opening quote, as [begin, end) of its
// contents; nothing when no opening quote stands there.
std::optional<Span> quoted_name_before(std::string_view text, std::size_t close) {
  const std::size_t window = close > kLongestName ? close - kLongestName : 0;
  const std::size_t found = text.substr(window, close - window).rfind(text[close]);
  if (found == std::string_view::npos) return std::nullopt;
  return Span{window + found + 1, close};
}

// "NAME": VALUE and 'NAME': VALUE members wherever they stand, in texts that
// do not read as JSON: a trailing comma or a comment, a truncated or
// NDJSON log, JSON after a log line's words, a Python dict printed. The name
// is read back from the quote before the ":" to its opening quote, at most
// kLongestName characters and within its line. A Name/Value record written
// so hides its value member too: after a name member ("name", "key" or
// "variable") whose quoted value looks like a credential, the value member
// (`is_value_member`) that follows it before the next "}".
void add_member_spans(std::string_view text, std::vector<Span>& spans) {
  std::size_t covered = 0;
  bool named_record = false;
  std::size_t record_end = 0;  // the first "}" after the last credential's name member
  for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
    if (colon < covered) continue;
    std::size_t close = colon;
    while (close > 0 && is_blank(text[close - 1]) && colon - close < kLongestName) --close;
    if (close < 2 || !is_quote(text[close - 1])) continue;
    --close;
    const std::optional<Span> quoted = quoted_name_before(text, close);
    if (!quoted) continue;
    const std::string_view name = text.substr(quoted->begin, quoted->end - quoted->begin);
    if (name.empty() || name.find_first_of(kLineEnds) != std::string_view::npos) continue;
    named_record = named_record && colon < record_end;
    const std::size_t value_start = run_end(text, colon + 1, is_blank);
    if (!looks_like_credential(name) && !(named_record && is_value_member(name))) {
      // Only a quoted value names a credential, so only a name member's
      // quoted value is read here: reading every member's object to its
      // end would read a nested text once per level.
      const bool quoted = value_start < text.size() &&
                          (is_quote(text[value_start]) || (text[value_start] == '\\' && value_start + 1 < text.size() &&
                                                           is_quote(text[value_start + 1])));
      if (!quoted || !is_name_member(name)) continue;
      const Span value = member_value(text, value_start);
      if (looks_like_credential(text.substr(value.begin, value.end - value.begin))) {
        named_record = true;
        if (record_end < value.end) record_end = std::min(text.find('}', value.end), text.size());
      }
      continue;
    }
    // A credential's value is hidden and passed over whole, unless it holds
    // no secret ("api_key": os.environ["API_KEY"]).
    const Span value = member_value(text, value_start);
    pass_over(spans, covered, value, !holds_no_secret(text, value.begin, value.end, spans));
  }
}

// Whether an unquoted argument is an expression rather than a value written
// out: a keyword argument (type=str), or a variable or member (api_key,
// $token, self.key) that does not look like a token.
bool names_expression(std::string_view argument) {
  if (argument.find('=') != std::string_view::npos) return true;
  const auto is_name_character = [](char c) { return is_word_character(c) || c == '.' || c == '$'; };
  return !argument.empty() && !is_digit(argument.front()) && std::ranges::all_of(argument, is_name_character) &&
         !looks_like_token_user(argument);
}

// A credential's name written as a quoted key or argument, and the value
// given it: a subscript assigned (os.environ["WANDB_API_KEY"] = "S",
// ENV['DB_PASSWORD'] = 'S', process.env["OPENAI_API_KEY"] = S), its value
// read as an assignment's; and a call's first argument, its second the value
// (os.environ.setdefault("HF_TOKEN", "S"), os.putenv("API_KEY", "S"),
// define('DB_PASSWORD', 'S'), [Environment]::SetEnvironmentVariable(
// "API_TOKEN", "S", "User")), read as a member's value, unless the first
// argument is a flag or the second an expression (`names_expression`). The
// name is read at
// most kLongestName characters from its quote, and a "[" or "(" inside a
// value already hidden opens no other, so each costs a bounded time beside
// the values it hides.
void add_quoted_name_spans(std::string_view text, std::vector<Span>& spans) {
  std::size_t covered = 0;
  for (std::size_t at = text.find_first_of("(["); at != std::string_view::npos; at = text.find_first_of("([", at + 1)) {
    if (at < covered) continue;
    const std::size_t open = run_end(text, at + 1, is_blank);
    if (open >= text.size() || !is_quote(text[open])) continue;
    const std::size_t length = text.substr(open + 1, kLongestName).find(text[open]);
    if (length == std::string_view::npos) continue;
    const std::size_t close = open + 1 + length;
    const std::string_view name = text.substr(open + 1, length);
    if (name.empty() || name.find_first_of(kLineEnds) != std::string_view::npos || !looks_like_credential(name)) continue;
    std::size_t after = run_end(text, close + 1, is_blank);
    Span value{after, after};
    if (text[at] == '[') {
      if (after >= text.size() || text[after] != ']') continue;
      after = run_end(text, after + 1, is_blank);
      if (after >= text.size() || text[after] != '=' || (after + 1 < text.size() && text[after + 1] == '=')) continue;
      value = assigned_value(text, run_end(text, after + 1, is_blank), false, '\0');
    } else {
      // A flag as the first argument declares an option (add_argument(
      // "--api-key", "-k", type=str)) and assigns nothing.
      if (after >= text.size() || text[after] != ',' || name.front() == '-') continue;
      value = member_value(text, argument_value_start(text, run_end(text, after + 1, is_blank)));
      // An unquoted keyword argument (type=str) is no value given the name;
      // a list or an object is, whatever it holds.
      const bool quoted = value.begin > 0 && is_quote(text[value.begin - 1]);
      const bool bracketed = value.end > value.begin && (text[value.begin] == '{' || text[value.begin] == '[');
      if (!quoted && !bracketed && names_expression(text.substr(value.begin, value.end - value.begin))) continue;
    }
    pass_over(spans, covered, value, !is_reference_value(text, value.begin, value.end, spans));
  }
}

// Name/value lists written as YAML (Kubernetes and ECS "env:" blocks): after
// a "- name: NAME" line whose NAME (quoted or not) looks like a credential,
// the value of the "value:" line at the column of "name", within the item
// and at most kLongestYamlRecord lines on.
void add_yaml_record_spans(std::string_view text, std::vector<Span>& spans) {
  constexpr std::string_view kNameKey = "name:";
  constexpr std::string_view kValueKey = "value:";
  const auto line_end = [&](std::size_t from) { return std::min(text.find_first_of(kLineEnds, from), text.size()); };
  for (std::size_t line = 0; line < text.size(); line = run_end(text, line_end(line), is_line_end)) {
    const std::size_t dash = run_end(text, line, is_blank);
    if (dash >= text.size() || text[dash] != '-' || dash + 1 >= text.size() || !is_blank(text[dash + 1])) continue;
    const std::size_t key = run_end(text, dash + 1, is_blank);
    if (!text.substr(key).starts_with(kNameKey)) continue;
    const std::size_t name_start = run_end(text, key + kNameKey.size(), is_blank);
    std::string_view name = text.substr(name_start, line_end(name_start) - name_start);
    while (!name.empty() && is_blank(name.back())) name.remove_suffix(1);
    if (name.size() >= 2 && is_quote(name.front()) && name.back() == name.front()) name = name.substr(1, name.size() - 2);
    if (!looks_like_credential(name)) continue;
    const std::size_t column = key - line;
    std::size_t next = run_end(text, line_end(line), is_line_end);
    for (std::size_t read = 0; next < text.size() && read < kLongestYamlRecord; ++read) {
      const std::size_t indent = run_end(text, next, is_blank);
      if (indent - next <= dash - line && indent < line_end(next)) break;
      if (indent - next == column && text.substr(indent).starts_with(kValueKey)) {
        const std::size_t value = run_end(text, indent + kValueKey.size(), is_blank);
        const Span hidden = value < text.size() && is_quote(text[value]) ? quoted_value(text, value)
                                                                         : Span{value, line_end(value)};
        if (hidden.end > hidden.begin) spans.push_back(hidden);
        break;
      }
      next = run_end(text, line_end(next), is_line_end);
    }
  }
}

// The password of a .pgpass line, host:port:database:user:password, in a text
// that names the file: a word of five fields parted by ":" (a "\:" is no
// part), the second a port or "*".
void add_pgpass_spans(std::string_view text, std::vector<Span>& spans) {
  if (text::ascii_lowercase(text).find(kPgpass) == std::string::npos) return;
  const auto ends_word = [](char c) { return is_space(c) || is_quote(c); };
  for (std::size_t at = 0; at < text.size();) {
    at = run_end(text, at, ends_word);
    const std::size_t end = run_end(text, at, [&](char c) { return !ends_word(c); });
    std::size_t fields[kPgpassFields];
    std::size_t count = 1;
    fields[0] = at;
    for (std::size_t c = at; c < end && count <= kPgpassFields; ++c) {
      if (text[c] == '\\') {
        ++c;
      } else if (text[c] == ':') {
        if (count == kPgpassFields) {
          ++count;
          break;
        }
        fields[count++] = c + 1;
      }
    }
    if (count == kPgpassFields) {
      const std::string_view port = text.substr(fields[1], fields[2] - 1 - fields[1]);
      if ((port == "*" || is_port(port)) && end > fields[4]) spans.push_back({fields[4], end});
    }
    at = end;
  }
}

// The characters of an unquoted SQL identifier, an Oracle user's among them.
bool is_sql_identifier_character(char c) { return is_word_character(c) || c == '$' || c == '#'; }

// Oracle's user/password@connect: a word user/PASSWORD@//host:port/service or
// user/PASSWORD@host:port/service, the user letters, digits, "_", "$" or "#"
// from the word's start, the password up to the last "@" of the word, or a
// password in double quotes (app/"p@ss"@db:1521/X). A path or a package
// (actions/checkout@v4, team/app@sha256:...) has no "//" nor a host and port
// after its "@". After the prefix of an Oracle JDBC URL
// (`kOracleJdbcPrefixes`, jdbc:oracle:thin:app/PASSWORD@...) the user starts
// there, and any connect Oracle reads follows the "@".

bool follows_oracle_jdbc_prefix(std::string_view text, std::size_t at) {
  return std::ranges::any_of(kOracleJdbcPrefixes, [&](std::string_view prefix) {
    return at >= prefix.size() && text::equal_ignoring_ascii_case(text.substr(at - prefix.size(), prefix.size()), prefix);
  });
}

bool is_oracle_host_and_port(std::string_view connect) {
  if (connect.starts_with("//")) return true;
  const std::size_t colon = connect.find(':');
  const std::size_t path = connect.find('/');
  return colon != std::string_view::npos && colon > 0 &&
         is_port(connect.substr(colon + 1, path == std::string_view::npos ? path : path - colon - 1));
}

void add_oracle_spans(std::string_view text, std::vector<Span>& spans) {
  const auto in_word = [](char c) { return !is_space(c) && !is_quote(c); };
  for (std::size_t at = 0; at < text.size();) {
    at = run_end(text, at, [](char c) { return !is_sql_identifier_character(c); });
    const bool jdbc = follows_oracle_jdbc_prefix(text, at);
    const bool word_start =
        jdbc || at == 0 || is_space(text[at - 1]) || is_quote(text[at - 1]) || text[at - 1] == '=';
    const std::size_t slash = run_end(text, at, is_sql_identifier_character);
    if (!word_start || slash == at || slash >= text.size() || text[slash] != '/') {
      at = slash;
      continue;
    }
    if (slash + 1 < text.size() && text[slash + 1] == '"') {
      const std::size_t close = text.find('"', slash + 2);
      if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != '@') {
        at = slash + 1;
        continue;
      }
      at = run_end(text, close + 2, in_word);
      const std::string_view connect = text.substr(close + 2, at - close - 2);
      if (close > slash + 2 && (jdbc ? !connect.empty() : is_oracle_host_and_port(connect))) {
        spans.push_back({slash + 2, close});
      }
      continue;
    }
    const std::size_t word_end = run_end(text, slash, in_word);
    const std::string_view word = text.substr(slash, word_end - slash);
    const std::size_t at_sign = word.rfind('@');
    at = word_end;
    if (at_sign == std::string_view::npos || at_sign <= 1 || word.substr(1, at_sign - 1).find('/') != std::string_view::npos) continue;
    const std::string_view connect = word.substr(at_sign + 1);
    if (jdbc ? !connect.empty() : is_oracle_host_and_port(connect)) spans.push_back({slash + 1, slash + at_sign});
  }
}

// A token of SQL text, as a statement that sets a password is read: a word
// (letters, digits and "_", then "$" and "#" too), a quoted literal (N'S' and E'S'
// included; `text` its contents) or one other character.
struct SqlToken {
  enum class Kind { Word, Literal, Symbol, End };
  Kind kind;
  Span text;
  std::size_t end;  // where the next token is read from
};

// The token of SQL text at or after `at`. A literal closes at its quote past
// doubled quotes ('it''s') and backslash escapes, or runs to the text's end.
SqlToken sql_token(std::string_view text, std::size_t at) {
  at = run_end(text, at, is_space);
  if (at >= text.size()) return {SqlToken::Kind::End, {at, at}, at};
  std::size_t open = at;
  if (is_one_of(text[at], kSqlLiteralPrefixes) && at + 1 < text.size() && text[at + 1] == '\'') ++open;
  if (is_quote(text[open]) || text[open] == '`') {
    std::size_t close = closing_quote(text, open);
    while (close != std::string_view::npos && close + 1 < text.size() && text[close + 1] == text[open]) {
      close = closing_quote(text, close + 1);
    }
    if (close == std::string_view::npos) return {SqlToken::Kind::Literal, {open + 1, text.size()}, text.size()};
    return {SqlToken::Kind::Literal, {open + 1, close}, close + 1};
  }
  if (is_word_character(text[at])) {
    const std::size_t end = run_end(text, at, is_sql_identifier_character);
    return {SqlToken::Kind::Word, {at, end}, end};
  }
  return {SqlToken::Kind::Symbol, {at, at + 1}, at + 1};
}

// The word of letters, digits and "_" that starts at or after `at` past
// whitespace, as [begin, end).
Span sql_word(std::string_view text, std::size_t at) {
  const std::size_t begin = run_end(text, at, is_space);
  return {begin, run_end(text, begin, is_word_character)};
}

// Whether the word [verb.begin, verb.end) opens a statement of
// kSqlPasswordStatements: the verb, "or replace" after it, then the object.
bool opens_sql_password_statement(std::string_view text, Span verb) {
  const std::string_view verb_word = text.substr(verb.begin, verb.end - verb.begin);
  if (std::ranges::none_of(kSqlPasswordStatements, [&](const SqlPasswordStatement& statement) {
        return text::equal_ignoring_ascii_case(verb_word, statement.verb);
      })) {
    return false;
  }
  Span object = sql_word(text, verb.end);
  const auto word_of = [&](Span word) { return text.substr(word.begin, word.end - word.begin); };
  if (text::equal_ignoring_ascii_case(word_of(object), kSqlOrReplace[0])) {
    const Span replace = sql_word(text, object.end);
    if (text::equal_ignoring_ascii_case(word_of(replace), kSqlOrReplace[1])) object = sql_word(text, replace.end);
  }
  return std::ranges::any_of(kSqlPasswordStatements, [&](const SqlPasswordStatement& statement) {
    return text::equal_ignoring_ascii_case(verb_word, statement.verb) &&
           (statement.object.empty() || text::equal_ignoring_ascii_case(word_of(object), statement.object));
  });
}

// The password a statement read from `at` gives, to its ";" or the text's
// end, where the statement ends; as kSqlPasswordStatements says where it
// stands.
std::size_t add_sql_statement_spans(std::string_view text, std::size_t at, std::vector<Span>& spans) {
  // What the next token may be: after PASSWORD a literal, "=" or FOR (whose
  // user runs to "="); after IDENTIFIED, BY or WITH and a plugin, then BY
  // or AS; after BY the password; after "PASSWORD (", REPLACE, VALUES or AS a
  // literal alone.
  enum class Expect {
    Nothing, AfterPassword, PasswordFor, PasswordFunction, AfterIdentified, Plugin, AfterPlugin, ByValue, Literal
  };
  Expect expect = Expect::Nothing;
  const auto hide = [&](Span value) {
    if (value.end > value.begin) spans.push_back(value);
  };
  for (SqlToken token = sql_token(text, at); token.kind != SqlToken::Kind::End; token = sql_token(text, token.end)) {
    const std::string_view word = token.kind == SqlToken::Kind::Word
                                      ? text.substr(token.text.begin, token.text.end - token.text.begin)
                                      : std::string_view{};
    const bool literal = token.kind == SqlToken::Kind::Literal;
    const auto is = [&](std::string_view keyword) { return text::equal_ignoring_ascii_case(word, keyword); };
    const auto symbol = [&](char c) { return token.kind == SqlToken::Kind::Symbol && text[token.text.begin] == c; };
    if (symbol(';')) return token.text.begin;
    const Expect was = expect;
    expect = Expect::Nothing;
    switch (was) {
      case Expect::AfterPassword:
        if (symbol('=')) expect = Expect::AfterPassword;
        else if (is(kSqlFor)) expect = Expect::PasswordFor;
        else if (is(kSqlPassword)) expect = Expect::PasswordFunction;
        else if (literal) hide(token.text);
        break;
      case Expect::PasswordFor: expect = symbol('=') ? Expect::AfterPassword : Expect::PasswordFor; continue;
      case Expect::PasswordFunction:
        if (symbol('(')) expect = Expect::Literal;
        break;
      case Expect::AfterIdentified:
        if (is(kSqlBy)) expect = Expect::ByValue;
        else if (is(kSqlWith)) expect = Expect::Plugin;
        break;
      case Expect::Plugin:
        if (literal || !word.empty()) expect = Expect::AfterPlugin;
        break;
      case Expect::AfterPlugin:
        if (is(kSqlBy)) expect = Expect::ByValue;
        else if (is(kSqlAs)) expect = Expect::Literal;
        break;
      case Expect::ByValue:
        if (is(kSqlValues)) expect = Expect::Literal;
        else if (is(kSqlPassword)) expect = Expect::AfterPassword;
        else if (literal || (!word.empty() && !is(kSqlRandom))) hide(token.text);
        break;
      case Expect::Literal:
        if (literal) hide(token.text);
        break;
      case Expect::Nothing: break;
    }
    if (expect != Expect::Nothing || (was != Expect::Nothing && (literal || was == Expect::ByValue))) continue;
    if (is(kSqlPassword)) expect = Expect::AfterPassword;
    else if (is(kSqlIdentified)) expect = Expect::AfterIdentified;
    else if (is(kSqlReplace)) expect = Expect::Literal;
  }
  return text.size();
}

// SQL statements that set a password (kSqlPasswordStatements: ALTER USER app
// WITH PASSWORD 'S', CREATE USER 'app'@'%' IDENTIFIED BY 'S', SET PASSWORD
// FOR app = 'S'), keywords in any letter case: the literal, or Oracle's
// unquoted password, is hidden. A statement is read from its opening words
// to its ";", each character once.
void add_sql_password_spans(std::string_view text, std::vector<Span>& spans) {
  for (std::size_t at = 0; at < text.size();) {
    if (!is_letter(text[at]) || (at > 0 && is_word_character(text[at - 1]))) {
      ++at;
      continue;
    }
    const Span verb{at, run_end(text, at, is_word_character)};
    at = opens_sql_password_statement(text, verb) ? add_sql_statement_spans(text, verb.begin, spans) + 1 : verb.end;
  }
}

// XML: the text of an element named by a credential (<password>S</password>,
// a CDATA section whole), and of an element whose name attribute ("key",
// "name" or "variable") names a credential, its "value" attribute
// (<add key="ClearTextPassword" value="S" />) or else its text
// (<entry key="db.password">S</entry>). A tag is read to its ">" or the next
// "<", so each character is read a bounded number of times.
void add_xml_spans(std::string_view text, std::vector<Span>& spans) {
  constexpr std::string_view kCdataOpen = "<![CDATA[";
  constexpr std::string_view kCdataClose = "]]>";
  constexpr std::string_view kValueAttribute = "value";
  const auto is_xml_name_character = [](char c) { return is_token_character(c) || c == '.' || c == ':'; };
  std::size_t covered = 0;
  for (std::size_t open = text.find('<'); open != std::string_view::npos; open = text.find('<', open + 1)) {
    if (open < covered) continue;
    const std::size_t close = text.find_first_of("<>", open + 1);
    if (close == std::string_view::npos || text[close] != '>') continue;
    const std::size_t name_end = run_end(text, open + 1, is_xml_name_character);
    if (name_end == open + 1 || !is_letter(text[open + 1])) continue;
    bool hide_text = looks_like_credential(text.substr(open + 1, name_end - open - 1));
    bool named = false;
    std::optional<Span> value_attribute;
    for (std::size_t at = run_end(text, name_end, is_space); at < close; at = run_end(text, at, is_space)) {
      const std::size_t attribute_end = run_end(text, at, is_xml_name_character);
      const std::size_t equals = run_end(text, attribute_end, is_space);
      const std::size_t quote = run_end(text, equals + 1, is_space);
      if (attribute_end == at || equals >= close || text[equals] != '=' || quote >= close || !is_quote(text[quote])) break;
      const std::size_t quote_end = text.substr(0, close).find(text[quote], quote + 1);
      if (quote_end == std::string_view::npos) break;
      const std::string_view attribute = text.substr(at, attribute_end - at);
      const std::string_view value = text.substr(quote + 1, quote_end - quote - 1);
      if (is_name_member(attribute) && looks_like_credential(value)) named = true;
      if (attribute.size() == kValueAttribute.size() && text::ascii_lowercase(attribute) == kValueAttribute) {
        value_attribute = Span{quote + 1, quote_end};
      }
      at = quote_end + 1;
    }
    if (named && value_attribute) {
      if (value_attribute->end > value_attribute->begin) spans.push_back(*value_attribute);
    } else if (named) {
      hide_text = true;
    }
    if (!hide_text || text[close - 1] == '/') continue;
    const std::size_t content = close + 1;
    std::size_t end = text.substr(content).starts_with(kCdataOpen) ? text.find(kCdataClose, content) : text.find('<', content);
    if (end == std::string_view::npos) end = text.size();
    else if (text[end] == ']') end += kCdataClose.size();
    if (end > content) {
      spans.push_back({content, end});
      covered = end;
    }
  }
}

// Whether `word` is one of `words`.
template <std::size_t N>
bool is_word(std::string_view word, const std::string_view (&words)[N]) {
  return std::ranges::find(words, word) != std::end(words);
}

// The directive that `word`, after `previous`, completes, if any.
const SecretDirective* directive_of(std::string_view previous, std::string_view word) {
  for (const SecretDirective& directive : kSecretDirectives) {
    if (directive.second.empty() ? word == directive.first : (previous == directive.first && word == directive.second)) {
      return &directive;
    }
  }
  return nullptr;
}

// Whether `text` from `at` is quoted and the quoted stretch, if so, or the
// word that ends at `end`.
Span word_value(std::string_view text, std::size_t at, std::size_t end) {
  return is_quote(text[at]) ? quoted_value(text, at) : Span{at, end};
}

// The password of an Oracle login, the word [at, end) written
// user/PASSWORD or user/PASSWORD@connect up to a quote, if any: the password
// runs to the last "@" and holds no "/".
std::optional<Span> oracle_login_password(std::string_view text, std::size_t at, std::size_t end) {
  if (is_quote(text[at])) ++at;
  end = run_end(text.substr(0, end), at, [](char c) { return !is_quote(c); });
  const std::size_t slash = run_end(text.substr(0, end), at, is_sql_identifier_character);
  if (slash == at || slash >= end || text[slash] != '/') return std::nullopt;
  const std::string_view login = text.substr(slash + 1, end - slash - 1);
  const std::string_view password = login.substr(0, login.rfind('@'));
  if (password.empty() || password.find('/') != std::string_view::npos) return std::nullopt;
  return Span{slash + 1, slash + 1 + password.size()};
}

// The word after a credential flag ("--api-key KEY", "--password 'a b'"),
// whatever it is but a word that continues a sentence ("--token or ...",
// "Set requirepass in redis.conf") or a variable the shell expands in its
// place ("--api-key $OPENAI_API_KEY"), in netrc text (after a word
// "machine", or "default" then "login") the word after "password" or
// "passwd" (machine host login bot password S), the secrets
// `kSecretDirectives` announce, and an Oracle login the first word after its
// command's flags; a reference (`is_reference`) is none. A directive's reach
// ends with its line.
void add_flag_value_spans(std::string_view text, std::vector<Span>& spans) {
  enum class Expect { Nothing, Value, Name, NameThenLine, Line, Login };
  Expect expect = Expect::Nothing;
  bool flag_value = false;      // the value expected follows a credential flag
  bool directive_word = false;  // or a directive that takes a word (requirepass)
  bool netrc = false;
  bool secret_flags = false;
  std::string_view previous;
  std::size_t last_end = 0;
  for (std::size_t at = run_end(text, 0, is_space); at < text.size(); last_end = at, at = run_end(text, at, is_space)) {
    if (text.substr(last_end, at - last_end).find_first_of(kLineEnds) != std::string_view::npos) {
      secret_flags = false;
      if (expect != Expect::Value) expect = Expect::Nothing;
    }
    std::size_t end = run_end(text, at, [](char c) { return !is_space(c); });
    const std::string_view word = text.substr(at, end - at);
    if (expect == Expect::Value) {
      expect = Expect::Nothing;
      if (!((flag_value || directive_word) && is_word(word, kProseWords))) {
        const Span value = word_value(text, at, end);
        const std::string_view written = text.substr(value.begin, value.end - value.begin);
        const bool expanded = flag_value && (is_shell_variable(written) || names_own_variable(previous, written, false));
        if (!expanded && !is_reference_value(text, value.begin, value.end, spans)) spans.push_back(value);
        end = std::max(end, value.end);
        previous = {};
        at = end;
        continue;
      }
    } else if (expect == Expect::Name || expect == Expect::NameThenLine) {
      const bool line = expect == Expect::NameThenLine;
      expect = Expect::Nothing;
      std::string_view name = word;
      if (!name.empty() && is_quote(name.front()) && name.size() > 1 && name.back() == name.front()) {
        name = name.substr(1, name.size() - 2);
      }
      if (name.find('=') == std::string_view::npos && looks_like_credential(name)) {
        expect = line ? Expect::Line : Expect::Value;
        flag_value = directive_word = false;
        previous = word;
        at = end;
        continue;
      }
    } else if (expect == Expect::Line) {
      expect = Expect::Nothing;
      const Span value = is_quote(text[at]) ? quoted_value(text, at)
                                            : Span{at, std::min(text.find_first_of(kLineEnds, at), text.size())};
      if (!holds_no_secret(text, value.begin, value.end, spans)) spans.push_back(value);
      at = std::max(end, value.end);
      previous = {};
      continue;
    } else if (expect == Expect::Login && !word.starts_with('-')) {
      expect = Expect::Nothing;
      if (const std::optional<Span> password = oracle_login_password(text, at, end)) spans.push_back(*password);
    }
    const bool credential_flag = is_credential_flag(word);
    if (credential_flag || (netrc && is_word(word, kNetrcPasswordWords)) ||
        (secret_flags && is_word(word, kSecretBodyFlags))) {
      expect = Expect::Value;
      flag_value = credential_flag;
      directive_word = false;
    } else if (const SecretDirective* directive = directive_of(previous, word)) {
      switch (directive->value) {
        case DirectiveValue::NamedWord: expect = Expect::Name; break;
        case DirectiveValue::NamedRestOfLine: expect = Expect::NameThenLine; break;
        case DirectiveValue::Word:
          expect = Expect::Value;
          flag_value = false;
          directive_word = true;
          break;
        case DirectiveValue::Flags: secret_flags = true; break;
        case DirectiveValue::OracleLogin: expect = Expect::Login; break;
      }
    }
    netrc = netrc || word == kNetrcMachine || (previous == kNetrcDefault && word == kNetrcLogin);
    previous = word;
    at = end;
  }
}

// Where a PEM private key block that begins at `at` ends: after its END
// line's closing dashes, or at the end of the text when it has none.
std::size_t private_key_block_end(std::string_view text, std::size_t at) {
  constexpr std::string_view kBegin = "-----BEGIN ";
  constexpr std::string_view kEnd = "-----END ";
  constexpr std::string_view kDashes = "-----";
  if (!text.substr(at).starts_with(kBegin)) return at;
  const std::size_t label_end = text.find(kDashes, at + kBegin.size());
  if (label_end == std::string_view::npos) return at;
  const std::string_view label = text.substr(at + kBegin.size(), label_end - at - kBegin.size());
  if (std::ranges::none_of(kPrivateKeyLabels, [&](std::string_view ending) { return label.ends_with(ending); })) return at;
  const std::size_t end_line = text.find(kEnd, label_end + kDashes.size());
  if (end_line == std::string_view::npos) return text.size();
  const std::size_t close = text.find(kDashes, end_line + kEnd.size());
  return close == std::string_view::npos ? text.size() : close + kDashes.size();
}

// Where a JWT that begins at `at` ends: three base64url parts joined by dots,
// the first two opening kJwtPartStart.
std::size_t jwt_end(std::string_view text, std::size_t at) {
  if (!text.substr(at).starts_with(kJwtPartStart)) return at;
  const std::size_t first = run_end(text, at, is_token_character);
  if (first >= text.size() || text[first] != '.') return at;
  if (!text.substr(first + 1).starts_with(kJwtPartStart)) return at;
  const std::size_t second = run_end(text, first + 1, is_token_character);
  if (second >= text.size() || text[second] != '.') return at;
  return run_end(text, second + 1, is_token_character);
}

// Where the body of `format` that begins at `body` ends, or npos when none
// does: a run of its alphabet at least `shortest` long, or with `exact`
// exactly that long before a word's end.
std::size_t token_body_end(std::string_view text, std::size_t body, const TokenFormat& format, std::size_t shortest) {
  const std::size_t end = run_end(text, body, [&](char c) { return in_alphabet(format.alphabet, c); });
  if (end - body < shortest) return std::string_view::npos;
  if (!format.exact) return end;
  const std::size_t exact_end = body + shortest;
  const bool word_ends = exact_end == text.size() || !is_token_character(text[exact_end]);
  return word_ends ? exact_end : std::string_view::npos;
}

// Where a secret of a well-known format that begins at `at` ends, or `at`.
std::size_t format_end(std::string_view text, std::size_t at) {
  if (const std::size_t end = private_key_block_end(text, at); end > at) return end;
  if (const std::size_t end = jwt_end(text, at); end > at) return end;
  const std::string_view rest = text.substr(at);
  for (const TokenFormat& format : kTokenFormats) {
    if (!rest.starts_with(format.prefix)) continue;
    std::size_t end = token_body_end(text, at + format.prefix.size(), format, format.shortest_body);
    if (end != std::string_view::npos && !format.joint.empty()) {
      end = text.substr(end).starts_with(format.joint)
                ? token_body_end(text, end + format.joint.size(), format, format.second_body)
                : std::string_view::npos;
    }
    if (end == std::string_view::npos) continue;
    if (format.tail_length > 0 && text.substr(end).starts_with(format.tail_joint)) {
      const std::size_t tail = end + format.tail_joint.size();
      const std::size_t tail_end = run_end(text, tail, is_hex_digit);
      if (tail_end - tail == format.tail_length && (tail_end == text.size() || !is_token_character(text[tail_end]))) {
        end = tail_end;
      }
    }
    return end;
  }
  return at;
}

// The well-known formats as whole words: one begins only where no token
// character stands before it, so each run of token characters is read from
// its start alone.
void add_format_spans(std::string_view text, std::vector<Span>& spans) {
  for (std::size_t at = 0; at < text.size();) {
    if (at == 0 || !is_token_character(text[at - 1])) {
      if (const std::size_t end = format_end(text, at); end > at) {
        spans.push_back({at, end});
        at = end;
        continue;
      }
    }
    ++at;
  }
}

// The literal an argument [begin, end) of a call is whole, maybe as a
// keyword's value (login="u"), as its contents: a quoted string, maybe after
// a string prefix (b"", r'').
std::optional<Span> literal_argument(std::string_view text, std::size_t begin, std::size_t end) {
  const std::size_t keyword = run_end(text.substr(0, end), begin, is_word_character);
  if (keyword > begin && !is_digit(text[begin])) {
    const std::size_t equals = run_end(text.substr(0, end), keyword, is_blank);
    if (equals < end && text[equals] == '=') begin = run_end(text.substr(0, end), equals + 1, is_blank);
  }
  std::size_t after = begin;
  const auto contents = string_literal(text.substr(0, end), begin, after);
  if (!contents || after != end) return std::nullopt;
  return Span{contents->first, contents->second};
}

// Whether the "(" at `open` follows "=" given to an HTTP client's credential
// name (`is_auth_pair_name`: auth=(...), session.auth = (...), AUTH = (...)),
// or ":" after it as a member of a Python dict ({"auth": (...)}).
bool given_to_auth_pair(std::string_view text, std::size_t open) {
  std::size_t at = open;
  while (at > 0 && is_blank(text[at - 1])) --at;
  if (at < 2 || (text[at - 1] != '=' && text[at - 1] != ':') || is_one_of(text[at - 2], "=!<>")) return false;
  const bool member = text[--at] == ':';
  while (at > 0 && is_blank(text[at - 1])) --at;
  if (member) {
    if (at == 0 || !is_quote(text[at - 1])) return false;
    const std::optional<Span> name = quoted_name_before(text, at - 1);
    return name && is_auth_pair_name(text.substr(name->begin, name->end - name->begin));
  }
  std::size_t name = at;
  while (name > 0 && at - name < kLongestName && (is_word_character(text[name - 1]) || text[name - 1] == '.')) --name;
  return name < at && (name == 0 || !is_word_character(text[name - 1])) && is_auth_pair_name(text.substr(name, at - name));
}

// Whether the "(" at `open` calls a constructor of an HTTP client's
// credential pair (`kAuthConstructors`), alone or after a dot.
bool calls_auth_constructor(std::string_view text, std::size_t open) {
  std::size_t name = open;
  while (name > 0 && open - name < kLongestName && is_word_character(text[name - 1])) --name;
  const std::string_view called = text.substr(name, open - name);
  return std::ranges::find(kAuthConstructors, called) != std::end(kAuthConstructors);
}

// An HTTP client's credential pair in code: a parenthesised pair given with
// "=" to auth, http_auth, basic_auth or proxy_auth (requests.get(url,
// auth=("jane", "S")), session.auth = ("svc", "S")) hides every literal of
// the pair when its password is a literal (the user of an API-key pair is
// the key); a pair of variables or one whose password is read from the
// environment shows. The literals given to a pair's constructor
// (HTTPBasicAuth("jane", "S"), httpx.BasicAuth(...)) are hidden, as
// arguments or keywords' values. An empty literal holds nothing and stays.
void add_auth_pair_spans(std::string_view text, std::vector<Span>& spans) {
  std::size_t covered = 0;
  for (std::size_t open = text.find('('); open != std::string_view::npos; open = text.find('(', open + 1)) {
    if (open < covered) continue;
    const bool constructor = calls_auth_constructor(text, open);
    if (!constructor && !given_to_auth_pair(text, open)) continue;
    const std::optional<std::vector<Span>> arguments = call_arguments(text, open);
    if (!arguments || arguments->empty()) continue;
    if (!constructor && (arguments->size() != 2 || !literal_argument(text, arguments->back().begin, arguments->back().end))) {
      continue;
    }
    for (const Span& argument : *arguments) {
      const std::optional<Span> literal = literal_argument(text, argument.begin, argument.end);
      if (literal && literal->end > literal->begin) spans.push_back(*literal);
    }
    covered = arguments->back().end;
  }
}

// php-fpm pool lines env[NAME] = VALUE, the name unquoted, at a line's
// start, read as NAME=VALUE: a credential's value to the end of the line or
// its closing quote is hidden, unless it is the variable of its name
// ($DB_PASSWORD, which php-fpm fills in) or a reference.
void add_pool_environment_spans(std::string_view text, std::vector<Span>& spans) {
  for (std::size_t line = 0; line < text.size();) {
    const std::size_t line_end = std::min(text.find_first_of(kLineEnds, line), text.size());
    const std::string_view within = text.substr(0, line_end);
    const std::size_t start = run_end(within, line, is_blank);
    line = run_end(text, line_end, is_line_end);
    if (!within.substr(start).starts_with(kPoolEnvironment)) continue;
    const std::size_t name = start + kPoolEnvironment.size();
    const std::size_t close = run_end(within, name, [](char c) { return c != ']' && c != '[' && !is_space(c) && !is_quote(c); });
    if (close == name || close >= line_end || text[close] != ']') continue;
    const std::size_t equals = run_end(within, close + 1, is_blank);
    if (equals >= line_end || text[equals] != '=') continue;
    const std::size_t value_start = run_end(within, equals + 1, is_blank);
    std::size_t value_end = line_end;
    while (value_end > value_start && is_blank(text[value_end - 1])) --value_end;
    const Span value = value_start < line_end && is_quote(text[value_start]) ? quoted_value(within, value_start)
                                                                             : Span{value_start, value_end};
    const std::string_view named = text.substr(name, close - name);
    if (value.end <= value.begin || !looks_like_credential(named) ||
        names_own_variable(named, text.substr(value.begin, value.end - value.begin), false) ||
        is_reference_value(text, value.begin, value.end, spans)) {
      continue;
    }
    spans.push_back(value);
  }
}

// Whether the value of `name` is hidden for the mapping it stands in, named
// `parent`: an encryption's primary key or salt under a mapping named for
// encryption, and what a reference named like a credential holds beside
// where its secret is kept.
bool hidden_under(std::string_view parent, std::string_view name) {
  if (names_encryption(parent) && names_key_material(name)) return true;
  return names_reference(parent) && looks_like_credential(parent) && !names_secret_location(name);
}

// What a YAML line's key is given by the line it stands under: an
// encryption's primary key or salt under a mapping named for encryption
// (active_record_encryption: / primary_key: S, key_derivation_salt: S), and
// what a reference named like a credential holds beside where its secret is
// kept (passwordRef: / current: S). Lines are read once, each mapping's key
// kept while the lines under it are more indented.
void add_yaml_parent_spans(std::string_view text, std::vector<Span>& spans) {
  struct Parent {
    std::size_t indent;
    std::string_view name;
  };
  std::vector<Parent> parents;
  const auto is_key_character = [](char c) { return is_token_character(c) || c == '.'; };
  for (std::size_t line = 0; line < text.size();) {
    const std::size_t line_end = std::min(text.find_first_of(kLineEnds, line), text.size());
    const std::string_view within = text.substr(0, line_end);
    const std::size_t line_start = line;
    line = run_end(text, line_end, is_line_end);
    std::size_t key = run_end(within, line_start, is_blank);
    if (key >= line_end || text[key] == '#') continue;
    const bool item = text[key] == '-' && key + 1 < line_end && is_blank(text[key + 1]);
    if (item) key = run_end(within, key + 1, is_blank);
    const std::size_t indent = key - line_start;
    while (!parents.empty() && parents.back().indent >= indent) parents.pop_back();
    std::string_view name;
    std::size_t colon = key;
    if (key < line_end && is_quote(text[key])) {
      const std::size_t close = closing_quote(within, key);
      colon = close == std::string_view::npos ? line_end : close + 1;
      if (close != std::string_view::npos) name = text.substr(key + 1, close - key - 1);
    } else {
      colon = run_end(within, key, is_key_character);
      name = text.substr(key, colon - key);
    }
    if (name.empty() || colon >= line_end || text[colon] != ':' || (colon + 1 < line_end && !is_blank(text[colon + 1]))) {
      // A plain item of a list given to a credential name (basic_auth: /
      // - user / - S) is hidden as the name's value on one line would be.
      if (item && !parents.empty() && looks_like_credential(parents.back().name)) {
        std::size_t value_end = line_end;
        while (value_end > key && is_blank(text[value_end - 1])) --value_end;
        if (value_end > key && !holds_no_secret(text, key, value_end, spans)) spans.push_back({key, value_end});
      }
      continue;
    }
    const std::size_t value_start = run_end(within, colon + 1, is_blank);
    if (value_start >= line_end || text[value_start] == '#') {
      parents.push_back({indent, name});
      continue;
    }
    if (parents.empty() || !hidden_under(parents.back().name, name)) continue;
    std::size_t value_end = line_end;
    while (value_end > value_start && is_blank(text[value_end - 1])) --value_end;
    // As a header line's, the value runs to the end of the line, quotes and all.
    if (!holds_no_secret(text, value_start, value_end, spans)) spans.push_back({value_start, value_end});
  }
}

// The name, quoted or not, that ends at `end` of `text` past blanks, read
// back at most kLongestName characters, as [begin, end); empty at `end`
// when none.
Span name_before(std::string_view text, std::size_t end) {
  while (end > 0 && is_blank(text[end - 1])) --end;
  if (end > 0 && is_quote(text[end - 1])) {
    const std::optional<Span> quoted = quoted_name_before(text, end - 1);
    return quoted ? *quoted : Span{end, end};
  }
  std::size_t begin = end;
  while (begin > 0 && end - begin < kLongestName && (is_token_character(text[begin - 1]) || text[begin - 1] == '.')) {
    --begin;
  }
  return {begin, end};
}

// Whether the member name that starts at `name` (after its quote, if
// quoted) opens a member of a flow mapping: "{" or "," before it, past
// whitespace and line ends.
bool opens_flow_member(std::string_view text, std::size_t name) {
  std::size_t before = name > 0 && is_quote(text[name - 1]) ? name - 1 : name;
  const std::size_t start = before;
  while (before > 0 && start - before < kLongestName && is_space(text[before - 1])) --before;
  return before > 0 && (text[before - 1] == '{' || text[before - 1] == ',');
}

// The same for flow mappings, one line or several ({ primary_key: S,
// key_derivation_salt: S } under active_record_encryption:, and
// {"active_record_encryption": {"primary_key": "S"}} in a text that does not
// read as JSON): a mapping's key is the name before the ":" before its "{",
// and a member's value, quoted, bracketed or plain to its "," or "}", is
// hidden when `hidden_under` says so of that key, unless it holds no
// secret. The text is read once: each bracket opens or closes one entry
// of a stack, and a quoted string, or a value read, is passed over.
void add_flow_parent_spans(std::string_view text, std::vector<Span>& spans) {
  // The key of each "{" open (empty for a "[", which holds no members).
  std::vector<std::string_view> opens;
  bool quotes_close = true;  // false once a quote has not closed
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (is_quote(c) && quotes_close && (at == 0 || text[at - 1] != '\\')) {
      const std::size_t close = closing_quote(text, at);
      // A string passed over whole, a member's name too: its ":" is read next.
      if (close == std::string_view::npos) {
        quotes_close = false;
      } else {
        at = close;
      }
    } else if (c == '{') {
      std::size_t colon = at;
      while (colon > 0 && at - colon < kLongestName && is_space(text[colon - 1])) --colon;
      const Span key = colon > 0 && text[colon - 1] == ':' ? name_before(text, colon - 1) : Span{at, at};
      opens.push_back(text.substr(key.begin, key.end - key.begin));
    } else if (c == '[') {
      opens.emplace_back();
    } else if (c == '}' || c == ']') {
      if (!opens.empty()) opens.pop_back();
    } else if (c == ':' && !opens.empty() && !opens.back().empty()) {
      const Span name = name_before(text, at);
      if (name.end <= name.begin || !opens_flow_member(text, name.begin)) continue;
      if (!hidden_under(opens.back(), text.substr(name.begin, name.end - name.begin))) continue;
      const std::size_t value = run_end(text, at + 1, is_blank);
      if (value >= text.size()) break;
      Span hidden{value, value};
      if (is_quote(text[value])) {
        hidden = quoted_value(text, value);
      } else if (text[value] == '{' || text[value] == '[') {
        hidden = member_value(text, value);
      } else {
        // A plain value ends at a "," or a closing bracket outside the
        // brackets it opens (${PRIMARY_KEY}), or at the end of its line.
        std::size_t depth = 0;
        for (hidden.end = value; hidden.end < text.size() && !is_line_end(text[hidden.end]); ++hidden.end) {
          const char v = text[hidden.end];
          if (v == '{' || v == '[') {
            ++depth;
          } else if (v == '}' || v == ']' || v == ',') {
            if (depth == 0) break;
            if (v != ',') --depth;
          }
        }
        while (hidden.end > value && is_blank(text[hidden.end - 1])) --hidden.end;
      }
      if (!holds_no_secret(text, hidden.begin, hidden.end, spans) && hidden.end > hidden.begin) spans.push_back(hidden);
      at = std::max(at, hidden.end);
      if (at > value && at < text.size() && is_quote(text[at])) continue;  // the closing quote is passed over next
      --at;
    }
  }
}

// The name an expression at `at` is assigned or given to: the name before an
// "=" that assigns (or ":="), a ":" or PHP's "=>", quoted or not; or the
// quoted first argument of the call whose second argument it is
// (define('DB_PASSWORD', getenv(...))). Empty when none; read back at most
// kLongestName characters.
std::string_view receiving_name(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end > 0 && is_blank(text[end - 1])) --end;
  if (end == 0) return {};
  const char mark = text[end - 1];
  std::size_t before = end - 1;
  if (mark == '=') {
    if (before > 0 && is_one_of(text[before - 1], "=!<>")) return {};
    if (before > 0 && text[before - 1] == ':') --before;
  } else if (mark == '>' && before > 0 && text[before - 1] == '=') {
    --before;
  } else if (mark != ':' && mark != ',') {
    return {};
  }
  while (before > 0 && is_blank(text[before - 1])) --before;
  if (before == 0) return {};
  if (is_quote(text[before - 1])) {
    const std::optional<Span> name = quoted_name_before(text, before - 1);
    if (!name) return {};
    if (mark == ',') {
      std::size_t call = name->begin - 1;
      while (call > 0 && is_blank(text[call - 1])) --call;
      if (call == 0 || text[call - 1] != '(') return {};
    }
    return text.substr(name->begin, name->end - name->begin);
  }
  if (mark == ',') return {};
  std::size_t name = before;
  while (name > 0 && before - name < kLongestName && (is_word_character(text[name - 1]) || is_one_of(text[name - 1], ".$-"))) {
    --name;
  }
  return text.substr(name, before - name);
}

// Reads of the environment wherever they stand, with the literals a program
// gives in their place (`environment_read`: process.env.JWT_SECRET || "S",
// os.getenv("NAME", default="S")): those are hidden where the name read, or
// the name the read is assigned or given to (`receiving_name`), looks like a
// credential, and the read itself stays shown; fallbacks of other names
// (os.getenv("AWS_REGION") or "us-east-1") stay. A read starts a word, and
// one read, its fallbacks included, is passed over whole.
void add_fallback_spans(std::string_view text, std::vector<Span>& spans) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (at > 0 && (is_word_character(text[at - 1]) || is_one_of(text[at - 1], ".:$"))) continue;
    const std::optional<EnvironmentRead> read = environment_read(text, at);
    if (!read) continue;
    if (!read->literals.empty() &&
        (looks_like_credential(read->name) || looks_like_credential(receiving_name(text, at)))) {
      for (const auto& [begin, end] : read->literals) {
        if (end > begin) spans.push_back({begin, end});
      }
    }
    at = std::max(at, read->end - 1);
  }
}

std::string with_spans_hidden(std::string_view text, std::vector<Span> spans) {
  std::ranges::sort(spans, {}, &Span::begin);
  std::string shown;
  std::size_t copied = 0;
  for (std::size_t index = 0; index < spans.size();) {
    const std::size_t begin = std::max(spans[index].begin, copied);
    std::size_t end = spans[index].end;
    for (++index; index < spans.size() && spans[index].begin <= end; ++index) end = std::max(end, spans[index].end);
    shown.append(text.substr(copied, begin - copied));
    shown.append(kRedacted);
    copied = std::max(end, begin);
  }
  shown.append(text.substr(copied));
  return shown;
}

}  // namespace

bool is_credential_flag(std::string_view text) {
  if (std::ranges::find(kSecretValueFlags, text) != std::end(kSecretValueFlags)) return true;
  return text.size() > 1 && text.front() == '-' && text.find('=') == std::string_view::npos &&
         text.find_first_of(kWhitespace) == std::string_view::npos && looks_like_credential(text) &&
         !names_credential_switch(text);
}

std::optional<std::string> hide_secrets_in_text(std::string_view text, bool whole_assignment) {
  std::vector<Span> spans;
  if (whole_assignment) {
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    // A requirement line compares a version (PyJWT==2.8.0, PyJWT>=2.8,
    // PyJWT~=2.8) and assigns nothing.
    const bool compares = equals != std::string_view::npos &&
                          ((equals + 1 < text.size() && text[equals + 1] == '=') ||
                           (!name.empty() && is_one_of(name.back(), kComparisonEnds)));
    if (equals != std::string_view::npos && !compares && name.find_first_of(kWhitespace) == std::string_view::npos &&
        name.find('(') == std::string_view::npos && looks_like_credential(name) &&
        !is_reference_value(text, equals + 1, text.size(), spans) &&
        !names_own_variable(name, text.substr(equals + 1), false)) {
      spans.push_back({equals + 1, text.size()});
    }
  }
  add_url_spans(text, spans);
  add_assignment_spans(text, spans);
  add_header_spans(text, spans);
  add_member_spans(text, spans);
  add_quoted_name_spans(text, spans);
  add_yaml_record_spans(text, spans);
  add_pgpass_spans(text, spans);
  add_oracle_spans(text, spans);
  add_sql_password_spans(text, spans);
  add_xml_spans(text, spans);
  add_flag_value_spans(text, spans);
  add_format_spans(text, spans);
  add_auth_pair_spans(text, spans);
  add_pool_environment_spans(text, spans);
  add_yaml_parent_spans(text, spans);
  add_flow_parent_spans(text, spans);
  add_fallback_spans(text, spans);
  if (spans.empty()) return std::nullopt;
  return with_spans_hidden(text, std::move(spans));
}

}  // namespace quorlin::configuration
