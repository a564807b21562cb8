// Rendering IR as TeX: every form, its placeholders, and the values it cannot
// render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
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
  };
  expect_tex(std::begin(cases), std::end(cases));
}

// An operation without a notation of its own is written by name with its
// operands in order and, as name=value in member-name order, every other
// member that carries meaning; where the node came from and how it was
// written are left out.
TEST(Render, OperationsByNameShowEverythingTheyCarry) {
#define ZERO R"({"op":"Constant","value":0})"
  const TexCase cases[] = {
      {R"({"op":"add","args":[)" A "]}", R"(\operatorname{add}\left[a\right])"},
      {R"({"op":"LeadingZeros","args":[)" A "," B "]}", R"(\operatorname{LeadingZeros}\left[a, b\right])"},
      {R"({"op":"Foo"})", R"(\operatorname{Foo}\left[\right])"},
      {R"({"op":"Compare","comparison":"Equal","args":[)" A "," B "]}",
       R"(\operatorname{Compare}\left[a, b, \mathrm{comparison}=\text{Equal}\right])"},
      // Members in name order after the operands; source and spelling
      // members are not shown.
      {R"({"op":"Cast","to":"f32","args":[)" A R"(],"from":"f64","line":3,"literal_text":"a"})",
       R"(\operatorname{Cast}\left[a, \mathrm{from}=\text{f64}, \mathrm{to}=\text{f32}\right])"},
      // Objects, arrays, texts and other JSON values are shown apart.
      {R"({"op":"Fold","bound_index":"i","index_domain":{"lower":)" ZERO R"(,"upper_exclusive":)" B R"(},)"
       R"("initializer":[1,"1",null,true,{}],"body":)" A "}",
       R"(\operatorname{Fold}\left[\mathrm{body}=a, \mathrm{bound\_index}=\text{i}, )"
       R"(\mathrm{index\_domain}=\left\{\mathrm{lower}=0, \mathrm{upper\_exclusive}=b\right\}, )"
       R"(\mathrm{initializer}=\left[1, \text{1}, null, true, \left\{\right\}\right]\right])"},
      {R"({"op":"Foo","args":3})", R"(\operatorname{Foo}\left[\mathrm{args}=3\right])"},
      {R"({"op":"Foo","args":[3],"x":{"op":""}})",
       R"(\operatorname{Foo}\left[\operatorname{unresolved}, \mathrm{x}=\left\{\mathrm{op}=\text{}\right\}\right])"},
      // The evaluated functions of one operand are written as their calls,
      // which the TeX reader reads back; any other shape by name.
      {R"({"op":"Sqrt","args":[)" A "]}", R"(\sqrt{a})"},
      {R"({"op":"Exp","args":[)" A "]}", R"(\exp(a))"},
      {R"({"op":"Log","args":[)" A "],\"line\":2}", R"(\log(a))"},
      {R"({"op":"Abs","args":[)" A "]}", R"(\operatorname{abs}(a))"},
      {R"({"op":"Ceil","args":[)" A "]}", R"(\operatorname{ceil}(a))"},
      {R"({"op":"Exp","args":[)" A "," B "]}", R"(\operatorname{Exp}\left[a, b\right])"},
      {R"({"op":"Sin","argument":)" A "}", R"(\operatorname{Sin}\left[?, \mathrm{argument}=a\right])"},
      {R"({"op":"Sqrt","args":[)" A R"(],"numeric_domain":"Real"})",
       R"(\operatorname{Sqrt}\left[a, \mathrm{numeric\_domain}=\text{Real}\right])"},
      {R"({"op":"Tanh","args":[]})", R"(\operatorname{Tanh}\left[\right])"},
      // IfThenElse is Select under another name.
      {R"({"op":"IfThenElse","condition":{"expression":)" A R"(},"then":)" B R"(,"else":)" C "}",
       R"(\begin{cases} b, & a \\ c, & \text{otherwise} \end{cases})"},
      {R"({"op":"IfThenElse","condition":)" A "}", R"(\begin{cases} ?, & a \\ ?, & \text{otherwise} \end{cases})"},
      // Infinities with their sign.
      {R"({"op":"Infinity","direction":"POSITIVE"})", R"(\infty)"},
      {R"({"op":"Infinity","direction":"NEGATIVE"})", R"(-\infty)"},
      {R"({"op":"Add","args":[)" A R"(,{"op":"Infinity","direction":"NEGATIVE"}]})", R"(a+\left(-\infty\right))"},
      {R"({"op":"Infinity"})", R"(\operatorname{Infinity}\left[\right])"},
  };
  expect_tex(std::begin(cases), std::end(cases));
  // The escaped rendering escapes the texts a value brings.
  EXPECT_EQ(to_escaped_tex(json::parse(R"({"op":"F#","k_1":"a}b","args":[)" A "]}")),
            R"(\operatorname{F\#}\left[a, \mathrm{k\_1}=\text{a\}b}\right])");
#undef ZERO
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
      {R"({"op":"BoundVariable","name":""})", R"(\operatorname{BoundVariable}\left[\mathrm{name}=\text{}\right])"},
      // A member holding what its notation cannot show is shown by name.
      {R"({"op":"FreeVariable","name":3})", R"(\operatorname{FreeVariable}\left[\mathrm{name}=3\right])"},
      {R"({"op":"BoundVariable"})", R"(\operatorname{BoundVariable}\left[\right])"},
      {R"({"op":"IndexedValue","name":"x","indices":[{"op":"BoundVariable","name":"i"},)" A "]}", R"(x_{\operatorname{BoundVariable}\left[\mathrm{name}=\text{i}\right],a})"},
      // A missing list of indices or operands shows as missing, apart from an
      // empty one.
      {R"({"op":"IndexedValue","name":"x"})", "x_{?}"},
      {R"({"op":"IndexedValue","name":"x","indices":[]})", "x_{}"},
      {R"({"op":"FunctionCall","name":"f","args":[]})", R"(\operatorname{f}())"},
      {R"({"op":"FunctionCall","name":"f"})", R"(\operatorname{f}(?))"},
      {R"({"op":"Modulo","args":[]})", "{}"},
      {R"({"op":"Modulo"})", "{?}"},
      {R"({"op":"IndexedValue","indices":"i"})", R"(\operatorname{IndexedValue}\left[\mathrm{indices}=\text{i}\right])"},
      {R"({"op":"FunctionCall","name":"sin","args":[)" A "]}", R"(\sin(a))"},
      {R"({"op":"FunctionCall","name":"foo","args":[)" A "," B "]}", R"(\operatorname{foo}(a,b))"},
      {R"({"op":"FunctionCall"})", R"(\operatorname{?}(?))"},
  };
  expect_tex(std::begin(cases), std::end(cases));
}

TEST(Render, InfixAndFixedArity) {
  const TexCase cases[] = {
      {R"({"op":"Add","args":[]})", R"(\operatorname{Add}\left[\right])"},
      {R"({"op":"Add"})", R"(\operatorname{Add}\left[?\right])"},
      {R"({"op":"Add","args":{"x":1}})", R"(\operatorname{Add}\left[\mathrm{args}=\left\{\mathrm{x}=1\right\}\right])"},
      {R"({"op":"Add","args":[)" A "]}", R"(\operatorname{Add}\left[a\right])"},
      {R"({"op":"Add","args":[)" A "," B "]}", "a+b"},
      {R"({"op":"Subtract","args":[{"op":"Add","args":[)" A "," B "]}," C "]}", "a+b-c"},
      {R"({"op":"Multiply","args":[)" A "," B "]}", "a\u00B7" "b"},
      // Another operand count than the form's own is written by name.
      {R"({"op":"Multiply","args":[)" A "," B "," C "]}", R"(\operatorname{Multiply}\left[a, b, c\right])"},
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
      {R"({"op":"Divide","args":[)" A "]}", R"(\operatorname{Divide}\left[a\right])"},
      {R"({"op":"Divide","args":[)" A "," B "," C "]}", R"(\operatorname{Divide}\left[a, b, c\right])"},
      {R"({"op":"Negate"})", R"(\operatorname{Negate}\left[?\right])"},
      {R"({"op":"Negate","args":[)" A "]}", "-a"},
      {R"({"op":"LogicalNot","args":[)" A "]}", R"(\neg(a))"},
      {R"({"op":"LogicalNot","args":"a"})", R"(\operatorname{LogicalNot}\left[\mathrm{args}=\text{a}\right])"},
      {R"({"op":"BitNot","args":[)" A "]}", R"(\operatorname{bitnot}\left[a\right])"},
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
      {POWER_OF(R"({"op":"FiniteSum","bound_index":"i","body":)" A "}"), R"(\left(\sum_{i=?}^{?} a\right)^2)"},
      {POWER_OF(R"({"op":"Integral","variable":"t","lower":0,"upper":1,"integrand":)" A "}"),
       R"(\left(\int_{\operatorname{unresolved}}^{\operatorname{unresolved}} a\,dt\right)^2)"},
      {POWER_OF(R"({"op":"Predicate","expression":{"op":"Add","args":[)" A "," B "]}}"), R"(\operatorname{Predicate}\left[\mathrm{expression}=a+b\right]^2)"},
      // A power as the base: (a^b)^2, not a^b^2.
      {POWER_OF(R"({"op":"Power","args":[)" A "," B "]}"), R"(\left(a^b\right)^2)"},
      // With more operands the powers are taken from the left.
      {R"({"op":"Power","args":[{"op":"Negate","args":[)" A R"(]},{"op":"Constant","value":-3},)" B "]}",
       R"(\operatorname{Power}\left[-a, -3, b\right])"},
      // Bases closed in themselves keep their form; exponents are braced
      // unless they are one character.
      {POWER_OF(A), "a^2"},
      {POWER_OF(R"({"op":"Constant","value":2.5})"), "2.5^2"},
      {POWER_OF(R"({"op":"Constant","value":"-c"})"), R"(\text{-c}^2)"},
      {POWER_OF(R"({"op":"FunctionCall","name":"sin","args":[)" A "]}"), R"(\sin(a)^2)"},
      {POWER_OF(R"({"op":"Minimum","args":[)" A "," B "]}"), R"(\operatorname{Minimum}\left[a, b\right]^2)"},
      {POWER_OF(R"({"op":"Predicate","expression":)" A "}"), R"(\operatorname{Predicate}\left[\mathrm{expression}=a\right]^2)"},
      {R"({"op":"Power","args":[)" A R"(,{"op":"Negate","args":[)" B "]}]}", "a^{-b}"},
      {R"({"op":"Power","args":[{"op":"Negate","args":[)" A "]}]}", R"(\operatorname{Power}\left[-a\right])"},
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
       R"(\operatorname{BitFieldExtract}_{8}\left[a, 0, 4\right])"},
      {R"({"op":"BitFieldInsert","bit_representation":{"width":"32"},"args":[)" A "]}",
       R"(\operatorname{BitFieldInsert}_{"32"}\left[a\right])"},
      {R"({"op":"RotateLeft","bit_representation":{"width":16},"args":[)" A "," B "]}",
       R"(\operatorname{RotateLeft}_{16}\left[a, b\right])"},
      {R"({"op":"RotateRight","bit_representation":{"bits":16},"args":[)" A "]}", R"(\operatorname{RotateRight}\left[a\right])"},
      {R"({"op":"RotateRight","bit_representation":16,"args":[)" A "]}", R"(\operatorname{RotateRight}\left[a\right])"},
      // No width for operations outside the Bit and Rotate names.
      {R"({"op":"EncodeBits","bit_representation":{"width":8},"args":[)" A "]}", R"(\operatorname{EncodeBits}\left[a\right])"},
      {R"({"op":"PopCount","bit_representation":{"width":8},"value":)" B "}", R"(\operatorname{PopCount}\left[b\right])"},
      {R"({"op":"PopCount","value":)" B "}", R"(\operatorname{PopCount}\left[b\right])"},
      {R"({"op":"Indicator","value":null})", R"(\operatorname{Indicator}\left[\operatorname{unresolved}\right])"},
      {R"({"op":"Clamp","args":[)" A "," B "," C "]}", R"(\operatorname{Clamp}\left[a, b, c\right])"},
      {R"({"op":"Minimum","args":"x","value":)" A "}", R"(\operatorname{Minimum}\left[\mathrm{args}=\text{x}, \mathrm{value}=a\right])"},
      {R"({"op":"Maximum"})", R"(\operatorname{Maximum}\left[?\right])"},
      {R"({"op":"DivMod","args":[]})", R"(\operatorname{DivMod}\left[\right])"},
      {R"({"op":"Conjugate","args":[)" A "]}", R"(\operatorname{Conjugate}\left[a\right])"},
      {R"({"op":"Magnitude","args":[)" A "]}", R"(\operatorname{Magnitude}\left[a\right])"},
      {R"({"op":"RealPart","args":[)" A "]}", R"(\operatorname{RealPart}\left[a\right])"},
      {R"({"op":"ImagPart","args":[)" A "]}", R"(\operatorname{ImagPart}\left[a\right])"},
      {R"({"op":"Argument","args":[)" A "]}", R"(\operatorname{Argument}\left[a\right])"},
      {R"({"op":"Quotient","args":[)" A "," B "]}", R"(\operatorname{Quotient}\left[a, b\right])"},
      {R"({"op":"DecodeBits","args":[)" A "]}", R"(\operatorname{DecodeBits}\left[a\right])"},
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
       R"(\begin{cases} ?, & \left\{\mathrm{kind}=\text{x}\right\} \\ ?, & \text{otherwise} \end{cases})"},
      {R"({"op":"Select"})", R"(\begin{cases} ?, & ? \\ ?, & \text{otherwise} \end{cases})"},
      // A condition wrapped in a Predicate with its codomain shows the node it
      // wraps; any other node holding an "expression" shows itself.
      {R"({"op":"Select","condition":{"op":"Predicate","codomain":"Boolean","expression":)" A R"(},"then":)" B
       R"(,"else":)" C "}",
       R"(\begin{cases} b, & a \\ c, & \text{otherwise} \end{cases})"},
      {R"({"op":"Select","condition":{"op":"LogicalNot","expression":)" A R"(},"then":)" B R"(,"else":)" C "}",
       R"(\begin{cases} b, & \operatorname{LogicalNot}\left[?, \mathrm{expression}=a\right] \\ c, & )"
       R"(\text{otherwise} \end{cases})"},
      {R"({"op":"Piecewise","cases":[{"expression":)" A R"(,"predicate":{"expression":)" B R"(,"weight":2}}]})",
       R"(\begin{cases} a, & \left\{\mathrm{expression}=b, \mathrm{weight}=2\right\} \end{cases})"},
      {R"({"op":"Piecewise","cases":[{"expression":)" A R"(,"predicate":)" B R"(},{"expression":)" B
       R"(,"predicate":{"expression":)" C R"(}}],"otherwise":)" C "}",
       R"(\begin{cases} a, & b \\ b, & c \\ c, & \text{otherwise} \end{cases})"},
      {R"({"op":"Piecewise","cases":[{"predicate":)" B R"(},{"expression":)" A R"(}]})",
       R"(\begin{cases} ?, & b \\ a, & ? \end{cases})"},
      // A row or a list of rows that a cases block cannot show is shown by name.
      {R"({"op":"Piecewise","cases":[{"predicate":)" B R"(},{"expression":)" A R"(},7]})",
       R"(\operatorname{Piecewise}\left[\mathrm{cases}=\left[\left\{\mathrm{predicate}=b\right\}, )"
       R"(\left\{\mathrm{expression}=a\right\}, 7\right]\right])"},
      {R"({"op":"Piecewise","otherwise":)" A "}", R"(\begin{cases} a, & \text{otherwise} \end{cases})"},
      {R"({"op":"Piecewise"})", R"(\begin{cases}  \end{cases})"},
      {R"({"op":"Piecewise","cases":{}})", R"(\operatorname{Piecewise}\left[\mathrm{cases}=\left\{\right\}\right])"},
      {R"({"op":"Predicate","expression":)" A "}", R"(\operatorname{Predicate}\left[\mathrm{expression}=a\right])"},
      {R"({"op":"Predicate"})", R"(\operatorname{Predicate}\left[\right])"},
  };
  expect_tex(std::begin(cases), std::end(cases));
}

TEST(Render, Binders) {
  const TexCase cases[] = {
      {R"({"op":"FiniteSum"})", R"(\sum_{?=?}^{?} ?)"},
      {R"({"op":"FiniteSum","bound_index":"k","index_domain":{"lower":{"op":"Constant","value":1},)"
       R"("upper_exclusive":)" B R"(},"body":{"op":"BoundVariable","name":"k"}})",
       R"(\sum_{k=1}^{b-1} k)"},
      // As the TeX parser builds \sum_{i=0}^{n} x_{i}.
      {R"({"op":"FiniteSum","bound_index":"i","index_domain":{"lower":{"op":"Constant","value":0.0},)"
       R"("upper_exclusive":{"op":"Add","args":[{"op":"FreeVariable","name":"n"},{"op":"Constant","value":1.0}]}},)"
       R"("body":{"op":"IndexedValue","name":"x","indices":[{"op":"BoundVariable","name":"i"}]}})",
       R"(\sum_{i=0.0}^{n+1.0-1} x_{i})"},
      // An index that is no name binds nothing: the sum is written by name.
      {R"({"op":"FiniteSum","bound_index":5,"index_domain":{"upper_exclusive":null}})",
       R"(\operatorname{FiniteSum}\left[\mathrm{bound\_index}=5, \mathrm{index\_domain}=\left\{\mathrm{upper\_exclusive}=null\right\}\right])"},
      {R"({"op":"FiniteSum","index_domain":7,"body":)" A "}", R"(\sum_{\substack{?=? \\ \mathrm{index\_domain}=7}} a)"},
      // An infinite series reads its lower bound from the node itself.
      {R"({"op":"InfiniteSeries","bound_index":"n","lower":{"op":"Constant","value":1.0},"body":)" A
       R"(,"convergence_status":"UNRESOLVED"})",
       R"(\sum_{n=1.0}^{\infty} a)"},
      {R"({"op":"InfiniteSeries"})", R"(\sum_{?=?}^{\infty} ?)"},
      // An index domain, which an infinite series' notation does not show.
      {R"({"op":"InfiniteSeries","index_domain":{"lower":)" A "}}",
       R"(\operatorname{InfiniteSeries}\left[\mathrm{index\_domain}=\left\{\mathrm{lower}=a\right\}\right])"},
      {R"({"op":"Integral","variable":"t","lower":{"op":"Constant","value":0},"upper":)" B R"(,"integrand":)" A "}",
       R"(\int_{0}^{b} a\,dt)"},
      {R"({"op":"Integral"})", R"(\int_{?}^{?} ?\,d?)"},
      {R"({"op":"Limit","variable":"h","target":{"op":"Constant","value":0},"body":)" A "}", R"(\lim_{h\to0} a)"},
      // As the TeX parser writes it, the variable under "bound_variable".
      {R"({"op":"Limit","bound_variable":"n","target":{"op":"Infinity","direction":"POSITIVE"},)"
       R"("direction":"TWO_SIDED","body":)" A "}",
       R"(\lim_{n\to\infty} a)"},
      // A one-sided limit raises its side on the target.
      {R"({"op":"Limit","bound_variable":"y","target":)" B R"(,"direction":"POSITIVE","body":)" A "}",
       R"(\lim_{y\to b^{+}} a)"},
      {R"({"op":"Limit","bound_variable":"y","target":{"op":"Add","args":[)" B "," C R"(]},"direction":"NEGATIVE","body":)" A "}",
       R"(\lim_{y\to\left(b+c\right)^{-}} a)"},
      {R"({"op":"Limit","bound_variable":"n","target":{"op":"Infinity","direction":"NEGATIVE"},"direction":"FROM_LEFT","body":)" A "}",
       R"(\lim_{n\to\left(-\infty\right)^{\mathrm{FROM\_LEFT}}} a)"},
      {R"({"op":"Limit","direction":7})", R"(\lim_{?\to?^{7}} ?)"},
      // The binders the TeX reader reads, in its notation.
      {R"({"op":"FiniteProduct","bound_index":"k","index_domain":{"lower":{"op":"Constant","value":1.0},)"
       R"("upper_exclusive":)" B R"(},"body":{"op":"BoundVariable","name":"k"}})",
       R"(\prod_{k=1.0}^{b-1} k)"},
      {R"({"op":"FiniteProduct","bound_index":"k","body":)" A "}", R"(\prod_{k=?}^{?} a)"},
      {R"({"op":"InfiniteProduct","bound_index":"k","lower":)" B R"(,"body":)" A R"(,"convergence_status":"UNRESOLVED"})",
       R"(\prod_{k=b}^{\infty} a)"},
      {R"({"op":"InfiniteProduct"})", R"(\prod_{?=?}^{\infty} ?)"},
      {R"({"op":"DefiniteIntegral","bound_variable":"t","lower":)" B R"(,"upper":)" C R"(,"body":)" A "}",
       R"(\int_{b}^{c} a\,dt)"},
      {R"({"op":"Derivative","bound_variable":"x","order":1,"body":)" A "}", R"(\frac{d}{dx} a)"},
      {R"({"op":"Derivative","variable":"t","body":)" A "}", R"(\frac{d}{dt} a)"},
      // Only first derivatives have the reader's notation.
      {R"({"op":"Derivative","bound_variable":"x","order":2,"body":)" A "}",
       R"(\operatorname{Derivative}\left[\mathrm{body}=a, \mathrm{bound\_variable}=\text{x}, \mathrm{order}=2\right])"},
      // A body that runs on is set apart from what follows.
      {R"({"op":"Add","args":[{"op":"Derivative","bound_variable":"x","order":1,"body":)" A "}," B "]}",
       R"(\left(\frac{d}{dx} a\right)+b)"},
      {R"({"op":"Multiply","args":[)" B R"(,{"op":"FiniteProduct","bound_index":"k","body":)" A "}]}",
       "b\u00B7" R"(\left(\prod_{k=?}^{?} a\right))"},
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
      {R"({"op":"IndexedValue","name":"x_1","indices":[{"op":"BoundVariable","name":"%"}]})", R"(x\_1_{\operatorname{BoundVariable}\left[\mathrm{name}=\text{\%}\right]})"},
      {R"({"op":"FiniteSum","bound_index":"$","body":)" A "}", R"(\sum_{\$=?}^{?} a)"},
      {R"({"op":"Integral","variable":"#","lower":1,"upper":2,"integrand":)" A "}",
       R"(\int_{\operatorname{unresolved}}^{\operatorname{unresolved}} a\,d\#)"},
      {R"({"op":"Limit","variable":"}","target":1,"body":)" A "}", R"(\lim_{\}\to\operatorname{unresolved}} a)"},
      // A call is a command only for the evaluated functions that are TeX
      // operators; every other name stays inside \operatorname.
      {R"({"op":"FunctionCall","name":"input","args":[)" A "]}", R"(\operatorname{input}(a))"},
      {R"({"op":"FunctionCall","name":"write","args":[]})", R"(\operatorname{write}())"},
      {R"({"op":"FunctionCall","name":"f","args":[)" A "]}", R"(\operatorname{f}(a))"},
      {R"({"op":"FunctionCall","args":[)" A "]}", R"(\operatorname{?}(a))"},
      {R"({"op":"FunctionCall","name":"sqrt","args":[)" A "]}", R"(\sqrt{a})"},
      {R"({"op":"FunctionCall","name":"sqrt","args":[)" A "," B "]}", R"(\operatorname{sqrt}(a,b))"},
      {R"({"op":"FunctionCall","name":"arctan","args":[)" A "]}", R"(\operatorname{arctan}(a))"},
      // Unknown operation names and JSON inside the formula are escaped too.
      {R"({"op":"}\\def\\x{1}"})", R"(\operatorname{\}\textbackslash{}def\textbackslash{}x\{1\}}\left[\right])"},
      {R"({"op":"F","\\def\\x{":"}\\x"})",
       R"(\operatorname{F}\left[\mathrm{\backslash def\backslash x\lbrace }=\text{\}\textbackslash{}x}\right])"},
      {R"({"op":"Constant","value":{"\\x":[1]}})", R"(\{"\textbackslash{}\textbackslash{}x":{[}1{]}\})"},
      {R"({"op":"RotateLeft","bit_representation":{"width":"\\x"},"args":[]})",
       R"(\operatorname{RotateLeft}_{"\textbackslash{}\textbackslash{}x"}\left[\right])"},
  };
  for (const TexCase& c : hostile) {
    EXPECT_EQ(to_escaped_tex(json::parse(c.ir)), c.tex) << c.ir;
  }
  // The plain rendering writes a call alike: no name becomes a command.
  EXPECT_EQ(to_tex(json::parse(R"({"op":"FunctionCall","name":"input","args":[)" A "]}")), R"(\operatorname{input}(a))");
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

// IR text of a constant and of an operation node, for the random generators.
std::string constant(const std::string& value) { return R"({"op":"Constant","value":)" + value + "}"; }

std::string node(const std::string& op, const std::vector<std::string>& args) {
  std::string text = R"({"op":")" + op + R"(","args":[)";
  for (std::size_t i = 0; i < args.size(); ++i) text += (i > 0 ? "," : "") + args[i];
  return text + "]}";
}

// Random IR of the operations the evaluator and the TeX reader share, with
// some they do not: negative and signed-zero constants, integer and
// fractional exponents, products, and named operations, negative and
// non-constant exponents, whose TeX the reader refuses.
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


  std::string leaf() {
    static const char* const kConstants[] = {"0", "1", "2", "-1", "-2", "0.5", "-1.5", "2.5", "-0.0", "1e-7", "-3.0"};
    static const char* const kNames[] = {"x", "y", "z"};
    if (below(2) == 0) return constant(kConstants[below(11)]);
    return R"({"op":"FreeVariable","name":")" + std::string(kNames[below(3)]) + R"("})";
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
  // Both roads are taken often (Sqrt of one operand is written \sqrt{...},
  // which reads back).
  EXPECT_GT(read, 100);
  EXPECT_GT(refused, 50);
}

// ---- What the page shows reads back as the formula --------------------------

// The TeX as a typeset page groups it: braces that only group are dropped,
// since the page does not show them; the braces around the arguments of
// \frac, \sqrt, \mathrm, \operatorname and \text and around a superscript
// stay, since the page shows what they hold as one piece (a fraction's
// parts, a radicand, a name, a raised exponent).
std::string without_grouping_braces(const std::string& tex) {
  struct Group {
    bool kept;
    int arguments_after;  // braced arguments still due once it closes
  };
  std::string out;
  std::vector<Group> open;
  int arguments_due = 0;
  for (std::size_t i = 0; i < tex.size(); ++i) {
    const char c = tex[i];
    if (c == '\\') {
      std::size_t end = i + 1;
      while (end < tex.size() && std::isalpha(static_cast<unsigned char>(tex[end]))) ++end;
      if (end == i + 1 && end < tex.size()) ++end;  // a control symbol
      const std::string name = tex.substr(i + 1, end - i - 1);
      arguments_due = name == "frac" ? 2 : (name == "sqrt" || name == "mathrm" || name == "operatorname" || name == "text") ? 1 : 0;
      out += tex.substr(i, end - i);
      i = end - 1;
    } else if (c == '^') {
      arguments_due = 1;
      out += c;
    } else if (c == '{') {
      const bool kept = arguments_due > 0;
      open.push_back({kept, kept ? arguments_due - 1 : 0});
      arguments_due = 0;
      if (kept) out += c;
    } else if (c == '}') {
      const Group group = open.empty() ? Group{true, 0} : open.back();
      if (!open.empty()) open.pop_back();
      arguments_due = group.arguments_after;
      if (group.kept) out += c;
    } else {
      if (c != ' ') arguments_due = 0;  // an argument of one character
      out += c;
    }
  }
  return out;
}

// The names a value holds in its FreeVariable nodes, in order of appearance.
void free_names(const json::Value& value, std::vector<std::string>& names) {
  if (const json::Array* array = value.if_array()) {
    for (const json::Value& element : *array) free_names(element, names);
    return;
  }
  const json::Object* object = value.if_object();
  if (object == nullptr) return;
  const json::Value* op = object->find("op");
  const json::Value* name = object->find("name");
  if (op && op->is_string() && op->as_string() == "FreeVariable" && name && name->is_string()) {
    names.push_back(name->as_string());
  }
  for (const json::Member& member : *object) free_names(member.value, names);
}

// RENDER_TEX's TeX of an expression, or the error text after "error: ".
std::string rendered_or_error(const std::string& ir) {
  const testing::KernelOutcome outcome =
      testing::run_kernel(testing::kernel_request("B", "RENDER_TEX", R"("expression":)" + ir).c_str());
  if (outcome.response.empty()) return "error: " + outcome.error;
  return json::parse(outcome.response).get("result")->get("tex")->as_string();
}

// The IR that qz_formula_from_tex reads from a TeX text, as compact JSON, or
// the error text after "error: ".
std::string read_from_tex(QZ_Context* context, const std::string& tex) {
  Formula formula(qz_formula_from_tex(context, tex.c_str()));
  if (!formula) return "error: " + testing::last_error(context);
  Result result(qz_verify_pair(context, formula.get(), formula.get()));
  SemanticObject side(qz_result_theory(result.get()));
  return json::to_compact(*json::parse(take(qz_semantic_object_to_json(side.get()))).get("ir"));
}

// The groupings and names a page must show, each written so that it reads
// back, through qz_formula_from_tex, as the formula it renders.
TEST(RenderTex, GroupingAndNamesReadBackAsTheFormula) {
  struct Row {
    std::string ir;
    std::string tex;
    std::string read_back;  // the IR the TeX reader builds, compact
  };
  const auto var = [](const std::string& name) { return R"({"op":"FreeVariable","name":")" + name + R"("})"; };
  const auto num = [](const std::string& value) { return R"({"op":"Constant","value":)" + value + "}"; };
  const auto node = [](const std::string& op, const std::string& a, const std::string& b = "") {
    return R"({"op":")" + op + R"(","args":[)" + a + (b.empty() ? "" : "," + b) + "]}";
  };
  // The reader's forms: members in ascending order, numbers as doubles.
  const auto rvar = [](const std::string& name) { return R"({"name":")" + name + R"(","op":"FreeVariable"})"; };
  const auto rnum = [](const std::string& value) { return R"({"op":"Constant","value":)" + value + "}"; };
  // A decimal that no double holds reads back as the same double with the
  // text it was written as.
  const auto rdecimal = [](const std::string& value) {
    return R"({"literal_text":")" + value + R"(","op":"Constant","value":)" + value + "}";
  };
  const auto rnode = [](const std::string& op, const std::string& a, const std::string& b = "") {
    return R"({"args":[)" + a + (b.empty() ? "" : "," + b) + R"(],"op":")" + op + R"("})";
  };
  const auto rcall = [](const std::string& name, const std::string& a) {
    return R"({"args":[)" + a + R"(],"name":")" + name + R"(","op":"FunctionCall"})";
  };
  const std::string a = var("a"), b = var("b"), c = var("c"), d = var("d"), x = var("x");
  const std::string ra = rvar("a"), rb = rvar("b"), rc = rvar("c"), rd = rvar("d"), rx = rvar("x");
  const std::string dot = "\xC2\xB7";
  const Row rows[] = {
      // Negate(a + b): -{a+b} showed -a+b.
      {node("Negate", node("Add", a, b)), R"(-\left(a+b\right))", rnode("Negate", rnode("Add", ra, rb))},
      // a - (b - c): {a-{b-c}} showed a-b-c.
      {node("Subtract", a, node("Subtract", b, c)), R"(a-\left(b-c\right))",
       rnode("Subtract", ra, rnode("Subtract", rb, rc))},
      {node("Subtract", node("Subtract", a, b), c), "a-b-c", rnode("Subtract", rnode("Subtract", ra, rb), rc)},
      {node("Add", a, node("Add", b, c)), R"(a+\left(b+c\right))", rnode("Add", ra, rnode("Add", rb, rc))},
      // (a + b)·c: {{a+b}\,c} showed a+bc and did not read.
      {node("Multiply", node("Add", a, b), c), R"(\left(a+b\right))" + dot + "c",
       rnode("Multiply", rnode("Add", ra, rb), rc)},
      {node("Multiply", a, node("Multiply", b, c)), "a" + dot + R"(\left(b)" + dot + R"(c\right))",
       rnode("Multiply", ra, rnode("Multiply", rb, rc))},
      {node("Multiply", node("Negate", a), b), "-a" + dot + "b", rnode("Multiply", rnode("Negate", ra), rb)},
      {node("Negate", node("Multiply", a, b)), R"(-\left(a)" + dot + R"(b\right))",
       rnode("Negate", rnode("Multiply", ra, rb))},
      {node("Add", a, node("Negate", b)), R"(a+\left(-b\right))", rnode("Add", ra, rnode("Negate", rb))},
      {node("Multiply", a, num("-2")), "a" + dot + R"(\left(-2\right))", rnode("Multiply", ra, rnode("Negate", rnum("2.0")))},
      {node("Subtract", a, num("1e-7")), R"(a-\left(1e-7\right))", rnode("Subtract", ra, rdecimal("1e-7"))},
      {node("Negate", node("Negate", a)), R"(-\left(-a\right))", rnode("Negate", rnode("Negate", ra))},
      // x^10: {x^10} showed x¹0 and did not read.
      {node("Power", x, num("10")), "x^{10}", rnode("Power", rx, rnum("10.0"))},
      {node("Power", x, num("0.5")), "x^{0.5}", rnode("Power", rx, rnum("0.5"))},
      {node("Power", x, num("2")), "x^2", rnode("Power", rx, rnum("2.0"))},
      // (x^2)^3: {{x^2}^3} showed x^2^3.
      {node("Power", node("Power", x, num("2")), num("3")), R"(\left(x^2\right)^3)",
       rnode("Power", rnode("Power", rx, rnum("2.0")), rnum("3.0"))},
      {node("Power", node("Add", a, b), num("2")), R"(\left(a+b\right)^2)", rnode("Power", rnode("Add", ra, rb), rnum("2.0"))},
      {node("Power", node("Negate", x), num("2")), R"(\left(-x\right)^2)", rnode("Power", rnode("Negate", rx), rnum("2.0"))},
      {node("Negate", node("Power", x, num("2"))), "-x^2", rnode("Negate", rnode("Power", rx, rnum("2.0")))},
      {node("Power", node("Divide", a, b), num("2")), R"(\left(\frac{a}{b}\right)^2)",
       rnode("Power", rnode("Divide", ra, rb), rnum("2.0"))},
      // A fraction d over d·x, not a derivative.
      {node("Divide", d, node("Multiply", d, x)), R"(\frac{d}{ d)" + dot + "x}",
       rnode("Divide", rd, rnode("Multiply", rd, rx))},
      // Names read back as the same names: pi is not the constant, x-y no
      // difference, 2 no number.
      {var("pi"), R"(\mathrm{pi})", rvar("pi")},
      {var("x-y"), R"(\mathrm{x-y})", rvar("x-y")},
      {var("2"), R"(\mathrm{2})", rvar("2")},
      {var("x_1"), R"(\mathrm{x\_1})", rvar("x_1")},
      {var("a b"), R"(\mathrm{a\ b})", rvar("a b")},
      {var(R"(\\alpha)"), R"(\mathrm{\backslash alpha})", rvar(R"(\\alpha)")},
      {node("Power", var("pi"), num("2")), R"(\mathrm{pi}^2)", rnode("Power", rvar("pi"), rnum("2.0"))},
      {num(R"("pi")"), R"(\pi)", rnum(R"("pi")")},
      // The evaluated functions read back as calls.
      {R"({"op":"FunctionCall","name":"sqrt","args":[)" + node("Add", a, b) + "]}", R"(\sqrt{a+b})",
       rcall("sqrt", rnode("Add", ra, rb))},
      {R"({"op":"FunctionCall","name":"floor","args":[)" + x + "]}", R"(\operatorname{floor}(x))", rcall("floor", rx)},
      {R"({"op":"FunctionCall","name":"abs","args":[)" + x + "]}", R"(\operatorname{abs}(x))", rcall("abs", rx)},
      {node("Power", R"({"op":"FunctionCall","name":"sin","args":[)" + x + "]}", num("2")), R"(\sin(x)^2)",
       rnode("Power", rcall("sin", rx), rnum("2.0"))},
  };
  Context context(qz_context_create());
  for (const Row& row : rows) {
    const std::string tex = rendered_or_error(row.ir);
    EXPECT_EQ(tex, row.tex) << row.ir;
    EXPECT_EQ(read_from_tex(context.get(), tex), row.read_back) << row.ir << " as " << tex;
    EXPECT_EQ(read_from_tex(context.get(), without_grouping_braces(tex)), row.read_back) << row.ir << " as " << tex;
  }
}

// RENDER_TEX refuses a name that no TeX reads back as itself; every other
// rendering writes it in \mathrm with its characters escaped and each control
// character shown by its code, which the TeX reader refuses.
TEST(RenderTex, ANameThatCannotReadBackIsRefusedOnlyByRenderTex) {
  const std::string refusal =
      "error: " + testing::refused("UNRENDERABLE_NAME: a name must be non-empty and free of control characters to read back");
  struct Row {
    std::string name;  // as JSON string content
    std::string tex;
  };
  const Row rows[] = {
      {"", R"(\mathrm{})"},
      {R"(a\tb)", R"(\mathrm{a\mathtt{\backslash u0009}b})"},
      {R"(\u007f)", R"(\mathrm{\mathtt{\backslash u007f}})"},
      {R"(\u0085x)", R"(\mathrm{\mathtt{\backslash u0085}x})"},
  };
  Context context(qz_context_create());
  for (const Row& row : rows) {
    const std::string ir = R"({"op":"Add","args":[{"op":"FreeVariable","name":")" + row.name +
                           R"("},{"op":"FreeVariable","name":"b"}]})";
    EXPECT_EQ(rendered_or_error(ir), refusal) << ir;
    Formula formula(qz_formula_from_json(context.get(), ir.c_str()));
    ASSERT_TRUE(formula) << ir;
    Result result(qz_verify_pair(context.get(), formula.get(), formula.get()));
    const std::string tex = row.tex + "+b";
    EXPECT_NE(take(qz_result_to_tex(result.get())).find("\n" + tex + "\n"), std::string::npos) << ir;
    SemanticObject side(qz_result_implementation(result.get()));
    EXPECT_EQ(take(qz_semantic_object_to_tex(side.get())), tex) << ir;
    Function function(qz_result_theory_function(result.get()));
    EXPECT_EQ(take(qz_function_to_tex(function.get())), tex) << ir;
    const json::Value answer = json::parse(take(qz_result_to_json(result.get())));
    EXPECT_EQ(answer.get("tex")->as_string(), tex) << ir;
    EXPECT_EQ(read_from_tex(context.get(), tex), "error: " + testing::refused("invalid name")) << tex;
  }
}

// Random IR of the operations the TeX reader reads, with names a reader
// would take for something else: negations, nested differences and
// quotients, products of sums, multi-digit, fractional and exponent-form
// exponents, powers of powers, the evaluated functions, and names such as
// "pi", "x-y", "2" and "d".
class ReadableIr {
 public:
  explicit ReadableIr(std::uint64_t seed) : random_(seed) {}

  static const std::vector<std::string>& names() {
    static const std::vector<std::string> kNames = {
        "x", "y", "d", "e", "pi", "x-y", "2", "a_1", "a b", R"(\\alpha)", "{z}", "100%", "^~", "\xCE\xB8", "sin",
    };
    return kNames;
  }

  std::string expression(int depth) {
    if (depth == 0 || below(5) == 0) return leaf();
    switch (below(9)) {
      case 0: return node("Add", {expression(depth - 1), expression(depth - 1)});
      case 1: return node("Subtract", {expression(depth - 1), expression(depth - 1)});
      case 2: return node("Multiply", {expression(depth - 1), expression(depth - 1)});
      case 3: return node("Divide", {expression(depth - 1), expression(depth - 1)});
      case 4: return node("Negate", {expression(depth - 1)});
      case 5: {
        static const char* const kFunctions[] = {"sin", "cos", "tan", "exp", "log", "sqrt",
                                                 "abs", "sinh", "cosh", "tanh", "floor", "ceil"};
        return R"({"op":"FunctionCall","name":")" + std::string(kFunctions[below(12)]) + R"(","args":[)" +
               expression(depth - 1) + "]}";
      }
      default: {
        static const char* const kExponents[] = {"0", "1", "2", "3", "10", "12", "2.0", "0.5", "1.5", "1e-7"};
        return node("Power", {expression(depth - 1), constant(kExponents[below(10)])});
      }
    }
  }

 private:
  std::size_t below(std::size_t n) { return random_() % n; }


  std::string leaf() {
    static const char* const kConstants[] = {"0",    "1",    "2",       "10",   "123", "-1",
                                             "-2.5", "0.5",  "-0.0",    "1e-7", "-1.5e-7", "2.5e10",
                                             "3.0",  "0.1",  R"("pi")"};
    if (below(3) == 0) return constant(kConstants[below(15)]);
    return R"({"op":"FreeVariable","name":")" + names()[below(names().size())] + R"("})";
  }

  std::mt19937_64 random_;
};

// Every rendering of the operations the TeX reader reads reads back through
// qz_formula_from_tex, and so does the same TeX read as a page shows it,
// with its grouping braces dropped: each with the original's names and its
// value at every point tried. Every TeX the library writes of the formula is
// that same text.
TEST(RenderTex, EveryRenderingOfTheReadOperationsReadsBackAsItsValue) {
  const auto point = [](const std::vector<double>& values) {
    std::string text = "{";
    for (std::size_t i = 0; i < ReadableIr::names().size(); ++i) {
      if (i > 0) text += ",";
      text += "\"" + ReadableIr::names()[i] + "\":" + json::to_compact(json::Value(values[i % values.size()]));
    }
    return text + "}";
  };
  const std::vector<std::string> points = {
      point({0.75, -1.25, 1.5, 2.0, 0.5, -0.375, 2.5}),
      point({-2.5, 0.625, 3.0, -0.5, 1.75, 0.125}),
  };
  // The page's reading drops the braces that only group.
  EXPECT_EQ(without_grouping_braces(R"(-{a+b})"), "-a+b");
  EXPECT_EQ(without_grouping_braces(R"({{x^{10}}^3}\,{a-{b-c}})"), R"(x^{10}^3\,a-b-c)");
  EXPECT_EQ(without_grouping_braces(R"(\frac{{a}}{\sqrt{{b}}}^{\mathrm{x\_1}})"), R"(\frac{a}{\sqrt{b}}^{\mathrm{x\_1}})");

  ReadableIr random(71);
  Context context(qz_context_create());
  int numeric = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const std::string ir = random.expression(4);
    const std::string tex = rendered_or_error(ir);
    std::vector<std::string> names;
    free_names(json::parse(ir), names);
    Formula original(qz_formula_from_json(context.get(), ir.c_str()));
    ASSERT_TRUE(original) << ir;

    Result own(qz_verify_pair(context.get(), original.get(), original.get()));
    EXPECT_EQ(json::parse(take(qz_result_to_json(own.get()))).get("tex")->as_string(), tex) << ir;
    EXPECT_NE(take(qz_result_to_tex(own.get())).find("\n" + tex + "\n"), std::string::npos) << ir;

    for (const std::string& text : {tex, without_grouping_braces(tex)}) {
      Formula formula(qz_formula_from_tex(context.get(), text.c_str()));
      ASSERT_TRUE(formula) << ir << " as " << text << ": " << testing::last_error(context.get());
      const ReadBack back = read_back(context.get(), original.get(), formula.get());
      EXPECT_NE(back.status, QZ_STATUS_DIVERGED) << ir << " as " << text << " read back as " << back.ir;
      std::vector<std::string> back_names;
      free_names(json::parse(back.ir), back_names);
      EXPECT_EQ(back_names, names) << ir << " as " << text << " read back as " << back.ir;
      for (const std::string& at : points) {
        const std::string value = value_at(context.get(), ir, at);
        EXPECT_EQ(value_at(context.get(), back.ir, at), value)
            << ir << " as " << text << " read back as " << back.ir << " at " << at;
        if (value != "failed" && value != "null") ++numeric;
      }
    }
  }
  // Most formulas have a value to compare.
  EXPECT_GT(numeric, 600);
}


// A Constant that keeps its literal's text is written as that text, grouped
// where its sign or exponent needs it, on every road: RENDER_TEX, the
// result's "tex", the certificate, the semantic object's and the function's
// TeX. The rendering reads back as the literal written, so it is exactly
// equal to its source and, like its source, not to the double beside it.
TEST(RenderTex, ALiteralIsWrittenAsItsText) {
  struct Row {
    std::string source;  // TeX after "tex:", or JSON IR
    std::string tex;
    bool reads_back_as_written;  // the same IR, so exactly equal to its source
  };
  const std::string dot = "\xC2\xB7";
  const Row rows[] = {
      {"tex:x+1.0000000000000000000001", "x+1.0000000000000000000001", true},
      {"tex:18446744073709551617", "18446744073709551617", true},
      {"tex:99999999999999999999999999999", "99999999999999999999999999999", true},
      {"tex:3.141592653589793238", "3.141592653589793238", true},
      {"tex:x - 1.00000000000000000001e-7", R"(x-\left(1.00000000000000000001e-7\right))", true},
      {"tex:2^{3.0000000000000000001}", "2.0^{3.0000000000000000001}", true},
      {R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":18446744073709551617}]})",
       "x+18446744073709551617", true},
      // The sign is the reader's negation: the same number, another node.
      {R"({"op":"Multiply","args":[{"op":"FreeVariable","name":"a"},{"op":"Constant","value":-9223372036854775809}]})",
       "a" + dot + R"(\left(-9223372036854775809\right))", false},
      {R"({"op":"Constant","value":0.1,"literal_text":"+0.1"})", "0.1", false},
  };
  Context context(qz_context_create());
  for (const Row& row : rows) {
    const bool tex_source = row.source.starts_with("tex:");
    Formula source(tex_source ? qz_formula_from_tex(context.get(), row.source.substr(4).c_str())
                              : qz_formula_from_json(context.get(), row.source.c_str()));
    ASSERT_TRUE(source) << row.source << ": " << testing::last_error(context.get());
    Result result(qz_verify_pair(context.get(), source.get(), source.get()));
    const json::Value answer = json::parse(take(qz_result_to_json(result.get())));
    EXPECT_EQ(answer.get("tex")->as_string(), row.tex) << row.source;
    EXPECT_EQ(rendered(json::to_compact(*answer.get("theory")->get("ir"))), row.tex) << row.source;
    EXPECT_NE(take(qz_result_to_tex(result.get())).find("\n" + row.tex + "\n"), std::string::npos) << row.source;
    SemanticObject side(qz_result_theory(result.get()));
    EXPECT_EQ(take(qz_semantic_object_to_tex(side.get())), row.tex) << row.source;
    Function function(qz_result_theory_function(result.get()));
    EXPECT_EQ(take(qz_function_to_tex(function.get())), row.tex) << row.source;

    Formula rendering(qz_formula_from_tex(context.get(), row.tex.c_str()));
    ASSERT_TRUE(rendering) << row.tex << ": " << testing::last_error(context.get());
    const ReadBack back = read_back(context.get(), source.get(), rendering.get());
    if (row.reads_back_as_written) {
      EXPECT_EQ(back.ir, json::to_compact(*answer.get("theory")->get("ir"))) << row.source;
      EXPECT_EQ(back.status, QZ_STATUS_EXACT_EQUALITY) << row.source;
    } else {
      EXPECT_NE(back.status, QZ_STATUS_DIVERGED) << row.source << " read back as " << back.ir;
    }
  }

  // x+1.0000000000000000000001 is not exactly x+1, and neither is its
  // rendering (written as the double, x+1.0, it was).
  Formula source(qz_formula_from_tex(context.get(), "x+1.0000000000000000000001"));
  Formula one(qz_formula_from_tex(context.get(), "x+1"));
  Result before(qz_verify_pair(context.get(), source.get(), source.get()));
  const std::string tex = json::parse(take(qz_result_to_json(before.get()))).get("tex")->as_string();
  Formula rendering(qz_formula_from_tex(context.get(), tex.c_str()));
  EXPECT_EQ(read_back(context.get(), one.get(), source.get()).status, QZ_STATUS_UNRESOLVED);
  EXPECT_EQ(read_back(context.get(), one.get(), rendering.get()).status, QZ_STATUS_UNRESOLVED) << tex;

  // A text that does not write the value (which the formula reader refuses)
  // is not shown: RENDER_TEX writes the value.
  EXPECT_EQ(rendered(R"({"op":"Constant","value":0.5,"literal_text":"0.1"})"), "0.5");
  EXPECT_EQ(rendered(R"({"op":"Constant","value":0.5,"literal_text":"abc"})"), "0.5");
}

// ---- Formulas that differ render apart ---------------------------------------

// What a verification of two formulas shows: its status, the result's "tex"
// (the implementation's) and the two formula lines of its certificate.
struct Shown {
  QZ_Status status;
  std::string tex;
  std::string theory_line;
  std::string implementation_line;
  // qz_semantic_object_to_tex of the result's theory.
  std::string theory_object;
};

// The line after `heading` and the \[ that follows it, or "<absent>".
std::string line_after(const std::string& certificate, const std::string& heading) {
  const std::string opening = heading + "\n\\[\n";
  const std::size_t at = certificate.find(opening);
  if (at == std::string::npos) return "<absent>";
  const std::size_t start = at + opening.size();
  return certificate.substr(start, certificate.find('\n', start) - start);
}

Shown shown(QZ_Context* context, const QZ_Formula* theory, const QZ_Formula* implementation) {
  Result result(qz_verify_pair(context, theory, implementation));
  if (!result) return {QZ_STATUS_INVALID_ARGUMENT, "no result: " + testing::last_error(context), "", "", ""};
  const std::string certificate = take(qz_result_to_tex(result.get()));
  SemanticObject theory_object(qz_result_theory(result.get()));
  return {qz_result_status(result.get()), json::parse(take(qz_result_to_json(result.get()))).get("tex")->as_string(),
          line_after(certificate, "\\subsection*{Ideal Theory}"),
          line_after(certificate, "\\subsection*{Reconstructed Implementation Mathematics}"),
          theory_object ? take(qz_semantic_object_to_tex(theory_object.get())) : "<absent>"};
}

Shown shown_from_json(QZ_Context* context, const std::string& theory, const std::string& implementation) {
  Formula first(qz_formula_from_json(context, theory.c_str()));
  Formula second(qz_formula_from_json(context, implementation.c_str()));
  if (!first || !second) return {QZ_STATUS_INVALID_ARGUMENT, "no formula: " + testing::last_error(context), "", "", ""};
  return shown(context, first.get(), second.get());
}

// Formulas of functions in operation form and of conditionals that differ at
// a point: the verification says DIVERGED, and the result's "tex" and the
// certificate show the two formulas apart, each with its operands.
TEST(RenderTex, ADivergedVerificationShowsBothFormulasApart) {
  struct Row {
    std::string theory;
    std::string implementation;
    std::string theory_tex;
    std::string implementation_tex;
  };
  const std::string x = R"({"op":"FreeVariable","name":"x"})";
  const std::string x_plus_1 = node("Add", {x, constant("1")});
  const auto condition = R"({"op":"Compare","comparison":"GreaterThan","args":[)" + x + "," + constant("0") + "]}";
  const auto if_then_else = [&](const std::string& then) {
    return R"({"op":"IfThenElse","condition":)" + condition + R"(,"then":)" + then + R"(,"else":)" +
           node("Negate", {x}) + "}";
  };
  const std::string cases_condition = R"(\operatorname{Compare}\left[x, 0, \mathrm{comparison}=\text{GreaterThan}\right])";
  const Row rows[] = {
      {node("Exp", {x}), node("Exp", {x_plus_1}), R"(\exp(x))", R"(\exp(x+1))"},
      {node("Sqrt", {x}), node("Sqrt", {x_plus_1}), R"(\sqrt{x})", R"(\sqrt{x+1})"},
      {node("Log", {x}), node("Log", {x_plus_1}), R"(\log(x))", R"(\log(x+1))"},
      {node("Sin", {x}), node("Sin", {x_plus_1}), R"(\sin(x))", R"(\sin(x+1))"},
      {node("Abs", {x}), node("Abs", {x_plus_1}), R"(\operatorname{abs}(x))", R"(\operatorname{abs}(x+1))"},
      {if_then_else(x), if_then_else(x_plus_1),
       R"(\begin{cases} x, & )" + cases_condition + R"( \\ -x, & \text{otherwise} \end{cases})",
       R"(\begin{cases} x+1, & )" + cases_condition + R"( \\ -x, & \text{otherwise} \end{cases})"},
  };
  Context context(qz_context_create());
  for (const Row& row : rows) {
    const Shown answer = shown_from_json(context.get(), row.theory, row.implementation);
    EXPECT_EQ(answer.status, QZ_STATUS_DIVERGED) << row.implementation;
    EXPECT_EQ(answer.tex, row.implementation_tex) << row.implementation;
    EXPECT_EQ(answer.theory_line, row.theory_tex) << row.theory;
    EXPECT_EQ(answer.implementation_line, row.implementation_tex) << row.implementation;
  }

  // Two limits read from TeX that bind different variables.
  Formula theory(qz_formula_from_tex(context.get(), R"(\lim_{y\to 0} y + x)"));
  Formula implementation(qz_formula_from_tex(context.get(), R"(\lim_{x\to 0} y + x)"));
  ASSERT_TRUE(theory && implementation) << testing::last_error(context.get());
  const Shown limits = shown(context.get(), theory.get(), implementation.get());
  EXPECT_NE(limits.status, QZ_STATUS_EXACT_EQUALITY);
  EXPECT_EQ(limits.tex, R"(\lim_{x\to0.0} y+x)");
  EXPECT_EQ(limits.theory_line, R"(\lim_{y\to0.0} y+x)");
  EXPECT_EQ(limits.implementation_line, R"(\lim_{x\to0.0} y+x)");
}

// Two IR texts built side by side, the same but in one place.
struct IrPair {
  std::string first;
  std::string second;
};

// Random pairs of IR of the operations that have no infix notation
// (functions in operation form, IfThenElse with a comparison, products,
// definite integrals, limits with their sides and infinite targets,
// derivatives) and of arithmetic, as the TeX reader would build them: binary
// arithmetic, non-negative constants, a use of an enclosing binder's variable
// as a BoundVariable and every other name as a FreeVariable, bounds and
// targets outside the binder's scope. The two sides of a pair differ in one
// place: one subtree drawn twice, or one binder or function with one member
// changed (its operation, a limit's side or variable, the sign of an
// infinity, a derivative's order), its body drawn alike.
class NearIrPairs {
 public:
  explicit NearIrPairs(std::uint64_t seed) : random_(seed) {}

  // A pair that differs somewhere: a place drawn beyond the last node of the
  // expression leaves the two sides alike, and is drawn again.
  IrPair next(int depth) {
    IrPair pair;
    for (int attempt = 0; attempt < 8 && pair.first == pair.second; ++attempt) {
      nodes_ = 0;
      differ_at_ = below(8);
      pair = expression(depth, {});
    }
    return pair;
  }

 private:
  using Scope = std::vector<std::string>;
  static constexpr std::size_t kNever = static_cast<std::size_t>(-1);

  std::size_t below(std::size_t n) { return random_() % n; }

  template <std::size_t N>
  std::string pick(const char* const (&words)[N]) {
    return words[below(N)];
  }

  // One side only: what both sides hold where they agree.
  std::string alone(int depth, const Scope& scope) {
    const std::size_t saved = differ_at_;
    differ_at_ = kNever;
    std::string text = expression(depth, scope).first;
    differ_at_ = saved;
    return text;
  }

  // The same draws under two scopes, as a binder over one variable or
  // another sees its body.
  IrPair alike_under(int depth, const Scope& first, const Scope& second) {
    const std::mt19937_64 saved = random_;
    std::string one = alone(depth, first);
    random_ = saved;
    return {std::move(one), alone(depth, second)};
  }

  static IrPair same(const std::string& text) { return {text, text}; }

  IrPair expression(int depth, const Scope& scope) {
    if (nodes_++ == differ_at_) {
      differ_at_ = kNever;
      if (below(2) == 0) {
        std::string first = alone(depth, scope);
        return {std::move(first), alone(depth, scope)};
      }
      return varied(depth, scope);
    }
    if (depth <= 0 || below(4) == 0) return same(leaf(scope));
    switch (below(12)) {
      case 0: return binary(pick({"Add", "Subtract", "Multiply", "Divide"}), depth, scope);
      case 1: return binary(pick({"Add", "Subtract", "Multiply", "Divide"}), depth, scope);
      case 2: return unary("Negate", depth, scope);
      case 3: {
        const IrPair base = expression(depth - 1, scope);
        const IrPair exponent =
            below(2) == 0 ? same(constant(pick({"2", "3", "0.5", "2.0"}))) : expression(depth - 1, scope);
        return {node("Power", {base.first, exponent.first}), node("Power", {base.second, exponent.second})};
      }
      case 4:
      case 5: return unary(pick(kFunctions), depth, scope);
      case 6: return binary(pick(kFunctions), depth, scope);
      case 7: return if_then_else(depth, scope);
      case 8: {
        const bool finite = below(2) == 0;
        const std::string index = pick({"i", "k"});
        return product(finite, finite, index, index, depth, scope);
      }
      case 9: {
        const std::string variable = pick({"t", "x"});
        return integral(variable, variable, depth, scope);
      }
      case 10: {
        const std::string variable = pick({"x", "y"});
        const std::string side = pick(kDirections);
        return limit(variable, variable, side, side, depth, scope);
      }
      default: {
        const std::string variable = pick({"x", "t"});
        return derivative(variable, variable, "1", "1", depth, scope);
      }
    }
  }

  // A binder or function whose two sides differ in one member only.
  IrPair varied(int depth, const Scope& scope) {
    switch (below(7)) {
      case 0: {
        const IrPair argument = expression(depth - 1, scope);
        return {node(pick(kFunctions), {argument.first}), node(pick(kFunctions), {argument.second})};
      }
      case 1: return limit(pick({"x", "y"}), pick({"x", "y"}), pick(kDirections), pick(kDirections), depth, scope);
      case 2: return limit("y", "y", "TWO_SIDED", "TWO_SIDED", depth, scope, pick(kInfinities), pick(kInfinities));
      case 3: return derivative("x", "x", "1", "2", depth, scope);
      case 4: return product(true, true, "i", "k", depth, scope);
      case 5: return integral("t", "x", depth, scope);
      default: {
        const bool finite = below(2) == 0;
        return product(finite, !finite, "i", "i", depth, scope);
      }
    }
  }

  std::string leaf(const Scope& scope) {
    if (below(2) == 0) return constant(pick({"0", "1", "2", "0.5", "2.5", "1.0", R"("pi")"}));
    const std::string name = pick({"x", "y", "a", "n", "t", "i"});
    const bool bound = std::find(scope.begin(), scope.end(), name) != scope.end();
    return R"({"op":")" + std::string(bound ? "BoundVariable" : "FreeVariable") + R"(","name":")" + name + R"("})";
  }

  IrPair unary(const std::string& op, int depth, const Scope& scope) {
    const IrPair a = expression(depth - 1, scope);
    return {node(op, {a.first}), node(op, {a.second})};
  }

  IrPair binary(const std::string& op, int depth, const Scope& scope) {
    const IrPair a = expression(depth - 1, scope);
    const IrPair b = expression(depth - 1, scope);
    return {node(op, {a.first, b.first}), node(op, {a.second, b.second})};
  }

  IrPair if_then_else(int depth, const Scope& scope) {
    const IrPair left = expression(depth - 1, scope);
    const IrPair right = expression(depth - 1, scope);
    const std::string comparison = pick({"LessThan", "GreaterEqual", "Equal"});
    const IrPair then = expression(depth - 1, scope);
    const IrPair otherwise = expression(depth - 1, scope);
    const auto build = [&](const std::string& l, const std::string& r, const std::string& t, const std::string& e) {
      return R"({"op":"IfThenElse","condition":{"op":"Compare","comparison":")" + comparison + R"(","args":[)" + l +
             "," + r + R"(]},"then":)" + t + R"(,"else":)" + e + "}";
    };
    return {build(left.first, right.first, then.first, otherwise.first),
            build(left.second, right.second, then.second, otherwise.second)};
  }

  static Scope with(Scope scope, const std::string& name) {
    scope.push_back(name);
    return scope;
  }

  // The body of a binder over `first` on one side and `second` on the other.
  IrPair body(const std::string& first, const std::string& second, int depth, const Scope& scope) {
    if (first == second) return expression(depth - 1, with(scope, first));
    return alike_under(depth - 1, with(scope, first), with(scope, second));
  }

  // A product, finite or infinite on each side.
  IrPair product(bool first_finite, bool second_finite, const std::string& first, const std::string& second, int depth,
                 const Scope& scope) {
    const IrPair lower = expression(depth - 1, scope);
    const IrPair upper = expression(depth - 1, scope);
    const IrPair inner = body(first, second, depth, scope);
    const auto build = [](bool finite, const std::string& index, const std::string& l, const std::string& u,
                          const std::string& b) {
      if (!finite) {
        return R"({"op":"InfiniteProduct","bound_index":")" + index + R"(","lower":)" + l + R"(,"body":)" + b +
               R"(,"convergence_status":"UNRESOLVED"})";
      }
      return R"({"op":"FiniteProduct","bound_index":")" + index + R"(","index_domain":{"lower":)" + l +
             R"(,"upper_exclusive":)" + u + R"(},"body":)" + b + "}";
    };
    return {build(first_finite, first, lower.first, upper.first, inner.first),
            build(second_finite, second, lower.second, upper.second, inner.second)};
  }

  IrPair integral(const std::string& first, const std::string& second, int depth, const Scope& scope) {
    const IrPair lower = expression(depth - 1, scope);
    const IrPair upper = expression(depth - 1, scope);
    const IrPair inner = body(first, second, depth, scope);
    const auto build = [](const std::string& variable, const std::string& l, const std::string& u, const std::string& b) {
      return R"({"op":"DefiniteIntegral","bound_variable":")" + variable + R"(","lower":)" + l + R"(,"upper":)" + u +
             R"(,"body":)" + b + "}";
    };
    return {build(first, lower.first, upper.first, inner.first), build(second, lower.second, upper.second, inner.second)};
  }

  // A limit; its target is an infinity of the given directions when these
  // are named, else drawn.
  IrPair limit(const std::string& first, const std::string& second, const std::string& first_side,
               const std::string& second_side, int depth, const Scope& scope, const std::string& first_infinity = "",
               const std::string& second_infinity = "") {
    IrPair target;
    if (!first_infinity.empty()) {
      target = {infinity(first_infinity), infinity(second_infinity)};
    } else if (below(3) == 0) {
      target = same(infinity(pick(kInfinities)));
    } else {
      target = expression(depth - 1, scope);
    }
    const IrPair inner = body(first, second, depth, scope);
    const auto build = [](const std::string& variable, const std::string& t, const std::string& side,
                          const std::string& b) {
      return R"({"op":"Limit","bound_variable":")" + variable + R"(","target":)" + t + R"(,"direction":")" + side +
             R"(","body":)" + b + "}";
    };
    return {build(first, target.first, first_side, inner.first), build(second, target.second, second_side, inner.second)};
  }

  static std::string infinity(const std::string& direction) {
    return R"({"op":"Infinity","direction":")" + direction + R"("})";
  }

  IrPair derivative(const std::string& first, const std::string& second, const std::string& first_order,
                    const std::string& second_order, int depth, const Scope& scope) {
    const IrPair inner = body(first, second, depth, scope);
    const auto build = [](const std::string& variable, const std::string& order, const std::string& b) {
      return R"({"op":"Derivative","bound_variable":")" + variable + R"(","order":)" + order + R"(,"body":)" + b + "}";
    };
    return {build(first, first_order, inner.first), build(second, second_order, inner.second)};
  }

  static constexpr const char* kFunctions[] = {"Exp", "Sqrt", "Log", "Sin", "Abs", "Cos", "Floor", "Tanh"};
  static constexpr const char* kDirections[] = {"TWO_SIDED", "POSITIVE", "NEGATIVE"};
  static constexpr const char* kInfinities[] = {"POSITIVE", "NEGATIVE"};

  std::mt19937_64 random_;
  std::size_t nodes_ = 0;
  std::size_t differ_at_ = kNever;
};

// The canonical form of an expression, through CANONICALIZE.
std::string canonical_text(const std::string& ir) {
  return json::to_compact(testing::kernel_result("B", "CANONICALIZE", R"("expression":)" + ir));
}

// Two formulas whose canonical forms differ never render alike: not through
// RENDER_TEX, not as the result's "tex", not on the certificate's two formula
// lines. Every formula drawn is also held against every other one drawn: one
// TeX text stands for one canonical form.
TEST(RenderTex, FormulasThatDifferNeverRenderAlike) {
  NearIrPairs random(80);
  Context context(qz_context_create());
  std::map<std::string, std::string> canonical_of_tex;
  const auto note = [&](const std::string& ir, const std::string& tex) {
    const std::string canonical = canonical_text(ir);
    const auto [seen, added] = canonical_of_tex.emplace(tex, canonical);
    EXPECT_TRUE(added || seen->second == canonical) << tex << " stands for " << seen->second << " and " << canonical;
    return canonical;
  };
  int compared = 0;
  for (int trial = 0; trial < quorlin::testing::property_rounds(400); ++trial) {
    const IrPair pair = random.next(3);
    const std::string first_tex = rendered_or_error(pair.first);
    const std::string second_tex = rendered_or_error(pair.second);
    if (note(pair.first, first_tex) == note(pair.second, second_tex)) continue;
    ++compared;
    const std::string context_text = pair.first + "\n" + pair.second;
    EXPECT_NE(first_tex, second_tex) << context_text;
    const Shown forward = shown_from_json(context.get(), pair.first, pair.second);
    const Shown backward = shown_from_json(context.get(), pair.second, pair.first);
    EXPECT_EQ(forward.tex, second_tex) << context_text;
    EXPECT_EQ(backward.tex, first_tex) << context_text;
    EXPECT_NE(forward.theory_line, forward.implementation_line) << context_text;
    EXPECT_EQ(forward.theory_line, backward.implementation_line) << context_text;
    EXPECT_EQ(forward.implementation_line, backward.theory_line) << context_text;
  }
  // Most pairs differ where it counts.
  if (!quorlin::testing::every_round_runs()) return;
  EXPECT_GT(compared, 250);
}

// ---- Values that differ are shown apart ---------------------------------------

// Whether a TeX text that the reader reads reads back as the formula `ir`:
// the verification of the two is EXACT_EQUALITY (bound indices may take
// other names). A text the reader refuses reads as nothing, and passes.
void expect_reads_back_as(QZ_Context* context, const std::string& ir, const std::string& tex) {
  Formula formula(qz_formula_from_tex(context, tex.c_str()));
  if (!formula) return;
  Formula original(qz_formula_from_json(context, ir.c_str()));
  ASSERT_TRUE(original) << ir << ": " << testing::last_error(context);
  Result result(qz_verify_pair(context, original.get(), formula.get()));
  EXPECT_EQ(qz_result_status(result.get()), QZ_STATUS_EXACT_EQUALITY) << tex << " does not read back as " << ir;
}

// Two formulas of different values shown on every road: RENDER_TEX, the
// result's "tex", the certificate's two formula lines and the theory's
// semantic object show them apart, and every text the reader reads reads
// back as its formula.
void expect_shown_apart(QZ_Context* context, const std::string& first, const std::string& second) {
  const std::string first_tex = rendered_or_error(first);
  const std::string second_tex = rendered_or_error(second);
  const std::string pair = first + "\n" + second;
  EXPECT_NE(first_tex, second_tex) << pair;
  const Shown forward = shown_from_json(context, first, second);
  const Shown backward = shown_from_json(context, second, first);
  EXPECT_NE(forward.status, QZ_STATUS_EXACT_EQUALITY) << pair;
  EXPECT_EQ(forward.tex, second_tex) << pair;
  EXPECT_EQ(backward.tex, first_tex) << pair;
  EXPECT_NE(forward.theory_line, forward.implementation_line) << pair;
  EXPECT_EQ(forward.theory_object, first_tex) << pair;
  EXPECT_EQ(backward.theory_object, second_tex) << pair;
  for (const auto& [ir, tex] : {std::pair{first, first_tex}, std::pair{second, second_tex},
                                std::pair{first, forward.theory_line}, std::pair{second, forward.implementation_line}}) {
    expect_reads_back_as(context, ir, tex);
  }
}

// IR texts of variables, constants and sums for the tables below.
std::string free_var(const std::string& name) { return R"({"op":"FreeVariable","name":")" + name + R"("})"; }
std::string bound_var(const std::string& name) { return R"({"op":"BoundVariable","name":")" + name + R"("})"; }

std::string finite(const std::string& op, const std::string& index, const std::string& domain,
                   const std::string& body) {
  return R"({"op":")" + op + R"(","bound_index":")" + index + R"(","index_domain":)" + domain + R"(,"body":)" +
         body + "}";
}

std::string comparison(const std::string& word, const std::string& left, const std::string& right) {
  return R"({"op":"Compare","comparison":")" + word + R"(","args":[)" + left + "," + right + "]}";
}

// The Indicator node LOGIC INDICATOR builds.
std::string indicator(const std::string& condition, const std::string& true_value, const std::string& false_value) {
  return R"({"op":"Indicator","predicate":{"op":"Predicate","codomain":"Boolean","expression":)" + condition +
         R"(},"true_value":)" + true_value + R"(,"false_value":)" + false_value + "}";
}

// Pairs of formulas whose values differ, or of which the library gives one
// no value, each shown apart on every road: a variable bound or free of one
// name, a sum's step, inclusive or exclusive upper bound and missing
// members, an Indicator's predicate and values, arithmetic given another
// operand count than its own, and calls of the caller's own functions.
TEST(RenderTex, ValuesThatDifferAreShownApartOnEveryRoad) {
  struct Row {
    std::string first;
    std::string second;
    std::string first_tex;
    std::string second_tex;
  };
  const std::string x = free_var("x");
  const std::string y = free_var("y");
  const std::string z = free_var("z");
  const std::string ten = constant("10");
  const std::string to_ten = R"({"lower":)" + constant("0") + R"(,"upper_exclusive":)" + ten + "}";
  const std::string a = free_var("a");
  const std::string n = free_var("n");
  const std::string m = free_var("m");
  // A limit of t toward a with one member more.
  const auto by_name_limit = [&](const std::string& member, const std::string& value) {
    return R"({"op":"Limit","bound_variable":"t","target":)" + a + R"(,")" + member + R"(":)" + value + "}";
  };
  const auto limit_tex = [](const std::string& member, const std::string& value) {
    return R"(\operatorname{Limit}\left[\mathrm{)" + member + "}=" + value +
           R"(, \mathrm{bound\_variable}=\text{t}, \mathrm{target}=a\right])";
  };
  // A sum or product of i with its bounds beside its index, not in an index domain.
  const auto top_level_bounds = [](const std::string& op, const std::string& lower, const std::string& upper) {
    return R"({"op":")" + op + R"(","bound_index":"i","lower":)" + lower + R"(,"upper":)" + upper +
           R"(,"body":)" + bound_var("i") + "}";
  };
  const auto top_level_bounds_tex = [](const std::string& op, const std::string& lower, const std::string& upper) {
    return R"(\operatorname{)" + op + R"(}\left[\mathrm{body}=i, \mathrm{bound\_index}=\text{i}, \mathrm{lower}=)" +
           lower + R"(, \mathrm{upper}=)" + upper + R"(\right])";
  };
  const std::string x_positive = comparison("GreaterThan", x, constant("0"));
  const std::string x_negative = comparison("LessThan", x, constant("0"));
  const std::string positive_tex = R"(\operatorname{Compare}\left[x, 0, \mathrm{comparison}=\text{GreaterThan}\right])";
  const std::string negative_tex = R"(\operatorname{Compare}\left[x, 0, \mathrm{comparison}=\text{LessThan}\right])";
  const auto indicator_tex = [](const std::string& condition, const std::string& true_value) {
    return R"(\operatorname{Indicator}\left[\mathrm{false\_value}=0, \mathrm{predicate}=\operatorname{Predicate}\left[)"
           R"(\mathrm{codomain}=\text{Boolean}, \mathrm{expression}=)" +
           condition + R"(\right], \mathrm{true\_value}=)" + true_value + R"(\right])";
  };
  const auto bound_or_free = [](const std::string& op, const std::string& member, const std::string& rest,
                                const std::string& variable) {
    return R"({"op":")" + op + R"(",")" + member + R"(":"t",)" + rest + R"("body":)" + variable + "}";
  };
  const Row rows[] = {
      // A bound and a free variable of one name: 45 against 10·i.
      {finite("FiniteSum", "i", to_ten, bound_var("i")), finite("FiniteSum", "i", to_ten, free_var("i")),
       R"(\sum_{i=0}^{10-1} i)", R"(\sum_{i'=0}^{10-1} i)"},
      {finite("FiniteProduct", "i", to_ten, node("Add", {bound_var("i"), x})),
       finite("FiniteProduct", "i", to_ten, node("Add", {free_var("i"), x})), R"(\prod_{i=0}^{10-1} i+x)",
       R"(\prod_{i'=0}^{10-1} i+x)"},
      // The index of an indexed value, bound or free.
      {finite("FiniteSum", "i", to_ten, R"({"op":"IndexedValue","name":"a","indices":[)" + bound_var("i") + "]}"),
       finite("FiniteSum", "i", to_ten, R"({"op":"IndexedValue","name":"a","indices":[)" + free_var("i") + "]}"),
       R"(\sum_{i=0}^{10-1} a_{i})", R"(\sum_{i'=0}^{10-1} a_{i})"},
      // A free variable of the index's name beside the bound one: i' is bound.
      {finite("FiniteSum", "i", to_ten, node("Multiply", {bound_var("i"), free_var("i")})),
       finite("FiniteSum", "i", to_ten, node("Multiply", {bound_var("i"), bound_var("i")})),
       "\\sum_{i'=0}^{10-1} i'\u00B7i", "\\sum_{i=0}^{10-1} i\u00B7i"},
      {bound_or_free("DefiniteIntegral", "bound_variable", R"("lower":)" + constant("0") + R"(,"upper":)" +
                     constant("1") + ",", bound_var("t")),
       bound_or_free("DefiniteIntegral", "bound_variable", R"("lower":)" + constant("0") + R"(,"upper":)" +
                     constant("1") + ",", free_var("t")),
       R"(\int_{0}^{1} t\,dt)", R"(\int_{0}^{1} t\,dt')"},
      {R"({"op":"Integral","variable":"t","integrand":)" + bound_var("t") + "}",
       R"({"op":"Integral","variable":"t","integrand":)" + free_var("t") + "}", R"(\int_{?}^{?} t\,dt)",
       R"(\int_{?}^{?} t\,dt')"},
      {bound_or_free("Derivative", "bound_variable", R"("order":1,)", node("Multiply", {bound_var("t"), x})),
       bound_or_free("Derivative", "bound_variable", R"("order":1,)", node("Multiply", {free_var("t"), x})),
       "\\frac{d}{dt} t\u00B7x", "\\frac{d}{dt'} t\u00B7x"},
      {bound_or_free("Limit", "bound_variable", R"("target":)" + constant("0") + R"(,"direction":"TWO_SIDED",)",
                     node("Add", {bound_var("t"), x})),
       bound_or_free("Limit", "bound_variable", R"("target":)" + constant("0") + R"(,"direction":"TWO_SIDED",)",
                     node("Add", {free_var("t"), x})),
       R"(\lim_{t\to0} t+x)", R"(\lim_{t'\to0} t+x)"},
      // A binder written by name primes its variable alike.
      {R"({"op":"Map","bound_index":"i","body":)" + node("Add", {bound_var("i"), free_var("i")}) + "}",
       R"({"op":"Map","bound_index":"i","body":)" + node("Add", {bound_var("i"), bound_var("i")}) + "}",
       R"(\operatorname{Map}\left[\mathrm{body}=i'+i, \mathrm{bound\_index}=\text{i}'\right])",
       R"(\operatorname{Map}\left[\mathrm{body}=i+i, \mathrm{bound\_index}=\text{i}\right])"},
      // A bound variable that no binder binds has no value.
      {node("Add", {bound_var("i"), x}), node("Add", {free_var("i"), x}),
       R"(\operatorname{BoundVariable}\left[\mathrm{name}=\text{i}\right]+x)", "i+x"},
      // A step, an inclusive upper bound and missing members show.
      {finite("FiniteSum", "i", R"({"lower":)" + constant("0") + R"(,"upper_exclusive":)" + ten + R"(,"step":)" +
                                    constant("2") + "}", bound_var("i")),
       finite("FiniteSum", "i", to_ten, bound_var("i")),
       R"(\sum_{\substack{i=0 \\ \mathrm{step}=2 \\ i<10}} i)", R"(\sum_{i=0}^{10-1} i)"},
      {finite("FiniteSum", "i", R"({"lower":)" + constant("0") + R"(,"upper":)" + ten + "}", bound_var("i")),
       finite("FiniteSum", "i", to_ten, bound_var("i")), R"(\sum_{\substack{i=0 \\ i\le 10}} i)",
       R"(\sum_{i=0}^{10-1} i)"},
      {finite("FiniteProduct", "i", R"({"upper_exclusive":)" + ten + "}", bound_var("i")),
       finite("FiniteProduct", "i", to_ten, bound_var("i")), R"(\prod_{i=?}^{10-1} i)", R"(\prod_{i=0}^{10-1} i)"},
      {R"({"op":"FiniteSum","index_domain":)" + to_ten + R"(,"body":)" + x + "}",
       finite("FiniteSum", "i", to_ten, x), R"(\sum_{?=0}^{10-1} x)", R"(\sum_{i=0}^{10-1} x)"},
      {R"({"op":"FiniteSum","bound_index":"i","body":)" + x + "}", finite("FiniteSum", "i", to_ten, x),
       R"(\sum_{i=?}^{?} x)", R"(\sum_{i=0}^{10-1} x)"},
      {R"({"op":"InfiniteSeries","bound_index":"n","convergence_status":"UNRESOLVED","body":)" + x + "}",
       R"({"op":"InfiniteSeries","bound_index":"n","convergence_status":"UNRESOLVED","lower":)" + constant("0") +
           R"(,"body":)" + x + "}",
       R"(\sum_{n=?}^{\infty} x)", R"(\sum_{n=0}^{\infty} x)"},
      // An Indicator's predicate and values show.
      {indicator(x_positive, "1", "0"), indicator(x_negative, "1", "0"), indicator_tex(positive_tex, "1"),
       indicator_tex(negative_tex, "1")},
      {indicator(x_positive, "1", "0"), indicator(x_positive, "7", "0"), indicator_tex(positive_tex, "1"),
       indicator_tex(positive_tex, "7")},
      // The loop lowering's path condition.
      {R"({"op":"Indicator","predicate":)" + x_positive + "}", R"({"op":"Indicator","predicate":)" + x_negative + "}",
       R"(\operatorname{Indicator}\left[\mathrm{predicate}=)" + positive_tex + R"(\right])",
       R"(\operatorname{Indicator}\left[\mathrm{predicate}=)" + negative_tex + R"(\right])"},
      // Another operand count than the form's own.
      {node("Divide", {z, constant("5"), x}), node("Divide", {z, constant("5")}),
       R"(\operatorname{Divide}\left[z, 5, x\right])", R"(\frac{z}{5})"},
      {node("Negate", {x, y}), node("Negate", {x}), R"(\operatorname{Negate}\left[x, y\right])", "-x"},
      {node("Add", {}), node("Multiply", {}), R"(\operatorname{Add}\left[\right])",
       R"(\operatorname{Multiply}\left[\right])"},
      {node("Subtract", {}), node("Power", {}), R"(\operatorname{Subtract}\left[\right])",
       R"(\operatorname{Power}\left[\right])"},
      {node("Add", {x}), x, R"(\operatorname{Add}\left[x\right])", "x"},
      {node("Add", {x, y, z}), node("Add", {node("Add", {x, y}), z}), R"(\operatorname{Add}\left[x, y, z\right])",
       "x+y+z"},
      {node("Power", {x, constant("2"), constant("3")}), node("Power", {node("Power", {x, constant("2")}), constant("3")}),
       R"(\operatorname{Power}\left[x, 2, 3\right])", R"(\left(x^2\right)^3)"},
      // A member its notation does not show is written by name with all the
      // node carries, never as a missing one: a Limit's "argument", an
      // IfThenElse's "args", a sum's top-level bounds, a DefiniteIntegral's
      // "integrand", and their neighbours.
      {by_name_limit("argument", node("Multiply", {constant("2"), bound_var("t")})),
       by_name_limit("argument", node("Multiply", {constant("3"), bound_var("t")})),
       limit_tex("argument", "2\u00B7t"), limit_tex("argument", "3\u00B7t")},
      {R"({"op":"IfThenElse","args":[)" + a + "," + constant("1") + "," + constant("2") + "]}",
       R"({"op":"IfThenElse","args":[)" + a + "," + constant("2") + "," + constant("1") + "]}",
       R"(\operatorname{IfThenElse}\left[a, 1, 2\right])", R"(\operatorname{IfThenElse}\left[a, 2, 1\right])"},
      {R"({"op":"Select","args":[)" + a + "," + constant("1") + "," + constant("2") + "]}",
       R"({"op":"Select","condition":)" + a + R"(,"then":)" + constant("1") + R"(,"else":)" + constant("2") + "}",
       R"(\operatorname{Select}\left[a, 1, 2\right])",
       R"(\begin{cases} 1, & a \\ 2, & \text{otherwise} \end{cases})"},
      {top_level_bounds("FiniteSum", constant("1"), n), top_level_bounds("FiniteSum", constant("5"), m),
       top_level_bounds_tex("FiniteSum", "1", "n"), top_level_bounds_tex("FiniteSum", "5", "m")},
      {top_level_bounds("FiniteProduct", constant("1"), n), finite("FiniteProduct", "i", to_ten, bound_var("i")),
       top_level_bounds_tex("FiniteProduct", "1", "n"), R"(\prod_{i=0}^{10-1} i)"},
      {R"({"op":"DefiniteIntegral","bound_variable":"t","lower":)" + constant("0") + R"(,"upper":)" + constant("1") +
           R"(,"integrand":)" + bound_var("t") + "}",
       R"({"op":"DefiniteIntegral","bound_variable":"t","lower":)" + constant("0") + R"(,"upper":)" + constant("1") +
           R"(,"integrand":)" + node("Multiply", {bound_var("t"), bound_var("t")}) + "}",
       R"(\operatorname{DefiniteIntegral}\left[\mathrm{bound\_variable}=\text{t}, \mathrm{integrand}=t, )"
       R"(\mathrm{lower}=0, \mathrm{upper}=1\right])",
       R"(\operatorname{DefiniteIntegral}\left[\mathrm{bound\_variable}=\text{t}, \mathrm{integrand}=t)"
       "\u00B7"
       R"(t, \mathrm{lower}=0, \mathrm{upper}=1\right])"},
      {R"({"op":"Integral","variable":"t","lower":)" + constant("0") + R"(,"upper":)" + constant("1") +
           R"(,"body":)" + bound_var("t") + "}",
       R"({"op":"Integral","variable":"t","lower":)" + constant("0") + R"(,"upper":)" + constant("1") +
           R"(,"body":)" + node("Multiply", {bound_var("t"), bound_var("t")}) + "}",
       R"(\operatorname{Integral}\left[\mathrm{body}=t, \mathrm{lower}=0, \mathrm{upper}=1, \mathrm{variable}=\text{t}\right])",
       R"(\operatorname{Integral}\left[\mathrm{body}=t)" "\u00B7" R"(t, \mathrm{lower}=0, \mathrm{upper}=1, \mathrm{variable}=\text{t}\right])"},
      {R"({"op":"InfiniteSeries","bound_index":"n","index_domain":{"lower":)" + constant("1") + R"(},"body":)" + x + "}",
       R"({"op":"InfiniteSeries","bound_index":"n","convergence_status":"UNRESOLVED","lower":)" + constant("1") +
           R"(,"body":)" + x + "}",
       R"(\operatorname{InfiniteSeries}\left[\mathrm{body}=x, \mathrm{bound\_index}=\text{n}, )"
       R"(\mathrm{index\_domain}=\left\{\mathrm{lower}=1\right\}\right])",
       R"(\sum_{n=1}^{\infty} x)"},
      {R"({"op":"Derivative","bound_variable":"x","order":1,"argument":)" + node("Multiply", {bound_var("x"), bound_var("x")}) + "}",
       R"({"op":"Derivative","bound_variable":"x","order":1,"body":)" + node("Multiply", {bound_var("x"), bound_var("x")}) + "}",
       R"(\operatorname{Derivative}\left[\mathrm{argument}=x)" "\u00B7" R"(x, \mathrm{bound\_variable}=\text{x}, )"
       R"(\mathrm{order}=1\right])",
       "\\frac{d}{dx} x\u00B7x"},
      {R"({"op":"FiniteSum","bound_index":"i","index_domain":)" + to_ten + R"(,"argument":)" + bound_var("i") + "}",
       finite("FiniteSum", "i", to_ten, bound_var("i")),
       R"(\operatorname{FiniteSum}\left[\mathrm{argument}=i, \mathrm{bound\_index}=\text{i}, )"
       R"(\mathrm{index\_domain}=\left\{\mathrm{lower}=0, \mathrm{upper\_exclusive}=10\right\}\right])",
       R"(\sum_{i=0}^{10-1} i)"},
      {by_name_limit("body", bound_var("t")).insert(1, R"("args":[)" + constant("7") + "],"),
       by_name_limit("body", bound_var("t")).insert(1, R"("direction":"TWO_SIDED",)"),
       R"(\operatorname{Limit}\left[7, \mathrm{body}=t, \mathrm{bound\_variable}=\text{t}, \mathrm{target}=a\right])",
       R"(\lim_{t\to a} t)"},
      {R"({"op":"Add","argument":)" + constant("1") + R"(,"args":[)" + x + "," + a + "]}", node("Add", {x, a}),
       R"(\operatorname{Add}\left[x, a, \mathrm{argument}=1\right])", "x+a"},
      {R"({"op":"Piecewise","cases":[{"expression":)" + constant("1") + R"(,"predicate":)" + a + R"(,"otherwise":)" +
           constant("2") + "}]}",
       R"({"op":"Piecewise","cases":[{"expression":)" + constant("1") + R"(,"predicate":)" + a + R"(}],"otherwise":)" +
           constant("2") + "}",
       R"(\operatorname{Piecewise}\left[\mathrm{cases}=\left[\left\{\mathrm{expression}=1, \mathrm{otherwise}=2, )"
       R"(\mathrm{predicate}=a\right\}\right]\right])",
       R"(\begin{cases} 1, & a \\ 2, & \text{otherwise} \end{cases})"},
      {R"({"op":"Select","condition":{"op":"LogicalNot","expression":)" + a + R"(},"then":)" + constant("1") +
           R"(,"else":)" + constant("2") + "}",
       R"({"op":"Select","condition":)" + a + R"(,"then":)" + constant("1") + R"(,"else":)" + constant("2") + "}",
       R"(\begin{cases} 1, & \operatorname{LogicalNot}\left[?, \mathrm{expression}=a\right] \\ 2, & )"
       R"(\text{otherwise} \end{cases})",
       R"(\begin{cases} 1, & a \\ 2, & \text{otherwise} \end{cases})"},
      {R"({"op":"FunctionCall","name":"f"})", R"({"op":"FunctionCall","name":"f","args":[]})", R"(\operatorname{f}(?))",
       R"(\operatorname{f}())"},
      {R"({"op":"FunctionCall","name":3,"args":[)" + x + "]}", R"({"op":"FunctionCall","args":[)" + x + "]}",
       R"(\operatorname{FunctionCall}\left[x, \mathrm{name}=3\right])", R"(\operatorname{?}(x))"},
      // A caller's own function is called as the reader reads it.
      {R"({"op":"FunctionCall","name":"f","args":[)" + x + "," + y + "]}",
       R"({"op":"FunctionCall","name":"f","args":[)" + y + "," + x + "]}", R"(\operatorname{f}(x,y))",
       R"(\operatorname{f}(y,x))"},
      {R"({"op":"FunctionCall","name":"arctan","args":[)" + x + "]}", R"({"op":"FunctionCall","args":[)" + x + "]}",
       R"(\operatorname{arctan}(x))", R"(\operatorname{?}(x))"},
  };
  Context context(qz_context_create());
  for (const Row& row : rows) {
    EXPECT_EQ(rendered_or_error(row.first), row.first_tex) << row.first;
    EXPECT_EQ(rendered_or_error(row.second), row.second_tex) << row.second;
    expect_shown_apart(context.get(), row.first, row.second);
  }
  // The calls read back as the calls they render.
  EXPECT_EQ(read_from_tex(context.get(), R"(\operatorname{f}(x,y))"),
            R"({"args":[{"name":"x","op":"FreeVariable"},{"name":"y","op":"FreeVariable"}],"name":"f","op":"FunctionCall"})");
}

// The TeX of a function made of a formula, or "no function: " and the error.
std::string function_tex(QZ_Context* context, const std::string& ir) {
  Function function(qz_function_from_ir_json(context, ir.c_str(), nullptr));
  if (!function) return "no function: " + testing::last_error(context);
  return take(qz_function_to_tex(function.get()));
}

// Two formulas shown apart on every road, whatever the library makes of
// their values: RENDER_TEX, the plain and escaped renderings, a function's
// TeX, the result's "tex", the certificate's formula lines and the theory's
// semantic object.
void expect_rendered_apart_on_every_road(QZ_Context* context, const std::string& first, const std::string& second,
                                         const std::string& first_tex, const std::string& second_tex) {
  const std::string pair = first + "\n" + second;
  EXPECT_EQ(function_tex(context, first), first_tex) << first;
  EXPECT_EQ(function_tex(context, second), second_tex) << second;
  EXPECT_EQ(rendered_or_error(first), first_tex) << first;
  EXPECT_EQ(rendered_or_error(second), second_tex) << second;
  EXPECT_NE(first_tex, second_tex) << pair;
  EXPECT_NE(to_escaped_tex(json::parse(first)), to_escaped_tex(json::parse(second))) << pair;
  const Shown forward = shown_from_json(context, first, second);
  const Shown backward = shown_from_json(context, second, first);
  EXPECT_EQ(forward.tex, second_tex) << pair;
  EXPECT_EQ(backward.tex, first_tex) << pair;
  EXPECT_NE(forward.theory_line, forward.implementation_line) << pair;
  EXPECT_EQ(forward.theory_object, first_tex) << pair;
  EXPECT_EQ(backward.theory_object, second_tex) << pair;
}

// A binder shows its index only when "bound_index" names one: a sum whose
// "bound_index" is a variable node or a number binds nothing (the sum of 3
// copies of the free i is 3·i), and is written by name with all it carries,
// apart from the sum over i.
TEST(RenderTex, ABinderShowsItsIndexOnlyWhenItIsAName) {
  const std::string three = R"({"lower":)" + constant("0") + R"(,"upper_exclusive":)" + constant("3") + "}";
  const std::string domain_tex = R"(\mathrm{index\_domain}=\left\{\mathrm{lower}=0, \mathrm{upper\_exclusive}=3\right\})";
  const auto sum_over = [&](const std::string& op, const std::string& index, const std::string& body) {
    return R"({"op":")" + op + R"(","bound_index":)" + index + R"(,"index_domain":)" + three + R"(,"body":)" + body +
           "}";
  };
  const auto series_over = [](const std::string& op, const std::string& index, const std::string& body) {
    return R"({"op":")" + op + R"(","bound_index":)" + index + R"(,"lower":)" + constant("1") +
           R"(,"convergence_status":"UNRESOLVED","body":)" + body + "}";
  };
  const auto by_name = [](const std::string& op, const std::string& members) {
    return R"(\operatorname{)" + op + R"(}\left[)" + members + R"(\right])";
  };
  const std::string series_tail = R"(, \mathrm{convergence\_status}=\text{UNRESOLVED}, \mathrm{lower}=1)";
  struct Row {
    std::string first, second, first_tex, second_tex;
  };
  const Row rows[] = {
      {sum_over("FiniteSum", free_var("i"), free_var("i")), sum_over("FiniteSum", R"("i")", bound_var("i")),
       by_name("FiniteSum", R"(\mathrm{body}=i, \mathrm{bound\_index}=i, )" + domain_tex), R"(\sum_{i=0}^{3-1} i)"},
      {sum_over("FiniteSum", bound_var("i"), bound_var("i")), sum_over("FiniteSum", R"("i")", bound_var("i")),
       by_name("FiniteSum", R"(\mathrm{body}=\operatorname{BoundVariable}\left[\mathrm{name}=\text{i}\right], )"
                            R"(\mathrm{bound\_index}=\operatorname{BoundVariable}\left[\mathrm{name}=\text{i}\right], )" +
                                domain_tex),
       R"(\sum_{i=0}^{3-1} i)"},
      {sum_over("FiniteSum", "3", free_var("x")), sum_over("FiniteSum", R"("3")", free_var("x")),
       by_name("FiniteSum", R"(\mathrm{body}=x, \mathrm{bound\_index}=3, )" + domain_tex), R"(\sum_{3=0}^{3-1} x)"},
      {sum_over("FiniteProduct", free_var("i"), free_var("i")), sum_over("FiniteProduct", R"("i")", bound_var("i")),
       by_name("FiniteProduct", R"(\mathrm{body}=i, \mathrm{bound\_index}=i, )" + domain_tex),
       R"(\prod_{i=0}^{3-1} i)"},
      {series_over("InfiniteSeries", free_var("n"), free_var("n")), series_over("InfiniteSeries", R"("n")", bound_var("n")),
       by_name("InfiniteSeries", R"(\mathrm{body}=n, \mathrm{bound\_index}=n)" + series_tail),
       R"(\sum_{n=1}^{\infty} n)"},
      {series_over("InfiniteProduct", free_var("n"), free_var("n")),
       series_over("InfiniteProduct", R"("n")", bound_var("n")),
       by_name("InfiniteProduct", R"(\mathrm{body}=n, \mathrm{bound\_index}=n)" + series_tail),
       R"(\prod_{n=1}^{\infty} n)"},
      {series_over("InfiniteSeries", "null", free_var("x")), series_over("InfiniteSeries", R"("n")", free_var("x")),
       by_name("InfiniteSeries", R"(\mathrm{body}=x, \mathrm{bound\_index}=null)" + series_tail),
       R"(\sum_{n=1}^{\infty} x)"},
  };
  Context context(qz_context_create());
  for (const Row& row : rows) {
    expect_rendered_apart_on_every_road(context.get(), row.first, row.second, row.first_tex, row.second_tex);
  }
}

// An operation whose operands are its "args" list shows a missing list as
// `?`, apart from an empty one, on every road.
TEST(RenderTex, AMissingOperandListIsShownApartFromAnEmptyOne) {
  struct Row {
    std::string op, missing_tex, empty_tex;
  };
  const auto by_name = [](const std::string& op, const std::string& operands) {
    return R"(\operatorname{)" + op + R"(}\left[)" + operands + R"(\right])";
  };
  std::vector<Row> rows;
  for (const char* op : {"Add", "Subtract", "Multiply", "Divide", "Power", "Negate", "LogicalNot", "BitNot", "Sqrt",
                         "Exp", "Maximum", "Clamp", "PopCount", "Indicator"}) {
    rows.push_back({op, by_name(op, "?"), by_name(op, "")});
  }
  rows.push_back({"Modulo", "{?}", "{}"});
  Context context(qz_context_create());
  for (const Row& row : rows) {
    expect_rendered_apart_on_every_road(context.get(), R"({"op":")" + row.op + R"("})",
                                        R"({"op":")" + row.op + R"(","args":[]})", row.missing_tex, row.empty_tex);
  }
  // Beside a member the notation does not show, written by name either way.
  expect_rendered_apart_on_every_road(context.get(), R"({"op":"Add","comment":1})", R"({"op":"Add","comment":1,"args":[]})",
                                      R"(\operatorname{Add}\left[?, \mathrm{comment}=1\right])",
                                      R"(\operatorname{Add}\left[\mathrm{comment}=1\right])");
  expect_rendered_apart_on_every_road(context.get(), R"({"op":"Modulo","comment":1})",
                                      R"({"op":"Modulo","comment":1,"args":[]})",
                                      R"(\operatorname{Modulo}\left[?, \mathrm{comment}=1\right])",
                                      R"(\operatorname{Modulo}\left[\mathrm{comment}=1\right])");
  expect_rendered_apart_on_every_road(context.get(), R"({"op":"FunctionCall","name":3})",
                                      R"({"op":"FunctionCall","name":3,"args":[]})",
                                      R"(\operatorname{FunctionCall}\left[?, \mathrm{name}=3\right])",
                                      R"(\operatorname{FunctionCall}\left[\mathrm{name}=3\right])");
  // An operation whose operands are no list of "args" shows no such list:
  // one the renderer does not know, an Infinity, an Indicator of its
  // predicate and values.
  EXPECT_EQ(rendered_or_error(R"({"op":"Foo"})"), R"(\operatorname{Foo}\left[\right])");
  EXPECT_EQ(rendered_or_error(R"({"op":"Infinity"})"), R"(\operatorname{Infinity}\left[\right])");
  EXPECT_EQ(rendered_or_error(R"({"op":"Indicator","predicate":)" + free_var("p") + "}"),
            R"(\operatorname{Indicator}\left[\mathrm{predicate}=p\right])");
}

// Random IR with binders over names that also stand free (i, j, t, x),
// sums and products with steps and inclusive upper bounds, Indicators, and
// arithmetic given other operand counts than its own.
class BinderIr {
 public:
  explicit BinderIr(std::uint64_t seed) : random_(seed) {}

  std::string expression(int depth, const std::vector<std::string>& scope) {
    if (depth <= 0 || below(4) == 0) return leaf(scope);
    switch (below(11)) {
      case 0:
      case 1: {
        // Two operands mostly, sometimes one or three.
        const std::size_t count = below(5) == 0 ? (below(2) == 0 ? 1 : 3) : 2;
        std::vector<std::string> args;
        for (std::size_t i = 0; i < count; ++i) args.push_back(expression(depth - 1, scope));
        return node(pick({"Add", "Subtract", "Multiply", "Divide"}), args);
      }
      case 2: return node("Negate", {expression(depth - 1, scope)});
      case 3: return node("Power", {expression(depth - 1, scope), constant(pick({"2", "3"}))});
      case 4:
        return R"({"op":"FunctionCall","name":")" + pick({"f", "sin", "g"}) + R"(","args":[)" +
               expression(depth - 1, scope) + "]}";
      case 5: return indicator_of(depth, scope);
      case 6:
      case 7: return finite_binder(depth, scope);
      case 8: {
        const std::string t = pick({"t", "x"});
        return R"({"op":"DefiniteIntegral","bound_variable":")" + t + R"(","lower":)" + expression(depth - 1, scope) +
               R"(,"upper":)" + expression(depth - 1, scope) + R"(,"body":)" + expression(depth - 1, with(scope, t)) +
               "}";
      }
      case 9:
        return R"({"op":"Derivative","bound_variable":"x","order":1,"body":)" +
               expression(depth - 1, with(scope, "x")) + "}";
      default:
        return R"({"op":"Limit","bound_variable":"t","direction":"TWO_SIDED","target":)" +
               expression(depth - 1, scope) + R"(,"body":)" + expression(depth - 1, with(scope, "t")) + "}";
    }
  }

  std::size_t below(std::size_t n) { return random_() % n; }

 private:
  template <std::size_t N>
  std::string pick(const char* const (&words)[N]) {
    return words[below(N)];
  }

  static std::vector<std::string> with(std::vector<std::string> scope, const std::string& name) {
    scope.push_back(name);
    return scope;
  }

  // A name in scope is bound half the time and free the other half.
  std::string leaf(const std::vector<std::string>& scope) {
    if (below(3) == 0) return constant(pick({"0", "1", "2", "10"}));
    const std::string name = pick({"i", "j", "t", "x"});
    const bool in_scope = std::find(scope.begin(), scope.end(), name) != scope.end();
    return in_scope && below(2) == 0 ? bound_var(name) : free_var(name);
  }

  std::string indicator_of(int depth, const std::vector<std::string>& scope) {
    const std::string condition = comparison(pick({"GreaterThan", "LessEqual"}), expression(depth - 1, scope),
                                             expression(depth - 1, scope));
    if (below(2) == 0) return R"({"op":"Indicator","predicate":)" + condition + "}";
    return indicator(condition, constant(pick({"1", "7"})), constant("0"));
  }

  std::string finite_binder(int depth, const std::vector<std::string>& scope) {
    const std::string index = pick({"i", "j"});
    std::string domain = R"({"lower":)" + expression(depth - 1, scope);
    domain += below(3) == 0 ? R"(,"upper":)" : R"(,"upper_exclusive":)";
    domain += expression(depth - 1, scope);
    if (below(4) == 0) domain += R"(,"step":)" + constant("2");
    domain += "}";
    return finite(pick({"FiniteSum", "FiniteProduct"}), index, domain, expression(depth - 1, with(scope, index)));
  }

  std::mt19937_64 random_;
};

// The nodes of a value, each with its operation.
void collect_nodes(json::Value& value, std::vector<json::Object*>& nodes) {
  if (value.is_array()) {
    for (json::Value& element : value.as_array()) collect_nodes(element, nodes);
    return;
  }
  if (!value.is_object()) return;
  json::Object& object = value.as_object();
  if (object.find("op") != nullptr) nodes.push_back(&object);
  for (json::Member& member : object) collect_nodes(member.value, nodes);
}

// Moves one member of one binder of the formula to another name a caller may
// write: its body to "argument" or "integrand", or a bound of its index domain
// beside its index. Empty when the formula has no binder.
std::string respelled_once(const std::string& ir, BinderIr& random) {
  json::Value value = json::parse(ir);
  std::vector<json::Object*> nodes;
  collect_nodes(value, nodes);
  std::vector<json::Object*> binders;
  for (json::Object* node : nodes) {
    if (node->find("body") != nullptr) binders.push_back(node);
  }
  if (binders.empty()) return {};
  json::Object& binder = *binders[random.below(binders.size())];
  json::Value* domain = binder.find("index_domain");
  if (domain != nullptr && random.below(2) == 0) {
    const char* bound = domain->get("upper") != nullptr ? "upper" : random.below(2) == 0 ? "lower" : "upper_exclusive";
    json::Value moved = *domain->get(bound);
    domain->as_object().erase(bound);
    binder.insert_or_assign(json::String(bound), std::move(moved));
  } else {
    json::Value body = *binder.find("body");
    binder.erase("body");
    binder.insert_or_assign(json::String(random.below(2) == 0 ? "argument" : "integrand"), std::move(body));
  }
  return json::to_compact(value);
}

// Changes one node of the formula: a variable bound or free, a sum's step
// added, an Indicator's comparison flipped, one more operand, or a binder's
// member under another name. Empty when the formula has no node these apply
// to.
std::string mutated_once(const std::string& ir, BinderIr& random) {
  json::Value value = json::parse(ir);
  std::vector<json::Object*> nodes;
  collect_nodes(value, nodes);
  std::vector<json::Object*> candidates;
  for (json::Object* node : nodes) {
    const std::string op(node->find("op")->as_string());
    const bool steps = (op == "FiniteSum" || op == "FiniteProduct") && !node->find("index_domain")->get("step");
    if (op == "FreeVariable" || op == "BoundVariable" || steps || op == "Indicator" || op == "Compare" ||
        node->find("args") != nullptr) {
      candidates.push_back(node);
    }
  }
  if (candidates.empty()) return {};
  // A quarter of the time, a binder's member moves to another name a caller
  // may write.
  if (random.below(4) == 0) {
    if (std::string moved = respelled_once(ir, random); !moved.empty()) return moved;
  }
  json::Object& node = *candidates[random.below(candidates.size())];
  const std::string op(node.find("op")->as_string());
  if (op == "FreeVariable") {
    node.insert_or_assign(json::String("op"), json::Value("BoundVariable"));
  } else if (op == "BoundVariable") {
    node.insert_or_assign(json::String("op"), json::Value("FreeVariable"));
  } else if (op == "FiniteSum" || op == "FiniteProduct") {
    node.find("index_domain")->as_object().insert_or_assign(json::String("step"), json::parse(constant("1")));
  } else if (op == "Indicator" || op == "Compare") {
    json::Object* compare = &node;
    if (op == "Indicator") {
      compare = &node.find("predicate")->as_object();
      if (compare->find("op")->as_string() == "Predicate") compare = &compare->find("expression")->as_object();
    }
    const bool greater = compare->find("comparison")->as_string() == "GreaterThan";
    compare->insert_or_assign(json::String("comparison"), json::Value(greater ? "LessEqual" : "GreaterThan"));
  } else {
    node.find("args")->as_array().push_back(json::parse(free_var("x")));
  }
  return json::to_compact(value);
}

// Formulas changed in one place (a variable bound or free, a step added, a
// predicate flipped, an operand added, a binder's member moved to another
// name), some with a binder's member under another name on both sides, whose
// values differ, or of which the library gives one no value, render apart on
// every road; every rendering the reader reads reads back as its formula.
TEST(RenderTex, FormulasChangedInOnePlaceRenderApartWhenTheirValuesDiffer) {
  const std::string point = R"({"i":3,"j":-1.25,"t":0.5,"x":2})";
  BinderIr random(87);
  Context context(qz_context_create());
  int compared = 0;
  for (int trial = 0; trial < 300; ++trial) {
    std::string first = random.expression(3, {});
    // A third of the formulas carry a binder's member under another name on
    // both sides, so what differs may sit where that name holds it.
    if (random.below(3) == 0) {
      if (std::string moved = respelled_once(first, random); !moved.empty()) first = std::move(moved);
    }
    const std::string second = mutated_once(first, random);
    if (second.empty()) continue;
    const std::string first_value = value_at(context.get(), first, point);
    const std::string second_value = value_at(context.get(), second, point);
    if (first_value == second_value && first_value != "failed" && !first_value.starts_with("no function")) continue;
    ++compared;
    expect_shown_apart(context.get(), first, second);
  }
  EXPECT_GT(compared, 250);
}

}  // namespace
}  // namespace quorlin::render
