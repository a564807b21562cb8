#include "configuration/secret_references.h"

#include <algorithm>
#include <string>

#include "configuration/credentials.h"
#include "configuration/secret_formats.h"
#include "text/case_mapping.h"

namespace quorlin::configuration {

namespace {

// What stands between a reference's opening and its closing.
enum class Inside {
  QuotedName,   // a quoted environment variable name: ("API_KEY")
  Name,         // a bare name: process.env.API_KEY
  DottedName,   // names joined by ".": ${var.db_password}
  PathOfNames,  // a dotted name between blanks, maybe after a ".": {{ .Values.db.password }}
};

struct ReferenceForm {
  std::string_view open;
  Inside inside;
  std::string_view close;  // empty where the name ends the reference
  // Whether the form reads the environment only where a literal default
  // follows its quoted name (Laravel's env('NAME', 'default')): a call of
  // that name alone may mean something else in other code, so it is no
  // reference.
  bool only_with_default = false;
};

// The forms of a reference, each read whole from where it opens.
constexpr ReferenceForm kReferenceForms[] = {
    // Placeholders a shell, a compose file, a template or a CI workflow fills in.
    {"${{", Inside::PathOfNames, "}}"},
    {"${", Inside::DottedName, "}"},
    {"{{", Inside::PathOfNames, "}}"},
    // Reads of the environment by a quoted name.
    {"os.environ.get(", Inside::QuotedName, ")"},
    {"os.getenv(", Inside::QuotedName, ")"},
    {"os.environ[", Inside::QuotedName, "]"},
    {"process.env[", Inside::QuotedName, "]"},
    {"ENV[", Inside::QuotedName, "]"},
    {"ENV.fetch(", Inside::QuotedName, ")"},
    {"System.getenv(", Inside::QuotedName, ")"},
    {"getenv(", Inside::QuotedName, ")"},
    {"Deno.env.get(", Inside::QuotedName, ")"},
    {"os.Getenv(", Inside::QuotedName, ")"},
    {"env::var(", Inside::QuotedName, ")"},
    {"std::env::var(", Inside::QuotedName, ")"},
    {"Environment.GetEnvironmentVariable(", Inside::QuotedName, ")"},
    {"$_ENV[", Inside::QuotedName, "]"},
    {"$_SERVER[", Inside::QuotedName, "]"},
    {"env(", Inside::QuotedName, ")", true},
    // Reads of the environment by a bare name.
    {"process.env.", Inside::Name, ""},
    {"import.meta.env.", Inside::Name, ""},
    {"$env:", Inside::Name, ""},
};

// Whether a form reads the environment (by a quoted or a bare name) rather
// than stands for a value a template fills in.
bool reads_environment(const ReferenceForm& form) {
  return form.inside == Inside::QuotedName || form.inside == Inside::Name;
}

// The longest stretch a read of the environment and what it is given in its
// place are read over, and how deep reads given as fallbacks or defaults of
// reads nest.
constexpr std::size_t kLongestRead = 1024;
constexpr std::size_t kDeepestRead = 8;
// The letters a string literal may be prefixed with (r"", b'', f"", rb""),
// and C#'s marks of an interpolated or a verbatim string ($"", @"").
constexpr std::string_view kLiteralPrefixes = "rRbBuUfF$@";
constexpr std::size_t kLongestLiteralPrefix = 2;
// The longest keyword name a connection template is read with, so that each
// "=" costs a bounded time.
constexpr std::size_t kLongestLiteralName = 256;

// Version ranges as package manifests write them.
constexpr std::string_view kVersionRangeStarts = "0123456789^~<>=*";
constexpr std::string_view kVersionRangeCharacters = ".-+*^~<>=|, xX";

// What may follow a reference within the value it is: the brackets, "," or
// ";" that close the call, list or statement the value stands in.
constexpr std::string_view kClosers = ",;)]}";
// What may follow a variable in an argument list or a statement.
constexpr std::string_view kArgumentEnds = ",;)";
// Words before an assignment of an SQL statement, in ASCII lower case.
constexpr std::string_view kSqlAssignmentLeads[] = {",", "set", "where", "and", "or"};
// Words that say whether a credential is asked for, in ASCII lower case.
constexpr std::string_view kRequirementWords[] = {"required", "optional"};
// Words for no value, as code and YAML write them, compared as written.
constexpr std::string_view kNoValues[] = {"None", "null", "nil", "undefined", "~"};

// What stands between a format placeholder's opening and its closing.
enum class Placeholder {
  Verb,        // printf's: [1] or (name), flags, a verb: %s, %[1]v, %(password)s
  Field,       // a format field: nothing, a number or a name, !r, :spec: {}, {0}, {password!r}, {0:>8}
  DottedName,  // names joined by ".": #{user.password}, ${password}
};

struct PlaceholderForm {
  std::string_view open;
  Placeholder inside;
  std::string_view close;  // empty where what is inside ends the placeholder
};

// The placeholders a program fills in as it formats a text: printf's (Go's
// fmt.Sprintf, C, PHP, Ruby, Python's %), the format fields of Python's
// str.format and f-strings, Rust's format!, C#'s String.Format and
// interpolated strings, PHP's {$name}, and Ruby's and JavaScript's
// interpolations.
constexpr PlaceholderForm kFormatPlaceholders[] = {
    {"%", Placeholder::Verb, ""},
    {"#{", Placeholder::DottedName, "}"},
    {"${", Placeholder::DottedName, "}"},
    {"{", Placeholder::Field, "}"},
};
// What may follow placeholders within the value they are: the closers of
// what the value stands in, and the quote of the text that holds it
// ("host=%s password=%s" read as words).
constexpr std::string_view kPlaceholderClosers = ",;)]}\"'`";
// printf's verbs that format a text or a number as it stands, and the flags
// and argument marks written before them.
constexpr std::string_view kPrintfVerbs = "svqd";
constexpr std::string_view kPrintfFlags = "+#";
// What a format field's spec, after its ":", is written in.
constexpr std::string_view kFieldSpecCharacters = "<>=^+- #0123456789.,_abcdeEfFgGnosxX%";

// GitHub Actions' permission scopes whose names read like a credential's,
// and the access levels a workflow grants a scope, in ASCII lower case.
constexpr std::string_view kPermissionScopes[] = {"id-token"};
constexpr std::string_view kPermissionLevels[] = {"read", "write", "none"};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_character(char c) { return is_letter(c) || is_digit(c) || c == '_'; }
bool is_variable_character(char c) { return is_name_character(c) || c == '.' || c == '-'; }
bool is_capital_name_character(char c) { return (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_'; }
bool is_quote(char c) { return c == '"' || c == '\''; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_space(char c) { return is_blank(c) || c == '\n' || c == '\r'; }

template <typename Predicate>
std::size_t run_end(std::string_view text, std::size_t from, Predicate belongs) {
  while (from < text.size() && belongs(text[from])) ++from;
  return from;
}

// The end of the name that begins at `at` (a letter or "_", then letters,
// digits and "_"), or `at`.
std::size_t name_end(std::string_view text, std::size_t at) {
  if (at >= text.size() || !(is_letter(text[at]) || text[at] == '_')) return at;
  return run_end(text, at, is_name_character);
}

// The end of names joined by "." that begin at `at`, or `at`.
std::size_t dotted_name_end(std::string_view text, std::size_t at) {
  std::size_t end = name_end(text, at);
  while (end > at && end + 1 < text.size() && text[end] == '.' && name_end(text, end + 1) > end + 1) {
    end = name_end(text, end + 1);
  }
  return end;
}

// The end of what a form holds inside from `at`, or `at`.
std::size_t inside_end(std::string_view text, std::size_t at, Inside inside) {
  switch (inside) {
    case Inside::QuotedName: {
      if (at >= text.size() || !is_quote(text[at])) return at;
      const std::size_t end = run_end(text, at + 1, is_variable_character);
      return end > at + 1 && end < text.size() && text[end] == text[at] ? end + 1 : at;
    }
    case Inside::Name:
      return name_end(text, at);
    case Inside::DottedName:
      return dotted_name_end(text, at);
    case Inside::PathOfNames: {
      std::size_t from = run_end(text, at, is_blank);
      if (from < text.size() && text[from] == '.') ++from;
      const std::size_t end = dotted_name_end(text, from);
      return end > from ? run_end(text, end, is_blank) : at;
    }
  }
  return at;
}

// The value without the closers of what it stands in that follow it.
std::string_view without_trailing(std::string_view value, std::string_view closers) {
  while (!value.empty() && closers.find(value.back()) != std::string_view::npos) value.remove_suffix(1);
  return value;
}

// A name in ASCII lower case, its letters and digits alone: API_KEY,
// api-key and apiKey read alike.
std::string plain_name(std::string_view name) {
  std::string plain;
  for (const char c : name) {
    if (is_letter(c) || is_digit(c)) plain += text::ascii_lowercase(c);
  }
  return plain;
}

template <std::size_t N>
bool is_lowercase_one_of(std::string_view word, const std::string_view (&words)[N]) {
  const auto longest = std::ranges::max(words, {}, &std::string_view::size).size();
  if (word.size() > longest) return false;
  const std::string lower = text::ascii_lowercase(word);
  return std::ranges::find(words, lower) != std::end(words);
}

// A read of the environment and what follows it, read from its form's
// opening within `limit`. Every step moves forward: a literal that does not
// close, or a read in an argument that does not read, ends the reading
// rather than being read again as something else, so one reading costs at
// most `limit` characters.
class ReadParser {
 public:
  ReadParser(std::string_view text, std::size_t at) : text_(text), limit_(std::min(text.size(), at + kLongestRead)) {}

  std::optional<EnvironmentRead> read(std::size_t at, std::size_t depth) {
    if (depth > kDeepestRead || at >= limit_) return std::nullopt;
    const std::string_view rest = text_.substr(at, limit_ - at);
    for (const ReferenceForm& form : kReferenceForms) {
      if (!reads_environment(form) || !rest.starts_with(form.open)) continue;
      const std::size_t inside = at + form.open.size();
      std::size_t end = inside_end(text_.substr(0, limit_), inside, form.inside);
      EnvironmentRead read;
      // A call may read a name a variable holds (os.getenv(name, "S")):
      // the name read is then unknown, and the call a read only where
      // default arguments follow it.
      const bool by_variable = end == inside && form.inside == Inside::QuotedName && form.close == ")" &&
                               !form.only_with_default;
      if (by_variable) end = dotted_name_end(text_.substr(0, limit_), inside);
      if (end == inside) continue;
      if (!by_variable) {
        read.name = form.inside == Inside::QuotedName ? text_.substr(inside + 1, end - inside - 2)
                                                      : text_.substr(inside, end - inside);
      }
      std::size_t after = end;
      if (!form.close.empty()) {
        if (!by_variable && !form.only_with_default && text_.substr(end, limit_ - end).starts_with(form.close)) {
          after = end + form.close.size();
        } else {
          const std::size_t comma = spaces_end(end);
          if (form.close != ")" || comma >= limit_ || text_[comma] != ',') continue;
          if (form.only_with_default && !literal(spaces_end(comma + 1), after)) continue;
          const std::optional<std::size_t> closed = arguments(comma + 1, read, depth);
          if (!closed) return std::nullopt;
          after = *closed;
        }
      }
      read.end = fallbacks(after, read, depth);
      return read;
    }
    return std::nullopt;
  }

 private:
  std::size_t spaces_end(std::size_t at) const { return run_end(text_.substr(0, limit_), at, is_space); }

  std::optional<std::pair<std::size_t, std::size_t>> literal(std::size_t at, std::size_t& after) const {
    return string_literal(text_.substr(0, limit_), at, after);
  }

  // The read's default arguments after its name's ",", to its ")": where the
  // call ends, or nothing when it does not close as read.
  std::optional<std::size_t> arguments(std::size_t at, EnvironmentRead& read, std::size_t depth) {
    while (true) {
      at = spaces_end(at);
      if (at >= limit_) return std::nullopt;
      if (text_[at] == ')') return at + 1;
      at = argument_value_start(text_.substr(0, limit_), at);
      std::size_t after = at;
      if (const auto contents = literal(at, after)) {
        read.literals.push_back(*contents);
        at = after;
      } else if (opens_read(at)) {
        std::optional<EnvironmentRead> inner = this->read(at, depth + 1);
        if (!inner) return std::nullopt;
        read.literals.insert(read.literals.end(), inner->literals.begin(), inner->literals.end());
        at = inner->end;
      } else {
        const std::optional<std::size_t> end = expression_end(at);
        if (!end) return std::nullopt;
        at = *end;
      }
      at = spaces_end(at);
      if (at >= limit_) return std::nullopt;
      if (text_[at] == ')') return at + 1;
      if (text_[at] != ',') return std::nullopt;
      ++at;
    }
  }

  // The literals of a fallback method's arguments from `at`, past its
  // "(", to its ")" (unwrap_or("S"), unwrap_or_else(|_| "S".to_string())):
  // where the call ends. One that does not close is read, and ends the read,
  // to the end of the stretch a read is read over, so that no other read
  // starts inside it.
  std::size_t method_literals(std::size_t at, EnvironmentRead& read) const {
    std::size_t depth = 0;
    for (; at < limit_; ++at) {
      const char c = text_[at];
      std::size_t after = at;
      if (const auto contents = literal(at, after)) {
        read.literals.push_back(*contents);
        at = after - 1;
      } else if (is_quote(c)) {
        read.literals.emplace_back(at + 1, limit_);
        return limit_;
      } else if (c == '(' || c == '[' || c == '{') {
        ++depth;
      } else if (c == ')' || c == ']' || c == '}') {
        if (depth == 0) return at + 1;
        --depth;
      }
    }
    return limit_;
  }

  // Where an argument that is neither a literal nor a read ends: at the ","
  // or ")" outside its brackets and quotes.
  std::optional<std::size_t> expression_end(std::size_t at) const {
    std::size_t depth = 0;
    for (; at < limit_; ++at) {
      const char c = text_[at];
      if (is_quote(c)) {
        std::size_t after = at;
        if (!literal(at, after)) return std::nullopt;
        at = after - 1;
      } else if (c == '(' || c == '[' || c == '{') {
        ++depth;
      } else if (c == ')' || c == ']' || c == '}') {
        if (depth == 0) return c == ')' ? std::optional<std::size_t>(at) : std::nullopt;
        --depth;
      } else if (c == ',' && depth == 0) {
        return at;
      }
    }
    return std::nullopt;
  }

  // Whether a read opens at `at`; a form read only with a default
  // (env('NAME', 'S')) is no read within another's arguments, where a call
  // of that name alone (env('NAME')) is an expression like any other.
  bool opens_read(std::size_t at) const {
    const std::string_view rest = text_.substr(at, limit_ - at);
    return std::ranges::any_of(kReferenceForms, [&](const ReferenceForm& form) {
      return reads_environment(form) && !form.only_with_default && rest.starts_with(form.open);
    });
  }

  // The fallbacks after a read that ends at `at`: literals, or reads with
  // their own, after a fallback operator or in a Ruby block; where they end.
  std::size_t fallbacks(std::size_t at, EnvironmentRead& read, std::size_t depth) {
    while (true) {
      const std::size_t next = spaces_end(at);
      if (next >= limit_) return at;
      std::size_t after = next;
      if (text_[next] == '{') {
        const auto contents = literal(spaces_end(next + 1), after);
        const std::size_t close = contents ? spaces_end(after) : limit_;
        if (close >= limit_ || text_[close] != '}') return at;
        read.literals.push_back(*contents);
        at = close + 1;
        continue;
      }
      const std::string_view rest = text_.substr(next, limit_ - next);
      if (std::ranges::any_of(kFallbackMethods, [&](std::string_view method) { return rest.starts_with(method); })) {
        at = method_literals(next + rest.find('(') + 1, read);
        continue;
      }
      const auto op = std::ranges::find_if(kFallbackOperators, [&](std::string_view candidate) {
        if (!rest.starts_with(candidate)) return false;
        // A word operator stands apart: "or" after a blank, not "origin".
        return is_letter(candidate.front()) ? next > at && (rest.size() == candidate.size() ||
                                                             !is_name_character(rest[candidate.size()]))
                                            : true;
      });
      if (op == std::end(kFallbackOperators)) return at;
      const std::size_t value = spaces_end(next + op->size());
      if (const auto contents = literal(value, after)) {
        read.literals.push_back(*contents);
        at = after;
      } else if (opens_read(value)) {
        std::optional<EnvironmentRead> inner = this->read(value, depth + 1);
        if (!inner) return at;
        read.literals.insert(read.literals.end(), inner->literals.begin(), inner->literals.end());
        at = inner->end;
      } else {
        return at;
      }
    }
  }

  std::string_view text_;
  std::size_t limit_;
};

}  // namespace

std::optional<std::pair<std::size_t, std::size_t>> string_literal(std::string_view text, std::size_t at,
                                                                  std::size_t& after) {
  std::size_t open = at;
  while (open < text.size() && open - at < kLongestLiteralPrefix &&
         kLiteralPrefixes.find(text[open]) != std::string_view::npos) {
    ++open;
  }
  if (open >= text.size() || !(is_quote(text[open]) || text[open] == '`')) return std::nullopt;
  for (std::size_t c = open + 1; c < text.size(); ++c) {
    if (text[c] == '\\') {
      ++c;
    } else if (text[c] == text[open]) {
      after = c + 1;
      return std::pair{open + 1, c};
    }
  }
  return std::nullopt;
}

std::size_t argument_value_start(std::string_view text, std::size_t at) {
  const std::size_t keyword = name_end(text, at);
  if (keyword == at) return at;
  const std::size_t mark = run_end(text, keyword, is_blank);
  if (mark + 1 >= text.size() || !(text[mark] == '=' || text[mark] == ':') || text[mark + 1] == text[mark]) return at;
  return run_end(text, mark + 1, is_space);
}

std::optional<EnvironmentRead> environment_read(std::string_view text, std::size_t at) {
  return ReadParser(text, at).read(at, 0);
}

bool is_version_range(std::string_view value) {
  return !value.empty() && kVersionRangeStarts.find(value.front()) != std::string_view::npos &&
         std::ranges::all_of(value, [](char c) {
           return is_letter(c) || is_digit(c) || kVersionRangeCharacters.find(c) != std::string_view::npos;
         });
}

std::size_t reference_end(std::string_view text, std::size_t at) {
  const std::string_view rest = text.substr(std::min(at, text.size()));
  for (const ReferenceForm& form : kReferenceForms) {
    if (form.only_with_default || !rest.starts_with(form.open)) continue;
    const std::size_t inside = at + form.open.size();
    const std::size_t end = inside_end(text, inside, form.inside);
    if (end == inside) continue;
    if (form.close.empty()) return end;
    if (text.substr(end).starts_with(form.close)) return end + form.close.size();
  }
  return at;
}

bool is_reference(std::string_view text, std::size_t begin, std::size_t end) {
  if (end > begin && (is_format_placeholder(text.substr(begin, end - begin)) || is_connection_template(text, begin, end))) {
    return true;
  }
  const std::size_t reference = reference_end(text, begin);
  if (reference == begin) return false;
  for (std::size_t at = reference; at < end; ++at) {
    if (kClosers.find(text[at]) == std::string_view::npos) return false;
  }
  return true;
}

bool is_reference(std::string_view value) { return is_reference(value, 0, value.size()); }

std::size_t read_by_name_end(std::string_view text, std::size_t at) {
  const std::string_view rest = text.substr(std::min(at, text.size()));
  for (const ReferenceForm& form : kReferenceForms) {
    if (form.inside != Inside::QuotedName || !rest.starts_with(form.open)) continue;
    const std::size_t inside = at + form.open.size();
    const std::size_t end = inside_end(text, inside, form.inside);
    if (end > inside && text.substr(end).starts_with(form.close)) return end + form.close.size();
  }
  return at;
}

bool names_own_variable(std::string_view name, std::string_view value, bool bare) {
  std::string_view variable = without_trailing(value, kArgumentEnds);
  bool dollar = false;
  if (variable.starts_with("${") && variable.ends_with('}')) {
    variable = variable.substr(2, variable.size() - 3);
    dollar = true;
  } else if (variable.starts_with('$')) {
    variable.remove_prefix(1);
    dollar = true;
  }
  if (!dollar && !bare) return false;
  // A member of that name (args.api_key) only where the value is code.
  const std::size_t end = dollar ? name_end(variable, 0) : dotted_name_end(variable, 0);
  if (end == 0 || end != variable.size()) return false;
  const std::string own = plain_name(name.substr(name.rfind('.') + 1));
  return !own.empty() && plain_name(variable.substr(variable.rfind('.') + 1)) == own;
}

namespace {

// The end of the placeholder inside a form, from `at` to its close, or `at`.
std::size_t placeholder_inside_end(std::string_view text, std::size_t at, Placeholder inside) {
  switch (inside) {
    case Placeholder::Verb: {
      std::size_t end = at;
      if (end < text.size() && (text[end] == '[' || text[end] == '(')) {
        const char close = text[end] == '[' ? ']' : ')';
        const std::size_t mark = text[end] == '[' ? run_end(text, end + 1, is_digit) : name_end(text, end + 1);
        if (mark == end + 1 || mark >= text.size() || text[mark] != close) return at;
        end = mark + 1;
      }
      end = run_end(text, end, [](char c) { return kPrintfFlags.find(c) != std::string_view::npos; });
      return end < text.size() && kPrintfVerbs.find(text[end]) != std::string_view::npos ? end + 1 : at;
    }
    case Placeholder::Field: {
      std::size_t end = at;
      if (end < text.size() && text[end] == '$') ++end;
      end = end < text.size() && is_digit(text[end]) ? run_end(text, end, is_digit) : dotted_name_end(text, end);
      if (end + 1 < text.size() && text[end] == '!' && is_letter(text[end + 1])) end += 2;
      if (end < text.size() && text[end] == ':') {
        end = run_end(text, end + 1, [](char c) { return kFieldSpecCharacters.find(c) != std::string_view::npos; });
      }
      return end;
    }
    case Placeholder::DottedName:
      return dotted_name_end(text, at);
  }
  return at;
}

// The end of the format placeholder that begins at `at`, or `at`.
std::size_t placeholder_end(std::string_view text, std::size_t at) {
  const std::string_view rest = text.substr(at);
  for (const PlaceholderForm& form : kFormatPlaceholders) {
    if (!rest.starts_with(form.open)) continue;
    const std::size_t inside = at + form.open.size();
    const std::size_t end = placeholder_inside_end(text, inside, form.inside);
    if (form.close.empty()) {
      if (end > inside) return end;
    } else if (text.substr(end).starts_with(form.close) && (end > inside || form.inside == Placeholder::Field)) {
      return end + form.close.size();
    }
  }
  return at;
}

// The characters a keyword's value in a connection string runs over.
bool ends_keyword_value(char c) { return is_space(c) || is_quote(c) || c == ';' || c == '&' || c == ','; }

}  // namespace

bool is_format_placeholder(std::string_view value) {
  std::size_t at = 0;
  for (std::size_t end = placeholder_end(value, at); end > at; end = placeholder_end(value, at)) at = end;
  return at > 0 && without_trailing(value.substr(at), kPlaceholderClosers).empty();
}

// One pass over the template: a word restarts at whitespace, a quote, "="
// or "(", its user information after "://"; at an "@" the stretch from the
// user's ":" is a password's place, and so is the value of a keyword that
// looks like a credential, unless that value is itself an address whose
// own places the pass reads on.
bool is_connection_template(std::string_view text, std::size_t begin, std::size_t end) {
  constexpr std::string_view kSchemeEnd = "://";
  bool any = false;
  std::size_t user = begin;           // where the word's user information begins
  std::size_t colon = std::string_view::npos;  // the user's ":" in it
  bool user_read = false;             // whether the word's "@" was read
  const auto holds_placeholders = [&](std::size_t from, std::size_t to) {
    return to > from && is_format_placeholder(text.substr(from, to - from));
  };
  for (std::size_t at = begin; at < end; ++at) {
    const char c = text[at];
    if (text.substr(at, end - at).starts_with(kSchemeEnd)) {
      user = at + kSchemeEnd.size();
      colon = std::string_view::npos;
      user_read = false;
      at += kSchemeEnd.size() - 1;
    } else if (c == ':' && colon == std::string_view::npos && at >= user) {
      colon = at;
    } else if (c == '@' && !user_read && colon != std::string_view::npos) {
      if (!holds_placeholders(colon + 1, at)) return false;
      any = user_read = true;
    } else if (is_space(c) || is_quote(c) || c == '=' || c == '(') {
      user = at + 1;
      colon = std::string_view::npos;
      user_read = false;
      const bool assigns = c == '=' && at > begin && at + 1 < end && text[at + 1] != '=' && text[at + 1] != '>' &&
                           std::string_view("=!<>").find(text[at - 1]) == std::string_view::npos;
      if (!assigns) continue;
      std::size_t name = at;
      while (name > begin && at - name < kLongestLiteralName &&
             (is_variable_character(text[name - 1]) || text[name - 1] == ':')) {
        --name;
      }
      if (name == at || !looks_like_credential(text.substr(name, at - name))) continue;
      std::size_t value_end = at + 1;
      while (value_end < end && !ends_keyword_value(text[value_end])) ++value_end;
      const std::string_view value = text.substr(at + 1, value_end - at - 1);
      if (holds_placeholders(at + 1, value_end)) {
        any = true;
      } else if (value.find('@') == std::string_view::npos) {
        return false;
      }
    }
  }
  return any;
}

bool grants_permission(std::string_view name, std::string_view value) {
  while (!value.empty() && is_space(value.front())) value.remove_prefix(1);
  while (!value.empty() && is_space(value.back())) value.remove_suffix(1);
  if (value.size() >= 2 && is_quote(value.front()) && value.back() == value.front()) value = value.substr(1, value.size() - 2);
  return is_lowercase_one_of(name, kPermissionScopes) && is_lowercase_one_of(value, kPermissionLevels);
}

bool is_shell_variable(std::string_view value) {
  return value.size() > 1 && value.front() == '$' && !is_digit(value[1]) &&
         std::ranges::all_of(value.substr(1), is_capital_name_character);
}

bool is_bind_parameter(std::string_view value) {
  const std::string_view parameter = without_trailing(value, kArgumentEnds);
  if (parameter == "?" || parameter == "%s") return true;
  if (parameter.size() < 2) return false;
  const std::string_view rest = parameter.substr(1);
  switch (parameter.front()) {
    case ':':
      return name_end(rest, 0) == rest.size() || std::ranges::all_of(rest, is_digit);
    case '@':
      return name_end(rest, 0) == rest.size();
    case '$':
      return std::ranges::all_of(rest, is_digit);
    case '%':
      return rest.size() > 3 && rest.starts_with('(') && rest.ends_with(")s") &&
             name_end(rest, 1) == rest.size() - 2;
    default:
      return false;
  }
}

bool leads_sql_assignment(std::string_view word) { return is_lowercase_one_of(word, kSqlAssignmentLeads); }

bool is_no_value(std::string_view value) {
  return std::ranges::find(kNoValues, without_trailing(value, kClosers)) != std::end(kNoValues);
}

bool is_requirement_word(std::string_view value) {
  const std::size_t begin = run_end(value, 0, is_blank);
  std::size_t end = value.size();
  while (end > begin && is_blank(value[end - 1])) --end;
  return is_lowercase_one_of(value.substr(begin, end - begin), kRequirementWords);
}

}  // namespace quorlin::configuration
