// The readers of secrets in the line formats of configuration files and
// command lines: assignments (dotenv, shell, Makefiles, connection and query
// strings, an environment list's entries), header and YAML lines, YAML name/value records and mappings,
// .pgpass, XML, credential flags and directives, php-fpm pools, and flow
// mappings.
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

namespace {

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

}  // namespace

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
  std::size_t unclosed_lists = 0;
  std::size_t line_end = 0;  // the first line end at or after the last value read
  for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
    // "::" parts a path of code (Aws::Credentials.new, Credentials::new).
    if (colon < covered || (colon + 1 < text.size() && text[colon + 1] == ':')) {
      if (colon >= covered) ++colon;
      continue;
    }
    const auto is_name_character = [](char c) { return is_token_character(c) || c == '.'; };
    // A `.properties` key that opens its line may stand apart from its ":"
    // (spring.datasource.password : S), which then is no ":=" operator
    // (API_KEY := S, an assignment's).
    std::size_t name_end = colon;
    if (colon + 1 >= text.size() || text[colon + 1] != '=') {
      while (name_end > 0 && is_blank(text[name_end - 1])) --name_end;
    }
    std::size_t name = name_end;
    while (name > 0 && is_name_character(text[name - 1])) --name;
    if (name == name_end) continue;
    if (name_end < colon) {
      std::size_t line = name;
      while (line > 0 && is_blank(text[line - 1])) --line;
      if (line > 0 && !is_line_end(text[line - 1])) continue;
    }
    char opener = name == 0 ? '\0' : text[name - 1];
    const auto opens_header = [](char c) { return c == '\0' || is_space(c) || is_quote(c) || c == '{' || c == ','; };
    // A name a namespace prefixes is read whole (Pulumi's acme:apiToken: S).
    if (opener == ':' && name >= 2 && is_name_character(text[name - 2])) {
      std::size_t prefix = name - 1;
      while (prefix > 0 && is_name_character(text[prefix - 1])) --prefix;
      if (opens_header(prefix == 0 ? '\0' : text[prefix - 1])) {
        name = prefix;
        opener = name == 0 ? '\0' : text[name - 1];
      }
    }
    if (!opens_header(opener)) continue;
    if (!looks_like_credential(text.substr(name, name_end - name))) continue;
    const std::size_t value = run_end(text, colon + 1, is_blank);
    // A type annotation and its default, where code declares the name, are
    // read as an assignment's (def f(password: str = "S") shows its type).
    // A type joined to its value in one word (password: String?='S') is
    // hidden here whole, the type too.
    if (const std::size_t typed = annotated_default(text, value); typed != std::string_view::npos) {
      const std::optional<Span> annotated = annotated_name(text, typed);
      const bool joined = typed + 1 < text.size() && !is_space(text[typed - 1]) && !is_space(text[typed + 1]);
      if (annotated && declares_in_code(text, annotated->begin) && !joined) continue;
    }
    if (line_end < value) line_end = std::min(text.find_first_of(kLineEnds, value), text.size());
    std::size_t end = line_end;
    if (is_quote(opener)) end = std::min(text.find_first_of(std::string{opener, '\n', '\r'}, value), text.size());
    std::size_t begin = value;
    // A list is read to its matching bracket: hidden whole where it runs
    // past its line or stands in a flow mapping, and shown when empty
    // (API_KEYS: []).
    const std::optional<Span> list =
        is_quote(opener) ? std::nullopt : list_value(text, value, unclosed_lists);
    if (list && is_blank_stretch(text, list->begin, list->end)) {
      covered = std::max(covered, list->end);
      continue;
    }
    if (list && (list->end >= end || in_flow_mapping(text, name))) {
      end = list->end + 1;
    } else if (in_flow_mapping(text, name)) {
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
    const std::string_view named = text.substr(name, name_end - name);
    if (names_name_service_sources(named, text.substr(value, end - value))) continue;
    if (grants_permission(named, text.substr(begin, end - begin))) continue;
    pass_over(spans, covered, {begin, end}, !holds_no_secret(text, begin, end, spans));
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

// XML: the text of an element named by a credential (<password>S</password>,
// a CDATA section whole), and of an element whose name attribute ("key",
// "name" or "variable") names a credential, its "value" attribute
// (<add key="ClearTextPassword" value="S" />) or else its text
// (<entry key="db.password">S</entry>); and in a property list the value
// element after a <key> that names a credential
// (<key>CLIENT_SECRET</key><string>S</string>). A tag is read to its ">"
// or the next "<", so each character is read a bounded number of times.
void add_xml_spans(std::string_view text, std::vector<Span>& spans) {
  constexpr std::string_view kCdataOpen = "<![CDATA[";
  constexpr std::string_view kCdataClose = "]]>";
  constexpr std::string_view kValueAttribute = "value";
  const auto is_xml_name_character = [](char c) { return is_token_character(c) || c == '.' || c == ':'; };
  std::size_t covered = 0;
  // Whether the last element opened was a property list's <key> naming a
  // credential, whose value is the next element.
  bool credential_key = false;
  for (std::size_t open = text.find('<'); open != std::string_view::npos; open = text.find('<', open + 1)) {
    if (open < covered) continue;
    const std::size_t close = text.find_first_of("<>", open + 1);
    if (close == std::string_view::npos || text[close] != '>') continue;
    const std::size_t name_end = run_end(text, open + 1, is_xml_name_character);
    if (name_end == open + 1 || !is_letter(text[open + 1])) continue;
    const std::string_view element = text.substr(open + 1, name_end - open - 1);
    const bool value_of_key = credential_key && std::ranges::find(kPropertyListValues, element) != std::end(kPropertyListValues);
    credential_key = false;
    if (element == kPropertyListKey && text[close - 1] != '/') {
      const std::size_t key_end = std::min(text.find('<', close + 1), text.size());
      credential_key = looks_like_credential(text.substr(close + 1, key_end - close - 1));
    }
    bool hide_text = value_of_key || looks_like_credential(element);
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

// A credential's name called as a method, as Groovy writes a build's
// settings (signingConfigs { release { storePassword "S" / keyPassword 'S'
// } }), without brackets or with them (storePassword("S")): the name opens
// its line and is given one quoted literal, nothing but blanks, a ";" after
// the brackets or a comment after it on the line; the
// literal's contents are hidden unless they hold no secret
// (storePassword "${System.env.STORE_PASSWORD}" stays).
void add_method_call_spans(std::string_view text, std::vector<Span>& spans) {
  for_each_line(text, [&](std::size_t line, std::size_t line_end) {
    const std::string_view within = text.substr(0, line_end);
    const std::size_t name = run_end(within, line, is_blank);
    const std::size_t name_end = run_end(within, name, is_word_character);
    const bool bracketed = name_end < line_end && text[name_end] == '(';
    const std::size_t value = run_end(within, name_end + (bracketed ? 1 : 0), is_blank);
    if (name_end == name || !is_letter(text[name]) || (value == name_end && !bracketed) || value >= line_end ||
        !is_quote(text[value])) {
      return;
    }
    const std::size_t close = closing_quote(within, value);
    if (close == std::string_view::npos) return;
    std::size_t rest = run_end(within, close + 1, is_blank);
    if (bracketed) {
      if (rest >= line_end || text[rest] != ')') return;
      rest = run_end(within, rest + 1, is_blank);
      if (rest < line_end && text[rest] == ';') rest = run_end(within, rest + 1, is_blank);
    }
    if ((rest < line_end && !within.substr(rest).starts_with(kLineComment)) ||
        !looks_like_credential(text.substr(name, name_end - name))) {
      return;
    }
    if (close > value + 1 && !holds_no_secret(text, value, close + 1, spans)) spans.push_back({value + 1, close});
  });
}

// A `.properties` line whose key and value stand apart by blanks alone
// (spring.datasource.password S): a dotted key that opens its line and looks
// like a credential, blanks, and a value that opens with neither ":" nor "="
// (those lines are read as header lines and assignments) nor a word of a
// sentence; the value runs to the end of the line, unless it holds no
// secret.
void add_properties_spans(std::string_view text, std::vector<Span>& spans) {
  for_each_line(text, [&](std::size_t line, std::size_t line_end) {
    const std::string_view within = text.substr(0, line_end);
    const std::size_t key = run_end(within, line, is_blank);
    const std::size_t key_end = run_end(within, key, [](char c) { return is_token_character(c) || c == '.'; });
    const std::size_t value = run_end(within, key_end, is_blank);
    if (key_end == key || value == key_end || value >= line_end || is_one_of(text[value], ":=") ||
        !is_letter(text[key]) || within.substr(key, key_end - key).find('.') == std::string_view::npos ||
        !looks_like_credential(within.substr(key, key_end - key))) {
      return;
    }
    // A word that goes on with a sentence gives no value (app.password is
    // required).
    const std::string_view first = within.substr(value, run_end(within, value, is_letter) - value);
    if (std::ranges::find(kProseWords, first) != std::end(kProseWords)) return;
    std::size_t value_end = line_end;
    while (value_end > value && is_blank(text[value_end - 1])) --value_end;
    if (!holds_no_secret(text, value, value_end, spans)) spans.push_back({value, value_end});
  });
}

namespace {

// Whether `word` is one of `words`.
template <std::size_t N>
bool is_word(std::string_view word, const std::string_view (&words)[N]) {
  return std::ranges::find(words, word) != std::end(words);
}

// The directive that `word`, after `previous`, completes, if any.
const SecretDirective* directive_of(std::string_view previous, std::string_view word) {
  if (previous.starts_with('!')) previous.remove_prefix(1);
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

}  // namespace

// The word after a credential flag ("--api-key KEY", "--password 'a b'"),
// whatever it is but a word that continues a sentence ("--token or ...",
// "Set requirepass in redis.conf") or a variable the shell expands in its
// place ("--api-key $OPENAI_API_KEY"), in netrc text (after a word
// "machine", or "default" then "login") the word after "password" or
// "passwd" (machine host login bot password S), the secrets
// `kSecretDirectives` announce, and an Oracle login or a secret the first
// word after its command's flags (sqlplus -s app/S@ORCL, wandb login
// --relogin S); a reference (`is_reference`) is none. A directive's reach
// ends with its line, and a two-word command run from a notebook ("!wandb
// login S") is read as the command.
void add_flag_value_spans(std::string_view text, std::vector<Span>& spans) {
  enum class Expect { Nothing, Value, Name, NameThenLine, Line, Login, WordAfterFlags };
  Expect expect = Expect::Nothing;
  bool flag_value = false;      // the value expected follows a credential flag
  bool directive_word = false;  // or a directive that takes a word (requirepass)
  bool netrc = false;
  bool secret_flags = false;
  bool named_after_flag = false;  // a name expected may be a flag's value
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
      std::string_view name = word;
      if (!name.empty() && is_quote(name.front()) && name.size() > 1 && name.back() == name.front()) {
        name = name.substr(1, name.size() - 2);
      }
      const bool credential = name.find('=') == std::string_view::npos && looks_like_credential(name);
      // A command's flags may stand before the name it sets (pulumi config
      // set --secret NAME S, aws configure set --profile ci NAME S): a flag,
      // and a word after a flag that names no credential, is passed over.
      if (!line && (word.starts_with('-') || (named_after_flag && !credential))) {
        named_after_flag = word.starts_with('-') && word.find('=') == std::string_view::npos;
        previous = word;
        at = end;
        continue;
      }
      expect = Expect::Nothing;
      if (credential) {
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
    } else if (expect == Expect::WordAfterFlags && !word.starts_with('-')) {
      expect = Expect::Nothing;
      if (!is_word(word, kProseWords)) {
        const Span value = word_value(text, at, end);
        const std::string_view written = text.substr(value.begin, value.end - value.begin);
        if (!is_shell_variable(written) && !is_reference_value(text, value.begin, value.end, spans)) {
          spans.push_back(value);
        }
        previous = {};
        at = std::max(end, value.end);
        continue;
      }
    }
    const bool credential_flag = is_credential_flag(word);
    if (credential_flag || (netrc && is_word(word, kNetrcPasswordWords)) ||
        (secret_flags && is_word(word, kSecretBodyFlags))) {
      expect = Expect::Value;
      flag_value = credential_flag;
      directive_word = false;
    } else if (const SecretDirective* directive = directive_of(previous, word)) {
      switch (directive->value) {
        case DirectiveValue::NamedWord:
          expect = Expect::Name;
          named_after_flag = false;
          break;
        case DirectiveValue::NamedRestOfLine: expect = Expect::NameThenLine; break;
        case DirectiveValue::Word:
          expect = Expect::Value;
          flag_value = false;
          directive_word = true;
          break;
        case DirectiveValue::Flags: secret_flags = true; break;
        case DirectiveValue::OracleLogin: expect = Expect::Login; break;
        case DirectiveValue::WordAfterFlags: expect = Expect::WordAfterFlags; break;
      }
    }
    netrc = netrc || word == kNetrcMachine || (previous == kNetrcDefault && word == kNetrcLogin);
    previous = word;
    at = end;
  }
}

// php-fpm pool lines env[NAME] = VALUE, the name unquoted, at a line's
// start, read as NAME=VALUE: a credential's value to the end of the line or
// its closing quote is hidden, unless it is the variable of its name
// ($DB_PASSWORD, which php-fpm fills in) or a reference.
void add_pool_environment_spans(std::string_view text, std::vector<Span>& spans) {
  for_each_line(text, [&](std::size_t line, std::size_t line_end) {
    const std::string_view within = text.substr(0, line_end);
    const std::size_t start = run_end(within, line, is_blank);
    if (!within.substr(start).starts_with(kPoolEnvironment)) return;
    const std::size_t name = start + kPoolEnvironment.size();
    const std::size_t close = run_end(within, name, [](char c) { return c != ']' && c != '[' && !is_space(c) && !is_quote(c); });
    if (close == name || close >= line_end || text[close] != ']') return;
    const std::size_t equals = run_end(within, close + 1, is_blank);
    if (equals >= line_end || text[equals] != '=') return;
    const std::size_t value_start = run_end(within, equals + 1, is_blank);
    std::size_t value_end = line_end;
    while (value_end > value_start && is_blank(text[value_end - 1])) --value_end;
    const Span value = value_start < line_end && is_quote(text[value_start]) ? quoted_value(within, value_start)
                                                                             : Span{value_start, value_end};
    const std::string_view named = text.substr(name, close - name);
    if (value.end <= value.begin || !looks_like_credential(named) ||
        names_own_variable(named, text.substr(value.begin, value.end - value.begin), false) ||
        is_reference_value(text, value.begin, value.end, spans)) {
      return;
    }
    spans.push_back(value);
  });
}

namespace {

// The value of a block's attribute that starts at `from`, within the block
// ending at `close`: a quoted string's contents, a heredoc's lines (<<EOT
// or <<-EOT to the line that holds its marker alone), a list's or an
// object's inside, or a plain value to the end of its line; `end` is set
// where the value ends. A plain value that reads or calls something
// (aws_db_instance.main.password, var.x, file("x")) and null hold no literal.
std::optional<Span> block_attribute_value(std::string_view text, std::size_t from, std::size_t close, std::size_t& end) {
  constexpr std::string_view kHeredoc = "<<";
  const std::string_view body = text.substr(0, close);
  end = from;
  if (from >= close) return std::nullopt;
  if (is_quote(text[from])) {
    const std::size_t quote = closing_quote(body, from);
    end = quote == std::string_view::npos ? close : quote + 1;
    return Span{from + 1, quote == std::string_view::npos ? close : quote};
  }
  if (text[from] == '[' || text[from] == '{') {
    const std::size_t bracket = closing_bracket(body, from);
    end = bracket == std::string_view::npos ? close : bracket + 1;
    if (bracket == std::string_view::npos || is_blank_stretch(text, from + 1, bracket)) return std::nullopt;
    return Span{from + 1, bracket};
  }
  const std::size_t line_end = std::min(body.find_first_of(kLineEnds, from), close);
  if (body.substr(from).starts_with(kHeredoc)) {
    std::size_t marker = from + kHeredoc.size();
    if (marker < close && text[marker] == '-') ++marker;
    const std::string_view name = body.substr(marker, run_end(body, marker, is_word_character) - marker);
    if (name.empty()) return std::nullopt;
    const std::size_t first = run_end(body, run_end(body, line_end, is_line_end), is_blank);
    for (std::size_t line = first; line < close;) {
      const std::size_t next_end = std::min(body.find_first_of(kLineEnds, line), close);
      std::size_t word = run_end(body, line, is_blank);
      std::size_t word_end = next_end;
      while (word_end > word && is_blank(text[word_end - 1])) --word_end;
      if (body.substr(word, word_end - word) == name) {
        end = next_end;
        return Span{first, line > first ? line - 1 : first};
      }
      line = run_end(body, next_end, is_line_end);
    }
    end = close;
    return Span{first, close};
  }
  std::size_t value_end = line_end;
  while (value_end > from && is_blank(text[value_end - 1])) --value_end;
  end = value_end;
  const std::string_view value = text.substr(from, value_end - from);
  const bool number = std::ranges::all_of(value, [](char c) { return is_digit(c) || is_one_of(c, ".-+eE"); });
  const bool expression = value.find_first_of(".([") != std::string_view::npos;
  return value == "null" || (expression && !number) ? std::nullopt : std::optional<Span>(Span{from, value_end});
}

}  // namespace

// Blocks of HCL that declare a value under a label (`kLabelledBlocks`:
// variable "db_password" { default = "S" }): the value of the block's
// attribute, when the label looks like a credential or the block is marked
// sensitive, unless it holds no secret. A block's keyword starts a line, its
// label is quoted or a word, and its attributes start its body's lines or
// follow its "{"; it is read once, to its closing brace within kLongestList.
void add_labelled_block_spans(std::string_view text, std::vector<Span>& spans) {
  for (const LabelledBlock& block : kLabelledBlocks) {
    std::size_t unclosed = 0;
    for (std::size_t at = text.find(block.keyword); at != std::string_view::npos; at = text.find(block.keyword, at + 1)) {
      std::size_t line = at;
      while (line > 0 && is_blank(text[line - 1])) --line;
      if ((line > 0 && !is_line_end(text[line - 1])) || unclosed >= kMostUnclosedLists) continue;
      std::size_t label = run_end(text, at + block.keyword.size(), is_blank);
      if (label == at + block.keyword.size() || label >= text.size()) continue;
      std::string_view named;
      std::size_t after = label;
      if (is_quote(text[label])) {
        const std::size_t quote = closing_quote(text, label);
        if (quote == std::string_view::npos) continue;
        named = text.substr(label + 1, quote - label - 1);
        after = quote + 1;
      } else {
        after = run_end(text, label, is_token_character);
        named = text.substr(label, after - label);
      }
      const std::size_t open = run_end(text, after, is_blank);
      if (named.empty() || open >= text.size() || text[open] != '{') continue;
      const std::size_t close = closing_bracket(text, open);
      if (close == std::string_view::npos) {
        ++unclosed;
        continue;
      }
      // The attributes at the body's own level, read in one pass.
      std::optional<Span> value;
      bool sensitive = false;
      std::size_t depth = 0;
      bool starts_attribute = true;
      for (std::size_t c = open + 1; c < close; ++c) {
        const char here = text[c];
        if (is_line_end(here)) {
          starts_attribute = depth == 0;
        } else if (is_blank(here)) {
          continue;
        } else if (starts_attribute && is_letter(here)) {
          starts_attribute = false;
          const std::size_t name_end = run_end(text, c, is_token_character);
          const std::size_t equals = run_end(text, name_end, is_blank);
          if (equals >= close || text[equals] != '=' || (equals + 1 < close && text[equals + 1] == '=')) {
            c = name_end - 1;
            continue;
          }
          const std::string_view attribute = text.substr(c, name_end - c);
          std::size_t end = equals + 1;
          const std::optional<Span> given = block_attribute_value(text, run_end(text, equals + 1, is_blank), close, end);
          if (attribute == block.attribute) value = given;
          if (attribute == kSensitiveAttribute && given && text.substr(given->begin, given->end - given->begin) == "true") {
            sensitive = true;
          }
          c = std::max(c, end) - 1;
        } else {
          starts_attribute = false;
          if (is_quote(here)) {
            const std::size_t quote = closing_quote(text.substr(0, close), c);
            if (quote == std::string_view::npos) break;
            c = quote;
          } else if (here == '{' || here == '[' || here == '(') {
            ++depth;
          } else if ((here == '}' || here == ']' || here == ')') && depth > 0) {
            --depth;
          }
        }
      }
      if (value && value->end > value->begin && (sensitive || looks_like_credential(named)) &&
          !holds_no_secret(text, value->begin, value->end, spans)) {
        spans.push_back(*value);
      }
      at = close;
    }
  }
}

namespace {

// Whether a member of a mapping that is an item of a list given to a
// credential's name, or given one, shows its value: a name member ("name",
// "variable"), a member that says where a secret is kept
// (`names_secret_location`: the namespace, kind, path and the like; a
// compose secret's file, environment and external: true), and its "key"
// where that names a secret's key in a store (key: password) rather than
// holding one.
bool shows_item_member(std::string_view member, std::string_view value) {
  if (names_secret_source(member) || (marks_external_secret(member) && (value == "true" || value == "false"))) {
    return true;
  }
  if (!names_secret_location(member) && !is_name_member(member)) return false;
  if (member.size() != 3 || text::ascii_lowercase(member) != "key") return true;
  return looks_like_credential(value);
}

// Whether a YAML line's value, from `at` to `end`, opens a block scalar: "|"
// or ">", a chomping "+" or "-" and an indentation digit, then nothing but
// blanks or a comment.
bool opens_block_scalar(std::string_view text, std::size_t at, std::size_t end) {
  if (at >= end || (text[at] != '|' && text[at] != '>')) return false;
  const std::size_t after = run_end(text.substr(0, end), at + 1, [](char c) { return is_digit(c) || c == '+' || c == '-'; });
  const std::size_t rest = run_end(text.substr(0, end), after, is_blank);
  return rest == end || (text[rest] == '#' && rest > after);
}

}  // namespace

// What a YAML line's key is given by the lines it stands under: an
// encryption's primary key or salt under a mapping named for encryption
// (active_record_encryption: / primary_key: S, key_derivation_salt: S),
// what a reference named like a credential holds beside where its secret is
// kept (passwordRef: / current: S), what a mapping given to a credential's
// name holds (api_keys: / openai: S) and what a mapping that is an item of a
// list given to one holds (api_keys: / - name: prod / key: S), as JSON hides
// the mapping or the list whole, but its names and where a secret is kept
// (`shows_item_member`); deeper under a credential's name, in mappings of
// their own names (credentials: / prod: / user: app / password: S), a key
// or a salt and a value member (key: S, value: S), as the lines' own names
// are read elsewhere. A key may be prefixed by a namespace (Pulumi's
// acme:apiToken: S). A block scalar (| or >) given such a key, or a
// credential's name, is hidden on every line more indented than the key.
// Lines are read once, each mapping's key kept while the lines under it are
// more indented.
void add_yaml_parent_spans(std::string_view text, std::vector<Span>& spans) {
  struct Parent {
    std::size_t indent;
    std::string_view name;
    bool under_credential;  // whether it, or a mapping it stands under, is named like a credential
  };
  std::vector<Parent> parents;
  // The mapping item last opened ("- key: value"): the column of its keys
  // (npos when none is open) and the name of the list it is an item of.
  std::size_t item_indent = std::string_view::npos;
  std::string_view item_list;
  // The column of the key of a hidden block scalar being read, or npos.
  std::size_t block_indent = std::string_view::npos;
  const auto is_key_character = [](char c) { return is_token_character(c) || c == '.'; };
  for (std::size_t line = 0; line < text.size();) {
    const std::size_t line_end = std::min(text.find_first_of(kLineEnds, line), text.size());
    const std::string_view within = text.substr(0, line_end);
    const std::size_t line_start = line;
    line = run_end(text, line_end, is_line_end);
    std::size_t key = run_end(within, line_start, is_blank);
    if (block_indent != std::string_view::npos) {
      if (key >= line_end) continue;
      if (key - line_start > block_indent) {
        std::size_t content_end = line_end;
        while (content_end > key && is_blank(text[content_end - 1])) --content_end;
        spans.push_back({key, content_end});
        continue;
      }
      block_indent = std::string_view::npos;
    }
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
      // A namespace's ":" is followed by the key it prefixes (acme:apiToken).
      while (colon + 1 < line_end && text[colon] == ':' && is_key_character(text[colon + 1])) {
        colon = run_end(within, colon + 1, is_key_character);
      }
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
    if (item) {
      item_indent = indent;
      item_list = parents.empty() ? std::string_view{} : parents.back().name;
    } else if (indent < item_indent) {
      item_indent = std::string_view::npos;
    }
    const bool credential_item =
        indent == item_indent && looks_like_credential(item_list) && !names_reference(item_list);
    const bool credential_parent =
        !parents.empty() && looks_like_credential(parents.back().name) && !names_reference(parents.back().name);
    const bool under_credential = !parents.empty() && parents.back().under_credential;
    const std::size_t value_start = run_end(within, colon + 1, is_blank);
    if (value_start >= line_end || text[value_start] == '#') {
      parents.push_back({indent, name, under_credential || (looks_like_credential(name) && !names_reference(name))});
      continue;
    }
    std::size_t value_end = line_end;
    while (value_end > value_start && is_blank(text[value_end - 1])) --value_end;
    const std::string_view value = text.substr(value_start, value_end - value_start);
    const bool hidden_member =
        (credential_item || credential_parent || (under_credential && (names_key_material(name) || is_value_member(name)))) &&
        !shows_item_member(name, value);
    const bool hidden = hidden_member || (!parents.empty() && hidden_under(parents.back().name, name));
    if (opens_block_scalar(text, value_start, value_end)) {
      if (hidden || looks_like_credential(name)) block_indent = indent;
      continue;
    }
    if (!hidden || grants_permission(name, value)) continue;
    // As a header line's, the value runs to the end of the line, quotes and all.
    if (!holds_no_secret(text, value_start, value_end, spans)) spans.push_back({value_start, value_end});
  }
}

namespace {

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

}  // namespace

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

}  // namespace quorlin::configuration::secret_reading
