// The readers of secrets in assignments NAME=VALUE as configuration files and
// command lines write them: dotenv, shell and Makefile lines, connection and
// query strings, a flag's comma list, and an environment list's entries.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "configuration/credentials.h"
#include "configuration/secret_formats.h"
#include "configuration/secret_reading.h"
#include "configuration/secret_references.h"
#include "configuration/secret_text.h"
#include "text/case_mapping.h"

namespace quorlin::configuration::secret_reading {

namespace {

// What stands before the name of an assignment: NAME runs back to one of
// these (connection strings part their keywords with ";", queries with "?"
// and "&").
constexpr std::string_view kNameStops = ";&?=,(){}[]<>|!`\"'";
// What a name that stands inside a connection string or a query string
// follows: there ";" and "&" end an unquoted value as well.
constexpr std::string_view kConnectionStops = ";&?";
// What ends a name before "=" where the "=" compares: <=, >=, !=, and the
// compatible release ~= of a requirement line.
constexpr std::string_view kComparisonEnds = "<>!~";

bool ends_name(char c) { return c == '\0' || is_space(c) || is_one_of(c, kNameStops); }

}  // namespace

namespace {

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
// written unquoted, a word for no value (`is_no_value`: def f(password: str
// = None)), the variable that holds it or, in an SQL statement, a bind
// parameter (SET password = :new_hash).
bool assigns_no_secret(std::string_view text, std::size_t name, std::string_view named, Span value,
                       std::vector<Span>& spans) {
  if (is_reference_value(text, value.begin, value.end, spans)) return true;
  if (value.end <= value.begin || value.begin == 0 || is_quote(text[value.begin - 1]) || text[value.begin - 1] == '{') {
    return false;
  }
  const std::string_view written = text.substr(value.begin, value.end - value.begin);
  return is_no_value(written) || names_own_variable(named, written, is_keyword_argument(text, name)) ||
         (is_bind_parameter(written) && leads_sql_assignment(lead_before(text, name)));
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

// Whether what stands at `at`, the text after a requirement's comparison
// to whitespace or ";" (an environment marker), reads as a version
// (PyJWT==2.8.0, PyJWT>=2.8,<3): only then does the line compare; a value
// after "==" that reads as none is assigned "=" and the rest
// (DB_PASSWORD==Xk9$mP2qL8vN).
bool compares_a_version(std::string_view text, std::size_t at) {
  const std::size_t end = run_end(text, at, [](char c) { return !is_space(c) && c != ';'; });
  // Each specifier parted by ",", past its comparison, is a number and
  // `kVersionWords` between numbers, and after a "+" a local label.
  std::string_view specifiers = text.substr(at, end - at);
  if (specifiers.empty()) return false;
  while (!specifiers.empty()) {
    const std::size_t comma = std::min(specifiers.find(','), specifiers.size());
    std::string_view version = specifiers.substr(0, comma);
    specifiers.remove_prefix(std::min(comma + 1, specifiers.size()));
    while (!version.empty() && is_one_of(version.front(), "<>=!~")) version.remove_prefix(1);
    if (version.empty() || !is_digit(version.front())) return false;
    bool local = false;
    for (std::size_t c = 0; c < version.size();) {
      if (is_letter(version[c])) {
        const std::size_t word_end = run_end(version, c, is_letter);
        const std::string word = text::ascii_lowercase(version.substr(c, word_end - c));
        if (!local && std::ranges::find(kVersionWords, word) == std::end(kVersionWords)) return false;
        c = word_end;
      } else if (is_digit(version[c]) || is_one_of(version[c], ".*!-_")) {
        ++c;
      } else if (version[c] == '+') {
        local = true;
        ++c;
      } else {
        return false;
      }
    }
  }
  return true;
}

// A line NAME==VALUE whose NAME opens the line and looks like a credential,
// as a .env text writes a value that starts with "=": the value, "=" and the
// rest to whitespace, unless the line compares a version (PyJWT==2.8.0).
// `equals` is the first "=".
std::optional<Span> doubled_assignment(std::string_view text, std::size_t equals) {
  std::size_t name = equals;
  while (name > 0 && !ends_name(text[name - 1])) --name;
  std::size_t line = name;
  while (line > 0 && is_blank(text[line - 1])) --line;
  // A YAML list's item opens its line after its dash (environment: / -
  // DB_PASSWORD==S).
  if (line > 0 && line < name && text[line - 1] == '-') {
    --line;
    while (line > 0 && is_blank(text[line - 1])) --line;
  }
  const std::size_t value = equals + 2;
  if (name == equals || (line > 0 && !is_line_end(text[line - 1])) || value >= text.size() || is_space(text[value]) ||
      is_quote(text[value]) || !looks_like_credential(text.substr(name, equals - name)) ||
      compares_a_version(text, value)) {
    return std::nullopt;
  }
  return Span{equals + 1, unquoted_end(text, value, false, '\0')};
}

}  // namespace

// An element of an array, as environments are listed: a text NAME=VALUE whose
// NAME holds no whitespace and no "(" (a call's keyword argument) and looks
// like a credential hides everything after its first "=", unless the line
// is a requirement, comparing a version (PyJWT==2.8.0, PyJWT>=2.8,
// PyJWT~=2.8: it assigns nothing), or what follows is a reference
// (DB_PASSWORD=${DB_PASSWORD}; or a read given fallbacks, whose literals
// alone are hidden), the variable of its name (DB_PASSWORD=$DB_PASSWORD) or
// an empty list (API_KEYS=[]).
void add_environment_entry_spans(std::string_view text, std::vector<Span>& spans) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view name = text.substr(0, equals);
  const bool doubled = equals + 1 < text.size() && text[equals + 1] == '=';
  const bool compares = (doubled || (!name.empty() && is_one_of(name.back(), kComparisonEnds))) &&
                        compares_a_version(text, equals + (doubled ? 2 : 1));
  if (!compares && name.find_first_of(kWhitespace) == std::string_view::npos &&
      name.find('(') == std::string_view::npos && looks_like_credential(name) &&
      !is_empty_list(text, equals + 1, text.size()) && !is_reference_value(text, equals + 1, text.size(), spans) &&
      !names_own_variable(name, text.substr(equals + 1), false)) {
    spans.push_back({equals + 1, text.size()});
  }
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
  std::size_t unclosed_lists = 0;
  std::optional<std::vector<PackageTable>> tables;
  for (std::size_t equals = text.find('='); equals != std::string_view::npos; equals = text.find('=', equals + 1)) {
    // "=>" pairs a name with its value (`add_arrow_pair_spans`).
    if (equals < covered || (equals + 1 < text.size() && text[equals + 1] == '>')) continue;
    if (equals + 1 < text.size() && text[equals + 1] == '=') {
      if (const std::optional<Span> doubled = doubled_assignment(text, equals)) pass_over(spans, covered, *doubled, true);
      continue;
    }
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
    // A typed parameter or field gives its default to the name its type
    // annotates (def f(password: str = "S"), val password: String = "S",
    // an optional type's "?" before the "=" no operator: String?="S"),
    // where what stands before the "=" names no credential itself and the
    // name stands where code declares it. A "=" with no blank on either side
    // joins the type and the value in one word (f(password: Hello=World)),
    // hidden whole from the type on.
    std::size_t joined_type = std::string_view::npos;
    const bool optional_type = operator_start + 1 == equals && text[operator_start] == '?' && operator_start > 0 &&
                               is_word_character(text[operator_start - 1]);
    if ((operator_start == equals || optional_type) && !looks_like_credential(text.substr(name, name_end - name))) {
      if (const std::optional<Span> annotated = annotated_name(text, equals);
          annotated && declares_in_code(text, annotated->begin)) {
        name = annotated->begin;
        name_end = annotated->end;
        if (equals + 1 < text.size() && !is_space(text[equals - 1]) && !is_space(text[equals + 1])) {
          joined_type = run_end(text, text.find(':', annotated->end) + 1, is_blank);
        }
      }
    }
    if (name == name_end) continue;
    const char stop = name == 0 ? '\0' : text[name - 1];
    const std::string_view named = text.substr(name, name_end - name);
    // A key and its ":" before a value that opens with "=" (password:
    // =S) is a header line's, read there, a flow mapping's "," kept.
    if (named.size() > 1 && named.back() == ':' &&
        std::ranges::all_of(named.substr(0, named.size() - 1), [](char c) { return is_token_character(c) || c == '.'; }) &&
        (name == 0 || is_space(stop) || is_quote(stop) || stop == '{' || stop == ',')) {
      continue;
    }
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
    // A list literal is hidden within its brackets, read to the matching one
    // over lines (SECRET_KEY_FALLBACKS = [<redacted>]); an empty one holds
    // nothing (API_KEYS = []).
    bool empty_list = false;
    if (credential && value.begin == value_start) {
      if (const std::optional<Span> list = list_value(text, value_start, unclosed_lists)) {
        value = *list;
        empty_list = is_blank_stretch(text, list->begin, list->end);
      }
    }
    if (named.starts_with('$') && is_cmdlet(text.substr(value.begin, value.end - value.begin))) continue;
    // An object constructed with no literal given it holds no secret written
    // out (const credential = new DefaultAzureCredential();).
    if (credential && value.begin == value_start) {
      if (const std::optional<std::size_t> end = construction_without_literal(text, value_start)) {
        covered = std::max(covered, *end);
        continue;
      }
    }
    // A credential's value written as code, in a spaced assignment or as a
    // keyword argument, hides the literals of its expression and shows the
    // code (password = password or "<redacted>", token =
    // config.get("<redacted>", config.get("<redacted>", "<redacted>"))).
    if (credential && !empty_list && (spaced || is_keyword_argument(text, name)) &&
        hides_code_literals(text, value_start, spans, covered)) {
      continue;
    }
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
    if (joined_type != std::string_view::npos) {
      const bool quoted = value.begin > 0 && is_quote(text[value.begin - 1]) && value.end < text.size() &&
                          text[value.end] == text[value.begin - 1];
      if (!quoted) value.end = std::min(value.end, text.substr(0, value.end).find_first_of(",)", value.begin));
      pass_over(spans, covered, {joined_type, value.end + (quoted ? 1 : 0)}, true);
      continue;
    }
    pass_over(spans, covered, value, !empty_list && !assigns_no_secret(text, name, named, value, spans));
  }
}

}  // namespace quorlin::configuration::secret_reading
