// The exact algebraic comparison of qz_verify_pair through the C interface:
// pairs proven with nothing listed, proven under listed conditions, told
// apart by a witness, or left unresolved; sums; the budget; the verdict as
// the certificate and the kernel's AUDIT_BUNDLE carry it; and, for every
// pair proven, values that agree at random points where both sides have one;
// the identity table, its kinds and its page.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <cmath>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "algebra/fraction.h"
#include "algebra/identities.h"
#include "algebra/polynomial.h"
#include "function/enclosure.h"
#include "harness.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "quorlin.h"

namespace {

namespace json = quorlin::json;
using quorlin::testing::Context;
using quorlin::testing::Formula;
using quorlin::testing::Function;
using quorlin::testing::last_error;
using quorlin::testing::Result;
using quorlin::testing::take;

// A side is TeX after "tex:", else JSON IR.
struct Verdict {
  QZ_Status status = QZ_STATUS_OK;
  std::string text;
  json::Value result;
  std::string certificate;
};

Verdict verify(const std::string& theory, const std::string& implementation) {
  Context context(qz_context_create());
  Formula left(quorlin::testing::read_side(context.get(), theory));
  Formula right(quorlin::testing::read_side(context.get(), implementation));
  Verdict verdict;
  if (!left || !right) {
    ADD_FAILURE() << theory << " | " << implementation << ": " << last_error(context.get());
    return verdict;
  }
  Result result(qz_verify_pair(context.get(), left.get(), right.get()));
  verdict.status = qz_result_status(result.get());
  verdict.text = take(qz_result_to_json(result.get()));
  verdict.result = json::parse(verdict.text);
  verdict.certificate = take(qz_result_to_tex(result.get()));
  return verdict;
}

std::string member(const Verdict& verdict, const char* name) { return json::to_compact(*verdict.result.get(name)); }

// The identities of the proof record, or "-" when there is none.
std::string identities(const Verdict& verdict) {
  for (const json::Value& record : verdict.result.get("evidence")->as_array()) {
    const json::Value* kind = record.get("kind");
    if (kind && kind->as_string() == "ALGEBRAIC_NORMAL_FORM") return json::to_compact(*record.get("identities"));
  }
  return "-";
}

// The proof record; null when there is none.
const json::Value& verdict_proof(const Verdict& verdict) {
  static const json::Value none;
  for (const json::Value& record : verdict.result.get("evidence")->as_array()) {
    const json::Value* kind = record.get("kind");
    if (kind && kind->as_string() == "ALGEBRAIC_NORMAL_FORM") return record;
  }
  return none;
}

bool has_witness(const Verdict& verdict) {
  for (const json::Value& record : verdict.result.get("evidence")->as_array()) {
    const json::Value* kind = record.get("kind");
    if (kind && kind->as_string() == "POINT_EVALUATION_WITNESS") return true;
  }
  return false;
}

constexpr const char* kProven = "ALGEBRAIC_EQUALITY";

struct Case {
  std::string theory;
  std::string implementation;
  QZ_Status status;
  std::string relation;
  std::string assumptions;
  std::string identities;
};

// x + y + x as one node of three operands, as the reader of code writes a
// sum too long to nest: read left to right, (x + y) + x.
const std::string kThreeTerms =
    R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"},)"
    R"({"op":"FreeVariable","name":"x"}]})";
const std::string kFourFactors =
    R"({"op":"Multiply","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"},)"
    R"({"op":"FreeVariable","name":"x"},{"op":"Constant","value":3}]})";

const std::vector<Case>& proven_cases() {
  static const std::vector<Case> cases = {
      // Rearrangements: nothing listed.
      {"tex:x + x", "tex:2·x", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]", "[]"},
      {"tex:(x+1)^2", "tex:x^2 + 2·x + 1", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]",
       R"(["INTEGER_POWERS"])"},
      {R"(tex:\frac{a+b}{2})", R"(tex:\frac{a}{2}+\frac{b}{2})", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]",
       "[]"},
      {R"(tex:\frac{h}{6}·s)", R"(tex:h·\frac{s}{6})", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]", "[]"},
      {"tex:a·(b+c)", "tex:a·b+a·c", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]", "[]"},
      {"tex:a·b·c", "tex:c·b·a", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]", "[]"},
      // Decimals written in TeX are the decimals they write.
      {"tex:0.1·x", R"(tex:\frac{x}{10})", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]", "[]"},
      {"tex:0.5", R"(tex:\frac{1}{2})", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]", "[]"},
      // The identity table; a condition that holds everywhere is not listed.
      {R"(tex:\exp(a+b))", R"(tex:\exp(a)·\exp(b))", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]",
       R"(["EXP_OF_SUM"])"},
      {R"(tex:\exp(-x))", R"(tex:\frac{1}{\exp(x)})", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]",
       R"(["EXP_OF_MULTIPLE"])"},
      {R"(tex:\exp(\frac{x}{2})^2)", R"(tex:\exp(x))", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]",
       R"(["EXP_OF_MULTIPLE","INTEGER_POWERS"])"},
      {R"(tex:\frac{1}{1+\exp(-x)})", R"(tex:\frac{\exp(x)}{\exp(x)+1})", QZ_STATUS_ALGEBRAIC_EQUALITY,
       "EXACT_EQUALITY", "[]", R"(["EXP_OF_MULTIPLE"])"},
      {R"(tex:\log(\exp(x)))", "tex:x", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]", R"(["LOG_OF_EXP"])"},
      {R"(tex:\operatorname{log1p}(x))", R"(tex:\log(1+x))", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]",
       R"(["LOG1P"])"},
      {R"(tex:\operatorname{expm1}(x))", R"(tex:\exp(x) - 1)", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]",
       R"(["EXPM1"])"},
      {R"(tex:\sin(\frac{a+b}{2}))", R"(tex:\sin(\frac{a}{2}+\frac{b}{2}))", QZ_STATUS_ALGEBRAIC_EQUALITY,
       "EXACT_EQUALITY", "[]", "[]"},
      {R"(tex:2·\sin(x))", R"({"op":"Add","args":[{"op":"Sin","args":[{"op":"FreeVariable","name":"x"}]},)"
                              R"({"op":"FunctionCall","name":"sin","args":[{"op":"FreeVariable","name":"x"}]}]})",
       QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]", "[]"},
      {R"(tex:\frac{x^2+1}{x^2+1})", "tex:1", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]",
       R"(["INTEGER_POWERS"])"},
      // Conditions the proof rests on, listed.
      {R"(tex:\frac{x^2-1}{x-1})", "tex:x+1", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: x - 1 ≠ 0"])", R"(["INTEGER_POWERS"])"},
      {R"(tex:\exp(\log(x)))", "tex:x", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: x > 0"])", R"(["EXP_OF_LOG"])"},
      {R"(tex:\sqrt{x}·\sqrt{x})", "tex:x", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: x ≥ 0"])", R"(["SQRT_SQUARED"])"},
      {R"(tex:\frac{a}{b}·b)", "tex:a", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: b ≠ 0"])", "[]"},
      {R"(tex:x^{0.5}·x^{1.5})", "tex:x^2", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: x ≥ 0"])", R"(["SQRT_SQUARED","INTEGER_POWERS"])"},
      // The quadratic formula against its rationalized form.
      {R"(tex:\frac{-b + \sqrt{b^2 - 4·a·c}}{2·a})", R"(tex:\frac{2·c}{-b - \sqrt{b^2 - 4·a·c}})",
       QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: a ≠ 0","CONDITION: b + \\sqrt{b^2 - 4·a·c} ≠ 0","CONDITION: b^2 - 4·a·c ≥ 0"])",
       R"(["SQRT_SQUARED","INTEGER_POWERS"])"},
      {R"(tex:\exp(\frac{x}{2})·\exp(\frac{x}{3}))", R"(tex:\exp(\frac{5·x}{6}))", QZ_STATUS_ALGEBRAIC_EQUALITY,
       "EXACT_EQUALITY", "[]", R"(["EXP_OF_MULTIPLE"])"},
      {R"(tex:\log(\exp(a)·\exp(b)))", "tex:a+b", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]",
       R"(["LOG_OF_EXP"])"},
      // Sums: index shifts, linearity and constant factors.
      {R"(tex:\sum_{i=0}^{n-1} (i+1))", R"(tex:\sum_{j=1}^{n} j)", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY",
       "[]", R"(["SUM_LINEARITY","SUM_INDEX_SHIFT"])"},
      {R"(tex:\sum_{i=1}^{n} (a·x_i + y_i))", R"(tex:\sum_{k=1}^{n} (y_k + x_k·a))", QZ_STATUS_ALGEBRAIC_EQUALITY,
       "EXACT_EQUALITY", "[]", R"(["SUM_LINEARITY","SUM_CONSTANT_FACTOR","SUM_INDEX_SHIFT"])"},
      {R"(tex:\sum_{i=1}^{n} 3·x_i)",
       R"({"op":"Multiply","args":[{"op":"Constant","value":3},{"op":"FiniteSum","bound_index":"k",)"
       R"("index_domain":{"lower":{"op":"Constant","value":0},"upper_exclusive":{"op":"FreeVariable","name":"n"}},)"
       R"("body":{"op":"IndexedValue","name":"x","indices":[{"op":"Add","args":[{"op":"BoundVariable","name":"k"},)"
       R"({"op":"Constant","value":1}]}]}}]})",
       QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]", R"(["SUM_CONSTANT_FACTOR","SUM_INDEX_SHIFT"])"},
      // A first term split off, the rest read shifted: f(1) + Σ_{i=1}^{n-1}
      // f(i+1), where the shorter range is not reversed.
      {R"({"op":"FiniteSum","bound_index":"i","index_domain":{"lower":{"op":"Constant","value":1},)"
       R"("upper":{"op":"FreeVariable","name":"n"}},"body":{"op":"FunctionCall","name":"f","args":[)"
       R"({"op":"BoundVariable","name":"i"}]}})",
       R"({"op":"Add","args":[{"op":"FunctionCall","name":"f","args":[{"op":"Constant","value":1}]},)"
       R"({"op":"FiniteSum","bound_index":"i","index_domain":{"lower":{"op":"Constant","value":1},"upper":)"
       R"({"op":"Subtract","args":[{"op":"FreeVariable","name":"n"},{"op":"Constant","value":1}]}},)"
       R"("body":{"op":"FunctionCall","name":"f","args":[{"op":"Add","args":[{"op":"BoundVariable","name":"i"},)"
       R"({"op":"Constant","value":1}]}]}}]})",
       QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: n - 1 ≥ 0"])",
       R"(["SUM_INDEX_SHIFT","SUM_RANGE_SPLIT"])"},
  };
  return cases;
}

TEST(AlgebraTest, ProvenPairsNameTheirIdentitiesAndConditions) {
  for (const Case& c : proven_cases()) {
    SCOPED_TRACE(c.theory + " | " + c.implementation);
    const Verdict verdict = verify(c.theory, c.implementation);
    EXPECT_EQ(verdict.status, c.status);
    EXPECT_EQ(verdict.result.get("status")->as_string(), kProven);
    EXPECT_EQ(verdict.result.get("relation")->as_string(), c.relation);
    EXPECT_EQ(member(verdict, "assumptions"), c.assumptions);
    EXPECT_EQ(member(verdict, "diagnostics"), "[]");
    EXPECT_EQ(identities(verdict), c.identities);
    // The comparison record comes first, as for every verdict.
    EXPECT_EQ(json::to_compact(verdict.result.get("evidence")->as_array().at(0)),
              R"({"kernel_verified":false,"kind":"NATIVE_SEMANTIC_COMPARISON","level":"FORMALLY_DERIVED"})");
  }
}

// Sums and products of many operands in one node are proven as the chains of
// binary nodes they stand for. (The function evaluator of a result's function
// views takes two operands, so they stay out of the random points above.)
TEST(AlgebraTest, SumsAndProductsOfManyOperandsAreProvenAsTheirChains) {
  const Case cases[] = {
      {kThreeTerms, "tex:2·x + y", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]", "[]"},
      {kFourFactors, "tex:3·x^2·y", QZ_STATUS_ALGEBRAIC_EQUALITY, "EXACT_EQUALITY", "[]", R"(["INTEGER_POWERS"])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theory + " | " + c.implementation);
    const Verdict verdict = verify(c.theory, c.implementation);
    EXPECT_EQ(verdict.status, c.status);
    EXPECT_EQ(member(verdict, "assumptions"), c.assumptions);
    EXPECT_EQ(identities(verdict), c.identities);
  }
}

// Pairs the table does not prove: a witness where they differ, and nothing
// claimed where they are equal by identities beyond it.
TEST(AlgebraTest, FalseIdentitiesAreNeverProven) {
  const struct {
    std::string theory;
    std::string implementation;
    QZ_Status status;
  } cases[] = {
      {R"(tex:\sqrt{x^2})", "tex:x", QZ_STATUS_DIVERGED},
      {kThreeTerms, "tex:x + y", QZ_STATUS_DIVERGED},
      {kFourFactors, "tex:3·x·y", QZ_STATUS_DIVERGED},
      {R"(tex:\exp(a+b))", R"(tex:\exp(a)+\exp(b))", QZ_STATUS_DIVERGED},
      {R"(tex:\log(a·b))", R"(tex:\log(a)·\log(b))", QZ_STATUS_DIVERGED},
      {"tex:(a+b)^2", "tex:a^2+b^2", QZ_STATUS_DIVERGED},
      {R"(tex:\frac{x}{x})", "tex:x", QZ_STATUS_DIVERGED},
      {R"(tex:\sum_{i=1}^{n} x_i)", R"(tex:\sum_{i=0}^{n} x_i)", QZ_STATUS_DIVERGED},
      {R"(tex:\sum_{i=1}^{n} x_i^2)", R"(tex:\sum_{i=1}^{n} x_i)", QZ_STATUS_DIVERGED},
      // A JSON double is the binary number it holds, not the decimal 1/10.
      {R"({"op":"Multiply","args":[{"op":"Constant","value":0.1},{"op":"FreeVariable","name":"x"}]})",
       R"(tex:\frac{x}{10})", QZ_STATUS_DIVERGED},
      // The near-identities beside the table's rows.
      {R"(tex:\log(a+b))", R"(tex:\log(a)+\log(b))", QZ_STATUS_DIVERGED},
      {R"(tex:\sqrt{a+b})", R"(tex:\sqrt{a}+\sqrt{b})", QZ_STATUS_DIVERGED},
      {R"(tex:\sin(x)^2+\cos(x)^2)", "tex:2", QZ_STATUS_DIVERGED},
      {R"(tex:\abs{x})", "tex:x", QZ_STATUS_DIVERGED},
      {R"({"op":"Power","args":[{"op":"Power","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":2}]},)"
       R"({"op":"Constant","value":0.5}]})",
       R"({"op":"FreeVariable","name":"x"})", QZ_STATUS_DIVERGED},
      {R"(tex:\log(a^2))", R"(tex:2·\log(a)+1)", QZ_STATUS_DIVERGED},
      {R"(tex:\sum_{i=1}^{n} i)", R"(tex:\frac{n·(n-1)}{2})", QZ_STATUS_DIVERGED},
      {R"(tex:\tan(x))", R"(tex:\frac{\cos(x)}{\sin(x)})", QZ_STATUS_DIVERGED},
      {R"(tex:\cosh(x))", R"(tex:\frac{\exp(x)-\exp(-x)}{2})", QZ_STATUS_DIVERGED},
      // A negative base's names take integers, where the sides differ.
      {R"({"op":"Power","args":[{"op":"Negate","args":[{"op":"Constant","value":1}]},)"
       R"({"op":"FreeVariable","name":"n"}]})",
       "tex:1", QZ_STATUS_DIVERGED},
      {R"({"op":"FiniteProduct","bound_index":"i","index_domain":{"lower":{"op":"Constant","value":1},)"
       R"("upper":{"op":"FreeVariable","name":"n"}},"body":{"op":"Negate","args":[{"op":"IndexedValue","name":"x",)"
       R"("indices":[{"op":"BoundVariable","name":"i"}]}]}})",
       R"({"op":"FiniteProduct","bound_index":"i","index_domain":{"lower":{"op":"Constant","value":1},)"
       R"("upper":{"op":"FreeVariable","name":"n"}},"body":{"op":"IndexedValue","name":"x",)"
       R"("indices":[{"op":"BoundVariable","name":"i"}]}})",
       QZ_STATUS_DIVERGED},
      // Beyond the table: not proven, and no witness.
      {R"(tex:\sin(2·x))", R"(tex:2·\sin(x)·\cos(x))", QZ_STATUS_UNRESOLVED},
      {R"(tex:\operatorname{erf}(x))", R"(tex:1-\operatorname{erfc}(x))", QZ_STATUS_UNRESOLVED},
      // An exponent that is a quotient is no integer, however its numerator reads.
      {R"({"op":"Power","args":[{"op":"FreeVariable","name":"x"},{"op":"Divide","args":[{"op":"Constant","value":2},)"
       R"({"op":"FreeVariable","name":"y"}]}]})",
       R"({"op":"Power","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":2}]})", QZ_STATUS_DIVERGED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.theory + " | " + c.implementation);
    const Verdict verdict = verify(c.theory, c.implementation);
    EXPECT_EQ(verdict.status, c.status);
    EXPECT_EQ(identities(verdict), "-");
    EXPECT_EQ(has_witness(verdict), c.status == QZ_STATUS_DIVERGED);
  }
}

// Pairs that are the same formula read together keep their answer: two
// equal hashes and the comparison record alone.
TEST(AlgebraTest, ExactEqualityIsUnchanged) {
  const std::pair<const char*, const char*> cases[] = {
      {"tex:x + y", "tex:y + x"},
      {R"(tex:\frac{a+b}{2})", R"(tex:\frac{b+a}{2})"},
      {R"(tex:\exp(x) + 1)", R"(tex:1 + \exp(x))"},
      {"tex:(x+1)^{3000}", "tex:(1+x)^{3000}"},
  };
  for (const auto& [theory, implementation] : cases) {
    SCOPED_TRACE(std::string(theory) + " | " + implementation);
    const Verdict verdict = verify(theory, implementation);
    EXPECT_EQ(verdict.status, QZ_STATUS_EXACT_EQUALITY);
    EXPECT_EQ(member(verdict, "relation"), R"("EXACT_EQUALITY")");
    EXPECT_EQ(member(verdict, "theory_hash"), member(verdict, "implementation_hash"));
    EXPECT_EQ(member(verdict, "evidence"),
              R"([{"kernel_verified":false,"kind":"NATIVE_SEMANTIC_COMPARISON","level":"FORMALLY_DERIVED"}])");
    EXPECT_EQ(member(verdict, "assumptions"), "[]");
  }
}

// (x+y+z+w)^n written out term by term, each coefficient the multinomial
// n!/(i!·j!·k!·l!) of its exponents, a coefficient or exponent 1 left out;
// the terms in parenthesized groups of 32, within the TeX reader's nesting.
std::string four_term_expansion(int n) {
  const auto factorial = [](int k) {
    double f = 1;
    for (int m = 2; m <= k; ++m) f *= m;
    return f;
  };
  std::string tex = "tex:(";
  int terms = 0;
  for (int i = n; i >= 0; --i) {
    for (int j = n - i; j >= 0; --j) {
      for (int k = n - i - j; k >= 0; --k) {
        const int l = n - i - j - k;
        const double c = factorial(n) / (factorial(i) * factorial(j) * factorial(k) * factorial(l));
        std::string term = c == 1 ? "" : std::to_string(static_cast<long long>(std::llround(c)));
        const std::pair<const char*, int> factors[] = {{"x", i}, {"y", j}, {"z", k}, {"w", l}};
        for (const auto& [name, exponent] : factors) {
          if (exponent == 0) continue;
          if (!term.empty()) term += "·";
          term += name;
          if (exponent > 1) term += "^{" + std::to_string(exponent) + "}";
        }
        if (terms > 0) tex += terms % 32 == 0 ? ")+(" : "+";
        tex += term;
        ++terms;
      }
    }
  }
  return tex + ")";
}

// Large powers answer: proven, or unresolved with the budget named.
TEST(AlgebraTest, LargePowersStopAtTheBudget) {
  const struct {
    std::string theory;
    std::string implementation;
    QZ_Status status;
  } cases[] = {
      {"tex:(x+y+z+w)^{40}", "tex:(w+z+y+x)^{39}·(x+y+z+w)", QZ_STATUS_ALGEBRAIC_EQUALITY},
      // 560 terms times 560: the product holds at most the 3,654 monomials of
      // degree 26 in four names.
      {"tex:(x+y+z+w)^{13}·(x+y+z+w)^{13}", "tex:(x+y+z+w)^{26}", QZ_STATUS_ALGEBRAIC_EQUALITY},
      // 455 terms, some 6,000 nodes.
      {"tex:(x+y+z+w)^{12}", four_term_expansion(12), QZ_STATUS_ALGEBRAIC_EQUALITY},
      {"tex:(x+1)^{3000}", "tex:(x+1)^{2999}·(1+x)", QZ_STATUS_ALGEBRAIC_EQUALITY},
      {"tex:(a+b+c+d+e+f+g+h)^{400}", "tex:(h+g+f+e+d+c+b+a)^{399}·(a+b+c+d+e+f+g+h)", QZ_STATUS_UNRESOLVED},
      {"tex:(x+1)^{60000}·(x+2)^{60000}", "tex:(x+1)^{59999}·(x+2)^{60000}·(x+1)", QZ_STATUS_UNRESOLVED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.theory + " | " + c.implementation.substr(0, 200));
    const Verdict verdict = verify(c.theory, c.implementation);
    EXPECT_EQ(verdict.status, c.status);
    if (c.status == QZ_STATUS_UNRESOLVED) {
      const json::Array& diagnostics = verdict.result.get("diagnostics")->as_array();
      ASSERT_FALSE(diagnostics.empty());
      EXPECT_EQ(diagnostics.back().as_string(), "the algebra budget was spent before the normal forms could be compared");
    }
  }
}

// The budget's estimates read a term's total degree where the polynomial
// keeps it packed beside the exponents: it is the sum of the exponents, in
// rings of one to hundreds of names, for exponents that pack many to a word
// and for exponents past a word.
TEST(AlgebraTest, TermDegreesAreTheSumsOfTheirExponents) {
  namespace algebra = quorlin::algebra;
  std::mt19937_64 random(128);
  for (const long variables : {1L, 2L, 3L, 7L, 16L, 65L, 600L}) {
    const algebra::Ring ring(variables);
    for (const std::uint64_t largest : {std::uint64_t{1}, std::uint64_t{40}, std::uint64_t{1} << 20,
                                        std::uint64_t{1} << 40, std::uint64_t{1} << 62}) {
      SCOPED_TRACE(std::to_string(variables) + " names, exponents up to " + std::to_string(largest));
      algebra::Polynomial p(ring);
      for (int term = 0; term < 20; ++term) {
        std::vector<std::uint64_t> exponents(static_cast<std::size_t>(variables));
        // A few exponents set, so no sum passes 2^64.
        for (int set = 0; set < 3; ++set) exponents[random() % exponents.size()] = random() % (largest + 1);
        p.push_term(algebra::rational(term + 1), exponents);
      }
      p.finish_terms();
      ASSERT_FALSE(p.is_zero());
      for (std::size_t term = 0; term < p.length(); ++term) {
        std::uint64_t sum = 0;
        for (const std::uint64_t e : p.exponents(term)) sum += e;
        EXPECT_EQ(static_cast<std::uint64_t>(p.term_degree(term)), sum);
      }
      EXPECT_EQ(p.total_degree(), p.term_degree(0));
    }
  }
  EXPECT_EQ(algebra::Polynomial(algebra::Ring(4)).total_degree(), 0);
}

// A polynomial's terms are kept in its ring's context: assigning it the value
// of a polynomial of another ring (of another number of names) is refused as
// a broken invariant, which the C boundary contains, and leaves it as it was.
TEST(AlgebraTest, APolynomialIsAssignedValuesOfItsOwnRingOnly) {
  namespace algebra = quorlin::algebra;
  const algebra::Ring ring(2);
  const algebra::Ring other(5);
  algebra::Polynomial p = algebra::Polynomial::variable(ring, 1);
  p = algebra::Polynomial::one(ring);
  EXPECT_TRUE(p.is_one());
  const algebra::Polynomial y = algebra::Polynomial::variable(ring, 1);
  p = y;
  EXPECT_EQ(p.degree_in(1), 1);
  EXPECT_THROW(p = algebra::Polynomial::variable(other, 4), std::logic_error);
  EXPECT_EQ(&p.ring(), &ring);
  EXPECT_EQ(p.degree_in(1), 1);
  EXPECT_EQ(p.length(), 1u);
}

// A sum of terms in balanced parentheses, so that its IR nests within the
// reader's limit however many terms it has.
std::string balanced_sum(const std::vector<std::string>& terms, std::size_t first, std::size_t count) {
  if (count == 1) return terms[first];
  const std::size_t half = count / 2;
  return "(" + balanced_sum(terms, first, half) + "+" + balanced_sum(terms, first + half, count - half) + ")";
}

// Square roots squared over hundreds of distinct names are reduced in one
// pass: the pair is proven, with one condition for each name.
TEST(AlgebraTest, SquareRootsOverManyNamesAreReduced) {
  std::vector<std::string> squares;
  std::vector<std::string> names;
  for (int k = 0; k < 400; ++k) {
    const std::string name = "\\mathrm{x\\_" + std::to_string(k) + "}";
    squares.push_back("\\sqrt{" + name + "}^{2}");
    names.push_back(name);
  }
  const Verdict verdict =
      verify("tex:" + balanced_sum(squares, 0, squares.size()), "tex:" + balanced_sum(names, 0, names.size()));
  EXPECT_EQ(verdict.status, QZ_STATUS_ALGEBRAIC_EQUALITY);
  EXPECT_EQ(verdict.result.get("assumptions")->as_array().size(), 400u);
  EXPECT_EQ(identities(verdict), R"(["SQRT_SQUARED","INTEGER_POWERS"])");
}

// Exponentials squared over distinct names: each name is a variable of the
// ring, so every term is as wide as the names are many, and a sum's reading
// grows as the square of its names. A thousand are proven, and 1,100 in a
// ring twice as wide, whose reading charges nearly the whole budget: the
// least work estimated for it stays below what it charges. From 1,200 on
// the budget is spent, and from 1,500 the reading's least work passes it,
// so the comparison gives up before it reads anything; either way with the
// result no larger than the sides.
TEST(AlgebraTest, ExponentialsOverThousandsOfNamesGiveUpBeforeTheyAreRead) {
  for (const int count : {1000, 1100, 1200, 1500, 1900, 2000}) {
    std::vector<std::string> squares;
    std::vector<std::string> doubled;
    for (int k = 0; k < count; ++k) {
      const std::string name = "\\mathrm{x\\_" + std::to_string(k) + "}";
      squares.push_back("\\exp(" + name + ")^{2}");
      doubled.push_back("\\exp(2·" + name + ")");
    }
    SCOPED_TRACE(count);
    const Verdict verdict =
        verify("tex:" + balanced_sum(squares, 0, squares.size()), "tex:" + balanced_sum(doubled, 0, doubled.size()));
    if (count <= 1100) {
      EXPECT_EQ(verdict.status, QZ_STATUS_ALGEBRAIC_EQUALITY);
      continue;
    }
    EXPECT_EQ(verdict.status, QZ_STATUS_UNRESOLVED);
    const json::Array& diagnostics = verdict.result.get("diagnostics")->as_array();
    ASSERT_FALSE(diagnostics.empty());
    EXPECT_EQ(diagnostics.back().as_string(), "the algebra budget was spent before the normal forms could be compared");
    EXPECT_LT(verdict.text.size(), std::size_t{1} << 20);
  }
}

// The same exponentials over 1,500 names, each square less its double in
// parentheses of its own, against 0: each difference vanishes as it is
// read, so no sum around it copies its terms, and the reading stays within
// the budget though its sides are as long as a pair given up before it is
// read.
TEST(AlgebraTest, ExponentialsThatCancelAsTheyAreReadAreNotGivenUp) {
  std::vector<std::string> differences;
  for (int k = 0; k < 1500; ++k) {
    const std::string name = "\\mathrm{x\\_" + std::to_string(k) + "}";
    differences.push_back("(\\exp(" + name + ")^{2} - \\exp(2·" + name + "))");
  }
  const Verdict verdict = verify("tex:" + balanced_sum(differences, 0, differences.size()), "tex:0");
  EXPECT_EQ(verdict.status, QZ_STATUS_ALGEBRAIC_EQUALITY);
}

// t_0 = x, t_k = exp(t_(k-1) + log(t_(k-1) + 1)) for k up to 10, against
// itself plus 0: each condition t_(k-1) + 1 > 0 is written over the normal
// form's atoms while that is short, else as the TeX of the logarithm's
// operand, so no condition outgrows the sides.
TEST(AlgebraTest, ConditionsOfANestedChainGrowLinearly) {
  std::string t = "x";
  for (int k = 1; k <= 10; ++k) t = "\\exp(" + t + " + \\log(" + t + " + 1))";
  const Verdict verdict = verify("tex:" + t, "tex:" + t + " + 0");
  EXPECT_EQ(verdict.status, QZ_STATUS_ALGEBRAIC_EQUALITY);
  EXPECT_EQ(identities(verdict), R"(["EXP_OF_SUM","EXP_OF_LOG"])");
  const json::Array& conditions = verdict.result.get("assumptions")->as_array();
  ASSERT_EQ(conditions.size(), 10u);
  EXPECT_EQ(conditions[0].as_string(), "CONDITION: x + 1 > 0");
  std::size_t nodes = 0;
  const std::string op = "\"op\"";
  for (std::size_t at = verdict.text.find(op); at != std::string::npos; at = verdict.text.find(op, at + 1)) ++nodes;
  for (const json::Value& condition : conditions) {
    EXPECT_LE(condition.as_string().size(), 4096 + 16 * nodes);
  }
}

// Conditions stay small and true: one for each factor of a divisor, none
// that another listed one implies, none on a sum's index that its range
// makes true, and one on indexed values stated over the range.
TEST(AlgebraTest, ConditionsAreWrittenOverFactorsAndLeaveOutWhatTheyImply) {
  const struct {
    std::string theory;
    std::string implementation;
    std::string assumptions;
  } cases[] = {
      {R"(tex:\frac{x}{x^2·y})", R"(tex:\frac{1}{x·y})", R"(["CONDITION: x ≠ 0","CONDITION: y ≠ 0"])"},
      {R"(tex:\frac{\exp(\log(x))}{x})", "tex:1", R"(["CONDITION: x > 0"])"},
      {R"(tex:\frac{x}{x}·\exp(\log(x)))", "tex:x", R"(["CONDITION: x > 0"])"},
      {R"(tex:\frac{\log(x·y)}{x})", R"(tex:\frac{\log(x)+\log(y)}{x})",
       R"(["CONDITION: x > 0","CONDITION: y > 0"])"},
      // A root alone as a divisor is not zero where its radicand is
      // positive, an absolute value where its operand is not zero.
      {R"(tex:\frac{\sqrt{x^3}}{\sqrt{x}})", "tex:x", R"(["CONDITION: x > 0"])"},
      {R"(tex:\frac{1}{\sqrt{x}})", R"(tex:\frac{\sqrt{x}}{x})", R"(["CONDITION: x > 0"])"},
      // x - 1 > 0 implies x + 1 > 0.
      {R"(tex:\frac{y}{\sqrt{x-1}·\sqrt{x+1}})", R"(tex:\frac{y}{\sqrt{x^2-1}})", R"(["CONDITION: x - 1 > 0"])"},
      {R"(tex:\frac{y}{\abs{x-1}})", R"(tex:\frac{y}{\abs{x-1}}+0)", R"(["CONDITION: x - 1 ≠ 0"])"},
      // Real where -x ≥ 0 only: the first point tried gives no value, a
      // later one does, and the proof stands.
      {R"(tex:\sqrt{-x}·\sqrt{-x})", "tex:-x", R"(["CONDITION: -x ≥ 0"])"},
      // x - 1 > 0 implies x ≠ 0, whichever is met first.
      {R"(tex:\frac{\exp(\log(x-1))}{x})", R"(tex:\frac{x-1}{x})", R"(["CONDITION: x - 1 > 0"])"},
      {R"(tex:\frac{1}{x}·\exp(\log(x-1)))", R"(tex:\frac{x-1}{x})", R"(["CONDITION: x - 1 > 0"])"},
      {R"(tex:\frac{1}{x-2}·\exp(\log(x-1)))", R"(tex:\frac{x-1}{x-2})",
       R"(["CONDITION: x - 2 ≠ 0","CONDITION: x - 1 > 0"])"},
      {R"(tex:\frac{\abs{x}}{\abs{x}·x})", R"(tex:\frac{1}{x})", R"(["CONDITION: x ≠ 0"])"},
      // The harmonic sum against its shifted form: i ≠ 0 holds for every i
      // from 1 to n.
      {R"(tex:\sum_{i=1}^{n} \frac{1}{i})", R"(tex:\sum_{j=0}^{n-1} \frac{1}{j+1})", "[]"},
      {R"(tex:\sum_{i=1}^{n} \exp(\log(x_{i})))", R"(tex:\sum_{i=1}^{n} x_{i})",
       R"(["CONDITION: x_{i} > 0 for i from 1 to n"])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.theory + " | " + c.implementation);
    const Verdict verdict = verify(c.theory, c.implementation);
    EXPECT_EQ(verdict.status, QZ_STATUS_ALGEBRAIC_EQUALITY);
    EXPECT_EQ(member(verdict, "assumptions"), c.assumptions);
  }
}

// Sides with no real value at any point are never proven equal.
TEST(AlgebraTest, SidesWithoutARealValueAreNotProven) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"op":"Power","args":[{"op":"Constant","value":-0.5},{"op":"Constant","value":0.5}]})",
       R"({"op":"Add","args":[{"op":"Power","args":[{"op":"Constant","value":-0.5},{"op":"Constant","value":0.5}]},)"
       R"({"op":"Constant","value":0}]})"},
      {R"(tex:\sqrt{-x^2-1})", R"(tex:\sqrt{-x^2-1}+0)"},
      {R"(tex:\log(-\exp(x)))", R"(tex:\log(-\exp(x))+0)"},
      {R"(tex:\log(0)·x)", R"(tex:\log(0)·x+0)"},
      // Proven by the normal forms, but real at no point the search tries.
      {R"(tex:\sqrt{2·x-x^2-2})", R"(tex:\sqrt{2·x-x^2-2}+0)"},
      {R"(tex:\log(2·x-x^2-2)·y)", R"(tex:y·\log(2·x-x^2-2))"},
      {R"(tex:\sqrt{x-y}·\sqrt{y-x-1})", R"(tex:\sqrt{y-x-1}·\sqrt{x-y}+0)"},
      // A negative base to an integer exponent is real, but not beside a
      // root of a value negative everywhere.
      {R"({"op":"Multiply","args":[{"op":"Power","args":[{"op":"Constant","value":-1},)"
       R"({"op":"FreeVariable","name":"n"}]},{"op":"FunctionCall","name":"sqrt","args":[{"op":"Subtract","args":[)"
       R"({"op":"Constant","value":-1},{"op":"Power","args":[{"op":"FreeVariable","name":"x"},)"
       R"({"op":"Constant","value":2}]}]}]}]})",
       R"({"op":"Multiply","args":[{"op":"FunctionCall","name":"sqrt","args":[{"op":"Subtract","args":[)"
       R"({"op":"Constant","value":-1},{"op":"Power","args":[{"op":"FreeVariable","name":"x"},)"
       R"({"op":"Constant","value":2}]}]}]},{"op":"Power","args":[{"op":"Constant","value":-1},)"
       R"({"op":"FreeVariable","name":"n"}]}]})"},
  };
  for (const auto& [theory, implementation] : cases) {
    SCOPED_TRACE(theory + " | " + implementation);
    const Verdict verdict = verify(theory, implementation);
    EXPECT_EQ(verdict.status, QZ_STATUS_UNRESOLVED);
    EXPECT_EQ(identities(verdict), "-");
    EXPECT_EQ(member(verdict, "diagnostics"), R"(["canonical forms differ and no point could be evaluated: )"
                                              R"(a side has no real value at any point tried"])");
  }
}

// The verdict as the certificate shows it and as the kernel's AUDIT_BUNDLE
// reads it back from the result's JSON.
TEST(AlgebraTest, CertificateAndAuditBundleCarryTheVerdict) {
  for (const Case& c : proven_cases()) {
    SCOPED_TRACE(c.theory + " | " + c.implementation);
    const Verdict verdict = verify(c.theory, c.implementation);
    EXPECT_NE(verdict.certificate.find(R"(\texttt{ALGEBRAIC\_EQUALITY})"), std::string::npos) << verdict.certificate;
    // The certificate lists the conditions among the assumptions.
    EXPECT_EQ(verdict.certificate.find("CONDITION:") != std::string::npos, c.assumptions != "[]");
    const quorlin::testing::KernelOutcome outcome = quorlin::testing::run_kernel(
        quorlin::testing::kernel_request("F", "AUDIT_BUNDLE", R"("result":)" + verdict.text).c_str());
    ASSERT_EQ(outcome.error, "");
    const json::Value bundle = json::parse(outcome.response);
    const json::Value& result = *bundle.get("result")->get("result");
    EXPECT_EQ(result.get("status")->as_string(), kProven);
    EXPECT_EQ(result.get("relation")->as_string(), c.relation);
    EXPECT_EQ(json::to_compact(*result.get("assumptions")), c.assumptions);
    EXPECT_EQ(json::to_compact(*result.get("evidence")), member(verdict, "evidence"));
  }
}

// ---- Soundness: values agree where both sides have one -----------------------

// The value of a side's function at a point as the function evaluator
// computes it, or none where it has none.
std::optional<double> value_at(QZ_Context* context, const QZ_Function* function, const std::string& bindings) {
  char* value = qz_function_evaluate_json(context, function, bindings.c_str());
  if (value == nullptr) return std::nullopt;
  const json::Value read = json::parse(take(value));
  if (!read.is_number()) return std::nullopt;
  return read.as_number().to_double();
}

TEST(AlgebraTest, ProvenPairsAgreeAtRandomPoints) {
  std::mt19937 random(20261217);
  // Dyadic rationals of either sign, exact as doubles.
  std::uniform_int_distribution<int> numerator(-96, 96);
  const std::vector<std::string> names = {"a", "b", "c", "h", "s", "x", "y"};
  for (const Case& c : proven_cases()) {
    // The function evaluator computes no sums.
    if (c.theory.find("sum") != std::string::npos || c.theory.find("Sum") != std::string::npos) continue;
    SCOPED_TRACE(c.theory + " | " + c.implementation);
    Context context(qz_context_create());
    Formula theory(quorlin::testing::read_side(context.get(), c.theory));
    Formula implementation(quorlin::testing::read_side(context.get(), c.implementation));
    Result result(qz_verify_pair(context.get(), theory.get(), implementation.get()));
    ASSERT_EQ(qz_result_status(result.get()), QZ_STATUS_ALGEBRAIC_EQUALITY);
    Function theory_function(qz_result_theory_function(result.get()));
    Function implementation_function(qz_result_implementation_function(result.get()));
    int agreed = 0;
    for (int point = 0; point < 64; ++point) {
      std::string bindings = "{";
      for (const std::string& name : names) {
        if (bindings.size() > 1) bindings += ",";
        bindings += "\"" + name + "\":" + json::to_compact(json::Value(json::Number::from_double(numerator(random) / 16.0)));
      }
      bindings += "}";
      const std::optional<double> left = value_at(context.get(), theory_function.get(), bindings);
      const std::optional<double> right = value_at(context.get(), implementation_function.get(), bindings);
      if (!left || !right || !std::isfinite(*left) || !std::isfinite(*right)) continue;
      EXPECT_NEAR(*left, *right, 1e-9 * std::max(1.0, std::fabs(*left))) << bindings;
      ++agreed;
    }
    EXPECT_GE(agreed, 8);
  }
}

// ---- The rows that split logarithms, powers, roots and absolute values ----

// The values one random point gives the names a side reads: dyadic numbers
// in [-4, 4], drawn on first reading and kept for the point; n, a sum's
// bound, an integer from -3 to 12, empty and reversed ranges among them; an
// indexed name a number at each index.
class RandomPoint final : public quorlin::function::PointValues {
 public:
  explicit RandomPoint(std::mt19937& random) : random_(random) {}
  std::optional<json::Number> variable(std::string_view name) override {
    return json::Number::from_double((*this)[name]);
  }
  std::optional<json::Number> element(std::string_view name, std::int64_t index) override {
    return json::Number::from_double((*this)[std::string(name) + "_" + std::to_string(index)]);
  }
  // Gives the name a value of the caller's choosing before it is read.
  void set(const std::string& name, double value) { values_[name] = value; }
  double operator[](std::string_view name) {
    auto found = values_.find(name);
    if (found == values_.end()) {
      std::uniform_int_distribution<int> sixteenths(-64, 64);
      std::uniform_int_distribution<int> bound(-3, 12);
      found = values_.emplace(std::string(name), name == "n" ? bound(random_) : sixteenths(random_) / 16.0).first;
    }
    return found->second;
  }
  // Whether every x_i from `first` to n is positive.
  bool all_positive(const char* name, int first) {
    for (int i = first; i <= (*this)["n"]; ++i) {
      if ((*this)[std::string(name) + "_" + std::to_string(i)] <= 0) return false;
    }
    return true;
  }
  std::string text() const {
    std::string written;
    for (const auto& [name, value] : values_) written += name + "=" + std::to_string(value) + " ";
    return written;
  }

 private:
  std::mt19937& random_;
  std::map<std::string, double, std::less<>> values_;
};

// A pair the extended rows prove, with what the proof lists, and where its
// conditions hold, as a test of the point's values.
struct IdentityPair {
  std::string theory;
  std::string implementation;
  std::string relation;
  std::string assumptions;
  std::string identities;
  std::function<bool(RandomPoint&)> conditions;
};

const auto everywhere = [](RandomPoint&) { return true; };

// JSON IR for the powers TeX does not write.
std::string name_ir(const char* name) { return std::string(R"({"op":"FreeVariable","name":")") + name + "\"}"; }
std::string constant_ir(const char* value) { return std::string(R"({"op":"Constant","value":)") + value + "}"; }
std::string binary_ir(const char* op, const std::string& left, const std::string& right) {
  return std::string(R"({"op":")") + op + R"(","args":[)" + left + "," + right + "]}";
}
std::string call_ir(const char* name, const std::string& operand) {
  return std::string(R"({"op":"FunctionCall","name":")") + name + R"(","args":[)" + operand + "]}";
}
std::string unary_ir(const char* op, const std::string& operand) {
  return std::string(R"({"op":")") + op + R"(","args":[)" + operand + "]}";
}
// The extractor's conditional, `then if left comparison right else otherwise`.
std::string if_ir(const char* comparison, const std::string& left, const std::string& right, const std::string& then,
                  const std::string& otherwise) {
  return std::string(R"({"op":"IfThenElse","condition":{"op":"Compare","comparison":")") + comparison +
         R"(","args":[)" + left + "," + right + R"(]},"then":)" + then + R"(,"else":)" + otherwise + "}";
}
// The LOGIC operation's Piecewise node: the value of the first case whose
// `left comparison right` holds, else the otherwise (none when empty).
std::string piecewise_ir(const std::vector<std::tuple<const char*, std::string, std::string, std::string>>& cases,
                         const std::string& otherwise) {
  std::string text = R"({"op":"Piecewise","cases":[)";
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const auto& [comparison, left, right, value] = cases[n];
    text += (n > 0 ? "," : "") + std::string(R"({"expression":)") + value +
            R"(,"predicate":{"codomain":"Boolean","expression":{"op":"Compare","comparison":")" + comparison +
            R"(","args":[)" + left + "," + right + R"(]},"op":"Predicate"}})";
  }
  text += "]";
  if (!otherwise.empty()) text += R"(,"otherwise":)" + otherwise;
  return text + "}";
}
// The stable sigmoid, its branch for x < 0 given.
std::string stable_sigmoid(const std::string& negative_branch) {
  const std::string x = name_ir("x");
  return if_ir("GreaterEqual", x, constant_ir("0"),
               binary_ir("Divide", constant_ir("1"),
                         binary_ir("Add", constant_ir("1"), call_ir("exp", unary_ir("Negate", x)))),
               negative_branch);
}
// max(x, 0) + log1p(exp(-|x|)), the sign inside exp given.
std::string stable_softplus(bool negated) {
  const std::string x = name_ir("x");
  const std::string magnitude = call_ir("abs", x);
  return binary_ir("Add", binary_ir("Maximum", x, constant_ir("0")),
                   call_ir("log1p", call_ir("exp", negated ? unary_ir("Negate", magnitude) : magnitude)));
}
// hypot(x, y) by scaling: a·sqrt(1 + (b/a)^2), a = max(|x|, |y|), b = min(|x|, |y|).
std::string scaled_hypot() {
  const std::string ax = call_ir("abs", name_ir("x")), ay = call_ir("abs", name_ir("y"));
  const std::string a = binary_ir("Maximum", ax, ay), b = binary_ir("Minimum", ax, ay);
  return binary_ir("Multiply", a,
                   call_ir("sqrt", binary_ir("Add", constant_ir("1"),
                                             binary_ir("Power", binary_ir("Divide", b, a), constant_ir("2")))));
}
// Σ over lower ≤ i < upper_exclusive of x_index.
std::string sum_ir(const char* lower, const std::string& upper_exclusive, const std::string& index) {
  return std::string(R"({"op":"FiniteSum","bound_index":"i","index_domain":{"lower":{"op":"Constant","value":)") +
         lower + R"(},"upper_exclusive":)" + upper_exclusive +
         R"(},"body":{"op":"IndexedValue","name":"x","indices":[)" + index + "]}}";
}

// Σ (or Π, `op` "FiniteProduct") over lower ≤ i ≤ upper of the body.
std::string range_ir(const char* op, const std::string& lower, const std::string& upper, const std::string& body) {
  return std::string(R"({"op":")") + op + R"(","bound_index":"i","index_domain":{"lower":)" + lower +
         R"(,"upper":)" + upper + R"(},"body":)" + body + "}";
}
const std::string kIndex = R"({"op":"BoundVariable","name":"i"})";
std::string indexed_ir(const std::string& index) {
  return R"({"op":"IndexedValue","name":"x","indices":[)" + index + "]}";
}

const std::vector<IdentityPair>& identity_pairs() {
  const std::string x = name_ir("x"), y = name_ir("y"), a = name_ir("a"), b = name_ir("b"), n = name_ir("n"),
                    r = name_ir("r"), u = name_ir("u"), v = name_ir("v");
  static const std::vector<IdentityPair> pairs = {
      // Logarithms, each base positive.
      {R"(tex:\log(a·b))", R"(tex:\log(a)+\log(b))", "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: a > 0","CONDITION: b > 0"])", R"(["LOG_OF_PRODUCT"])",
       [](RandomPoint& p) { return p["a"] > 0 && p["b"] > 0; }},
      {R"(tex:\log(\frac{a}{b}))", R"(tex:\log(a)-\log(b))", "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: a > 0","CONDITION: b > 0"])", R"(["LOG_OF_QUOTIENT"])",
       [](RandomPoint& p) { return p["a"] > 0 && p["b"] > 0; }},
      {R"(tex:\log(a^3))", R"(tex:3·\log(a))", "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: a > 0"])",
       R"(["INTEGER_POWERS","LOG_OF_POWER"])", [](RandomPoint& p) { return p["a"] > 0; }},
      {R"(tex:\log(2·\pi·s^2))", R"(tex:\log(2)+\log(\pi)+2·\log(s))", "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: s > 0"])", R"(["INTEGER_POWERS","LOG_OF_PRODUCT","LOG_OF_POWER"])",
       [](RandomPoint& p) { return p["s"] > 0; }},
      {R"(tex:\log(\frac{1}{8}))", R"(tex:-3·\log(2))", "EXACT_EQUALITY", "[]", R"(["LOG_OF_QUOTIENT"])", everywhere},
      // The Kullback-Leibler divergence of two normal distributions.
      {R"(tex:\log(\frac{s}{t}) + \frac{t^2 + (m-w)^2}{2·s^2} - \frac{1}{2})",
       R"(tex:\log(s) - \log(t) + \frac{t^2 + (m-w)^2}{2·s^2} - \frac{1}{2})", "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: s > 0","CONDITION: t > 0"])", R"(["INTEGER_POWERS","LOG_OF_QUOTIENT"])",
       [](RandomPoint& p) { return p["s"] > 0 && p["t"] > 0; }},
      // Powers with symbolic or negative exponents, through logarithms.
      {binary_ir("Power", binary_ir("Add", constant_ir("1"), r), R"({"op":"Negate","args":[)" + n + "]}"),
       binary_ir("Divide", constant_ir("1"), binary_ir("Power", binary_ir("Add", constant_ir("1"), r), n)),
       "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: r + 1 > 0"])", R"(["EXP_OF_MULTIPLE","POWER_THROUGH_LOG"])",
       [](RandomPoint& p) { return p["r"] + 1 > 0; }},
      {binary_ir("Multiply", binary_ir("Power", x, y), binary_ir("Power", x, constant_ir("2"))),
       binary_ir("Power", x, binary_ir("Add", y, constant_ir("2"))), "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: x > 0"])", R"(["EXP_OF_SUM","EXP_OF_LOG","INTEGER_POWERS","POWER_THROUGH_LOG"])",
       [](RandomPoint& p) { return p["x"] > 0; }},
      {binary_ir("Power", binary_ir("Power", x, a), b), binary_ir("Power", x, binary_ir("Multiply", a, b)),
       "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: x > 0"])", R"(["LOG_OF_EXP","POWER_THROUGH_LOG"])",
       [](RandomPoint& p) { return p["x"] > 0; }},
      {binary_ir("Power", binary_ir("Multiply", u, v), a),
       binary_ir("Multiply", binary_ir("Power", u, a), binary_ir("Power", v, a)), "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: u > 0","CONDITION: v > 0"])", R"(["EXP_OF_SUM","LOG_OF_PRODUCT","POWER_THROUGH_LOG"])",
       [](RandomPoint& p) { return p["u"] > 0 && p["v"] > 0; }},
      {call_ir("exp", binary_ir("Multiply", a, call_ir("log", u))), binary_ir("Power", u, a),
       "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: u > 0"])", R"(["POWER_THROUGH_LOG"])",
       [](RandomPoint& p) { return p["u"] > 0; }},
      // Rational exponents and roots.
      {binary_ir("Power", binary_ir("Power", x, binary_ir("Divide", constant_ir("1"), constant_ir("3"))),
                 constant_ir("3")),
       x, "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: x ≥ 0"])", R"(["INTEGER_POWERS","ROOT_POWERS"])",
       [](RandomPoint& p) { return p["x"] >= 0; }},
      {binary_ir("Power", x, binary_ir("Divide", constant_ir("1"), constant_ir("3"))),
       call_ir("exp", binary_ir("Divide", call_ir("log", x), constant_ir("3"))), "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: x > 0"])", R"(["EXP_OF_LOG","ROOT_POWERS"])", [](RandomPoint& p) { return p["x"] > 0; }},
      {R"(tex:\exp(\frac{\log(x)}{2}))", R"(tex:\sqrt{x})", "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: x > 0"])",
       R"(["EXP_OF_LOG"])", [](RandomPoint& p) { return p["x"] > 0; }},
      {R"(tex:\sqrt{a}·\sqrt{b})", R"(tex:\sqrt{a·b})", "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: a ≥ 0","CONDITION: b ≥ 0"])", R"(["ROOT_OF_PRODUCT"])",
       [](RandomPoint& p) { return p["a"] >= 0 && p["b"] >= 0; }},
      // Roots of one radicand of different indices.
      {binary_ir("Multiply", binary_ir("Power", y, constant_ir("0.25")), binary_ir("Power", y, constant_ir("0.25"))),
       R"(tex:\sqrt{y})", "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: y ≥ 0"])", R"(["ROOT_POWERS"])",
       [](RandomPoint& p) { return p["y"] >= 0; }},
      // Pearson's r: u ≥ 0 and sqrt(u) ≠ 0 are listed as u > 0.
      {R"(tex:\frac{c}{\sqrt{a}·\sqrt{b}})", R"(tex:\frac{c}{\sqrt{a·b}})", "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: a > 0","CONDITION: b > 0"])", R"(["ROOT_OF_PRODUCT"])",
       [](RandomPoint& p) { return p["a"] > 0 && p["b"] > 0; }},
      {R"(tex:\sqrt{8})", R"(tex:2·\sqrt{2})", "EXACT_EQUALITY", "[]", R"(["ROOT_OF_CONSTANT"])", everywhere},
      {R"(tex:\sqrt{4})", "tex:2", "EXACT_EQUALITY", "[]", R"(["ROOT_OF_CONSTANT"])", everywhere},
      {R"(tex:\sqrt{\frac{1}{2}})", R"(tex:\frac{\sqrt{2}}{2})", "EXACT_EQUALITY", "[]", R"(["ROOT_OF_CONSTANT"])",
       everywhere},
      {R"(tex:\sqrt{12}·\sqrt{3})", "tex:6", "EXACT_EQUALITY", "[]", R"(["SQRT_SQUARED","ROOT_OF_CONSTANT"])",
       everywhere},
      {R"(tex:\sqrt{x^3})", R"(tex:x·\sqrt{x})", "EXACT_EQUALITY", "[]", R"(["INTEGER_POWERS","ROOT_OF_SQUARE"])",
       everywhere},
      // Absolute values.
      {R"(tex:\sqrt{x^2})", R"(tex:\abs{x})", "EXACT_EQUALITY", "[]", R"(["INTEGER_POWERS","ROOT_OF_SQUARE"])",
       everywhere},
      {binary_ir("Power", binary_ir("Power", x, constant_ir("2")), constant_ir("0.5")), call_ir("abs", x),
       "EXACT_EQUALITY", "[]", R"(["INTEGER_POWERS","ROOT_OF_SQUARE"])", everywhere},
      {R"(tex:\abs{x}^2)", "tex:x^2", "EXACT_EQUALITY", "[]", R"(["INTEGER_POWERS","ABS_SQUARED"])", everywhere},
      {R"(tex:\abs{x·y})", R"(tex:\abs{x}·\abs{y})", "EXACT_EQUALITY", "[]", R"(["ABS_OF_PRODUCT"])", everywhere},
      {R"(tex:\abs{\frac{-2·x}{y}})", R"(tex:\frac{2·\abs{x}}{\abs{y}})", "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: y ≠ 0"])", R"(["ABS_OF_PRODUCT"])", [](RandomPoint& p) { return p["y"] != 0; }},
      // Trigonometric and hyperbolic functions.
      {R"(tex:\sin(x)^2+\cos(x)^2)", "tex:1", "EXACT_EQUALITY", "[]", R"(["INTEGER_POWERS","PYTHAGOREAN"])",
       everywhere},
      {R"(tex:\cos(a+b)^2)", R"(tex:1-\sin(b+a)^2)", "EXACT_EQUALITY", "[]", R"(["INTEGER_POWERS","PYTHAGOREAN"])",
       everywhere},
      {R"(tex:\tan(x))", R"(tex:\frac{\sin(x)}{\cos(x)})", "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: \\cos(x) ≠ 0"])", R"(["TAN_AS_QUOTIENT"])",
       [](RandomPoint& p) { return std::cos(p["x"]) != 0; }},
      {R"(tex:\tanh(x))", R"(tex:\frac{\exp(x)-\exp(-x)}{\exp(x)+\exp(-x)})", "EXACT_EQUALITY", "[]",
       R"(["EXP_OF_MULTIPLE","HYPERBOLIC_AS_EXP"])", everywhere},
      {R"(tex:\cosh(x)^2-\sinh(x)^2)", "tex:1", "EXACT_EQUALITY", "[]",
       R"(["EXP_OF_MULTIPLE","INTEGER_POWERS","HYPERBOLIC_AS_EXP"])", everywhere},
      // Finite sums in closed form, for a range that is not reversed.
      {R"(tex:\sum_{i=1}^{n} i)", R"(tex:\frac{n·(n+1)}{2})", "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: n ≥ 0"])",
       R"(["SUM_LINEARITY","SUM_INDEX_SHIFT","SUM_CLOSED_FORM"])", [](RandomPoint& p) { return p["n"] >= 0; }},
      {R"(tex:\sum_{i=1}^{n} i^2)", R"(tex:\frac{n·(n+1)·(2·n+1)}{6})", "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: n ≥ 0"])",
       R"(["INTEGER_POWERS","SUM_LINEARITY","SUM_CONSTANT_FACTOR","SUM_INDEX_SHIFT","SUM_CLOSED_FORM"])",
       [](RandomPoint& p) { return p["n"] >= 0; }},
      {R"(tex:\sum_{i=0}^{n-1} i^3)", R"(tex:\frac{n^2·(n-1)^2}{4})", "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: n ≥ 0"])", R"(["INTEGER_POWERS","SUM_CLOSED_FORM"])",
       [](RandomPoint& p) { return p["n"] >= 0; }},
      {R"(tex:\sum_{i=1}^{n} c)", R"(tex:c·n)", "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: n ≥ 0"])",
       R"(["SUM_CONSTANT_FACTOR","SUM_INDEX_SHIFT","SUM_CLOSED_FORM"])", [](RandomPoint& p) { return p["n"] >= 0; }},
      // A zero term split off: equal over every range, the empty and
      // reversed ones too, so nothing is listed.
      {R"(tex:\sum_{i=0}^{n} i)", R"(tex:\sum_{i=1}^{n} i)", "EXACT_EQUALITY", "[]", R"(["SUM_RANGE_SPLIT"])",
       everywhere},
      {range_ir("FiniteSum", constant_ir("0"), n, binary_ir("Multiply", kIndex, indexed_ir(kIndex))),
       range_ir("FiniteSum", constant_ir("1"), n, binary_ir("Multiply", kIndex, indexed_ir(kIndex))), "EXACT_EQUALITY",
       "[]", R"(["SUM_RANGE_SPLIT"])", everywhere},
      // A first term split off, the rest from the next index or read
      // shifted; a last term; both: each where the shorter range is not
      // reversed.
      {range_ir("FiniteSum", constant_ir("1"), n, indexed_ir(kIndex)),
       binary_ir("Add", indexed_ir(constant_ir("1")), range_ir("FiniteSum", constant_ir("2"), n, indexed_ir(kIndex))),
       "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: n - 1 ≥ 0"])", R"(["SUM_INDEX_SHIFT","SUM_RANGE_SPLIT"])",
       [](RandomPoint& p) { return p["n"] >= 1; }},
      {range_ir("FiniteSum", constant_ir("1"), n, indexed_ir(kIndex)),
       binary_ir("Add", indexed_ir(constant_ir("1")),
                 range_ir("FiniteSum", constant_ir("1"), binary_ir("Subtract", n, constant_ir("1")),
                          indexed_ir(binary_ir("Add", kIndex, constant_ir("1"))))),
       "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: n - 1 ≥ 0"])", R"(["SUM_INDEX_SHIFT","SUM_RANGE_SPLIT"])",
       [](RandomPoint& p) { return p["n"] >= 1; }},
      {range_ir("FiniteSum", constant_ir("1"), n, indexed_ir(kIndex)),
       binary_ir("Add", range_ir("FiniteSum", constant_ir("1"), binary_ir("Subtract", n, constant_ir("1")),
                                 indexed_ir(kIndex)),
                 indexed_ir(n)),
       "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: n - 1 ≥ 0"])", R"(["SUM_INDEX_SHIFT","SUM_RANGE_SPLIT"])",
       [](RandomPoint& p) { return p["n"] >= 1; }},
      {range_ir("FiniteSum", constant_ir("0"), n, indexed_ir(kIndex)),
       binary_ir("Add",
                 binary_ir("Add", indexed_ir(constant_ir("0")),
                           range_ir("FiniteSum", constant_ir("1"), binary_ir("Subtract", n, constant_ir("1")),
                                    indexed_ir(kIndex))),
                 indexed_ir(n)),
       "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: n - 1 ≥ 0"])", R"(["SUM_RANGE_SPLIT"])",
       [](RandomPoint& p) { return p["n"] >= 1; }},
      {range_ir("FiniteSum", constant_ir("1"), n, indexed_ir(kIndex)),
       binary_ir("Add", binary_ir("Add", indexed_ir(constant_ir("1")), indexed_ir(constant_ir("2"))),
                 range_ir("FiniteSum", constant_ir("3"), n, indexed_ir(kIndex))),
       "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: n - 2 ≥ 0"])", R"(["SUM_INDEX_SHIFT","SUM_RANGE_SPLIT"])",
       [](RandomPoint& p) { return p["n"] >= 2; }},
      {range_ir("FiniteProduct", constant_ir("1"), n, indexed_ir(kIndex)),
       binary_ir("Multiply", indexed_ir(constant_ir("1")),
                 range_ir("FiniteProduct", constant_ir("2"), n, indexed_ir(kIndex))),
       "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: n - 1 ≥ 0"])",
       R"(["SUM_INDEX_SHIFT","PRODUCT_OF_FACTORS","SUM_RANGE_SPLIT"])", [](RandomPoint& p) { return p["n"] >= 1; }},
      {range_ir("FiniteProduct", constant_ir("1"), binary_ir("Subtract", n, constant_ir("1")), indexed_ir(kIndex)),
       binary_ir("Divide", range_ir("FiniteProduct", constant_ir("1"), n, indexed_ir(kIndex)), indexed_ir(n)),
       "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: n - 1 ≥ 0","CONDITION: x_{n} ≠ 0"])",
       R"(["SUM_INDEX_SHIFT","PRODUCT_OF_FACTORS","SUM_RANGE_SPLIT"])",
       [](RandomPoint& p) { return p["n"] >= 1 && p[std::string("x_") + std::to_string(static_cast<int>(p["n"]))] != 0; }},
      // Products by their factors hold for factors of any sign: a square's
      // product, a last factor split off, an index shifted, a constant
      // factor; only a constant's power needs the range not reversed.
      {range_ir("FiniteProduct", constant_ir("1"), n, binary_ir("Power", indexed_ir(kIndex), constant_ir("2"))),
       binary_ir("Power", range_ir("FiniteProduct", constant_ir("1"), n, indexed_ir(kIndex)), constant_ir("2")),
       "EXACT_EQUALITY", "[]", R"(["INTEGER_POWERS","SUM_INDEX_SHIFT","PRODUCT_OF_FACTORS"])", everywhere},
      {range_ir("FiniteProduct", constant_ir("1"), binary_ir("Add", n, constant_ir("1")), indexed_ir(kIndex)),
       binary_ir("Multiply", range_ir("FiniteProduct", constant_ir("1"), n, indexed_ir(kIndex)),
                 indexed_ir(binary_ir("Add", n, constant_ir("1")))),
       "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: n ≥ 0"])",
       R"(["SUM_INDEX_SHIFT","PRODUCT_OF_FACTORS","SUM_RANGE_SPLIT"])", [](RandomPoint& p) { return p["n"] >= 0; }},
      {range_ir("FiniteProduct", constant_ir("1"), n, indexed_ir(kIndex)),
       R"({"op":"FiniteProduct","bound_index":"j","index_domain":{"lower":{"op":"Constant","value":0},"upper":)" +
           binary_ir("Subtract", n, constant_ir("1")) + R"(},"body":)" +
           indexed_ir(binary_ir("Add", R"({"op":"BoundVariable","name":"j"})", constant_ir("1"))) + "}",
       "EXACT_EQUALITY", "[]", R"(["SUM_INDEX_SHIFT","PRODUCT_OF_FACTORS"])", everywhere},
      {range_ir("FiniteProduct", constant_ir("1"), n, binary_ir("Multiply", constant_ir("-2"), indexed_ir(kIndex))),
       binary_ir("Multiply", binary_ir("Power", constant_ir("-2"), n),
                 range_ir("FiniteProduct", constant_ir("1"), n, indexed_ir(kIndex))),
       "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: n ≥ 0"])",
       R"(["INTEGER_POWERS","SUM_INDEX_SHIFT","PRODUCT_OF_FACTORS"])", [](RandomPoint& p) { return p["n"] >= 0; }},
      // A condition over a range names the index that range binds.
      {range_ir("FiniteSum", constant_ir("1"), n, call_ir("exp", call_ir("log", indexed_ir(kIndex)))),
       R"({"op":"FiniteSum","bound_index":"j","index_domain":{"lower":{"op":"Constant","value":0},"upper":)" +
           binary_ir("Subtract", n, constant_ir("1")) + R"(},"body":)" +
           call_ir("exp", call_ir("log", indexed_ir(binary_ir("Add", R"({"op":"BoundVariable","name":"j"})",
                                                             constant_ir("1"))))) +
           "}",
       "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: x_{i} > 0 for i from 1 to n","CONDITION: x_{j+1} > 0 for j from 0 to n - 1"])",
       R"(["EXP_OF_LOG","SUM_INDEX_SHIFT"])", [](RandomPoint& p) { return p.all_positive("x", 1); }},
      // A range and its next term merged.
      {binary_ir("Add", sum_ir("1", binary_ir("Add", n, constant_ir("1")), R"({"op":"BoundVariable","name":"i"})"),
                 R"({"op":"IndexedValue","name":"x","indices":[)" + binary_ir("Add", n, constant_ir("1")) + "]}"),
       sum_ir("1", binary_ir("Add", n, constant_ir("2")), R"({"op":"BoundVariable","name":"i"})"),
       "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: n ≥ 0"])", R"(["SUM_INDEX_SHIFT","SUM_RANGE_SPLIT"])",
       [](RandomPoint& p) { return p["n"] >= 0; }},
      {R"({"op":"FiniteSum","bound_index":"i","index_domain":{"lower":{"op":"Constant","value":0},)"
       R"("upper_exclusive":{"op":"FreeVariable","name":"n"}},"body":{"op":"Power","args":[)"
       R"({"op":"FreeVariable","name":"r"},{"op":"BoundVariable","name":"i"}]}})",
       binary_ir("Divide", binary_ir("Subtract", binary_ir("Power", r, n), constant_ir("1")),
                 binary_ir("Subtract", r, constant_ir("1"))),
       "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: r - 1 ≠ 0","CONDITION: n ≥ 0"])",
       R"(["INTEGER_POWERS","SUM_CLOSED_FORM"])", [](RandomPoint& p) { return p["r"] != 1 && p["n"] >= 0; }},
      // An alternating sign, written outside a sum and inside one: real at
      // the integers its exponent's names take.
      {binary_ir("Add", binary_ir("Multiply", binary_ir("Power", constant_ir("-1"), n), a),
                 binary_ir("Multiply", binary_ir("Power", constant_ir("-1"), n), b)),
       binary_ir("Multiply", binary_ir("Power", constant_ir("-1"), n), binary_ir("Add", a, b)), "EXACT_EQUALITY", "[]",
       "[]", everywhere},
      // pow(-1, n) as the code reader writes it.
      {binary_ir("Add", binary_ir("Multiply", binary_ir("Power", unary_ir("Negate", constant_ir("1")), n), a),
                 binary_ir("Multiply", binary_ir("Power", unary_ir("Negate", constant_ir("1")), n), b)),
       binary_ir("Multiply", binary_ir("Power", unary_ir("Negate", constant_ir("1")), n), binary_ir("Add", a, b)),
       "EXACT_EQUALITY", "[]", "[]", everywhere},
      {binary_ir("Add", binary_ir("Multiply", binary_ir("Power", constant_ir("-2"), n), a),
                 binary_ir("Multiply", binary_ir("Power", constant_ir("-2"), n), b)),
       binary_ir("Multiply", binary_ir("Power", constant_ir("-2"), n), binary_ir("Add", a, b)), "EXACT_EQUALITY", "[]",
       "[]", everywhere},
      {binary_ir("Add",
                 binary_ir("Multiply", binary_ir("Power", constant_ir("-1"), binary_ir("Add", n, constant_ir("1"))), a),
                 binary_ir("Multiply", binary_ir("Power", constant_ir("-1"), binary_ir("Add", n, constant_ir("1"))), b)),
       binary_ir("Multiply", binary_ir("Power", constant_ir("-1"), binary_ir("Add", n, constant_ir("1"))),
                 binary_ir("Add", a, b)),
       "EXACT_EQUALITY", "[]", "[]", everywhere},
      {binary_ir("Add",
                 range_ir("FiniteSum", constant_ir("0"), n,
                          binary_ir("Multiply", binary_ir("Power", constant_ir("-1"), kIndex), indexed_ir(kIndex))),
                 range_ir("FiniteSum", constant_ir("0"), n,
                          binary_ir("Multiply", binary_ir("Power", constant_ir("-1"), kIndex), a))),
       range_ir("FiniteSum", constant_ir("0"), n,
                binary_ir("Multiply", binary_ir("Power", constant_ir("-1"), kIndex),
                          binary_ir("Add", indexed_ir(kIndex), a))),
       "EXACT_EQUALITY", "[]", R"(["SUM_LINEARITY","SUM_CONSTANT_FACTOR"])", everywhere},
      // Powers of a negative base to an integer exponent: alternating signs
      // summed in closed form.
      {range_ir("FiniteSum", constant_ir("0"), binary_ir("Subtract", n, constant_ir("1")),
                binary_ir("Power", constant_ir("-1"), kIndex)),
       binary_ir("Divide", binary_ir("Subtract", constant_ir("1"), binary_ir("Power", constant_ir("-1"), n)),
                 constant_ir("2")),
       "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: n ≥ 0"])", R"(["INTEGER_POWERS","SUM_CLOSED_FORM"])",
       [](RandomPoint& p) { return p["n"] >= 0; }},
      {range_ir("FiniteSum", constant_ir("0"), binary_ir("Subtract", n, constant_ir("1")),
                binary_ir("Power", unary_ir("Negate", constant_ir("2")), kIndex)),
       binary_ir("Divide", binary_ir("Subtract", constant_ir("1"), binary_ir("Power", constant_ir("-2"), n)),
                 constant_ir("3")),
       "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: n ≥ 0"])", R"(["INTEGER_POWERS","SUM_CLOSED_FORM"])",
       [](RandomPoint& p) { return p["n"] >= 0; }},
      {range_ir("FiniteSum", constant_ir("1"), n,
                binary_ir("Power", constant_ir("-1"), binary_ir("Add", kIndex, constant_ir("1")))),
       binary_ir("Divide", binary_ir("Subtract", constant_ir("1"), binary_ir("Power", constant_ir("-1"), n)),
                 constant_ir("2")),
       "EXACT_UNDER_ASSUMPTIONS", R"(["CONDITION: n ≥ 0"])",
       R"(["INTEGER_POWERS","SUM_INDEX_SHIFT","SUM_CLOSED_FORM"])", [](RandomPoint& p) { return p["n"] >= 0; }},
      // A range of a known count, read term by term; an empty one.
      {R"(tex:\sum_{i=1}^{3} i·x)", R"(tex:6·x)", "EXACT_EQUALITY", "[]", R"(["SUM_TERM_BY_TERM"])", everywhere},
      {R"(tex:\sum_{i=1}^{0} x)", "tex:0", "EXACT_EQUALITY", "[]", R"(["SUM_TERM_BY_TERM"])", everywhere},
      // Products through the logarithms of their factors.
      {call_ir("exp", R"({"op":"FiniteSum","bound_index":"i","index_domain":{"lower":{"op":"Constant","value":1},)"
                      R"("upper_exclusive":{"op":"Add","args":[{"op":"FreeVariable","name":"n"},)"
                      R"({"op":"Constant","value":1}]}},"body":)" +
                          call_ir("log", R"({"op":"IndexedValue","name":"x","indices":[)"
                                         R"({"op":"BoundVariable","name":"i"}]})") +
                          "}"),
       R"(tex:\prod_{i=1}^{n} x_{i})", "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: x_{i} > 0 for i from 1 to n"])", R"(["SUM_INDEX_SHIFT","PRODUCT_THROUGH_LOG"])",
       [](RandomPoint& p) { return p.all_positive("x", 1); }},
      // Branches, read in each cell of their conditions' signs.
      {R"(tex:\frac{1}{1+\exp(-x)})",
       stable_sigmoid(binary_ir("Divide", call_ir("exp", x), binary_ir("Add", constant_ir("1"), call_ir("exp", x)))),
       "EXACT_EQUALITY", "[]", R"(["EXP_OF_MULTIPLE","BRANCH_CELLS"])", everywhere},
      {R"(tex:\log(1+\exp(x)))", stable_softplus(true), "EXACT_EQUALITY", "[]",
       R"(["EXP_OF_MULTIPLE","LOG_OF_EXP","LOG1P","LOG_OF_QUOTIENT","BRANCH_CELLS"])", everywhere},
      {R"(tex:\abs{x})", if_ir("GreaterEqual", x, constant_ir("0"), x, unary_ir("Negate", x)), "EXACT_EQUALITY", "[]",
       R"(["BRANCH_CELLS"])", everywhere},
      {binary_ir("Maximum", a, b),
       binary_ir("Divide", binary_ir("Add", binary_ir("Add", a, b), call_ir("abs", binary_ir("Subtract", a, b))),
                 constant_ir("2")),
       "EXACT_EQUALITY", "[]", R"(["BRANCH_CELLS"])", everywhere},
      {binary_ir("Minimum", a, b), binary_ir("Subtract", binary_ir("Add", a, b), binary_ir("Maximum", b, a)),
       "EXACT_EQUALITY", "[]", R"(["BRANCH_CELLS"])", everywhere},
      {R"(tex:\abs{x})",
       piecewise_ir({{"GreaterThan", x, constant_ir("0"), x}, {"LessThan", x, constant_ir("0"), unary_ir("Negate", x)}},
                    constant_ir("0")),
       "EXACT_EQUALITY", "[]", R"(["BRANCH_CELLS"])", everywhere},
      // hypot by scaling divides by max(|x|, |y|): 0 where x = y = 0.
      // Each cell lists what its own proof needs; in the cells where x < 0
      // or y < 0 divides, the divisor's sign is known.
      {R"(tex:\sqrt{x^2+y^2})", scaled_hypot(), "EXACT_UNDER_ASSUMPTIONS",
       R"(["CONDITION: x ≠ 0 where x ≥ 0, y ≥ 0, x - y ≥ 0","CONDITION: y ≠ 0 where x ≥ 0, y ≥ 0, x - y < 0",)"
       R"("CONDITION: x ≠ 0 where x ≥ 0, y < 0, x + y ≥ 0","CONDITION: y ≠ 0 where x < 0, y ≥ 0, x + y > 0"])",
       R"(["INTEGER_POWERS","ROOT_OF_SQUARE","BRANCH_CELLS"])",
       [](RandomPoint& p) { return p["x"] != 0 || p["y"] != 0; }},
  };
  return pairs;
}

TEST(AlgebraIdentityPairs, EachRowProvesItsPairWithItsConditionsListed) {
  for (const IdentityPair& pair : identity_pairs()) {
    SCOPED_TRACE(pair.theory + " | " + pair.implementation);
    const Verdict verdict = verify(pair.theory, pair.implementation);
    EXPECT_EQ(verdict.status, QZ_STATUS_ALGEBRAIC_EQUALITY);
    EXPECT_EQ(verdict.result.get("relation")->as_string(), pair.relation);
    EXPECT_EQ(member(verdict, "assumptions"), pair.assumptions);
    EXPECT_EQ(identities(verdict), pair.identities);
  }
}

// The names the grid of the soundness table sets, and the values each takes
// there: every sign of each name and of their sums and differences, so that
// every cell of a proof made branch by branch, its edges among them (x = 0,
// x = y, x = -y), holds points of the grid.
constexpr const char* kGridNames[] = {"a", "b", "x", "y"};
constexpr double kGridValues[] = {-2, -1, 0, 1, 2};
constexpr std::size_t kGridSize = std::size(kGridValues);
constexpr std::size_t kGridPoints = kGridSize * kGridSize * kGridSize * kGridSize;

// The soundness table: at random points, and at every point of a grid, where
// the listed conditions hold, the two sides, evaluated exactly or between
// proven bounds, have a value at the same points and never provably differ.
TEST(AlgebraIdentityPairs, ProvenPairsAgreeWhereTheirConditionsHold) {
  std::mt19937 random(20261219);
  for (const IdentityPair& pair : identity_pairs()) {
    SCOPED_TRACE(pair.theory + " | " + pair.implementation);
    const Verdict verdict = verify(pair.theory, pair.implementation);
    const json::Value& theory = *verdict.result.get("theory")->get("ir");
    const json::Value& implementation = *verdict.result.get("implementation")->get("ir");
    int compared = 0;
    for (std::size_t attempt = 0; attempt < 400 + kGridPoints; ++attempt) {
      RandomPoint point(random);
      if (attempt >= 400) {
        std::size_t at = attempt - 400;
        for (const char* name : kGridNames) {
          point.set(name, kGridValues[at % kGridSize]);
          at /= kGridSize;
        }
        // A first element of each sign, 0 among them, as y takes.
        point.set("x_1", point["y"]);
      } else if (compared >= 48) {
        continue;
      }
      quorlin::function::EnclosureAllowance allowance(1 << 20);
      const auto forward = quorlin::function::compare_at_point(theory, implementation, point, allowance);
      const auto backward = quorlin::function::compare_at_point(implementation, theory, point, allowance);
      if (!pair.conditions(point)) continue;
      EXPECT_FALSE(forward.difference.has_value()) << point.text();
      const auto undefined = [](const quorlin::function::PointComparison& c) {
        return c.unevaluated && c.left_unevaluated &&
               c.unevaluated->reason == quorlin::function::UnevaluatedReason::NoRealValue;
      };
      // A side without a value where its partner has one is a point the
      // proof would be wrong at.
      EXPECT_EQ(undefined(forward), undefined(backward)) << point.text();
      if (forward.evaluated && backward.evaluated) ++compared;
    }
    EXPECT_GE(compared, 16);
  }
}

// The witness's point, one number a name.
double witness_value(const Verdict& verdict, const char* name) {
  for (const json::Value& record : verdict.result.get("evidence")->as_array()) {
    const json::Value* kind = record.get("kind");
    if (kind && kind->as_string() == "POINT_EVALUATION_WITNESS") return record.get("point")->get(name)->as_number().to_double();
  }
  return std::nan("");
}

// A slip in one branch is not proven, and the witness lies in that branch:
// a point where its condition holds.
TEST(AlgebraIdentityPairs, ASlipInOneBranchDivergesAtAPointOfThatBranch) {
  const std::string x = name_ir("x"), y = name_ir("y"), a = name_ir("a"), b = name_ir("b");
  const std::string sigmoid = R"(tex:\frac{1}{1+\exp(-x)})";
  const std::string x_i = R"({"op":"IndexedValue","name":"x","indices":[{"op":"BoundVariable","name":"i"}]})";
  // Σ over 0 ≤ i < n.
  const auto sum_of_ir = [](const std::string& body) {
    return std::string(R"({"op":"FiniteSum","bound_index":"i","index_domain":{"lower":{"op":"Constant","value":0},)"
                       R"("upper_exclusive":{"op":"FreeVariable","name":"n"}},"body":)") +
           body + "}";
  };
  const auto product = [&] { return binary_ir("Multiply", x, y); };
  const struct {
    std::string theory;
    std::string implementation;
    std::function<bool(const Verdict&)> in_branch;
  } cases[] = {
      // The branch for x < 0 written with exp(-x).
      {sigmoid,
       stable_sigmoid(binary_ir("Divide", call_ir("exp", unary_ir("Negate", x)),
                                binary_ir("Add", constant_ir("1"), call_ir("exp", unary_ir("Negate", x))))),
       [](const Verdict& v) { return witness_value(v, "x") < 0; }},
      // The branch for x ≥ 0 written with exp(x).
      {sigmoid,
       if_ir("GreaterEqual", x, constant_ir("0"),
             binary_ir("Divide", constant_ir("1"), binary_ir("Add", constant_ir("1"), call_ir("exp", x))),
             binary_ir("Divide", call_ir("exp", x), binary_ir("Add", constant_ir("1"), call_ir("exp", x)))),
       [](const Verdict& v) { return witness_value(v, "x") >= 0; }},
      {R"(tex:\log(1+\exp(x)))", stable_softplus(false), [](const Verdict& v) { return witness_value(v, "x") != 0; }},
      {binary_ir("Maximum", a, b),
       binary_ir("Divide", binary_ir("Subtract", binary_ir("Add", a, b), call_ir("abs", binary_ir("Subtract", a, b))),
                 constant_ir("2")),
       [](const Verdict& v) { return witness_value(v, "a") != witness_value(v, "b"); }},
      // A Piecewise node's cases are tried in order: the first that holds.
      {R"(tex:\abs{x})",
       piecewise_ir({{"GreaterEqual", x, constant_ir("-1"), x}, {"LessThan", x, constant_ir("0"), unary_ir("Negate", x)}},
                    ""),
       [](const Verdict& v) { return witness_value(v, "x") >= -1 && witness_value(v, "x") < 0; }},
      // A branch inside a sum takes each sign at some terms: no cell splits
      // on it. Σ max(x_i, 0)·Σ min(x_i, 0) is 0 only where the terms share one sign.
      {binary_ir("Multiply", sum_of_ir(binary_ir("Maximum", x_i, constant_ir("0"))),
                 sum_of_ir(binary_ir("Minimum", x_i, constant_ir("0")))),
       constant_ir("0"), [](const Verdict& v) { return v.text.find(R"("x":[)") != std::string::npos; }},
      // |x·y| right where x·y > 0 only: the first points, whose names share
      // one sign, never take the other branch; later ones do.
      {R"(tex:\abs{x}·\abs{y})", if_ir("GreaterThan", product(), constant_ir("0"), product(), product()),
       [](const Verdict& v) { return witness_value(v, "x") * witness_value(v, "y") < 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.theory + " | " + c.implementation);
    const Verdict verdict = verify(c.theory, c.implementation);
    EXPECT_EQ(verdict.status, QZ_STATUS_DIVERGED);
    EXPECT_EQ(identities(verdict), "-");
    ASSERT_TRUE(has_witness(verdict)) << verdict.text;
    EXPECT_TRUE(c.in_branch(verdict)) << verdict.text;
  }
}

// A proof made branch by branch names its cells, each with its conditions
// and the rows its proof used; a condition only some cells need is stated
// with the conditions of each cell that needs it.
TEST(AlgebraIdentityPairs, AProofByCellsNamesItsCells) {
  const Verdict sigmoid = verify(R"(tex:\frac{1}{1+\exp(-x)})",
                                 stable_sigmoid(binary_ir("Divide", call_ir("exp", name_ir("x")),
                                                          binary_ir("Add", constant_ir("1"),
                                                                    call_ir("exp", name_ir("x"))))));
  const json::Value& evidence = verdict_proof(sigmoid);
  EXPECT_EQ(json::to_compact(evidence),
            R"({"cells":[{"conditions":["x ≥ 0"],"identities":["EXP_OF_MULTIPLE","BRANCH_CELLS"]},)"
            R"({"conditions":["x < 0"],"identities":["EXP_OF_MULTIPLE","BRANCH_CELLS"]}],)"
            R"("identities":["EXP_OF_MULTIPLE","BRANCH_CELLS"],"kind":"ALGEBRAIC_NORMAL_FORM"})");
  EXPECT_EQ(member(sigmoid, "relation"), R"("EXACT_EQUALITY")");
}

// Σ max(v, 0) against Σ (v + |v|)/2 over k names needs 2^k cells: proven
// with five names in 32 cells, not with six, which would need 64.
TEST(AlgebraIdentityPairs, AtMostThirtyTwoCellsAreMade) {
  for (const int names : {5, 6}) {
    std::string maxima = constant_ir("0"), halves = constant_ir("0");
    for (int k = 0; k < names; ++k) {
      const std::string v = name_ir(std::string(1, static_cast<char>('p' + k)).c_str());
      maxima = binary_ir("Add", maxima, binary_ir("Maximum", v, constant_ir("0")));
      halves = binary_ir("Add", halves,
                         binary_ir("Divide", binary_ir("Add", v, call_ir("abs", v)), constant_ir("2")));
    }
    SCOPED_TRACE(names);
    const Verdict verdict = verify(maxima, halves);
    if (names == 5) {
      EXPECT_EQ(verdict.status, QZ_STATUS_ALGEBRAIC_EQUALITY);
      EXPECT_EQ(verdict_proof(verdict).get("cells")->as_array().size(), 32U);
    } else {
      EXPECT_EQ(verdict.status, QZ_STATUS_UNRESOLVED) << verdict.text;
      EXPECT_EQ(identities(verdict), "-");
    }
  }
}

// Sums off by one beside the rows that split them: a witness, never a proof.
TEST(AlgebraIdentityPairs, SumsOffByOneAreNeverProven) {
  const std::string n = name_ir("n");
  const std::string from_one = range_ir("FiniteSum", constant_ir("1"), n, indexed_ir(kIndex));
  const std::pair<std::string, std::string> cases[] = {
      {from_one,
       binary_ir("Add", indexed_ir(constant_ir("0")), range_ir("FiniteSum", constant_ir("2"), n, indexed_ir(kIndex)))},
      {from_one, binary_ir("Add", indexed_ir(constant_ir("1")), from_one)},
      {from_one,
       binary_ir("Add", indexed_ir(constant_ir("1")), range_ir("FiniteSum", constant_ir("3"), n, indexed_ir(kIndex)))},
      {from_one,
       binary_ir("Add", indexed_ir(constant_ir("1")),
                 range_ir("FiniteSum", constant_ir("1"), n, indexed_ir(binary_ir("Add", kIndex, constant_ir("1")))))},
      {from_one, binary_ir("Add",
                           range_ir("FiniteSum", constant_ir("1"), binary_ir("Subtract", n, constant_ir("1")),
                                    indexed_ir(kIndex)),
                           indexed_ir(binary_ir("Subtract", n, constant_ir("1"))))},
      {range_ir("FiniteSum", constant_ir("0"), n, binary_ir("Add", kIndex, constant_ir("1"))),
       range_ir("FiniteSum", constant_ir("1"), n, binary_ir("Add", kIndex, constant_ir("1")))},
  };
  for (const auto& [theory, implementation] : cases) {
    SCOPED_TRACE(theory + " | " + implementation);
    const Verdict verdict = verify(theory, implementation);
    EXPECT_EQ(verdict.status, QZ_STATUS_DIVERGED);
    EXPECT_TRUE(has_witness(verdict));
  }
}

// ---- The identity table --------------------------------------------------

// IdentityKind's entries as src/algebra/identities.h spells them, in order.
std::vector<std::string> identity_kind_entries() {
  const std::string header = quorlin::testing::read_source_file("src/algebra/identities.h");
  const std::size_t open = header.find("enum class IdentityKind");
  const std::size_t start = header.find('{', open);
  const std::size_t end = header.find("};", start);
  if (open == std::string::npos || start == std::string::npos || end == std::string::npos) return {};
  std::vector<std::string> entries;
  static const std::regex entry(R"(^\s*([A-Za-z0-9]+),\s*$)");
  std::istringstream lines(header.substr(start + 1, end - start - 1));
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, match, entry)) entries.push_back(match[1].str());
  }
  return entries;
}

// ExpOfSum is EXP_OF_SUM, Log1p is LOG1P.
std::string upper_snake(const std::string& camel) {
  std::string name;
  for (std::size_t n = 0; n < camel.size(); ++n) {
    const auto c = static_cast<unsigned char>(camel[n]);
    if (n > 0 && std::isupper(c)) name += '_';
    name += static_cast<char>(std::toupper(c));
  }
  return name;
}

// Each row names its own kind: the entry of IdentityKind its kind is, as
// spelled in the header, is the row's name in CamelCase; every entry has
// one row, and the names a proof lists are those rows' names.
TEST(AlgebraIdentityTable, EachRowAndItsKindAgreeByName) {
  const std::vector<std::string> entries = identity_kind_entries();
  ASSERT_EQ(entries.size(), quorlin::algebra::kIdentityCount);
  std::vector<bool> seen(entries.size(), false);
  for (const quorlin::algebra::Identity& row : quorlin::algebra::kIdentities) {
    const auto kind = static_cast<std::size_t>(row.kind);
    ASSERT_LT(kind, entries.size()) << row.name;
    EXPECT_FALSE(seen[kind]) << "two rows of kind " << entries[kind];
    seen[kind] = true;
    EXPECT_EQ(upper_snake(entries[kind]), row.name) << "the row of IdentityKind::" << entries[kind];
    EXPECT_EQ(quorlin::algebra::identity(row.kind).name, row.name);
    EXPECT_FALSE(row.rewrite.empty());
    EXPECT_FALSE(row.condition.empty());
  }
  // A name that a proof lists is a row's own.
  EXPECT_EQ(identities(verify(R"(tex:\exp(a+b))", R"(tex:\exp(a)·\exp(b))")),
            "[\"" + std::string(quorlin::algebra::identity(quorlin::algebra::IdentityKind::ExpOfSum).name) + "\"]");
}

// A cell of the page's table: a bar is written "\|".
std::string table_cell(std::string_view text) {
  std::string cell;
  for (const char c : text) {
    if (c == '|') cell += '\\';
    cell += c;
  }
  return cell;
}

// The identity table as docs/expressions.md shows it: each row its name, its
// rewrite and its condition, the table's own texts.
std::string identity_table_markdown() {
  std::string table = "| Identity | Rewrite | Condition |\n|---|---|---|\n";
  for (const quorlin::algebra::Identity& row : quorlin::algebra::kIdentities) {
    const std::string condition = row.condition == "none" ? "none" : "`" + table_cell(row.condition) + "`";
    table += "| " + std::string(row.name) + " | `" + table_cell(row.rewrite) + "` | " + condition + " |\n";
  }
  return table;
}

// The page holds the table exactly as rendered from src/algebra/identities.h.
// After a change to the table, this test fails and prints the table the page
// should hold: paste it over the page's.
TEST(AlgebraIdentityTable, ThePageListsTheTableOwnRows) {
  const std::string page = quorlin::testing::read_source_file("docs/expressions.md");
  const std::string expected = identity_table_markdown();
  const std::size_t start = page.find("| Identity | Rewrite | Condition |\n");
  ASSERT_NE(start, std::string::npos) << "docs/expressions.md has no identity table; it should hold:\n" << expected;
  std::size_t end = start;
  while (end < page.size() && page[end] == '|') {
    const std::size_t line_end = page.find('\n', end);
    end = line_end == std::string::npos ? page.size() : line_end + 1;
  }
  EXPECT_EQ(page.substr(start, end - start), expected) << "docs/expressions.md should hold:\n" << expected;
  EXPECT_EQ(page.find("| Identity | Rewrite | Condition |", end), std::string::npos) << "the table is shown twice";
}

}  // namespace
