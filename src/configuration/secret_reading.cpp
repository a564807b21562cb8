// What the readers of secrets in a string's text share: how a quoted, braced
// or bracketed value is read to its end, a quoted name read back from its
// closing quote, a call's arguments, and the values that hold no secret
// though they stand under a credential's name.
#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "configuration/credentials.h"
#include "configuration/secret_reading.h"
#include "configuration/secret_references.h"
#include "text/case_mapping.h"

namespace quorlin::configuration::secret_reading {

namespace {

// What ends a value's unquoted stretch after a quoted one, besides
// whitespace: password="x";, key='x', f(password='x').
constexpr std::string_view kAfterQuotedEnds = ";&,)]}>";
// What ends a member's unquoted value: "password": 123, or 'pin': None}.
constexpr std::string_view kMemberValueEnds = ",)]}";

}  // namespace

bool looks_like_token_user(std::string_view user) {
  return user.size() >= kShortestToken && std::ranges::all_of(user, is_token_character) &&
         std::ranges::any_of(user, is_letter) && std::ranges::any_of(user, is_digit);
}

bool is_port(std::string_view text) { return !text.empty() && std::ranges::all_of(text, is_digit); }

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
std::size_t unquoted_end(std::string_view text, std::size_t from, bool connection, char enclosing, bool comma_list) {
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
Span assigned_value(std::string_view text, std::size_t from, bool connection, char enclosing, bool comma_list) {
  if (from >= text.size()) return {from, from};
  if (is_quote(text[from])) return quoted_value(text, from);
  if (text[from] == '{') return braced_value(text, from, connection, enclosing);
  return {from, unquoted_end(text, from, connection, enclosing, comma_list)};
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
  // An interpolated string read unquoted (f"...", $"...", `...`) is judged by
  // what it holds: the template of a connection whose passwords are
  // placeholders holds no secret.
  std::size_t after = begin;
  if (begin < text.size() && !is_quote(text[begin])) {
    if (const auto contents = string_literal(text, begin, after); contents && after >= end) {
      return is_reference(text, contents->first, contents->second);
    }
  }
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

// The arguments of the call whose "(" is at `open`, each [begin, end)
// without its blanks, parted at the "," outside brackets and quotes, read to
// the ")" within kLongestArguments, where `close` is set; nothing when the
// call does not close there.
std::optional<std::vector<Span>> call_arguments(std::string_view text, std::size_t open, std::size_t* close) {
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

// Whether the value [begin, end) of a header or a member holds no secret
// though its name is a credential's, quoted or not: a reference to where the
// secret lives (`is_reference`) or a word that says whether one is asked for
// (`is_requirement_word`); or, unquoted, a word for no value (`is_no_value`:
// password: null).
bool holds_no_secret(std::string_view text, std::size_t begin, std::size_t end, std::vector<Span>& spans) {
  if (end <= begin) return false;
  while (end > begin && is_space(text[end - 1])) --end;
  const bool quoted = end - begin >= 2 && is_quote(text[begin]) && text[end - 1] == text[begin];
  if (quoted) {
    ++begin;
    --end;
  }
  const std::string_view value = text.substr(begin, end - begin);
  return is_reference_value(text, begin, end, spans) || is_requirement_word(value) || (!quoted && is_no_value(value));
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

std::size_t closing_bracket(std::string_view text, std::size_t open) {
  const std::size_t limit = std::min(text.size(), open + kLongestList);
  std::size_t depth = 0;
  for (std::size_t at = open; at < limit; ++at) {
    const char c = text[at];
    if (is_quote(c) || c == '`') {
      at = closing_quote(text.substr(0, limit), at);
      if (at == std::string_view::npos) return std::string_view::npos;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) return at;
    }
  }
  return std::string_view::npos;
}

namespace {

// Where the bracket of a list literal that begins at `from` stands: "[", the
// "[" or "(" after a word list's opener, or the "{" after a slice's type.
std::size_t list_opening(std::string_view text, std::size_t from) {
  const std::string_view rest = text.substr(from);
  if (rest.starts_with(kSliceOpener)) {
    const std::size_t brace = run_end(text, from + kSliceOpener.size(), is_word_character);
    if (brace > from + kSliceOpener.size() && brace < text.size() && text[brace] == '{') return brace;
  }
  if (rest.starts_with('[')) return from;
  for (const std::string_view opener : kWordListOpeners) {
    if (rest.starts_with(opener) && rest.size() > opener.size() && is_one_of(rest[opener.size()], "[(")) {
      return from + opener.size();
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<Span> list_value(std::string_view text, std::size_t from, std::size_t& unclosed) {
  if (unclosed >= kMostUnclosedLists) return std::nullopt;
  const std::size_t open = list_opening(text, from);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = closing_bracket(text, open);
  if (close == std::string_view::npos) {
    ++unclosed;
    return std::nullopt;
  }
  const std::size_t after = run_end(text, close + 1, [](char c) { return is_one_of(c, ",;)]}"); });
  if (after < text.size() && !is_space(text[after])) return std::nullopt;
  return Span{open + 1, close};
}

bool is_blank_stretch(std::string_view text, std::size_t begin, std::size_t end) {
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(begin), text.begin() + static_cast<std::ptrdiff_t>(end),
                     is_space);
}

bool is_empty_list(std::string_view text, std::size_t begin, std::size_t end) {
  return end >= begin + 2 && text[begin] == '[' && text[end - 1] == ']' && is_blank_stretch(text, begin + 1, end - 1);
}

std::optional<std::string_view> operator_at(std::string_view text, std::size_t at,
                                            std::span<const std::string_view> operators) {
  const std::string_view rest = text.substr(at);
  for (const std::string_view op : operators) {
    if (rest.empty() || rest.front() != op.front() || !rest.starts_with(op)) continue;
    const bool spaced = is_letter(op.front()) || op == ".";
    if (spaced && (at == 0 || !is_blank(text[at - 1]) || rest.size() == op.size() || !is_blank(rest[op.size()]))) {
      continue;
    }
    return op;
  }
  return std::nullopt;
}

namespace {

// The longest expression a credential's value is read over, so that each
// costs a bounded time.
constexpr std::size_t kLongestExpression = 1024;

// Whether the value at `from` opens code: a first term followed by an
// operator, or a called name.
bool opens_code_expression(std::string_view text, std::size_t from) {
  if (from >= text.size()) return false;
  std::size_t at = from;
  if (is_quote(text[at])) {
    const std::size_t close = closing_quote(text, at);
    if (close == std::string_view::npos) return false;
    at = close + 1;
  } else {
    const auto is_name_character = [](char c) { return is_word_character(c) || is_one_of(c, ".$->:"); };
    if (!(is_letter(text[at]) || text[at] == '_' || text[at] == '$')) return false;
    // A constructor's keyword stands before the name it calls (new
    // BasicAWSCredentials(...)).
    for (const std::string_view keyword : kConstructionKeywords) {
      const std::size_t name = at + keyword.size();
      if (text.substr(at).starts_with(keyword) && name < text.size() && is_blank(text[name])) {
        at = run_end(text, name, is_blank);
        break;
      }
    }
    at = run_end(text, at, is_name_character);
    if (at < text.size() && text[at] == '(') return true;
    if (at < text.size() && text[at] == '[') {
      const std::size_t close = text.substr(0, std::min(text.size(), at + kLongestName)).find(']', at);
      if (close == std::string_view::npos) return false;
      at = close + 1;
    }
  }
  return operator_at(text, run_end(text, at, is_blank), kExpressionOperators).has_value();
}

// The literals of the expression that starts at `from`, `any` telling
// whether it holds one, and where it ends.
struct ExpressionLiterals {
  std::size_t end = 0;
  bool any = false;
  std::vector<Span> literals;
};

ExpressionLiterals expression_literals(std::string_view text, std::size_t from) {
  const std::size_t limit = std::min(text.size(), from + kLongestExpression);
  const std::string_view within = text.substr(0, limit);
  ExpressionLiterals expression;
  std::size_t depth = 0;
  std::size_t at = from;
  while (at < limit) {
    const char c = text[at];
    if (depth == 0 && (is_one_of(c, ",;)]}") || is_line_end(c))) break;
    if (at == from || !(is_word_character(text[at - 1]) || is_one_of(text[at - 1], ".:$"))) {
      if (const std::optional<EnvironmentRead> read = environment_read(within, at)) {
        for (const auto& [begin, end] : read->literals) {
          expression.any = true;
          expression.literals.push_back({begin, end});
        }
        at = std::max(at + 1, read->end);
        continue;
      }
      if (const std::size_t read = read_by_name_end(within, at); read > at) {
        at = read;
        continue;
      }
    }
    if (is_quote(c) || c == '`') {
      const std::size_t close = closing_quote(within, at);
      expression.any = true;
      expression.literals.push_back({at + 1, close == std::string_view::npos ? limit : close});
      if (close == std::string_view::npos) {
        at = limit;
        break;
      }
      at = close + 1;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
    }
    ++at;
  }
  expression.end = at;
  return expression;
}

}  // namespace

std::optional<std::size_t> construction_without_literal(std::string_view text, std::size_t from) {
  std::size_t at = from;
  const auto keyword = std::ranges::find_if(kConstructionKeywords, [&](std::string_view word) {
    return text.substr(at).starts_with(word) && at + word.size() < text.size() && is_blank(text[at + word.size()]);
  });
  if (keyword == std::end(kConstructionKeywords)) return std::nullopt;
  at = run_end(text, at + keyword->size(), is_blank);
  const std::size_t name_end = run_end(text, at, [](char c) { return is_word_character(c) || is_one_of(c, ".:"); });
  if (name_end == at || !is_letter(text[at]) || name_end >= text.size() || text[name_end] != '(') return std::nullopt;
  const ExpressionLiterals expression = expression_literals(text, from);
  if (expression.any) return std::nullopt;
  return expression.end;
}

bool hides_code_literals(std::string_view text, std::size_t from, std::vector<Span>& spans, std::size_t& covered) {
  if (!opens_code_expression(text, from)) return false;
  const ExpressionLiterals expression = expression_literals(text, from);
  if (!expression.any) return false;
  // A literal that is a format's placeholders, or the template of a
  // connection whose passwords are placeholders (dsn := fmt.Sprintf(
  // "%s:%s@tcp(%s)/%s", ...)), holds no secret: its arguments do.
  for (const Span& literal : expression.literals) {
    pass_over(spans, covered, literal, !is_reference(text, literal.begin, literal.end));
  }
  covered = std::max(covered, expression.end);
  return true;
}

namespace {

// The deepest a type annotation's generics nest.
constexpr std::size_t kDeepestAnnotation = 8;

// Where the type annotation at `at` ends, or `at`: names joined by "." and
// maybe a generic's arguments and "?", parted by "|" into a union. `plain`
// tells whether it is one bare name.
std::size_t annotation_type_end(std::string_view text, std::size_t at, std::size_t depth, bool& plain) {
  plain = true;
  std::size_t end = at;
  while (true) {
    const std::size_t first = end;
    if (first >= text.size() || !(is_letter(text[first]) || text[first] == '_')) return at;
    end = run_end(text, first, [](char c) { return is_word_character(c) || c == '.'; });
    if (text.substr(first, end - first).find('.') != std::string_view::npos) plain = false;
    if (end < text.size() && (text[end] == '[' || text[end] == '<')) {
      if (depth >= kDeepestAnnotation) return at;
      const char close = text[end] == '[' ? ']' : '>';
      std::size_t argument = end + 1;
      while (true) {
        bool inner_plain = true;
        const std::size_t start = run_end(text, argument, is_blank);
        const std::size_t argument_end = annotation_type_end(text, start, depth + 1, inner_plain);
        if (argument_end == start) return at;
        argument = run_end(text, argument_end, is_blank);
        if (argument < text.size() && text[argument] == ',') {
          ++argument;
          continue;
        }
        break;
      }
      if (argument >= text.size() || text[argument] != close) return at;
      end = argument + 1;
      plain = false;
    }
    if (end < text.size() && text[end] == '?') {
      ++end;
      plain = false;
    }
    const std::size_t bar = run_end(text, end, is_blank);
    if (bar >= text.size() || text[bar] != '|' || (bar + 1 < text.size() && text[bar + 1] == '|')) return end;
    plain = false;
    end = run_end(text, bar + 1, is_blank);
  }
}

}  // namespace

std::size_t annotated_default(std::string_view text, std::size_t from) {
  bool plain = true;
  const std::size_t limit = std::min(text.size(), from + kLongestName);
  const std::size_t end = annotation_type_end(text.substr(0, limit), from, 0, plain);
  if (end == from) return std::string_view::npos;
  const std::string_view type = text.substr(from, end - from);
  const bool class_name = text[from] >= 'A' && text[from] <= 'Z' && std::ranges::any_of(type, [](char c) {
                            return c >= 'a' && c <= 'z';
                          });
  if (plain && !class_name) {
    if (std::ranges::find(kAnnotationTypes, text::ascii_lowercase(type)) == std::end(kAnnotationTypes)) {
      return std::string_view::npos;
    }
  }
  const std::size_t equals = run_end(text, end, is_blank);
  if (equals >= text.size() || text[equals] != '=' || (equals + 1 < text.size() && is_one_of(text[equals + 1], "=>"))) {
    return std::string_view::npos;
  }
  // A default gives a value: a "=" that ends its word, as base64 pads one
  // (TXlQYXNzdzByZCE=), gives none.
  const std::size_t value = run_end(text, equals + 1, is_blank);
  if (value >= text.size() || is_line_end(text[value]) || is_one_of(text[value], ",;)]}")) return std::string_view::npos;
  return equals;
}

namespace {

// Whether the line [line, end) opens the body of a type: its words, read
// from its start, reach a word of `kTypeDeclarations` followed by blanks and
// the type's name (class Settings(BaseSettings):, export class Config {,
// data class Settings(), while a YAML key object: is none).
bool opens_type_body(std::string_view text, std::size_t line, std::size_t end) {
  for (std::size_t at = run_end(text.substr(0, end), line, is_blank); at < end;) {
    const std::size_t word_end = run_end(text.substr(0, end), at, is_word_character);
    if (word_end == at) return false;
    const std::string_view word = text.substr(at, word_end - at);
    const std::size_t next = run_end(text.substr(0, end), word_end, is_blank);
    if (std::ranges::find(kTypeDeclarations, word) != std::end(kTypeDeclarations)) {
      return next > word_end && next < end && (is_letter(text[next]) || text[next] == '_');
    }
    at = next;
  }
  return false;
}

}  // namespace

bool declares_in_code(std::string_view text, std::size_t name) {
  const std::size_t reach = name > kLongestDeclarationReach ? name - kLongestDeclarationReach : 0;
  std::size_t before = name;
  while (before > reach && is_space(text[before - 1])) --before;
  if (before > reach && text[before - 1] == '(') return true;
  // After ",", the innermost bracket open before it is a parameter list's.
  if (before > reach && text[before - 1] == ',') {
    std::size_t depth = 0;
    for (std::size_t at = before - 1; at > reach; --at) {
      const char c = text[at - 1];
      if (c == ')' || c == ']' || c == '}') {
        ++depth;
      } else if (c == '(' || c == '[' || c == '{') {
        if (depth == 0) return c == '(';
        --depth;
      }
    }
    return false;
  }
  // A word that declares, on the name's line.
  std::size_t word_end = name;
  while (word_end > reach && is_blank(text[word_end - 1])) --word_end;
  std::size_t word = word_end;
  while (word > reach && is_word_character(text[word - 1])) --word;
  if (word < word_end && word_end < name &&
      std::ranges::find(kDeclarationKeywords, text.substr(word, word_end - word)) != std::end(kDeclarationKeywords)) {
    return true;
  }
  // A field on its own indented line, under the line that opens a type's
  // body: the nearest line above it that is less indented.
  std::size_t line = name;
  while (line > reach && is_blank(text[line - 1])) --line;
  if (line == name || (line > 0 && !is_line_end(text[line - 1]))) return false;
  const std::size_t indent = name - line;
  while (line > reach) {
    const std::size_t end = line - 1;
    std::size_t start = end;
    while (start > reach && !is_line_end(text[start - 1])) --start;
    if (start == reach && start > 0) return false;
    const std::size_t first = run_end(text.substr(0, end), start, is_blank);
    if (first < end && first - start < indent) return opens_type_body(text, start, end);
    line = start;
  }
  return false;
}

std::optional<Span> annotated_name(std::string_view text, std::size_t equals) {
  const auto in_annotation = [](char c) { return is_word_character(c) || is_one_of(c, ".|?[]<>, \t"); };
  std::size_t colon = equals;
  while (colon > 0 && equals - colon < kLongestName && in_annotation(text[colon - 1])) --colon;
  if (colon < 2 || text[colon - 1] != ':' || text[colon - 2] == ':') return std::nullopt;
  --colon;
  if (annotated_default(text, run_end(text, colon + 1, is_blank)) != equals) return std::nullopt;
  std::size_t end = colon;
  while (end > 0 && is_blank(text[end - 1])) --end;
  std::size_t begin = end;
  while (begin > 0 && end - begin < kLongestName && is_word_character(text[begin - 1])) --begin;
  if (begin == end || is_digit(text[begin])) return std::nullopt;
  return Span{begin, end};
}

bool hidden_under(std::string_view parent, std::string_view name) {
  if (names_encryption(parent) && names_key_material(name)) return true;
  return names_reference(parent) && looks_like_credential(parent) && !names_secret_location(name);
}

}  // namespace quorlin::configuration::secret_reading
