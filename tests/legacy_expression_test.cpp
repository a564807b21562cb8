// Exact normalization, exact comparison and transformation selection through
// LEGACY_EXPRESSION kernel requests, with the normalizer's laws (a canonical
// expression is already normal; renaming binders apart changes nothing)
// checked on random expressions.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "digest/digest.h"
#include "json/text.h"
#include "json/value.h"
#include "kernel_harness.h"
#include "renaming_cases.h"

namespace {

using quorlin::testing::budget_refusal;
using quorlin::testing::expect_kernel;
using quorlin::testing::kernel_request;
using quorlin::testing::KernelCase;
using quorlin::testing::KernelOutcome;
using quorlin::testing::refused;
using quorlin::testing::product_in_sum;
using quorlin::testing::renaming_pairs;
using quorlin::testing::RenamingPair;
using quorlin::testing::run_kernel;
using quorlin::testing::series_in_sum;
using quorlin::testing::unbound_in_sum;

namespace json = quorlin::json;

// IR nodes as the library writes them, keys in ascending order.
#define BV(name) R"({"name":")" name R"(","op":"BoundVariable"})"
#define FV(name) R"({"name":")" name R"(","op":"FreeVariable"})"
#define C(value) R"({"op":"Constant","value":)" #value "}"
#define SUM(index, body) R"({"body":)" body R"(,"bound_index":")" index R"(","op":"FiniteSum"})"
#define ADD(...) R"({"args":[)" __VA_ARGS__ R"(],"op":"Add"})"
#define MUL(...) R"({"args":[)" __VA_ARGS__ R"(],"op":"Multiply"})"
// Trace entries.
#define RENAMED(before, after) R"({"after":")" after R"(","before":")" before R"(","rule_id":"alpha_rename"})"
#define FINITE_SUM R"({"kind":"exact","rule_id":"finite_sum_normalization"})"
#define NEUTRAL R"({"kind":"exact","rule_id":"neutral_element_elimination"})"

void expect_expression(const KernelCase& c) { expect_kernel("F", "LEGACY_EXPRESSION", c); }

// The normalization result of outputs that normalize to `outputs` with the
// trace entries `trace`; the identifier is computed from the canonical text.
std::string normalized(const std::string& outputs, const std::string& trace = "") {
  const std::string canonical = R"({"outputs":)" + outputs + R"(,"schema_version":"0.1"})";
  const char* status = trace.empty() ? "EXACT_CANONICAL_MATCH" : "EQUIVALENT_BY_EXACT_TRANSFORMATIONS";
  return R"({"canonical_expression":)" + canonical + R"(,"canonical_expression_id":"canonical-expression-)" +
         quorlin::digest::sha256_hex(canonical).substr(0, 16) + R"(","rewrite_trace":[)" + trace +
         R"(],"status":")" + status + "\"}";
}

// A NORMALIZE_EXACT row: the request's outputs, the normalized outputs and the trace.
KernelCase normalize(const std::string& outputs, const std::string& result, const std::string& trace = "") {
  return {R"("action":"NORMALIZE_EXACT","expression":{"outputs":)" + outputs + "}", normalized(result, trace), ""};
}

// A COMPARE_EXACT row of two sides given as whole documents, and the two
// normalization results it must carry.
KernelCase compare(const std::string& left, const std::string& right, const std::string& implementation,
                   const std::string& human, bool match, const std::string& status) {
  return {R"("action":"COMPARE_EXACT","left":)" + left + R"(,"right":)" + right,
          R"({"human":)" + human + R"(,"implementation":)" + implementation + R"(,"match":)" +
              (match ? "true" : "false") + R"(,"status":")" + status + "\"}",
          ""};
}

std::string document(const std::string& outputs) { return R"({"outputs":)" + outputs + "}"; }

TEST(LegacyExpression, RequestsFailInTheirOrder) {
  const KernelCase cases[] = {
      {"", "", refused("UNSUPPORTED_LEGACY_EXPRESSION_ACTION:")},
      {R"("action":7,"expression":{"outputs":1})", "", refused("UNSUPPORTED_LEGACY_EXPRESSION_ACTION:")},
      {R"("action":"normalize_exact","expression":{"outputs":1})", "",
       refused("UNSUPPORTED_LEGACY_EXPRESSION_ACTION:normalize_exact")},
      {R"("action":"NORMALIZE_EXACT")", "", refused("EXPRESSION_REQUIRED")},
      {R"("action":"NORMALIZE_EXACT","left":{"outputs":1})", "", refused("EXPRESSION_REQUIRED")},
      // Present but null, or not an object: a document without outputs.
      {R"("action":"NORMALIZE_EXACT","expression":null)", "", refused("EXPRESSION_OUTPUTS_REQUIRED")},
      {R"("action":"NORMALIZE_EXACT","expression":[{"outputs":1}])", "", refused("EXPRESSION_OUTPUTS_REQUIRED")},
      {R"("action":"NORMALIZE_EXACT","expression":{"output":1})", "", refused("EXPRESSION_OUTPUTS_REQUIRED")},
      // Both sides are looked up before either is normalized.
      {R"("action":"COMPARE_EXACT")", "", refused("LEFT_EXPRESSION_REQUIRED")},
      {R"("action":"COMPARE_EXACT","right":{"outputs":1})", "", refused("LEFT_EXPRESSION_REQUIRED")},
      {R"("action":"COMPARE_EXACT","left":{})", "", refused("RIGHT_EXPRESSION_REQUIRED")},
      {R"("action":"COMPARE_EXACT","left":{},"right":{"outputs":1})", "", refused("EXPRESSION_OUTPUTS_REQUIRED")},
      {R"("action":"COMPARE_EXACT","left":{"outputs":1},"right":null)", "", refused("EXPRESSION_OUTPUTS_REQUIRED")},
      // Null outputs are outputs.
      {R"("action":"NORMALIZE_EXACT","expression":{"outputs":null})", normalized("null"), ""},
  };
  for (const KernelCase& c : cases) expect_expression(c);
}

TEST(LegacyExpression, SourceLocationsAndOtherDocumentMembersVanishWithoutATrace) {
  const std::string located =
      R"({"op":"Add","args":[{"op":"FreeVariable","name":"x","source_span":[1,2]},)"
      R"({"op":"FreeVariable","name":"y","source_node_ids":[{"op":"BoundVariable","name":"k"}]}],)"
      R"("source_spans":[],"operator_span":{},"callable_span":1,"keyword_spans":null,"original_index":0,)"
      R"("argument_spans":[[1]],"condition_span":"c","Source_span":1,"canonical_name":"sum"})";
  const std::string bare = R"({"Source_span":1,"args":[)" FV("x") "," FV("y") R"(],"canonical_name":"sum","op":"Add"})";
  expect_expression(normalize(located, bare));
  // Pinned once against an independent SHA-256: the identifier of a renamed sum.
  expect_expression({R"("action":"NORMALIZE_EXACT","expression":{"outputs":{"op":"FiniteSum","bound_index":"k",)"
                     R"("body":{"op":"BoundVariable","name":"k"}}})",
                     R"({"canonical_expression":{"outputs":)" SUM(
                         "_i0", BV("_i0")) R"(,"schema_version":"0.1"},)"
                                           R"("canonical_expression_id":"canonical-expression-1adb9318c42dd6ef",)"
                                           R"("rewrite_trace":[)" RENAMED(
                                               "k", "_i0") R"(],"status":"EQUIVALENT_BY_EXACT_TRANSFORMATIONS"})",
                     ""});
  const std::string plain = normalized(bare);
  expect_expression(compare(R"({"outputs":)" + located + R"(,"name":"impl","source_span":[1]})", document(bare), plain,
                            plain, true, "EXACT_CANONICAL_MATCH"));
}

TEST(LegacyExpression, BindersAreNamedByDepthAndReferencesFollowTheirOwnBinder) {
  const KernelCase cases[] = {
      // A top binder: one renaming; one already so named: none.
      normalize(R"({"op":"FiniteSum","bound_index":"k","body":{"op":"BoundVariable","name":"k"}})",
                SUM("_i0", BV("_i0")), RENAMED("k", "_i0")),
      normalize(R"({"op":"FiniteSum","bound_index":"_i0","body":{"op":"BoundVariable","name":"_i0"}})",
                SUM("_i0", BV("_i0"))),
      // Nested: the inner renaming is traced first.
      normalize(
          R"({"op":"FiniteSum","bound_index":"i","body":{"op":"FiniteSum","bound_index":"j",)"
          R"("body":{"op":"Multiply","args":[{"op":"BoundVariable","name":"i"},{"op":"BoundVariable","name":"j"}]}}})",
          SUM("_i0", SUM("_i1", MUL(BV("_i0") "," BV("_i1")))), RENAMED("j", "_i1") "," RENAMED("i", "_i0")),
      // Siblings both lie under no binder.
      normalize(R"({"op":"Add","args":[{"op":"Map","bound_index":"a","body":{"op":"BoundVariable","name":"a"}},)"
                R"({"op":"Scan","bound_index":"b","body":{"op":"BoundVariable","name":"b"}}]})",
                ADD(R"({"body":)" BV("_i0") R"(,"bound_index":"_i0","op":"Map"})"
                                            ","
                                            R"({"body":)" BV("_i0") R"(,"bound_index":"_i0","op":"Scan"})"),
                RENAMED("a", "_i0") "," RENAMED("b", "_i0")),
      // Shadowing: each reference keeps to the binder that bound it.
      normalize(R"({"op":"FiniteSum","bound_index":"i","body":{"op":"Add","args":[{"op":"BoundVariable","name":"i"},)"
                R"({"op":"FiniteSum","bound_index":"i","body":{"op":"BoundVariable","name":"i"}}]}})",
                SUM("_i0", ADD(BV("_i0") "," SUM("_i1", BV("_i1")))), RENAMED("i", "_i1") "," RENAMED("i", "_i0")),
      // The binder's other members are in its scope and one binder deeper;
      // its index domain is read around it, where nothing binds i.
      normalize(
          R"({"op":"FoldLeft","bound_index":"i","index_domain":{"op":"BoundVariable","name":"i"},)"
          R"("transform":{"op":"BoundVariable","name":"i"},"init":{"op":"Map","bound_index":"i","body":1}})",
          R"({"bound_index":"_i0","index_domain":)" BV("i") R"(,"init":{"body":1,"bound_index":"_i1","op":"Map"},)"
                                                           R"("op":"FoldLeft","transform":)" BV("_i0") "}",
          RENAMED("i", "_i1") "," RENAMED("i", "_i0")),
      // A binder whose "bound_index" is no string is none: no renaming, no depth.
      normalize(R"({"op":"FiniteSum","bound_index":7,"body":{"op":"FiniteSum","bound_index":"j",)"
                R"("body":{"op":"BoundVariable","name":"j"}}})",
                R"({"body":)" SUM("_i0", BV("_i0")) R"(,"bound_index":7,"op":"FiniteSum"})", RENAMED("j", "_i0")),
      // Case matters; a reference bound by nothing, or with no string name, keeps its name.
      normalize(R"({"op":"finitesum","bound_index":"k","body":{"op":"BoundVariable","name":"k"}})",
                R"({"body":)" BV("k") R"(,"bound_index":"k","op":"finitesum"})"),
      normalize(R"({"op":"FiniteSum","bound_index":"k","body":{"op":"Add","args":[{"op":"BoundVariable","name":"m"},)"
                R"({"op":"BoundVariable","name":["k"]},{"op":"FreeVariable","name":"k"}]}})",
                SUM("_i0", ADD(BV("m") ","
                                       R"({"name":["k"],"op":"BoundVariable"})"
                                       "," FV("k"))),
                RENAMED("k", "_i0")),
  };
  for (const KernelCase& c : cases) expect_expression(c);
}

// Renaming by scope: an inner binder renamed to the name of an outer one
// never captures the outer one's references, and a variable bound by a node
// that keeps its names is never taken by an enclosing binder.
TEST(LegacyExpression, RenamingNeverCapturesAVariable) {
  // Σ_{_i1} Σ_k _i1·k, against Σ_a Σ_b a·a and Σ_a Σ_b a·b.
  const std::string captured = document(
      R"({"op":"FiniteSum","bound_index":"_i1","body":{"op":"FiniteSum","bound_index":"k",)"
      R"("body":{"op":"Multiply","args":[{"op":"BoundVariable","name":"_i1"},{"op":"BoundVariable","name":"k"}]}}})");
  const std::string squared = document(
      R"({"op":"FiniteSum","bound_index":"a","body":{"op":"FiniteSum","bound_index":"b",)"
      R"("body":{"op":"Multiply","args":[{"op":"BoundVariable","name":"a"},{"op":"BoundVariable","name":"a"}]}}})");
  const std::string product = document(
      R"({"op":"FiniteSum","bound_index":"a","body":{"op":"FiniteSum","bound_index":"b",)"
      R"("body":{"op":"Multiply","args":[{"op":"BoundVariable","name":"a"},{"op":"BoundVariable","name":"b"}]}}})");
  const std::string captured_form =
      normalized(SUM("_i0", SUM("_i1", MUL(BV("_i0") "," BV("_i1")))), RENAMED("k", "_i1") "," RENAMED("_i1", "_i0"));
  const std::string squared_form =
      normalized(SUM("_i0", SUM("_i1", MUL(BV("_i0") "," BV("_i0")))), RENAMED("b", "_i1") "," RENAMED("a", "_i0"));
  const std::string product_form =
      normalized(SUM("_i0", SUM("_i1", MUL(BV("_i0") "," BV("_i1")))), RENAMED("b", "_i1") "," RENAMED("a", "_i0"));

  // Σ_i ∏_{i=1}^{m-1} i against Σ_k ∏_{i=1}^{m-1} k: the product binds its i.
  auto outer_product = [](const char* outer, const char* reference) {
    return document(std::string(R"({"op":"FiniteSum","bound_index":")") + outer +
                    R"(","body":{"op":"FiniteProduct","bound_index":"i","upper":{"op":"Subtract","args":[)"
                    R"({"op":"FreeVariable","name":"m"},{"op":"Constant","value":1}]},)"
                    R"("body":{"op":"BoundVariable","name":")" +
                    reference + R"("}}})");
  };
  auto outer_product_form = [](const char* before, const char* reference) {
    return normalized(std::string(R"({"body":{"body":{"name":")") + reference +
                          R"(","op":"BoundVariable"},"bound_index":"i","op":"FiniteProduct","upper":{"args":[)" FV(
                              "m") "," C(1) R"(],"op":"Subtract"}},"bound_index":"_i0","op":"FiniteSum"})",
                      std::string(R"({"after":"_i0","before":")") + before + R"(","rule_id":"alpha_rename"})");
  };

  const KernelCase cases[] = {
      compare(captured, squared, captured_form, squared_form, false, "NO_ALLOWED_APPROXIMATION_FOUND"),
      compare(captured, product, captured_form, product_form, true, "EQUIVALENT_BY_EXACT_TRANSFORMATIONS"),
      compare(outer_product("i", "i"), outer_product("k", "k"), outer_product_form("i", "i"),
              outer_product_form("k", "_i0"), false, "NO_ALLOWED_APPROXIMATION_FOUND"),
  };
  for (const KernelCase& c : cases) expect_expression(c);

  // Every name-keeping binder, by each of its members, shields its variable.
  const char* keepers[][2] = {{"Integral", "variable"}, {"DefiniteIntegral", "bound_variable"},
                              {"Limit", "variable"},    {"Derivative", "bound_variable"},
                              {"Lambda", "variable"},   {"FiniteProduct", "bound_index"}};
  for (const auto& [op, member] : keepers) {
    const std::string inner =
        std::string(R"({"op":")") + op + R"(",")" + member + R"(":"k","body":{"op":"BoundVariable","name":"k"}})";
    const std::string written = json::to_compact(
        json::Object{{"op", op}, {member, "k"}, {"body", json::Object{{"op", "BoundVariable"}, {"name", "k"}}}});
    expect_expression(normalize(R"({"op":"Map","bound_index":"k","body":)" + inner + "}",
                                R"({"body":)" + written + R"(,"bound_index":"_i0","op":"Map"})", RENAMED("k", "_i0")));
  }
  // A name-keeping node inside the scope of a binder of another name changes nothing.
  expect_expression(
      normalize(R"({"op":"Map","bound_index":"k",)"
                R"("body":{"op":"Lambda","variable":"x","body":{"op":"BoundVariable","name":"k"}}})",
                R"({"body":{"body":)" BV("_i0") R"(,"op":"Lambda","variable":"x"},"bound_index":"_i0","op":"Map"})",
                RENAMED("k", "_i0")));
}

// A name that keeps its spelling (bound by a node that is not renamed, or by
// nothing) and begins with "_" is written with one more "_": it never meets
// a binder's new "_i{n}" name nor another kept name.
TEST(LegacyExpression, KeptNamesNeverMeetRenamedOnes) {
  const KernelCase cases[] = {
      normalize(product_in_sum("k", "k"),
                SUM("_i0", R"({"body":)" MUL(BV("_i0") "," BV("__i0"))
                               R"(,"bound_index":"__i0","op":"FiniteProduct"})"),
                RENAMED("k", "_i0")),
      normalize(product_in_sum("k", "_i0"),
                SUM("_i0", R"({"body":)" MUL(BV("__i0") "," BV("__i0"))
                               R"(,"bound_index":"__i0","op":"FiniteProduct"})"),
                RENAMED("k", "_i0")),
      normalize(unbound_in_sum("k", "k", "_i0"), SUM("_i0", MUL(BV("_i0") "," BV("__i0"))), RENAMED("k", "_i0")),
      // One more "_" each; names without a leading "_" and free variables
      // are left alone, and no rule is traced.
      normalize("[" BV("__i0") "," BV("_") "," BV("x_") "," FV("_i0") "]",
                "[" BV("___i0") "," BV("__") "," BV("x_") "," FV("_i0") "]"),
      normalize(R"({"op":"Integral","variable":"_t","integrand":{"op":"BoundVariable","name":"_t"}})",
                R"({"integrand":)" BV("__t") R"(,"op":"Integral","variable":"__t"})"),
      normalize(R"({"op":"Lambda","bound_variable":"_a","variable":"b","body":[)" BV("_a") "," BV("b") "]}",
                R"({"body":[)" BV("__a") "," BV("b") R"(],"bound_variable":"__a","op":"Lambda","variable":"b"})"),
      // Any node with a text "bound_index" that is not renamed binds it.
      normalize(series_in_sum("k", "k"),
                SUM("_i0", R"({"body":)" BV("k") R"(,"bound_index":"k","op":"InfiniteSeries"})"), RENAMED("k", "_i0")),
  };
  for (const KernelCase& c : cases) expect_expression(c);

  // Different expressions never match; alpha-equivalent ones do.
  for (const RenamingPair& pair : renaming_pairs()) {
    const std::string members =
        R"("action":"COMPARE_EXACT","left":)" + document(pair.left) + R"(,"right":)" + document(pair.right);
    const KernelOutcome outcome = run_kernel(kernel_request("F", "LEGACY_EXPRESSION", members).c_str());
    ASSERT_EQ(outcome.error, "") << pair.left;
    const json::Value response = json::parse(outcome.response);
    const json::Value* match = response.get("result") ? response.get("result")->get("match") : nullptr;
    ASSERT_NE(match, nullptr) << outcome.response;
    EXPECT_EQ(*match, json::Value(pair.equivalent)) << pair.left << "\n" << pair.right;
  }
}

TEST(LegacyExpression, AdditiveReductionsBecomeFiniteSums) {
  auto reduction = [](const std::string& reduction, const std::string& order, const std::string& initial) {
    return R"({"op":"TransformReduce","bound_index":"i","reduction":)" + reduction + R"(,"reduction_order":)" + order +
           R"(,"index_domain":{"op":"Range","args":[1,"n"]},"transform":{"op":"BoundVariable","name":"i"},)"
           R"("extra":true)" +
           (initial.empty() ? "" : R"(,"initial_value":)" + initial) + "}";
  };
  const std::string sum =
      R"({"body":)" BV("_i0") R"(,"bound_index":"_i0","index_domain":{"args":[1,"n"],"op":"Range"},"op":"FiniteSum",)"
                              R"("reduction_order":"left_to_right"})";
  const std::string renamed = RENAMED("i", "_i0");
  const std::string summed = renamed + "," FINITE_SUM;
  const std::string add = R"("Add")", ltr = R"("left_to_right")";
  auto kept = [](const std::string& reduction, const std::string& order) {
    return R"({"bound_index":"_i0","extra":true,"index_domain":{"args":[1,"n"],"op":"Range"},)"
           R"("initial_value":{"op":"Constant","value":0},"op":"TransformReduce","reduction":)" +
           reduction + R"(,"reduction_order":)" + order + R"(,"transform":)" BV("_i0") "}";
  };
  const KernelCase cases[] = {
      normalize(reduction(add, ltr, C(0)), sum, summed),
      normalize(reduction(add, ltr, C(0.0)), sum, summed),
      normalize(reduction(add, ltr, C(-0.0)), sum, summed),
      normalize(reduction(add, ltr, C(3)), R"({"args":[)" C(3) "," + sum + R"(],"op":"Add"})", summed),
      normalize(reduction(add, ltr, ""), R"({"args":[null,)" + sum + R"(],"op":"Add"})", summed),
      // A zero with a further member is not the constant 0.
      normalize(reduction(add, ltr, R"({"op":"Constant","value":0,"type":"int"})"),
                R"({"args":[{"op":"Constant","type":"int","value":0},)" + sum + R"(],"op":"Add"})", summed),
      // Another reduction or order keeps the shape; the binder is still renamed.
      normalize(reduction(R"("Multiply")", ltr, C(0)), kept(R"("Multiply")", ltr), renamed),
      normalize(reduction(add, R"("right_to_left")", C(0)), kept(add, R"("right_to_left")"), renamed),
      normalize(reduction(add, R"(["left_to_right"])", C(0)), kept(add, R"(["left_to_right"])"), renamed),
      // No variable: the sum's "bound_index" is null and no binder is named.
      normalize(
          R"({"op":"TransformReduce","reduction":"Add","reduction_order":"left_to_right",)"
          R"("initial_value":{"op":"Constant","value":0.0}})",
          R"({"body":null,"bound_index":null,"index_domain":null,"op":"FiniteSum","reduction_order":"left_to_right"})",
          FINITE_SUM),
  };
  for (const KernelCase& c : cases) expect_expression(c);

  // The initial value is normalized where the rule puts it, beside the sum:
  // outside the reduction's scope and at its binder index, so the form it
  // gives is the form of the same sum written out.
  const std::string reduced =
      document(R"({"op":"TransformReduce","bound_index":"i","reduction":"Add","reduction_order":"left_to_right",)"
               R"("transform":{"op":"BoundVariable","name":"i"},"initial_value":{"op":"Add","args":[)"
               R"({"op":"FiniteSum","bound_index":"k","body":{"op":"BoundVariable","name":"k"}},)"
               R"({"op":"BoundVariable","name":"i"}]}})");
  const std::string written =
      document(R"({"op":"Add","args":[{"op":"Add","args":[)"
               R"({"op":"FiniteSum","bound_index":"k","body":{"op":"BoundVariable","name":"k"}},)"
               R"({"op":"BoundVariable","name":"i"}]},{"op":"FiniteSum","bound_index":"i","index_domain":null,)"
               R"("reduction_order":"left_to_right","body":{"op":"BoundVariable","name":"i"}}]})");
  const std::string form = R"({"args":[)" ADD(SUM("_i0", BV("_i0")) "," BV("i")) R"(,{"body":)" BV(
      "_i0") R"(,"bound_index":"_i0","index_domain":null,"op":"FiniteSum",)"
             R"("reduction_order":"left_to_right"}],"op":"Add"})";
  expect_expression(compare(
      reduced, written, normalized(form, RENAMED("k", "_i0") "," RENAMED("i", "_i0") "," FINITE_SUM),
      normalized(form, RENAMED("k", "_i0") "," RENAMED("i", "_i0")), true, "EQUIVALENT_BY_EXACT_TRANSFORMATIONS"));
}

TEST(LegacyExpression, NeutralOperandsLeaveSumsAndProducts) {
  const KernelCase cases[] = {
      normalize(R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"}]})", FV("x")),
      normalize(R"({"op":"Multiply","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":1.0}]})", FV("x"),
                NEUTRAL),
      normalize(R"({"op":"Add","args":[{"op":"Constant","value":0},{"op":"Constant","value":0.0}]})", ADD(""), NEUTRAL),
      normalize(R"({"op":"Multiply","args":[{"op":"Constant","value":1}]})", MUL(""), NEUTRAL),
      normalize(R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":-0.0},)"
                R"({"op":"FreeVariable","name":"y"}]})",
                ADD(FV("x") "," FV("y")), NEUTRAL),
      // 0 is neutral only for a sum, 1 only for a product, and only bare.
      normalize(R"({"op":"Multiply","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":0}]})",
                MUL(FV("x") "," C(0))),
      normalize(R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":1}]})",
                ADD(FV("x") "," C(1))),
      normalize(R"({"op":"Add","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":"0"},)"
                R"({"op":"Constant","value":0,"unit":"m"}]})",
                ADD(FV("x") ","
                            R"({"op":"Constant","value":"0"})"
                            ","
                            R"({"op":"Constant","unit":"m","value":0})")),
      // Operands that are no list are left alone; one left operand replaces
      // the node, its other members with it.
      normalize(R"({"op":"Add","args":{"op":"Constant","value":0}})", R"({"args":)" C(0) R"(,"op":"Add"})"),
      normalize(
          R"({"op":"Multiply","args":[{"op":"Constant","value":1},{"op":"FreeVariable","name":"x"}],"type":"real"})",
          FV("x"), NEUTRAL),
      // The one operand left may be a sum that the finite-sum rule built.
      normalize(R"({"op":"Add","args":[{"op":"TransformReduce","reduction":"Add","reduction_order":"left_to_right",)"
                R"("initial_value":{"op":"Constant","value":5}}]})",
                R"({"args":[)" C(5) R"(,{"body":null,"bound_index":null,"index_domain":null,"op":"FiniteSum",)"
                                    R"("reduction_order":"left_to_right"}],"op":"Add"})",
                FINITE_SUM),
  };
  for (const KernelCase& c : cases) expect_expression(c);
}

// Members are finished before their parent, in ascending key order, and a
// node's own rules run in a fixed order.
TEST(LegacyExpression, TheTraceListsMembersBeforeTheirParent) {
  expect_expression(normalize(
      R"({"z":{"op":"FiniteSum","bound_index":"k","body":{"op":"BoundVariable","name":"k"}},)"
      R"("a":[{"op":"Multiply","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":1}]},)"
      R"({"op":"TransformReduce","bound_index":"j","reduction":"Add","reduction_order":"left_to_right",)"
      R"("transform":{"op":"Add","args":[{"op":"BoundVariable","name":"j"},{"op":"Constant","value":0}]}}]})",
      R"({"a":[)" FV("x") R"(,{"args":[null,{"body":)" BV(
          "_i0") R"(,"bound_index":"_i0","index_domain":null,)"
                 R"("op":"FiniteSum","reduction_order":"left_to_right"}],"op":"Add"}],"z":)" SUM("_i0", BV("_i0")) "}",
      NEUTRAL "," NEUTRAL "," RENAMED("j", "_i0") "," FINITE_SUM "," RENAMED("k", "_i0")));
}

TEST(LegacyExpression, ComparisonNeedsEqualCanonicalExpressions) {
  const std::string x_plus_y = document(ADD(FV("x") "," FV("y")));
  const std::string y_plus_x = document(ADD(FV("y") "," FV("x")));
  const std::string times_one = document(MUL(FV("x") "," C(1)));
  const std::string x = document(FV("x"));
  auto constant = [](const char* value) { return document(std::string(R"({"op":"Constant","value":)") + value + "}"); };
  auto constant_form = [](const char* value) {
    return normalized(std::string(R"({"op":"Constant","value":)") + value + "}");
  };
  const KernelCase cases[] = {
      compare(x_plus_y, y_plus_x, normalized(ADD(FV("x") "," FV("y"))), normalized(ADD(FV("y") "," FV("x"))), false,
              "NO_ALLOWED_APPROXIMATION_FOUND"),
      // Rules on either side, or on one, make the match an equivalence.
      compare(times_one, x, normalized(FV("x"), NEUTRAL), normalized(FV("x")), true,
              "EQUIVALENT_BY_EXACT_TRANSFORMATIONS"),
      compare(x, times_one, normalized(FV("x")), normalized(FV("x"), NEUTRAL), true,
              "EQUIVALENT_BY_EXACT_TRANSFORMATIONS"),
      // The integer 0 is not the double 0.0; -0.0 is 0.0, though written apart.
      compare(constant("0"), constant("0.0"), constant_form("0"), constant_form("0.0"), false,
              "NO_ALLOWED_APPROXIMATION_FOUND"),
      compare(constant("-0.0"), constant("0.0"), constant_form("-0.0"), constant_form("0.0"), true,
              "EXACT_CANONICAL_MATCH"),
      compare(constant("1"), constant("1.0"), constant_form("1"), constant_form("1.0"), false,
              "NO_ALLOWED_APPROXIMATION_FOUND"),
  };
  for (const KernelCase& c : cases) expect_expression(c);
}

// Σ_{outer<2} Σ_{middle<3} of an iteration (`op`, further members `extra`)
// over `index` below 2 of `index` itself, starting from the reference
// `initial`.
std::string iteration_in_sums(const std::string& outer, const std::string& middle, const std::string& op,
                              const std::string& index, const std::string& initial, const std::string& extra = "") {
  return R"({"op":"FiniteSum","bound_index":")" + outer +
         R"(","index_domain":{"lower":{"op":"Constant","value":0},"upper_exclusive":{"op":"Constant","value":2}},)"
         R"("body":{"op":"FiniteSum","bound_index":")" +
         middle +
         R"(","index_domain":{"lower":{"op":"Constant","value":0},"upper_exclusive":{"op":"Constant","value":3}},)"
         R"("body":{"op":")" +
         op + R"(","bound_index":")" + index + "\"" + extra +
         R"(,"index_domain":{"lower":{"op":"Constant","value":0},"upper_exclusive":{"op":"Constant","value":2}},)"
         R"("transform":{"op":"BoundVariable","name":")" +
         index + R"("},"initial_value":{"op":"BoundVariable","name":")" + initial + R"("}}}})";
}

// Σ_{outer<2} Σ_{middle<3} Σ_{inner<bound} 1.
std::string bounded_in_sums(const std::string& outer, const std::string& middle, const std::string& inner,
                            const std::string& bound) {
  return R"({"op":"FiniteSum","bound_index":")" + outer + R"(","body":{"op":"FiniteSum","bound_index":")" + middle +
         R"(","body":{"op":"FiniteSum","bound_index":")" + inner +
         R"(","index_domain":{"lower":{"op":"Constant","value":0},"upper_exclusive":{"op":"BoundVariable","name":")" +
         bound + R"("}},"body":{"op":"Constant","value":1}}}})";
}

// The "match" of COMPARE_EXACT on two documents with these outputs.
bool exact_match(const std::string& left, const std::string& right) {
  const std::string members =
      R"("action":"COMPARE_EXACT","left":)" + document(left) + R"(,"right":)" + document(right);
  const KernelOutcome outcome = run_kernel(kernel_request("F", "LEGACY_EXPRESSION", members).c_str());
  EXPECT_EQ(outcome.error, "") << members;
  if (outcome.response.empty()) return false;
  const json::Value response = json::parse(outcome.response);
  const json::Value* match = response.get("result") ? response.get("result")->get("match") : nullptr;
  return match && *match == json::Value(true);
}

// A binder's bounds, index domain and the value its iteration starts from
// are read where the binder stands, with its own variable not yet in force:
// an expression whose starting value or bound names another enclosing
// binder is another expression, while renaming binders apart changes
// nothing.
TEST(LegacyExpression, StartingValuesAndBoundsAreReadOutsideTheirBinder) {
  const std::string multiply = R"(,"reduction":"Multiply","reduction_order":"left_to_right")";
  const std::string add = R"(,"reduction":"Add")";
  struct Row {
    const char* why;
    std::string left, right;
    bool match;
  };
  const Row rows[] = {
      // Starting from the middle sum's j, against from the outer sum's i:
      // Σ_i Σ_j (j + 0 + 1) = 12 against Σ_i Σ_j (i + 0 + 1) = 9 for a fold.
      {"a FoldLeft's starting value", iteration_in_sums("i", "j", "FoldLeft", "j", "j"),
       iteration_in_sums("i", "j", "FoldLeft", "i", "i"), false},
      {"a Scan's starting value", iteration_in_sums("i", "j", "Scan", "j", "j"),
       iteration_in_sums("i", "j", "Scan", "i", "i"), false},
      {"a multiplying TransformReduce's starting value",
       iteration_in_sums("i", "j", "TransformReduce", "j", "j", multiply),
       iteration_in_sums("i", "j", "TransformReduce", "i", "i", multiply), false},
      {"an adding TransformReduce without an order", iteration_in_sums("i", "j", "TransformReduce", "j", "j", add),
       iteration_in_sums("i", "j", "TransformReduce", "i", "i", add), false},
      // Σ_j Σ_k Σ_{k<k} 1 adds k ones for each k, Σ_j Σ_k Σ_{j<j} 1 j ones.
      {"a bound", bounded_in_sums("j", "k", "k", "k"), bounded_in_sums("j", "k", "j", "j"), false},
      // A starting value naming the iteration's own index names a variable
      // bound outside, here none.
      {"a starting value is not the iteration's own index", iteration_in_sums("i", "j", "FoldLeft", "m", "m"),
       iteration_in_sums("i", "j", "FoldLeft", "j", "j"), false},
      {"a bound is not the binder's own index", bounded_in_sums("j", "k", "m", "m"),
       bounded_in_sums("j", "k", "k", "k"), false},

      // Renamings that keep every reference to its binder.
      {"every binder renamed", iteration_in_sums("i", "j", "FoldLeft", "j", "j"),
       iteration_in_sums("a", "b", "FoldLeft", "c", "b"), true},
      {"the iteration's index renamed apart from its starting value",
       iteration_in_sums("i", "j", "Scan", "j", "j"), iteration_in_sums("i", "j", "Scan", "m", "j"), true},
      {"a reduction renamed", iteration_in_sums("i", "j", "TransformReduce", "i", "i", multiply),
       iteration_in_sums("p", "q", "TransformReduce", "r", "p", multiply), true},
      {"a bound's binder renamed", bounded_in_sums("j", "k", "k", "k"), bounded_in_sums("a", "b", "b", "b"), true},
      {"the inner binder renamed apart from its bound", bounded_in_sums("j", "k", "j", "j"),
       bounded_in_sums("j", "k", "m", "j"), true},
  };
  for (const Row& row : rows) EXPECT_EQ(exact_match(row.left, row.right), row.match) << row.why;

  // Where the references go: the starting value and the bound to the
  // enclosing Map's _i0, the body to the fold's own _i1.
  expect_expression(normalize(
      R"({"op":"Map","bound_index":"i","body":{"op":"FoldLeft","bound_index":"i","initial_value":)"
      R"({"op":"BoundVariable","name":"i"},"index_domain":{"lower":{"op":"Constant","value":0},)"
      R"("upper_exclusive":{"op":"BoundVariable","name":"i"}},"transform":{"op":"BoundVariable","name":"i"}}})",
      R"({"body":{"bound_index":"_i1","index_domain":{"lower":)" C(0) R"(,"upper_exclusive":)" BV("_i0") R"(},)"
      R"("initial_value":)" BV("_i0") R"(,"op":"FoldLeft","transform":)" BV("_i1")
          R"(},"bound_index":"_i0","op":"Map"})",
      RENAMED("i", "_i1") "," RENAMED("i", "_i0")));
}

// ---------------------------------------------------------------------------
// Transformation selection

void expect_selection(const std::string& members, const std::string& result) {
  expect_expression({R"("action":"SELECT_TRANSFORMATION",)" + members, result, ""});
}

// A candidate as the selection writes it.
std::string candidate(const std::string& id, const std::string& reasons = "", const std::string& cost = "{}",
                      const std::string& estimate = "null", const std::string& observables = "") {
  return R"({"cost":)" + cost + R"(,"feasible":)" + (reasons.empty() ? "true" : "false") + R"(,"observables":[)" +
         observables + R"(],"rejection_reasons":[)" + reasons + R"(],"rule_id":")" + id +
         R"(","selection_error_estimate":)" + estimate + "}";
}

std::string selected(const std::string& candidates, const std::string& chosen, const std::string& profile) {
  return R"({"candidates":[)" + candidates + R"(],"selected":)" + chosen +
         R"(,"selection_reason":"lexicographic selection profile: )" + profile +
         R"(","status":"ALLOWED_APPROXIMATION_MATCH"})";
}

std::string unselected(const std::string& candidates, const std::string& status) {
  return R"({"candidates":[)" + candidates + R"(],"selected":null,"status":")" + status + "\"}";
}

TEST(LegacyExpressionSelection, RequestsFailInTheirOrder) {
  const std::string set = R"("transformation_set":{"approximation_rules":["a"]})";
  const KernelCase cases[] = {
      {R"("action":"SELECT_TRANSFORMATION")", "", refused("TRANSFORMATION_SET_REQUIRED")},
      {R"("action":"SELECT_TRANSFORMATION","transformation_set":[],"rules":[])", "",
       refused("TRANSFORMATION_SET_REQUIRED")},
      {R"("action":"SELECT_TRANSFORMATION","transformation_set":null,"rules":[])", "",
       refused("TRANSFORMATION_SET_REQUIRED")},
      {R"("action":"SELECT_TRANSFORMATION",)" + set, "", refused("TRANSFORMATION_RULES_REQUIRED")},
      {R"("action":"SELECT_TRANSFORMATION","rules":{"id":"a"},)" + set, "", refused("TRANSFORMATION_RULES_REQUIRED")},
      {R"("action":"SELECT_TRANSFORMATION","rules":[{"id":5}],"selection_profile":"Minimum_Cost",)" + set, "",
       refused("unknown selection profile: Minimum_Cost")},
      {R"("action":"SELECT_TRANSFORMATION","rules":[],"selection_profile":"",)" + set, "",
       refused("unknown selection profile: ")},
      // A bad id anywhere fails the whole request, feasible rules before it or not.
      {R"("action":"SELECT_TRANSFORMATION","rules":[{"id":"a"},{"id":5}],)" + set, "",
       refused("TRANSFORMATION_RULE_ID_REQUIRED")},
      {R"("action":"SELECT_TRANSFORMATION","rules":[{"id":"a"},"a"],)" + set, "",
       refused("TRANSFORMATION_RULE_ID_REQUIRED")},
      {R"("action":"SELECT_TRANSFORMATION","rules":[{"id":"a"},{}],)" + set, "",
       refused("TRANSFORMATION_RULE_ID_REQUIRED")},
  };
  for (const KernelCase& c : cases) expect_expression(c);
}

TEST(LegacyExpressionSelection, RejectionReasonsComeInTheirOrder) {
  const std::string set =
      R"("transformation_set":{"approximation_rules":["both","ok",7],"forbidden_rules":["both","banned"],)"
      R"("required_observables":["a","b",null],"hard_constraints":{"maximum_error":0.5}},)"
      R"("required_observables":["b",3])";
  expect_selection(
      set + R"(,"rules":[{"id":"stray","supported_observables":["a","b"]},)"
            R"({"id":"both","supported_observables":["b","a","c"]},)"
            R"({"id":"banned","supported_observables":["a",1,"b"]},)"
            R"({"id":"ok"},)"
            R"({"id":"ok","supported_observables":["b"],"selection_error_estimate":0.75},)"
            R"({"id":"banned","selection_error_estimate":1},)"
            R"({"id":"ok","supported_observables":["a","b"],"selection_error_estimate":0.5,"cost":null}])",
      selected(candidate("stray", R"("APPROXIMATION_METHOD_NOT_ALLOWED")", "{}", "null", R"("a","b")") + "," +
                   candidate("both", R"("FORBIDDEN_RULE")", "{}", "null", R"("b","a","c")") + "," +
                   candidate("banned", R"("APPROXIMATION_METHOD_NOT_ALLOWED","FORBIDDEN_RULE")", "{}", "null",
                             R"("a","b")") +
                   "," + candidate("ok", R"("REQUIRED_OBSERVABLE_UNAVAILABLE: a, b")") + "," +
                   candidate("ok", R"("REQUIRED_OBSERVABLE_UNAVAILABLE: a","APPROXIMATION_BOUND_EXCEEDED")", "{}",
                             "0.75", R"("b")") +
                   "," +
                   candidate("banned",
                             R"("APPROXIMATION_METHOD_NOT_ALLOWED","FORBIDDEN_RULE",)"
                             R"("REQUIRED_OBSERVABLE_UNAVAILABLE: a, b","APPROXIMATION_BOUND_EXCEEDED")",
                             "{}", "1") +
                   // An estimate equal to the maximum passes; a null cost is copied.
                   "," + candidate("ok", "", "null", "0.5", R"("a","b")"),
               R"({"cost":null,"feasible":true,"observables":["a","b"],"rejection_reasons":[],"rule_id":"ok",)"
               R"("selection_error_estimate":0.5})",
               "minimum_cost"));
}

TEST(LegacyExpressionSelection, ProfilesAddObservablesAndBoundsNeedNumbers) {
  const std::string allowed = R"("transformation_set":{"approximation_rules":["r","s"]})";
  const std::string plain = R"("rules":[{"id":"r"},{"id":"s","supported_observables":["stability_characterization",)"
                            R"("frequency_response"]}])";
  const std::string s = candidate("s", "", "{}", "null", R"("stability_characterization","frequency_response")");
  expect_selection(
      allowed + "," + plain + R"(,"selection_profile":"stability")",
      selected(candidate("r", R"("REQUIRED_OBSERVABLE_UNAVAILABLE: stability_characterization")") + "," + s, s,
               "stability"));
  expect_selection(allowed + "," + plain + R"(,"selection_profile":"frequency_fidelity")",
                   selected(candidate("r", R"("REQUIRED_OBSERVABLE_UNAVAILABLE: frequency_response")") + "," + s, s,
                            "frequency_fidelity"));
  // No numeric maximum, or no numeric estimate: never rejected on the bound.
  for (const char* set : {R"({"approximation_rules":["r"],"hard_constraints":{"maximum_error":"0.1"}})",
                          R"({"approximation_rules":["r"],"hard_constraints":[0.1]})",
                          R"({"approximation_rules":["r"],"maximum_error":0.1})"}) {
    const std::string r = candidate("r", "", "{}", "9");
    expect_selection(
        std::string(R"("transformation_set":)") + set + R"(,"rules":[{"id":"r","selection_error_estimate":9}])",
        selected(r, r, "minimum_cost"));
  }
  const std::string text_estimate = candidate("r", "", "{}", R"("huge")");
  expect_selection(R"("transformation_set":{"approximation_rules":["r"],"hard_constraints":{"maximum_error":0}},)"
                   R"("rules":[{"id":"r","selection_error_estimate":"huge"}])",
                   selected(text_estimate, text_estimate, "minimum_cost"));
  expect_selection(R"("transformation_set":{},"rules":[])", unselected("", "NO_FEASIBLE_TRANSFORMATION"));
  expect_selection(R"("transformation_set":{},"rules":[{"id":"r"}])",
                   unselected(candidate("r", R"("APPROXIMATION_METHOD_NOT_ALLOWED")"), "NO_FEASIBLE_TRANSFORMATION"));
}

// Key vectors decide; an equal smallest vector is a tie whatever the ids.
TEST(LegacyExpressionSelection, TheUniqueSmallestKeyVectorIsSelected) {
  const std::string set =
      R"("transformation_set":{"approximation_rules":["cheap","costless","four","four_point_zero","precise","local",)"
      R"("short","long"]})";
  const std::string cheap_cost = R"({"symbolic_arithmetic_operations":3})";
  const std::string cheap = candidate("cheap", "", cheap_cost);
  const std::string costless = candidate("costless");
  const std::string four = candidate("four", "", R"({"symbolic_arithmetic_operations":4})");
  const std::string four_point_zero = candidate("four_point_zero", "", R"({"symbolic_arithmetic_operations":4.0})");
  const std::string precise_cost = R"({"asymptotic_memory_rank":1,"symbolic_arithmetic_operations":900})";
  const std::string precise = candidate("precise", "", precise_cost, "0.1");
  const std::string rough = candidate("cheap", "", cheap_cost, "0.2");
  auto rules = [](const std::string& list) { return R"("rules":[)" + list + "]"; };
  const std::string cheap_rule = R"({"id":"cheap","cost":{"symbolic_arithmetic_operations":3}})";
  const std::string costless_rule = R"({"id":"costless"})";
  const std::string four_rule = R"({"id":"four","cost":{"symbolic_arithmetic_operations":4}})";
  const std::string four_point_zero_rule = R"({"id":"four_point_zero","cost":{"symbolic_arithmetic_operations":4.0}})";
  const std::string precise_rule = R"({"id":"precise","selection_error_estimate":0.1,)"
                                   R"("cost":{"symbolic_arithmetic_operations":900,"asymptotic_memory_rank":1}})";
  const std::string rough_rule =
      R"({"id":"cheap","selection_error_estimate":0.2,"cost":{"symbolic_arithmetic_operations":3}})";

  // A rule without costs ranks last on every figure but the path length.
  expect_selection(set + "," + rules(costless_rule + "," + cheap_rule),
                   selected(costless + "," + cheap, cheap, "minimum_cost"));
  // 4 and 4.0 are one figure: a tie, until a smaller first figure settles it.
  expect_selection(set + "," + rules(four_point_zero_rule + "," + four_rule),
                   unselected(four_point_zero + "," + four, "SELECTION_TIE_REQUIRES_USER"));
  expect_selection(set + "," + rules(four_point_zero_rule + "," + four_rule + "," + cheap_rule),
                   selected(four_point_zero + "," + four + "," + cheap, cheap, "minimum_cost"));
  // Duplicated rules are one candidate each, and tie.
  expect_selection(set + "," + rules(cheap_rule + "," + cheap_rule),
                   unselected(cheap + "," + cheap, "SELECTION_TIE_REQUIRES_USER"));
  // Two costless rules tie too: infinity equals infinity.
  expect_selection(set + R"(,"rules":[{"id":"costless"},{"id":"local"}])",
                   unselected(costless + "," + candidate("local"), "SELECTION_TIE_REQUIRES_USER"));
  // The profile orders the figures; a profile that is no string is the default.
  expect_selection(set + "," + rules(rough_rule + "," + precise_rule) + R"(,"selection_profile":"minimum_error")",
                   selected(rough + "," + precise, precise, "minimum_error"));
  expect_selection(set + "," + rules(rough_rule + "," + precise_rule) + R"(,"selection_profile":7)",
                   selected(rough + "," + precise, rough, "minimum_cost"));
  expect_selection(set + "," + rules(rough_rule + "," + precise_rule) + R"(,"selection_profile":null)",
                   selected(rough + "," + precise, rough, "minimum_cost"));
  // A path length that is no number is 1: shorter than 2, longer than 0.5.
  const std::string short_cost = R"({"transformation_path_length":0.5})";
  const std::string long_cost = R"({"transformation_path_length":2})";
  expect_selection(set + R"(,"rules":[{"id":"long","cost":{"transformation_path_length":2}},)"
                         R"({"id":"costless","cost":{"transformation_path_length":"3"}}])",
                   selected(candidate("long", "", long_cost) + "," +
                                candidate("costless", "", R"({"transformation_path_length":"3"})"),
                            candidate("costless", "", R"({"transformation_path_length":"3"})"), "minimum_cost"));
  expect_selection(
      set + R"(,"rules":[{"id":"costless","cost":7},{"id":"short","cost":{"transformation_path_length":0.5}}])",
      selected(candidate("costless", "", "7") + "," + candidate("short", "", short_cost),
               candidate("short", "", short_cost), "minimum_cost"));
  // Locality reads memory traffic first; frequency fidelity the phase error.
  expect_selection(
      set + R"(,"selection_profile":"locality","rules":[)"
            R"({"id":"cheap","cost":{"symbolic_arithmetic_operations":1,"memory_reads":9}},)"
            R"({"id":"local","cost":{"symbolic_arithmetic_operations":50,"memory_reads":2,"memory_writes":1}}])",
      selected(
          candidate("cheap", "", R"({"memory_reads":9,"symbolic_arithmetic_operations":1})") + "," +
              candidate("local", "", R"({"memory_reads":2,"memory_writes":1,"symbolic_arithmetic_operations":50})"),
          candidate("local", "", R"({"memory_reads":2,"memory_writes":1,"symbolic_arithmetic_operations":50})"),
          "locality"));
}

// ---------------------------------------------------------------------------
// Hostile input

const std::string kTooDeep = refused("expression result nests deeper than 126 levels");

// `levels` arrays around 0.
std::string nested(std::size_t levels) { return std::string(levels, '[') + "0" + std::string(levels, ']'); }

// `sums` additive reductions, each the transform of the next, around a free
// variable: every one becomes a sum added to its initial value 1, three
// levels where it stood at one.
std::string reductions(std::size_t sums) {
  std::string text = FV("x");
  for (std::size_t i = 0; i < sums; ++i) {
    text = R"({"op":"TransformReduce","reduction":"Add","reduction_order":"left_to_right","initial_value":1,)"
           R"("transform":)" +
           text + "}";
  }
  return text;
}

void expect_depth_refused(const std::string& members, bool refused) {
  const KernelOutcome outcome = run_kernel(kernel_request("F", "LEGACY_EXPRESSION", members).c_str());
  if (refused) {
    EXPECT_EQ(outcome.response, "") << members.size();
    EXPECT_EQ(outcome.error, kTooDeep) << members.size();
  } else {
    EXPECT_EQ(outcome.error, "") << members.size();
    // Every answer given reads back.
    EXPECT_NO_THROW(json::parse(outcome.response)) << members.size();
  }
}

// The result holds normalized outputs two levels down (three in a
// comparison), and candidates hold the rules' costs three levels down: the
// deepest answer that reads back is let through, one level more is refused.
TEST(LegacyExpressionHostile, AnswersThatWouldNotReadBackAreRefused) {
  const std::string normalize = R"("action":"NORMALIZE_EXACT","expression":{"outputs":)";
  expect_depth_refused(normalize + nested(124) + "}", false);
  expect_depth_refused(normalize + nested(125) + "}", true);
  const std::string compare = R"("action":"COMPARE_EXACT","right":{"outputs":0},"left":{"outputs":)";
  expect_depth_refused(compare + nested(123) + "}", false);
  expect_depth_refused(compare + nested(124) + "}", true);
  const std::string select = R"("action":"SELECT_TRANSFORMATION","transformation_set":{},"rules":[{"id":"r","cost":)";
  expect_depth_refused(select + nested(123) + "}]", false);
  expect_depth_refused(select + nested(124) + "}]", true);
  // Finite-sum wrappers deepen the outputs: 41 reductions give 124 levels,
  // 42 give 127, and 124, as deep as a request holds, give 373.
  expect_depth_refused(normalize + reductions(41) + "}", false);
  expect_depth_refused(normalize + reductions(42) + "}", true);
  expect_depth_refused(normalize + reductions(124) + "}", true);
}

// A candidate is ten times the size of a bare rule, and every rule lists
// every missing observable again: a few kilobytes of required names over a
// few hundred rules, or some thirty thousand bare rules, would answer megabytes.
TEST(LegacyExpressionHostile, SelectionPaysForItsCandidatesFromTheBudget) {
  const std::string refusal = budget_refusal("transformation selection");
  auto request = [](int required, int rules) {
    std::string observables, list;
    for (int i = 0; i < required; ++i) observables += (i ? ",\"o" : "\"o") + std::to_string(i) + "\"";
    for (int i = 0; i < rules; ++i) list += std::string(i ? "," : "") + R"({"id":"r"})";
    return R"("action":"SELECT_TRANSFORMATION","transformation_set":{"approximation_rules":["r"]},)"
           R"("required_observables":[)" +
           observables + R"(],"rules":[)" + list + "]";
  };
  expect_expression({request(2000, 400), "", refusal});
  expect_expression({request(0, 27000), "", refusal});
  // A rule without an id is found wherever it stands.
  const std::string bad_last = request(2000, 400);
  expect_expression({bad_last.substr(0, bad_last.size() - 1) + R"(,{"id":null}])", "",
                     refused("TRANSFORMATION_RULE_ID_REQUIRED")});
  // Fewer rules fit.
  const std::pair<std::string, std::string> fitting[] = {{request(2000, 40), "NO_FEASIBLE_TRANSFORMATION"},
                                                         {request(0, 3000), "SELECTION_TIE_REQUIRES_USER"}};
  for (const auto& [members, status] : fitting) {
    const KernelOutcome outcome = run_kernel(kernel_request("F", "LEGACY_EXPRESSION", members).c_str());
    EXPECT_EQ(outcome.error, "");
    EXPECT_NE(outcome.response.find(R"("status":")" + status + "\"}"), std::string::npos) << status;
  }
}

// ---------------------------------------------------------------------------
// Laws on random expressions

// Random expressions over a few binder names, "_i0" and "_i1" among them so
// that inner binders are renamed to the names of outer ones, with sums,
// products, neutral constants, additive reductions, name-keeping binders,
// index domains and starting values.
class ExpressionGenerator {
 public:
  explicit ExpressionGenerator(unsigned seed) : random_(seed) {}

  json::Value expression(int depth) {
    const int choice = pick(depth > 0 ? 9 : 4);
    switch (choice) {
      case 0:
        return bound_variable();
      case 1:
        return json::Object{{"op", "FreeVariable"}, {"name", pick_name()}};
      case 2:
        return constant();
      case 3:
        return json::Value(static_cast<std::int64_t>(pick(3)));
      case 4:
        return operation(pick(2) ? "Add" : "Multiply", depth);
      case 5:
        return binder(kBinders[pick(4)], depth);
      case 6:
        return reduction(depth);
      case 7:
        return keeper(depth);
      default: {
        json::Array elements;
        for (int i = pick(3); i > 0; --i) elements.push_back(expression(depth - 1));
        return elements;
      }
    }
  }

 private:
  static constexpr const char* kBinders[] = {"Map", "Scan", "FoldLeft", "FiniteSum"};
  static constexpr const char* kNames[] = {"i", "j", "_i0", "_i1"};

  int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
  std::string pick_name() { return kNames[pick(4)]; }

  json::Value bound_variable() { return json::Object{{"op", "BoundVariable"}, {"name", pick_name()}}; }

  json::Value constant() {
    static const json::Value values[] = {json::Value(0),   json::Value(0.0), json::Value(1),
                                         json::Value(1.0), json::Value(2),   json::Value(-0.0)};
    json::Object node{{"op", "Constant"}, {"value", values[pick(6)]}};
    if (pick(5) == 0) node.insert_or_assign("source_span", json::Array{json::Value(1)});
    return node;
  }

  json::Value operation(const char* op, int depth) {
    json::Array args;
    for (int i = pick(4); i > 0; --i) args.push_back(expression(depth - 1));
    return json::Object{{"op", op}, {"args", std::move(args)}};
  }

  // Sometimes with an index domain whose bounds may name the binder's own
  // name, and an iteration with the value it starts from.
  json::Value binder(const char* op, int depth) {
    json::Object node{{"op", op}, {"bound_index", pick_name()}, {"body", expression(depth - 1)}};
    if (pick(3) == 0) {
      node.insert_or_assign("index_domain",
                            json::Object{{"lower", constant()}, {"upper_exclusive", expression(depth - 1)}});
    }
    const std::string_view kind(op);
    if ((kind == "FoldLeft" || kind == "Scan") && pick(2)) {
      node.insert_or_assign("initial_value", expression(depth - 1));
    }
    return node;
  }

  json::Value reduction(int depth) {
    json::Object node{{"op", "TransformReduce"},
                      {"bound_index", pick_name()},
                      {"reduction", pick(4) ? "Add" : "Multiply"},
                      {"reduction_order", "left_to_right"},
                      {"transform", expression(depth - 1)}};
    if (pick(2)) node.insert_or_assign("initial_value", pick(2) ? constant() : expression(depth - 1));
    return node;
  }

  json::Value keeper(int depth) {
    static const char* const keepers[][2] = {{"FiniteProduct", "bound_index"},
                                             {"InfiniteSeries", "bound_index"},
                                             {"Lambda", "variable"},
                                             {"Integral", "bound_variable"}};
    const auto& [op, member] = keepers[pick(4)];
    return json::Object{{"op", op}, {member, pick_name()}, {"body", expression(depth - 1)}};
  }

  std::mt19937 random_;
};

// A model of binder scopes, apart from the library's: walks an expression
// as normalization scopes it and, by its mode, gives every renamed binder's
// variable a fresh name (the same expression up to the names of its
// binders), or writes every kept name that begins with "_" with one more
// (what normalization does to names it keeps), or only records what each
// reference refers to.
class ScopeModel {
 public:
  enum class Mode { kFreshBinders, kEscapeKeptNames, kRecordTargets };
  explicit ScopeModel(Mode mode) : mode_(mode) {}

  // What each "BoundVariable" with a text name refers to, in walk order: the
  // binding node's place in pre-order, or the name when nothing binds it.
  const std::vector<std::string>& targets() const { return targets_; }

  json::Value apply(const json::Value& value) {
    if (const json::Array* array = value.if_array()) {
      json::Array elements;
      for (const json::Value& element : *array) elements.push_back(apply(element));
      return elements;
    }
    const json::Object* object = value.if_object();
    if (!object) return value;
    const std::string node_id = "node" + std::to_string(next_node_++);
    const json::String* op = object->find_string("op");
    const std::string kind = op ? std::string(*op) : "";
    struct Bound {
      std::string member, name, fresh;  // fresh: "" keeps the name
    };
    std::vector<Bound> bound;
    const bool renamed =
        kind == "Map" || kind == "Scan" || kind == "FoldLeft" || kind == "FiniteSum" || kind == "TransformReduce";
    auto bind = [&](const char* member, bool fresh) {
      if (const json::String* name = object->find_string(member)) {
        bound.push_back({member, std::string(*name),
                         !fresh                              ? ""
                         : mode_ == Mode::kFreshBinders ? "fresh" + std::to_string(next_fresh_++)
                                                             : std::string(*name)});
      }
    };
    bind("bound_index", renamed);
    if (kind == "Integral" || kind == "DefiniteIntegral" || kind == "Limit" || kind == "Derivative" ||
        kind == "Lambda") {
      bind("variable", false);
      bind("bound_variable", false);
    }
    auto enter = [&] {
      for (const Bound& b : bound) scopes_[b.name].push_back({b.fresh, node_id});
    };
    auto leave = [&] {
      for (const Bound& b : bound) scopes_[b.name].pop_back();
    };
    enter();
    json::Object copy;
    for (const json::Member& member : *object) {
      const bool outside = read_outside(kind, std::string(member.key));
      if (outside) leave();
      copy.insert_or_assign(member.key, apply(member.value));
      if (outside) enter();
    }
    leave();
    for (const Bound& b : bound) copy.insert_or_assign(b.member, b.fresh.empty() ? kept(b.name) : b.fresh);
    const json::String* name = object->find_string("name");
    if (kind == "BoundVariable" && name) {
      auto scope = scopes_.find(std::string(*name));
      const bool is_bound = scope != scopes_.end() && !scope->second.empty();
      targets_.push_back(is_bound ? scope->second.back().second : "free " + std::string(*name));
      const bool keeps = !is_bound || scope->second.back().first.empty();
      copy.insert_or_assign("name", keeps ? kept(std::string(*name)) : scope->second.back().first);
    }
    return copy;
  }

 private:
  // The members read in the scope around their node: any node's bounds,
  // index domain and target, and the value a fold or an iteration starts
  // from, taken before its index has a value.
  static bool read_outside(const std::string& kind, const std::string& key) {
    if (key == "index_domain" || key == "lower" || key == "upper" || key == "upper_exclusive" || key == "target") {
      return true;
    }
    if (key == "initializer") return kind == "Fold";
    return key == "initial_value" && (kind == "FoldLeft" || kind == "Scan" || kind == "TransformReduce");
  }

  std::string kept(const std::string& name) const {
    return mode_ == Mode::kEscapeKeptNames && !name.empty() && name[0] == '_' ? "_" + name : name;
  }

  Mode mode_;
  // Per name, the bindings in force, innermost last: new name ("" keeps
  // it) and binding node.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> scopes_;
  std::vector<std::string> targets_;
  int next_fresh_ = 0;
  int next_node_ = 0;
};

// A copy with the `which`-th "BoundVariable" with a text name (walk order)
// renamed `name`.
json::Value with_reference_named(const json::Value& value, int& seen, int which, const std::string& name) {
  if (const json::Array* array = value.if_array()) {
    json::Array elements;
    for (const json::Value& element : *array) elements.push_back(with_reference_named(element, seen, which, name));
    return elements;
  }
  const json::Object* object = value.if_object();
  if (!object) return value;
  json::Object copy;
  for (const json::Member& member : *object) {
    copy.insert_or_assign(member.key, with_reference_named(member.value, seen, which, name));
  }
  const json::String* op = object->find_string("op");
  if (op && *op == "BoundVariable" && object->find_string("name") && seen++ == which) {
    copy.insert_or_assign("name", name);
  }
  return copy;
}

json::Value result_of(const std::string& members) {
  const KernelOutcome outcome = run_kernel(kernel_request("F", "LEGACY_EXPRESSION", members).c_str());
  EXPECT_EQ(outcome.error, "") << members;
  if (outcome.response.empty()) return json::Value();
  return *json::parse(outcome.response).get("result");
}

// Normalizing a canonical expression again fires no rule; it changes only
// the kept names beginning with "_", each written with one more "_" again.
TEST(LegacyExpressionLaws, ACanonicalExpressionIsNormalButForItsKeptNames) {
  ExpressionGenerator generator(36);
  for (int round = 0; round < 200; ++round) {
    const std::string outputs = json::to_compact(generator.expression(5));
    const json::Value first = result_of(R"("action":"NORMALIZE_EXACT","expression":{"outputs":)" + outputs + "}");
    const json::Value* canonical = first.get("canonical_expression");
    ASSERT_NE(canonical, nullptr) << outputs;
    const json::Value again = result_of(R"("action":"NORMALIZE_EXACT","expression":)" + json::to_compact(*canonical));
    EXPECT_EQ(json::to_compact(*again.get("rewrite_trace")), "[]") << outputs;
    const json::Value escaped = ScopeModel(ScopeModel::Mode::kEscapeKeptNames).apply(*canonical->get("outputs"));
    EXPECT_EQ(*again.get("canonical_expression")->get("outputs"), escaped) << outputs;
    if (escaped == *canonical->get("outputs")) {
      EXPECT_EQ(*again.get("canonical_expression_id"), *first.get("canonical_expression_id")) << outputs;
    }
    EXPECT_EQ(again.get("status")->as_string(), "EXACT_CANONICAL_MATCH") << outputs;
    const std::string id = first.get("canonical_expression_id")->as_string();
    EXPECT_EQ(id.size(), std::string("canonical-expression-").size() + 16) << id;
    EXPECT_EQ(id.rfind("canonical-expression-", 0), 0u) << id;
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 21), std::string::npos) << id;
  }
}

TEST(LegacyExpressionLaws, RenamingBindersApartChangesNothing) {
  ExpressionGenerator generator(2026);
  for (int round = 0; round < 200; ++round) {
    const json::Value expression = generator.expression(5);
    const std::string left = json::to_compact(expression);
    const std::string right = json::to_compact(ScopeModel(ScopeModel::Mode::kFreshBinders).apply(expression));
    const json::Value result =
        result_of(R"("action":"COMPARE_EXACT","left":{"outputs":)" + left + R"(},"right":{"outputs":)" + right + "}");
    EXPECT_TRUE(result.get("match") && *result.get("match") == json::Value(true)) << left << "\n" << right;
  }
}

// A reference moved to another binding, or to none, changes the expression:
// the two never match, whatever names the bindings keep or are given.
TEST(LegacyExpressionLaws, AReferenceMovedToAnotherBindingNeverMatches) {
  ExpressionGenerator generator(3803);
  std::mt19937 random(38);
  const std::string names[] = {"i", "j", "_i0", "_i1", "__i0"};
  int moved = 0;
  for (int round = 0; round < 600; ++round) {
    const json::Value expression = generator.expression(5);
    ScopeModel before(ScopeModel::Mode::kRecordTargets);
    before.apply(expression);
    if (before.targets().empty()) continue;
    const int which = std::uniform_int_distribution<int>(0, static_cast<int>(before.targets().size()) - 1)(random);
    int seen = 0;
    const json::Value mutated = with_reference_named(expression, seen, which, names[random() % 5]);
    ScopeModel after(ScopeModel::Mode::kRecordTargets);
    after.apply(mutated);
    if (after.targets()[which] == before.targets()[which]) continue;
    ++moved;
    const std::string left = json::to_compact(expression);
    const std::string right = json::to_compact(mutated);
    const json::Value result =
        result_of(R"("action":"COMPARE_EXACT","left":{"outputs":)" + left + R"(},"right":{"outputs":)" + right + "}");
    EXPECT_TRUE(result.get("match") && *result.get("match") == json::Value(false)) << left << "\n" << right;
  }
  EXPECT_GT(moved, 80);
}

}  // namespace
