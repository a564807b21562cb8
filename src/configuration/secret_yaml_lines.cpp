// The readers of secrets in NAME: VALUE lines and the YAML they make: header
// lines, .properties and YAML lines, YAML name/value records, mappings and
// lists under a credential's name, and flow mappings.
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

// The longest run of lines a YAML name/value record is read over for its
// value after its name.
constexpr std::size_t kLongestYamlRecord = 32;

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
