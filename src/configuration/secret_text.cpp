#include "configuration/secret_text.h"

#include <algorithm>
#include <vector>

#include "configuration/credentials.h"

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
// A user with no password that is this long, of letters, digits, "-" and
// "_", both letters and digits among them, is a token, not a person's name.
constexpr std::size_t kShortestTokenUser = 20;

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

bool ends_name(char c) { return c == '\0' || is_space(c) || kNameStops.find(c) != std::string_view::npos; }
bool ends_value(char c) { return is_space(c) || c == ';' || c == '&' || is_quote(c); }

template <typename Predicate>
std::size_t run_end(std::string_view text, std::size_t from, Predicate belongs) {
  while (from < text.size() && belongs(text[from])) ++from;
  return from;
}

bool looks_like_token_user(std::string_view user) {
  return user.size() >= kShortestTokenUser && std::ranges::all_of(user, is_token_character) &&
         std::ranges::any_of(user, is_letter) && std::ranges::any_of(user, is_digit);
}

bool is_port(std::string_view text) { return !text.empty() && std::ranges::all_of(text, is_digit); }

// URL passwords, and users that are tokens. The user information runs from
// "://" to the last "@" before the next whitespace or "://", the user to its
// first ":"; a port then a path before that "@" leaves the "@" in the path.
void add_url_spans(std::string_view text, std::vector<Span>& spans) {
  for (std::size_t scheme = text.find(kUrlSchemeEnd); scheme != std::string_view::npos;) {
    const std::size_t start = scheme + kUrlSchemeEnd.size();
    scheme = text.find(kUrlSchemeEnd, start);
    const std::string_view rest = text.substr(start, scheme == std::string_view::npos ? scheme : scheme - start);
    const std::string_view stretch = rest.substr(0, rest.find_first_of(kWhitespace));
    const std::size_t host = stretch.rfind('@');
    if (host == std::string_view::npos) continue;
    const std::size_t user_end = stretch.find_first_of(kUrlUserEnds);
    if (user_end < host && stretch[user_end] == ':') {
      const std::string_view after_user = stretch.substr(user_end + 1);
      const std::size_t path = after_user.find_first_of(kUrlPathStarts);
      const bool port_and_path = path != std::string_view::npos && user_end + 1 + path < host &&
                                 is_port(after_user.substr(0, path));
      if (user_end + 1 < host && !port_and_path) spans.push_back({start + user_end + 1, start + host});
      continue;
    }
    const std::size_t user_at = stretch.find('@');
    const std::string_view user = stretch.substr(0, user_at);
    if (looks_like_token_user(user)) spans.push_back({start, start + user_at});
  }
}

// The value of an assignment that starts at `from`: to the closing quote when
// it opens with one, else to whitespace, ";", "&" or a quote.
Span assigned_value(std::string_view text, std::size_t from) {
  if (from < text.size() && is_quote(text[from])) {
    const std::size_t close = text.find(text[from], from + 1);
    return {from + 1, close == std::string_view::npos ? text.size() : close};
  }
  return {from, run_end(text, from, [](char c) { return !ends_value(c); })};
}

// NAME=VALUE wherever it stands, or NAME = VALUE as configuration files
// write it. A "=" inside a value already hidden starts no new assignment, so
// every character is read a bounded number of times; "==" compares.
void add_assignment_spans(std::string_view text, std::vector<Span>& spans) {
  std::size_t covered = 0;
  for (std::size_t equals = text.find('='); equals != std::string_view::npos; equals = text.find('=', equals + 1)) {
    if (equals < covered || (equals + 1 < text.size() && text[equals + 1] == '=')) continue;
    std::size_t name_end = equals;
    while (name_end > 0 && is_blank(text[name_end - 1])) --name_end;
    std::size_t name = name_end;
    while (name > 0 && !ends_name(text[name - 1])) --name;
    if (name == name_end || !looks_like_credential(text.substr(name, name_end - name))) continue;
    const bool spaced = name_end < equals;
    const Span value = assigned_value(text, spaced ? run_end(text, equals + 1, is_blank) : equals + 1);
    if (value.end > value.begin) {
      spans.push_back(value);
      covered = value.end;
    }
  }
}

// "NAME: VALUE" header lines, their name after the start, whitespace or a
// quote; the value runs to the end of the line, or to the quote that opened
// the header.
void add_header_spans(std::string_view text, std::vector<Span>& spans) {
  std::size_t covered = 0;
  for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
    if (colon < covered) continue;
    std::size_t name = colon;
    while (name > 0 && is_token_character(text[name - 1])) --name;
    if (name == colon) continue;
    const char opener = name == 0 ? '\0' : text[name - 1];
    if (opener != '\0' && !is_space(opener) && !is_quote(opener)) continue;
    if (!looks_like_credential(text.substr(name, colon - name))) continue;
    const std::size_t value = run_end(text, colon + 1, is_blank);
    std::size_t end = is_quote(opener) ? text.find_first_of(std::string{opener, '\n', '\r'}, value)
                                       : text.find_first_of(kLineEnds, value);
    if (end == std::string_view::npos) end = text.size();
    if (end > value) {
      spans.push_back({value, end});
      covered = end;
    }
  }
}

// The word after a credential flag: "--api-key KEY", "--password 'a b'".
void add_flag_value_spans(std::string_view text, std::vector<Span>& spans) {
  bool value_follows = false;
  for (std::size_t at = run_end(text, 0, is_space); at < text.size(); at = run_end(text, at, is_space)) {
    std::size_t end = run_end(text, at, [](char c) { return !is_space(c); });
    if (value_follows) {
      if (is_quote(text[at])) {
        const std::size_t close = text.find(text[at], at + 1);
        spans.push_back({at + 1, close == std::string_view::npos ? text.size() : close});
        end = close == std::string_view::npos ? text.size() : close + 1;
      } else {
        spans.push_back({at, end});
      }
      value_follows = false;
    } else {
      value_follows = is_credential_flag(text.substr(at, end - at));
    }
    at = end;
  }
}

// Where a PEM private key block that begins at `at` ends: after its END
// line's closing dashes, or at the end of the text when it has none.
std::size_t private_key_block_end(std::string_view text, std::size_t at) {
  constexpr std::string_view kBegin = "-----BEGIN ";
  constexpr std::string_view kEnd = "-----END ";
  constexpr std::string_view kDashes = "-----";
  constexpr std::string_view kPrivateKey = "PRIVATE KEY";
  if (!text.substr(at).starts_with(kBegin)) return at;
  const std::size_t label_end = text.find(kDashes, at + kBegin.size());
  if (label_end == std::string_view::npos) return at;
  if (!text.substr(at + kBegin.size(), label_end - at - kBegin.size()).ends_with(kPrivateKey)) return at;
  const std::size_t end_line = text.find(kEnd, label_end + kDashes.size());
  if (end_line == std::string_view::npos) return text.size();
  const std::size_t close = text.find(kDashes, end_line + kEnd.size());
  return close == std::string_view::npos ? text.size() : close + kDashes.size();
}

// A prefix of a token format and what its body must be.
struct TokenFormat {
  std::string_view prefix;
  bool (*belongs)(char);
  std::size_t shortest_body;
  bool exact;  // the body is exactly shortest_body long, and a word ends there
};

constexpr TokenFormat kTokenFormats[] = {
    {"AKIA", is_capital_or_digit, 16, true},
    {"ASIA", is_capital_or_digit, 16, true},
    {"github_pat_", is_word_character, 30, false},
    {"ghp_", is_word_character, 30, false},
    {"gho_", is_word_character, 30, false},
    {"ghu_", is_word_character, 30, false},
    {"ghs_", is_word_character, 30, false},
    {"ghr_", is_word_character, 30, false},
    {"glpat-", is_token_character, 20, false},
    {"xoxa-", is_slack_character, 10, false},
    {"xoxb-", is_slack_character, 10, false},
    {"xoxp-", is_slack_character, 10, false},
    {"xoxr-", is_slack_character, 10, false},
    {"xoxs-", is_slack_character, 10, false},
    {"sk_live_", is_token_character, 20, false},
    {"rk_live_", is_token_character, 20, false},
    {"sk-", is_token_character, 20, false},
    {"AIza", is_token_character, 35, false},
};

// Where a JWT that begins at `at` ends: three base64url parts joined by dots,
// the first two opening "eyJ" (the encoded "{\"").
std::size_t jwt_end(std::string_view text, std::size_t at) {
  constexpr std::string_view kJsonStart = "eyJ";
  if (!text.substr(at).starts_with(kJsonStart)) return at;
  const std::size_t first = run_end(text, at, is_token_character);
  if (first >= text.size() || text[first] != '.') return at;
  if (!text.substr(first + 1).starts_with(kJsonStart)) return at;
  const std::size_t second = run_end(text, first + 1, is_token_character);
  if (second >= text.size() || text[second] != '.') return at;
  return run_end(text, second + 1, is_token_character);
}

// Where a secret of a well-known format that begins at `at` ends, or `at`.
std::size_t format_end(std::string_view text, std::size_t at) {
  if (const std::size_t end = private_key_block_end(text, at); end > at) return end;
  if (const std::size_t end = jwt_end(text, at); end > at) return end;
  const std::string_view rest = text.substr(at);
  for (const TokenFormat& format : kTokenFormats) {
    if (!rest.starts_with(format.prefix)) continue;
    const std::size_t body = at + format.prefix.size();
    const std::size_t end = run_end(text, body, format.belongs);
    if (end - body < format.shortest_body) continue;
    if (!format.exact) return end;
    const std::size_t exact_end = body + format.shortest_body;
    if (exact_end == text.size() || !is_token_character(text[exact_end])) return exact_end;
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
  return text.size() > 1 && text.front() == '-' && text.find('=') == std::string_view::npos &&
         text.find_first_of(kWhitespace) == std::string_view::npos && looks_like_credential(text);
}

std::optional<std::string> hide_secrets_in_text(std::string_view text, bool whole_assignment) {
  std::vector<Span> spans;
  if (whole_assignment) {
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    if (equals != std::string_view::npos && name.find_first_of(kWhitespace) == std::string_view::npos &&
        looks_like_credential(name)) {
      spans.push_back({equals + 1, text.size()});
    }
  }
  add_url_spans(text, spans);
  add_assignment_spans(text, spans);
  add_header_spans(text, spans);
  add_flag_value_spans(text, spans);
  add_format_spans(text, spans);
  if (spans.empty()) return std::nullopt;
  return with_spans_hidden(text, std::move(spans));
}

}  // namespace quorlin::configuration
