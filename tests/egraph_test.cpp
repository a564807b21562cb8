// The exact e-graph: the EGRAPH kernel operation through the C interface, the
// graph's own C++ interface, and a union-find law over random merges.
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "canonical/canonical.h"
#include "egraph/egraph.h"
#include "json/text.h"
#include "kernel_harness.h"

namespace quorlin::egraph {
namespace {

using testing::expect_kernel;
using testing::kernel_request;
using testing::KernelCase;
using testing::refused;
using testing::run_kernel;

std::string hash_of(const std::string& value_text) { return canonical::semantic_hash(json::parse(value_text)); }

// A written trace entry.
std::string entry(const std::string& rule, const std::string& from, const std::string& to,
                  const std::string& relation = "EXACT_EQUALITY", const std::string& assumptions = "[]") {
  return R"({"assumptions":)" + assumptions + R"(,"from_hash":")" + hash_of(from) + R"(","relation":")" +
         relation + R"(","rule_id":")" + rule + R"(","to_hash":")" + hash_of(to) + R"("})";
}

std::string result(int classes, const std::string& equivalents, int nodes, const std::string& trace) {
  return R"({"class_count":)" + std::to_string(classes) + R"(,"equivalents":)" + equivalents +
         R"(,"node_count":)" + std::to_string(nodes) + R"(,"trace":)" + trace + "}";
}

const std::string kX = R"({"op":"FreeVariable","name":"x"})";
const std::string kTwo = R"({"op":"Constant","value":2})";
const std::string kThree = R"({"op":"Constant","value":3})";
const std::string kFour = R"({"op":"Constant","value":4})";
const std::string kRealTwo = R"({"op":"Constant","value":2,"numeric_domain":"REAL"})";
const std::string kIntegerThree = R"({"op":"Constant","value":3,"numeric_domain":"INTEGER"})";
const std::string kRealThree = R"({"op":"Constant","value":3,"numeric_domain":"REAL"})";

std::string values(const std::vector<std::string>& items) {
  std::string text = R"("values":[)";
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
  return text + "]";
}

TEST(EGraph, NodesAreDistinctCanonicalForms) {
  const KernelCase cases[] = {
      {R"("values":[])", result(0, "[]", 0, "[]"), ""},
      // Equal after canonicalization: one node, equivalent without a merge.
      {R"("values":[{"op":"Add","args":[)" + kX + "," + kTwo + R"(]},{"op":"Add","args":[)" + kTwo + "," + kX +
           R"(]}],"queries":[[0,1]])",
       result(1, "[true]", 1, "[]"), ""},
      {R"("values":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"}],"queries":[[0,1]])",
       result(1, "[true]", 1, "[]"), ""},
      // Bare scalars are nodes; an object needs a string "op" only at the root.
      {R"("values":[1,"a",null,[{"value":1}],{"op":"F","args":[{"value":1}]}],"queries":[[0,1]])",
       result(5, "[false]", 5, "[]"), ""},
      // Anything but a list of merges or queries is none.
      {values({kTwo, kThree}) + R"(,"merges":{"left":0},"queries":"all")", result(2, "[]", 2, "[]"), ""},
  };
  for (const KernelCase& c : cases) expect_kernel("B", "EGRAPH", c);
}

TEST(EGraph, RefusesValuesThatAreNoConcreteNodes) {
  const KernelCase cases[] = {
      {"", "", refused("kernel request missing values")},
      {R"("values":{"op":"F"})", "", refused("values must be an array")},
      {R"("values":null)", "", refused("values must be an array")},
      {R"("values":[{"value":1}])", "", refused("e-graph root requires op")},
      {R"("values":[{"op":7}])", "", refused("e-graph root requires op")},
      // The root check comes before anything inside it.
      {R"("values":[{"args":[{"op":"PatternVariable","name":"p"}]}])", "", refused("e-graph root requires op")},
      {R"("values":[{"op":"F","args":[[{"op":"PatternVariable","name":"p"}]]}])", "",
       refused("wildcard pattern is not a well-formed concrete e-node")},
      {R"("values":[{"op":"PatternVariable","name":"p"}])", "",
       refused("wildcard pattern is not a well-formed concrete e-node")},
      {R"("values":[{"op":"F","body":{"x":{"op":"BoundVariable"}}}])", "",
       refused("bound variable requires a capture-safe name")},
      {R"("values":[{"op":"BoundVariable","name":3}])", "", refused("bound variable requires a capture-safe name")},
      // The first failing value ends the call.
      {R"("values":[1,{"op":"BoundVariable"},{"value":1}])", "",
       refused("bound variable requires a capture-safe name")},
  };
  for (const KernelCase& c : cases) expect_kernel("B", "EGRAPH", c);
}

TEST(EGraph, MergesJoinClassesAndAreTraced) {
  const std::string two_three = values({kTwo, kThree});
  const KernelCase cases[] = {
      {two_three + R"(,"merges":[{"left":0,"right":1,"relation":"EXACT_EQUALITY"}],"queries":[[0,1],[1,0]])",
       result(1, "[true,true]", 2, "[" + entry("anonymous", kTwo, kThree) + "]"), ""},
      // A second merge of the same pair is traced again; the class count stays.
      {two_three + R"(,"merges":[{"left":0,"right":1,"relation":"EXACT_EQUALITY","rule_id":"r1"},)"
                   R"({"left":1,"right":0,"relation":{"EXACT_EQUALITY":null},"rule_id":7}])",
       result(1, "[]", 2, "[" + entry("r1", kTwo, kThree) + "," + entry("anonymous", kThree, kTwo) + "]"), ""},
      // A node merged with itself.
      {two_three + R"(,"merges":[{"left":0,"right":0,"relation":"EXACT_EQUALITY"}])",
       result(2, "[]", 2, "[" + entry("anonymous", kTwo, kTwo) + "]"), ""},
      {two_three + R"(,"merges":[{"left":0,"right":1,"relation":"EXACT_UNDER_ASSUMPTIONS","assumptions":["x > 0"]}])",
       result(1, "[]", 2, "[" + entry("anonymous", kTwo, kThree, "EXACT_UNDER_ASSUMPTIONS", R"(["x > 0"])") + "]"),
       ""},
      // Equal domains, and no domain on either side, may merge; an unreadable
      // domain is no domain.
      {values({kRealTwo, kRealThree}) + R"(,"merges":[{"left":0,"right":1,"relation":"EXACT_EQUALITY"}])",
       result(1, "[]", 2, "[" + entry("anonymous", kRealTwo, kRealThree) + "]"), ""},
      {values({R"({"op":"Constant","value":2,"numeric_domain":"REALS"})", R"({"op":"Constant","value":3,"numeric_domain":1})"}) +
           R"(,"merges":[{"left":1,"right":0,"relation":"EXACT_EQUALITY"}])",
       result(1, "[]", 2,
              "[" + entry("anonymous", R"({"op":"Constant","value":3,"numeric_domain":1})",
                          R"({"op":"Constant","value":2,"numeric_domain":"REALS"})") + "]"),
       ""},
      {values({R"({"op":"Constant","value":2,"numeric_domain":{"UNKNOWN":null}})",
               R"({"op":"Constant","value":3,"numeric_domain":"UNKNOWN"})"}) +
           R"(,"merges":[{"left":0,"right":1,"relation":"EXACT_EQUALITY"}],"queries":[[0,1]])",
       result(1, "[true]", 2,
              "[" + entry("anonymous", R"({"op":"Constant","value":2,"numeric_domain":{"UNKNOWN":null}})",
                          R"({"op":"Constant","value":3,"numeric_domain":"UNKNOWN"})") + "]"),
       ""},
  };
  for (const KernelCase& c : cases) expect_kernel("B", "EGRAPH", c);
}

TEST(EGraph, RefusedMergesEndTheCall) {
  const std::string two_three = values({kTwo, kThree});
  auto merge = [&](const std::string& merge_text) { return two_three + R"(,"merges":[)" + merge_text + "]"; };
  const std::string all_kinds =
      "one of `EXACT_EQUALITY`, `EXACT_UNDER_ASSUMPTIONS`, `APPROXIMATION_OF`, `DISCRETIZATION_OF`, "
      "`TRUNCATED_TO`, `SAMPLED_AS`, `ALGORITHMICALLY_REALIZED_BY`";
  const KernelCase cases[] = {
      // Only the exact relations merge.
      {merge(R"({"left":0,"right":1,"relation":"APPROXIMATION_OF"})"), "",
       "non-exact relation cannot merge an exact e-class: ApproximationOf"},
      {merge(R"({"left":0,"right":1,"relation":"DISCRETIZATION_OF"})"), "",
       "non-exact relation cannot merge an exact e-class: DiscretizationOf"},
      {merge(R"({"left":0,"right":1,"relation":"TRUNCATED_TO"})"), "",
       "non-exact relation cannot merge an exact e-class: TruncatedTo"},
      {merge(R"({"left":0,"right":1,"relation":"SAMPLED_AS"})"), "",
       "non-exact relation cannot merge an exact e-class: SampledAs"},
      {merge(R"({"left":0,"right":1,"relation":"ALGORITHMICALLY_REALIZED_BY"})"), "",
       "non-exact relation cannot merge an exact e-class: AlgorithmicallyRealizedBy"},
      {merge(R"({"left":0,"right":1,"relation":"EXACT_UNDER_ASSUMPTIONS","assumptions":[]})"), "",
       "constraint unresolved: exact-under-assumptions requires discharged assumptions"},
      {merge(R"({"left":0,"right":1,"relation":"EXACT_UNDER_ASSUMPTIONS"})"), "",
       "constraint unresolved: exact-under-assumptions requires discharged assumptions"},
      // The relation is checked before the domains.
      {values({kRealTwo, kIntegerThree}) + R"(,"merges":[{"left":0,"right":1,"relation":"SAMPLED_AS"}])", "",
       "non-exact relation cannot merge an exact e-class: SampledAs"},
      {values({kRealTwo, kIntegerThree}) + R"(,"merges":[{"left":0,"right":1,"relation":"EXACT_EQUALITY"}])", "",
       "constraint unresolved: numeric domain mismatch: Real vs Integer"},
      {values({kRealTwo, kIntegerThree}) + R"(,"merges":[{"left":1,"right":0,"relation":"EXACT_EQUALITY"}])", "",
       "constraint unresolved: numeric domain mismatch: Integer vs Real"},
      {values({kRealTwo, kThree}) + R"(,"merges":[{"left":0,"right":1,"relation":"EXACT_EQUALITY"}])", "",
       "constraint unresolved: numeric domain evidence missing on one side"},
      {values({kThree, kRealTwo}) + R"(,"merges":[{"left":0,"right":1,"relation":"EXACT_EQUALITY"}])", "",
       "constraint unresolved: numeric domain evidence missing on one side"},
      // Domains of the nodes named, not of their classes: 0 and 2 share a
      // class through 1, yet 0 against 2 still compares their own domains.
      {values({kRealTwo, kRealThree, kIntegerThree}) +
           R"(,"merges":[{"left":0,"right":1,"relation":"EXACT_EQUALITY"},{"left":1,"right":2,"relation":"EXACT_EQUALITY"}])",
       "", "constraint unresolved: numeric domain mismatch: Real vs Integer"},
      // Positions.
      {merge(R"({"left":1.0,"right":1,"relation":"EXACT_EQUALITY"})"), "", refused("merge left required")},
      {merge(R"({"left":-1,"right":1,"relation":"EXACT_EQUALITY"})"), "", refused("merge left required")},
      {merge(R"({"left":"0","right":1,"relation":"EXACT_EQUALITY"})"), "", refused("merge left required")},
      {merge(R"({"right":1,"relation":"EXACT_EQUALITY"})"), "", refused("merge left required")},
      {merge(R"([0,1,"EXACT_EQUALITY"])"), "", refused("merge left required")},
      {merge(R"({"left":0,"right":null,"relation":"EXACT_EQUALITY"})"), "", refused("merge right required")},
      // Out of range is found only after relation and assumptions have read.
      {merge(R"({"left":2,"right":7})"), "", refused("kernel request missing relation")},
      {merge(R"({"left":2,"right":7,"relation":"EXACT_EQUALITY","assumptions":null})"), "",
       "invalid JSON: invalid type: null, expected a sequence"},
      {merge(R"({"left":2,"right":0,"relation":"EXACT_EQUALITY"})"), "", refused("merge left required")},
      {merge(R"({"left":0,"right":2,"relation":"EXACT_EQUALITY"})"), "", refused("merge right required")},
      {merge(R"({"left":18446744073709551615,"right":0,"relation":"EXACT_EQUALITY"})"), "",
       refused("merge left required")},
      {merge(R"({"left":0,"right":1,"relation":"exact_equality"})"), "",
       "invalid JSON: unknown variant `exact_equality`, expected " + all_kinds},
      {merge(R"({"left":0,"right":1,"relation":null})"), "",
       "invalid JSON: invalid type: null, expected string or map"},
      {merge(R"({"left":0,"right":1,"relation":"EXACT_EQUALITY","assumptions":"x > 0"})"), "",
       "invalid JSON: invalid type: string \"x > 0\", expected a sequence"},
      {merge(R"({"left":0,"right":1,"relation":"EXACT_EQUALITY","assumptions":[1]})"), "",
       "invalid JSON: invalid type: integer `1`, expected a string"},
      // An earlier successful merge is lost with the call.
      {merge(R"({"left":0,"right":1,"relation":"EXACT_EQUALITY"},{"left":0,"right":5,"relation":"EXACT_EQUALITY"})"), "",
       refused("merge right required")},
  };
  for (const KernelCase& c : cases) expect_kernel("B", "EGRAPH", c);
}

TEST(EGraph, QueriesNeverFail) {
  expect_kernel(
      "B", "EGRAPH",
      {values({kTwo, kThree, kFour}) + R"(,"queries":[[0],[0,"1"],[-1,0],[0,3],[0.0,1],{"a":1},[],null,[1,1,7],[2,2]])",
       result(3, "[false,false,false,false,false,false,false,false,true,true]", 3, "[]"), ""});
}

TEST(ExactEGraph, LeftClassRootStaysTheRoot) {
  ExactEGraph graph;
  NodeId two = graph.add_value(json::parse(kTwo));
  NodeId three = graph.add_value(json::parse(kThree));
  NodeId four = graph.add_value(json::parse(kFour));
  EXPECT_EQ(graph.add_value(json::parse(R"({"value":2,"op":"Constant","line":9})")), two);
  EXPECT_EQ(graph.add_value(json::parse("7")), 3u);
  EXPECT_EQ(graph.nodes()[3].op, "Value");
  EXPECT_EQ(graph.nodes()[two].op, "Constant");
  EXPECT_TRUE(graph.nodes()[two].children.empty());

  EXPECT_EQ(graph.merge(two, three, relation::RelationKind::ExactEquality, "a", {}), two);
  EXPECT_EQ(graph.merge(four, two, relation::RelationKind::ExactEquality, "b", {}), four);
  EXPECT_EQ(graph.root(three), four);
  EXPECT_EQ(graph.root(two), four);
  EXPECT_EQ(graph.class_count(), 2u);
  EXPECT_EQ(json::to_compact(to_json(graph.trace()[1])),
            entry("b", kFour, kTwo));

  // A refused merge changes nothing.
  EXPECT_THROW(graph.merge(3, two, relation::RelationKind::TruncatedTo, "c", {}), QuorlinError);
  EXPECT_EQ(graph.trace().size(), 2u);
  EXPECT_EQ(graph.class_count(), 2u);
  EXPECT_NE(graph.root(3), graph.root(two));
}

// A query after any sequence of merges answers as a plain union-find over the
// merged pairs (with values of one canonical form joined from the start).
TEST(EGraphLaw, QueriesAgreeWithUnionFind) {
  std::mt19937 random(12345);
  for (int round = 0; round < 40; ++round) {
    const int count = 2 + static_cast<int>(random() % 30);
    std::vector<int> constant(count);
    std::string members = R"("values":[)";
    for (int i = 0; i < count; ++i) {
      // Few distinct constants, so some values share a node.
      constant[i] = static_cast<int>(random() % (count / 2 + 1));
      members += (i ? "," : "") + std::string(R"({"op":"Constant","value":)") + std::to_string(constant[i]) + "}";
    }

    std::vector<int> parent(count);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int i) {
      while (parent[i] != i) i = parent[i];
      return i;
    };
    auto join = [&](int i, int j) { parent[find(j)] = find(i); };
    for (int i = 0; i < count; ++i) {
      for (int j = 0; j < i; ++j) {
        if (constant[i] == constant[j]) join(j, i);
      }
    }

    members += R"(],"merges":[)";
    const int merges = static_cast<int>(random() % (count + 1));
    for (int m = 0; m < merges; ++m) {
      int i = static_cast<int>(random() % count);
      int j = static_cast<int>(random() % count);
      join(i, j);
      members += (m ? "," : "") + std::string(R"({"left":)") + std::to_string(i) + R"(,"right":)" +
                 std::to_string(j) + R"(,"relation":"EXACT_EQUALITY"})";
    }
    members += R"(],"queries":[)";
    std::string expected = "[";
    bool first = true;
    for (int i = 0; i < count; ++i) {
      for (int j = 0; j < count; ++j) {
        members += (first ? "" : ",") + std::string("[") + std::to_string(i) + "," + std::to_string(j) + "]";
        expected += (first ? "" : ",") + std::string(find(i) == find(j) ? "true" : "false");
        first = false;
      }
    }
    members += "]";
    expected += "]";

    testing::KernelOutcome outcome = run_kernel(kernel_request("B", "EGRAPH", members).c_str());
    ASSERT_EQ(outcome.error, "");
    json::Value response = json::parse(outcome.response);
    const json::Value& answer = *response.get("result");
    EXPECT_EQ(json::to_compact(*answer.get("equivalents")), expected) << members;
    int classes = 0;
    for (int i = 0; i < count; ++i) classes += find(i) == i ? 1 : 0;
    EXPECT_EQ(json::to_compact(*answer.get("class_count")), std::to_string(classes));
    EXPECT_EQ(answer.get("trace")->as_array().size(), static_cast<std::size_t>(merges));
  }
}

}  // namespace
}  // namespace quorlin::egraph
