// The text-level stages of the TeX parser: source preparation, braced groups,
// command normalization and tokens.
//
// The parser accepts a deliberately small surface language and refuses every
// construct that could be read in more than one way; each refusal is a
// QuorlinError with a named text, never a guess.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace quorlin::surface {

// First step of every parse: lines split at LF (a CR right before the LF
// belongs to the line end), each line cut at its first '%' that is not "\%",
// lines joined with one space, whitespace trimmed at both ends. Cannot fail.
std::string prepare_tex_source(std::string_view text);

// Refuses the control symbols "\{", "\}" and "\%" in prepared text. In TeX
// they are a literal brace (a set, a fractional part) and a percent sign, not
// a group and not a comment, so reading them as either would verify another
// formula. Backslashes pair up from the left: "\\{" is "\\" and a group.
void refuse_literal_symbols(std::string_view text);

// One braced group of raw text: `content` lies strictly inside the braces and
// `next` is the byte offset just after the closing brace.
struct BracedGroup {
  std::string_view content;
  std::size_t next;
};

// Reads the group whose '{' is at byte offset `start`, counting every '{' and
// '}' (no escapes). Fails with "TeX binder group required" or "unclosed TeX
// binder group".
BracedGroup take_braced(std::string_view text, std::size_t start);

// Reads the braced group at `position` (no whitespace skipped) and moves
// `position` past its closing brace. Fails with "TeX group required" or
// "unclosed TeX group".
std::string_view normalize_group(std::string_view text, std::size_t& position);

// Rewrites the supported TeX commands into plain operator text ("\frac{a}{b}"
// becomes "((a)/(b))", "\sin x" becomes "sin(x)", braces become parentheses,
// a name in \mathrm{...} becomes one Name token whatever its characters)
// and refuses every other command, every ambiguous character, an empty
// function argument, a superscript that TeX would set on an operator's
// argument rather than on the call, and an unbraced superscript or macro
// argument that TeX would end after its first character.
std::string normalize_tex(std::string_view text);

enum class TokenKind { Number, Ident, Plus, Minus, Dot, Slash, Caret, LParen, RParen, Comma, Name };

// How a numeric literal is read. Most literals are a double exactly (2, 0.5,
// 1e300). A run of digits that no double holds is the exact integer it
// writes when that fits 64 bits, as the JSON reader reads one. Any other
// literal that no double holds (0.1, 2^64 + 1) is the double nearest it
// together with its text, since the double is not what was written.
enum class LiteralReading { ExactDouble, ExactInteger, NearestDouble };

struct Token {
  TokenKind kind;
  double number = 0.0;    // Number: the double nearest the literal
  // Ident: the identifier; Number: the literal; both as written, inside the
  // tokenized text. Name: the name's bytes in hexadecimal.
  std::string_view text;
  LiteralReading reading = LiteralReading::ExactDouble;  // Number only
  std::uint64_t integer = 0;                             // ExactInteger: its value
};

// The name a Name token stands for, as \mathrm{...} spelled it.
std::string name_of(const Token& token);

// Whether the text holds an underscore that is not the escaped "\_" of a
// name: a subscript.
bool has_subscript(std::string_view text);

// Cuts normalized text into tokens, skipping whitespace; the tokens refer to
// `text`, which must outlive them. Fails with "invalid numeric literal" or
// "unsupported TeX token".
std::vector<Token> tokenize(std::string_view text);

}  // namespace quorlin::surface
