// Retrieval features (features, generalized, the factoring test) as C++
// tables, and generation planning through PLAN_GENERATION kernel requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/text.h"
#include "kernel_harness.h"
#include "planning/generation_plan.h"
#include "planning/occurrence_index.h"
#include "planning/retrieval_features.h"

namespace quorlin::planning {
namespace {

using testing::expect_kernel;
using testing::KernelCase;
using testing::run_kernel;

// These builders paste their arguments into JSON text. Names are not escaped, so they must hold no
// quote or backslash, and arguments such as `a`, `argument` and `body` must already be JSON.
std::string fv(const std::string& name) { return R"({"op":"FreeVariable","name":")" + name + R"("})"; }
std::string bv(const std::string& name) { return R"({"op":"BoundVariable","name":")" + name + R"("})"; }
std::string binary(const std::string& op, const std::string& a, const std::string& b) {
  return R"({"op":")" + op + R"(","args":[)" + a + "," + b + "]}";
}
std::string add(const std::string& a, const std::string& b) { return binary("Add", a, b); }
std::string mul(const std::string& a, const std::string& b) { return binary("Multiply", a, b); }
std::string call(const std::string& name, const std::string& argument) {
  return R"({"op":"FunctionCall","name":")" + name + R"(","args":[)" + argument + "]}";
}
std::string binder(const std::string& op, const std::string& index, const std::string& body) {
  return R"({"op":")" + op + R"(","bound_index":")" + index + R"(","body":)" + body + "}";
}
std::string sum(const std::string& index, const std::string& body) { return binder("FiniteSum", index, body); }

// A std::set iterates in ascending byte order, so the text does not depend on the order in which
// the walk found the names.
std::string texts(const std::set<std::string>& set) {
  json::Array array(set.begin(), set.end());
  return json::to_compact(json::Value(std::move(array)));
}

// Features and occurrence paths in one line, for comparison with a table.
std::string describe(const FeaturesAndOccurrences& found) {
  // Paths keep the order in which the walk reported them, unlike the sorted name sets, so the
  // table also fixes the visiting order. An empty path is the root.
  const Features& f = found.features;
  json::Array paths;
  for (const Occurrence& occurrence : found.occurrences) paths.emplace_back(occurrence.path);
  return "ops=" + texts(f.ops) + " functions=" + texts(f.function_names) + " motifs=" + texts(f.motifs) +
         " max_indices=" + std::to_string(f.max_indices) + " binders=" + std::to_string(f.binder_count) +
         " paths=" + json::to_compact(json::Value(std::move(paths)));
}

struct TextCase {
  std::string input;
  std::string expected;
};

TEST(RetrievalFeatures, Table) {
  const std::string x = fv("x"), y = fv("y");
  // Some motifs come from a combination. An `exp` call alone gives `exp`; under a FiniteSum it
  // adds `complex_exponential` and `fourier`; under an Integral it adds `laplace` and `transform`.
  // A Multiply in the body of a FiniteSum adds `indexed_multiplication` and `weighted_sum`.
  // Function names are lowercased before they count, so EXP and exp agree. `max_indices` is the
  // widest index list and not a sum: widths 3 and 5 give 5, and `indices` given as the string "ij"
  // gives 0.
  const TextCase cases[] = {
      {"5", "ops=[] functions=[] motifs=[] max_indices=0 binders=0 paths=[]"},
      {R"("Add")", "ops=[] functions=[] motifs=[] max_indices=0 binders=0 paths=[]"},
      {"null", "ops=[] functions=[] motifs=[] max_indices=0 binders=0 paths=[]"},
      {add(x, y), R"(ops=["Add","FreeVariable"] functions=[] motifs=["add"] max_indices=0 binders=0 paths=[[],["args",0],["args",1]])"},
      // An "op" that is no string: not recorded, its binder not counted, its
      // members still searched.
      {R"({"op":1,"bound_index":"k","body":)" + x + "}",
       R"(ops=["FreeVariable"] functions=[] motifs=[] max_indices=0 binders=0 paths=[["body"]])"},
      {R"([{"note":)" + x + "}]", R"(ops=["FreeVariable"] functions=[] motifs=[] max_indices=0 binders=0 paths=[[0,"note"]])"},
      // A null bound_index still counts.
      {R"({"op":"FiniteSum","bound_index":null,"body":)" + x + "}",
       R"(ops=["FiniteSum","FreeVariable"] functions=[] motifs=["finite_sum"] max_indices=0 binders=1 paths=[[],["body"]])"},
      // Members in ascending name order, a node before its descendants.
      {R"({"op":"FiniteSum","index_domain":)" + y + R"(,"bound_index":"k","body":)" + call("EXP", bv("k")) + "}",
       R"(ops=["BoundVariable","FiniteSum","FreeVariable","FunctionCall"] functions=["exp"] )"
       R"(motifs=["complex_exponential","exp","finite_sum","fourier"] max_indices=0 binders=1 )"
       R"(paths=[[],["body"],["body","args",0],["index_domain"]])"},
      {call("EXP", x), R"(ops=["FreeVariable","FunctionCall"] functions=["exp"] motifs=["exp"] max_indices=0 binders=0 paths=[[],["args",0]])"},
      {R"({"op":"Factorial"})", R"(ops=["Factorial"] functions=[] motifs=["factorial","series"] max_indices=0 binders=0 paths=[[]])"},
      {call("factorial", x),
       R"(ops=["FreeVariable","FunctionCall"] functions=["factorial"] motifs=["factorial","series"] max_indices=0 binders=0 paths=[[],["args",0]])"},
      {R"({"op":"Integral","variable":"t","body":)" + call("exp", x) + "}",
       R"(ops=["FreeVariable","FunctionCall","Integral"] functions=["exp"] motifs=["exp","integral","laplace","transform"] )"
       R"(max_indices=0 binders=0 paths=[[],["body"],["body","args",0]])"},
      {sum("k", mul(bv("k"), x)),
       R"(ops=["BoundVariable","FiniteSum","FreeVariable","Multiply"] functions=[] )"
       R"(motifs=["finite_sum","indexed_multiplication","multiply","weighted_sum"] max_indices=0 binders=1 )"
       R"(paths=[[],["body"],["body","args",0],["body","args",1]])"},
      {R"({"op":"IndexedValue","name":"A","indices":"ij"})",
       R"(ops=["IndexedValue"] functions=[] motifs=[] max_indices=0 binders=0 paths=[[]])"},
      {add(R"({"op":"IndexedValue","name":"A","indices":[1,2,3]})", R"({"op":"IndexedValue","name":"B","indices":[1,2,3,4,5]})"),
       R"(ops=["Add","IndexedValue"] functions=[] motifs=["add"] max_indices=5 binders=0 paths=[[],["args",0],["args",1]])"},
      // The full lowercase mapping: a final sigma, and a dotted capital I
      // that lowercases to two characters.
      {call("ΣΑΣ", x) , R"(ops=["FreeVariable","FunctionCall"] functions=["σας"] motifs=["σας"] max_indices=0 binders=0 paths=[[],["args",0]])"},
      {call("İ", x), "ops=[\"FreeVariable\",\"FunctionCall\"] functions=[\"i\xCC\x87\"] motifs=[\"i\xCC\x87\"] max_indices=0 binders=0 paths=[[],[\"args\",0]]"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(describe(features(json::parse(c.input))), c.expected) << c.input;
}

// Each occurrence's features from the one bottom-up walk are the features of
// its node taken alone, and its path is the one `features` reports.
TEST(RetrievalFeatures, IndexedFeaturesAgreeWithFeaturesOfEachNode) {
  // The inputs cover what a single upward pass could get wrong: a node reached through a list
  // member, a list at the root, a null `bound_index`, and a root whose `op` is a number and which
  // is therefore no occurrence itself. Mixed spellings of function names check the lowercasing as
  // well.
  const std::string expressions[] = {
      add(sum("k", mul(call("Exp", bv("k")), R"({"op":"IndexedValue","name":"A","indices":["k","j"]})")),
          R"({"op":"Integral","body":{"op":"Factorial","args":[)" + fv("n") + R"(]},"x":[{"op":"Convolution"}]})"),
      R"([{"op":"FiniteSum","bound_index":null,"body":[)" + call("factorial", fv("x")) + "," + call("EXP", fv("y")) + "]}, 7]",
      R"({"op":2,"inner":{"op":"Divide","args":[{"op":"Power"},{"op":"Transpose","args":[{"op":"MatMul"}]}]}})",
  };
  for (const std::string& text : expressions) {
    const json::Value expression = json::parse(text);
    const FeaturesAndOccurrences found = features(expression);
    const OccurrenceIndex index = index_occurrences(expression);
    EXPECT_EQ(index.whole, found.features) << text;
    ASSERT_EQ(index.occurrences.size(), found.occurrences.size()) << text;
    for (std::size_t i = 0; i < found.occurrences.size(); ++i) {
      EXPECT_EQ(path_of(index, i), found.occurrences[i].path) << text << " #" << i;
      EXPECT_EQ(*index.occurrences[i].node, found.occurrences[i].node) << text << " #" << i;
      // Here `features` runs again on the node alone, which makes the node its own root. Nothing
      // from its surroundings may leak into its features: a variable below a FiniteSum must not
      // carry that sum's motif.
      EXPECT_EQ(features_of(index, i), features(found.occurrences[i].node).features) << text << " #" << i;
    }
  }
}

TEST(RetrievalFeatures, Generalized) {
  // Two kinds of names are handed out: `$i` with the nesting depth of the binder and `$v` with a
  // running number by first appearance. In the shadowing case the outer k becomes $i0, the inner k
  // $i1 and j $i2, so k + j becomes $i1 + $i2 and still refers to the inner sum.
  const TextCase cases[] = {
      // k is $i0 everywhere below the sum, bounds included; x (in "body")
      // is numbered before n (in "index_domain").
      {R"({"op":"FiniteSum","bound_index":"k","body":)" + mul(bv("k"), fv("x")) + R"(,"index_domain":)" + fv("n") + "}",
       R"({"body":{"args":[{"name":"$i0","op":"BoundVariable"},{"name":"$v0","op":"FreeVariable"}],"op":"Multiply"},)"
       R"("bound_index":"$i0","index_domain":{"name":"$v1","op":"FreeVariable"},"op":"FiniteSum"})"},
      // A free variable named like the enclosing index takes the index's name.
      {sum("k", fv("k")), R"({"body":{"name":"$i0","op":"FreeVariable"},"bound_index":"$i0","op":"FiniteSum"})"},
      // Sibling sums both get number 0; a free name keeps its number.
      {add(sum("i", fv("x")), binder("FiniteProduct", "j", fv("x"))),
       R"({"args":[{"body":{"name":"$v0","op":"FreeVariable"},"bound_index":"$i0","op":"FiniteSum"},)"
       R"({"body":{"name":"$v0","op":"FreeVariable"},"bound_index":"$i0","op":"FiniteProduct"}],"op":"Add"})"},
      // Shadowing: binders are numbered by nesting depth, so the inner k and
      // the j inside it keep different names.
      {sum("k", sum("k", binder("InfiniteSeries", "j", add(bv("k"), bv("j"))))),
       R"({"body":{"body":{"body":{"args":[{"name":"$i1","op":"BoundVariable"},{"name":"$i2","op":"BoundVariable"}],"op":"Add"},)"
       R"("bound_index":"$i2","op":"InfiniteSeries"},"bound_index":"$i1","op":"FiniteSum"},"bound_index":"$i0","op":"FiniteSum"})"},
      // Index strings stay; a function's name stays; other binders are not renamed.
      {R"({"op":"IndexedValue","name":"A","indices":["i"]})", R"({"indices":["i"],"name":"$v0","op":"IndexedValue"})"},
      {call("f", fv("y")), R"({"args":[{"name":"$v0","op":"FreeVariable"}],"name":"f","op":"FunctionCall"})"},
      {R"({"op":"Lambda","bound_index":"t","body":)" + bv("t") + "}",
       R"({"body":{"name":"$v0","op":"BoundVariable"},"bound_index":"t","op":"Lambda"})"},
      {R"([1,"x",null])", R"([1,"x",null])"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(json::to_compact(generalized(json::parse(c.input))), c.expected) << c.input;
}

TEST(RetrievalFeatures, FactorMultiplication) {
  const std::string a = fv("a"), b = fv("b"), d = fv("d");
  struct Case {
    std::string expression;
    std::string pattern;
    bool equivalent;
  };
  // One side must be a product with a sum and the other a sum of products. a·(b + d) expands to
  // the terms a·b and a·d, and these are compared with the two products of the other side. The two
  // terms may come in either order, and the factor may be on the right in both products, but not
  // on the right in just one. Two sums of products are not equivalent here even when they are
  // identical, as the last row shows.
  const Case cases[] = {
      {add(mul(a, b), mul(a, d)), mul(a, add(b, d)), true},
      {add(mul(a, b), mul(a, d)), mul(a, add(d, b)), true},
      {add(mul(b, a), mul(d, a)), mul(a, add(b, d)), true},
      {mul(a, add(b, d)), add(mul(a, b), mul(a, d)), true},
      // The crossed pairing is not tried.
      {add(mul(a, b), mul(d, a)), mul(a, add(b, d)), false},
      // Free names are kept: different variables are different terms.
      {add(mul(fv("x"), fv("y")), mul(fv("z"), fv("w"))), mul(fv("p"), add(fv("q"), fv("r"))), false},
      {add(mul(a, b), mul(a, d)), mul(fv("p"), add(fv("q"), fv("r"))), false},
      // Bound names are still renumbered in each term.
      {add(mul(sum("i", bv("i")), b), mul(sum("j", bv("j")), d)), mul(sum("k", bv("k")), add(b, d)), true},
      // A sum as the left factor counts only when the right one is a node
      // with "args" and "op".
      {add(mul(a, b), mul(a, d)), mul(add(b, d), a), false},
      {add(mul(call("f", a), b), mul(call("f", a), d)), mul(add(b, d), call("f", a)), true},
      {add(mul(a, b), mul(a, d)), add(mul(a, b), mul(a, d)), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(factor_multiplication_equivalent(json::parse(c.expression), json::parse(c.pattern)), c.equivalent)
        << c.expression << " vs " << c.pattern;
  }
  const json::Value k = json::parse(fv("k"));
  EXPECT_FALSE(factored(json::parse(mul(add(a, b), fv("k")))));
  const json::Value product = json::parse(mul(fv("k"), add(a, b)));
  std::optional<FactorTerms> terms = factored(product);
  ASSERT_TRUE(terms);
  EXPECT_EQ(*terms->factor, k);
  EXPECT_EQ(json::to_compact(*terms->first), json::to_compact(json::parse(a)));
  EXPECT_EQ(json::to_compact(*terms->second), json::to_compact(json::parse(b)));
}

// ---------------------------------------------------------------------------
// PLAN_GENERATION

constexpr const char* kDefaultBudget =
    R"({"detailed_unification":20,"egraph_enodes":200,"egraph_iterations":8,"egraph_rule_applications":500,)"
    R"("full_verification":5,"retrieval":100,"rewrite_depth":4,"rewrite_states":30})";

// One expected candidate. `contract`, `reasons`, `path`, `obligations` and `edges` are JSON text,
// while `stage` and `status` are bare words that `plan` puts in quotes. The last two members have
// defaults because many candidates leave no obligation and have no relation edge.
struct Candidate {
  std::string contract;
  double score;
  std::string reasons;
  std::string path;
  std::string stage;
  std::string status;
  std::string obligations = "[]";
  std::string edges = "[]";
};

std::string score_text(double score) { return json::to_compact(json::Value(score)); }

// JSON text as the library writes it: compact, keys in ascending order.
std::string written(const std::string& text) { return json::to_compact(json::parse(text)); }

// Builds the whole expected answer from the candidates in their ranked order. With the defaults it
// describes a request that gave no expression and no budget: the expression is null and the
// default budget is echoed.
std::string plan(const std::vector<Candidate>& candidates, const std::string& motifs = "[]",
                 const std::string& expression = "null", const std::string& budget = kDefaultBudget) {
  std::string list, all_edges;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    if (i) list += ",";
    // The rank is the position counted from 1. Only the contract is rewritten into compact text
    // with sorted keys; `reasons`, `path`, `edges` and `obligations` are pasted as they are, so a
    // caller must pass them in that form already.
    list += R"({"contract":)" + written(c.contract) + R"(,"egraph_status":null,"matched_path":)" + c.path + R"(,"rank":)" +
            std::to_string(i + 1) + R"(,"reasons":)" + c.reasons + R"(,"relation_edges":)" + c.edges +
            R"(,"remaining_obligations":)" + c.obligations + R"(,"score":)" + score_text(c.score) +
            R"(,"stage":")" + c.stage + R"(","verification_status":")" + c.status + R"("})";
    // The plan's relation graph lists the edges of its candidates in one flat array. Taking the
    // substring without the first and last character strips the brackets: `[{...}]` becomes
    // `{...}` and can be joined with commas.
    if (c.edges != "[]") all_edges += (all_edges.empty() ? "" : ",") + c.edges.substr(1, c.edges.size() - 2);
  }
  const std::string status = candidates.empty() ? "PROVIDER_RETRIEVAL_MISS" : "PROVIDER_CANDIDATES_PLANNED";
  return R"({"budget":)" + written(budget) + R"(,"candidates":[)" + list +
         R"(],"decision_provenance":[{"candidate_count":)" + std::to_string(candidates.size()) +
         R"(,"event":"BROAD_RETRIEVAL","motifs":)" + motifs + R"(}],"relation_graph":{"edges":[)" + all_edges +
         R"(]},"requested_expression":)" + written(expression) + R"(,"status":")" + status + R"("})";
}

// Rows of (request members, plan text).
void expect_plans(const std::vector<std::pair<std::string, std::string>>& cases) {
  for (const auto& [members, result] : cases) expect_kernel("D", "PLAN_GENERATION", KernelCase{members, result, ""});
}

// An empty argument leaves its member out of the request instead of sending an empty value, which
// is how the cases without an expression are made. `more` holds further members as text and needs
// no leading comma.
std::string members(const std::string& expression, const std::string& registry, const std::string& more = "") {
  std::string text;
  if (!expression.empty()) text += R"("expression":)" + expression;
  if (!registry.empty()) text += std::string(text.empty() ? "" : ",") + R"("registry":)" + registry;
  if (!more.empty()) text += std::string(text.empty() ? "" : ",") + more;
  return text;
}

// The stage of a candidate whose rank lies beyond the `detailed_unification` budget: it was
// retrieved and scored but not compared in detail, so its status is NOT_VERIFIED.
constexpr const char* kLoose = "LOOSE_RETRIEVAL";
constexpr const char* kTyped = "TYPED_UNIFICATION";
// The stage of direct lowering, taken by entries whose pattern is an empty object, unless their
// `lowering` is some other text such as "loop".
constexpr const char* kRecompare = "RIGOROUS_RECOMPARISON";
constexpr const char* kNotVerified = "NOT_VERIFIED";
constexpr const char* kExact = "RIGOROUS_EXACT_MATCH";

TEST(PlanGeneration, MissesAndBudgets) {
  const std::string entry = R"({"provider_id":"p"})";
  const std::string expression = add(fv("x"), fv("y"));
  // A budget is echoed as the request gave it, even when it is null or has unknown members, while
  // the limits in force fall back to defaults where it gives none. An entry without a language
  // does not match a request for cpp. With neither an expression nor a pattern, the comparison
  // counts as exact although the score stays at -1.0. Against x + y an entry without a pattern
  // scores 0.0 at each node, and the longest path wins; `args` 0 and 1 tie, so the first is kept.
  expect_plans({
      {"", plan({})},
      {members("", "[]"), plan({})},
      {members("", "[" + entry + "]", R"("language":"cpp")"), plan({})},
      // Only entries whose language is exactly the request's take part.
      {members("", R"([{"language":"cpp","provider_id":"q"},{"language":"python","provider_id":"r"},{"provider_id":"s"}])",
               R"("language":"cpp")"),
       plan({{R"({"language":"cpp","provider_id":"q"})", -1.0, "[]", "[]", kTyped, kExact}})},
      {members(expression, "[" + entry + "]", R"("budget":{"retrieval":0})"), plan({}, R"(["add"])", expression, R"({"retrieval":0})")},
      {members(expression, "[" + entry + "]", R"("budget":null)"),
       plan({{entry, 0.0, R"(["weak structural fallback"])", R"(["args",0])", kTyped, kNotVerified}}, R"(["add"])",
            expression, "null")},
      {members(expression, "[" + entry + "]", R"("budget":{"detailed_unification":0,"other":"kept"})"),
       plan({{entry, 0.0, R"(["weak structural fallback"])", R"(["args",0])", kLoose, kNotVerified}}, R"(["add"])",
            expression, R"({"detailed_unification":0,"other":"kept"})")},
      // A pattern shares ops: 1.5 each, with the deepest node first among equals.
      {members(expression, R"([{"pattern":)" + fv("z") + "}]"),
       plan({{R"({"pattern":)" + fv("z") + "}", 1.5, R"(["weak structural fallback"])", R"(["args",0])", kTyped, kExact}},
            R"(["add"])", expression)},
  });
}

// Counts of texts in the answer to a registry of 101 empty entries.
std::size_t occurrences_of(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

TEST(PlanGeneration, RetrievalAndDetailDefaultsHoldForUnreadableCounts) {
  // 101 entries are one more than the default retrieval limit of 100, so the cut is visible in the
  // answer.
  std::string registry = "[";
  for (int i = 0; i < 101; ++i) registry += std::string(i ? "," : "") + "{}";
  registry += "]";
  // A negative number, a fraction, a string and a null budget are not usable as counts, so 100 and
  // 20 apply instead. The last row spells those same two values as 1e2 and 20.0, so its answer is
  // equal.
  for (const std::string budget : {R"({"retrieval":-1})", R"({"retrieval":2.5,"detailed_unification":"3"})", "null",
                                   R"({"retrieval":1e2,"detailed_unification":20.0})"}) {
    const std::string request = testing::kernel_request("D", "PLAN_GENERATION", members("", registry, R"("budget":)" + budget));
    const std::string response = run_kernel(request.c_str()).response;
    EXPECT_NE(response.find(R"("candidate_count":100,)"), std::string::npos) << budget;
    EXPECT_NE(response.find(R"("budget":)" + written(budget) + ","), std::string::npos) << budget;
    // Of the 100 candidates kept, the first 20 are compared in detail and the other 80 stay at the
    // loose stage.
    EXPECT_EQ(occurrences_of(response, kLoose), 80u) << budget;
    EXPECT_EQ(occurrences_of(response, R"("score":-1.0)"), 100u) << budget;
  }
}

TEST(PlanGeneration, ScoresRanksAndTies) {
  // Σ_k A[k,j]·exp(x) against a pattern sharing its ops, binder and index
  // width, and an entry listing two of its motifs.
  const std::string indexed = R"({"op":"IndexedValue","name":"A","indices":["k","j"]})";
  // The longest path in this expression leads to the x inside exp: body, args 1, args 0. Entries
  // that score the same at each node are therefore reported with this path.
  const std::string expression = sum("k", mul(indexed, call("exp", fv("x"))));
  const std::string pattern = sum("i", R"({"op":"IndexedValue","name":"B","indices":["i","m"]})");
  const std::string motifs =
      R"(["complex_exponential","exp","finite_sum","fourier","indexed_multiplication","multiply","weighted_sum"])";
  const std::string rich = R"({"motifs":["finite_sum","multiply","unknown"],"pattern":)" + pattern + R"(,"provider_id":"rich"})";
  // 4.0 (finite_sum) + 2.0 (multiply) + 1.5 x 2 (FiniteSum, IndexedValue) + 2.0 (binders) + 1.0 (two indices).
  const Candidate rich_candidate{rich, 12.0,
                                 R"(["shared mathematical motif: finite_sum","shared mathematical motif: multiply"])",
                                 "[]", kTyped, kNotVerified};
  // This provider id gets a flat 0.1 at each node, which places it above entries with 0.0 and
  // below those with a real match.
  const std::string direct = R"({"provider_id":"python.builtin.direct"})";
  const Candidate direct_candidate{direct, 0.1, R"(["universal direct lowering fallback"])", R"(["body","args",1,"args",0])",
                                   kTyped, kNotVerified};
  // Equal scores: no string id first, then ids in byte order, registry order kept.
  const std::string b = R"({"provider_id":"b"})", a = R"({"provider_id":"a"})", none = R"({"provider_id":1})",
                    none2 = R"({"pattern":null})";
  const std::string weak = R"(["weak structural fallback"])", deepest = R"(["body","args",1,"args",0])";
  // In the registry the order is b, direct, a, rich, none, none2. Sorting by score gives rich at
  // 12.0 and direct at 0.1; among the four at 0.0 the two without a string id come first in
  // registry order, then a and b. In the last case both entries sit at -1.0 and stand in id order.
  expect_plans({
      {members(expression, "[" + b + "," + direct + "," + a + "," + rich + "," + none + "," + none2 + "]"),
       plan({rich_candidate,
             direct_candidate,
             {none, 0.0, weak, deepest, kTyped, kNotVerified},
             {none2, 0.0, weak, deepest, kTyped, kNotVerified},
             {a, 0.0, weak, deepest, kTyped, kNotVerified},
             {b, 0.0, weak, deepest, kTyped, kNotVerified}},
            motifs, expression)},
      // An expression without operation nodes: every entry at -1.0.
      {members("7", "[" + direct + "," + rich + "]"),
       plan({{direct, -1.0, "[]", "[]", kTyped, kNotVerified}, {rich, -1.0, "[]", "[]", kTyped, kNotVerified}}, "[]", "7")},
  });
}

TEST(PlanGeneration, DirectLowering) {
  // The Quadrature node is what makes this request depend on the language: the entry lowers it
  // without a language or with python, and not with cpp.
  const std::string quadrature = add(R"({"op":"Quadrature","args":[)" + fv("x") + "]}", fv("y"));
  const std::string integral = R"({"op":"Integral","body":)" + fv("x") + "}";
  const std::string motif = R"(["add"])";
  // An empty pattern object is what selects direct lowering. It differs from an absent pattern,
  // which goes to typed unification.
  auto entry = [](const std::string& more) { return R"({)" + more + (more.empty() ? "" : ",") + R"("pattern":{}})"; };
  auto lowered = [&](const std::string& contract, const std::string& path, const std::string& status) {
    return Candidate{contract, 0.0, R"(["weak structural fallback"])", path, kRecompare, status,
                     status == kExact ? "[]" : R"(["finite algorithm lowering required"])"};
  };
  const std::string deepest = R"(["args",0,"args",0])";
  // The request names no language in these cases, so python and cpp entries both take part and the
  // entry's own language decides what can be lowered. A `lowering` that is not a string, such as
  // 7, counts as absent.
  expect_plans({
      {members(quadrature, "[" + entry("") + "]"), plan({lowered(entry(""), deepest, kExact)}, motif, quadrature)},
      {members(quadrature, "[" + entry(R"("language":"python")") + "]"),
       plan({lowered(entry(R"("language":"python")"), deepest, kExact)}, motif, quadrature)},
      {members(quadrature, "[" + entry(R"("language":"cpp")") + "]"),
       plan({lowered(entry(R"("language":"cpp")"), deepest, "GENERATION_LOWERING_UNSUPPORTED")}, motif, quadrature)},
      {members(integral, "[" + entry(R"("language":"python")") + "]"),
       plan({lowered(entry(R"("language":"python")"), R"(["body"])", "GENERATION_LOWERING_UNSUPPORTED")},
            R"(["integral"])", integral)},
      // No expression: no op names at all.
      {members("", "[" + entry(R"("language":"cpp")") + "]"),
       plan({{entry(R"("language":"cpp")"), -1.0, "[]", "[]", kRecompare, kExact}})},
      {members("", "[" + entry(R"("lowering":7)") + "]"), plan({{entry(R"("lowering":7)"), -1.0, "[]", "[]", kRecompare, kExact}})},
      // Another lowering, or a pattern with members, goes through unification:
      // the empty pattern object matches any node.
      {members(integral, "[" + entry(R"("lowering":"loop")") + "]"),
       plan({{entry(R"("lowering":"loop")"), 0.0, R"(["weak structural fallback"])", R"(["body"])", kTyped, kExact}},
            R"(["integral"])", integral)},
  });
}

TEST(PlanGeneration, TypedUnificationObligationsAndRelations) {
  const std::string expression = mul(fv("x"), fv("y"));
  // The names differ from those in the request, so a match has to go by shape. The score of 3.0
  // below is two shared operations, Multiply and FreeVariable, at 1.5 each.
  const std::string pattern = mul(fv("a"), fv("b"));
  // Members before "pattern", and after it.
  auto entry = [&](const std::string& before, const std::string& after = "") {
    return "{" + before + R"(,"pattern":)" + pattern + after + "}";
  };
  const std::string reasons = R"(["weak structural fallback"])";
  // The number 3 is no constraint and drops out, and c1 appears twice on purpose: assuming c2
  // leaves c1, c1, so duplicates are not merged.
  const std::string two = R"("constraints":["c1",3,"c2","c1"])";
  auto edge = [](const std::string& conditions, const std::string& kind, const std::string& target) {
    return R"([{"conditions":)" + conditions + R"(,"evidence":"LibraryContract relation evidence","metadata":{},)"
           R"("relation_kind":")" + kind + R"(","source_eclass_id":"requested","target_eclass_id":)" + target + "}]";
  };
  // The relation here is close to the exact one but not equal to it, which checks that the text is
  // compared in full. The entry also has open constraints, and the non-exact status takes
  // precedence over CONTRACT_OBLIGATIONS_REMAINING while the obligations are still listed.
  const std::string non_exact = entry(two + R"(,"implementation_relation":"EXACT_EQUALITY")", R"(,"provider_id":"lib.mul")");
  const std::string approximation = entry(R"("implementation_relation":"APPROXIMATION_OF")");
  expect_plans({
      // Constraints minus assumptions, in order, duplicates kept.
      {members(expression, "[" + entry(two) + "]", R"("assumptions":["c2",5])"),
       plan({{entry(two), 3.0, reasons, "[]", kTyped, "CONTRACT_OBLIGATIONS_REMAINING", R"(["c1","c1"])"}},
            R"(["multiply"])", expression)},
      {members(expression, "[" + entry(two) + "]", R"("assumptions":["c1","c2"])"),
       plan({{entry(two), 3.0, reasons, "[]", kTyped, kExact}}, R"(["multiply"])", expression)},
      // Only "EXACT_EQUAL" is exact; any other text gives one edge.
      {members(expression, "[" + non_exact + "]"),
       plan({{non_exact, 3.0, reasons, "[]", kTyped, "NON_EXACT_RELATION_CANDIDATE", R"(["c1","c2","c1"])",
              edge(R"(["c1","c2","c1"])", "EXACT_EQUALITY", R"("lib.mul")")}},
            R"(["multiply"])", expression)},
      {members(expression, "[" + approximation + "]"),
       plan({{approximation, 3.0, reasons, "[]", kTyped, "NON_EXACT_RELATION_CANDIDATE", "[]",
              edge("[]", "APPROXIMATION_OF", "null")}},
            R"(["multiply"])", expression)},
  });
}

TEST(PlanGeneration, FactoringFallbackOnlyWhenAuthorized) {
  const std::string a = fv("a"), b = fv("b"), d = fv("d");
  // The request is the expanded form a·b + a·d and the pattern the factored a·(b + d), so typed
  // unification fails at the root and only the factoring rewrite can connect them. The score 4.5
  // is three shared operations, Add, Multiply and FreeVariable, at 1.5 each.
  const std::string expression = add(mul(a, b), mul(a, d));
  const std::string factored_pattern = mul(a, add(b, d));
  auto entry = [](const std::string& pattern, const std::string& rewrites) {
    return R"({"authorized_rewrites":)" + rewrites + R"(,"pattern":)" + pattern + "}";
  };
  // Authorization needs the exact text somewhere in the list; other texts and non-strings around
  // it do not matter. The second case offers `factor` instead and stays unverified, although the
  // two formulas are equal.
  const std::string authorized = R"(["other",1,"factor_multiplication"])";
  const std::string motifs = R"(["add","multiply"])";
  const std::string reasons = R"(["weak structural fallback"])";
  // x·y + z·w is no instance of p·(q + r): its products share no factor.
  const std::string unrelated = add(mul(fv("x"), fv("y")), mul(fv("z"), fv("w")));
  // Authorization alone is not enough: p·(q + r) has the same operations and the same score, but
  // the rewrite has to find a common factor.
  const std::string generic = mul(fv("p"), add(fv("q"), fv("r")));
  expect_plans({
      {members(expression, "[" + entry(factored_pattern, authorized) + "]"),
       plan({{entry(factored_pattern, authorized), 4.5, reasons, "[]", "EXACT_EQUALITY_SATURATION", "MATCH_WITH_EXACT_EGRAPH"}},
            motifs, expression)},
      {members(expression, "[" + entry(factored_pattern, R"(["factor"])") + "]"),
       plan({{entry(factored_pattern, R"(["factor"])"), 4.5, reasons, "[]", kTyped, kNotVerified}}, motifs, expression)},
      {members(unrelated, "[" + entry(generic, authorized) + "]"),
       plan({{entry(generic, authorized), 4.5, reasons, "[]", kTyped, kNotVerified}}, motifs, unrelated)},
  });
}

// Shadowed indices: Π_k Σ_k Σ'_j (k + j) adds the inner k and j, while the
// pattern Π_a Σ_b Σ'_c (c + c) doubles its innermost index. Positional names
// by nesting depth keep them apart; the control pattern adds b and c.
TEST(PlanGeneration, ShadowedIndicesDoNotUnify) {
  auto nest = [](const std::string& outer, const std::string& middle, const std::string& inner, const std::string& body) {
    return binder("FiniteProduct", outer, sum(middle, binder("InfiniteSeries", inner, body)));
  };
  // By depth, the body k + j reads $i1 + $i2. The doubled pattern reads $i2 + $i2 and must not
  // match, while the added one reads $i1 + $i2 and does. Both have the same operations, so both
  // score 5 x 1.5 + 2.0 = 9.5 and the verification status alone tells them apart.
  const std::string expression = nest("k", "k", "j", add(bv("k"), bv("j")));
  const std::string doubled = R"({"pattern":)" + nest("a", "b", "c", add(bv("c"), bv("c"))) + "}";
  const std::string added = R"({"pattern":)" + nest("a", "b", "c", add(bv("b"), bv("c"))) + "}";
  const std::string motifs = R"(["add","finite_sum","series"])";
  // 1.5 x 5 shared ops + 2.0 for binders.
  const std::string reasons = R"(["weak structural fallback"])";
  expect_plans({
      {members(expression, "[" + doubled + "]"), plan({{doubled, 9.5, reasons, "[]", kTyped, kNotVerified}}, motifs, expression)},
      {members(expression, "[" + added + "]"), plan({{added, 9.5, reasons, "[]", kTyped, kExact}}, motifs, expression)},
  });
}

// Planning past its limits answers a plan that says so, with no candidates.
TEST(PlanGeneration, LimitsYieldAnUnresolvedPlan) {
  // 4000 distinct function names, and 20000 entries each naming two of them:
  // scoring would compare 20000 distinct patterns with some 20000 distinct
  // node features.
  std::string terms;
  for (int i = 0; i < 4000; ++i) terms += std::string(i ? "," : "") + call("f" + std::to_string(i), "1");
  std::string registry;
  for (int i = 0; i < 20000; ++i) {
    // Entry 7 lists f7 and f1, and entry 4007 lists f7 and f801. Five entries in a row share the
    // second name but differ in the first, so no two entries have the same pair in the same order.
    registry += std::string(i ? "," : "") + R"({"motifs":["f)" + std::to_string(i % 4000) + R"(","f)" +
                std::to_string(i / 5) + R"("]})";
  }
  const std::string scoring = testing::kernel_request(
      "D", "PLAN_GENERATION", R"("expression":{"op":"Add","args":[)" + terms + R"(]},"registry":[)" + registry + "]");
  // The request stays under 1 << 20 = 1048576 bytes, so the limit that is reached belongs to the
  // scoring work and not to a huge input.
  ASSERT_LT(scoring.size(), 1u << 20);
  const std::string scored = run_kernel(scoring.c_str()).response;
  // Past the limit the answer is still a plan: the candidate list is empty, a provenance event
  // gives the reason, and the status differs from an ordinary miss.
  EXPECT_NE(scored.find(R"("candidates":[],)"), std::string::npos);
  EXPECT_NE(scored.find(R"({"event":"PLANNING_LIMIT_EXCEEDED","reason":"retrieval scoring needs )"), std::string::npos);
  EXPECT_NE(scored.find(R"("status":"PROVIDER_RETRIEVAL_UNRESOLVED")"), std::string::npos);

  std::string empties;
  // Here there is no expression, so no node has to be scored. The large retrieval budget lets all
  // 20000 empty entries through, and the limit is reached while the answer is being built.
  for (int i = 0; i < 20000; ++i) empties += std::string(i ? "," : "") + "{}";
  const std::string building = testing::kernel_request(
      "D", "PLAN_GENERATION", R"("budget":{"retrieval":100000},"registry":[)" + empties + "]");
  const std::string built = run_kernel(building.c_str()).response;
  EXPECT_NE(built.find(R"("decision_provenance":[{"candidate_count":0,"event":"BROAD_RETRIEVAL","motifs":[]},)"
                       R"({"event":"PLANNING_LIMIT_EXCEEDED","reason":"result budget exceeded: generation planning builds more )"
                       R"(than 2097152 JSON values and text bytes"}])"),
            std::string::npos);
  EXPECT_NE(built.find(R"("status":"PROVIDER_RETRIEVAL_UNRESOLVED")"), std::string::npos);
}

}  // namespace
}  // namespace quorlin::planning

namespace quorlin::planning {
namespace {

// Random expressions and registries, scored and ranked here the plain way:
// every entry against every occurrence, features taken afresh for each. The
// plan's ranking, scores, reasons and paths must be the same.
class RandomIr {
 public:
  explicit RandomIr(unsigned seed) : state_(seed) {}

  // `n` must not be 0. The multiplication wraps, which is defined for unsigned values, and the
  // shift drops the low 16 bits because the low bits of such a generator repeat in short cycles.
  unsigned below(unsigned n) {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 16) % n;
  }

  // Recursion ends at depth 0, and above that one draw in four ends it early, so trees vary in
  // height. EXP beside exp, and a number as `op`, reach the lowercasing and the nodes that are no
  // occurrences.
  json::Value expression(int depth) {
    const char* functions[] = {"exp", "EXP", "factorial", "f"};
    const char* variables[] = {"x", "y", "k"};
    if (depth == 0 || below(4) == 0) {
      switch (below(3)) {
        case 0: return json::parse(fv(variables[below(3)]));
        case 1: return json::parse(R"({"op":"Constant","value":2})");
        default: {
          json::Array indices;
          for (unsigned i = below(4); i > 0; --i) indices.emplace_back("i");
          return json::Object{{"op", "IndexedValue"}, {"name", "A"}, {"indices", std::move(indices)}};
        }
      }
    }
    // Elements of a braced list are evaluated from left to right, so the draws inside
    // `json::Array{...}` happen in a fixed order. Function arguments would not give that, and the
    // sequence could then differ between compilers.
    switch (below(7)) {
      case 0: return json::Object{{"op", "Add"}, {"args", json::Array{expression(depth - 1), expression(depth - 1)}}};
      case 1: return json::Object{{"op", "Multiply"}, {"args", json::Array{expression(depth - 1), expression(depth - 1)}}};
      case 2: return json::Object{{"op", "FiniteSum"}, {"bound_index", "k"}, {"body", expression(depth - 1)}};
      case 3: return json::Object{{"op", "FunctionCall"}, {"name", functions[below(4)]}, {"args", json::Array{expression(depth - 1)}}};
      case 4: return json::Object{{"op", "Integral"}, {"body", expression(depth - 1)}};
      case 5: return json::Object{{"op", "Factorial"}, {"args", json::Array{expression(depth - 1)}}};
      default: return json::Object{{"op", 5}, {"inner", json::Array{expression(depth - 1), 3}}};
    }
  }

  json::Value entry() {
    const char* motifs[] = {"finite_sum", "multiply", "exp", "add", "integral", "factorial", "series", "fourier", "weighted_sum"};
    json::Object entry;
    json::Array chosen;
    for (const char* motif : motifs) {
      if (below(3) == 0) chosen.emplace_back(motif);
    }
    // `motifs` is set even when nothing was chosen, because `plain_ranking` reads it without a
    // check.
    entry.insert_or_assign("motifs", std::move(chosen));
    // About one entry in four has no pattern, one in four an empty object and the rest a random
    // pattern of depth 2 at most, so absent, empty and real patterns are all ranked.
    switch (below(4)) {
      case 0: break;
      case 1: entry.insert_or_assign("pattern", json::Object{}); break;
      default: entry.insert_or_assign("pattern", expression(2));
    }
    const json::Value ids[] = {"a", "b", "python.builtin.direct", 3};
    // A draw of 4 leaves the id out. With the number 3 among the ids, both ways of having no
    // string id can occur, which exercises the tie rule.
    if (unsigned pick = below(5); pick < 4) entry.insert_or_assign("provider_id", ids[pick]);
    return entry;
  }

 private:
  unsigned state_;
};

struct PlainScore {
  json::Value entry;
  double score = -1.0;
  std::vector<std::string> reasons;
  json::Array path;
};

// The reference for the planner's ranking: it scores each entry at each occurrence with `features`
// and `score` directly, keeps the best node for the entry, and then sorts the entries.
std::vector<PlainScore> plain_ranking(const json::Value& expression, const json::Array& registry) {
  const FeaturesAndOccurrences requested = features(expression);
  std::vector<PlainScore> scored;
  for (const json::Value& entry : registry) {
    PlainScore best;
    best.entry = entry;
    const json::Value* id = entry.get("provider_id");
    const bool direct = id && id->is_string() && id->as_string() == "python.builtin.direct";
    const json::Value* pattern = entry.get("pattern");
    const Features pattern_features = features(pattern ? *pattern : json::Value()).features;
    std::set<std::string> motifs;
    for (const json::Value& motif : entry.get("motifs")->as_array()) motifs.insert(motif.as_string());
    for (const Occurrence& occurrence : requested.occurrences) {
      Score s = direct ? Score{0.1, {"universal direct lowering fallback"}}
                       : score(features(occurrence.node).features, pattern_features, motifs);
      // On equal scores the longer path wins, and on equal lengths the earlier node stays, as the
      // comparison is strict. The length counts path elements: `["args",0]` has 2 and `["body"]`
      // has 1.
      if (s.value > best.score || (s.value == best.score && occurrence.path.size() > best.path.size())) {
        best.score = s.value;
        best.reasons = s.reasons;
        best.path = occurrence.path;
      }
    }
    scored.push_back(std::move(best));
  }
  // The sort must be stable: entries with equal scores and equal or no string ids compare as
  // equal, and the plan keeps them in registry order.
  std::stable_sort(scored.begin(), scored.end(), [](const PlainScore& a, const PlainScore& b) {
    if (a.score != b.score) return a.score > b.score;
    const json::Value* a_id = a.entry.get("provider_id");
    const json::Value* b_id = b.entry.get("provider_id");
    const bool a_text = a_id && a_id->is_string(), b_text = b_id && b_id->is_string();
    // Reached when at least one id is no string: it goes before a string id, and two of them are
    // equal, which keeps the ordering strict.
    if (!a_text || !b_text) return !a_text && b_text;
    return a_id->as_string() < b_id->as_string();
  });
  return scored;
}

TEST(PlanGeneration, RankingAgreesWithScoringEveryOccurrenceAfresh) {
  RandomIr random(2024);
  for (int round = 0; round < 60; ++round) {
    const json::Value expression = random.expression(5);
    json::Array registry;
    // At most 12 entries, far below the default retrieval limit of 100, so the whole registry must
    // come back as candidates and the sizes can be compared.
    for (unsigned i = random.below(12) + 1; i > 0; --i) registry.push_back(random.entry());
    json::Object request{{"kernel", "D"}, {"operation", "PLAN_GENERATION"}, {"expression", expression},
                         {"registry", registry}};
    const std::string response = run_kernel(json::to_compact(json::Value(std::move(request))).c_str()).response;
    ASSERT_FALSE(response.empty());
    const json::Value answer = json::parse(response);
    const json::Array& candidates = answer.get("result")->get("candidates")->as_array();
    const std::vector<PlainScore> expected = plain_ranking(expression, registry);
    ASSERT_EQ(candidates.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const json::Value& candidate = candidates[i];
      const std::string label = json::to_compact(expression) + " #" + std::to_string(i);
      EXPECT_EQ(*candidate.get("contract"), expected[i].entry) << label;
      // The comparison is exact, so the score must survive being written as JSON text and read
      // back.
      EXPECT_EQ(candidate.get("score")->as_number().to_double(), expected[i].score) << label;
      json::Array reasons(expected[i].reasons.begin(), expected[i].reasons.end());
      EXPECT_EQ(*candidate.get("reasons"), json::Value(std::move(reasons))) << label;
      EXPECT_EQ(*candidate.get("matched_path"), json::Value(expected[i].path)) << label;
    }
  }
}

}  // namespace
}  // namespace quorlin::planning

namespace quorlin::planning {
namespace {

// A pattern reached by the factoring rewrite is equal to the request, but
// its contract still holds what it holds: constraints the request does not
// assume remain, and an implementation relation other than "EXACT_EQUAL"
// makes a non-exact candidate with its edge, as after unification.
TEST(PlanGeneration, FactoringMatchKeepsTheContractsConstraintsAndRelation) {
  const std::string a = fv("a"), b = fv("b"), d = fv("d");
  const std::string expression = add(mul(a, b), mul(a, d));
  auto entry = [&](const std::string& more) {
    return R"({"authorized_rewrites":["factor_multiplication"],"pattern":)" + mul(a, add(b, d)) + more + "}";
  };
  const std::string constrained = entry(R"(,"constraints":["c1","c2"])");
  const std::string approximate = entry(R"(,"implementation_relation":"APPROXIMATION_OF","provider_id":"lib.f")");
  const std::string motifs = R"(["add","multiply"])";
  const std::string reasons = R"(["weak structural fallback"])";
  const std::string saturation = "EXACT_EQUALITY_SATURATION";
  // The stage says how the match was found and the status says what is still open. Assuming c1
  // leaves c2, so the first case ends at CONTRACT_OBLIGATIONS_REMAINING; with both assumed, here
  // in reverse order, the status is MATCH_WITH_EXACT_EGRAPH. The third case has no constraints and
  // is held back by its relation alone.
  expect_plans({
      {members(expression, "[" + constrained + "]", R"("assumptions":["c1"])"),
       plan({{constrained, 4.5, reasons, "[]", saturation, "CONTRACT_OBLIGATIONS_REMAINING", R"(["c2"])"}}, motifs,
            expression)},
      {members(expression, "[" + constrained + "]", R"("assumptions":["c2","c1"])"),
       plan({{constrained, 4.5, reasons, "[]", saturation, "MATCH_WITH_EXACT_EGRAPH"}}, motifs, expression)},
      {members(expression, "[" + approximate + "]"),
       plan({{approximate, 4.5, reasons, "[]", saturation, "NON_EXACT_RELATION_CANDIDATE", "[]",
              R"([{"conditions":[],"evidence":"LibraryContract relation evidence","metadata":{},)"
              R"("relation_kind":"APPROXIMATION_OF","source_eclass_id":"requested","target_eclass_id":"lib.f"}])"}},
            motifs, expression)},
  });
}

}  // namespace
}  // namespace quorlin::planning

namespace quorlin::planning {
namespace {

// A supported direct lowering is exact only for an exact contract whose
// constraints the request assumes; an unsupported one stays as it was.
TEST(PlanGeneration, DirectLoweringKeepsTheContractsConstraintsAndRelation) {
  const std::string expression = add(fv("x"), fv("y"));
  const std::string constrained = R"({"constraints":["c1","c2"],"pattern":{}})";
  const std::string approximate = R"({"implementation_relation":"APPROXIMATION_OF","pattern":{}})";
  // This entry has an open constraint as well, but an unsupported lowering reports just its own
  // obligation and not c1.
  const std::string unsupported = R"({"constraints":["c1"],"language":"cpp","pattern":{}})";
  const std::string integral = R"({"op":"Integral","body":)" + fv("x") + "}";
  const std::string motifs = R"(["add"])";
  const std::string reasons = R"(["weak structural fallback"])";
  const std::string deepest = R"(["args",0])";
  // The lowering itself succeeds in the first three cases, so the status there comes from the
  // contract: c1 is open when just c2 is assumed, nothing is open when both are, and the relation
  // rules out an exact match without any constraint.
  expect_plans({
      {members(expression, "[" + constrained + "]", R"("assumptions":["c2"])"),
       plan({{constrained, 0.0, reasons, deepest, kRecompare, "CONTRACT_OBLIGATIONS_REMAINING", R"(["c1"])"}}, motifs,
            expression)},
      {members(expression, "[" + constrained + "]", R"("assumptions":["c1","c2"])"),
       plan({{constrained, 0.0, reasons, deepest, kRecompare, kExact}}, motifs, expression)},
      {members(expression, "[" + approximate + "]"),
       plan({{approximate, 0.0, reasons, deepest, kRecompare, "NON_EXACT_RELATION_CANDIDATE", "[]",
              R"([{"conditions":[],"evidence":"LibraryContract relation evidence","metadata":{},)"
              R"("relation_kind":"APPROXIMATION_OF","source_eclass_id":"requested","target_eclass_id":null}])"}},
            motifs, expression)},
      {members(integral, "[" + unsupported + "]"),
       plan({{unsupported, 0.0, reasons, R"(["body"])", kRecompare, "GENERATION_LOWERING_UNSUPPORTED",
              R"(["finite algorithm lowering required"])"}},
            R"(["integral"])", integral)},
  });
}

}  // namespace
}  // namespace quorlin::planning
