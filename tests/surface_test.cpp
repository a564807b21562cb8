// The TeX formula parser: source preparation, groups, normalization, tokens,
// the expression parser and the binder forms, compared by exact IR text and
// exact error display text.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "error/error.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "operation/kernel_operation.h"
#include "surface/tex_characters.h"
#include "surface/tex_lexer.h"
#include "surface/tex_parser.h"

namespace quorlin::surface {
namespace {

using testing::refused;

// Drives each stage of the TeX-to-IR path on its own and then the whole path, mostly through
// tables of input and expected text. An outcome function turns either a result or a thrown
// QuorlinError into one string, so accepted and refused inputs can share a table and are compared
// in the same way. Small builders spell out the expected IR as compact JSON, and shared constants
// hold the refusal texts. The later tests go beyond tables: one checks every Unicode scalar value,
// one compares the parser with a plain rewriting model on random bodies, and the last ones push
// nesting depth and feed in cut or random text.
struct Case {
  std::string input;
  std::string expected;
};

// Compact IR text, or the display text of the refusal.
std::string parse_outcome(const std::string& tex) {
  // The compact form has no spaces and, in every expected text here, lists object keys
  // alphabetically, so one exact string stands for one IR tree.
  try {
    return json::to_compact(parse_tex(tex));
  } catch (const QuorlinError& error) {
    return error.display();
  }
}

// Runs the normalizer alone. Its output is not trimmed: "a\" comes back as "a " and "\{x\}" keeps
// its leading space, so rows must spell out spaces exactly.
std::string normalize_outcome(const std::string& tex) {
  try {
    return normalize_tex(tex);
  } catch (const QuorlinError& error) {
    return error.display();
  }
}

// Writes tokens as "Kind" or "Kind payload" joined by '|'. Only numbers, identifiers and names
// carry a payload; for the other kinds the name alone says everything.
std::string token_dump(const std::vector<Token>& tokens) {
  // Indexed by the integer value of TokenKind, so the order here must follow the enum. A reordered
  // enum would mislabel the dumps, and a kind numbered past Name would read beyond the array.
  static const char* const kNames[] = {"Number", "Ident",  "Plus",   "Minus", "Dot", "Slash",
                                       "Caret",  "LParen", "RParen", "Comma", "Name"};
  std::string out;
  for (const Token& token : tokens) {
    if (!out.empty()) out += '|';
    out += kNames[static_cast<int>(token.kind)];
    // Uses the JSON number format, so the literal 2 shows as "2.0" and a changed double shows up
    // in the text.
    if (token.kind == TokenKind::Number) out += ' ' + json::format_double(token.number);
    if (token.kind == TokenKind::Ident) out += ' ' + std::string(token.text);
    // The text of a Name goes through name_of() rather than token.text: "\mathrm{x-y}" reaches the
    // tokenizer in the normalizer's own spelling, and the dump has to show "x-y".
    if (token.kind == TokenKind::Name) out += ' ' + name_of(token);
  }
  return out;
}

// Takes text that is already normalized, because tokenize() is called directly. Raw TeX has to
// pass through normalize_outcome first, as the \mathrm row in CutsNormalizedText does.
std::string tokenize_outcome(const std::string& text) {
  try {
    return token_dump(tokenize(text));
  } catch (const QuorlinError& error) {
    return error.display();
  }
}

// Shorthands spelling the compact IR text of the common nodes.
std::string var(const std::string& name) { return R"({"name":")" + name + R"(","op":"FreeVariable"})"; }
std::string bound(const std::string& name) { return R"({"name":")" + name + R"(","op":"BoundVariable"})"; }
// The value is pasted in as raw JSON, so the caller chooses its type: num("2.0") gives a number,
// while num("\"pi\"") gives the string constant.
std::string num(const std::string& value) { return R"({"op":"Constant","value":)" + value + "}"; }
std::string op(const std::string& name, const std::string& a) {
  return R"({"args":[)" + a + R"(],"op":")" + name + R"("})";
}
// Operand order is kept, which matters for Subtract, Divide and Power: op("Subtract", a, b) stands
// for a - b.
std::string op(const std::string& name, const std::string& a, const std::string& b) {
  return R"({"args":[)" + a + "," + b + R"(],"op":")" + name + R"("})";
}
// Here args is the finished text of the whole argument list, so several arguments are joined with
// commas by the caller, as in x + "," + var("y").
std::string call(const std::string& name, const std::string& args) {
  return R"({"args":[)" + args + R"(],"name":")" + name + R"(","op":"FunctionCall"})";
}
// Builds a node with exactly one index, and that index is a BoundVariable; the base is a plain
// name, not a nested node.
std::string indexed(const std::string& base, const std::string& index) {
  return R"({"indices":[)" + bound(index) + R"(],"name":")" + base + R"(","op":"IndexedValue"})";
}

// refused() from the harness wraps the bare message into the full display text, so these constants
// can be compared directly with error.display().
const std::string kTrailing = refused("AMBIGUOUS_FORMULA_PARSE: trailing tokens");
const std::string kSuperscript =
    refused("AMBIGUOUS_NOTATION: superscript may be power, inverse, transpose, or label");
const std::string kMultiLetter = refused("AMBIGUOUS_NOTATION: juxtaposition or multi-letter symbol");
const std::string kFunctionApplication = refused("AMBIGUOUS_NOTATION: function application");
const std::string kDotRole =
    refused("AMBIGUOUS_NOTATION: dot may denote scalar, inner, cross, tensor, or generic multiplication");
const std::string kOverloaded = refused("AMBIGUOUS_NOTATION: overloaded notation");
const std::string kUnresolved = refused("UNRESOLVED_TEX_COMMAND");
const std::string kUnsupportedToken = refused("unsupported TeX token");
const std::string kInvalidLiteral = refused("invalid numeric literal");
const std::string kUndeclaredSubscript = refused("AMBIGUOUS_NOTATION: undeclared subscript role");
// This text and the next are complete display texts already and do not go through refused(): an
// infinity or a binder in an unsupported place is reported as an unsupported native component.
const std::string kInfinite = "unsupported native component: infinite TeX parser";
const std::string kBinder = "unsupported native component: binder TeX parser";
const std::string kEmpty = refused("EMPTY_TEX");
const std::string kTooDeep = refused("TeX nesting too deep");
const std::string kOutOfRange = refused("number out of range");

// EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed input tells which row
// differed. The outcome argument is a plain function pointer, so a lambda passed here must not
// capture.
void expect_cases(const std::vector<Case>& cases, std::string (*outcome)(const std::string&)) {
  for (const Case& c : cases) EXPECT_EQ(outcome(c.input), c.expected) << "input: " << c.input;
}

TEST(TexSource, PreparationCutsCommentsJoinsLinesAndTrims) {
  // Cutting a comment leaves the blanks before it, and each joined line end becomes one space. In
  // the first row "a + b " is left before the '%', the newline adds a space, and the result has
  // two spaces before "c". Trimming touches only the two ends of the whole text.
  const std::vector<Case> cases = {
      {"a + b % comment\nc", "a + b  c"},
      {"% only a comment", ""},
      {"a\r\nb", "a b"},
      {"a\rb", "a\rb"},  // a lone CR is no line end
      {"a\n", "a"},
      {"a\r\n", "a"},
      {"a\n\nb", "a  b"},
      {"  x  \n\n", "x"},
      {"50\\% x", "50\\% x"},         // "\%" is a percent sign, refused later
      {"a\\\\% b", "a\\\\"},          // "\\" pairs up, so the '%' starts a comment
      {"a\\\\\\% b", "a\\\\\\% b"},
      {"a\\\n% b\nc", "a\\  c"},      // a backslash ending a line escapes nothing
      {"a % one\r\n% two\r\nb", "a   b"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},                     // U+00A0, U+3000
      {"\xC2\x85x\xE2\x80\xA8", "x"},                     // U+0085, U+2028
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},                 // U+200B is not White_Space
      {"x\xE2\x80", "x\xE2\x80"},                         // a cut-off sequence is kept
  };
  // Called without an outcome function because each row here is expected to be accepted; a
  // QuorlinError would escape the loop and fail the test.
  for (const Case& c : cases) EXPECT_EQ(prepare_tex_source(c.input), c.expected) << "input: " << c.input;
}

TEST(TexSource, TakeBracedReadsOneGroupWithoutEscapes) {
  // The inner pair raises the depth to two and lowers it again, so the brace at index 6 is the one
  // that closes the group. The content leaves out the outer braces, and next is 7, the index just
  // after the closing one.
  const BracedGroup group = take_braced("{a{b}c}d", 0);
  EXPECT_EQ(group.content, "a{b}c");
  EXPECT_EQ(group.next, 7u);
  const BracedGroup escaped = take_braced("x{a\\}", 1);  // "\}" still closes
  EXPECT_EQ(escaped.content, "a\\");
  EXPECT_EQ(escaped.next, 5u);

  // The position may lie at the end of the text (2 in "{}") or far beyond it (99), and both must
  // be refused without reading there. In the last row the brace after the backslash still counts
  // as an opening one, so the single closing brace leaves the outer group open.
  const std::vector<std::pair<std::pair<std::string, std::size_t>, std::string>> failures = {
      {{"x", 0}, "TeX binder group required"},
      {{"{}", 2}, "TeX binder group required"},
      {{"{}", 99}, "TeX binder group required"},
      {{"{a{b}", 0}, "unclosed TeX binder group"},
      {{"{\\{}", 0}, "unclosed TeX binder group"},
  };
  for (const auto& [input, text] : failures) {
    try {
      take_braced(input.first, input.second);
      // The text is checked only inside the catch block, so without this line an input that was
      // wrongly accepted would pass unnoticed.
      ADD_FAILURE() << "accepted " << input.first;
    } catch (const QuorlinError& error) {
      EXPECT_EQ(error.display(), refused(text)) << input.first;
    }
  }
}

TEST(TexNormalize, RewritesSupportedCommands) {
  // A fraction becomes ((a)/(b)). The inner pairs keep sums together and the outer pair keeps the
  // quotient a single operand; without it, dividing by a fraction would regroup from the left. In
  // the nested row the inner fraction becomes ((1)/(2)) and is then placed whole into the outer
  // numerator. A function name without parentheses takes the following run of letters and digits
  // as its argument, as "\sinh x2y" shows.
  expect_cases(
      {
          {"\\frac{a+b}{c}", "((a+b)/(c))"},
          {"\\frac{\\frac{1}{2}}{3}", "((((1)/(2)))/(3))"},
          {"\\left(x\\right)", "(x)"},
          {"\\{x\\}", " (x )"},  // the reader refuses "\{" before it normalizes
          {"\\sin{x}", "sin(x)"},
          {"\\sin x", "sin(x)"},
          {"\\sin (x)", "sin(x)"},
          {"\\sqrt 2", "sqrt(2)"},
          {"\\sinh x2y", "sinh(x2y)"},
          {"\\sin \xCE\xB8", "sin(\xCE\xB8)"},  // θ
          {"\\log \xC2\xB2", "log(\xC2\xB2)"},  // ² is Unicode numeric
          {"\\operatorname{erf}(x)", "erf(x)"},
          {"\\operatorname{log_2}(x)", "log_2(x)"},
          {"x^{2}", "x^(2)"},
          {"\\pi", "pi"},
          {"\\,", " ,"},  // the character after the backslash is handled next
          {"a\\", "a "},
          {"x\xC2\xA0y", "x y"},
          {"a\xC2\xB7" "b", "a\xC2\xB7" "b"},
          {"a = b", "a = b"},  // refused later, by the tokenizer
      },
      normalize_outcome);
}

TEST(TexNormalize, RefusesAmbiguousAndUnknownNotation) {
  // Which message appears depends on the order of work. "\frac{\alpha}{b" reports the unclosed
  // group, although \alpha alone would be unresolved, because nothing inside a group is normalized
  // until both groups have been found. Spaces between \frac and its groups, or between the two
  // groups, are not skipped.
  expect_cases(
      {
          {"\\frac {a}{b}", refused("TeX group required")},
          {"\\frac{a} {b}", refused("TeX group required")},
          {"\\frac{a}{b", refused("unclosed TeX group")},
          {"\\frac{\\alpha}{b", refused("unclosed TeX group")},  // both groups are read first
          {"\\frac{\\alpha}{\\infty}", kUnresolved},                 // then the numerator
          {"\\sin\\theta", kFunctionApplication},
          {"\\sin", kFunctionApplication},
          {"\\sin   ", kFunctionApplication},
          {"\\sqrt[3]{x}", kFunctionApplication},
          {"\\alpha", kUnresolved},
          {"\\pix", kUnresolved},
          {"\\Sin x", kUnresolved},
          {"\\prod", kUnresolved},
          {"a\\\\b", kUnresolved},  // "\\" is a space, then "\b" is a command
          {"\\infty", kInfinite},
          {"\\operatorname{e-1}", refused("invalid operator name")},
          {"\\operatorname{\xC3\xA9}", refused("invalid operator name")},
          {"\\operatorname{}x", refused("invalid operator name")},
          {"\\operatorname {erf}", refused("TeX group required")},
          {"a*b", refused("AMBIGUOUS_NOTATION: star role")},
          {"a\\cdot b", kDotRole},
          {"a\\times b", kDotRole},
          {"\\bar x", refused("AMBIGUOUS_NOTATION: bar role")},
          {"\\overline{x}", refused("AMBIGUOUS_NOTATION: bar role")},
          {"f'", kOverloaded},
          {"a<b", kOverloaded},
          {"a>b", kOverloaded},
          {"|x|", kOverloaded},
      },
      normalize_outcome);
}

TEST(TexTokens, CutsNormalizedText) {
  // A sign belongs to a number only directly after the exponent's "e": "1e-3-2" is 0.001, Minus,
  // 2.0, and "-2" is two tokens. Overflow to infinity and underflow of a nonzero literal to 0 are
  // both refused, while "0e-400" really is zero and passes. "4e-324" rounds to the smallest
  // subnormal, whose shortest text is 5e-324.
  expect_cases(
      {
          {"a\xC2\xB7" "b", "Ident a|Dot|Ident b"},
          {"x^(2)", "Ident x|Caret|LParen|Number 2.0|RParen"},
          {"f(x, y)", "Ident f|LParen|Ident x|Comma|Ident y|RParen"},
          {"+-/", "Plus|Minus|Slash"},
          {"1e-3", "Number 0.001"},
          {"1E+3", "Number 1000.0"},
          {"2.", "Number 2.0"},
          {".5", "Number 0.5"},
          {"1e400", kOutOfRange},   // its nearest double is infinity
          {"1e-400", kOutOfRange},  // its nearest double is 0
          {"0e-400", "Number 0.0"},
          {"4e-324", "Number 5e-324"},               // the smallest subnormal
          {"1.7976931348623159e308", kOutOfRange},  // rounds beyond the largest double
          {"0.1", "Number 0.1"},
          {"-2", "Minus|Number 2.0"},
          {"1e-3-2", "Number 0.001|Minus|Number 2.0"},
          {"x2", "Ident x2"},
          {"xy", "Ident xy"},
          {"2x", "Number 2.0|Ident x"},
          {"\xCE\xB8\xC2\xB2", "Ident \xCE\xB8\xC2\xB2"},  // θ²
          {"\xC2\xAA" "b", "Ident \xC2\xAA" "b"},          // ª (code 170) starts an identifier
          {"x\xC2\xA0 y", "Ident x|Ident y"},
          // A name in \mathrm, as the normalizer writes it.
          {normalize_outcome("\\mathrm{x-y}\xC2\xB7" "2"), "Name x-y|Dot|Number 2.0"},
          {"", ""},
      },
      tokenize_outcome);
}

TEST(TexTokens, RefusesInvalidLiteralsAndOtherCharacters) {
  // Once a literal has begun, a further '.' or an 'e' is taken as part of it. That is why "1.5.2"
  // is not split into two numbers, and why "2exp(x)" is read as an exponent without digits instead
  // of 2 followed by a call.
  expect_cases(
      {
          {".", kInvalidLiteral},
          {"1.5.2", kInvalidLiteral},
          {"2e", kInvalidLiteral},
          {"1e+", kInvalidLiteral},
          {"1e--3", kInvalidLiteral},
          {"2exp(x)", kInvalidLiteral},
          {"..5", kInvalidLiteral},
          {"a = b", kUnsupportedToken},
          {"!", kUnsupportedToken},
          {"[", kUnsupportedToken},
          {"]", kUnsupportedToken},
          {":", kUnsupportedToken},
          {";", kUnsupportedToken},
          {"&", kUnsupportedToken},
          {"~", kUnsupportedToken},
          {"?", kUnsupportedToken},
          {"_", kUnsupportedToken},
          {"\xC2\xB2", kUnsupportedToken},      // ² is numeric, not alphabetic
          {"\xD9\xA3", kUnsupportedToken},      // Arabic-Indic three is no ASCII digit
          {"\xE2\x80\x8B", kUnsupportedToken},  // zero width space
          {"e\xCC\x81", kUnsupportedToken},     // a combining accent is not alphabetic
          {"\xFF", kUnsupportedToken},
          {"x\xC3", kUnsupportedToken},
      },
      tokenize_outcome);
}

TEST(TexParse, ExpressionsBecomeIr) {
  const std::string x = var("x");
  const std::string two = num("2.0");
  // The rows fix precedence and grouping: '^' binds tighter than a leading minus, so -x^2 is
  // Negate(Power(x, 2)), while '+', '-', '/' and the middle dot group from the left, so a-b-c is
  // (a-b)-c. The name pi is a constant when it stands alone but an ordinary call when a
  // parenthesis follows. An unknown name such as foo is also accepted as a call, though "xy"
  // without parentheses is not accepted as a symbol.
  expect_cases(
      {
          {"x + y", op("Add", x, var("y"))},
          {"a-b-c", op("Subtract", op("Subtract", var("a"), var("b")), var("c"))},
          {"a+b\xC2\xB7" "c", op("Add", var("a"), op("Multiply", var("b"), var("c")))},
          {"a/b\xC2\xB7" "c", op("Multiply", op("Divide", var("a"), var("b")), var("c"))},
          {"-x^2", op("Negate", op("Power", x, two))},
          {"-(x^2)", op("Negate", op("Power", x, two))},
          {"(-x)^2", op("Power", op("Negate", x), two)},
          {"--x", op("Negate", op("Negate", x))},
          {"x - -y", op("Subtract", x, op("Negate", var("y")))},
          {"x^{2}", op("Power", x, two)},
          {"x^0", op("Power", x, num("0.0"))},
          {"x^{2.5}", op("Power", x, num("2.5"))},
          {"2", num("2.0")},
          {"0.25", num("0.25")},
          {"1e999", kOutOfRange},
          {"{x}", x},
          {"\\pi", R"({"op":"Constant","value":"pi"})"},
          {"pi(x)", call("pi", x)},
          {"f(x, y)", call("f", x + "," + var("y"))},
          {"f()", R"({"args":[],"name":"f","op":"FunctionCall"})"},
          {"foo(x)", call("foo", x)},
          {"\\sin x + 1", op("Add", call("sin", x), num("1.0"))},
          {"\\frac{1}{2}", op("Divide", num("1.0"), two)},
          {"\\sqrt{x^2+1}", call("sqrt", op("Add", op("Power", x, two), num("1.0")))},
          {"\\operatorname{erf}(x)", call("erf", x)},
          {"\\left( a + b \\right) / 2", op("Divide", op("Add", var("a"), var("b")), two)},
          {"2\xC2\xB7\\pi\xC2\xB7r", op("Multiply", op("Multiply", two, num("\"pi\"")), var("r"))},
          {"x % the comment\n + 1", op("Add", x, num("1.0"))},
          {"x\r\n+ 1\r\n", op("Add", x, num("1.0"))},
          {"\\frac{a}{b}\n", op("Divide", var("a"), var("b"))},
      },
      parse_outcome);
}

TEST(TexParse, RefusesWhatCouldBeReadTwoWays) {
  // There is no implied multiplication. For "2x" the parser finishes after 2 and reports the rest
  // as trailing tokens; inside a call, as in "\sin 2x", the same leftover is met where ',' or ')'
  // is expected, so the call counts as unclosed. An exponent has to be a bare or braced unsigned
  // number: names, fractions, signs, parentheses and a second '^' are refused. Binder commands
  // placed after "x +" or "1 +" are not read as binders and give a refusal that depends on the
  // command.
  expect_cases(
      {
          {"x^2^3", kSuperscript},
          {"x^{-1}", kSuperscript},
          {"x^-1", kSuperscript},
          {"x^{n}", kSuperscript},
          {"x^{1/2}", kSuperscript},
          {"x^\\pi", kSuperscript},
          {"x^{1e999}", kOutOfRange},
          {"x^(2.5)", kSuperscript},  // TeX raises only the parenthesis
          {"2x", kTrailing},
          {"x y", kTrailing},
          {"(a)(b)", kTrailing},
          {"\\pi r", kTrailing},
          {"a\\,b", kTrailing},  // "\," leaves a comma
          {"xy", kMultiLetter},
          {"ab", kMultiLetter},
          {"\\sin xy", kMultiLetter},
          {"f(x", refused("unclosed function call")},
          {"f(x y)", refused("unclosed function call")},
          {"\\sin 2x", refused("unclosed function call")},
          {"\\sin x^2", kFunctionApplication},
          {"f(x,", refused("expression required")},
          {"f(x,)", refused("invalid prefix operator")},
          {"(x", refused("unclosed parenthesis")},
          {"(x y)", refused("unclosed parenthesis")},
          {"\\left", refused("expression required")},
          {"x+", refused("expression required")},
          {"+x", refused("invalid prefix operator")},
          {"()", refused("invalid prefix operator")},
          {")", refused("invalid prefix operator")},
          {"\xC2\xB7x", refused("invalid prefix operator")},
          {"", kEmpty},
          {"   ", kEmpty},
          {"% nothing\n  % more", kEmpty},
          {"x_1", kUndeclaredSubscript},
          {"a + \\prod_{i=0}^{n} i", kUndeclaredSubscript},
          {"x + \\int_{0}^{1} x dx", kUndeclaredSubscript},
          {"1 + \\sum_{i=0}^{n} i", kBinder},
          {"\\sum", kBinder},
          {"x + \\lim", kBinder},
          {"\\intercal", kBinder},
          {"x + \\infty", kInfinite},
          {"a*b", refused("AMBIGUOUS_NOTATION: star role")},
          {"a\\cdot b", kDotRole},
          {"a\\times b", kDotRole},
          {"2\\exp(x)", kInvalidLiteral},
          {"a = b", kUnsupportedToken},
          {"\\frac{a}\r\n{b}", refused("TeX group required")},  // the line join leaves a space
          {"\\frac{dy}{dx}", kMultiLetter},
      },
      parse_outcome);
}

TEST(TexParse, UnicodeLettersWhitespaceAndBytes) {
  // Symbol length is counted in characters, not bytes: θ takes two bytes and is one symbol, while
  // αβ is two letters and is refused like "ab". Byte sequences that are not well-formed UTF-8,
  // including overlong and surrogate encodings, end as an unsupported token instead of being
  // decoded to some character.
  expect_cases(
      {
          {"\xCE\xB8", var("\xCE\xB8")},                                   // θ
          {"\xCF\x80", var("\xCF\x80")},                                   // π is a letter, not pi
          {"\xC2\xAA", var("\xC2\xAA")},                                   // ª
          {"\xE2\x85\xAB", var("\xE2\x85\xAB")},                           // Ⅻ is alphabetic
          {"\xF0\x9D\x9C\x8B", var("\xF0\x9D\x9C\x8B")},                   // mathematical italic pi
          {"\\sin \xCE\xB8", call("sin", var("\xCE\xB8"))},
          {"f(\xCE\xB8, \xCF\x86)", call("f", var("\xCE\xB8") + "," + var("\xCF\x86"))},
          {"x\xC2\xA0+\xE2\x80\x83y", op("Add", var("x"), var("y"))},    // U+00A0, U+2003
          {"\xE3\x80\x80x\xE1\x9A\x80", var("x")},                         // U+3000, U+1680
          {"\xC2\x85x\n", var("x")},                                       // U+0085
          {"\xCE\xB1\xCE\xB2", kMultiLetter},                              // αβ
          {"x\xC2\xB2", kMultiLetter},                                     // x² is one identifier
          {"\xC2\xB2", kUnsupportedToken},
          {"x\xE2\x80\x8B", kUnsupportedToken},                            // zero width space
          {"x\xE1\xA0\x8E", kUnsupportedToken},                            // U+180E is no longer White_Space
          {"\xEF\xBB\xBFx", kUnsupportedToken},                            // a byte-order mark
          {"\xFF", kUnsupportedToken},
          {"x + \xE2\x80", kUnsupportedToken},
          {"\xC0\xAF", kUnsupportedToken},                                 // overlong "/"
          {"\xED\xA0\x80", kUnsupportedToken},                             // surrogate
      },
      parse_outcome);
}

TEST(TexCharacters, WhitespaceIsExactlyTheWhiteSpaceList) {
  // Spelled out separately from the implementation, so that a slip in either list shows up as a
  // difference.
  const auto listed = [](char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
  };
  // Covers the whole code space, so characters wrongly added to the whitespace set are found as
  // well as missing ones.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not scalar values and cannot occur in well-formed UTF-8, so no answer is
    // fixed for them here.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    // ASSERT stops at the first difference; with EXPECT a wrong range could print many thousands
    // of failures. The cast makes the code point print as a hexadecimal number, since a char32_t
    // cannot be streamed to a narrow stream in C++20.
    ASSERT_EQ(is_whitespace(c), listed(c)) << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(TexBinders, SumsAndProducts) {
  const std::string zero = num("0.0");
  const std::string one = num("1.0");
  const std::string xi = indexed("x", "i");
  // TeX upper bounds are inclusive and the IR stores an exclusive one, so n becomes n + 1. An
  // upper bound of the form n-1 collapses to plain n, but n-2 is left as (n - 2) + 1 without
  // further folding. When the upper bound is \infty alone, spaces around it allowed, the node
  // becomes a series or product with only a lower bound and an unresolved convergence status.
  expect_cases(
      {
          {"\\sum_{i=0}^{n} x_{i}",
           R"({"body":{"indices":[{"name":"i","op":"BoundVariable"}],"name":"x","op":"IndexedValue"},)"
           R"("bound_index":"i","index_domain":{"lower":{"op":"Constant","value":0.0},"upper_exclusive":)"
           R"({"args":[{"name":"n","op":"FreeVariable"},{"op":"Constant","value":1.0}],"op":"Add"}},)"
           R"("op":"FiniteSum"})"},
          {"\\sum_{i=1}^{n-1} i",
           R"({"body":)" + bound("i") + R"(,"bound_index":"i","index_domain":{"lower":)" + one +
               R"(,"upper_exclusive":)" + var("n") + R"(},"op":"FiniteSum"})"},
          {"\\sum_{i=1}^{n-2} i",
           R"({"body":)" + bound("i") + R"(,"bound_index":"i","index_domain":{"lower":)" + one +
               R"(,"upper_exclusive":)" + op("Add", op("Subtract", var("n"), num("2.0")), one) +
               R"(},"op":"FiniteSum"})"},
          {"\\sum_{i=0}^{\\infty} x_i",
           R"({"body":)" + xi + R"(,"bound_index":"i","convergence_status":"UNRESOLVED","lower":)" + zero +
               R"(,"op":"InfiniteSeries"})"},
          {"\\sum_{i=0}^{ \\infty } 1",
           R"({"body":)" + one + R"(,"bound_index":"i","convergence_status":"UNRESOLVED","lower":)" + zero +
               R"(,"op":"InfiniteSeries"})"},
          {"\\prod_{k=1}^{\\infty} k",
           R"({"body":)" + bound("k") + R"(,"bound_index":"k","convergence_status":"UNRESOLVED","lower":)" + one +
               R"(,"op":"InfiniteProduct"})"},
          {"\\prod_{k=1}^{n} k",
           R"({"body":)" + bound("k") + R"(,"bound_index":"k","index_domain":{"lower":)" + one +
               R"(,"upper_exclusive":)" + op("Add", var("n"), one) + R"(},"op":"FiniteProduct"})"},
          // The body runs to the end of the text; every use of the index is bound,
          // however deep.
          {"\\sum_{i=0}^{n} x_{i} + 1",
           R"({"body":)" + op("Add", xi, one) + R"(,"bound_index":"i","index_domain":{"lower":)" + zero +
               R"(,"upper_exclusive":)" + op("Add", var("n"), one) + R"(},"op":"FiniteSum"})"},
          {"\\sum_{i=0}^{n} \\sin(i^2)\xC2\xB7y_i",
           R"({"body":)" + op("Multiply", call("sin", op("Power", bound("i"), num("2.0"))), indexed("y", "i")) +
               R"(,"bound_index":"i","index_domain":{"lower":)" + zero + R"(,"upper_exclusive":)" +
               op("Add", var("n"), one) + R"(},"op":"FiniteSum"})"},
          // An inner binder's bound mentioning the outer index is bound by the outer one.
          {"\\sum_{i=0}^{n} \\sum_{j=0}^{i} j",
           R"({"body":{"body":)" + bound("j") + R"(,"bound_index":"j","index_domain":{"lower":)" + zero +
               R"(,"upper_exclusive":)" + op("Add", bound("i"), one) + R"(},"op":"FiniteSum"},)" +
               R"("bound_index":"i","index_domain":{"lower":)" + zero + R"(,"upper_exclusive":)" +
               op("Add", var("n"), one) + R"(},"op":"FiniteSum"})"},
      },
      parse_outcome);
}

TEST(TexBinders, SumAndProductRefusals) {
  // The binder symbol is taken exactly as written before '=': "i = 0" leaves "i " with a space and
  // is refused, unlike the limit form, which accepts "h \to 0".
  const std::string symbol = refused("binder must be a single declared symbol");
  // The two bound messages say "finite sum" for \prod as well, so the product row expects the same
  // text.
  const std::string lower = refused("finite sum requires an explicit lower bound");
  const std::string upper = refused("finite sum requires an explicit upper bound");
  // Two refusals for the base of a subscript: this one when no letter stands directly before the
  // '_', as in "2_{i}" or "(x)_{i}", and the next when more than one letter does, as in "ab_{i}".
  const std::string base_symbol = refused("AMBIGUOUS_NOTATION: indexed base requires a symbol");
  const std::string base_declaration = refused("AMBIGUOUS_NOTATION: indexed base requires a declaration");
  expect_cases(
      {
          {"\\sum_{i = 0}^{n} i", symbol},
          {"\\sum_{ij=0}^{n} i", symbol},
          {"\\sum_{=0}^{n} i", symbol},
          {"\\sum_{1=0}^{n} i", symbol},
          {"\\sum_{0}^{n} i", lower},
          {"\\prod_{0}^{n} i", lower},
          {"\\sum_{i=0} i", upper},
          {"\\sum_{i=0}", upper},
          {"\\sum_i", refused("TeX binder group required")},
          {"\\sum_{i=0}^n i", refused("TeX binder group required")},
          {"\\sum_{i=0}^{n", refused("unclosed TeX binder group")},
          {"\\sum_{i=0", refused("unclosed TeX binder group")},
          {"\\sum_{i=0}^{n} ab_{i}", base_declaration},
          {"\\sum_{i=0}^{n} 2_{i}", base_symbol},
          {"\\sum_{i=0}^{n} (x)_{i}", base_symbol},
          {"\\sum_{i=0}^{n} _i", base_symbol},
          {"\\sum_{i=0}^{n} x_{j}", kUndeclaredSubscript},
          {"\\sum_{i=0}^{n} x_{ij}", kUndeclaredSubscript},
          {"\\sum_{i=0}^{n}", kEmpty},
          {"\\sum_{i=x y}^{a b} c d", kTrailing},  // the lower bound is parsed first
          {"\\sum_{i=0}^{\\infty+1} i", kInfinite},
          {"\\sum_{i=\\infty}^{n} i", kInfinite},  // only an upper bound may be infinite
          {"\\sum_{i=0}^{n} x + \\infty", kInfinite},
          // Each rewrite is searched for again from the start, so "a_b_i"
          // becomes "index(a,i)ndex(b,i)" (the rewritten "index" completes
          // a "_i"), and what follows is refused like any text.
          {"\\sum_{i=0}^{n} a_b_i", kTrailing},
          {"\\sum_{i=0}^{n} (c_a_b_i", refused("unclosed parenthesis")},
          {"\\sum_{i=0}^{n} 1_b_i", base_symbol},
          {"\\sum_{i=0}^{n} ab_c_i", base_declaration},
      },
      parse_outcome);
}

// The uses of a sum's index are rewritten one at a time, each time at the
// first occurrence in the text as it then stands. A direct rendering of that
// rule, slow but plain, must agree with the parser on random bodies.
std::string rewrite_uses_one_at_a_time(std::string body, const std::string& pattern) {
  // ASCII letters are enough because the random bodies are built from ASCII pieces only.
  const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // Each search restarts at index 0 because a rewrite can complete a new match to its left. The
  // loop still ends: every pass removes one underscore and the inserted text contains none.
  for (std::size_t found = body.find(pattern); found != std::string::npos; found = body.find(pattern)) {
    // The test for found == 0 must come first, as it keeps body[found - 1] from being read before
    // the start of the string.
    if (found == 0 || !is_letter(body[found - 1])) {
      operation::refuse("AMBIGUOUS_NOTATION: indexed base requires a symbol");
    }
    // Walks back over the whole run of letters before the match, so found - base is the length of
    // the base name. For "ab_i" found is 2 and base is 0, and the length 2 is refused below.
    std::size_t base = found;
    while (base > 0 && is_letter(body[base - 1])) --base;
    if (found - base > 1) operation::refuse("AMBIGUOUS_NOTATION: indexed base requires a declaration");
    // For "x_{i}+1" and the pattern "_{i}", found is 1 and base is 0, which gives "index(x,i)+1".
    // Text before the base and after the pattern is carried over unchanged.
    body = body.substr(0, base) + "index(" + body.substr(base, found - base) + ",i)" +
           body.substr(found + pattern.size());
  }
  return body;
}

TEST(TexBinders, IndexedUsesAgreeWithOneAtATimeRewriting) {
  // A small alphabet makes both subscript patterns turn up often, along with near misses such as
  // "_j", unbalanced groups and bases that are digits or parentheses.
  const std::vector<std::string> pieces = {"a", "b", "i", "j", "_", "{", "}", "1", "(", ")", "+", ","};
  // A fixed seed repeats the same bodies from run to run with one standard library. The
  // distributions are implementation-defined, so another library may draw different ones; the
  // failure message therefore prints the body itself.
  std::mt19937 random(2024);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 14);
  const std::string head = "\\sum_{i=0}^{n} ";
  for (int round = 0; round < 20000; ++round) {
    std::string body;
    for (int i = length(random); i > 0; --i) body += pieces[pick(random)];
    std::string expected;
    try {
      // The braced pattern is rewritten first, the bare one second, and the order shows in the
      // text: "a_b_{i}" becomes "a_index(b,i)", where the second pass then finds "_i" at the start
      // of "index". The parser has to reproduce that effect too.
      const std::string rewritten = rewrite_uses_one_at_a_time(rewrite_uses_one_at_a_time(body, "_{i}"), "_i");
      // No subscript use of i is left in the rewritten body, so the parser has nothing of that
      // kind to do here, and both sides differ only in who did the rewriting.
      expected = parse_outcome(head + rewritten);
    } catch (const QuorlinError& error) {
      // A refusal raised while rewriting counts as the expected answer, so the parser must refuse
      // with the same message and must not report some later problem in the body first.
      expected = error.display();
    }
    // The original body goes through the parser's own rewriting. ASSERT ends the run at the first
    // disagreement.
    ASSERT_EQ(parse_outcome(head + body), expected) << "body: " << body;
  }
}

TEST(TexBinders, IntegralsLimitsAndDerivatives) {
  // Uses bound("x"), not var("x"): inside the body the integration or derivative variable must
  // come out as a BoundVariable.
  const std::string square = op("Power", bound("x"), num("2.0"));
  const std::string integral = R"({"body":)" + square + R"(,"bound_variable":"x","lower":)" + num("0.0") +
                               R"(,"op":"DefiniteIntegral","upper":)" + num("1.0") + "}";
  // The measure at the end of an integral may be written as "dx" or "\mathrm{d}x", with or without
  // "\," and spaces, and each spelling must give the identical node. Only the binder's own
  // variable is bound: in the difference quotient h is bound while x stays free. A limit target
  // that is \infty alone becomes a separate Infinity node with a positive direction.
  expect_cases(
      {
          {"\\int_{0}^{1} x^{2} dx", integral},
          {"\\int_{0}^{1} x^{2}\\,dx", integral},
          {"\\int_{0}^{1} x^{2}\\mathrm{d}x", integral},
          {"\\int_{0}^{1} x^{2} \\, \\mathrm{d} x", integral},
          {"\\int_{a}^{b} \\sin(t) dt",
           R"({"body":)" + call("sin", bound("t")) + R"(,"bound_variable":"t","lower":)" + var("a") +
               R"(,"op":"DefiniteIntegral","upper":)" + var("b") + "}"},
          {"\\lim_{x\\to 0} \\frac{1}{x}",
           R"({"body":)" + op("Divide", num("1.0"), bound("x")) +
               R"(,"bound_variable":"x","direction":"TWO_SIDED","op":"Limit","target":)" + num("0.0") + "}"},
          {"\\lim_{x\\to\\infty} x",
           R"({"body":)" + bound("x") +
               R"(,"bound_variable":"x","direction":"TWO_SIDED","op":"Limit",)"
               R"("target":{"direction":"POSITIVE","op":"Infinity"}})"},
          {"\\lim_{h \\to 0} \\frac{f(x+h) - f(x)}{h}",
           R"({"body":)" +
               op("Divide", op("Subtract", call("f", op("Add", var("x"), bound("h"))), call("f", var("x"))),
                  bound("h")) +
               R"(,"bound_variable":"h","direction":"TWO_SIDED","op":"Limit","target":)" + num("0.0") + "}"},
          {"\\frac{d}{dx} x^{2}",
           R"({"body":)" + square + R"(,"bound_variable":"x","op":"Derivative","order":1})"},
          {"\\frac{d}{ddx} x", R"({"body":)" + bound("x") + R"(,"bound_variable":"x","op":"Derivative","order":1})"},
          {"\\frac{d}{d x} \\sin(x)",
           R"({"body":)" + call("sin", bound("x")) + R"(,"bound_variable":"x","op":"Derivative","order":1})"},
      },
      parse_outcome);
}

TEST(TexBinders, IntegralLimitAndDerivativeRefusals) {
  // The measure has to end the text, and what follows its 'd' must be a single symbol, so "x dx +
  // 1", "dxy" and "d2" are refused for their variable. "\infty" is accepted as a limit target only
  // when it is the whole target; "+\infty" and "\infty + 1" are not. A body that is blank once the
  // binder or measure is taken off gives the same empty-input refusal as blank source text.
  expect_cases(
      {
          {"\\int_{0}^{1} x", refused("AMBIGUOUS_NOTATION: integral measure must be explicit")},
          {"\\int_{0}^{1} dx", refused("AMBIGUOUS_NOTATION: integral measure must be explicit")},
          {"\\int_{0}^{1} x\\,dxy", refused("integral variable must be a single declared symbol")},
          {"\\int_{0}^{1} x d2", refused("integral variable must be a single declared symbol")},
          {"\\int_{0}^{1} x dx + 1", refused("integral variable must be a single declared symbol")},
          {"\\int_{0} x dx", refused("definite integral requires an upper bound")},
          {"\\int_{0}^{1} \\,dx", kEmpty},
          {"\\int_{0}^{\\infty} x dx", kInfinite},  // infinity is no integral bound
          {"\\int_0^1 x dx", refused("TeX binder group required")},
          {"\\lim_{x} x", refused("limit requires an explicit \\to declaration")},
          {"\\lim_{xy\\to 0} x", refused("limit variable must be a single declared symbol")},
          {"\\lim_{\\to 0} x", refused("limit variable must be a single declared symbol")},
          {"\\lim_{x\\to 0}", kEmpty},
          {"\\lim_{x\\to \\infty + 1} x", kInfinite},
          {"\\lim_{x\\to +\\infty} x", kInfinite},
          {"\\lim_{x\\to 0} x + \\infty", kInfinite},
          {"\\frac{d}{dxy} x", refused("derivative variable must be a single declared symbol")},
          {"\\frac{d}{d}x", refused("derivative variable must be a single declared symbol")},
          {"\\frac{d}{dx}", kEmpty},
          {"\\frac{d}{dx", refused("unclosed TeX binder group")},
      },
      parse_outcome);
}

// Deep nesting is refused with a clear error rather than exhausting the stack.
TEST(TexRobustness, DeepNestingIsRefused) {
  // Builds the nested inputs by plain repetition; opening and closing parts are repeated
  // separately, so a row can leave its groups unclosed on purpose.
  const auto repeat = [](const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
  };
  const int n = 100000;
  // Depth means the depth of the tree, not only of brackets: "x+x+x..." has no brackets, but each
  // '+' puts the sum so far one level further down. Some rows stop earlier for another reason: a
  // run of "\frac{" has no closing brace, so reading its group fails first, and a run of "}" is
  // refused at its first token. The "a_a_..." row is a long chain of rewrites that must still
  // finish and end in an ordinary refusal.
  expect_cases(
      {
          {repeat("{", n), kTooDeep},
          {repeat("(", n), kTooDeep},
          {repeat("(", n) + "x" + repeat(")", n), kTooDeep},
          {repeat("-", n) + "x", kTooDeep},
          {"x" + repeat("^2", n), kTooDeep},
          {repeat("f(", n), kTooDeep},
          {repeat("\\sqrt{", n), kTooDeep},
          {"x" + repeat("+x", n), kTooDeep},
          {repeat("\\frac{", 1000) + "1" + repeat("}{2}", 1000), kTooDeep},
          {repeat("\\sum_{i=0}^{n} ", n) + "i", kTooDeep},
          {repeat("\\frac{d}{dx}", n) + "x", kTooDeep},
          {repeat("\\lim_{x\\to ", 1000) + "0" + repeat("} x", 1000), kTooDeep},
          {repeat("\\frac{", n), refused("unclosed TeX group")},
          {repeat("}", n), refused("invalid prefix operator")},
          {repeat("\\sum_{", n), refused("unclosed TeX binder group")},
          {"\\sum_{i=0}^{n} " + repeat("a_", n) + "i", kTrailing},
          {"\\sum_{i=0}^{n} " + repeat("x_i+", n) + "1", kTooDeep},
      },
      parse_outcome);
}

// Each shape, nested ever deeper, parses until the bound and is refused from
// there on; every accepted IR still reads back as JSON four levels down, as in
// the kernel's audit-bundle response (envelope, bundle, result, theory).
TEST(TexRobustness, AcceptedNestingStaysWithinTheJsonReaderBound) {
  // One way of nesting: open is repeated, leaf is placed once in the middle, and close is repeated
  // the same number of times.
  struct Shape {
    std::string open;
    std::string leaf;
    std::string close;
  };
  // The rows nest through different places, namely operands, arguments, both parts of a fraction,
  // lower and upper bounds, limit targets and binder bodies, because one place that failed to
  // count its depth would let the tree grow past the bound.
  const Shape shapes[] = {
      {"x+", "x", ""},
      {"(", "x", ")"},
      {"-", "x", ""},
      {"f(", "x", ")"},
      {"\\sqrt{", "x", "}"},
      {"\\frac{", "1", "}{2}"},
      {"\\frac{1}{", "2", "}"},
      {"\\sum_{i=0}^{n} ", "x_i", ""},
      {"\\sum_{i=0}^{", "n", "} i"},
      {"\\prod_{i=", "0", "}^{\\infty} i"},
      {"\\int_{0}^{", "1", "} x dx"},
      {"\\int_{0}^{1} ", "x", " dx"},
      {"\\lim_{x\\to ", "0", "} x"},
      {"\\lim_{x\\to 0} ", "x", ""},
      {"\\frac{d}{dx} ", "x", ""},
  };
  for (const Shape& shape : shapes) {
    bool refused = false;
    int accepted = 0;
    std::string open;
    std::string close;
    for (int level = 1; level <= 200; ++level) {
      // Both sides grow by one part per level. For the numerator row, level 2 is
      // "\frac{\frac{1}{2}}{2}".
      open += shape.open;
      close = shape.close + close;
      const std::string tex = open + shape.leaf + close;
      try {
        const json::Value ir = parse_tex(tex);
        // Acceptance must be monotonic: once one level of a shape has been refused, every deeper
        // level has to be refused as well.
        EXPECT_FALSE(refused) << "accepted after a refusal: " << tex;
        // A copy, because the loop below moves the value into a new record at each step.
        json::Value wrapped = ir;
        // The members are added from the inside out, which gives
        // {"result":{"result":{"theory":{"ir":...}}}}. Each pass moves the current value into a
        // fresh object and then assigns that object back, so wrapped holds a usable value again
        // before the next pass.
        for (const char* member : {"ir", "theory", "result", "result"}) {
          json::Object record;
          record.insert_or_assign(member, std::move(wrapped));
          wrapped = json::Value(std::move(record));
        }
        // Ties two limits together: if the formula parser's depth bound is raised, or an IR node
        // gains a nesting level, the deepest accepted formula may no longer read back and this
        // line fails. An exception thrown here is reported by the macro and does not reach the
        // catch below.
        EXPECT_NO_THROW(json::parse(json::to_compact(wrapped))) << tex;
        ++accepted;
      } catch (const QuorlinError& error) {
        refused = true;
        // Every shape is well formed at each level, so depth is the only acceptable ground for
        // refusing it.
        EXPECT_EQ(error.display(), kTooDeep) << tex;
      }
    }
    // Together with the next check this brackets the bound: each shape must be refused somewhere
    // within 200 levels, yet at least 30 levels must be accepted. A shape whose depth went
    // uncounted fails here, and an overly strict bound fails there.
    EXPECT_TRUE(refused) << shape.open;
    EXPECT_GE(accepted, 30) << shape.open;
  }
}

// Arbitrary bytes, and every cut of well-formed formulas, end in a result or
// a QuorlinError: nothing else escapes (and the sanitizer build checks that
// nothing is read out of bounds).
TEST(TexRobustness, ArbitraryInputIsAnsweredOrRefused) {
  const std::vector<std::string> samples = {
      "\\sum_{i=0}^{n} x_{i} + 1",
      "\\int_{0}^{1} x^{2}\\,dx",
      "\\lim_{x\\to\\infty} \\frac{1}{x}",
      "\\frac{d}{dx} \\sin x",
      "\\prod_{k=1}^{\\infty} k",
      "\\frac{a+b}{\\sqrt{c}} - \\operatorname{erf}(x)",
      "\xCE\xB8\xC2\xB7\xCF\x80 % comment\r\n+ 1e-3",
  };
  // Returns nothing, since the particular answer does not matter here. Only QuorlinError is
  // caught, so an exception of another type leaves the lambda and fails the test.
  const auto outcome_is_clean = [](const std::string& tex) {
    try {
      parse_tex(tex);
    } catch (const QuorlinError&) {
    }
  };
  for (const std::string& sample : samples) {
    // The limit is inclusive, so both the empty text and the whole sample are tried. Cuts fall
    // between bytes, which also splits θ and the middle dot in the last sample into incomplete
    // UTF-8 sequences.
    for (std::size_t cut = 0; cut <= sample.size(); ++cut) {
      outcome_is_clean(sample.substr(0, cut));
      outcome_is_clean(sample.substr(cut));
    }
  }

  // Mixes whole commands with fragments of them, lone lead and continuation bytes, a control
  // character and line ends, so that joining pieces at random forms both valid commands and broken
  // ones.
  const std::vector<std::string> pieces = {
      "\\sum_", "\\prod_", "\\int_", "\\lim_", "\\frac{d}{d", "\\frac", "\\sin", "\\to", "\\infty", "\\mathrm{d}",
      "\\,",    "\\",      "{",      "}",      "(",          ")",     "^",    "_",   "=",      "x",          "i",
      "\\mathrm{", "\\backslash", "\\char94", "\\ ", "\\_", "\\%", "\x01",
      "d",      "1",       ".",      "e",      "-",          "+",     " ",    "%",   "\n",     "\r",         "\xC2",
      "\xB7",   "\xCE\xB8", "\xFF",  "\xE2\x80", "\xF0\x9F", "\xC2\xA0", ","};
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  // A length of 0 is allowed, so some rounds pass the empty text.
  std::uniform_int_distribution<int> length(0, 24);
  for (int round = 0; round < 20000; ++round) {
    std::string tex;
    for (int i = length(random); i > 0; --i) tex += pieces[pick(random)];
    outcome_is_clean(tex);
  }
}

}  // namespace
}  // namespace quorlin::surface
