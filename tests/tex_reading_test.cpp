// TeX formulas are read as TeX sets them and mathematics reads them: a
// fraction is one operand, a fraction group balances its own parentheses, an
// operator name's superscript is not moved onto the call, an empty
// application is refused, a leading minus negates a power, an unbraced
// superscript or macro argument is one character, and "\%", "\{" and "\}" are
// the literal symbols TeX sets, refused rather than read as a comment or a
// group. Checked
// through the C interface by exact IR text, end to end through a verified
// pair, and by a property: generated formulas evaluate, once parsed, to the
// value of the formula as it was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "kernel_harness.h"
#include "quorlin.h"

namespace {

using quorlin::testing::refused;
using quorlin::testing::result_or_error;
using quorlin::testing::take;

// The IR of a formula parsed from TeX, read back through a verification of
// the formula against itself, or the stored error text.
std::string parsed_ir(QZ_Context* context, const std::string& tex) {
  QZ_Formula* formula = qz_formula_from_tex(context, tex.c_str());
  if (!formula) return take(qz_context_last_error(context));
  QZ_Result* result = qz_verify_pair(context, formula, formula);
  QZ_SemanticObject* theory = qz_result_theory(result);
  const std::string text = take(qz_semantic_object_to_json(theory));
  qz_semantic_object_free(theory);
  qz_result_free(result);
  qz_formula_free(formula);
  const std::string ir_key = "\"ir\":";
  const std::size_t start = text.find(ir_key) + ir_key.size();
  return text.substr(start, text.find(",\"semantic_hash\"") - start);
}

std::string parsed_ir(const std::string& tex) {
  QZ_Context* context = qz_context_create();
  std::string out = parsed_ir(context, tex);
  qz_context_free(context);
  return out;
}

// Compact IR text of the common nodes.
std::string var(const std::string& name) { return R"({"name":")" + name + R"(","op":"FreeVariable"})"; }
std::string num(const std::string& value) { return R"({"op":"Constant","value":)" + value + "}"; }
std::string op(const std::string& name, const std::string& a) { return R"({"args":[)" + a + R"(],"op":")" + name + R"("})"; }
std::string op(const std::string& name, const std::string& a, const std::string& b) {
  return R"({"args":[)" + a + "," + b + R"(],"op":")" + name + R"("})";
}
std::string call(const std::string& name, const std::string& args) {
  return R"({"args":[)" + args + R"(],"name":")" + name + R"(","op":"FunctionCall"})";
}

const std::string kSuperscript = refused("AMBIGUOUS_NOTATION: superscript may be power, inverse, transpose, or label");
const std::string kFunctionApplication = refused("AMBIGUOUS_NOTATION: function application");
const std::string kUnclosedParenthesis = refused("unclosed parenthesis");
const std::string kInvalidOperatorName = refused("invalid operator name");
const std::string kUnbracedArgument = refused("AMBIGUOUS_NOTATION: unbraced argument longer than one character");
const std::string kLiteralBrace = refused("AMBIGUOUS_NOTATION: literal brace may denote a set or a fractional part");
const std::string kPercentSign = refused("AMBIGUOUS_NOTATION: percent sign may be a factor of 1/100 or a unit");

struct Case {
  std::string tex;
  std::string outcome;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(parsed_ir(c.tex), c.outcome) << "TeX: " << c.tex;
}

const std::string a = var("a"), b = var("b"), c = var("c"), x = var("x"), two = num("2.0");

TEST(TexReading, AFractionIsOneOperand) {
  expect_cases({
      {"\\frac{a}{b}^{2}", op("Power", op("Divide", a, b), two)},
      {"\\frac{a}{b}^2", op("Power", op("Divide", a, b), two)},
      {"a/\\frac{b}{c}", op("Divide", a, op("Divide", b, c))},
      {"-\\frac{a}{b}", op("Negate", op("Divide", a, b))},
      {"\\frac{a}{b}\xC2\xB7" "c", op("Multiply", op("Divide", a, b), c)},
      {"x^\\frac{1}{2}", kSuperscript},
      {"x^{\\frac{1}{2}}", kSuperscript},
      {"x^{1/2}", kSuperscript},
      // Forms whose reading does not change.
      {"\\frac{1}{2}", op("Divide", num("1.0"), two)},
      {"\\frac{a+b}{c}", op("Divide", op("Add", a, b), c)},
      {"\\frac{\\frac{a}{b}}{c}", op("Divide", op("Divide", a, b), c)},
      {"\\frac{a}{b} + c", op("Add", op("Divide", a, b), c)},
      {"\\left(\\frac{a}{b}\\right)^{2}", op("Power", op("Divide", a, b), two)},
  });
}

TEST(TexReading, AFractionGroupBalancesOnItsOwn) {
  expect_cases({
      {"\\frac{(2 + x}{1 - x)}", kUnclosedParenthesis},
      {"\\frac{a)}{(b}", kUnclosedParenthesis},
      {"\\frac{a}{(b}", kUnclosedParenthesis},
      {"\\frac{\\left(a}{b\\right)}", kUnclosedParenthesis},
      {"\\frac{(2 + x)}{(1 - x)}", op("Divide", op("Add", two, x), op("Subtract", num("1.0"), x))},
      {"\\frac{\\sin(a)}{\\left(b\\right)}", op("Divide", call("sin", a), b)},
  });
}

TEST(TexReading, AnOperatorNameKeepsItsArgumentsSuperscript) {
  expect_cases({
      {"\\sin x^2", kFunctionApplication},
      {"\\sin{x}^2", kFunctionApplication},
      {"\\sin x ^ {2}", kFunctionApplication},
      {"\\sin{x} ^2", kFunctionApplication},
      {"\\sin{(x)}^2", kFunctionApplication},
      {"\\cos{x}^{2}", kFunctionApplication},
      {"\\tan x^2", kFunctionApplication},
      {"\\log x^2", kFunctionApplication},
      {"\\exp{x}^2", kFunctionApplication},
      {"\\sinh x^2", kFunctionApplication},
      {"\\cosh{x}^2", kFunctionApplication},
      {"\\tanh 2^2", kFunctionApplication},
      {"\\frac{\\sin x^2}{2}", kFunctionApplication},
      {"\\operatorname{sin}{x}^2", kFunctionApplication},
      {"\\operatorname{sin} {x}^2", kFunctionApplication},
      {"\\operatorname{sin}(x)^2", op("Power", call("sin", x), two)},
      {"\\operatorname{sin}{x}", call("sin", x)},
      // Parenthesized, the argument is closed before the superscript.
      {"\\sin(x)^2", op("Power", call("sin", x), two)},
      {"\\sin (x)^{2}", op("Power", call("sin", x), two)},
      // A macro that takes its argument is squared as a whole.
      {"\\sqrt{x}^2", op("Power", call("sqrt", x), two)},
      {"\\sqrt x^2", op("Power", call("sqrt", x), two)},
      // No superscript after the argument.
      {"\\sin{x^2}", call("sin", op("Power", x, two))},
      {"\\sin x + 1", op("Add", call("sin", x), num("1.0"))},
      {"\\sin{a^{2}} + b^2", op("Add", call("sin", op("Power", a, two)), op("Power", b, two))},
  });
}

TEST(TexReading, NoEmptyApplication) {
  expect_cases({
      {"\\sqrt{}", kFunctionApplication},
      {"\\sin{}", kFunctionApplication},
      {"\\sin{ }", kFunctionApplication},
      {"\\sin()", kFunctionApplication},
      {"\\exp{\\left\\right}", kFunctionApplication},
      {"\\sqrt{} + 1", kFunctionApplication},
      {"\\operatorname{}(x)", kInvalidOperatorName},
      {"\\operatorname{}x", kInvalidOperatorName},
      // A call written without a command keeps its empty argument list.
      {"f()", R"({"args":[],"name":"f","op":"FunctionCall"})"},
      {"\\operatorname{erf}(x)", call("erf", x)},
  });
}

TEST(TexReading, APrefixMinusNegatesThePower) {
  const std::string y = var("y");
  expect_cases({
      {"-x^2", op("Negate", op("Power", x, two))},
      {"-2^2", op("Negate", op("Power", two, two))},
      {"-x^{2}", op("Negate", op("Power", x, two))},
      {"-(x^2)", op("Negate", op("Power", x, two))},
      {"(-x)^2", op("Power", op("Negate", x), two)},
      {"\\left(-x\\right)^{2}", op("Power", op("Negate", x), two)},
      {"--x^2", op("Negate", op("Negate", op("Power", x, two)))},
      {"-\\sqrt{x}^2", op("Negate", op("Power", call("sqrt", x), two))},
      {"-\\sin(x)^2", op("Negate", op("Power", call("sin", x), two))},
      {"-\\frac{a}{b}^{2}", op("Negate", op("Power", op("Divide", a, b), two))},
      {"\\frac{-x^2}{2}", op("Divide", op("Negate", op("Power", x, two)), two)},
      {"-x^2 + y", op("Add", op("Negate", op("Power", x, two)), y)},
      {"y - -x^2", op("Subtract", y, op("Negate", op("Power", x, two)))},
      {"y\xC2\xB7-x^2", op("Multiply", y, op("Negate", op("Power", x, two)))},
      {"-x^2\xC2\xB7y", op("Multiply", op("Negate", op("Power", x, two)), y)},
      {"f(-x^2)", call("f", op("Negate", op("Power", x, two)))},
      // Forms without a power keep their readings.
      {"-a/b", op("Divide", op("Negate", a), b)},
      {"-a\xC2\xB7" "b", op("Multiply", op("Negate", a), b)},
      {"a - -b", op("Subtract", a, op("Negate", b))},
      {"-a - b", op("Subtract", op("Negate", a), b)},
      {"-\\frac{a}{b}", op("Negate", op("Divide", a, b))},
      {"-\\sqrt{x}", op("Negate", call("sqrt", x))},
      {"-\\sin(x)", op("Negate", call("sin", x))},
      {"-\\sin x", op("Negate", call("sin", x))},
      // An exponent is still a constant non-negative number.
      {"x^-2", kSuperscript},
      {"x^{-2}", kSuperscript},
      {"-x^2^3", kSuperscript},
  });
}

// TeX sets one character, one command or one braced group as a superscript
// or as the argument of \sqrt; where the tokens would run on past it, the
// formula is refused, and the braced or one-character form keeps its reading.
TEST(TexReading, AnUnbracedSuperscriptOrRootArgumentIsOneCharacter) {
  expect_cases({
      {"x^23", kSuperscript},  // set as x squared followed by 3
      {"x^10", kSuperscript},
      {"x^2.5", kSuperscript},
      {"x^.5", kSuperscript},
      {"x^2e1", kSuperscript},
      {"x^ 23", kSuperscript},
      {"x^ab", kSuperscript},
      {"x^(2)", kSuperscript},  // only the parenthesis is raised
      {"x^\\left(2\\right)", kSuperscript},
      {"x^\\ 23", kSuperscript},  // a control space is raised, 23 is not
      {"\\frac{1}{x^23}", kSuperscript},
      {"\\sqrt x^23", kSuperscript},
      {"\\sqrt 16", kUnbracedArgument},  // set as the root of 1 followed by 6
      {"\\sqrt xy", kUnbracedArgument},
      {"\\sqrt 2x", kUnbracedArgument},
      {"\\sqrt  \xCE\xB8\xCE\xB8", kUnbracedArgument},  // two characters, four bytes
      {"\\abs 16", kUnbracedArgument},
      // The braced or one-character forms.
      {"x^2", op("Power", x, two)},
      {"x ^ 2", op("Power", x, two)},
      {"x^{23}", op("Power", x, num("23.0"))},
      {"x^{10}", op("Power", x, num("10.0"))},
      {"x^{2.5}", op("Power", x, num("2.5"))},
      {"x^ {23}", op("Power", x, num("23.0"))},
      {"x^2 + 3", op("Add", op("Power", x, two), num("3.0"))},
      {"\\sqrt 2", call("sqrt", two)},
      {"\\sqrt x", call("sqrt", x)},
      {"\\sqrt \xCE\xB8", call("sqrt", var("\xCE\xB8"))},
      {"\\sqrt{16}", call("sqrt", num("16.0"))},
      {"\\sqrt 2^2", op("Power", call("sqrt", two), two)},
      {"\\abs{16}", call("abs", num("16.0"))},
      // An operator name is no macro: it takes the whole run, as mathematics
      // reads sin 16.
      {"\\sin 16", call("sin", num("16.0"))},
      // Juxtaposed after a one-character superscript: refused as before.
      {"x^2 3", refused("AMBIGUOUS_FORMULA_PARSE: trailing tokens")},
      {"x^2y", refused("AMBIGUOUS_FORMULA_PARSE: trailing tokens")},
  });
}

// "\%" is a percent sign and "\{", "\}" are literal braces in TeX; none of
// them is read as a comment or a group. Backslashes pair up from the left, so
// after "\\" (a line break) a '%' starts a comment and a '{' opens a group.
TEST(TexReading, EscapedPercentAndBracesAreRefused) {
  expect_cases({
      {"x + 5\\% + y", kPercentSign},
      {"50\\%", kPercentSign},
      {"x + 5\\% % a comment", kPercentSign},
      {"\\frac{x}{100\\%}", kPercentSign},
      {"\\sum_{i=0}^{n} i\\%", kPercentSign},
      {"\\{x\\}", kLiteralBrace},
      {"\\{x", kLiteralBrace},
      {"x\\}", kLiteralBrace},
      {"x - \\{x\\}", kLiteralBrace},
      {"\\sin\\{x\\}", kLiteralBrace},
      {"\\\\\\{x\\}", kLiteralBrace},
      // A binder's groups would take "\}" for a closing brace.
      {"\\lim_{x\\to 0\\}{x}", kLiteralBrace},
      {"\\sum_{i=0}^{\\{n\\}} i", kLiteralBrace},
      // A '%' without a backslash still starts a comment.
      {"x + 5 % + y", op("Add", x, num("5.0"))},
      {"x \\\\% + y", x},
      {"x + \\\\{y}", op("Add", x, var("y"))},
      {"{x}", x},
  });
}

// \mathrm{...} holds one variable's name, whatever its characters: the
// renderer writes every name other than one letter so. Math mode drops plain
// spaces; "\ ", \backslash, \lbrace, \rbrace, \#, \$, \%, \&, \_, \char94 and
// \char126 set the characters they name. Anything else that would leave the
// spelling open is refused.
TEST(TexReading, AnUprightNameIsOneVariable) {
  const std::string kInvalidName = refused("invalid name");
  expect_cases({
      {"\\mathrm{pi}", var("pi")},
      {"\\mathrm{x-y}", var("x-y")},
      {"\\mathrm{2}", var("2")},
      {"\\mathrm{x}", x},
      {"\\mathrm{x\\_1}", var("x_1")},
      {"\\mathrm{a b}", var("ab")},
      {"\\mathrm{a\\ b}", var("a b")},
      {"\\mathrm{\\backslash input\\lbrace /etc\\rbrace }", var("\\\\input{/etc}")},
      {"\\mathrm{\\char94 \\char94 5c\\char126 }", var("^^5c~")},
      {"\\mathrm{a\\char94 1}", var("a^1")},
      {"\\mathrm{100\\%\\#\\$\\&}", var("100%#$&")},
      {"\\mathrm{(a,b)'}", var("(a,b)'")},
      {"\\mathrm{\xCE\xB8}", var("\xCE\xB8")},
      {"\\mathrm{pi}^{2}+\\pi", op("Add", op("Power", var("pi"), two), R"({"op":"Constant","value":"pi"})")},
      {"\\frac{\\mathrm{x-y}}{2}", op("Divide", var("x-y"), two)},
      {"\\sin(\\mathrm{x-y})", call("sin", var("x-y"))},
      {"\\sqrt{\\mathrm{x-y}}", call("sqrt", var("x-y"))},
      {"-\\mathrm{pi}\xC2\xB7\\left(\\mathrm{x-y}-a\\right)",
       op("Multiply", op("Negate", var("pi")), op("Subtract", var("x-y"), a))},
      // A name is a variable, never a call.
      {"\\mathrm{f}(x)", refused("AMBIGUOUS_FORMULA_PARSE: trailing tokens")},
      {"\\mathrm{}", kInvalidName},
      {"\\mathrm{ }", kInvalidName},
      {"\\mathrm{a{b}}", kInvalidName},
      {"\\mathrm{a^b}", kInvalidName},
      {"\\mathrm{a_b}", refused("AMBIGUOUS_NOTATION: undeclared subscript role")},
      {"\\mathrm{a~b}", kInvalidName},
      {"\\mathrm{\\alpha}", kInvalidName},
      {"\\mathrm{\\char65 }", kInvalidName},
      {"\\mathrm{\\char}", kInvalidName},
      {"\\mathrm{a\\}", kInvalidName},
      {"\\mathrm{a\\mathtt{\\backslash u0009}}", kInvalidName},
      {"\\mathrm{a\x01}", kInvalidName},
      {"\\mathrm{a\x7F}", kInvalidName},
      {"\\mathrm{a\xC2\x85}", kInvalidName},
      {"\\mathrm {a}", refused("TeX group required")},
      {"\\mathrm{ab", refused("unclosed TeX group")},
      // The escapes of a name are not read outside one.
      {"x\\_1", refused("unsupported TeX token")},
      {"\\%\\mathrm{\\%}", kPercentSign},
      {"a\x01" "61\x01", refused("unsupported TeX token")},
  });
}

// A function command, \frac or \pi written right after a letter, with a
// space between or not, stands beside it as an operand: it is refused, never
// run on into one call (σ\sqrt{T} as a call named σsqrt, k\frac{q}{r} as a
// call of k). Written with the product sign, the same formula reads as the
// product. After a number or a closing parenthesis it is refused as before.
TEST(TexReading, ALetterBeforeAFunctionCommandIsNoCall) {
  const std::string kJuxtaposition = refused("AMBIGUOUS_NOTATION: juxtaposition or multi-letter symbol");
  const std::string kTrailing = refused("AMBIGUOUS_FORMULA_PARSE: trailing tokens");
  const std::string kLiteral = refused("invalid numeric literal");
  struct Command {
    std::string tex;
    std::string ir;                 // the command alone
    std::string after_digit;        // 2 right before it
    std::string after_digit_spaced; // 2 and a space before it
  };
  const Command commands[] = {
      {"\\sqrt{x}", call("sqrt", x), kTrailing, kTrailing},
      {"\\exp(x)", call("exp", x), kLiteral, kTrailing},
      {"\\sin(x)", call("sin", x), kTrailing, kTrailing},
      {"\\log(x)", call("log", x), kTrailing, kTrailing},
      {"\\operatorname{erf}(x)", call("erf", x), kLiteral, kTrailing},
      {"\\frac{1}{x}", op("Divide", num("1.0"), x), kTrailing, kTrailing},
  };
  const std::string letters[] = {"a", "\xCF\x83"};  // a Latin and a Greek letter
  for (const Command& command : commands) {
    for (const std::string& letter : letters) {
      EXPECT_EQ(parsed_ir(letter + command.tex), kJuxtaposition) << letter + command.tex;
      EXPECT_EQ(parsed_ir(letter + " " + command.tex), kJuxtaposition) << letter + " " + command.tex;
      EXPECT_EQ(parsed_ir(letter + "\xC2\xB7" + command.tex), op("Multiply", var(letter), command.ir)) << command.tex;
    }
    EXPECT_EQ(parsed_ir("2" + command.tex), command.after_digit) << command.tex;
    EXPECT_EQ(parsed_ir("2 " + command.tex), command.after_digit_spaced) << command.tex;
    EXPECT_EQ(parsed_ir("(a)" + command.tex), kTrailing) << command.tex;
    EXPECT_EQ(parsed_ir("(a) " + command.tex), kTrailing) << command.tex;
    EXPECT_EQ(parsed_ir(command.tex), command.ir);
  }
  const std::string theta = var("\xCE\xB8"), sigma = var("\xCF\x83");
  expect_cases({
      // The forms papers write.
      {"A\\exp(-x)", kJuxtaposition},
      {"r\\cos \xCE\xB8", kJuxtaposition},
      {"x\\operatorname{erf}(x)", kJuxtaposition},
      {"k\\frac{q}{r^2}", kJuxtaposition},
      {"\\frac{1}{\xCF\x83\\sqrt{2\xC2\xB7\\pi}}", kJuxtaposition},
      // A command's last letter, a name ending in a digit, an operator name
      // or an unbraced argument before it run on alike.
      {"\\pi\\sqrt{2}", kJuxtaposition},
      {"\\pi\\frac{1}{2}", kJuxtaposition},
      {"a\\pi(x)", kJuxtaposition},
      {"a\\pi", kJuxtaposition},
      {"x2\\sqrt{y}", kJuxtaposition},
      {"x\xC2\xB2\\sqrt{y}", kJuxtaposition},
      {"\\operatorname{f}\\sqrt{x}", kJuxtaposition},
      {"\\sin \xCE\xB8\\cos \xCF\x86", kJuxtaposition},
      {"\\sin x \\cos y", kJuxtaposition},
      {"e^x\\sin y", kJuxtaposition},
      {"a\\ \\sqrt{x}", kJuxtaposition},
      // A letter or digit right after a name a command writes runs on too.
      {"\\pi2(x)", kJuxtaposition},
      {"\\pi\xCE\xB8", kJuxtaposition},
      {"\\operatorname{f}x(y)", kJuxtaposition},
      {"\\operatorname{f}2(x)", kJuxtaposition},
      {"1 + a\\sqrt{x}", kJuxtaposition},
      {"f(a\\sin x)", kJuxtaposition},
      {"\\frac{a\\sqrt{x}}{2}", kJuxtaposition},
      // In a binder's bound or body.
      {"\\sum_{i=1}^{n} i\\sqrt{2}", kJuxtaposition},
      {"\\sum_{i=1}^{n\\sqrt{2}} i", kJuxtaposition},
      {"\\int_{0}^{1} a\\sin(t)\\,dt", kJuxtaposition},
      {"\\int_{0}^{1} a\\,\\sin(t)\\,dt", kJuxtaposition},
      {"\\lim_{h\\to 0} h\\frac{1}{2}", kJuxtaposition},
      {"\\frac{d}{dx} x\\exp(x)", kJuxtaposition},
      // Refused as before.
      {"a\\,\\sqrt{x}", kTrailing},
      {"x^2\\sin x", kTrailing},
      {"\\frac{a}{b}\\sqrt{c}", kTrailing},
      {"\\mathrm{ab}\\sqrt{c}", kTrailing},
      {"\\sum_{i=1}^{n} x_i\\sqrt{2}", kTrailing},
      // Read as before.
      {"\\sin x", call("sin", x)},
      {"\\sin x + 1", op("Add", call("sin", x), num("1.0"))},
      {"a\xC2\xB7\\sin(x)", op("Multiply", a, call("sin", x))},
      {"2\xC2\xB7\\frac{1}{x}", op("Multiply", two, op("Divide", num("1.0"), x))},
      {"\xCF\x83\xC2\xB7\\sqrt{T}", op("Multiply", sigma, call("sqrt", var("T")))},
      {"\\operatorname{erf}(x)", call("erf", x)},
      {"\\operatorname{erf}\\frac{1}{2}", call("erf", op("Divide", num("1.0"), two))},
      {"\\operatorname{f}{x}", call("f", x)},
      {"\\operatorname{f} (x)", call("f", x)},
      {"\\cos \xCE\xB8", call("cos", theta)},
      {"(a+b)\xC2\xB7\\sqrt{x}", op("Multiply", op("Add", a, b), call("sqrt", x))},
      {"\\sum_{i=1}^{n} \\sqrt{i}", R"({"body":)" + call("sqrt", R"({"name":"i","op":"BoundVariable"})") +
                                       R"(,"bound_index":"i","index_domain":{"lower":{"op":"Constant","value":1.0},)"
                                       R"("upper_exclusive":)" + op("Add", var("n"), num("1.0")) +
                                       R"(},"op":"FiniteSum"})"},
  });
}

// A plain name before a parenthesis in a formula that also uses the name as
// a variable, free, bound or declared by a binder, may as well be a product
// written without its sign: p(1-p) is refused, not read as a call of p. A
// call of a name the formula uses for nothing else reads, and so does a call
// a command writes.
TEST(TexReading, ANameCalledAndUsedAsAVariableIsRefused) {
  const std::string kCalledVariable =
      refused("AMBIGUOUS_NOTATION: parenthesis after a variable may be a call or a product");
  const std::string p = var("p");
  expect_cases({
      {"x(1+x)", kCalledVariable},
      {"p(1-p)", kCalledVariable},
      {"\\frac{n(n+1)}{2}", kCalledVariable},
      {"x\\left(1+x\\right)", kCalledVariable},
      {"x (1+x)", kCalledVariable},
      {"p\xC2\xB7" "a + p(a)", kCalledVariable},
      {"f(x)\xC2\xB7" "f", kCalledVariable},
      {"f(f)", kCalledVariable},
      {"\\mathrm{f}\xC2\xB7" "f(x)", kCalledVariable},
      {"\\sqrt{p(1-p)}", kCalledVariable},
      // Binders: a bound use, a declared symbol, a bound of the binder.
      {"\\sum_{i=1}^{n} i(i+1)", kCalledVariable},
      {"\\sum_{i=1}^{n} 2\xC2\xB7i(3)", kCalledVariable},
      {"\\sum_{k=1}^{n} n(k)", kCalledVariable},
      {"\\prod_{k=1}^{\\infty} k(2)", kCalledVariable},
      {"\\int_{0}^{1} x(1-x)\\,dx", kCalledVariable},
      {"\\frac{d}{dx} x(x+1)", kCalledVariable},
      {"\\frac{d}{dx} x(2)", kCalledVariable},
      {"\\lim_{h\\to 0} h(1)", kCalledVariable},
      {"\\lim_{h\\to a} a(h)", kCalledVariable},
      // A call a command writes is a call whatever else its name names.
      {"\\operatorname{x}(x)", call("x", x)},
      {"\\sin(x)\xC2\xB7\\mathrm{sin}", op("Multiply", call("sin", x), var("sin"))},
      {"\\operatorname{f}(f) + \\operatorname{f}(x)", op("Add", call("f", var("f")), call("f", x))},
      // Calls of names that are no variable read as before.
      {"f(x)", call("f", x)},
      {"pi(x)", call("pi", x)},
      {"\\pi\xC2\xB7pi(x)", op("Multiply", R"({"op":"Constant","value":"pi"})", call("pi", x))},
      {"f(x) + g(x)", op("Add", call("f", x), call("g", x))},
      {"f(g(x))", call("f", call("g", x))},
      {"\\operatorname{erf}(x)\xC2\xB7x", op("Multiply", call("erf", x), x)},
      {"p\xC2\xB7(1-p)", op("Multiply", p, op("Subtract", num("1.0"), p))},
      {"\\sum_{i=1}^{n} f(i)", R"({"body":)" + call("f", R"({"name":"i","op":"BoundVariable"})") +
                                   R"(,"bound_index":"i","index_domain":{"lower":{"op":"Constant","value":1.0},)"
                                   R"("upper_exclusive":)" + op("Add", var("n"), num("1.0")) +
                                   R"(},"op":"FiniteSum"})"},
  });
}

// A call whose name no TeX writes, such as one an implementation names
// σsqrt, renders as it always has; the reader refuses that TeX rather than
// reading another formula.
TEST(TexReading, ACallNamedByNoTeXRendersAsBefore) {
  const std::string call_named_by_no_tex =
      R"({"op":"FunctionCall","name":"\u03c3sqrt","args":[{"name":"T","op":"FreeVariable"}]})";
  const std::string rendered = result_or_error("B", "RENDER_TEX", R"("expression":)" + call_named_by_no_tex);
  EXPECT_EQ(rendered, "{\"tex\":\"\\\\operatorname{\xCF\x83sqrt}(T)\"}");
  EXPECT_EQ(parsed_ir("\\operatorname{\xCF\x83sqrt}(T)"), refused("invalid operator name"));
}

// The status of a theory in TeX verified against an implementation in IR.
QZ_Status verdict(const char* theory_tex, const char* implementation_ir) {
  QZ_Context* context = qz_context_create();
  QZ_Formula* theory = qz_formula_from_tex(context, theory_tex);
  QZ_Formula* implementation = qz_formula_from_json(context, implementation_ir);
  QZ_Result* result = qz_verify_pair(context, theory, implementation);
  const QZ_Status status = result ? qz_result_status(result) : QZ_STATUS_INVALID_ARGUMENT;
  qz_result_free(result);
  qz_formula_free(implementation);
  qz_formula_free(theory);
  qz_context_free(context);
  return status;
}

TEST(TexReading, VerdictsFollowTheFormulaAsWritten) {
  const std::string var_a = R"({"op":"FreeVariable","name":"a"})";
  const std::string var_b = R"({"op":"FreeVariable","name":"b"})";
  const std::string var_c = R"({"op":"FreeVariable","name":"c"})";
  const std::string var_x = R"({"op":"FreeVariable","name":"x"})";
  const std::string constant_two = R"({"op":"Constant","value":2.0})";
  const auto node = [](const char* name, const std::string& left, const std::string& right) {
    return R"({"op":")" + std::string(name) + R"(","args":[)" + left + "," + right + "]}";
  };
  struct Row {
    const char* theory;
    std::string implementation;
    QZ_Status status;
  };
  const Row rows[] = {
      {"\\frac{a}{b}^{2}", node("Divide", var_a, node("Power", var_b, constant_two)), QZ_STATUS_DIVERGED},
      {"\\frac{a}{b}^{2}", node("Power", node("Divide", var_a, var_b), constant_two), QZ_STATUS_EXACT_EQUALITY},
      {"a/\\frac{b}{c}", node("Divide", node("Divide", var_a, var_b), var_c), QZ_STATUS_DIVERGED},
      {"a/\\frac{b}{c}", node("Divide", var_a, node("Divide", var_b, var_c)), QZ_STATUS_EXACT_EQUALITY},
      {"-x^2", R"({"op":"Negate","args":[)" + node("Power", var_x, constant_two) + "]}", QZ_STATUS_EXACT_EQUALITY},
      {"-x^2", node("Power", R"({"op":"Negate","args":[)" + var_x + "]}", constant_two), QZ_STATUS_DIVERGED},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(verdict(row.theory, row.implementation.c_str()), row.status) << row.theory << " vs " << row.implementation;
  }
}

// ---- Property: a parsed formula computes what its TeX says ----------------

// A small deterministic generator (SplitMix64), so the formulas are the same
// on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  double uniform(double low, double high) {
    return low + (high - low) * static_cast<double>(next() >> 11) / 9007199254740992.0;
  }

 private:
  std::uint64_t state_;
};

// How tightly a written form holds together, so a parent knows when its
// operand needs parentheses: a sum, a product or quotient, a prefix minus,
// or an atom (a variable, a number, a fraction, a call, a parenthesized group
// or a power of an atom).
enum class Binding { Sum, Product, Negation, Atom };

struct Written {
  std::string tex;
  Binding binding;
  // The value of the formula as written; NaN once any step is undefined.
  double value;
  // Whether a superscript may follow the text as it stands: not after a
  // power, nor after an operator name's braced or bare argument.
  bool raisable = true;
};

constexpr const char* kVariables[] = {"x", "y", "z"};

double defined(double value) { return std::isfinite(value) ? value : NAN; }

class FormulaWriter {
 public:
  FormulaWriter(Random& random, const double* point) : random_(random), point_(point) {}

  Written formula(int depth) {
    if (depth == 0) return leaf();
    switch (random_.below(10)) {
      case 0: return sum(depth, true);
      case 1: return sum(depth, false);
      case 2: return product(depth);
      case 3: return quotient(depth);
      case 4: return fraction(depth);
      case 5: return power(depth);
      case 6:
      case 7: return negation(depth);
      case 8: return call(depth);
      default: return leaf();
    }
  }

 private:
  // A variable or a number; a bare operator argument takes no decimal point.
  Written leaf(bool integers_only = false) {
    if (random_.below(3) == 0) {
      const int digits = 1 + random_.below(9);
      if (integers_only || random_.below(2) == 0) {
        return {std::to_string(digits), Binding::Atom, static_cast<double>(digits)};
      }
      return {std::to_string(digits) + ".5", Binding::Atom, digits + 0.5};
    }
    const int index = random_.below(3);
    return {kVariables[index], Binding::Atom, point_[index]};
  }

  static std::string grouped(const Written& operand, Binding least) {
    if (operand.binding >= least) return operand.tex;
    return "\\left(" + operand.tex + "\\right)";
  }

  // The base of a power, parenthesized unless it is an atom that may be
  // raised: a^{2}^{3} and \sin{x}^{2} are not written, and a negation is
  // raised only inside parentheses.
  static std::string as_base(const Written& operand) {
    return operand.binding == Binding::Atom && operand.raisable ? operand.tex : "\\left(" + operand.tex + "\\right)";
  }

  Written sum(int depth, bool add) {
    const Written left = formula(depth - 1);
    const Written right = formula(depth - 1);
    // The right operand of a difference is grouped unless it binds tighter
    // than a sum, as a - (b + c) must be written.
    const std::string tex = left.tex + (add ? " + " : " - ") + grouped(right, Binding::Product);
    return {tex, Binding::Sum, defined(add ? left.value + right.value : left.value - right.value)};
  }

  Written product(int depth) {
    const Written left = formula(depth - 1);
    const Written right = formula(depth - 1);
    const std::string tex = grouped(left, Binding::Product) + "\xC2\xB7" + grouped(right, Binding::Negation);
    return {tex, Binding::Product, defined(left.value * right.value)};
  }

  // a / b with the slash: a fraction written bare on either side stays whole.
  Written quotient(int depth) {
    const Written left = formula(depth - 1);
    const Written right = random_.below(2) == 0 ? fraction(depth - 1) : formula(depth - 1);
    const std::string tex = grouped(left, Binding::Product) + " / " + grouped(right, Binding::Negation);
    return {tex, Binding::Product, right.value == 0.0 ? NAN : defined(left.value / right.value)};
  }

  Written fraction(int depth) {
    const Written numerator = formula(depth > 0 ? depth - 1 : 0);
    const Written denominator = formula(depth > 0 ? depth - 1 : 0);
    const std::string tex = "\\frac{" + numerator.tex + "}{" + denominator.tex + "}";
    return {tex, Binding::Atom, denominator.value == 0.0 ? NAN : defined(numerator.value / denominator.value)};
  }

  // A power of an atom with a small integer exponent, braced when it has more
  // than one digit; a fraction, a parenthesized call or a square root takes
  // the superscript as a whole.
  Written power(int depth) {
    Written base;
    switch (random_.below(4)) {
      case 0: base = fraction(depth - 1); break;
      case 1: base = parenthesized_call(depth - 1); break;
      case 2: base = square_root(depth - 1, false); break;
      default: base = formula(depth - 1); break;
    }
    const int exponent = random_.below(5) == 0 ? 10 + random_.below(2) : random_.below(4);
    const std::string exponent_tex =
        exponent > 9 || random_.below(2) == 0 ? "{" + std::to_string(exponent) + "}" : std::to_string(exponent);
    // pow(NaN, 0) is 1, but an undefined base leaves the power undefined.
    const double value = std::isnan(base.value) ? NAN : defined(std::pow(base.value, exponent));
    return {as_base(base) + "^" + exponent_tex, Binding::Atom, value, false};
  }

  // A minus written before a power, a fraction, a root, a call or any other
  // operand that holds together at least as tightly as a negation; its value
  // is the negation of the whole operand, as -x^2 is -(x^2) in mathematics.
  Written negation(int depth) {
    Written operand;
    switch (random_.below(7)) {
      case 0:
      case 1: operand = power(depth); break;
      case 2: operand = fraction(depth - 1); break;
      case 3: operand = square_root(depth - 1, true); break;
      case 4: operand = call(depth); break;
      case 5: operand = parenthesized_call(depth - 1); break;
      default: operand = formula(depth - 1); break;
    }
    return {"-" + grouped(operand, Binding::Negation), Binding::Negation, defined(-operand.value)};
  }

  struct Function {
    const char* name;
    double (*apply)(double);
  };

  static double square_root_of(double v) { return v < 0.0 ? NAN : std::sqrt(v); }
  static double logarithm_of(double v) { return v <= 0.0 ? NAN : std::log(v); }

  static constexpr Function kFunctions[] = {
      {"sin", [](double v) { return std::sin(v); }},   {"cos", [](double v) { return std::cos(v); }},
      {"tan", [](double v) { return std::tan(v); }},   {"exp", [](double v) { return std::exp(v); }},
      {"log", logarithm_of},                           {"sinh", [](double v) { return std::sinh(v); }},
      {"cosh", [](double v) { return std::cosh(v); }}, {"tanh", [](double v) { return std::tanh(v); }},
  };

  static Written apply(const Function& function, const Written& argument, const std::string& tex,
                       bool raisable = true) {
    return {tex, Binding::Atom, defined(function.apply(argument.value)), raisable};
  }

  Written parenthesized_call(int depth) {
    const Function& function = kFunctions[random_.below(8)];
    const Written argument = formula(depth > 0 ? depth - 1 : 0);
    const std::string name = random_.below(4) == 0 ? "\\operatorname{" + std::string(function.name) + "}"
                                                   : "\\" + std::string(function.name);
    return apply(function, argument, name + "(" + argument.tex + ")");
  }

  // An operator name applied to a braced group, or to a bare variable or
  // number; no superscript may follow these, so the caller never raises them.
  Written call(int depth) {
    if (random_.below(3) == 0) return parenthesized_call(depth);
    if (random_.below(3) == 0) return square_root(depth, true);
    const Function& function = kFunctions[random_.below(8)];
    if (random_.below(2) == 0) {
      const Written argument = leaf(true);
      return apply(function, argument, "\\" + std::string(function.name) + " " + argument.tex + " ", false);
    }
    const Written argument = formula(depth - 1);
    return apply(function, argument, "\\" + std::string(function.name) + "{" + argument.tex + "}", false);
  }

  Written square_root(int depth, bool bare_allowed) {
    const Function root{"sqrt", square_root_of};
    if (bare_allowed && random_.below(2) == 0) {
      const Written argument = leaf(true);
      return apply(root, argument, "\\sqrt " + argument.tex + " ");
    }
    const Written argument = formula(depth > 0 ? depth - 1 : 0);
    return apply(root, argument, "\\sqrt{" + argument.tex + "}");
  }

  Random& random_;
  const double* point_;
};

// The library's value of an IR expression at the point, or NaN when the
// evaluation is refused.
double evaluate(QZ_Context* context, const std::string& ir, const double* point) {
  QZ_Function* function = qz_function_from_ir_json(context, ir.c_str(), nullptr);
  if (!function) return NAN;
  char bindings[160];
  std::snprintf(bindings, sizeof bindings, R"({"x":%.17g,"y":%.17g,"z":%.17g})", point[0], point[1], point[2]);
  const std::string answer = take(qz_function_evaluate_json(context, function, bindings));
  qz_function_free(function);
  char* end = nullptr;
  const double value = std::strtod(answer.c_str(), &end);
  return end != answer.c_str() && *end == '\0' ? value : NAN;
}

TEST(TexReading, ParsedFormulasComputeWhatTheirTexSays) {
  QZ_Context* context = qz_context_create();
  Random random(20240611);
  int compared = 0;
  for (int formula_index = 0; formula_index < 400; ++formula_index) {
    const double point[3] = {random.uniform(-2.0, 2.0), random.uniform(0.1, 3.0), random.uniform(-3.0, -0.1)};
    // One generator per formula, so the tree and its value are drawn from the
    // same sequence and a failure names a reproducible formula.
    Random tree_random(random.next());
    FormulaWriter writer(tree_random, point);
    const Written written = writer.formula(1 + formula_index % 4);
    const std::string ir = parsed_ir(context, written.tex);
    // Every generated form is one the parser accepts.
    ASSERT_EQ(ir.front(), '{') << written.tex << " -> " << ir;
    if (!std::isfinite(written.value)) continue;
    const double value = evaluate(context, ir, point);
    EXPECT_NEAR(value, written.value, 1e-9 * std::max(1.0, std::fabs(written.value)))
        << "TeX: " << written.tex << "\nIR: " << ir << "\nat x=" << point[0] << " y=" << point[1] << " z=" << point[2];
    ++compared;
  }
  // Most formulas are defined at their point; the property is not vacuous.
  EXPECT_GT(compared, 250);
  qz_context_free(context);
}

}  // namespace
