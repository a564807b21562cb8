// The reader of secrets in SQL: the password a statement that sets one
// gives, as a literal or Oracle's unquoted word.
#include <algorithm>
#include <vector>

#include "configuration/secret_formats.h"
#include "configuration/secret_reading.h"
#include "text/case_mapping.h"

namespace quorlin::configuration::secret_reading {

namespace {

// A token of SQL text, as a statement that sets a password is read: a word
// (letters, digits and "_", then "$" and "#" too), a quoted literal (N'S' and E'S'
// included; `text` its contents) or one other character.
struct SqlToken {
  enum class Kind { Word, Literal, Symbol, End };
  Kind kind;
  Span text;
  std::size_t end;  // where the next token is read from
};

// The token of SQL text at or after `at`. A literal closes at its quote past
// doubled quotes ('it''s') and backslash escapes, or runs to the text's end.
SqlToken sql_token(std::string_view text, std::size_t at) {
  at = run_end(text, at, is_space);
  if (at >= text.size()) return {SqlToken::Kind::End, {at, at}, at};
  std::size_t open = at;
  if (is_one_of(text[at], kSqlLiteralPrefixes) && at + 1 < text.size() && text[at + 1] == '\'') ++open;
  if (is_quote(text[open]) || text[open] == '`') {
    std::size_t close = closing_quote(text, open);
    while (close != std::string_view::npos && close + 1 < text.size() && text[close + 1] == text[open]) {
      close = closing_quote(text, close + 1);
    }
    if (close == std::string_view::npos) return {SqlToken::Kind::Literal, {open + 1, text.size()}, text.size()};
    return {SqlToken::Kind::Literal, {open + 1, close}, close + 1};
  }
  if (is_word_character(text[at])) {
    const std::size_t end = run_end(text, at, is_sql_identifier_character);
    return {SqlToken::Kind::Word, {at, end}, end};
  }
  return {SqlToken::Kind::Symbol, {at, at + 1}, at + 1};
}

// The word of letters, digits and "_" that starts at or after `at` past
// whitespace, as [begin, end).
Span sql_word(std::string_view text, std::size_t at) {
  const std::size_t begin = run_end(text, at, is_space);
  return {begin, run_end(text, begin, is_word_character)};
}

// Whether the word [verb.begin, verb.end) opens a statement of
// kSqlPasswordStatements: the verb, "or replace" after it, then the object.
bool opens_sql_password_statement(std::string_view text, Span verb) {
  const std::string_view verb_word = text.substr(verb.begin, verb.end - verb.begin);
  if (std::ranges::none_of(kSqlPasswordStatements, [&](const SqlPasswordStatement& statement) {
        return text::equal_ignoring_ascii_case(verb_word, statement.verb);
      })) {
    return false;
  }
  Span object = sql_word(text, verb.end);
  const auto word_of = [&](Span word) { return text.substr(word.begin, word.end - word.begin); };
  if (text::equal_ignoring_ascii_case(word_of(object), kSqlOrReplace[0])) {
    const Span replace = sql_word(text, object.end);
    if (text::equal_ignoring_ascii_case(word_of(replace), kSqlOrReplace[1])) object = sql_word(text, replace.end);
  }
  return std::ranges::any_of(kSqlPasswordStatements, [&](const SqlPasswordStatement& statement) {
    return text::equal_ignoring_ascii_case(verb_word, statement.verb) &&
           (statement.object.empty() || text::equal_ignoring_ascii_case(word_of(object), statement.object));
  });
}

// The password a statement read from `at` gives, to its ";" or the text's
// end, where the statement ends; as kSqlPasswordStatements says where it
// stands.
std::size_t add_sql_statement_spans(std::string_view text, std::size_t at, std::vector<Span>& spans) {
  // What the next token may be: after PASSWORD a literal, "=" or FOR (whose
  // user runs to "="); after IDENTIFIED, BY or WITH and a plugin, then BY
  // or AS; after BY the password; after "PASSWORD (", REPLACE, VALUES or AS a
  // literal alone.
  enum class Expect {
    Nothing, AfterPassword, PasswordFor, PasswordFunction, AfterIdentified, Plugin, AfterPlugin, ByValue, Literal
  };
  Expect expect = Expect::Nothing;
  const auto hide = [&](Span value) {
    if (value.end > value.begin) spans.push_back(value);
  };
  for (SqlToken token = sql_token(text, at); token.kind != SqlToken::Kind::End; token = sql_token(text, token.end)) {
    const std::string_view word = token.kind == SqlToken::Kind::Word
                                      ? text.substr(token.text.begin, token.text.end - token.text.begin)
                                      : std::string_view{};
    const bool literal = token.kind == SqlToken::Kind::Literal;
    const auto is = [&](std::string_view keyword) { return text::equal_ignoring_ascii_case(word, keyword); };
    const auto symbol = [&](char c) { return token.kind == SqlToken::Kind::Symbol && text[token.text.begin] == c; };
    if (symbol(';')) return token.text.begin;
    const Expect was = expect;
    expect = Expect::Nothing;
    switch (was) {
      case Expect::AfterPassword:
        if (symbol('=')) expect = Expect::AfterPassword;
        else if (is(kSqlFor)) expect = Expect::PasswordFor;
        else if (is(kSqlPassword)) expect = Expect::PasswordFunction;
        else if (literal) hide(token.text);
        break;
      case Expect::PasswordFor: expect = symbol('=') ? Expect::AfterPassword : Expect::PasswordFor; continue;
      case Expect::PasswordFunction:
        if (symbol('(')) expect = Expect::Literal;
        break;
      case Expect::AfterIdentified:
        if (is(kSqlBy)) expect = Expect::ByValue;
        else if (is(kSqlWith)) expect = Expect::Plugin;
        break;
      case Expect::Plugin:
        if (literal || !word.empty()) expect = Expect::AfterPlugin;
        break;
      case Expect::AfterPlugin:
        if (is(kSqlBy)) expect = Expect::ByValue;
        else if (is(kSqlAs)) expect = Expect::Literal;
        break;
      case Expect::ByValue:
        if (is(kSqlValues)) expect = Expect::Literal;
        else if (is(kSqlPassword)) expect = Expect::AfterPassword;
        else if (literal || (!word.empty() && !is(kSqlRandom))) hide(token.text);
        break;
      case Expect::Literal:
        if (literal) hide(token.text);
        break;
      case Expect::Nothing: break;
    }
    if (expect != Expect::Nothing || (was != Expect::Nothing && (literal || was == Expect::ByValue))) continue;
    if (is(kSqlPassword)) expect = Expect::AfterPassword;
    else if (is(kSqlIdentified)) expect = Expect::AfterIdentified;
    else if (is(kSqlReplace)) expect = Expect::Literal;
  }
  return text.size();
}

}  // namespace

// SQL statements that set a password (kSqlPasswordStatements: ALTER USER app
// WITH PASSWORD 'S', CREATE USER 'app'@'%' IDENTIFIED BY 'S', SET PASSWORD
// FOR app = 'S'), keywords in any letter case: the literal, or Oracle's
// unquoted password, is hidden. A statement is read from its opening words
// to its ";", each character once.
void add_sql_password_spans(std::string_view text, std::vector<Span>& spans) {
  for (std::size_t at = 0; at < text.size();) {
    if (!is_letter(text[at]) || (at > 0 && is_word_character(text[at - 1]))) {
      ++at;
      continue;
    }
    const Span verb{at, run_end(text, at, is_word_character)};
    at = opens_sql_password_statement(text, verb) ? add_sql_statement_spans(text, verb.begin, spans) + 1 : verb.end;
  }
}

}  // namespace quorlin::configuration::secret_reading
