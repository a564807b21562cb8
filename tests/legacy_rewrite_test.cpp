// One-step rewrites (REWRITE_ONCE) and the bounded rewrite search
// (BOUNDED_REWRITE) through LEGACY_TRANSFORMATIONS kernel requests, and an
// identity oracle: every rewrite must keep the value of the expression.
#include <gtest/gtest.h>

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

using quorlin::testing::expect_kernel;
using quorlin::testing::KernelCase;
using quorlin::testing::kernel_request;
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

constexpr const char* kResultTooDeep = "invalid semantic document: TRANSFORMATION_RESULT_TOO_DEEP";
constexpr const char* kBudgetExceeded =
    "invalid semantic document: result budget exceeded: one-step rewriting builds more than 2097152 JSON values "
    "and text bytes";

void expect_transformation(const KernelCase& c) { expect_kernel("B", "LEGACY_TRANSFORMATIONS", c); }

// A request and the compact result it must give.
struct Row {
  std::string members;
  std::string result;
};

void expect_rows(std::initializer_list<Row> rows) {
  for (const Row& row : rows) expect_transformation({row.members, row.result, ""});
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

}  // namespace
