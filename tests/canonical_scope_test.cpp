// Scope of bound variables in canonical forms: every binder binds, a binder's
// bounds and the value a fold or reduction starts from are read where it
// stands, and no caller can spell a renamed name.
// Two expressions that differ in what a name refers to never compare equal,
// through any road a caller takes (verification, EQUAL, SEMANTIC_HASH,
// CANONICALIZE); renaming bound variables without capture changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "canonical/canonical.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "surface/tex_parser.h"

namespace quorlin::canonical {
namespace {

using testing::Context;
using testing::Formula;
using testing::Result;
using testing::kernel_request;
using testing::run_kernel;
using surface::parse_tex;

// A formula given as TeX or as IR JSON text.
struct Side {
  bool tex;
  const char* text;
};

Side tex(const char* text) { return {true, text}; }
Side ir(const char* text) { return {false, text}; }

std::string ir_text(const Side& side) {
  return side.tex ? json::to_compact(parse_tex(side.text)) : json::to_compact(json::parse(side.text));
}

// The "result" member of a kernel response, as compact text.
std::string kernel_result(std::string_view operation, const std::string& members, std::string_view kernel = "B") {
  testing::KernelOutcome outcome = run_kernel(kernel_request(kernel, operation, members).c_str());
  EXPECT_EQ(outcome.error, "") << operation << " " << members;
  if (outcome.response.empty()) return "";
  return json::to_compact(*json::parse(outcome.response).as_object().find("result"));
}

QZ_Status verify_pair_status(const Side& left, const Side& right) {
  Context context(qz_context_create());
  auto formula = [&](const Side& side) {
    return Formula(side.tex ? qz_formula_from_tex(context.get(), side.text)
                            : qz_formula_from_json(context.get(), side.text));
  };
  Formula theory = formula(left);
  Formula implementation = formula(right);
  EXPECT_TRUE(theory && implementation) << testing::last_error(context.get());
  Result result(qz_verify_pair(context.get(), theory.get(), implementation.get()));
  return qz_result_status(result.get());
}

struct PairCase {
  const char* why;
  Side left;
  Side right;
  bool equal;
  // Whether LEGACY_EXPRESSION's exact comparison matches the two. It renames
  // the binders of iterations and sums only, keeping the names other nodes
  // bind (a Fold's among them), but scopes every name alike.
  bool legacy_match;
  // Whether qz_verify_pair finds a point where two that differ provably
  // differ: finite sums are evaluated, other binders are not.
  bool diverged = false;
};

// The "match" of LEGACY_EXPRESSION's COMPARE_EXACT on the two IR texts.
bool legacy_exact_match(const std::string& left, const std::string& right) {
  const std::string result = kernel_result(
      "LEGACY_EXPRESSION",
      R"("action":"COMPARE_EXACT","left":{"outputs":)" + left + R"(},"right":{"outputs":)" + right + "}", "F");
  if (result.empty()) return false;
  const json::Value answer = json::parse(result);
  const json::Value* match = answer.get("match");
  return match && *match == json::Value(true);
}

// Every road agrees: qz_verify_pair's status, EQUAL, equality of the
// SEMANTIC_HASH digests and of the CANONICALIZE texts, and SEMANTIC_DIFF
// finding no change; LEGACY_EXPRESSION's exact comparison answers its own
// column. Binders other than finite sums are not evaluated at points, so
// forms that differ stay unresolved rather than unequal unless a sum tells
// them apart.
void expect_roads_agree(const PairCase& c) {
  const std::string left = ir_text(c.left);
  const std::string right = ir_text(c.right);
  EXPECT_EQ(verify_pair_status(c.left, c.right),
            c.equal ? QZ_STATUS_EXACT_EQUALITY : (c.diverged ? QZ_STATUS_DIVERGED : QZ_STATUS_UNRESOLVED))
      << c.why;
  EXPECT_EQ(kernel_result("EQUAL", R"("left":)" + left + R"(,"right":)" + right),
            c.equal ? R"({"equal":true})" : R"({"equal":false})")
      << c.why;
  EXPECT_EQ(kernel_result("SEMANTIC_HASH", R"("expression":)" + left) ==
                kernel_result("SEMANTIC_HASH", R"("expression":)" + right),
            c.equal)
      << c.why;
  EXPECT_EQ(kernel_result("CANONICALIZE", R"("expression":)" + left) ==
                kernel_result("CANONICALIZE", R"("expression":)" + right),
            c.equal)
      << c.why;
  const std::string diff = kernel_result("SEMANTIC_DIFF", R"("left":)" + left + R"(,"right":)" + right, "E");
  EXPECT_EQ(diff.find(R"("changes":[])") != std::string::npos, c.equal) << c.why << ": " << diff;
  EXPECT_EQ(legacy_exact_match(left, right), c.legacy_match) << c.why;
}

// A sum over i < 3 of a fold over i < 2 of i that starts from i; the same
// with the fold's index and body renamed to k, its initializer still i; and
// with the initializer renamed to k as well.
#define FOLD_IN_SUM(fold_index, initializer, body)                                                                 \
  R"({"op":"FiniteSum","bound_index":"i","index_domain":{"lower":{"op":"Constant","value":0},)"                   \
  R"("upper_exclusive":{"op":"Constant","value":3}},"body":{"op":"Fold","operation":"Add","bound_index":")" fold_index \
  R"(","initializer":{"op":"BoundVariable","name":")" initializer R"("},"index_domain":{"lower":{"op":"Constant",)"   \
  R"("value":0},"upper_exclusive":{"op":"Constant","value":2}},"body":{"op":"BoundVariable","name":")" body R"("}}})"
constexpr const char* kFoldInSum = FOLD_IN_SUM("i", "i", "i");
constexpr const char* kFoldInSumRenamed = FOLD_IN_SUM("k", "i", "k");
constexpr const char* kFoldInSumInitializerRenamed = FOLD_IN_SUM("k", "k", "k");

// The same shape with a reduction (or a scan) in place of the fold.
#define REDUCTION_IN_SUM(op, index, initial, transform)                                                          \
  R"({"op":"FiniteSum","bound_index":"i","index_domain":{"lower":{"op":"Constant","value":0},)"                   \
  R"("upper_exclusive":{"op":"Constant","value":3}},"body":{"op":")" op R"(","reduction":"Add","bound_index":")" index \
  R"(","initial_value":{"op":"BoundVariable","name":")" initial R"("},"index_domain":{"lower":{"op":"Constant",)"    \
  R"("value":0},"upper_exclusive":{"op":"Constant","value":2}},"transform":{"op":"BoundVariable","name":")" transform \
  R"("}}})"
constexpr const char* kReductionInSum = REDUCTION_IN_SUM("TransformReduce", "i", "i", "i");
constexpr const char* kReductionInSumRenamed = REDUCTION_IN_SUM("TransformReduce", "k", "i", "k");
constexpr const char* kReductionInSumInitialRenamed = REDUCTION_IN_SUM("TransformReduce", "k", "k", "k");
constexpr const char* kScanInSum = REDUCTION_IN_SUM("Scan", "i", "i", "i");
constexpr const char* kScanInSumInitialRenamed = REDUCTION_IN_SUM("Scan", "k", "k", "k");

TEST(CanonicalScope, CapturesDifferAndCaptureFreeRenamingsAgreeOnEveryRoad) {
  const PairCase cases[] = {
      // A parsed integral, limit or derivative binds its variable: k below it
      // is its own, not the sum's (n/2 against n(n-1)/2 for the integrals).
      {"integral shadows the sum", tex(R"(\sum_{k=0}^{n} \int_{0}^{1} k\,dk)"),
       tex(R"(\sum_{j=0}^{n} \int_{0}^{1} j\,dk)"), false, false},
      {"limit shadows the sum", tex(R"(\sum_{k=0}^{n} \lim_{k\to 0} k)"), tex(R"(\sum_{j=0}^{n} \lim_{k\to 0} j)"),
       false, false},
      {"derivative shadows the sum", tex(R"(\sum_{k=0}^{n} \frac{d}{dk} k)"),
       tex(R"(\sum_{j=0}^{n} \frac{d}{dk} j)"), false, false},
      {"a Limit's \"variable\" shadows too",
       ir(R"({"op":"FiniteSum","bound_index":"k","body":{"op":"Limit","variable":"k","target":{"op":"Constant","value":0},)"
          R"("body":{"op":"BoundVariable","name":"k"}}})"),
       ir(R"({"op":"FiniteSum","bound_index":"j","body":{"op":"Limit","variable":"k","target":{"op":"Constant","value":0},)"
          R"("body":{"op":"BoundVariable","name":"j"}}})"),
       false, false},
      // The innermost sum's upper bound j is the middle sum's in one and the
      // outer sum's in the other: 30 against 45 at n = 4, m = 2.
      {"bounds are read outside the binder", tex(R"(\sum_{i=0}^{n} \sum_{j=0}^{m} \sum_{j=0}^{j} 1)"),
       tex(R"(\sum_{j=0}^{n} \sum_{i=0}^{m} \sum_{j=0}^{j} 1)"), false, false, true},
      // An upper bound n - 1.0000000000000000001 is not the exclusive bound
      // n: its literal keeps its text in the bound (n - 1.0000000000000000001) + 1.
      {"a bound's literal is kept as written", tex(R"(\sum_{i=1}^{n-1.0000000000000000001} i)"),
       tex(R"(\sum_{i=1}^{n-1} i)"), false, false},
      // A caller's "_b0" is not the name a renamed binder takes.
      {"unbound _b0 is not the bound k",
       ir(R"({"op":"FiniteSum","bound_index":"k","body":{"op":"BoundVariable","name":"k"}})"),
       ir(R"({"op":"FiniteSum","bound_index":"k","body":{"op":"BoundVariable","name":"_b0"}})"), false, false},
      {"a shadowed _b0 is not the sum's either",
       ir(R"({"op":"FiniteSum","bound_index":"k","body":{"op":"DefiniteIntegral","bound_variable":"_b0",)"
          R"("body":{"op":"BoundVariable","name":"_b0"}}})"),
       ir(R"({"op":"FiniteSum","bound_index":"k","body":{"op":"DefiniteIntegral","bound_variable":"_b0",)"
          R"("body":{"op":"BoundVariable","name":"k"}}})"),
       false, false},
      {"escaping is one to one", ir(R"({"op":"BoundVariable","name":"_x"})"),
       ir(R"({"op":"BoundVariable","name":"__x"})"), false, false},
      // A fold starts from its initializer before its index takes a value:
      // there i is the enclosing sum's (the fold over i < 2 of i, started
      // from the sum's i, summed over i < 3: 6), so an initializer naming the
      // fold's own k is another value (k bound by nothing).
      {"a fold's initializer is read outside the fold", ir(kFoldInSum), ir(kFoldInSumRenamed), true, false},
      {"an initializer naming the fold's own index differs", ir(kFoldInSum), ir(kFoldInSumInitializerRenamed), false,
       false},
      {"so does a reduction's initial value", ir(kReductionInSum), ir(kReductionInSumRenamed), true, true},
      {"a reduction's initial value naming its own index", ir(kReductionInSum), ir(kReductionInSumInitialRenamed),
       false, false},
      {"a scan's initial value too", ir(kScanInSum), ir(kScanInSumInitialRenamed), false, false},

      // Renamings without capture keep the canonical form.
      {"sum over k and over j", tex(R"(\sum_{k=0}^{n} k)"), tex(R"(\sum_{j=0}^{n} j)"), true, true},
      {"integral against itself", tex(R"(\int_{0}^{1} k\,dk)"), tex(R"(\int_{0}^{1} k\,dk)"), true, true},
      {"a nested sum reusing the outer name", tex(R"(\sum_{k=0}^{n} \sum_{k=0}^{n} k)"),
       tex(R"(\sum_{j=0}^{n} \sum_{i=0}^{n} i)"), true, true},
      // The inner sum may take the outer name: its bound i is still the
      // outer one.
      {"an inner binder named like the variable in its bound", tex(R"(\sum_{i=0}^{n} \sum_{i=0}^{i} i)"),
       tex(R"(\sum_{a=0}^{n} \sum_{b=0}^{a} b)"), true, true},
      {"an integral inside a sum, both renamed", tex(R"(\sum_{k=0}^{n} \int_{0}^{1} x\,dx)"),
       tex(R"(\sum_{j=0}^{n} \int_{0}^{1} x\,dx)"), true, true},
  };
  for (const PairCase& c : cases) expect_roads_agree(c);
}

// Canonical texts and semantic hashes of expressions in which no binder
// shadows another's variable or names its own in its bounds: the same bytes
// as before binders were scoped.
TEST(CanonicalScope, TextsWithoutShadowingAreUnchanged) {
  struct Pinned {
    const char* tex;
    const char* hash;
    const char* canonical;
  };
  const Pinned cases[] = {
      {R"(\sum_{i=0}^{n} x_{i})", "0aaacb39705e26f6bddf6944b18c15116de68ec4f9dc6a5b111d90c6402f2e10",
       R"({"body":{"indices":[{"name":"_b0","op":"BoundVariable"}],"name":"_v0","op":"IndexedValue"},)"
       R"("bound_index":"_b0","index_domain":{"lower":{"op":"Constant","value":0},"upper_exclusive":{"args":[{"name":"_v1",)"
       R"("op":"FreeVariable"},{"op":"Constant","value":1}],"op":"Add"}},"op":"FiniteSum"})"},
      {R"(\sum_{i=1}^{n-1} i)", "733e7b3b54c1c67b1f3a3ee5dbd65c27ac0565469d68441d92cb1c6875129689",
       R"({"body":{"name":"_b0","op":"BoundVariable"},"bound_index":"_b0","index_domain":{"lower":{"op":"Constant",)"
       R"("value":1},"upper_exclusive":{"name":"_v0","op":"FreeVariable"}},"op":"FiniteSum"})"},
      {R"(\sum_{i=0}^{\infty} x_i)", "60804728df5bcc2028476ccfd540af0244f299484c73052fbda4ba4327706a8e",
       R"({"body":{"indices":[{"name":"_b0","op":"BoundVariable"}],"name":"_v0","op":"IndexedValue"},)"
       R"("bound_index":"_b0","convergence_status":"UNRESOLVED","lower":{"op":"Constant","value":0},)"
       R"("op":"InfiniteSeries"})"},
      {R"(\prod_{k=1}^{n} k)", "08b6702329405725562387abaff7cee1e8701295847f7278bc53384896ce1486",
       R"({"body":{"name":"_b0","op":"BoundVariable"},"bound_index":"_b0","index_domain":{"lower":{"op":"Constant",)"
       R"("value":1},"upper_exclusive":{"args":[{"name":"_v0","op":"FreeVariable"},{"op":"Constant",)"
       R"("value":1}],"op":"Add"}},"op":"FiniteProduct"})"},
      {R"(\int_{0}^{1} x^{2} dx)", "a932c8c0d930d8919c9b43f7103ef233f3732c4e5d944eeedd4bdcdb5238d4d9",
       R"({"body":{"args":[{"name":"x","op":"BoundVariable"},{"op":"Constant","value":2}],"op":"Power"},)"
       R"("bound_variable":"x","lower":{"op":"Constant","value":0},"op":"DefiniteIntegral","upper":{"op":"Constant",)"
       R"("value":1}})"},
      {R"(\lim_{x\to 0} \frac{1}{x})", "c473cdd35961d1fb4f0e2ec59f4f4456f6d5e33b2471a8c2ecdcf4a4fd2aea30",
       R"({"body":{"args":[{"op":"Constant","value":1},{"name":"x","op":"BoundVariable"}],"op":"Divide"},)"
       R"("bound_variable":"x","direction":"TWO_SIDED","op":"Limit","target":{"op":"Constant","value":0}})"},
      {R"(\lim_{x\to\infty} x)", "be1ae763535dfb86db71f72352db6782f5906605b61e8f3ec7e024d4e95c1b28",
       R"({"body":{"name":"x","op":"BoundVariable"},"bound_variable":"x","direction":"TWO_SIDED",)"
       R"("op":"Limit","target":{"direction":"POSITIVE","op":"Infinity"}})"},
      {R"(\frac{d}{dx} x^{2})", "48d5f6c69fa9351407cf9a2e208f6311144bc7ec76adb31e1475fd88c9fd5637",
       R"({"body":{"args":[{"name":"x","op":"BoundVariable"},{"op":"Constant","value":2}],"op":"Power"},)"
       R"("bound_variable":"x","op":"Derivative","order":1})"},
      {R"(\sum_{i=0}^{n} \sum_{j=0}^{i} a_{j})", "3f7c6938444042e4abddfbc5f537bd3107da267a3d44be376f51a1470821db86",
       R"({"body":{"body":{"indices":[{"name":"_b1","op":"BoundVariable"}],"name":"_v0","op":"IndexedValue"},)"
       R"("bound_index":"_b1","index_domain":{"lower":{"op":"Constant","value":0},"upper_exclusive":{"args":[{"name":"_b0",)"
       R"("op":"BoundVariable"},{"op":"Constant","value":1}],"op":"Add"}},"op":"FiniteSum"},"bound_index":"_b0",)"
       R"("index_domain":{"lower":{"op":"Constant","value":0},"upper_exclusive":{"args":[{"name":"_v1",)"
       R"("op":"FreeVariable"},{"op":"Constant","value":1}],"op":"Add"}},"op":"FiniteSum"})"},
      {R"(\sum_{k=0}^{n} \int_{0}^{k} x\,dx)", "81fc23ca10999f9aea9789b1620eb20f144bfb479a8759743eef407623bbb2d7",
       R"({"body":{"body":{"name":"x","op":"BoundVariable"},"bound_variable":"x","lower":{"op":"Constant",)"
       R"("value":0},"op":"DefiniteIntegral","upper":{"name":"_b0","op":"BoundVariable"}},"bound_index":"_b0",)"
       R"("index_domain":{"lower":{"op":"Constant","value":0},"upper_exclusive":{"args":[{"name":"_v0",)"
       R"("op":"FreeVariable"},{"op":"Constant","value":1}],"op":"Add"}},"op":"FiniteSum"})"},
      {R"(\sum_{i=0}^{n} \lim_{x\to i} x)", "3abcc993c4382fec6394025850e2e888643b309c5a3beb4e7968a8ddbe7771d0",
       R"({"body":{"body":{"name":"x","op":"BoundVariable"},"bound_variable":"x","direction":"TWO_SIDED",)"
       R"("op":"Limit","target":{"name":"_b0","op":"BoundVariable"}},"bound_index":"_b0","index_domain":{"lower":{"op":"Constant",)"
       R"("value":0},"upper_exclusive":{"args":[{"name":"_v0","op":"FreeVariable"},{"op":"Constant",)"
       R"("value":1}],"op":"Add"}},"op":"FiniteSum"})"},
      {R"(\int_{0}^{1} \frac{d}{dt} t^{2}\,dx)", "aa1245057f65c7adaff0631cc4b164edc0089c8eab6c79d17dec9a858cdabe51",
       R"({"body":{"body":{"args":[{"name":"t","op":"BoundVariable"},{"op":"Constant","value":2}],)"
       R"("op":"Power"},"bound_variable":"t","op":"Derivative","order":1},"bound_variable":"x",)"
       R"("lower":{"op":"Constant","value":0},"op":"DefiniteIntegral","upper":{"op":"Constant",)"
       R"("value":1}})"},
      {R"(\sum_{i=0}^{n} \sum_{i=0}^{m} i)", "6038e29ee33e44f779c10f8cc2dc98299bfb173caaeb551d0486e94308355329",
       R"({"body":{"body":{"name":"_b1","op":"BoundVariable"},"bound_index":"_b1","index_domain":{"lower":{"op":"Constant",)"
       R"("value":0},"upper_exclusive":{"args":[{"name":"_v0","op":"FreeVariable"},{"op":"Constant",)"
       R"("value":1}],"op":"Add"}},"op":"FiniteSum"},"bound_index":"_b0","index_domain":{"lower":{"op":"Constant",)"
       R"("value":0},"upper_exclusive":{"args":[{"name":"_v1","op":"FreeVariable"},{"op":"Constant",)"
       R"("value":1}],"op":"Add"}},"op":"FiniteSum"})"},
  };
  for (const Pinned& c : cases) {
    const std::string expression = R"("expression":)" + json::to_compact(parse_tex(c.tex));
    EXPECT_EQ(kernel_result("CANONICALIZE", expression), c.canonical) << c.tex;
    EXPECT_EQ(kernel_result("SEMANTIC_HASH", expression), std::string(R"({"semantic_hash":")") + c.hash + "\"}")
        << c.tex;
  }
}

#define BV(n) R"({"op":"BoundVariable","name":")" n R"("})"

TEST(CanonicalScope, ExactTextsOfTheScopeRules) {
  struct TextCase {
    const char* input;
    const char* canonical;
  };
  const TextCase cases[] = {
      // A binder that is not renamed keeps its spelling and shields it.
      {R"({"op":"FiniteSum","bound_index":"k","body":{"op":"DefiniteIntegral","bound_variable":"k","body":)" BV("k") "}}",
       R"({"body":{"body":{"name":"k","op":"BoundVariable"},"bound_variable":"k","op":"DefiniteIntegral"},)"
       R"("bound_index":"_b0","op":"FiniteSum"})"},
      // Its own bounds are outside: there k is still the sum's.
      {R"({"op":"FiniteSum","bound_index":"k","body":{"op":"DefiniteIntegral","bound_variable":"k","upper":)" BV("k")
       R"(,"body":)" BV("k") "}}",
       R"({"body":{"body":{"name":"k","op":"BoundVariable"},"bound_variable":"k","op":"DefiniteIntegral",)"
       R"("upper":{"name":"_b0","op":"BoundVariable"}},"bound_index":"_b0","op":"FiniteSum"})"},
      // A renamed binder's bounds, index domain and target see the enclosing
      // scope; unbound there, k keeps its spelling.
      {R"({"op":"FiniteSum","bound_index":"k","index_domain":{"lower":)" BV("k") R"(,"upper_exclusive":)" BV("k")
       R"(},"body":)" BV("k") "}",
       R"({"body":{"name":"_b0","op":"BoundVariable"},"bound_index":"_b0","index_domain":{"lower":{"name":"k",)"
       R"("op":"BoundVariable"},"upper_exclusive":{"name":"k","op":"BoundVariable"}},"op":"FiniteSum"})"},
      {R"({"op":"Integral","variable":"t","lower":)" BV("t") R"(,"upper":)" BV("t") R"(,"integrand":)" BV("t") "}",
       R"({"integrand":{"name":"_b0","op":"BoundVariable"},"lower":{"name":"t","op":"BoundVariable"},"op":"Integral",)"
       R"("upper":{"name":"t","op":"BoundVariable"},"variable":"_b0"})"},
      {R"({"op":"Lambda","variable":"t","target":)" BV("t") R"(,"body":)" BV("t") "}",
       R"({"body":{"name":"_b0","op":"BoundVariable"},"op":"Lambda","target":{"name":"t","op":"BoundVariable"},)"
       R"("variable":"_b0"})"},
      // The value a fold or a reduction starts from is read outside it too;
      // a member of that name on another binder is not.
      {R"({"op":"Fold","bound_index":"i","initializer":)" BV("i") R"(,"body":)" BV("i") "}",
       R"({"body":{"name":"_b0","op":"BoundVariable"},"bound_index":"_b0","initializer":{"name":"i",)"
       R"("op":"BoundVariable"},"op":"Fold"})"},
      {R"({"op":"TransformReduce","bound_index":"i","initial_value":)" BV("i") R"(,"transform":)" BV("i") "}",
       R"({"bound_index":"_b0","initial_value":{"name":"i","op":"BoundVariable"},"op":"TransformReduce",)"
       R"("transform":{"name":"_b0","op":"BoundVariable"}})"},
      {R"({"op":"FoldLeft","bound_index":"i","initial_value":[)" BV("i") R"(],"body":)" BV("i") "}",
       R"({"body":{"name":"_b0","op":"BoundVariable"},"bound_index":"_b0","initial_value":[{"name":"i",)"
       R"("op":"BoundVariable"}],"op":"FoldLeft"})"},
      {R"({"op":"FiniteSum","bound_index":"i","initializer":)" BV("i") R"(,"initial_value":)" BV("i") "}",
       R"({"bound_index":"_b0","initial_value":{"name":"_b0","op":"BoundVariable"},)"
       R"("initializer":{"name":"_b0","op":"BoundVariable"},"op":"FiniteSum"})"},
      // Named twice on one node, the renamed variable is the one a name means.
      {R"({"op":"Integral","bound_index":"t","variable":"t","integrand":)" BV("t") "}",
       R"({"bound_index":"_b0","integrand":{"name":"_b0","op":"BoundVariable"},"op":"Integral","variable":"t"})"},
      {R"({"op":"Integral","bound_index":"s","variable":"t","integrand":[)" BV("s") "," BV("t") "]}",
       R"({"bound_index":"_b0","integrand":[{"name":"_b0","op":"BoundVariable"},{"name":"t","op":"BoundVariable"}],)"
       R"("op":"Integral","variable":"t"})"},
      // Names no renamed binder maps: one more leading "_" when they begin
      // with one, bound by a shielding binder or by none.
      {R"([)" BV("_b0") "," BV("__b0") "," BV("_") "," BV("") "," BV("b_0") "]",
       R"([{"name":"__b0","op":"BoundVariable"},{"name":"___b0","op":"BoundVariable"},)"
       R"({"name":"__","op":"BoundVariable"},{"name":"","op":"BoundVariable"},{"name":"b_0","op":"BoundVariable"}])"},
      {R"({"op":"Limit","bound_variable":"_t","body":)" BV("_t") "}",
       R"({"body":{"name":"__t","op":"BoundVariable"},"bound_variable":"_t","op":"Limit"})"},
      // A binder whose variable is not a string shields nothing.
      {R"({"op":"FiniteSum","bound_index":"k","body":{"op":"Limit","bound_variable":3,"body":)" BV("k") "}}",
       R"({"body":{"body":{"name":"_b0","op":"BoundVariable"},"bound_variable":3,"op":"Limit"},"bound_index":"_b0",)"
       R"("op":"FiniteSum"})"},
  };
  for (const TextCase& c : cases) {
    const json::Value input = json::parse(c.input);
    EXPECT_EQ(json::to_compact(canonicalize(input)), c.canonical) << c.input;
    EXPECT_EQ(canonical_compact_text(input), c.canonical) << c.input;
  }
  // Renaming off, every spelling stays as written.
  CanonicalOptions keep_names;
  keep_names.rename_variables = false;
  EXPECT_EQ(json::to_compact(canonicalize(json::parse(BV("_b0")), keep_names)), R"({"name":"_b0","op":"BoundVariable"})");
}

// ---------------------------------------------------------------------------
// Property: random expressions with nested binders, named at random. A
// renaming without capture leaves the canonical text as it is; a capture that
// changes the value, found by evaluating both expressions, changes the text.

// A binder: a sum (renamed: "bound_index"), an Integral (renamed: "variable"),
// a parsed integral or limit (not renamed: "bound_variable"), or a fold
// (renamed: "bound_index") that adds its body over its index to the value
// it starts from, its "initializer".
enum class BinderKind { Sum, Integral, DefiniteIntegral, Limit, Fold };

bool renamed_kind(BinderKind kind) {
  return kind == BinderKind::Sum || kind == BinderKind::Integral || kind == BinderKind::Fold;
}

// Whether the binder's variable takes integer values.
bool integral_kind(BinderKind kind) { return kind == BinderKind::Sum || kind == BinderKind::Fold; }

// An expression whose bound references name binders by number; names are
// given only when the expression is written as IR.
struct Term {
  enum class Kind { Constant, Free, Reference, Add, Multiply, Binder } kind = Kind::Constant;
  double value = 0;          // Constant
  std::string free_name;     // Free: "x" (real) or "n" (an integer)
  int binder = -1;           // Reference: the binder referred to; Binder: its number
  BinderKind binder_kind{};  // Binder; a Fold's lower operand is its initializer
  std::vector<Term> operands;  // Add, Multiply: two; Binder: lower, upper (or target), body

  static Term of(Kind kind) {
    Term term;
    term.kind = kind;
    return term;
  }
};

class TermGenerator {
 public:
  explicit TermGenerator(std::mt19937& random) : random_(random) {}

  Term generate() {
    binder_count_ = 0;
    kinds_.clear();
    return binder(4, {});
  }

  int binder_count() const { return binder_count_; }
  const std::vector<BinderKind>& kinds() const { return kinds_; }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  static Term constant(double value) {
    Term term = Term::of(Term::Kind::Constant);
    term.value = value;
    return term;
  }
  static Term reference(int binder) {
    Term term = Term::of(Term::Kind::Reference);
    term.binder = binder;
    return term;
  }

  // An expression under the binders in `scope`, outermost first.
  Term body(int depth, const std::vector<int>& scope) {
    // Near the top, operations and binders only, so binders nest.
    const int choice = depth >= 3 ? 5 + pick(5) : pick(depth > 0 ? 10 : 5);
    if (choice == 0) return constant(1 + pick(3));
    if (choice == 1) {
      Term term = Term::of(Term::Kind::Free);
      term.free_name = pick(2) ? "x" : "n";
      return term;
    }
    if (choice <= 4) return scope.empty() ? constant(2) : reference(scope[pick(static_cast<int>(scope.size()))]);
    if (choice <= 6) {
      Term term = Term::of(pick(2) ? Term::Kind::Add : Term::Kind::Multiply);
      term.operands.push_back(body(depth - 1, scope));
      term.operands.push_back(body(depth - 1, scope));
      return term;
    }
    return binder(depth, scope);
  }

  Term binder(int depth, const std::vector<int>& scope) {
    Term term = Term::of(Term::Kind::Binder);
    term.binder = binder_count_++;
    term.binder_kind = static_cast<BinderKind>(pick(5));
    kinds_.push_back(term.binder_kind);
    // Sum bounds stay integers: constants, n, or an enclosing sum's index.
    std::vector<int> sums;
    for (int b : scope) {
      if (integral_kind(kinds_[static_cast<std::size_t>(b)])) sums.push_back(b);
    }
    if (integral_kind(term.binder_kind)) {
      // A fold starts from a constant or an enclosing binder's variable,
      // read outside the fold.
      const bool refers = term.binder_kind == BinderKind::Fold && !scope.empty() && pick(3) != 0;
      term.operands.push_back(refers ? reference(scope[pick(static_cast<int>(scope.size()))]) : constant(pick(2)));
      const int upper = pick(3);
      Term bound = upper == 0 || sums.empty() ? constant(2 + pick(2)) : reference(sums[pick(static_cast<int>(sums.size()))]);
      if (upper == 2) {
        Term n = Term::of(Term::Kind::Free);
        n.free_name = "n";
        bound = n;
      }
      Term exclusive = Term::of(Term::Kind::Add);
      exclusive.operands.push_back(std::move(bound));
      exclusive.operands.push_back(constant(1));
      term.operands.push_back(std::move(exclusive));
    } else {
      // Integral bounds and limit targets: a constant or an enclosing
      // binder's variable, read outside this binder.
      term.operands.push_back(constant(0));
      term.operands.push_back(scope.empty() || pick(2) ? constant(1 + pick(2))
                                                       : reference(scope[pick(static_cast<int>(scope.size()))]));
    }
    std::vector<int> inner = scope;
    inner.push_back(term.binder);
    term.operands.push_back(body(depth - 1, inner));
    return term;
  }

  std::mt19937& random_;
  int binder_count_ = 0;
  std::vector<BinderKind> kinds_;
};

// Writes a term as IR under a naming of its binders; `resolved` turns false
// when some reference's name means another binder than the one it refers to
// (mathematical scope: a binder's variable is in force in its body only).
class IrWriter {
 public:
  explicit IrWriter(const std::vector<std::string>& names) : names_(names) {}

  json::Value write(const Term& term) {
    scope_.clear();
    resolved_ = true;
    return node(term);
  }
  bool resolved() const { return resolved_; }

 private:
  static json::Value object(std::initializer_list<std::pair<const char*, json::Value>> members) {
    json::Object out;
    for (const auto& [key, value] : members) out.insert_or_assign(key, value);
    return json::Value(std::move(out));
  }

  json::Value node(const Term& term) {
    switch (term.kind) {
      case Term::Kind::Constant: return object({{"op", json::Value("Constant")}, {"value", json::Value(term.value)}});
      case Term::Kind::Free: return object({{"op", json::Value("FreeVariable")}, {"name", json::Value(term.free_name)}});
      case Term::Kind::Reference: {
        const std::string& name = names_[static_cast<std::size_t>(term.binder)];
        int meant = -1;
        for (auto it = scope_.rbegin(); it != scope_.rend(); ++it) {
          if (names_[static_cast<std::size_t>(*it)] == name) {
            meant = *it;
            break;
          }
        }
        if (meant != term.binder) resolved_ = false;
        return object({{"op", json::Value("BoundVariable")}, {"name", json::Value(name)}});
      }
      case Term::Kind::Add:
      case Term::Kind::Multiply: {
        json::Array args;
        for (const Term& operand : term.operands) args.push_back(node(operand));
        return object({{"op", json::Value(term.kind == Term::Kind::Add ? "Add" : "Multiply")},
                       {"args", json::Value(std::move(args))}});
      }
      case Term::Kind::Binder: break;
    }
    json::Value lower = node(term.operands[0]);
    json::Value upper = node(term.operands[1]);
    scope_.push_back(term.binder);
    json::Value body = node(term.operands[2]);
    scope_.pop_back();
    const json::Value name(names_[static_cast<std::size_t>(term.binder)]);
    switch (term.binder_kind) {
      case BinderKind::Sum:
        return object({{"op", json::Value("FiniteSum")},
                       {"bound_index", name},
                       {"index_domain", object({{"lower", lower}, {"upper_exclusive", upper}})},
                       {"body", body}});
      case BinderKind::Integral:
        return object({{"op", json::Value("Integral")}, {"variable", name}, {"lower", lower}, {"upper", upper},
                       {"integrand", body}});
      case BinderKind::DefiniteIntegral:
        return object({{"op", json::Value("DefiniteIntegral")}, {"bound_variable", name}, {"lower", lower},
                       {"upper", upper}, {"body", body}});
      case BinderKind::Limit:
        return object({{"op", json::Value("Limit")}, {"bound_variable", name}, {"target", upper}, {"body", body}});
      case BinderKind::Fold:
        return object({{"op", json::Value("Fold")},
                       {"operation", json::Value("Add")},
                       {"bound_index", name},
                       {"initializer", lower},
                       {"index_domain", object({{"lower", object({{"op", json::Value("Constant")},
                                                                  {"value", json::Value(0)}})},
                                                {"upper_exclusive", upper}})},
                       {"body", body}});
    }
    return {};
  }

  const std::vector<std::string>& names_;
  std::vector<int> scope_;
  bool resolved_ = true;
};

// Evaluates IR as mathematics reads it, by names: a binder's variable is in
// force in its body, its bounds and a fold's initializer are read outside it. Bodies are polynomials,
// so a limit is the body's value at the target and ten-point Gauss-Legendre
// quadrature is exact.
class Evaluator {
 public:
  explicit Evaluator(std::map<std::string, double> free) : free_(std::move(free)) {}

  double evaluate(const json::Value& value) {
    const json::Object& node = value.as_object();
    const std::string op = node.find_string("op")->str();
    if (op == "Constant") return node.find("value")->as_number().to_double();
    if (op == "FreeVariable") return free_.at(node.find_string("name")->str());
    if (op == "BoundVariable") {
      auto values = bound_.find(node.find_string("name")->str());
      if (values == bound_.end() || values->second.empty()) throw std::logic_error("unbound reference");
      return values->second.back();
    }
    if (op == "Add" || op == "Multiply") {
      const json::Array& args = node.find("args")->as_array();
      const double a = evaluate(args[0]);
      const double b = evaluate(args[1]);
      return op == "Add" ? a + b : a * b;
    }
    if (op == "FiniteSum" || op == "Fold") {
      const json::Object& domain = node.find("index_domain")->as_object();
      const auto lower = static_cast<long>(std::lround(evaluate(*domain.find("lower"))));
      const auto upper = static_cast<long>(std::lround(evaluate(*domain.find("upper_exclusive"))));
      // A fold starts from its initializer, taken before its index has a value.
      double total = op == "Fold" ? evaluate(*node.find("initializer")) : 0;
      for (long k = lower; k < upper; ++k) total += with(node, "bound_index", static_cast<double>(k), "body");
      return total;
    }
    if (op == "Limit") return with(node, "bound_variable", evaluate(*node.find("target")), "body");
    const bool parsed = op == "DefiniteIntegral";
    const double a = evaluate(*node.find("lower"));
    const double b = evaluate(*node.find("upper"));
    double total = 0;
    for (std::size_t i = 0; i < kNodes.size(); ++i) {
      const double t = (a + b) / 2 + (b - a) / 2 * kNodes[i];
      total += kWeights[i] * with(node, parsed ? "bound_variable" : "variable", t, parsed ? "body" : "integrand");
    }
    return total * (b - a) / 2;
  }

 private:
  double with(const json::Object& node, const char* variable, double value, const char* body) {
    std::vector<double>& values = bound_[node.find_string(variable)->str()];
    values.push_back(value);
    const double result = evaluate(*node.find(body));
    values.pop_back();
    return result;
  }

  static constexpr std::array<double, 10> kNodes = {
      -0.9739065285171717, -0.8650633666889845, -0.6794095682990244, -0.4333953941292472, -0.1488743389816312,
      0.1488743389816312,  0.4333953941292472,  0.6794095682990244,  0.8650633666889845,  0.9739065285171717};
  static constexpr std::array<double, 10> kWeights = {
      0.0666713443086881, 0.1494513491505806, 0.2190863625159820, 0.2692667193099963, 0.2955242247147529,
      0.2955242247147529, 0.2692667193099963, 0.2190863625159820, 0.1494513491505806, 0.0666713443086881};

  std::map<std::string, double> free_;
  std::map<std::string, std::vector<double>> bound_;
};

// The binders referred to anywhere in a term.
void references(const Term& term, std::vector<int>& out) {
  if (term.kind == Term::Kind::Reference) out.push_back(term.binder);
  for (const Term& operand : term.operands) references(operand, out);
}

// Pairs (outer, inner) of binders where the inner one's body refers to the
// outer one: renaming either to the other's name captures that reference.
void capturable_pairs(const Term& term, std::vector<int>& scope, std::vector<std::pair<int, int>>& out) {
  if (term.kind == Term::Kind::Binder) {
    std::vector<int> referred;
    references(term.operands[2], referred);
    for (int outer : scope) {
      if (std::find(referred.begin(), referred.end(), outer) != referred.end()) out.emplace_back(outer, term.binder);
    }
    capturable_pairs(term.operands[0], scope, out);
    capturable_pairs(term.operands[1], scope, out);
    scope.push_back(term.binder);
    capturable_pairs(term.operands[2], scope, out);
    scope.pop_back();
    return;
  }
  for (const Term& operand : term.operands) capturable_pairs(operand, scope, out);
}

bool values_differ(double a, double b) { return std::fabs(a - b) > 1e-7 * (1 + std::fabs(a) + std::fabs(b)); }

TEST(CanonicalScopeProperty, RenamingKeepsAndCaptureChangesTheCanonicalText) {
  // "_b0" among the names: a caller's spelling of a renamed name.
  const std::array<std::string, 4> pool = {"i", "j", "k", "_b0"};
  std::mt19937 random(20261215);
  auto any_name = [&] { return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random)]; };
  int renamings = 0;
  int changed_captures = 0;
  for (int trial = 0; trial < 400; ++trial) {
    TermGenerator generator(random);
    const Term term = generator.generate();
    const auto count = static_cast<std::size_t>(generator.binder_count());
    if (count < 2) continue;

    // A naming in which every reference means its binder.
    std::vector<std::string> names(count);
    std::optional<json::Value> original;
    for (int attempt = 0; attempt < 50 && !original; ++attempt) {
      for (std::string& name : names) name = any_name();
      IrWriter writer(names);
      json::Value written = writer.write(term);
      if (writer.resolved()) original = std::move(written);
    }
    if (!original) continue;
    const std::string original_text = canonical_compact_text(*original);

    // Renaming the renamed kinds without capture: the same text.
    for (int attempt = 0; attempt < 20; ++attempt) {
      std::vector<std::string> renamed = names;
      for (std::size_t b = 0; b < count; ++b) {
        if (renamed_kind(generator.kinds()[b])) renamed[b] = any_name();
      }
      IrWriter writer(renamed);
      const json::Value written = writer.write(term);
      if (!writer.resolved()) continue;
      EXPECT_EQ(canonical_compact_text(written), original_text) << json::to_compact(*original) << "\nrenamed: "
                                                                  << json::to_compact(written);
      ++renamings;
      break;
    }

    // A capture: an inner binder takes an enclosing one's name, or the
    // converse. Where the value changes, so must the text.
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> scope;
    capturable_pairs(term, scope, pairs);
    if (pairs.empty()) continue;
    const auto [outer, inner] = pairs[std::uniform_int_distribution<std::size_t>(0, pairs.size() - 1)(random)];
    std::vector<std::string> captured_names = names;
    if (random() % 2) {
      captured_names[static_cast<std::size_t>(inner)] = names[static_cast<std::size_t>(outer)];
    } else {
      captured_names[static_cast<std::size_t>(outer)] = names[static_cast<std::size_t>(inner)];
    }
    IrWriter writer(captured_names);
    const json::Value captured = writer.write(term);
    if (writer.resolved()) continue;  // nothing was captured
    bool differ = false;
    for (int point = 0; point < 3 && !differ; ++point) {
      Evaluator evaluator({{"x", std::uniform_real_distribution<double>(-2, 2)(random)},
                           {"n", static_cast<double>(1 + random() % 3)}});
      Evaluator again = evaluator;
      differ = values_differ(evaluator.evaluate(*original), again.evaluate(captured));
    }
    if (!differ) continue;
    ++changed_captures;
    EXPECT_NE(canonical_compact_text(captured), original_text) << json::to_compact(*original) << "\ncaptured: "
                                                                 << json::to_compact(captured);
  }
  // The laws were put to the test often enough to mean something.
  EXPECT_GE(renamings, 100);
  EXPECT_GE(changed_captures, 80);
}

// ---------------------------------------------------------------------------
// Hostile shapes: binders nested to the reader's depth limit, and many
// binders side by side, all shadowing one another.

TEST(CanonicalScope, DeepAndWideShadowingStaysLinear) {
  // 120 binders nested, alternating renamed and shielding kinds over the
  // same name, each with a bound naming it: the deepest text the reader takes.
  std::string deep = BV("k");
  for (int level = 0; level < 120; ++level) {
    deep = (level % 2 ? std::string(R"({"op":"FiniteSum","bound_index":"k","index_domain":)")
                      : std::string(R"({"op":"DefiniteIntegral","bound_variable":"k","upper":)")) +
           BV("k") + R"(,"body":)" + deep + "}";
  }
  const std::string deep_hash = kernel_result("SEMANTIC_HASH", R"("expression":)" + deep);
  EXPECT_EQ(deep_hash.size(), std::string(R"({"semantic_hash":""})").size() + 64);

  // Many sibling binders over many names, each shadowing an outer one.
  std::string wide = "[";
  for (int i = 0; i < 4000; ++i) {
    const std::string name = "v" + std::to_string(i % 500);
    wide += std::string(i ? "," : "") + R"({"op":"Limit","bound_variable":")" + name +
            R"(","target":{"op":"BoundVariable","name":")" + name +
            R"("},"body":{"op":"FiniteSum","bound_index":")" + name + R"(","body":{"op":"BoundVariable","name":")" +
            name + R"("}}})";
  }
  wide += "]";
  const json::Value value = json::parse(R"({"op":"Lambda","variable":"v0","body":)" + wide + "}");
  const auto start = std::chrono::steady_clock::now();
  const std::string text = canonical_compact_text(value);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(text, json::to_compact(canonicalize(value)));
  EXPECT_NE(text.find(R"("target":{"name":"_b0","op":"BoundVariable"})"), std::string::npos);
  // Natively a few milliseconds; generous for memcheck.
  EXPECT_LT(elapsed, std::chrono::seconds(20));
}

}  // namespace
}  // namespace quorlin::canonical
