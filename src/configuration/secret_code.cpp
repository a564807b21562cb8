// The readers of secrets in code text: members of dicts and near-JSON logs, a
// credential's name written as a quoted key or argument, an HTTP client's
// credential pairs and the keyword arguments that are secrets, the literals
// a program gives in place of a read of the environment or of a variable
// named like a credential, and the "=>" pairs of PHP arrays, Ruby hashes
// and Perl.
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
    // no secret ("api_key": os.environ["API_KEY"], an empty list); written
    // as code, its literals alone ("Authorization": "Bearer " + token).
    if (hides_code_literals(text, value_start, spans, covered)) continue;
    const Span value = member_value(text, value_start);
    pass_over(spans, covered, value,
              !is_empty_list(text, value.begin, value.end) && !holds_no_secret(text, value.begin, value.end, spans) &&
                  !grants_permission(name, text.substr(value.begin, value.end - value.begin)));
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
  std::size_t unclosed_lists = 0;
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
      const std::size_t assigned = run_end(text, after + 1, is_blank);
      if (hides_code_literals(text, assigned, spans, covered)) continue;
      value = assigned_value(text, assigned, false, '\0');
      // A list is hidden within its brackets ($config['api_keys'] = [...]).
      if (const std::optional<Span> list = list_value(text, assigned, unclosed_lists)) {
        pass_over(spans, covered, *list, !is_blank_stretch(text, list->begin, list->end));
        continue;
      }
    } else {
      // A flag as the first argument declares an option (add_argument(
      // "--api-key", "-k", type=str)) and assigns nothing.
      if (after >= text.size() || text[after] != ',' || name.front() == '-') continue;
      const std::size_t argument = argument_value_start(text, run_end(text, after + 1, is_blank));
      if (hides_code_literals(text, argument, spans, covered)) continue;
      value = member_value(text, argument);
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

// The keyword an argument [begin, end) of a call is given under (login="u"),
// or empty.
std::string_view argument_keyword(std::string_view text, std::size_t begin, std::size_t end) {
  const std::size_t keyword = run_end(text.substr(0, end), begin, is_word_character);
  if (keyword == begin || is_digit(text[begin])) return {};
  const std::size_t equals = run_end(text.substr(0, end), keyword, is_blank);
  if (equals >= end || text[equals] != '=' || (equals + 1 < end && text[equals + 1] == '=')) return {};
  return text.substr(begin, keyword - begin);
}

// The literal an argument [begin, end) of a call is whole, maybe as a
// keyword's value (login="u"), as its contents: a quoted string, maybe after
// a string prefix (b"", r''), maybe wrapped as an optional value
// (`kLiteralWrappers`: Some("S")).
std::optional<Span> literal_argument(std::string_view text, std::size_t begin, std::size_t end) {
  if (const std::string_view keyword = argument_keyword(text, begin, end); !keyword.empty()) {
    begin = run_end(text.substr(0, end), run_end(text, begin + keyword.size(), is_blank) + 1, is_blank);
  }
  for (const std::string_view wrapper : kLiteralWrappers) {
    const std::size_t open = begin + wrapper.size();
    if (text.substr(begin, end - begin).starts_with(wrapper) && open < end && text[open] == '(' && text[end - 1] == ')') {
      begin = run_end(text.substr(0, end), open + 1, is_blank);
      end = end - 1;
      while (end > begin && is_blank(text[end - 1])) --end;
      break;
    }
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

// The word that ends at `end`, read back at most kLongestName characters.
std::string_view word_before(std::string_view text, std::size_t end) {
  std::size_t begin = end;
  while (begin > 0 && end - begin < kLongestName && is_word_character(text[begin - 1])) --begin;
  return text.substr(begin, end - begin);
}

// Whether the "(" at `open` calls a constructor of a credential pair
// (`kAuthConstructors`), alone or after a dot, or a method of its class that
// constructs one (`kConstructorMethods`: Aws::Credentials.new(...)).
bool calls_auth_constructor(std::string_view text, std::size_t open) {
  std::string_view called = word_before(text, open);
  if (std::ranges::find(kConstructorMethods, called) != std::end(kConstructorMethods)) {
    std::size_t class_end = open - called.size();
    if (class_end > 0 && text[class_end - 1] == '.') {
      --class_end;
    } else if (class_end > 1 && text[class_end - 1] == ':' && text[class_end - 2] == ':') {
      class_end -= 2;
    } else {
      return false;
    }
    called = word_before(text, class_end);
  }
  return std::ranges::find(kAuthConstructors, called) != std::end(kAuthConstructors) ||
         (!called.empty() && called.front() >= 'A' && called.front() <= 'Z' &&
          std::ranges::any_of(kCredentialClassEndings, [&](std::string_view ending) { return called.ends_with(ending); }));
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

// The literals given to a call's keyword argument that is a secret though
// its name is no credential's (`kSecretCallArguments`: wandb.login(key="S")),
// the call named alone or after a dot; read to its ")" within
// kLongestArguments.
void add_secret_argument_spans(std::string_view text, std::vector<Span>& spans) {
  for (std::size_t open = text.find('('); open != std::string_view::npos; open = text.find('(', open + 1)) {
    std::size_t name = open;
    while (name > 0 && open - name < kLongestName && (is_word_character(text[name - 1]) || text[name - 1] == '.')) {
      --name;
    }
    const std::string_view called = text.substr(name, open - name);
    const SecretCallArgument* row = nullptr;
    for (const SecretCallArgument& candidate : kSecretCallArguments) {
      if (called == candidate.call ||
          (called.ends_with(candidate.call) && called[called.size() - candidate.call.size() - 1] == '.')) {
        row = &candidate;
      }
    }
    if (row == nullptr) continue;
    const std::optional<std::vector<Span>> arguments = call_arguments(text, open);
    if (!arguments) continue;
    for (const Span& argument : *arguments) {
      if (argument_keyword(text, argument.begin, argument.end) != row->keyword) continue;
      const std::optional<Span> literal = literal_argument(text, argument.begin, argument.end);
      if (literal && literal->end > literal->begin) spans.push_back(*literal);
    }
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

namespace {

bool is_operand_character(char c) { return is_word_character(c) || is_one_of(c, ".$?->"); }

// The name of the operand that ends at `end` past blanks: the last part of
// a variable or member (password, opts.password, $this->password,
// opts?.password), or the quoted key of a subscript (config["password"]);
// empty when none.
std::string_view operand_name(std::string_view text, std::size_t end) {
  while (end > 0 && is_blank(text[end - 1])) --end;
  if (end > 0 && text[end - 1] == ']') {
    const std::size_t close = end - 1;
    if (close == 0 || !is_quote(text[close - 1])) return {};
    const std::optional<Span> key = quoted_name_before(text, close - 1);
    if (!key || key->begin < 2 || text[key->begin - 2] != '[') return {};
    return text.substr(key->begin, key->end - key->begin);
  }
  std::size_t begin = end;
  while (begin > 0 && end - begin < kLongestName && is_operand_character(text[begin - 1])) --begin;
  std::size_t last = end;
  while (last > begin && is_word_character(text[last - 1])) --last;
  return text.substr(last, end - last);
}

}  // namespace

// Literals given in place of a variable or member named like a credential
// that is no read of the environment (password or "S", opts.password ??
// "S", $this->secret ?: 'S', config["api_key"] || "S"): after a fallback
// operator, each literal of the chain of fallbacks that follows, reads of
// the environment and names among them, is hidden; the operands stay.
void add_operand_fallback_spans(std::string_view text, std::vector<Span>& spans) {
  std::size_t covered = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (at < covered) continue;
    const std::optional<std::string_view> op = operator_at(text, at, kFallbackOperators);
    if (!op || !looks_like_credential(operand_name(text, at))) continue;
    std::size_t next = at + op->size();
    while (true) {
      next = run_end(text, next, is_blank);
      std::size_t after = next;
      if (const auto contents = string_literal(text, next, after)) {
        if (contents->second > contents->first) spans.push_back({contents->first, contents->second});
        next = after;
      } else if (const std::optional<EnvironmentRead> read = environment_read(text, next)) {
        for (const auto& [begin, end] : read->literals) {
          if (end > begin) spans.push_back({begin, end});
        }
        next = std::max(next + 1, read->end);
      } else if (const std::size_t name_end = run_end(text, next, is_operand_character); name_end > next) {
        next = name_end;
      } else {
        break;
      }
      const std::size_t following = run_end(text, next, is_blank);
      const std::optional<std::string_view> chained = operator_at(text, following, kFallbackOperators);
      if (!chained) break;
      next = following + chained->size();
    }
    covered = next;
  }
}

namespace {

// What opens an array in PHP besides "[": array( ... ).
constexpr std::string_view kPhpArray = "array";

// The name of a pair whose "=>" is at `arrow`, as [begin, end) of its text:
// quoted ('password', "secret"), a Ruby symbol (:password) or a word
// (password); `word` tells whether it is a word or a symbol, unquoted.
std::optional<Span> arrow_pair_name(std::string_view text, std::size_t arrow, bool& word) {
  std::size_t end = arrow;
  while (end > 0 && is_blank(text[end - 1])) --end;
  if (end == 0) return std::nullopt;
  word = !is_quote(text[end - 1]);
  if (!word) {
    const std::optional<Span> quoted = quoted_name_before(text, end - 1);
    if (!quoted || quoted->end == quoted->begin ||
        text.substr(quoted->begin, quoted->end - quoted->begin).find_first_of(kLineEnds) != std::string_view::npos) {
      return std::nullopt;
    }
    return quoted;
  }
  std::size_t begin = end;
  while (begin > 0 && end - begin < kLongestName && is_word_character(text[begin - 1])) --begin;
  if (begin == end) return std::nullopt;
  return Span{begin, end};
}

// Where the array that a pair's value opens at `from` opens its bracket
// ("[" or PHP's "array("), or npos.
std::size_t array_opening(std::string_view text, std::size_t from) {
  if (from >= text.size()) return std::string_view::npos;
  if (text[from] == '[') return from;
  if (!text.substr(from).starts_with(kPhpArray)) return std::string_view::npos;
  const std::size_t open = run_end(text, from + kPhpArray.size(), is_blank);
  return open < text.size() && text[open] == '(' ? open : std::string_view::npos;
}

// Where the comments that open the stretch of code at `at` end: PHP's and
// Perl's line comments ("//", "#") and block comments ("/* */"), with the
// whitespace around them.
std::size_t past_comments(std::string_view text, std::size_t at, std::size_t end) {
  while (true) {
    at = run_end(text.substr(0, end), at, is_space);
    const std::string_view rest = text.substr(at, end - at);
    if (rest.starts_with("//") || rest.starts_with('#')) {
      at = std::min(text.find_first_of(kLineEnds, at), end);
    } else if (rest.starts_with("/*")) {
      const std::size_t close = rest.find("*/");
      at = close == std::string_view::npos ? end : at + close + 2;
    } else {
      return at;
    }
  }
}

// Whether the array whose brackets are at `open` and `close` is a table of
// named groups, as Laravel's password brokers are ('passwords' => ['users'
// => [...]]): every item a pair NAME => an array, one at least.
bool is_table_of_groups(std::string_view text, std::size_t open, std::size_t close) {
  bool any = false;
  std::size_t item = open + 1;
  std::size_t depth = 0;
  std::size_t arrow = std::string_view::npos;  // the item's "=>" outside brackets
  for (std::size_t at = open + 1; at <= close; ++at) {
    const char c = text[at];
    if (at == close || (c == ',' && depth == 0)) {
      const std::size_t start = past_comments(text, item, at);
      if (start < at) {
        if (arrow == std::string_view::npos || array_opening(text, run_end(text, arrow + 2, is_space)) == std::string_view::npos) {
          return false;
        }
        any = true;
      }
      item = at + 1;
      arrow = std::string_view::npos;
    } else if (is_quote(c)) {
      at = closing_quote(text.substr(0, close), at);
      if (at == std::string_view::npos) return false;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth > 0) --depth;
    } else if (c == '=' && depth == 0 && at + 1 < close && text[at + 1] == '>' && arrow == std::string_view::npos) {
      arrow = at;
    }
  }
  return any;
}

// Whether an unquoted value is code that names where a value is kept rather
// than writing it out: a variable, a constant or a member ($db_password,
// DB_PASSWORD, $this->password, Config::PASSWORD).
bool names_code(std::string_view value) {
  const auto is_code_character = [](char c) { return is_word_character(c) || is_one_of(c, "$.:->"); };
  return !value.empty() && !is_digit(value.front()) && std::ranges::all_of(value, is_code_character) &&
         !looks_like_token_user(value);
}

}  // namespace

// Pairs NAME => VALUE, as PHP arrays (CodeIgniter's and Drupal's database
// settings, Laravel's config/services.php), Ruby hashes and Perl write them:
// NAME quoted ('password' => 'S'), a Ruby symbol (:password => "S") or a
// word (password => 'S'), that looks like a credential, or whose value is
// hidden under the array it stands in (`hidden_under`: Magento's 'crypt' =>
// ['key' => 'S']). The value is hidden in place: a literal's contents, a
// list or array within its brackets ('api_keys' => [<redacted>]), a number,
// and code's literals (`hides_code_literals`), after a word (a Perl key, or
// a JavaScript arrow function's parameter) no other code; a read of the
// environment ('password' => env('DB_PASSWORD')), a variable or constant,
// an empty list and a value that holds no secret stay. The text is read
// once, each bracket opening or closing one entry of a stack that keeps the
// name an array was given for the pairs it holds, a quoted string passed
// over; an array given a credential's name is read to its closing bracket
// within kLongestList (past kMostUnclosedLists that do not close, none is)
// and passed over, unless it is a table of named groups
// (`is_table_of_groups`: Laravel's 'passwords' => ['users' => ['provider'
// => 'users', 'expire' => 60]]), which is read inside as an array given
// another name is, each group's pairs judged by their own names, and,
// under the credential's name, a key or a salt ('key' => 'S') or a value
// member hidden.
void add_arrow_pair_spans(std::string_view text, std::vector<Span>& spans) {
  // The name each open bracket was given as a pair's value, empty for any
  // other, and whether it stands in a table of groups given a credential's
  // name; and the bracket the next array given a pair opens at.
  struct Open {
    std::string_view name;
    bool in_credential_groups = false;
  };
  std::vector<Open> opens;
  std::size_t next_open = std::string_view::npos;
  Open next;
  std::size_t covered = 0;
  std::size_t unclosed = 0;
  bool quotes_close = true;  // false once a quote has not closed
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (is_quote(c) && quotes_close && (at == 0 || text[at - 1] != '\\')) {
      const std::size_t close = closing_quote(text, at);
      if (close == std::string_view::npos) {
        quotes_close = false;
      } else {
        at = close;
      }
      continue;
    }
    if (c == '(' || c == '[' || c == '{') {
      opens.push_back(at == next_open ? next : Open{{}, !opens.empty() && opens.back().in_credential_groups});
      continue;
    }
    if (c == ')' || c == ']' || c == '}') {
      if (!opens.empty()) opens.pop_back();
      continue;
    }
    if (c != '=' || at + 1 >= text.size() || text[at + 1] != '>' || (at > 0 && is_one_of(text[at - 1], "=!<>"))) continue;
    const std::size_t arrow = at++;
    bool word = false;
    const std::optional<Span> name = arrow_pair_name(text, arrow, word);
    if (!name) continue;
    const std::string_view named = text.substr(name->begin, name->end - name->begin);
    const bool in_groups = !opens.empty() && opens.back().in_credential_groups;
    const bool credential = looks_like_credential(named) || (!opens.empty() && hidden_under(opens.back().name, named)) ||
                            (in_groups && (names_key_material(named) || is_value_member(named)));
    const std::size_t value = run_end(text, arrow + 2, is_blank);
    if (value >= text.size()) break;
    if (const std::size_t open = array_opening(text, value); open != std::string_view::npos) {
      if (!credential) {
        next_open = open;
        next = {named, in_groups};
        continue;
      }
      const std::size_t close =
          unclosed < kMostUnclosedLists ? closing_bracket(text, open) : std::string_view::npos;
      if (close == std::string_view::npos) {
        ++unclosed;
        continue;
      }
      // Tables are looked for outside tables alone, so that each character
      // is read for one a bounded number of times.
      if (!in_groups && is_table_of_groups(text, open, close)) {
        next_open = open;
        next = {named, true};
        continue;
      }
      pass_over(spans, covered, {open + 1, close}, !is_blank_stretch(text, open + 1, close));
      at = close;
      continue;
    }
    if (!credential) continue;
    // A read of the environment by its name alone, Laravel's env('NAME')
    // among them, holds no secret.
    if (const std::size_t read = read_by_name_end(text, value); read > value) {
      const std::size_t after = run_end(text, read, is_blank);
      if (after >= text.size() || is_line_end(text[after]) || is_one_of(text[after], ",;)]}")) {
        at = read - 1;
        continue;
      }
    }
    if (hides_code_literals(text, value, spans, covered)) {
      at = std::max(at, covered) - 1;
      continue;
    }
    const Span hidden = member_value(text, value);
    if (is_quote(text[value])) {
      pass_over(spans, covered, hidden, true);
      at = hidden.end;
      continue;
    }
    const std::string_view written = text.substr(hidden.begin, hidden.end - hidden.begin);
    const bool number = !written.empty() && std::ranges::all_of(written, [](char c) { return is_digit(c) || c == '.'; });
    if (word && !number) continue;
    pass_over(spans, covered, hidden,
              number || (!names_code(written) && !holds_no_secret(text, hidden.begin, hidden.end, spans)));
  }
}

}  // namespace quorlin::configuration::secret_reading
