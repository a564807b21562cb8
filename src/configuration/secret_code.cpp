// The readers of secrets in code text: members of dicts and near-JSON logs, a
// credential's name written as a quoted key or argument, an HTTP client's
// credential pairs, and the literals a program gives in place of a read of
// the environment.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "configuration/credentials.h"
#include "configuration/secret_formats.h"
#include "configuration/secret_reading.h"
#include "configuration/secret_references.h"
#include "text/case_mapping.h"

namespace quorlin::configuration::secret_reading {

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

namespace {

// Whether an unquoted argument is an expression rather than a value written
// out: a keyword argument (type=str), or a variable or member (api_key,
// $token, self.key) that does not look like a token.
bool names_expression(std::string_view argument) {
  if (argument.find('=') != std::string_view::npos) return true;
  const auto is_name_character = [](char c) { return is_word_character(c) || c == '.' || c == '$'; };
  return !argument.empty() && !is_digit(argument.front()) && std::ranges::all_of(argument, is_name_character) &&
         !looks_like_token_user(argument);
}

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace quorlin::configuration::secret_reading
