// The result budget and the substitution depth rule: operations whose result
// can outgrow their input (semantic diff, quotient normalization, structural
// isomorphism, substitution, evaluation) refuse beyond the budget with a text
// that names it, and answer as before below it. Each fixture is generated
// here, small, and shaped so its result grows quadratically or by copying.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "function/evaluate.h"
#include "function/function.h"
#include "json/limits.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "quorlin.h"
#include "structural/quotient.h"

namespace {

using quorlin::testing::budget_refusal;
using quorlin::testing::kernel_request;
using quorlin::testing::kernel_response;
using quorlin::testing::run_kernel;

// `depth` objects nested through one member whose key is `key_length` bytes
// long, around `bottom`: every path below them is depth * (key_length + 1)
// bytes long.
std::string under_long_keys(int depth, int key_length, const std::string& bottom) {
  std::string key(static_cast<std::size_t>(key_length), 'k');
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"" + key + "\":";
  text += bottom;
  text.append(static_cast<std::size_t>(depth), '}');
  return text;
}

// The members "a0" to "a{count-1}", each holding `value`, without braces.
std::string numbered_members(int count, std::string_view value) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += "\"a" + std::to_string(i) + "\":" + std::string(value);
  }
  return text;
}

// A JSON array of `count` copies of `element`.
std::string repeated(int count, std::string_view element) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += element;
  }
  return text + "]";
}

constexpr std::string_view kFreeVariableX = R"({"name":"x","op":"FreeVariable"})";
constexpr std::string_view kPatternVariableP = R"({"name":"p","op":"PatternVariable"})";

// A chain of "Add" nodes `levels` deep, each with `per_level` operands of its
// own after the nested node; the operands of level d are the number 10 + d,
// so with "Add" associative and commutative every level but the innermost
// moves the operands spliced from below behind its own: each level records a
// permutation of every operand beneath it.
std::string reordering_add_chain(int levels, int per_level) {
  std::string inner;
  for (int level = levels - 1; level >= 0; --level) {
    std::string node = R"({"op":"Add","args":[)" + inner;
    for (int i = 0; i < per_level; ++i) {
      if (i > 0 || !inner.empty()) node += ',';
      node += std::to_string(10 + level);
    }
    inner = node + "]}";
  }
  return inner;
}

constexpr std::string_view kAddFacts =
    R"("facts":{"associative_operators":["Add"],"commutative_operators":["Add"]})";

struct KernelCase {
  const char* what;
  std::string operation;
  std::string members;
  std::string error;
};

TEST(ResultBudget, KernelOperationsRefuseResultsBeyondTheBudget) {
  // 100 levels of 100-byte keys make every path about 10 kB long.
  const std::string equal_members = numbered_members(250, "1");
  const std::string x_against_y_left = "{" + numbered_members(150, "1") + R"(,"z":)" + std::string(kFreeVariableX) + "}";
  const std::string x_against_y_right = "{" + numbered_members(150, "1") + R"(,"z":{"name":"y","op":"FreeVariable"}})";
  const std::vector<KernelCase> cases = {
      {"a change at each of 250 members, each with a 10 kB path", "SEMANTIC_DIFF",
       R"("left":)" + under_long_keys(100, 100, "{" + numbered_members(250, "1") + "}") + R"(,"right":)" +
           under_long_keys(100, 100, "{" + numbered_members(250, "2") + "}"),
       budget_refusal("semantic diff")},
      {"150 corresponding members, each a node-mapping entry of two 10 kB paths", "STRUCTURAL_ISOMORPHISM",
       R"("facts":{"symbol_types":{"x":"R","y":"R"}},"left":)" + under_long_keys(100, 100, x_against_y_left) +
           R"(,"right":)" + under_long_keys(100, 100, x_against_y_right),
       budget_refusal("structural isomorphism")},
      {"59 permutations of up to 39,000 operands", "QUOTIENT_NORMALIZE",
       std::string(kAddFacts) + R"(,"expression":)" + reordering_add_chain(60, 650),
       budget_refusal("quotient normalization")},
      {"a 10,000-element value copied at 300 references", "SUBSTITUTE",
       R"("mapping":{"p":)" + repeated(10000, "1") + R"(},"expression":)" + repeated(300, kPatternVariableP),
       budget_refusal("substitution")},
      {"a 125-level value spliced 126 levels down", "SUBSTITUTE",
       R"("mapping":{"p":)" + std::string(125, '[') + std::string(125, ']') + R"(},"expression":)" +
           std::string(125, '[') + std::string(kPatternVariableP) + std::string(125, ']'),
       "invalid JSON: substituted expression nests deeper than 126 levels"},
      {"64 levels around a 63-level value: 127 levels, one more than a response can wrap", "SUBSTITUTE",
       R"("mapping":{"p":)" + std::string(63, '[') + std::string(63, ']') + R"(},"expression":)" +
           std::string(64, '[') + std::string(kPatternVariableP) + std::string(64, ']'),
       "invalid JSON: substituted expression nests deeper than 126 levels"},
  };
  for (const KernelCase& c : cases) {
    const char* kernel = c.operation == "SEMANTIC_DIFF" ? "E" : "B";
    auto outcome = run_kernel(kernel_request(kernel, c.operation, c.members).c_str());
    EXPECT_EQ(outcome.response, "") << c.what;
    EXPECT_EQ(outcome.error, c.error) << c.what;
  }
}

TEST(ResultBudget, ResultsWithinTheBudgetAreComplete) {
  // 150 changes with 10 kB paths fit; every one is listed, in key order.
  std::string left = under_long_keys(100, 100, "{" + numbered_members(150, "1") + "}");
  std::string right = under_long_keys(100, 100, "{" + numbered_members(150, "2") + "}");
  std::string prefix;
  for (int i = 0; i < 100; ++i) prefix += "/" + std::string(100, 'k');
  std::set<std::string> names;
  for (int i = 0; i < 150; ++i) names.insert("a" + std::to_string(i));
  std::string changes;
  for (const std::string& name : names) {
    if (!changes.empty()) changes += ',';
    changes += R"({"after":2,"before":1,"path":")" + prefix + "/" + name + "\"}";
  }
  EXPECT_EQ(run_kernel(kernel_request("E", "SEMANTIC_DIFF", R"("left":)" + left + R"(,"right":)" + right).c_str())
                .response,
            kernel_response("E", "SEMANTIC_DIFF", R"({"changes":[)" + changes + R"(],"status":"SEMANTIC_DIVERGENCE"})"));

  // 64 levels around a 62-level value make 126, the deepest value a response
  // can wrap and still be read back.
  std::string deepest = std::string(126, '[') + std::string(126, ']');
  EXPECT_EQ(run_kernel(kernel_request("B", "SUBSTITUTE",
                                      R"("mapping":{"p":)" + std::string(62, '[') + std::string(62, ']') +
                                          R"(},"expression":)" + std::string(64, '[') +
                                          std::string(kPatternVariableP) + std::string(64, ']'))
                           .c_str())
                .response,
            kernel_response("B", "SUBSTITUTE", deepest));

  // 200 copies of a 10,000-element value are 2,000,201 values: within.
  std::string copies = run_kernel(kernel_request("B", "SUBSTITUTE",
                                                 R"("mapping":{"p":)" + repeated(10000, "1") +
                                                     R"(},"expression":)" + repeated(200, kPatternVariableP))
                                      .c_str())
                           .response;
  EXPECT_EQ(copies, kernel_response("B", "SUBSTITUTE", repeated(200, repeated(10000, "1"))));
}

// Operands spliced from nested applications are already in order; they are
// merged with the other operands, and the result is the stable order of the
// operands' compact texts, as sorting the whole list gives.
TEST(ResultBudget, FlattenedOperandsMergeIntoTheSortedOrder) {
  auto name = [](const char* n) { return std::string(R"({"name":")") + n + R"(","op":"FreeVariable"})"; };
  auto add = [](const std::string& a, const std::string& b, const std::string& c = "") {
    return R"({"args":[)" + a + "," + b + (c.empty() ? "" : "," + c) + R"(],"op":"Add"})";
  };
  std::string expression = add(add(name("b"), name("d")), name("c"), add(name("a"), add(name("e"), name("c"))));
  std::string representative = R"({"args":[)" + name("a") + "," + name("b") + "," + name("c") + "," + name("c") +
                               "," + name("d") + "," + name("e") + R"(],"op":"Add"})";
  std::string witness =
      R"({"association_changes":["/args/2",""],"binder_mapping":{},"blocked_reasons":[],)"
      R"("evidence_level":"COMPARISON_AID","ignored_representation_metadata":[],"index_mapping":{},)"
      R"("mapping":{},"node_mapping":{},"operand_permutations":[)"
      R"({"normalized_order":[1,0],"original_order":[0,1],"path":"/args/2/args/1"},)"
      R"({"normalized_order":[3,0,2,4,1,5],"original_order":[0,1,2,3,4,5],"path":""}],)"
      R"("proof_authority":false,"provenance":["quorlin-core:typed-structural-isomorphism-v1"],)"
      R"("required_assumptions":[],"required_facts":["associative:Add","commutative:Add"]})";
  EXPECT_EQ(run_kernel(kernel_request("B", "QUOTIENT_NORMALIZE",
                                      std::string(kAddFacts) + R"(,"expression":)" + expression)
                           .c_str())
                .response,
            kernel_response("B", "QUOTIENT_NORMALIZE",
                            R"({"representative":)" + representative +
                                R"(,"status":"QUOTIENT_NORMALIZED","witness":)" + witness + "}"));
}

// What sorting every operand list in full gives, for trees of "Add"
// (associative and commutative) and "Multiply" (commutative) over numbers:
// the representative, the association changes and the permutations.
struct SortedInFull {
  std::vector<std::string> association_changes;
  std::vector<quorlin::structural::OperandPermutation> permutations;
};

quorlin::json::Value sort_in_full(const quorlin::json::Value& value, const std::string& path, SortedInFull& record) {
  const quorlin::json::Object* node = value.if_object();
  if (!node) return value;
  const std::string& op = node->find("op")->as_string();
  const quorlin::json::Array& args = node->find("args")->as_array();
  quorlin::json::Array operands;
  for (std::size_t i = 0; i < args.size(); ++i) {
    quorlin::json::Value operand = sort_in_full(args[i], path + "/args/" + std::to_string(i), record);
    const quorlin::json::Value* inner_op = operand.get("op");
    if (op == "Add" && inner_op && inner_op->as_string() == "Add") {
      for (const quorlin::json::Value& spliced : operand.get("args")->as_array()) operands.push_back(spliced);
    } else {
      operands.push_back(operand);
    }
  }
  if (operands.size() != args.size()) record.association_changes.push_back(path);
  std::vector<std::uint64_t> order(operands.size());
  std::iota(order.begin(), order.end(), std::uint64_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::uint64_t a, std::uint64_t b) {
    return quorlin::json::to_compact(operands[a]) < quorlin::json::to_compact(operands[b]);
  });
  quorlin::json::Array sorted;
  for (std::uint64_t position : order) sorted.push_back(operands[position]);
  if (!std::is_sorted(order.begin(), order.end())) {
    std::vector<std::uint64_t> original(order.size());
    std::iota(original.begin(), original.end(), std::uint64_t{0});
    record.permutations.push_back({path, original, order});
  }
  return quorlin::json::Object{{"args", std::move(sorted)}, {"op", op}};
}

quorlin::json::Value random_sum_tree(std::mt19937_64& random, int depth) {
  if (depth == 0 || random() % 4 == 0) return static_cast<std::int64_t>(random() % 12);
  quorlin::json::Array operands(1 + random() % 5);
  for (quorlin::json::Value& operand : operands) operand = random_sum_tree(random, depth - 1);
  return quorlin::json::Object{{"args", std::move(operands)}, {"op", random() % 3 == 0 ? "Multiply" : "Add"}};
}

TEST(ResultBudget, MergedRunsAgreeWithSortingInFull) {
  quorlin::structural::StructuralFacts facts;
  facts.associative_operators = {"Add"};
  facts.commutative_operators = {"Add", "Multiply"};
  std::mt19937_64 random(11);
  for (int round = 0; round < 100; ++round) {
    quorlin::json::Value tree = random_sum_tree(random, 6);
    SortedInFull expected;
    quorlin::json::Value representative = sort_in_full(tree, "", expected);
    auto result = quorlin::structural::quotient_normalize(tree, facts);
    ASSERT_EQ(result.representative, representative) << quorlin::json::to_compact(tree);
    EXPECT_EQ(result.witness.association_changes, expected.association_changes) << quorlin::json::to_compact(tree);
    ASSERT_EQ(result.witness.operand_permutations.size(), expected.permutations.size());
    for (std::size_t i = 0; i < expected.permutations.size(); ++i) {
      EXPECT_EQ(result.witness.operand_permutations[i].path, expected.permutations[i].path);
      EXPECT_EQ(result.witness.operand_permutations[i].normalized_order, expected.permutations[i].normalized_order)
          << quorlin::json::to_compact(tree);
    }
  }
}

quorlin::function::MathematicalFunction function_of(std::string_view expression) {
  return quorlin::function::MathematicalFunction::from_expression(quorlin::json::parse(expression), {}, {},
                                                                  std::nullopt);
}

std::string failure_text(const std::function<void()>& call) {
  try {
    call();
  } catch (const quorlin::QuorlinError& error) {
    return error.display();
  }
  return "<no failure>";
}

TEST(ResultBudget, FunctionsRefuseToCopyAValueBeyondTheBudget) {
  const quorlin::json::Object x = quorlin::json::parse(R"({"x":)" + repeated(10000, "1") + "}").as_object();
  const auto copies_300 = function_of(repeated(300, kFreeVariableX));
  EXPECT_EQ(failure_text([&] { copies_300.evaluate_json(x); }), budget_refusal("evaluation"));
  EXPECT_EQ(failure_text([&] { copies_300.substitute(x); }), budget_refusal("substitution"));

  // Arithmetic builds values too: 150 sums of two 10,000-element copies.
  const auto sums = function_of(
      repeated(150, R"({"op":"Add","args":[)" + std::string(kFreeVariableX) + "," + std::string(kFreeVariableX) + "]}"));
  EXPECT_EQ(failure_text([&] { sums.evaluate_json(x); }), budget_refusal("evaluation"));

  // Below the budget the copies are made as before.
  const auto copies_20 = function_of(repeated(20, kFreeVariableX));
  EXPECT_EQ(quorlin::json::to_compact(copies_20.evaluate_json(x)), repeated(20, repeated(10000, "1")));
  EXPECT_EQ(quorlin::json::to_compact(copies_20.substitute(x).expression), repeated(20, repeated(10000, "1")));

  // The C interface reports an evaluation refused with its one status.
  QZ_Context* context = qz_context_create();
  std::string expression = repeated(300, kFreeVariableX);
  QZ_Function* function = qz_function_from_ir_json(context, expression.c_str(), nullptr);
  std::string bindings = R"({"x":)" + repeated(10000, "1") + "}";
  EXPECT_EQ(qz_function_evaluate_json(context, function, bindings.c_str()), nullptr);
  char* error = qz_context_last_error(context);
  EXPECT_STREQ(error, "QZ_STATUS_UNRESOLVED");
  qz_string_free(error);
  qz_function_free(function);
  qz_context_free(context);
}

// Charging many copies of one value at once: the product is compared with
// what is left, never computed where it would wrap around, and nothing is
// spent by a refused charge.
TEST(ResultBudget, RepeatedCopiesAreChargedAsOneProduct) {
  constexpr std::size_t kBudget = quorlin::json::kResultBudget;
  struct Charge {
    std::size_t spent_before;
    std::size_t units;
    std::size_t times;
    bool refused;
  };
  const Charge charges[] = {
      {0, kBudget, 1, false},
      {0, kBudget / 2, 2, false},
      {0, kBudget / 2 + 1, 2, true},
      {1, kBudget / 2, 2, true},
      {0, 0, SIZE_MAX, false},
      {0, SIZE_MAX, 0, false},
      {0, SIZE_MAX / 2 + 1, 2, true},  // the product wraps to 0
      {0, std::size_t{1} << 16, std::size_t{1} << 16, true},
      {kBudget, 1, 1, true},
  };
  for (const Charge& c : charges) {
    quorlin::json::ResultBudget budget("error composition");
    budget.spend(c.spent_before);
    const std::string text = failure_text([&] { budget.spend_repeated(c.units, c.times); });
    EXPECT_EQ(text, c.refused ? budget_refusal("error composition") : "<no failure>")
        << c.spent_before << " " << c.units << " x " << c.times;
    if (c.refused) {
      // What was left is still there to spend.
      EXPECT_EQ(failure_text([&] { budget.spend(kBudget - c.spent_before); }), "<no failure>") << c.units << " x " << c.times;
    }
  }
}

}  // namespace
