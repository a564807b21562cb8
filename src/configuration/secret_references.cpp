#include "configuration/secret_references.h"

#include <algorithm>
#include <string>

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
    // Reads of the environment by a bare name.
    {"process.env.", Inside::Name, ""},
    {"import.meta.env.", Inside::Name, ""},
    {"$env:", Inside::Name, ""},
};

// What may follow a reference within the value it is: the brackets, "," or
// ";" that close the call, list or statement the value stands in.
constexpr std::string_view kClosers = ",;)]}";
// What may follow a variable in an argument list or a statement.
constexpr std::string_view kArgumentEnds = ",;)";
// Words before an assignment of an SQL statement, in ASCII lower case.
constexpr std::string_view kSqlAssignmentLeads[] = {",", "set", "where", "and", "or"};
// Words that say whether a credential is asked for, in ASCII lower case.
constexpr std::string_view kRequirementWords[] = {"required", "optional"};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_character(char c) { return is_letter(c) || is_digit(c) || c == '_'; }
bool is_variable_character(char c) { return is_name_character(c) || c == '.' || c == '-'; }
bool is_capital_name_character(char c) { return (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_'; }
bool is_quote(char c) { return c == '"' || c == '\''; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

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

}  // namespace

std::size_t reference_end(std::string_view text, std::size_t at) {
  const std::string_view rest = text.substr(std::min(at, text.size()));
  for (const ReferenceForm& form : kReferenceForms) {
    if (!rest.starts_with(form.open)) continue;
    const std::size_t inside = at + form.open.size();
    const std::size_t end = inside_end(text, inside, form.inside);
    if (end == inside) continue;
    if (form.close.empty()) return end;
    if (text.substr(end).starts_with(form.close)) return end + form.close.size();
  }
  return at;
}

bool is_reference(std::string_view text, std::size_t begin, std::size_t end) {
  const std::size_t reference = reference_end(text, begin);
  if (reference == begin) return false;
  for (std::size_t at = reference; at < end; ++at) {
    if (kClosers.find(text[at]) == std::string_view::npos) return false;
  }
  return true;
}

bool is_reference(std::string_view value) { return is_reference(value, 0, value.size()); }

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

bool is_requirement_word(std::string_view value) {
  const std::size_t begin = run_end(value, 0, is_blank);
  std::size_t end = value.size();
  while (end > begin && is_blank(value[end - 1])) --end;
  return is_lowercase_one_of(value.substr(begin, end - begin), kRequirementWords);
}

}  // namespace quorlin::configuration
