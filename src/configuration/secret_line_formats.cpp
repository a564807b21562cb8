// The readers of secrets in the other line formats of configuration files and
// command lines: .pgpass, XML, a credential called as a method,
// .properties lines parted by blanks, credential flags and directives,
// php-fpm pools and labelled blocks.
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

// Words after a credential flag that continue a sentence rather than give the
// flag its value: "Set the token with --token or the TOKEN variable."
constexpr std::string_view kProseWords[] = {"or",   "and",  "to",      "is",   "are",   "was",    "with",
                                            "for",  "the",  "a",       "an",   "in",    "of",     "as",
                                            "if",   "when", "instead", "flag", "flags", "option", "options",
                                            "directive", "directives", "setting", "settings"};

}  // namespace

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

}  // namespace quorlin::configuration::secret_reading
