// Rendering IR as TeX: every form, its placeholders, and the values it cannot
// render.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "json/text.h"
#include "render/tex.h"
#include "result_harness.h"

namespace quorlin::render {
namespace {

struct TexCase {
  const char* ir;
  const char* tex;
};

// Shorthands for operands inside the JSON of the cases.
#define A R"({"op":"FreeVariable","name":"a"})"
#define B R"({"op":"FreeVariable","name":"b"})"
#define C R"({"op":"FreeVariable","name":"c"})"

void expect_tex(const TexCase* begin, const TexCase* end) {
  for (const TexCase* c = begin; c != end; ++c) {
    try {
      EXPECT_EQ(to_tex(json::parse(c->ir)), c->tex) << c->ir;
    } catch (const QuorlinError& error) {
      ADD_FAILURE() << c->ir << ": " << error.display();
    }
  }
}

TEST(Render, ValuesWithoutUsableOp) {
  const TexCase cases[] = {
      {"3", R"(\operatorname{unresolved})"},
      {R"("x")", R"(\operatorname{unresolved})"},
      {"[1,2]", R"(\operatorname{unresolved})"},
      {"null", R"(\operatorname{unresolved})"},
      {R"({"name":"x"})", R"(\operatorname{unresolved})"},
      {R"({"op":""})", R"(\operatorname{unresolved})"},
      {R"({"op":7,"args":[]})", R"(\operatorname{unresolved})"},
      {R"({"op":"Add","args":[1,)" A "]}", R"(\operatorname{unresolved}+a)"},
      // Operations outside the known forms lose their operands.
      {R"({"op":"Sqrt","args":[)" A "]}", R"(\operatorname{Sqrt})"},
      {R"({"op":"add","args":[)" A "]}", R"(\operatorname{add})"},
      {R"({"op":"FiniteProduct","bound_index":"k","body":)" A "}", R"(\operatorname{FiniteProduct})"},
      {R"({"op":"InfiniteProduct"})", R"(\operatorname{InfiniteProduct})"},
      {R"({"op":"DefiniteIntegral","bound_variable":"t","lower":0.0,"upper":1.0,"body":)" A "}",
       R"(\operatorname{DefiniteIntegral})"},
      {R"({"op":"Derivative","bound_variable":"x","order":1,"body":)" A "}", R"(\operatorname{Derivative})"},
      {R"({"op":"Compare","comparison":"Equal","args":[)" A "," B "]}", R"(\operatorname{Compare})"},
      {R"({"op":"IfThenElse","condition":)" A "}", R"(\operatorname{IfThenElse})"},
      {R"({"op":"LeadingZeros","args":[)" A "]}", R"(\operatorname{LeadingZeros})"},
  };
  expect_tex(std::begin(cases), std::end(cases));
}

TEST(Render, Leaves) {
  const TexCase cases[] = {
      {R"({"op":"Constant","value":2.0})", "2.0"},
      {R"({"op":"Constant","value":2})", "2"},
      {R"({"op":"Constant","value":-1.5e-7})", "-1.5e-7"},
      {R"({"op":"Constant","value":"pi"})", R"(\pi)"},
      {R"({"op":"Constant","value":"e"})", R"(\text{e})"},
      {R"({"op":"Constant","value":null})", "null"},
      {R"({"op":"Constant","value":true})", "true"},
      {R"({"op":"Constant","value":{"b":[1],"a":"\n"}})", R"({"a":"\n","b":[1]})"},
      {R"({"op":"Constant"})", "?"},
      {R"({"op":"FreeVariable","name":"x_1"})", R"(\mathrm{x\_1})"},
      {R"({"op":"BoundVariable","name":""})", R"(\mathrm{})"},
      {R"({"op":"FreeVariable","name":3})", "?"},
      {R"({"op":"BoundVariable"})", "?"},
      {R"({"op":"IndexedValue","name":"x","indices":[{"op":"BoundVariable","name":"i"},)" A "]}", "x_{i,a}"},
      {R"({"op":"IndexedValue","name":"x"})", "x_{}"},
      {R"({"op":"IndexedValue","indices":"i"})", "?_{}"},
      {R"({"op":"FunctionCall","name":"sin","args":[)" A "]}", R"(\sin(a))"},
      {R"({"op":"FunctionCall","name":"foo","args":[)" A "," B "]}", R"(\foo(a,b))"},
      {R"({"op":"FunctionCall"})", R"(\f())"},
  };
  expect_tex(std::begin(cases), std::end(cases));
}

TEST(Render, InfixAndFixedArity) {
  const TexCase cases[] = {
      {R"({"op":"Add","args":[]})", "{}"},
      {R"({"op":"Add"})", "{}"},
      {R"({"op":"Add","args":{"x":1}})", "{}"},
      {R"({"op":"Add","args":[)" A "]}", "a"},
      {R"({"op":"Add","args":[)" A "," B "]}", "a+b"},
      {R"({"op":"Subtract","args":[{"op":"Add","args":[)" A "," B "]}," C "]}", "a+b-c"},
      {R"({"op":"Multiply","args":[)" A "," B "," C "]}", "a\u00B7" "b\u00B7" "c"},
      {R"({"op":"Power","args":[)" A ",{\"op\":\"Constant\",\"value\":2.0}]}", "a^{2.0}"},
      {R"({"op":"Modulo","args":[)" A "," B "]}", R"({a\bmod b})"},
      {R"({"op":"FloorDivide","args":[)" A "," B "]}", "{a//b}"},
      {R"({"op":"BitAnd","args":[)" A "," B "]}", R"({a\mathbin{\&}b})"},
      {R"({"op":"BitOr","args":[)" A "," B "]}", R"({a\mathbin{|}b})"},
      {R"({"op":"BitXor","args":[)" A "," B "]}", R"({a\mathbin{\oplus}b})"},
      {R"({"op":"ShiftLeft","args":[)" A "," B "]}", R"({a\ll b})"},
      {R"({"op":"ShiftRight","args":[)" A "," B "]}", R"({a\gg b})"},
      {R"({"op":"LogicalAnd","args":[)" A "," B "]}", R"({a\land b})"},
      {R"({"op":"LogicalOr","args":[)" A "," B "]}", R"({a\lor b})"},
      // Operands of the other infix operations that are not closed in
      // themselves are set in parentheses.
      {R"({"op":"Modulo","args":[{"op":"Add","args":[)" A "," B "]}," C "]}", R"({\left(a+b\right)\bmod c})"},
      {R"({"op":"Divide","args":[)" A "," B "]}", R"(\frac{a}{b})"},
      {R"({"op":"Divide","args":[)" A "]}", R"(\frac{a}{?})"},
      {R"({"op":"Divide","args":[)" A "," B "," C "]}", R"(\frac{a}{b})"},
      {R"({"op":"Negate"})", "-?"},
      {R"({"op":"Negate","args":[)" A "]}", "-a"},
      {R"({"op":"LogicalNot","args":[)" A "]}", R"(\neg(a))"},
      {R"({"op":"LogicalNot","args":"a"})", R"(\neg(?))"},
      {R"({"op":"BitNot","args":[)" A "]}", R"(\operatorname{bitnot}(a))"},
  };
  expect_tex(std::begin(cases), std::end(cases));
}

// A power's base is set in parentheses when it starts with a minus sign or
// binds looser than the power, so the TeX reads as the IR means: {-a^2}
// would be -(a^2), {{a+b}^2} is typeset a+b^2.
TEST(Render, PowerBasesThatWouldLoseTheirGroupingAreParenthesized) {
#define TWO R"({"op":"Constant","value":2})"
#define POWER_OF(base) R"({"op":"Power","args":[)" base "," TWO "]}"
  const TexCase cases[] = {
      {POWER_OF(R"({"op":"Negate","args":[)" A "]}"), R"(\left(-a\right)^2)"},
      {POWER_OF(R"({"op":"Constant","value":-2})"), R"(\left(-2\right)^2)"},
      {POWER_OF(R"({"op":"Constant","value":-0.0})"), R"(\left(-0.0\right)^2)"},
      {POWER_OF(R"({"op":"Constant","value":1e-7})"), R"(\left(1e-7\right)^2)"},
      {POWER_OF(R"({"op":"Add","args":[)" A "," B "]}"), R"(\left(a+b\right)^2)"},
      {POWER_OF(R"({"op":"Subtract","args":[)" A "," B "]}"), R"(\left(a-b\right)^2)"},
      {POWER_OF(R"({"op":"Multiply","args":[)" A "," B "]}"), "\\left(a\u00B7" R"(b\right)^2)"},
      {POWER_OF(R"({"op":"Divide","args":[)" A "," B "]}"), R"(\left(\frac{a}{b}\right)^2)"},
      {POWER_OF(R"({"op":"Modulo","args":[)" A "," B "]}"), R"(\left({a\bmod b}\right)^2)"},
      {POWER_OF(R"({"op":"LogicalOr","args":[)" A "," B "]}"), R"(\left({a\lor b}\right)^2)"},
      {POWER_OF(R"({"op":"FiniteSum","bound_index":"i","body":)" A "}"), R"(\left(\sum_{i=0}^{N-1} a\right)^2)"},
      {POWER_OF(R"({"op":"Integral","variable":"t","lower":0,"upper":1,"integrand":)" A "}"),
       R"(\left(\int_{\operatorname{unresolved}}^{\operatorname{unresolved}} a\,dt\right)^2)"},
      {POWER_OF(R"({"op":"Predicate","expression":{"op":"Add","args":[)" A "," B "]}}"), R"(\left(a+b\right)^2)"},
      // A power as the base: (a^b)^2, not a^b^2.
      {POWER_OF(R"({"op":"Power","args":[)" A "," B "]}"), R"(\left(a^b\right)^2)"},
      // With more operands the powers are taken from the left.
      {R"({"op":"Power","args":[{"op":"Negate","args":[)" A R"(]},{"op":"Constant","value":-3},)" B "]}",
       R"(\left(\left(-a\right)^{-3}\right)^b)"},
      // Bases closed in themselves keep their form; exponents are braced
      // unless they are one character.
      {POWER_OF(A), "a^2"},
      {POWER_OF(R"({"op":"Constant","value":2.5})"), "2.5^2"},
      {POWER_OF(R"({"op":"Constant","value":"-c"})"), R"(\text{-c}^2)"},
      {POWER_OF(R"({"op":"FunctionCall","name":"sin","args":[)" A "]}"), R"(\sin(a)^2)"},
      {POWER_OF(R"({"op":"Minimum","args":[)" A "," B "]}"), R"(\operatorname{Minimum}(a,b)^2)"},
      {POWER_OF(R"({"op":"Predicate","expression":)" A "}"), "a^2"},
      {R"({"op":"Power","args":[)" A R"(,{"op":"Negate","args":[)" B "]}]}", "a^{-b}"},
      {R"({"op":"Power","args":[{"op":"Negate","args":[)" A "]}]}", "-a"},
      {R"({"op":"Negate","args":[)" POWER_OF(A) "]}", "-a^2"},
  };
  expect_tex(std::begin(cases), std::end(cases));
  // The escaped rendering parenthesizes alike.
  EXPECT_EQ(to_escaped_tex(json::parse(POWER_OF(R"({"op":"Negate","args":[{"op":"FreeVariable","name":"x_1"}]})"))),
            R"(\left(-\mathrm{x\_1}\right)^2)");
#undef POWER_OF
#undef TWO
}

TEST(Render, FunctionForm) {
  const TexCase cases[] = {
      {R"({"op":"BitFieldExtract","bit_representation":{"width":8},"args":[)" A
       R"(,{"op":"Constant","value":0},{"op":"Constant","value":4}]})",
       R"(\operatorname{BitFieldExtract}_{8}(a,0,4))"},
      {R"({"op":"BitFieldInsert","bit_representation":{"width":"32"},"args":[)" A "]}",
       R"(\operatorname{BitFieldInsert}_{"32"}(a))"},
      {R"({"op":"RotateLeft","bit_representation":{"width":16},"args":[)" A "," B "]}",
       R"(\operatorname{RotateLeft}_{16}(a,b))"},
      {R"({"op":"RotateRight","bit_representation":{"bits":16},"args":[)" A "]}", R"(\operatorname{RotateRight}(a))"},
      {R"({"op":"RotateRight","bit_representation":16,"args":[)" A "]}", R"(\operatorname{RotateRight}(a))"},
      // No width for operations outside the Bit and Rotate names.
      {R"({"op":"EncodeBits","bit_representation":{"width":8},"args":[)" A "]}", R"(\operatorname{EncodeBits}(a))"},
      {R"({"op":"PopCount","bit_representation":{"width":8},"value":)" B "}", R"(\operatorname{PopCount}(b))"},
      {R"({"op":"PopCount","value":)" B "}", R"(\operatorname{PopCount}(b))"},
      {R"({"op":"Indicator","value":null})", R"(\operatorname{Indicator}(\operatorname{unresolved}))"},
      {R"({"op":"Clamp","args":[)" A "," B "," C "]}", R"(\operatorname{Clamp}(a,b,c))"},
      {R"({"op":"Minimum","args":"x","value":)" A "}", R"(\operatorname{Minimum}(a))"},
      {R"({"op":"Maximum"})", R"(\operatorname{Maximum}())"},
      {R"({"op":"DivMod","args":[]})", R"(\operatorname{DivMod}())"},
      {R"({"op":"Conjugate","args":[)" A "]}", R"(\operatorname{Conjugate}(a))"},
      {R"({"op":"Magnitude","args":[)" A "]}", R"(\operatorname{Magnitude}(a))"},
      {R"({"op":"RealPart","args":[)" A "]}", R"(\operatorname{RealPart}(a))"},
      {R"({"op":"ImagPart","args":[)" A "]}", R"(\operatorname{ImagPart}(a))"},
      {R"({"op":"Argument","args":[)" A "]}", R"(\operatorname{Argument}(a))"},
      {R"({"op":"Quotient","args":[)" A "," B "]}", R"(\operatorname{Quotient}(a,b))"},
      {R"({"op":"DecodeBits","args":[)" A "]}", R"(\operatorname{DecodeBits}(a))"},
  };
  expect_tex(std::begin(cases), std::end(cases));
}

TEST(Render, ConditionalsAndCases) {
  const TexCase cases[] = {
      {R"({"op":"Select","condition":)" A R"(,"then":)" B R"(,"else":)" C "}",
       R"(\begin{cases} b, & a \\ c, & \text{otherwise} \end{cases})"},
      {R"({"op":"Select","condition":{"expression":)" A R"(},"then":)" B "}",
       R"(\begin{cases} b, & a \\ ?, & \text{otherwise} \end{cases})"},
      {R"({"op":"Select","condition":{"kind":"x"}})",
       R"(\begin{cases} ?, & \operatorname{unresolved} \\ ?, & \text{otherwise} \end{cases})"},
      {R"({"op":"Select"})", R"(\begin{cases} ?, & ? \\ ?, & \text{otherwise} \end{cases})"},
      {R"({"op":"Piecewise","cases":[{"expression":)" A R"(,"predicate":)" B R"(},{"expression":)" B
       R"(,"predicate":{"expression":)" C R"(}}],"otherwise":)" C "}",
       R"(\begin{cases} a, & b \\ b, & c \\ c, & \text{otherwise} \end{cases})"},
      {R"({"op":"Piecewise","cases":[{"predicate":)" B R"(},{"expression":)" A R"(},7]})",
       R"(\begin{cases} ?, & b \\ a, & ? \\ ?, & ? \end{cases})"},
      {R"({"op":"Piecewise","otherwise":)" A "}", R"(\begin{cases} a, & \text{otherwise} \end{cases})"},
      {R"({"op":"Piecewise"})", R"(\begin{cases}  \end{cases})"},
      {R"({"op":"Piecewise","cases":{}})", R"(\begin{cases}  \end{cases})"},
      {R"({"op":"Predicate","expression":)" A "}", "a"},
      {R"({"op":"Predicate"})", "?"},
  };
  expect_tex(std::begin(cases), std::end(cases));
}

TEST(Render, Binders) {
  const TexCase cases[] = {
      {R"({"op":"FiniteSum"})", R"(\sum_{i=0}^{N-1} ?)"},
      {R"({"op":"FiniteSum","bound_index":"k","index_domain":{"lower":{"op":"Constant","value":1},)"
       R"("upper_exclusive":)" B R"(},"body":{"op":"BoundVariable","name":"k"}})",
       R"(\sum_{k=1}^{b-1} k)"},
      // As the TeX parser builds \sum_{i=0}^{n} x_{i}.
      {R"({"op":"FiniteSum","bound_index":"i","index_domain":{"lower":{"op":"Constant","value":0.0},)"
       R"("upper_exclusive":{"op":"Add","args":[{"op":"FreeVariable","name":"n"},{"op":"Constant","value":1.0}]}},)"
       R"("body":{"op":"IndexedValue","name":"x","indices":[{"op":"BoundVariable","name":"i"}]}})",
       R"(\sum_{i=0.0}^{n+1.0-1} x_{i})"},
      {R"({"op":"FiniteSum","bound_index":5,"index_domain":{"upper_exclusive":null}})", R"(\sum_{i=0}^{\operatorname{unresolved}-1} ?)"},
      {R"({"op":"FiniteSum","index_domain":7,"body":)" A "}", R"(\sum_{i=0}^{N-1} a)"},
      // An infinite series reads its lower bound from the node itself.
      {R"({"op":"InfiniteSeries","bound_index":"n","lower":{"op":"Constant","value":1.0},"body":)" A
       R"(,"convergence_status":"UNRESOLVED"})",
       R"(\sum_{n=1.0}^{\infty} a)"},
      {R"({"op":"InfiniteSeries","index_domain":{"lower":)" A "}}", R"(\sum_{i=0}^{\infty} ?)"},
      {R"({"op":"Integral","variable":"t","lower":{"op":"Constant","value":0},"upper":)" B R"(,"integrand":)" A "}",
       R"(\int_{0}^{b} a\,dt)"},
      {R"({"op":"Integral"})", R"(\int_{?}^{?} ?\,dx)"},
      {R"({"op":"Limit","variable":"h","target":{"op":"Constant","value":0},"body":)" A "}", R"(\lim_{h\to0} a)"},
      // As the TeX parser writes it: the variable under "bound_variable" is not read.
      {R"({"op":"Limit","bound_variable":"n","target":{"op":"Infinity","direction":"POSITIVE"},)"
       R"("direction":"TWO_SIDED","body":)" A "}",
       R"(\lim_{x\to\operatorname{Infinity}} a)"},
  };
  expect_tex(std::begin(cases), std::end(cases));
}

TEST(Render, FieldTex) {
  json::Value node = json::parse(R"({"op":"Limit","target":null,"body":)" A "}");
  EXPECT_EQ(field_tex(node, "target", "?"), R"(\operatorname{unresolved})");
  EXPECT_EQ(field_tex(node, "body", "?"), "a");
  EXPECT_EQ(field_tex(node, "lower", "L"), "L");
  EXPECT_EQ(field_tex(json::parse("[1]"), "body", "?"), "?");
}

TEST(Render, DeepValues) {
  // A chain far deeper than the JSON reader allows: Negate(Negate(... a)).
  constexpr int kDepth = 5000;
  json::Value chain = json::parse(A);
  for (int i = 0; i < kDepth; ++i) {
    json::Array args;
    args.push_back(std::move(chain));
    json::Object node;
    node.insert_or_assign("args", std::move(args));
    node.insert_or_assign("op", "Negate");
    chain = json::Value(std::move(node));
  }
  std::string tex = to_tex(chain);
  // Each negation but the innermost sets its operand, a negation, in
  // parentheses: -\left(-\left(... -a ...\right)\right).
  const std::string open = "-\\left(";
  const std::string close = "\\right)";
  EXPECT_EQ(tex.size(), (kDepth - 1) * (open.size() + close.size()) + 2);
  EXPECT_EQ(tex.substr(0, 2 * open.size()), open + open);
  EXPECT_EQ(tex.substr((kDepth - 1) * open.size(), 2), "-a");
  EXPECT_EQ(tex.substr(tex.size() - 2 * close.size()), close + close);
}

// The escaped rendering used where the TeX is typeset from untrusted IR.
TEST(Render, EscapedTexKeepsOrdinaryFormulasAndDisarmsNames) {
  // Ordinary formulas render exactly as before.
  const char* ordinary[] = {
      R"({"op":"Add","args":[)" A "," B R"(,{"op":"Constant","value":2.5}]})",
      R"({"op":"Divide","args":[{"op":"FunctionCall","name":"sin","args":[)" A R"(]},{"op":"Constant","value":"pi"}]})",
      R"({"op":"FiniteSum","bound_index":"i","index_domain":{"lower":{"op":"Constant","value":0},"upper_exclusive":)" B
      R"(},"body":{"op":"IndexedValue","name":"x","indices":[{"op":"BoundVariable","name":"i"}]}})",
      R"({"op":"Integral","variable":"t","lower":{"op":"Constant","value":0},"upper":)" A R"(,"integrand":)" C "}",
      R"({"op":"Limit","variable":"h","target":{"op":"Constant","value":0},"body":)" A "}",
      R"({"op":"BitFieldExtract","bit_representation":{"width":8},"args":[)" A "]}",
      R"({"op":"Select","condition":{"expression":)" A R"(},"then":)" B R"(,"else":)" C "}",
      R"({"op":"Sqrt","args":[)" A "]}",
  };
  for (const char* ir : ordinary) {
    json::Value value = json::parse(ir);
    EXPECT_EQ(to_escaped_tex(value), to_tex(value)) << ir;
  }

  const TexCase hostile[] = {
      // Names and constant strings are escaped.
      {R"({"op":"FreeVariable","name":"\\input{/etc/passwd}"})", R"(\mathrm{\backslash input\lbrace /etc/passwd\rbrace })"},
      {R"({"op":"Constant","value":"\\write18{rm -rf /}"})", R"(\text{\textbackslash{}write18\{rm -rf /\}})"},
      {R"({"op":"IndexedValue","name":"x_1","indices":[{"op":"BoundVariable","name":"%"}]})", R"(x\_1_{\mathrm{\%}})"},
      {R"({"op":"FiniteSum","bound_index":"$","body":)" A "}", R"(\sum_{\$=0}^{N-1} a)"},
      {R"({"op":"Integral","variable":"#","lower":1,"upper":2,"integrand":)" A "}",
       R"(\int_{\operatorname{unresolved}}^{\operatorname{unresolved}} a\,d\#)"},
      {R"({"op":"Limit","variable":"}","target":1,"body":)" A "}", R"(\lim_{\}\to\operatorname{unresolved}} a)"},
      // Only TeX's standard operators stay commands.
      {R"({"op":"FunctionCall","name":"input","args":[)" A "]}", R"(\operatorname{input}(a))"},
      {R"({"op":"FunctionCall","name":"write","args":[]})", R"(\operatorname{write}())"},
      {R"({"op":"FunctionCall","name":"f","args":[)" A "]}", R"(\operatorname{f}(a))"},
      {R"({"op":"FunctionCall","args":[)" A "]}", R"(\operatorname{f}(a))"},
      {R"({"op":"FunctionCall","name":"sqrt","args":[)" A "]}", R"(\sqrt{a})"},
      {R"({"op":"FunctionCall","name":"sqrt","args":[)" A "," B "]}", R"(\operatorname{sqrt}(a,b))"},
      {R"({"op":"FunctionCall","name":"arctan","args":[)" A "]}", R"(\arctan(a))"},
      // Unknown operation names and JSON inside the formula are escaped too.
      {R"({"op":"}\\def\\x{1}"})", R"(\operatorname{\}\textbackslash{}def\textbackslash{}x\{1\}})"},
      {R"({"op":"Constant","value":{"\\x":[1]}})", R"(\{"\textbackslash{}\textbackslash{}x":{[}1{]}\})"},
      {R"({"op":"RotateLeft","bit_representation":{"width":"\\x"},"args":[]})",
       R"(\operatorname{RotateLeft}_{"\textbackslash{}\textbackslash{}x"}())"},
  };
  for (const TexCase& c : hostile) {
    EXPECT_EQ(to_escaped_tex(json::parse(c.ir)), c.tex) << c.ir;
  }
  // The plain rendering stays as it is.
  EXPECT_EQ(to_tex(json::parse(R"({"op":"FunctionCall","name":"input","args":[)" A "]}")), R"(\input(a))");
}

TEST(Render, Escaping) {
  EXPECT_EQ(escaped(R"(\ & % $ # _ { } ~ ^ [ ] é)"),
            R"(\textbackslash{} \& \% \$ \# \_ \{ \} \textasciitilde{} \textasciicircum{} {[} {]} é)");
  EXPECT_EQ(escaped("a\tb\x7f\x01"), R"(a\textbackslash{}u0009b\textbackslash{}u007f\textbackslash{}u0001)");
  EXPECT_EQ(escaped(""), "");
}

#undef A
#undef B
#undef C

// ---- Rendered TeX read back through the C interface -------------------------

using testing::Context;
using testing::Formula;
using testing::Function;
using testing::Result;
using testing::SemanticObject;
using testing::take;

std::string rendered(const std::string& ir) {
  return testing::kernel_result("B", "RENDER_TEX", R"("expression":)" + ir).get("tex")->as_string();
}

// The IR a formula read from TeX holds, as compact text, through the
// implementation side of a verification against `theory`; with the status
// of that verification.
struct ReadBack {
  std::string ir;
  QZ_Status status;
};

ReadBack read_back(QZ_Context* context, const QZ_Formula* theory, const QZ_Formula* formula) {
  Result result(qz_verify_pair(context, theory, formula));
  SemanticObject side(qz_result_implementation(result.get()));
  const json::Value object = json::parse(take(qz_semantic_object_to_json(side.get())));
  return {json::to_compact(*object.get("ir")), qz_result_status(result.get())};
}

// The value of an IR expression at a point, as the function evaluator gives
// it; "failed" when it fails there.
std::string value_at(QZ_Context* context, const std::string& ir, const std::string& point) {
  Function function(qz_function_from_ir_json(context, ir.c_str(), nullptr));
  if (!function) return "no function: " + testing::last_error(context);
  char* value = qz_function_evaluate_json(context, function.get(), point.c_str());
  if (!value) return "failed";
  const json::Value number = json::parse(take(value));
  // An integer constant reads back as a double of the same value.
  return number.is_number() ? json::to_compact(json::Value(json::Number::from_double(number.as_number().to_double())))
                            : json::to_compact(number);
}

// RENDER_TEX of (-x)^2 and (-2)^2 reads back, through qz_formula_from_tex, as
// the power of the negation, not as -(x^2) and -4.
TEST(RenderTex, NegatedPowerBasesReadBackAsWritten) {
  struct Row {
    std::string ir;
    std::string tex;
    std::string value_at_three;
  };
  const std::string x = R"({"op":"FreeVariable","name":"x"})";
  const std::string two = R"({"op":"Constant","value":2.0})";
  const Row rows[] = {
      {R"({"op":"Power","args":[{"op":"Negate","args":[)" + x + "]}," + two + "]}", R"(\left(-x\right)^{2.0})", "9.0"},
      {R"({"op":"Power","args":[{"op":"Constant","value":-2.0},)" + two + "]}", R"(\left(-2.0\right)^{2.0})", "4.0"},
      {R"({"op":"Power","args":[{"op":"Subtract","args":[)" + x + "," + two + "]}," + two + "]}",
       R"(\left(x-2.0\right)^{2.0})", "1.0"},
  };
  Context context(qz_context_create());
  for (const Row& row : rows) {
    EXPECT_EQ(rendered(row.ir), row.tex) << row.ir;
  }
  // The braced exponent 2.0 reads back, and so does the one-character
  // exponent 2.
  for (const Row& row : rows) {
    for (const std::string& ir : {row.ir, testing::replace_all(row.ir, "\"value\":2.0}]}", "\"value\":2}]}")}) {
      const std::string tex = rendered(ir);
      Formula original(qz_formula_from_json(context.get(), ir.c_str()));
      Formula formula(qz_formula_from_tex(context.get(), tex.c_str()));
      ASSERT_TRUE(formula) << tex << ": " << testing::last_error(context.get());
      const ReadBack back = read_back(context.get(), original.get(), formula.get());
      EXPECT_NE(back.status, QZ_STATUS_DIVERGED) << tex;
      EXPECT_EQ(value_at(context.get(), back.ir, R"({"x":3})"), row.value_at_three) << tex << " read as " << back.ir;
    }
  }
}

// Every TeX the library writes of a formula parenthesizes the base alike:
// the result's "tex", the certificate, the semantic object's and the
// function's TeX.
TEST(RenderTex, EveryRenderingParenthesizesANegatedBase) {
  const std::string ir =
      R"({"op":"Power","args":[{"op":"Negate","args":[{"op":"FreeVariable","name":"x"}]},{"op":"Constant","value":2}]})";
  const std::string tex = R"(\left(-x\right)^2)";
  Context context(qz_context_create());
  Formula formula(qz_formula_from_json(context.get(), ir.c_str()));
  Result result(qz_verify_pair(context.get(), formula.get(), formula.get()));
  ASSERT_TRUE(result);
  EXPECT_NE(take(qz_result_to_json(result.get())).find(R"("tex":"\\left(-x\\right)^2")"), std::string::npos);
  EXPECT_NE(take(qz_result_to_tex(result.get())).find("\n" + tex + "\n"), std::string::npos);
  SemanticObject side(qz_result_theory(result.get()));
  EXPECT_EQ(take(qz_semantic_object_to_tex(side.get())), tex);
  Function function(qz_result_theory_function(result.get()));
  EXPECT_EQ(take(qz_function_to_tex(function.get())), tex);
}

// Random IR of the operations the evaluator and the TeX reader share, with
// some they do not: negative and signed-zero constants, integer and
// fractional exponents, and products and named operations, whose TeX the
// reader refuses.
class RandomIr {
 public:
  explicit RandomIr(std::uint64_t seed) : random_(seed) {}

  std::string expression(int depth) {
    if (depth == 0 || below(4) == 0) return leaf();
    switch (below(9)) {
      case 0: return node("Add", {expression(depth - 1), expression(depth - 1)});
      case 1: return node("Subtract", {expression(depth - 1), expression(depth - 1)});
      case 2: return node("Divide", {expression(depth - 1), expression(depth - 1)});
      case 3: return node("Negate", {expression(depth - 1)});
      case 4: return node("Multiply", {expression(depth - 1), expression(depth - 1)});
      case 5: {
        static const char* const kFunctions[] = {"sin", "cos", "exp", "log", "sqrt", "tanh", "abs"};
        return R"({"op":"FunctionCall","name":")" + std::string(kFunctions[below(7)]) + R"(","args":[)" +
               expression(depth - 1) + "]}";
      }
      case 6: return node("Sqrt", {expression(depth - 1)});
      default: {
        static const char* const kExponents[] = {"0", "1", "2", "3", "2.0", "0.5", "-1"};
        const std::string exponent =
            below(5) == 0 ? expression(depth - 1) : constant(kExponents[below(7)]);
        return node("Power", {expression(depth - 1), exponent});
      }
    }
  }

 private:
  std::size_t below(std::size_t n) { return random_() % n; }

  static std::string constant(const std::string& value) { return R"({"op":"Constant","value":)" + value + "}"; }

  std::string leaf() {
    static const char* const kConstants[] = {"0", "1", "2", "-1", "-2", "0.5", "-1.5", "2.5", "-0.0", "1e-7", "-3.0"};
    static const char* const kNames[] = {"x", "y", "z"};
    if (below(2) == 0) return constant(kConstants[below(11)]);
    return R"({"op":"FreeVariable","name":")" + std::string(kNames[below(3)]) + R"("})";
  }

  static std::string node(const std::string& op, const std::vector<std::string>& args) {
    std::string text = R"({"op":")" + op + R"(","args":[)";
    for (std::size_t i = 0; i < args.size(); ++i) text += (i > 0 ? "," : "") + args[i];
    return text + "]}";
  }

  std::mt19937_64 random_;
};

// For random IR, the rendered TeX read back through qz_formula_from_tex is
// either refused with a named code or has the value of the original at
// every point tried (its form may differ: -1.5 reads as the negation of
// 1.5); it never reads back as a different value.
TEST(RenderTex, RenderedTexReadsBackWithTheOriginalsValueOrIsRefused) {
  const std::vector<std::string> points = {R"({"x":3,"y":-1.25,"z":0.5})", R"({"x":-2.5,"y":0.75,"z":4})",
                                           R"({"x":0.125,"y":2,"z":-0.375})"};
  RandomIr random(63);
  Context context(qz_context_create());
  int read = 0;
  int refused = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const std::string ir = random.expression(4);
    const std::string tex = rendered(ir);
    Formula original(qz_formula_from_json(context.get(), ir.c_str()));
    ASSERT_TRUE(original) << ir;
    Formula formula(qz_formula_from_tex(context.get(), tex.c_str()));
    if (!formula) {
      const std::string error = testing::last_error(context.get());
      EXPECT_TRUE(error.starts_with(testing::kInvalidDocument) ||
                  error.starts_with("unsupported native component: "))
          << tex << ": " << error;
      ++refused;
      continue;
    }
    ++read;
    const ReadBack back = read_back(context.get(), original.get(), formula.get());
    EXPECT_NE(back.status, QZ_STATUS_DIVERGED) << ir << " as " << tex << " read back as " << back.ir;
    for (const std::string& point : points) {
      EXPECT_EQ(value_at(context.get(), back.ir, point), value_at(context.get(), ir, point))
          << ir << " as " << tex << " read back as " << back.ir << " at " << point;
    }
  }
  // Both roads are taken often.
  EXPECT_GT(read, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace quorlin::render
