// Formulas from TeX through the C interface: the parsed document, refusals
// with their display texts, and the verified-pair road end to end.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "kernel_harness.h"
#include "quorlin.h"

namespace {

using quorlin::testing::refused;
using quorlin::testing::take;

// The semantic-object text of a formula parsed from TeX, or the stored error.
std::string parsed(const char* tex) {
  QZ_Context* context = qz_context_create();
  QZ_Formula* formula = qz_formula_from_tex(context, tex);
  std::string out;
  if (!formula) {
    out = take(qz_context_last_error(context));
  } else {
    QZ_Result* result = qz_verify_pair(context, formula, formula);
    QZ_SemanticObject* side = qz_result_theory(result);
    std::string text = take(qz_semantic_object_to_json(side));
    // Keep the document's version and IR; the hash is checked elsewhere.
    out = text.substr(0, text.find(",\"semantic_hash\""));
    qz_semantic_object_free(side);
    qz_result_free(result);
    qz_formula_free(formula);
  }
  qz_context_free(context);
  return out;
}

TEST(TexFormula, ParsedDocumentsAndRefusals) {
  struct Case {
    const char* tex;
    std::string outcome;
  };
  const Case cases[] = {
      {"x + y",
       R"({"schema_version":"1.0","ir":{"args":[{"name":"x","op":"FreeVariable"},{"name":"y","op":"FreeVariable"}],"op":"Add"})"},
      {"2", R"({"schema_version":"1.0","ir":{"op":"Constant","value":2.0})"},
      {"-x^2",
       R"({"schema_version":"1.0","ir":{"args":[{"args":[{"name":"x","op":"FreeVariable"},{"op":"Constant","value":2.0}],"op":"Power"}],"op":"Negate"})"},
      {"\\frac{a}{b} % a comment\r\n",
       R"({"schema_version":"1.0","ir":{"args":[{"name":"a","op":"FreeVariable"},{"name":"b","op":"FreeVariable"}],"op":"Divide"})"},
      {"\\sin x", R"({"schema_version":"1.0","ir":{"args":[{"name":"x","op":"FreeVariable"}],"name":"sin","op":"FunctionCall"})"},
      {"2x", refused("AMBIGUOUS_FORMULA_PARSE: trailing tokens")},
      {"xy", refused("AMBIGUOUS_NOTATION: juxtaposition or multi-letter symbol")},
      {"a\\cdot b",
       refused("AMBIGUOUS_NOTATION: dot may denote scalar, inner, cross, tensor, or generic multiplication")},
      {"x + \\infty", "unsupported native component: infinite TeX parser"},
      {"(x", refused("unclosed parenthesis")},
      {nullptr, "QZ_STATUS_INVALID_ARGUMENT"},
      {"x\xff", "QZ_STATUS_INVALID_ARGUMENT"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.tex), c.outcome) << (c.tex ? c.tex : "NULL");
}

// A wide call of `arguments` copies of x+1, several kilobytes of text.
std::string wide_call(int arguments) {
  std::string text = "f(";
  for (int i = 0; i < arguments; ++i) text += i == 0 ? "x+1" : ", x+1";
  return text + ")";
}

// Long formulas are read whole, whatever their length: every argument of a
// wide call, and a token the lexer refuses anywhere in the text is reported
// in place of an earlier refusal by the parser.
TEST(TexFormula, LongFormulasAreReadWholeAndTheLexersRefusalComesFirst) {
  std::string arguments;
  for (int i = 0; i < 2000; ++i) {
    arguments += std::string(i ? "," : "") +
                 R"({"args":[{"name":"x","op":"FreeVariable"},{"op":"Constant","value":1.0}],"op":"Add"})";
  }
  EXPECT_EQ(parsed(wide_call(2000).c_str()),
            R"({"schema_version":"1.0","ir":{"args":[)" + arguments + R"(],"name":"f","op":"FunctionCall"})");

  const std::string wide = wide_call(2000);
  struct Case {
    std::string tex;
    std::string outcome;
  };
  const Case cases[] = {
      {"(x+) + " + wide + " = 1", refused("unsupported TeX token")},
      {"x^{y} + " + wide + " + 1e400", refused("number out of range")},
      {std::string(200, '(') + "x" + std::string(200, ')') + " + " + wide + " = 1", refused("unsupported TeX token")},
      {wide + " y", refused("AMBIGUOUS_FORMULA_PARSE: trailing tokens")},
      {"(x+) + " + wide, refused("invalid prefix operator")},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.tex.c_str()), c.outcome) << c.tex.substr(0, 40);
}

TEST(TexFormula, TooDeepFormulasAreRefusedClearly) {
  std::string sum = "x";
  for (int i = 0; i < 100000; ++i) sum += "+x";
  EXPECT_EQ(parsed(sum.c_str()), refused("TeX nesting too deep"));
  std::string parentheses = std::string(10000, '(') + "x" + std::string(10000, ')');
  EXPECT_EQ(parsed(parentheses.c_str()), refused("TeX nesting too deep"));
}

TEST(TexFormula, VerifiedPairRoadEndToEnd) {
  QZ_Context* context = qz_context_create();
  QZ_Formula* theory = qz_formula_from_tex(context, "x + y");
  QZ_Formula* same = qz_formula_from_json(
      context, R"({"op":"Add","args":[{"op":"FreeVariable","name":"y"},{"op":"FreeVariable","name":"x"}]})");
  QZ_Formula* different = qz_formula_from_json(
      context, R"({"op":"Subtract","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"}]})");
  ASSERT_TRUE(theory && same && different);
  QZ_Result* equal = qz_verify_pair(context, theory, same);
  QZ_Result* diverged = qz_verify_pair(context, theory, different);
  EXPECT_EQ(qz_result_status(equal), QZ_STATUS_EXACT_EQUALITY);
  EXPECT_EQ(qz_result_status(diverged), QZ_STATUS_DIVERGED);
  qz_result_free(equal);
  qz_result_free(diverged);
  qz_formula_free(theory);
  qz_formula_free(same);
  qz_formula_free(different);
  qz_context_free(context);
}

}  // namespace

// A literal whose nearest double is infinite or zero, although its digits are
// not all zero, is refused: reading it as infinity or 0 would verify a formula
// about another number. Subnormals that round to a non-zero double read, as
// does every literal, keeping its text when no double holds its value.
TEST(TexFormula, NumbersOutsideTheDoubleRangeAreRefused) {
  const std::string kOutOfRange = refused("number out of range");
  struct Case {
    const char* tex;
    std::string outcome;
  };
  const Case cases[] = {
      {"1e-400", kOutOfRange},
      {"x + 1e-400", kOutOfRange},
      {"\\frac{x}{1e-400}", kOutOfRange},
      {"2e-324", kOutOfRange},  // below half the smallest subnormal
      {"0.000000000000000000000000000000000001e-300", kOutOfRange},
      {"1e400", kOutOfRange},
      {"1e999", kOutOfRange},
      {"1.7976931348623159e308", kOutOfRange},  // rounds beyond the largest double
      {"x^{1e999}", kOutOfRange},
      {"\\sum_{i=0}^{1e400} i", kOutOfRange},
      {"4e-324", R"({"schema_version":"1.0","ir":{"literal_text":"4e-324","op":"Constant","value":5e-324})"},
      {"2.5e-324", R"({"schema_version":"1.0","ir":{"literal_text":"2.5e-324","op":"Constant","value":5e-324})"},
      {"1.7976931348623157e308", R"({"schema_version":"1.0","ir":{"literal_text":"1.7976931348623157e308","op":"Constant","value":1.7976931348623157e+308})"},
      {"0e-400", R"({"schema_version":"1.0","ir":{"op":"Constant","value":0.0})"},
      {"0.000e999", R"({"schema_version":"1.0","ir":{"op":"Constant","value":0.0})"},
      {"1e-3", R"({"schema_version":"1.0","ir":{"literal_text":"1e-3","op":"Constant","value":0.001})"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.tex), c.outcome) << c.tex;
}

// A literal that a double holds reads as that double; a run of digits no
// double holds reads as the integer it writes when 64 bits hold it; any
// other literal no double holds keeps its text beside its nearest double.
TEST(TexFormula, LiteralsReadAsWritten) {
  struct Case {
    const char* tex;
    const char* ir;
  };
  const Case cases[] = {
      {"0.5", R"({"op":"Constant","value":0.5})"},
      {"2.25e3", R"({"op":"Constant","value":2250.0})"},
      {"9007199254740992", R"({"op":"Constant","value":9007199254740992.0})"},
      {"1e22", R"({"op":"Constant","value":1e+22})"},
      {"0.1", R"({"literal_text":"0.1","op":"Constant","value":0.1})"},
      {"0.30000000000000004", R"({"literal_text":"0.30000000000000004","op":"Constant","value":0.30000000000000004})"},
      {"1e23", R"({"literal_text":"1e23","op":"Constant","value":1e+23})"},
      {"9007199254740993", R"({"op":"Constant","value":9007199254740993})"},
      {"18446744073709551615", R"({"op":"Constant","value":18446744073709551615})"},
      {"18446744073709551617",
       R"({"literal_text":"18446744073709551617","op":"Constant","value":1.8446744073709552e+19})"},
      {"9007199254740993.0",
       R"({"literal_text":"9007199254740993.0","op":"Constant","value":9007199254740992.0})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parsed(c.tex), std::string(R"({"schema_version":"1.0","ir":)") + c.ir) << c.tex;
  }
}
