// One-step rewrites (REWRITE_ONCE) and the bounded rewrite search
// (BOUNDED_REWRITE) through LEGACY_TRANSFORMATIONS kernel requests, and an
// identity oracle: every rewrite must keep the value of the expression.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "json/text.h"
#include "json/value.h"
#include "kernel_harness.h"

namespace {

using quorlin::testing::budget_refusal;
using quorlin::testing::expect_kernel;
using quorlin::testing::KernelCase;
using quorlin::testing::kernel_request;
using quorlin::testing::refused;
using quorlin::testing::run_kernel;

namespace json = quorlin::json;

// Written as the library writes them, keys in ascending order.
#define FREE(name) R"({"name":")" name R"(","op":"FreeVariable"})"
#define BOUND(name) R"({"name":")" name R"(","op":"BoundVariable"})"
#define CONST(value) R"({"op":"Constant","value":)" value "}"
#define CALL(f, arg) R"({"args":[)" arg R"(],"name":")" f R"(","op":"FunctionCall"})"
#define NODE(op, ...) R"({"args":[)" __VA_ARGS__ R"(],"op":")" op R"("})"
#define ADD(...) NODE("Add", __VA_ARGS__)
#define MUL(...) NODE("Multiply", __VA_ARGS__)
#define DIV(...) NODE("Divide", __VA_ARGS__)
#define SUM(index, body) R"({"body":)" body R"(,"bound_index":")" index R"(","op":"FiniteSum","upper":3})"

#define X FREE("x")
#define Y FREE("y")
#define A FREE("a")
#define B FREE("b")
#define C FREE("c")
#define D FREE("d")

const std::string kResultTooDeep = refused("TRANSFORMATION_RESULT_TOO_DEEP");
const std::string kBudgetExceeded = budget_refusal("one-step rewriting");

void expect_transformation(const KernelCase& c) { expect_kernel("B", "LEGACY_TRANSFORMATIONS", c); }

// Rows of a request and the compact result it must give.
void expect_rows(std::initializer_list<KernelCase> rows) {
  for (const KernelCase& row : rows) expect_transformation(row);
}

std::string rewrite(const std::string& rule, const std::string& node) {
  return R"("action":"REWRITE_ONCE","rule_id":")" + rule + R"(","node":)" + node;
}

TEST(LegacyRewrite, EachRuleRewritesItsShapeAndNothingElse) {
  expect_rows({
      // No node, an unknown rule, a rule id that is no text.
      {R"("action":"REWRITE_ONCE","rule_id":"exp_log_cancel_positive")", "[]"},
      {rewrite("no_such_rule", CALL("exp", CALL("log", X))), "[]"},
      {R"("action":"REWRITE_ONCE","rule_id":7,"node":)" CALL("exp", CALL("log", X)), "[]"},
      // exp(log(y)) inside a sum; log without operands gives null.
      {rewrite("exp_log_cancel_positive", ADD(CALL("exp", CALL("log", Y)) "," FREE("z"))),
       "[" ADD(Y "," FREE("z")) "]"},
      {rewrite("exp_log_cancel_positive", R"({"args":[{"args":[],"name":"log","op":"FunctionCall"}],"name":"exp","op":"FunctionCall"})"),
       "[null]"},
      {rewrite("exp_log_cancel_positive", CALL("exp", CALL("ln", X))), "[]"},
      // Euler's formula, with "i" or "-i", operands in either order.
      {rewrite("euler_to_exponential", ADD(CALL("cos", X) "," MUL(CONST("\"i\"") "," CALL("sin", X)))),
       "[" CALL("exp", MUL(CONST("\"i\"") "," X)) "]"},
      {rewrite("euler_to_exponential", ADD(MUL(CALL("sin", X) "," CONST("\"-i\"")) "," CALL("cos", X))),
       "[" CALL("exp", MUL(CONST("\"-i\"") "," X)) "]"},
      {rewrite("euler_to_exponential", ADD(CALL("cos", X) "," MUL(CONST("\"i\"") "," CALL("sin", Y)))), "[]"},
      {rewrite("euler_to_exponential", ADD(CALL("cos", X) "," MUL(CONST("1") "," CALL("sin", X)))), "[]"},
      {rewrite("euler_to_exponential", ADD(CALL("cos", X) "," MUL(CONST("\"j\"") "," CALL("sin", X)))), "[]"},
      // Common factor, at either place of the second product.
      {rewrite("factor_multiplication", ADD(MUL(X "," A) "," MUL(B "," X))), "[" MUL(X "," ADD(A "," B)) "]"},
      {rewrite("factor_multiplication", ADD(MUL(X "," X) "," MUL(X "," Y))), "[]"},
      {rewrite("factor_multiplication", ADD(MUL(X "," A) "," MUL(B "," C))), "[]"},
      // A constant factor out of a finite sum; the sum keeps its members.
      {rewrite("sum_constant_extraction", SUM("i", MUL(C "," CALL("f", BOUND("i"))))),
       "[" MUL(C "," SUM("i", CALL("f", BOUND("i")))) "]"},
      {rewrite("sum_constant_extraction", SUM("i", MUL(BOUND("i") "," CALL("f", BOUND("i"))))), "[]"},
      {rewrite("sum_constant_extraction", SUM("i", MUL(C "," C))), "[]"},
      // Common denominator; unequal denominators give nothing.
      {rewrite("factor_common_denominator", ADD(DIV(A "," D) "," DIV(B "," D))),
       "[" DIV(ADD(A "," B) "," D) "]"},
      {rewrite("factor_common_denominator", ADD(DIV(A "," D) "," DIV(B "," C))), "[]"},
      // Distribution: a product of two sums gives two candidates, answered in
      // text order; two equal candidates are answered once.
      {rewrite("distribute_multiplication", MUL(ADD(A "," B) "," ADD(C "," D))),
       "[" ADD(MUL(ADD(A "," B) "," C) "," MUL(ADD(A "," B) "," D)) "," ADD(MUL(ADD(C "," D) "," A) "," MUL(ADD(C "," D) "," B)) "]"},
      {rewrite("distribute_multiplication", MUL(ADD(A) "," ADD(A))), "[" ADD(MUL(ADD(A) "," A)) "]"},
      {rewrite("distribute_multiplication", MUL(A "," B)), "[]"},
      // Every place, in text order: the root's rewrite and the inner one.
      {rewrite("exp_log_cancel_positive", "[" CALL("exp", CALL("log", CALL("exp", CALL("log", X)))) "]"),
       "[[" CALL("exp", CALL("log", X)) "]]"},
      {rewrite("exp_log_cancel_positive", "[" CALL("exp", CALL("log", X)) "," CALL("exp", CALL("log", Y)) "]"),
       "[[" CALL("exp", CALL("log", X)) "," Y "],[" X "," CALL("exp", CALL("log", Y)) "]]"},
  });
}

// Products and sums with more than two factors keep all the factors they do
// not take out, so every rewrite stays an identity.
TEST(LegacyRewrite, FurtherFactorsAreKept) {
  expect_rows({
      {rewrite("factor_multiplication", ADD(MUL(X "," A "," B) "," MUL(X "," C))),
       "[" MUL(X "," ADD(MUL(A "," B) "," C)) "]"},
      {rewrite("factor_multiplication", ADD(MUL(A "," X "," X) "," MUL(B "," X "," C "," A))),
       "[" MUL(A "," ADD(MUL(X "," X) "," MUL(B "," X "," C))) "]"},
      {rewrite("sum_constant_extraction", SUM("i", MUL(BOUND("i") "," C "," BOUND("i")))),
       "[" MUL(C "," SUM("i", MUL(BOUND("i") "," BOUND("i")))) "]"},
      // A product of i, sin(x) and a further factor is not i·sin(x).
      {rewrite("euler_to_exponential",
               ADD(CALL("cos", X) "," MUL(CONST("\"i\"") "," CALL("sin", X) "," CONST("2")))),
       "[]"},
  });
}

// `x` inside `levels` - 1 arrays: `levels` levels deep.
std::string nested_x(std::size_t levels) { return std::string(levels - 1, '[') + X + std::string(levels - 1, ']'); }

TEST(LegacyRewrite, DeepAndLargeAnswersAreRefused) {
  // Distributing Multiply(F, Add(b)) nests F two levels deeper; the answer
  // array adds one more.
  auto distribute = [](std::size_t factor_levels) {
    return rewrite("distribute_multiplication",
                   std::string(R"({"args":[)") + nested_x(factor_levels) + "," ADD(B) R"(],"op":"Multiply"})");
  };
  expect_transformation({distribute(122), "", kResultTooDeep});
  KernelCase fits{distribute(121), "", ""};
  std::string answer = run_kernel(kernel_request("B", "LEGACY_TRANSFORMATIONS", fits.members).c_str()).response;
  EXPECT_NE(answer.find(R"("result":[{"args":[{"args":[[)"), std::string::npos) << answer.substr(0, 80);

  // 300 rewritable places, each candidate a copy of the whole array.
  std::string many = "[";
  for (int i = 0; i < 300; ++i) many += std::string(i ? "," : "") + CALL("exp", CALL("log", X));
  many += "]";
  expect_transformation({rewrite("exp_log_cancel_positive", many), "", kBudgetExceeded});
}

#define EXP_LOG(arg) CALL("exp", CALL("log", arg))
#define ROOT(expression, label)                                                                            \
  R"({"applied_rule":null,"assumptions":[],"cost":0,"depth":0,"expression":)" expression R"(,"provenance":[")" label \
  R"("]})"
std::string found(const std::string& left, const std::string& right, const std::string& visited) {
  return R"({"diagnostics":[],"left_state":)" + left + R"(,"right_state":)" + right +
         R"(,"status":"REWRITE_PATH_FOUND","visited_states":)" + visited + "}";
}
#define NO_PATH(status, visited) \
  R"({"diagnostics":[")" status R"("],"left_state":null,"right_state":null,"status":")" status R"(","visited_states":)" visited "}"
#define EXP_LOG_RULE R"({"rule_id":"exp_log_cancel_positive"})"
#define AUTHORIZE_EXP_LOG R"("authorized_rule_ids":["exp_log_cancel_positive"])"

std::string search_request(const std::string& left, const std::string& right, const std::string& more) {
  return R"("action":"BOUNDED_REWRITE","left":)" + left + R"(,"right":)" + right + (more.empty() ? "" : ",") + more;
}

TEST(LegacyRewrite, SearchFindsPathsAndReportsWhyItStopped) {
  const std::string exp_log_catalog = R"("catalog":[)" EXP_LOG_RULE "]," AUTHORIZE_EXP_LOG;
  const std::string left_rewritten =
      R"({"applied_rule":"exp_log_cancel_positive","assumptions":null,"cost":1,"depth":1,"expression":)" X
      R"(,"provenance":["requested","exp_log_cancel_positive"]})";
  const std::string right_rewritten =
      R"({"applied_rule":"exp_log_cancel_positive","assumptions":null,"cost":1,"depth":1,"expression":)" X
      R"(,"provenance":["provider","exp_log_cancel_positive"]})";
  expect_rows({
      // Renamed variables match at once.
      {search_request(X, Y, ""), found(ROOT(X, "requested"), ROOT(Y, "provider"), "2")},
      // Too small a budget compares nothing, even equal expressions.
      {search_request(X, X, R"("state_budget":0)"), NO_PATH("REWRITE_RETRIEVAL_MISS", "2")},
      {search_request(X, X, R"("state_budget":1)"), NO_PATH("REWRITE_RETRIEVAL_MISS", "2")},
      // No catalog, or no authorized rule.
      {search_request(EXP_LOG(X), X, ""), NO_PATH("NO_AUTHORIZED_REWRITE_PATH", "2")},
      {search_request(EXP_LOG(X), X, R"("catalog":[)" EXP_LOG_RULE "]"), NO_PATH("NO_AUTHORIZED_REWRITE_PATH", "2")},
      // Depth 0 tests the roots only; -1 and 2.5 leave the default.
      {search_request(EXP_LOG(X), X, exp_log_catalog + R"(,"max_depth":0)"), NO_PATH("NO_AUTHORIZED_REWRITE_PATH", "2")},
      {search_request(EXP_LOG(X), X, exp_log_catalog + R"(,"max_depth":-1)"),
       found(left_rewritten, ROOT(X, "provider"), "3")},
      {search_request(EXP_LOG(X), X, exp_log_catalog + R"(,"max_depth":2.5)"),
       found(left_rewritten, ROOT(X, "provider"), "3")},
      // The path on either side; a budget reached by the last state created
      // still lets the queues be tested.
      {search_request(X, EXP_LOG(X), exp_log_catalog), found(ROOT(X, "requested"), right_rewritten, "3")},
      {search_request(EXP_LOG(X), X, exp_log_catalog + R"(,"state_budget":3)"),
       found(left_rewritten, ROOT(X, "provider"), "3")},
  });
}

std::string status_and_visited(const std::string& members) {
  json::Value response = json::parse(run_kernel(kernel_request("B", "LEGACY_TRANSFORMATIONS", members).c_str()).response);
  const json::Value& result = *response.get("result");
  const json::Value* left = result.get("left_state");
  std::string cost = left && left->is_object() ? json::to_compact(*left->get("applied_rule")) : "-";
  return std::string(result.get("status")->as_string().view()) + " " +
         json::to_compact(*result.get("visited_states")) + " " + cost;
}

TEST(LegacyRewrite, SearchAuthorizesOrdersAndBindsNames) {
  const std::string trig = R"("catalog":[{"motifs":["trig"],"rule_id":"exp_log_cancel_positive"}],)" AUTHORIZE_EXP_LOG;
  const std::string positive =
      R"("catalog":[{"assumptions":["x > 0"],"rule_id":"exp_log_cancel_positive"}],)" AUTHORIZE_EXP_LOG;
  EXPECT_EQ(status_and_visited(search_request(EXP_LOG(X), X, trig)), "NO_AUTHORIZED_REWRITE_PATH 2 -");
  EXPECT_EQ(status_and_visited(search_request(EXP_LOG(X), X, trig + R"(,"relevant_motifs":["fft"])")),
            "NO_AUTHORIZED_REWRITE_PATH 2 -");
  EXPECT_EQ(status_and_visited(search_request(EXP_LOG(X), X, trig + R"(,"relevant_motifs":["fft","trig"])")),
            "REWRITE_PATH_FOUND 3 \"exp_log_cancel_positive\"");
  EXPECT_EQ(status_and_visited(search_request(EXP_LOG(X), X, positive)), "NO_AUTHORIZED_REWRITE_PATH 2 -");
  EXPECT_EQ(status_and_visited(search_request(EXP_LOG(X), X, positive + R"(,"assumptions":["x > 0"])")),
            "REWRITE_PATH_FOUND 3 \"exp_log_cancel_positive\"");

  // Multiply(exp(log(a)), Add(b)) against Multiply(a, Add(b)): trying
  // exp_log first finds the path one state earlier.
  const std::string left = MUL(EXP_LOG(A) "," ADD(B));
  const std::string right = MUL(A "," ADD(B));
  auto rules = [](const std::string& exp_log, const std::string& distribute) {
    return R"("authorized_rule_ids":["exp_log_cancel_positive","distribute_multiplication"],"catalog":[{"rule_id":"exp_log_cancel_positive")" +
           exp_log + R"(},{"rule_id":"distribute_multiplication")" + distribute + "}]";
  };
  EXPECT_EQ(status_and_visited(search_request(left, right, rules(R"(,"cost":2)", R"(,"cost":1)"))),
            "REWRITE_PATH_FOUND 6 \"exp_log_cancel_positive\"");
  EXPECT_EQ(status_and_visited(search_request(left, right, rules(R"(,"cost":1)", R"(,"cost":2)"))),
            "REWRITE_PATH_FOUND 5 \"exp_log_cancel_positive\"");
  // Equal cost and priority: rule ids in byte order, distribute first.
  EXPECT_EQ(status_and_visited(search_request(left, right, rules("", ""))),
            "REWRITE_PATH_FOUND 6 \"exp_log_cancel_positive\"");
  EXPECT_EQ(status_and_visited(search_request(left, right, rules(R"(,"priority":1)", ""))),
            "REWRITE_PATH_FOUND 5 \"exp_log_cancel_positive\"");
  // A budget of 3 stops the left root after its first candidate and the
  // right root after its first rule (which gives nothing); the queues are
  // still tested, and the left candidate is the right root.
  EXPECT_EQ(status_and_visited(search_request(left, ADD(MUL(EXP_LOG(A) "," B)), rules("", "") + R"(,"state_budget":3)")),
            "REWRITE_PATH_FOUND 3 \"distribute_multiplication\"");
  // Costs saturate at the signed 64-bit bound.
  EXPECT_NE(run_kernel(kernel_request("B", "LEGACY_TRANSFORMATIONS",
                                      search_request(EXP_LOG(EXP_LOG(X)), X,
                                                     R"("catalog":[{"cost":9223372036854775807,"rule_id":"exp_log_cancel_positive"}],)" AUTHORIZE_EXP_LOG))
                       .c_str())
                .response.find(R"("cost":9223372036854775807,"depth":2)"),
            std::string::npos);

  // Names go through one-to-one maps, binders' own names included.
  const std::string sum_i = SUM("i", BOUND("i"));
  const std::string sum_j = SUM("j", BOUND("j"));
  const std::string outer_i = SUM("i", SUM("j", BOUND("i")));
  const std::string outer_j = SUM("i", SUM("j", BOUND("j")));
  EXPECT_EQ(status_and_visited(search_request(sum_i, sum_j, "")), "REWRITE_PATH_FOUND 2 null");
  EXPECT_EQ(status_and_visited(search_request(outer_i, outer_j, "")), "NO_AUTHORIZED_REWRITE_PATH 2 -");
  EXPECT_EQ(status_and_visited(search_request(ADD(X "," Y), ADD(Y "," X), "")), "REWRITE_PATH_FOUND 2 null");
  EXPECT_EQ(status_and_visited(search_request(ADD(X "," X), ADD(X "," Y), "")), "NO_AUTHORIZED_REWRITE_PATH 2 -");
  // Provenance members of the requested side are ignored.
  EXPECT_EQ(status_and_visited(search_request(R"({"name":"x","op":"FreeVariable","source_spans":[1]})", Y, "")),
            "REWRITE_PATH_FOUND 2 null");

  // Factoring keeps the further factors, so x·a·b + x·c never reaches
  // x·(a + c).
  EXPECT_EQ(status_and_visited(search_request(
                ADD(MUL(X "," A "," B) "," MUL(X "," C)), MUL(X "," ADD(A "," C)),
                R"("authorized_rule_ids":["factor_multiplication"],"catalog":[{"rule_id":"factor_multiplication"}])")),
            "NO_AUTHORIZED_REWRITE_PATH 3 -");
}

// Exact complex rationals for the identity oracle. Values stay small; an
// overflow or a division by zero makes the sample count as not evaluable.
struct Rational {
  __int128 num = 0;
  __int128 den = 1;
};

__int128 gcd128(__int128 a, __int128 b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    __int128 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

constexpr __int128 kLimit = static_cast<__int128>(1) << 100;

std::optional<Rational> make(__int128 num, __int128 den) {
  if (den == 0) return std::nullopt;
  if (den < 0) num = -num, den = -den;
  __int128 g = gcd128(num, den);
  if (g > 1) num /= g, den /= g;
  if (num > kLimit || num < -kLimit || den > kLimit) return std::nullopt;
  return Rational{num, den};
}

std::optional<Rational> add(Rational a, Rational b) { return make(a.num * b.den + b.num * a.den, a.den * b.den); }
std::optional<Rational> mul(Rational a, Rational b) {
  // Reduce crosswise first so products stay far from the 128-bit range.
  __int128 g1 = gcd128(a.num, b.den), g2 = gcd128(b.num, a.den);
  if (g1 == 0) g1 = 1;
  if (g2 == 0) g2 = 1;
  return make((a.num / g1) * (b.num / g2), (a.den / g2) * (b.den / g1));
}
Rational neg(Rational a) { return {-a.num, a.den}; }
bool operator==(Rational a, Rational b) { return a.num == b.num && a.den == b.den; }

struct Complex {
  Rational re;
  Rational im;
};
bool operator==(Complex a, Complex b) { return a.re == b.re && a.im == b.im; }

using Maybe = std::optional<Complex>;

Maybe complex_add(Complex a, Complex b) {
  auto re = add(a.re, b.re);
  auto im = add(a.im, b.im);
  if (!re || !im) return std::nullopt;
  return Complex{*re, *im};
}

Maybe complex_mul(Complex a, Complex b) {
  auto rr = mul(a.re, b.re), ii = mul(a.im, b.im), ri = mul(a.re, b.im), ir = mul(a.im, b.re);
  if (!rr || !ii || !ri || !ir) return std::nullopt;
  auto re = add(*rr, neg(*ii));
  auto im = add(*ri, *ir);
  if (!re || !im) return std::nullopt;
  return Complex{*re, *im};
}

Maybe complex_div(Complex a, Complex b) {
  auto bb = add(*mul(b.re, b.re), *mul(b.im, b.im));
  if (!bb || bb->num == 0) return std::nullopt;
  Maybe product = complex_mul(a, Complex{b.re, neg(b.im)});
  if (!product) return std::nullopt;
  Rational inverse{bb->den, bb->num};
  if (inverse.den < 0) inverse = {-inverse.num, -inverse.den};
  auto re = mul(product->re, inverse), im = mul(product->im, inverse);
  if (!re || !im) return std::nullopt;
  return Complex{*re, *im};
}

// cos and sin as a point of the unit circle, (1 - t^2, 2t) / (1 + t^2), and
// exp(i t) as cos t + i sin t: a model of the trigonometric functions in
// which Euler's formula holds exactly (cos even, sin odd, cos^2 + sin^2 = 1).
Maybe unit_circle(Rational t, bool sine) {
  auto tt = mul(t, t);
  if (!tt) return std::nullopt;
  auto den = add(Rational{1, 1}, *tt);
  auto num = sine ? mul(Rational{2, 1}, t) : add(Rational{1, 1}, neg(*tt));
  if (!den || !num) return std::nullopt;
  Maybe value = complex_div(Complex{*num, {0, 1}}, Complex{*den, {0, 1}});
  return value;
}

struct Oracle {
  std::vector<std::pair<std::string, Complex>> variables;

  Maybe lookup(const std::string& name) const {
    for (const auto& [n, v] : variables) {
      if (n == name) return v;
    }
    return std::nullopt;
  }

  Maybe eval(const json::Value& node) {
    const json::Value* op = node.get("op");
    if (!op || !op->is_string()) return std::nullopt;
    std::string_view kind = op->as_string().view();
    const json::Value* args = node.get("args");
    if (kind == "FreeVariable" || kind == "BoundVariable") return lookup(std::string(node.get("name")->as_string().view()));
    if (kind == "Constant") {
      const json::Value& value = *node.get("value");
      if (value.is_string()) {
        std::string_view text = value.as_string().view();
        return Complex{{0, 1}, {text == "i" ? 1 : -1, 1}};
      }
      return Complex{{value.as_number().is_integer() ? static_cast<__int128>(json::signed_64(&value).value()) : 0, 1}, {0, 1}};
    }
    if (kind == "Add" || kind == "Multiply") {
      Maybe total = Complex{{kind == "Add" ? 0 : 1, 1}, {0, 1}};
      for (const json::Value& operand : args->as_array()) {
        Maybe v = eval(operand);
        if (!v || !total) return std::nullopt;
        total = kind == "Add" ? complex_add(*total, *v) : complex_mul(*total, *v);
      }
      return total;
    }
    if (kind == "Divide") {
      Maybe a = eval(args->as_array()[0]), b = eval(args->as_array()[1]);
      if (!a || !b) return std::nullopt;
      return complex_div(*a, *b);
    }
    if (kind == "FiniteSum") {
      std::string index(node.get("bound_index")->as_string().view());
      Maybe total = Complex{{0, 1}, {0, 1}};
      for (int i = 0; i <= 2; ++i) {
        variables.push_back({index, Complex{{i, 1}, {0, 1}}});
        std::rotate(variables.rbegin(), variables.rbegin() + 1, variables.rend());  // innermost binding first
        Maybe v = eval(*node.get("body"));
        variables.erase(variables.begin());
        if (!v || !total) return std::nullopt;
        total = complex_add(*total, *v);
      }
      return total;
    }
    if (kind == "FunctionCall") {
      std::string_view name = node.get("name")->as_string().view();
      Maybe argument = eval(args->as_array()[0]);
      if (!argument) return std::nullopt;
      if (name == "exp") {
        // Only exp of an imaginary number is in the model.
        if (argument->re.num != 0) return std::nullopt;
        Maybe c = unit_circle(argument->im, false), sn = unit_circle(argument->im, true);
        if (!c || !sn) return std::nullopt;
        return Complex{c->re, sn->re};
      }
      if (argument->im.num != 0) return std::nullopt;
      return unit_circle(argument->re, name == "sin");
    }
    return std::nullopt;
  }
};

// Random expressions shaped so that the rules often apply.
class ExpressionGenerator {
 public:
  explicit ExpressionGenerator(std::uint32_t seed) : random_(seed) {}

  std::string leaf(bool bound) {
    static const char* const kLeaves[] = {X, Y, FREE("z"), CONST("2"), CONST("3"), CONST("-1")};
    if (bound && pick(3) == 0) return BOUND("i");
    return kLeaves[pick(6)];
  }

  std::string factor(bool bound) { return pick(4) == 0 ? node("Add", 2, bound) : leaf(bound); }

  std::string node(const std::string& op, std::size_t max_operands, bool bound) {
    std::size_t count = 1 + pick(max_operands);
    std::string operands;
    for (std::size_t k = 0; k < count; ++k) operands += std::string(k ? "," : "") + leaf(bound);
    return R"({"args":[)" + operands + R"(],"op":")" + op + R"("})";
  }

  std::string products(std::size_t count, bool bound) {
    std::string operands;
    for (std::size_t k = 0; k < count; ++k) operands += std::string(k ? "," : "") + factor(bound);
    return R"({"args":[)" + operands + R"(],"op":"Multiply"})";
  }

  std::string shaped(const std::string& rule) {
    if (rule == "factor_multiplication") {
      return R"({"args":[)" + products(1 + pick(3), false) + "," + products(1 + pick(3), false) + R"(],"op":"Add"})";
    }
    if (rule == "sum_constant_extraction") {
      return R"({"body":)" + products(1 + pick(4), true) + R"(,"bound_index":"i","op":"FiniteSum","upper":2})";
    }
    if (rule == "factor_common_denominator") {
      std::string d = pick(2) ? factor(false) : CONST("2");
      return R"({"args":[{"args":[)" + factor(false) + "," + d + R"(],"op":"Divide"},{"args":[)" + factor(false) + "," +
             (pick(4) ? d : factor(false)) + R"(],"op":"Divide"}],"op":"Add"})";
    }
    if (rule == "distribute_multiplication") {
      return R"({"args":[)" + factor(false) + "," + factor(false) + R"(],"op":"Multiply"})";
    }
    // Euler: the two operands in either order, "i" or "-i", the same or
    // another argument, an occasional third factor.
    std::string t = factor(false);
    std::string unit = pick(2) ? CONST("\"i\"") : CONST("\"-i\"");
    std::string sine = R"({"args":[)" + (pick(5) ? t : factor(false)) + R"(],"name":"sin","op":"FunctionCall"})";
    std::string product = R"({"args":[)" + (pick(2) ? unit + "," + sine : sine + "," + unit) +
                          (pick(6) ? "" : "," CONST("2")) + R"(],"op":"Multiply"})";
    std::string cosine = R"({"args":[)" + t + R"(],"name":"cos","op":"FunctionCall"})";
    return R"({"args":[)" + (pick(2) ? cosine + "," + product : product + "," + cosine) + R"(],"op":"Add"})";
  }

  // The shaped node inside a random context, sometimes twice.
  std::string expression(const std::string& rule) {
    std::string inner = shaped(rule);
    switch (pick(4)) {
      case 0:
        return inner;
      case 1:
        return R"({"args":[)" + inner + "," + factor(false) + R"(],"op":"Add"})";
      case 2:
        return R"({"args":[)" + factor(false) + "," + inner + R"(],"op":"Multiply"})";
      default:
        return R"({"args":[)" + inner + "," + shaped(rule) + R"(],"op":"Add"})";
    }
  }

  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  std::int64_t small() { return std::uniform_int_distribution<std::int64_t>(-7, 7)(random_); }

 private:
  std::mt19937 random_;
};

TEST(LegacyRewrite, EveryRewriteKeepsTheValue) {
  const char* const rules[] = {"factor_multiplication", "sum_constant_extraction", "factor_common_denominator",
                               "distribute_multiplication", "euler_to_exponential"};
  ExpressionGenerator generate(20261215);
  for (const char* rule : rules) {
    std::size_t checked = 0;
    for (int round = 0; round < 40; ++round) {
      const std::string expression = generate.expression(rule);
      const std::string response =
          run_kernel(kernel_request("B", "LEGACY_TRANSFORMATIONS", rewrite(rule, expression)).c_str()).response;
      ASSERT_NE(response, "") << expression;
      const json::Value original = json::parse(expression);
      const json::Value candidates = *json::parse(response).get("result");
      for (int point = 0; point < 3; ++point) {
        Oracle oracle;
        for (const char* name : {"x", "y", "z"}) {
          std::int64_t den = generate.small();
          oracle.variables.push_back({name, Complex{*make(generate.small(), den == 0 ? 1 : den), {0, 1}}});
        }
        Maybe expected = oracle.eval(original);
        if (!expected) continue;
        for (const json::Value& candidate : candidates.as_array()) {
          Maybe value = oracle.eval(candidate);
          if (!value) continue;
          EXPECT_TRUE(*value == *expected) << rule << "\n" << expression << "\n" << json::to_compact(candidate);
          ++checked;
        }
      }
    }
    // The shapes are built to apply often: the oracle must have seen many.
    EXPECT_GT(checked, 40u) << rule;
  }
}

}  // namespace
