// The transformation blocks through LEGACY_TRANSFORMATIONS kernel requests:
// dispatch, pattern matching, templates, match listing, path replacement and
// the exact normalization rules, with their depth and budget refusals; and
// the tree searches the rule-application actions use.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "digest/digest.h"
#include "json/text.h"
#include "json/value.h"
#include "kernel_harness.h"
#include "renaming_cases.h"
#include "legacy_expression/transformation_selection.h"
#include "legacy_transformations/patterns.h"
#include "legacy_transformations/transformation_status.h"
#include "record_harness.h"

namespace {

using quorlin::testing::budget_refusal;
using quorlin::testing::expect_kernel;
using quorlin::testing::KernelCase;
using quorlin::testing::kernel_request;
using quorlin::testing::KernelOutcome;
using quorlin::testing::product_in_sum;
using quorlin::testing::refused;
using quorlin::testing::renaming_pairs;
using quorlin::testing::RenamingPair;
using quorlin::testing::unbound_in_sum;
using quorlin::testing::run_kernel;

namespace json = quorlin::json;

#define PV(name) R"({"op":"PatternVariable","name":")" name R"("})"
// Written as the library writes them, keys in ascending order.
#define FREE(name) R"({"name":")" name R"(","op":"FreeVariable"})"
#define BOUND(name) R"({"name":")" name R"(","op":"BoundVariable"})"
#define CONST(value) R"({"op":"Constant","value":)" value "}"

const std::string kBindingMissing = refused("TRANSFORMATION_PATTERN_BINDING_MISSING");
const std::string kResultTooDeep = refused("TRANSFORMATION_RESULT_TOO_DEEP");
const std::string kStepInvalid = refused("REPLACE_PATH_STEP_INVALID");
const std::string kPathTooDeep = refused("REPLACE_PATH_TOO_DEEP");
const std::string kExpressionInvalid = refused("APPLY_EXACT_EXPRESSION_INVALID");

void expect_transformation(const KernelCase& c) { expect_kernel("B", "LEGACY_TRANSFORMATIONS", c); }

// Nested arrays `levels` deep around `inner`.
std::string nested(std::size_t levels, const std::string& inner) {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

// The APPLY_EXACT answer for a document whose other members are `members`
// (an object's inside, or nothing) and whose outputs are written `outputs`:
// the identifier digests exactly that compact text.
// `before` and `after` are the members whose names sort before and after
// "outputs".
std::string document(const std::string& outputs, const std::string& before = "", const std::string& after = "") {
  const std::string id = "expression-" + quorlin::digest::sha256_hex(outputs).substr(0, 16);
  return R"({"expression_id":")" + id + "\"," + before + (before.empty() ? "" : ",") + R"("outputs":)" + outputs +
         (after.empty() ? "" : ",") + after + "}";
}

std::string apply_exact(const std::string& rule, const std::string& outputs) {
  return R"("action":"APPLY_EXACT","rule_id":")" + rule + R"(","expression":{"outputs":)" + outputs + "}";
}

TEST(LegacyTransformations, StatusWordsReadBackAsTheirValues) {
  using quorlin::testing::expect_enum_words;
  using namespace quorlin::legacy_transformations;
  expect_enum_words<TransformationStatus>({
      {TransformationStatus::ExactVerified, "EXACT_TRANSFORMATION_VERIFIED"},
      {TransformationStatus::ExactVerifiedUnderAssumptions, "EXACT_TRANSFORMATION_VERIFIED_UNDER_ASSUMPTIONS"},
      {TransformationStatus::ObligationRemaining, "TRANSFORMATION_OBLIGATION_REMAINING"},
      {TransformationStatus::ApproximationErrorNotYetProven, "APPROXIMATION_ERROR_NOT_YET_PROVEN"},
      {TransformationStatus::Applied, "TRANSFORMATION_APPLIED"},
      {TransformationStatus::NotAllowed, "TRANSFORMATION_NOT_ALLOWED"},
      {TransformationStatus::ConstraintFailed, "TRANSFORMATION_CONSTRAINT_FAILED"},
      {TransformationStatus::ApproximationRecognized, "APPROXIMATION_RECOGNIZED"},
  });
  expect_enum_words<ConvergenceStatus>({{ConvergenceStatus::OrderRecorded, "CONVERGENCE_ORDER_RECORDED"},
                                        {ConvergenceStatus::ProofNotYetEstablished,
                                         "CONVERGENCE_PROOF_NOT_YET_ESTABLISHED"}});
  expect_enum_words<AuthorizationStatus>({{AuthorizationStatus::Allowed, "RULE_ALLOWED"},
                                          {AuthorizationStatus::NotAllowed, "RULE_NOT_ALLOWED"}});
  using quorlin::legacy_expression::SelectionStatus;
  expect_enum_words<SelectionStatus>({
      {SelectionStatus::AllowedApproximationMatch, "ALLOWED_APPROXIMATION_MATCH"},
      {SelectionStatus::TieRequiresUser, "SELECTION_TIE_REQUIRES_USER"},
      {SelectionStatus::NoFeasibleTransformation, "NO_FEASIBLE_TRANSFORMATION"},
  });
}

TEST(LegacyTransformations, DispatchesTheServedActionsAndRefusesTheOthers) {
  const KernelCase cases[] = {
      {R"("action":"pattern_match")", "", refused("UNSUPPORTED_LEGACY_TRANSFORMATIONS_ACTION:pattern_match")},
      {"", "", refused("UNSUPPORTED_LEGACY_TRANSFORMATIONS_ACTION:")},
      {R"("action":["PATTERN_MATCH"])", "", refused("UNSUPPORTED_LEGACY_TRANSFORMATIONS_ACTION:")},
      {R"("action":"{}")", "", refused("UNSUPPORTED_LEGACY_TRANSFORMATIONS_ACTION:{}")},
      {R"("action":"APPLY_EXACT ")", "", refused("UNSUPPORTED_LEGACY_TRANSFORMATIONS_ACTION:APPLY_EXACT ")},
  };
  for (const KernelCase& c : cases) expect_transformation(c);
}

TEST(LegacyTransformations, PatternMatchKeepsBindingsMadeBeforeAMismatch) {
  const std::string add_xx = R"({"op":"Add","args":[)" PV("x") "," PV("x") "]}";
  const KernelCase cases[] = {
      // Neither member: null matches null.
      {R"("action":"PATTERN_MATCH")", R"({"bindings":{},"match":true})", ""},
      {R"("action":"PATTERN_MATCH","pattern":null,"value":null)", R"({"bindings":{},"match":true})", ""},
      {R"("action":"PATTERN_MATCH","pattern":null,"value":0)", R"({"bindings":{},"match":false})", ""},
      // A repeated variable: equal operands match; on a mismatch the first
      // binding stays.
      {R"("action":"PATTERN_MATCH","pattern":)" + add_xx + R"(,"value":{"op":"Add","args":[)" FREE("a") "," FREE("a") "]}",
       R"({"bindings":{"x":)" FREE("a") R"(},"match":true})", ""},
      {R"("action":"PATTERN_MATCH","pattern":)" + add_xx + R"(,"value":{"op":"Add","args":[)" FREE("a") "," FREE("b") "]}",
       R"({"bindings":{"x":)" FREE("a") R"(},"match":false})", ""},
      // 1 and 1.0 are different values.
      {R"("action":"PATTERN_MATCH","pattern":)" + add_xx + R"(,"value":{"op":"Add","args":[1,1.0]})",
       R"({"bindings":{"x":1},"match":false})", ""},
      {R"("action":"PATTERN_MATCH","pattern":1,"value":1.0)", R"({"bindings":{},"match":false})", ""},
      {R"("action":"PATTERN_MATCH","pattern":[-0.0],"value":[0.0])", R"({"bindings":{},"match":true})", ""},
      // Members the pattern does not name are ignored; {} matches any object.
      {R"("action":"PATTERN_MATCH","pattern":{"op":"Add"},"value":{"op":"Add","args":[1]})",
       R"({"bindings":{},"match":true})", ""},
      {R"("action":"PATTERN_MATCH","pattern":{"op":"Add"},"value":{"op":"Subtract","args":[1]})",
       R"({"bindings":{},"match":false})", ""},
      {R"("action":"PATTERN_MATCH","pattern":{},"value":{"k":[1]})", R"({"bindings":{},"match":true})", ""},
      {R"("action":"PATTERN_MATCH","pattern":{},"value":[])", R"({"bindings":{},"match":false})", ""},
      {R"("action":"PATTERN_MATCH","pattern":[1,2],"value":[1])", R"({"bindings":{},"match":false})", ""},
      {R"("action":"PATTERN_MATCH","pattern":{"a":1},"value":{"b":1})", R"({"bindings":{},"match":false})", ""},
      // A variable matches anything, null included; unnamed variables (no
      // name, a name that is no text) are all the variable "".
      {R"("action":"PATTERN_MATCH","pattern":)" PV("v") R"(,"value":null)", R"({"bindings":{"v":null},"match":true})",
       ""},
      {R"("action":"PATTERN_MATCH","pattern":[{"op":"PatternVariable"},{"op":"PatternVariable","name":3}],"value":[1,1])",
       R"({"bindings":{"":1},"match":true})", ""},
      {R"("action":"PATTERN_MATCH","pattern":[{"op":"PatternVariable"},{"op":"PatternVariable","name":3}],"value":[1,2])",
       R"({"bindings":{"":1},"match":false})", ""},
      // Members are matched in ascending name order, whatever the text's
      // order: "a" binds x, "b" must then equal it.
      {R"("action":"PATTERN_MATCH","pattern":{"b":)" PV("x") R"(,"a":)" PV("x") R"(},"value":{"b":2,"a":1})",
       R"({"bindings":{"x":1},"match":false})", ""},
      // Other members of a variable node do not constrain it.
      {R"("action":"PATTERN_MATCH","pattern":{"op":"PatternVariable","name":"y","required_op":"Add"},"value":7)",
       R"({"bindings":{"y":7},"match":true})", ""},
      // Two variables, each bound once.
      {R"("action":"PATTERN_MATCH","pattern":{"op":"Divide","args":[)" PV("n") "," PV("d") R"(]},)"
       R"("value":{"op":"Divide","args":["p",{"q":[1]}],"line":4})",
       R"({"bindings":{"d":{"q":[1]},"n":"p"},"match":true})", ""},
  };
  for (const KernelCase& c : cases) expect_transformation(c);
}

TEST(LegacyTransformations, TemplatesInstantiateAndFoldDivisionAndPowerOperands) {
  const KernelCase cases[] = {
      {R"("action":"TEMPLATE","bindings":{"a":1,"b":)" FREE("y") R"(},"value":{"op":"Divide","numerator":)" PV("a")
       R"(,"denominator":)" PV("b") "}",
       R"({"args":[1,)" FREE("y") R"(],"op":"Divide"})", ""},
      {R"("action":"TEMPLATE","bindings":{"a":1,"b":2},"value":{"op":"Power","exponent":)" PV("b") R"(,"base":)" PV("a")
       R"(,"unit":"m"})",
       R"({"args":[1,2],"op":"Power","unit":"m"})", ""},
      // "args" present, or one operand member missing: nothing is folded.
      {R"("action":"TEMPLATE","bindings":{"a":1,"b":2},"value":{"op":"Divide","numerator":)" PV("a")
       R"(,"denominator":)" PV("b") R"(,"args":[]})",
       R"({"args":[],"denominator":2,"numerator":1,"op":"Divide"})", ""},
      {R"("action":"TEMPLATE","bindings":{"a":1},"value":{"op":"Power","base":)" PV("a") "}",
       R"({"base":1,"op":"Power"})", ""},
      // Other operations keep their members; a Divide's members are not a
      // Power's.
      {R"("action":"TEMPLATE","value":{"op":"Subtract","numerator":1,"denominator":2})",
       R"({"denominator":2,"numerator":1,"op":"Subtract"})", ""},
      {R"("action":"TEMPLATE","value":{"op":"Divide","base":1,"exponent":2})",
       R"({"base":1,"exponent":2,"op":"Divide"})", ""},
      // The instantiated operation counts, and folding happens at any depth.
      {R"("action":"TEMPLATE","bindings":{"o":"Power"},"value":[{"op":)" PV("o") R"(,"base":{"op":"Divide",)"
       R"("numerator":3,"denominator":4},"exponent":5}])",
       R"([{"args":[{"args":[3,4],"op":"Divide"},5],"op":"Power"}])", ""},
      {R"("action":"TEMPLATE","bindings":{"o":{"op":"Power"}},"value":{"op":)" PV("o") R"(,"base":1,"exponent":2})",
       R"({"base":1,"exponent":2,"op":{"op":"Power"}})", ""},
      // Scalars and absent values are copied; bindings that are no object
      // bind nothing.
      {R"("action":"TEMPLATE","value":"x")", R"("x")", ""},
      {R"("action":"TEMPLATE")", "null", ""},
      {R"("action":"TEMPLATE","bindings":{"":5},"value":[{"op":"PatternVariable","name":false}])", "[5]", ""},
      {R"("action":"TEMPLATE","bindings":[{"a":1}],"value":)" PV("a"), "", kBindingMissing},
      {R"("action":"TEMPLATE","bindings":{"a":1},"value":[)" PV("a") "," PV("b") "]", "", kBindingMissing},
      {R"("action":"TEMPLATE","bindings":{"A":1},"value":{"x":)" PV("a") "}", "", kBindingMissing},
  };
  for (const KernelCase& c : cases) expect_transformation(c);
}

TEST(LegacyTransformations, FindMatchesListsEveryMatchInPreOrder) {
  const KernelCase cases[] = {
      {R"("action":"FIND_MATCHES","pattern":2,"value":{"args":[1,2],"op":"Add"})",
       R"([{"bindings":{},"path":["args",1]}])", ""},
      // A bare variable matches every value, the root first and the "op"
      // texts included.
      {R"("action":"FIND_MATCHES","pattern":)" PV("v") R"(,"value":{"op":"Neg","args":[1]})",
       R"([{"bindings":{"v":{"args":[1],"op":"Neg"}},"path":[]},{"bindings":{"v":[1]},"path":["args"]},)"
       R"({"bindings":{"v":1},"path":["args",0]},{"bindings":{"v":"Neg"},"path":["op"]}])",
       ""},
      // A node before its parts, earlier elements and smaller names first.
      {R"("action":"FIND_MATCHES","pattern":{"op":"Add","args":[)" PV("a") R"(,{"op":"PatternVariable"}]},)"
       R"("value":{"z":{"op":"Add","args":[3,4]},"op":"Add","args":[{"op":"Add","args":[1,2]},5]})",
       R"([{"bindings":{"":5,"a":{"args":[1,2],"op":"Add"}},"path":[]},{"bindings":{"":2,"a":1},"path":["args",0]},)"
       R"({"bindings":{"":4,"a":3},"path":["z"]}])",
       ""},
      {R"("action":"FIND_MATCHES","pattern":"Add","value":{"op":"Add","name":"Add"})",
       R"([{"bindings":{},"path":["name"]},{"bindings":{},"path":["op"]}])", ""},
      {R"("action":"FIND_MATCHES","pattern":1.0,"value":[1,[1]])", "[]", ""},
      {R"("action":"FIND_MATCHES")", R"([{"bindings":{},"path":[]}])", ""},
  };
  for (const KernelCase& c : cases) expect_transformation(c);
}

TEST(LegacyTransformations, ReplacePathBuildsMissingObjectsAndRefusesStepsItCannotFollow) {
  const std::string too_deep_path = [] {
    std::string path = "[";
    for (int i = 0; i < 100000; ++i) path += i ? ",\"a\"" : "\"a\"";
    return path + "]";
  }();
  const auto text_steps = [](std::size_t count) {
    std::string path = "[";
    for (std::size_t i = 0; i < count; ++i) path += i ? ",\"k\"" : "\"k\"";
    return path + "]";
  };
  const auto nested_objects = [](std::size_t count, const std::string& inner) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "{\"k\":";
    return text + inner + std::string(count, '}');
  };
  const KernelCase cases[] = {
      {R"("action":"REPLACE_PATH","value":{},"path":["a","b"],"replacement":[5])", R"({"a":{"b":[5]}})", ""},
      {R"("action":"REPLACE_PATH","path":["a"],"replacement":1)", R"({"a":1})", ""},
      {R"("action":"REPLACE_PATH","value":{"a":null,"c":2},"path":["a","b"],"replacement":1)",
       R"({"a":{"b":1},"c":2})", ""},
      {R"("action":"REPLACE_PATH","value":{"op":"Add","args":[1,{"x":[2,3]}]},"path":["args",1,"x",0],"replacement":"r")",
       R"({"args":[1,{"x":["r",3]}],"op":"Add"})", ""},
      {R"("action":"REPLACE_PATH","value":{"a":1},"path":["a"])", R"({"a":null})", ""},
      // The empty path, or a path that is no array, answers the replacement.
      {R"("action":"REPLACE_PATH","value":{"a":1},"path":[],"replacement":{"r":1})", R"({"r":1})", ""},
      {R"("action":"REPLACE_PATH","value":{"a":1},"path":"a","replacement":[2])", "[2]", ""},
      {R"("action":"REPLACE_PATH","value":{"a":1},"path":"a")", "null", ""},
      {R"("action":"REPLACE_PATH","value":{"a":1})", "null", ""},
      // Steps that cannot be followed.
      {R"("action":"REPLACE_PATH","value":[1,2],"path":[-1],"replacement":0)", "", kStepInvalid},
      {R"("action":"REPLACE_PATH","value":[1,2],"path":[1.5],"replacement":0)", "", kStepInvalid},
      {R"("action":"REPLACE_PATH","value":[1,2],"path":[1.0],"replacement":0)", "", kStepInvalid},
      {R"("action":"REPLACE_PATH","value":{"true":1},"path":[true],"replacement":0)", "", kStepInvalid},
      {R"("action":"REPLACE_PATH","value":{"a":1},"path":[null],"replacement":0)", "", kStepInvalid},
      {R"("action":"REPLACE_PATH","value":[1,2],"path":[2],"replacement":0)", "", kStepInvalid},
      {R"("action":"REPLACE_PATH","value":{"a":1},"path":["a","b"],"replacement":0)", "", kStepInvalid},
      {R"("action":"REPLACE_PATH","value":[{"a":1}],"path":["0"],"replacement":0)", "", kStepInvalid},
      {R"("action":"REPLACE_PATH","value":{"0":1},"path":[0],"replacement":0)", "", kStepInvalid},
      {R"("action":"REPLACE_PATH","path":[0],"replacement":0)", "", kStepInvalid},
      {R"("action":"REPLACE_PATH","value":{},"path":["new",0],"replacement":0)", "", kStepInvalid},
      // Depth: the replacement sits inside one container per step. From {},
      // 126 steps with a scalar answer and 127 do not; a replacement two
      // levels deep leaves room for 124.
      {R"("action":"REPLACE_PATH","value":{},"path":)" + text_steps(126) + R"(,"replacement":0)",
       nested_objects(126, "0"), ""},
      {R"("action":"REPLACE_PATH","value":{},"path":)" + text_steps(127) + R"(,"replacement":0)", "", kPathTooDeep},
      {R"("action":"REPLACE_PATH","value":{},"path":)" + text_steps(124) + R"(,"replacement":[[]])",
       nested_objects(124, "[[]]"), ""},
      {R"("action":"REPLACE_PATH","value":{},"path":)" + text_steps(125) + R"(,"replacement":[[]])", "", kPathTooDeep},
      {R"("action":"REPLACE_PATH","value":{},"path":)" + too_deep_path + R"(,"replacement":0)", "", kPathTooDeep},
      // Steps are checked in order: a bad step before the depth runs out.
      {R"("action":"REPLACE_PATH","value":{},"path":[0,)" + text_steps(200).substr(1) + R"(,"replacement":0)", "",
       kStepInvalid},
  };
  for (const KernelCase& c : cases) expect_transformation(c);
}

// Every path FIND_MATCHES reports leads REPLACE_PATH to the value bound
// there: putting the bound value back gives the value unchanged.
TEST(LegacyTransformations, FoundPathsLeadReplacePathToTheMatchedParts) {
  std::mt19937 random(38);
  const auto random_value = [&](auto&& self, int depth) -> std::string {
    const int kind = static_cast<int>(random() % (depth > 3 ? 3 : 6));
    if (kind == 0) return std::to_string(random() % 3);
    if (kind == 1) return "\"t" + std::to_string(random() % 2) + "\"";
    if (kind == 2) return "null";
    std::string text = kind == 3 ? "[" : "{";
    const int count = static_cast<int>(random() % 4);
    for (int i = 0; i < count; ++i) {
      if (i) text += ",";
      if (kind != 3) text += "\"m" + std::to_string(i) + "\":";
      text += self(self, depth + 1);
    }
    return text + (kind == 3 ? "]" : "}");
  };
  for (int round = 0; round < 10; ++round) {
    const std::string value = json::to_compact(json::parse(random_value(random_value, 0)));
    const KernelOutcome found =
        run_kernel(kernel_request("B", "LEGACY_TRANSFORMATIONS",
                                  R"("action":"FIND_MATCHES","pattern":)" PV("v") R"(,"value":)" + value)
                       .c_str());
    ASSERT_EQ(found.error, "") << value;
    const json::Value records = json::parse(found.response).get("result")->as_array();
    ASSERT_FALSE(records.as_array().empty()) << value;
    for (const json::Value& record : records.as_array()) {
      const std::string members = R"("action":"REPLACE_PATH","value":)" + value + R"(,"path":)" +
                                  json::to_compact(*record.get("path")) + R"(,"replacement":)" +
                                  json::to_compact(*record.get("bindings")->get("v"));
      const KernelOutcome replaced = run_kernel(kernel_request("B", "LEGACY_TRANSFORMATIONS", members).c_str());
      EXPECT_EQ(json::to_compact(*json::parse(replaced.response).get("result")), value) << members;
    }
  }
}

TEST(LegacyTransformations, ApplyExactStripsProvenanceAndRecomputesTheIdentifier) {
  const std::string spanned =
      R"({"op":"Add","source_spans":[{"line":1}],"args":[{"op":"Constant","value":0,"original_index":3},)"
      R"({"name":"x","op":"FreeVariable","source_node_ids":["n"],"unit":"m"}]})";
  const std::string stripped = R"({"args":[{"op":"Constant","value":0},{"name":"x","op":"FreeVariable","unit":"m"}],"op":"Add"})";
  const KernelCase cases[] = {
      // No expression, or null: the identifier of null.
      {R"("action":"APPLY_EXACT")", R"({"expression_id":"expression-74234e98afe7498f","outputs":null})", ""},
      {R"("action":"APPLY_EXACT","expression":null,"rule_id":"alpha_rename")",
       R"({"expression_id":"expression-74234e98afe7498f","outputs":null})", ""},
      {R"("action":"APPLY_EXACT","expression":{})", document("null"), ""},
      {R"("action":"APPLY_EXACT","expression":"x")", "", kExpressionInvalid},
      {R"("action":"APPLY_EXACT","expression":[{"outputs":1}])", "", kExpressionInvalid},
      {R"("action":"APPLY_EXACT","expression":0)", "", kExpressionInvalid},
      // Any other rule, or none: provenance members go at every depth; the
      // document's own members, provenance included, stay, and a stale
      // identifier is replaced.
      {R"("action":"APPLY_EXACT","rule_id":"unknown","expression":{"outputs":)" + spanned +
           R"(,"source_spans":1,"expression_id":"old","name":"e"})",
       document(stripped, R"("name":"e")", R"("source_spans":1)"), ""},
      {R"("action":"APPLY_EXACT","rule_id":7,"expression":{"outputs":[)" + spanned + "]}",
       document("[" + stripped + "]"), ""},
      // Key order in the request does not change the identifier.
      {R"("action":"APPLY_EXACT","expression":{"outputs":{"b":[1.5,"s"],"a":{"d":null,"c":true}}})",
       document(R"({"a":{"c":true,"d":null},"b":[1.5,"s"]})"), ""},
      {R"("action":"APPLY_EXACT","expression":{"outputs":{"a":{"c":true,"d":null},"b":[1.5,"s"]}})",
       document(R"({"a":{"c":true,"d":null},"b":[1.5,"s"]})"), ""},
  };
  for (const KernelCase& c : cases) expect_transformation(c);
}

TEST(LegacyTransformations, AlphaRenameNamesBindersByDepthAndRenamesByScope) {
  const std::string sum_i = R"({"op":"FiniteSum","bound_index":"i","body":)" BOUND("i") "}";
  const std::string sum_j = R"({"op":"FiniteSum","bound_index":"j","body":)" BOUND("j") "}";
  const KernelCase cases[] = {
      // Siblings share a depth; a free variable of the same name stays.
      {apply_exact("alpha_rename", R"({"op":"Add","args":[)" + sum_i + "," + sum_j + "," FREE("i") "]}"),
       document(R"({"args":[{"body":)" BOUND("_i0") R"(,"bound_index":"_i0","op":"FiniteSum"},)"
                R"({"body":)" BOUND("_i0") R"(,"bound_index":"_i0","op":"FiniteSum"},)" FREE("i") R"(],"op":"Add"})"),
       ""},
      // Nested binders count down; the index domain lies outside the
      // binder's scope, so an i there is bound by nothing and keeps its name.
      {apply_exact("alpha_rename", R"({"op":"FiniteSum","bound_index":"i","index_domain":{"upper":)" BOUND("i")
                                   R"(},"body":{"op":"Multiply","args":[)" BOUND("i") "," + sum_j + "]}}"),
       document(R"({"body":{"args":[)" BOUND("_i0") R"(,{"body":)" BOUND("_i1")
                R"(,"bound_index":"_i1","op":"FiniteSum"}],"op":"Multiply"},"bound_index":"_i0",)"
                R"("index_domain":{"upper":)" BOUND("i") R"(},"op":"FiniteSum"})"),
       ""},
      // Shadowing: the inner i is the inner binder's.
      {apply_exact("alpha_rename", R"({"op":"FiniteSum","bound_index":"i","body":{"op":"FiniteSum","bound_index":"i",)"
                                   R"("body":)" BOUND("i") "}}"),
       document(R"({"body":{"body":)" BOUND("_i1")
                R"(,"bound_index":"_i1","op":"FiniteSum"},"bound_index":"_i0","op":"FiniteSum"})"),
       ""},
      // An inner binder named like the outer one's new name does not take
      // the outer references.
      {apply_exact("alpha_rename", R"({"op":"FiniteSum","bound_index":"k","body":{"op":"FiniteSum","bound_index":"_i0",)"
                                   R"("body":{"op":"Multiply","args":[)" BOUND("k") "," BOUND("_i0") "]}}}"),
       document(R"({"body":{"body":{"args":[)" BOUND("_i0") "," BOUND("_i1")
                R"(],"op":"Multiply"},"bound_index":"_i1","op":"FiniteSum"},"bound_index":"_i0","op":"FiniteSum"})"),
       ""},
      // The five binders; a binder without a text index is not renamed and
      // does not count.
      {apply_exact("alpha_rename",
                   R"([{"op":"Map","bound_index":"a","body":)" BOUND("a") R"(},{"op":"Scan","bound_index":"a"},)"
                   R"({"op":"FoldLeft","bound_index":"a"},{"op":"TransformReduce","bound_index":"a"},)"
                   R"({"op":"FiniteSum","bound_index":1,"body":{"op":"FiniteSum","bound_index":"b"}}])"),
       document(R"([{"body":)" BOUND("_i0") R"(,"bound_index":"_i0","op":"Map"},{"bound_index":"_i0","op":"Scan"},)"
                R"({"bound_index":"_i0","op":"FoldLeft"},{"bound_index":"_i0","op":"TransformReduce"},)"
                R"({"body":{"bound_index":"_i0","op":"FiniteSum"},"bound_index":1,"op":"FiniteSum"}])"),
       ""},
      // A FiniteProduct is left alone, and binds its own index: the outer
      // binder does not take its references.
      {apply_exact("alpha_rename", R"({"op":"FiniteProduct","bound_index":"i","body":)" BOUND("i") "}"),
       document(R"({"body":)" BOUND("i") R"(,"bound_index":"i","op":"FiniteProduct"})"), ""},
      {apply_exact("alpha_rename", R"({"op":"FiniteSum","bound_index":"i","body":{"op":"Multiply","args":[)" BOUND("i")
                                   R"(,{"op":"FiniteProduct","bound_index":"i","body":)" BOUND("i") "}]}}"),
       document(R"({"body":{"args":[)" BOUND("_i0") R"(,{"body":)" BOUND("i")
                R"(,"bound_index":"i","op":"FiniteProduct"}],"op":"Multiply"},"bound_index":"_i0","op":"FiniteSum"})"),
       ""},
      // Integral and Derivative bind their "variable" or "bound_variable";
      // a binder nested inside them is numbered as if they were absent.
      {apply_exact("alpha_rename", R"({"op":"FiniteSum","bound_index":"x","body":[{"op":"Integral","variable":"x",)"
                                   R"("integrand":)" BOUND("x") R"(},{"op":"Derivative","bound_variable":"x",)"
                                   R"("body":)" + sum_j + R"(},{"op":"Lambda","variable":"y","body":)" BOUND("x") "}]}"),
       document(R"({"body":[{"integrand":)" BOUND("x") R"(,"op":"Integral","variable":"x"},)"
                R"({"body":{"body":)" BOUND("_i1") R"(,"bound_index":"_i1","op":"FiniteSum"},"bound_variable":"x",)"
                R"("op":"Derivative"},{"body":)" BOUND("_i0") R"(,"op":"Lambda","variable":"y"}],)"
                R"("bound_index":"_i0","op":"FiniteSum"})"),
       ""},
  };
  for (const KernelCase& c : cases) expect_transformation(c);
}

// A name the rule keeps (bound by a node it does not rename, or by nothing)
// that begins with "_" is written with one more "_", so it never meets a
// renamed "_i{d}" nor another kept name.
TEST(LegacyTransformations, AlphaRenameKeepsKeptNamesApartFromRenamedOnes) {
  auto product_in_sum_form = [](const std::string& reference) {
    return R"({"body":{"body":{"args":[{"name":")" + reference + R"(","op":"BoundVariable"},)" BOUND("__i0")
           R"(],"op":"Multiply"},"bound_index":"__i0","op":"FiniteProduct"},"bound_index":"_i0","op":"FiniteSum"})";
  };
  const KernelCase cases[] = {
      {apply_exact("alpha_rename", product_in_sum("k", "k")), document(product_in_sum_form("_i0")), ""},
      {apply_exact("alpha_rename", product_in_sum("k", "_i0")), document(product_in_sum_form("__i0")), ""},
      {apply_exact("alpha_rename", unbound_in_sum("k", "k", "_i0")),
       document(R"({"body":{"args":[)" BOUND("_i0") "," BOUND("__i0") R"(],"op":"Multiply"},)"
                R"("bound_index":"_i0","op":"FiniteSum"})"),
       ""},
      // One more "_" each: "__i0" stays apart from "_i0"; names without a
      // leading "_", and free variables, are left alone.
      {apply_exact("alpha_rename", R"([)" BOUND("__i0") "," BOUND("_") "," BOUND("x_") "," FREE("_i0") "]"),
       document(R"([)" BOUND("___i0") "," BOUND("__") "," BOUND("x_") "," FREE("_i0") "]"), ""},
      // Every kept binding member, with the references it binds.
      {apply_exact("alpha_rename",
                   R"([{"op":"InfiniteSeries","bound_index":"_n","body":)" BOUND("_n") R"(},)"
                   R"({"op":"Integral","variable":"_t","integrand":)" BOUND("_t") R"(},)"
                   R"({"op":"Limit","bound_variable":"_h","body":)" BOUND("_h") R"(},)"
                   R"({"op":"Lambda","variable":"_a","bound_variable":"b","body":[)" BOUND("_a") "," BOUND("b") "]}]"),
       document(R"([{"body":)" BOUND("__n") R"(,"bound_index":"__n","op":"InfiniteSeries"},)"
                R"({"integrand":)" BOUND("__t") R"(,"op":"Integral","variable":"__t"},)"
                R"({"body":)" BOUND("__h") R"(,"bound_variable":"__h","op":"Limit"},)"
                R"({"body":[)" BOUND("__a") "," BOUND("b")
                R"(],"bound_variable":"b","op":"Lambda","variable":"__a"}])"),
       ""},
      // Other rules leave names alone.
      {apply_exact("neutral_element_elimination", BOUND("_i0")), document(BOUND("_i0")), ""},
  };
  for (const KernelCase& c : cases) expect_transformation(c);

  // Pairs of expressions: alpha-equivalent ones get one identifier,
  // different ones two.
  auto identifier = [](const std::string& outputs) {
    const KernelOutcome outcome =
        run_kernel(kernel_request("B", "LEGACY_TRANSFORMATIONS", apply_exact("alpha_rename", outputs)).c_str());
    EXPECT_EQ(outcome.error, "") << outputs;
    const json::Value response = json::parse(outcome.response);
    const json::Value* id = response.get("result") ? response.get("result")->get("expression_id") : nullptr;
    return id && id->is_string() ? std::string(id->as_string().view()) : std::string();
  };
  for (const RenamingPair& pair : renaming_pairs()) {
    const std::string left = identifier(pair.left);
    ASSERT_FALSE(left.empty()) << pair.left;
    EXPECT_EQ(left == identifier(pair.right), pair.equivalent) << pair.left << "\n" << pair.right;
  }
}

// A binder's bounds, its index domain, a limit's target and a reduction's
// initial value are read in the scope around the binder: a reference there
// names an enclosing binder's variable, never the binder's own.
TEST(LegacyTransformations, AlphaRenameReadsBoundsAndInitialValuesInTheEnclosingScope) {
  auto range = [](const std::string& lower, const std::string& upper) {
    return R"({"lower":)" + lower + R"(,"upper_exclusive":)" + upper + "}";
  };
  const KernelCase cases[] = {
      // Σ_{k<3} Σ_{k<k} 1 has the value 3: the inner bound is the outer k.
      {apply_exact("alpha_rename", R"({"op":"FiniteSum","bound_index":"k","index_domain":)" + range(CONST("0"), CONST("3")) +
                                       R"(,"body":{"op":"FiniteSum","bound_index":"k","index_domain":)" +
                                       range(CONST("0"), BOUND("k")) + R"(,"body":)" CONST("1") "}}"),
       document(R"({"body":{"body":)" CONST("1") R"(,"bound_index":"_i1","index_domain":)" +
                range(CONST("0"), BOUND("_i0")) + R"(,"op":"FiniteSum"},"bound_index":"_i0","index_domain":)" +
                range(CONST("0"), CONST("3")) + R"(,"op":"FiniteSum"})"),
       ""},
      // A reduction's initial value is the outer k's, its transform its own.
      {apply_exact("alpha_rename",
                   R"({"op":"FiniteSum","bound_index":"k","body":{"op":"TransformReduce","bound_index":"k",)"
                   R"("reduction":"Add","initial_value":)" BOUND("k") R"(,"transform":)" BOUND("k") "}}"),
       document(R"({"body":{"bound_index":"_i1","initial_value":)" BOUND("_i0")
                R"(,"op":"TransformReduce","reduction":"Add","transform":)" BOUND("_i1")
                R"(},"bound_index":"_i0","op":"FiniteSum"})"),
       ""},
      // So is a fold's initializer, though the rule keeps the fold's index.
      {apply_exact("alpha_rename",
                   R"({"op":"FiniteSum","bound_index":"k","body":{"op":"Fold","bound_index":"k","operation":"Add",)"
                   R"("initializer":)" BOUND("k") R"(,"body":)" BOUND("k") "}}"),
       document(R"({"body":{"body":)" BOUND("k") R"(,"bound_index":"k","initializer":)" BOUND("_i0")
                R"(,"op":"Fold","operation":"Add"},"bound_index":"_i0","op":"FiniteSum"})"),
       ""},
      // Nodes the rule does not rename read their bounds and target outside
      // their scope too.
      {apply_exact("alpha_rename", R"({"op":"FiniteSum","bound_index":"x","body":[{"op":"Integral","variable":"x",)"
                                   R"("lower":)" BOUND("x") R"(,"upper":)" BOUND("x") R"(,"integrand":)" BOUND("x")
                                   R"(},{"op":"Limit","bound_variable":"x","target":)" BOUND("x") R"(,"body":)" BOUND("x")
                                   R"(}]})"),
       document(R"({"body":[{"integrand":)" BOUND("x") R"(,"lower":)" BOUND("_i0") R"(,"op":"Integral","upper":)" BOUND("_i0")
                R"(,"variable":"x"},{"body":)" BOUND("x") R"(,"bound_variable":"x","op":"Limit","target":)" BOUND("_i0")
                R"(}],"bound_index":"_i0","op":"FiniteSum"})"),
       ""},
      // A binder's own name in its bounds with nothing around it is bound
      // by nothing: kept, with one more "_" when it begins with one. A
      // binder inside an index domain is still numbered one deeper.
      {apply_exact("alpha_rename", R"({"op":"FiniteSum","bound_index":"_k","index_domain":)" +
                                       range(BOUND("_k"), R"({"op":"FiniteSum","bound_index":"j","body":)" BOUND("j") "}") +
                                       R"(,"body":)" BOUND("_k") "}"),
       document(R"({"body":)" BOUND("_i0") R"(,"bound_index":"_i0","index_domain":)" +
                range(BOUND("__k"), R"({"body":)" BOUND("_i1") R"(,"bound_index":"_i1","op":"FiniteSum"})") +
                R"(,"op":"FiniteSum"})"),
       ""},
  };
  for (const KernelCase& c : cases) expect_transformation(c);
}

// Random nested binders (sums, reductions with and without an initial value,
// products the rule keeps) whose bounds, initial values and bodies refer to
// any of a few names; every value is taken modulo a prime.
class BinderExpressions {
 public:
  explicit BinderExpressions(unsigned seed) : random_(seed) {}

  json::Value expression(int depth) {
    switch (depth <= 0 ? pick(3) : pick(9)) {
      case 0: return json::Object{{"op", "Constant"}, {"value", json::Value(static_cast<std::int64_t>(pick(4)))}};
      case 1: return json::Object{{"op", "FreeVariable"}, {"name", pick(2) ? "x" : "y"}};
      case 2: return json::Object{{"op", "BoundVariable"}, {"name", kNames[pick(4)]}};
      case 3:
      case 4: {
        json::Array args;
        for (int i = 1 + pick(3); i > 0; --i) args.push_back(expression(depth - 1));
        return json::Object{{"op", pick(2) ? "Add" : "Multiply"}, {"args", std::move(args)}};
      }
      case 5:
      case 6: return binder("FiniteSum", "body", depth);
      case 7: {
        json::Value node = binder("TransformReduce", "transform", depth);
        node.as_object().insert_or_assign("reduction", pick(2) ? "Add" : "Multiply");
        if (pick(2)) node.as_object().insert_or_assign("initial_value", expression(depth - 1));
        return node;
      }
      default: return binder("FiniteProduct", "body", depth);
    }
  }

 private:
  static constexpr const char* kNames[] = {"k", "j", "_i0", "_i1"};

  int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

  json::Value binder(const char* op, const char* body, int depth) {
    return json::Object{{"op", op},
                        {"bound_index", kNames[pick(4)]},
                        {"index_domain", json::Object{{"lower", expression(depth - 2)},
                                                      {"upper_exclusive", expression(depth - 1)}}},
                        {body, expression(depth - 1)}};
  }

  std::mt19937 random_;
};

// The value of such an expression at a point, scope by scope: a binder's
// index runs from its lower bound modulo 3 up to (not including) its upper
// bound modulo 5, both read in the scope around it, as is a reduction's
// initial value; a "BoundVariable" bound by no binder takes the point's
// value of its name. `unescape` reads such a name with one leading "_" less
// (the rule writes a kept name beginning with "_" with one more).
class BinderEvaluator {
 public:
  static constexpr std::uint64_t kPrime = 1000003;

  BinderEvaluator(std::map<std::string, std::uint64_t> point, bool unescape)
      : point_(std::move(point)), unescape_(unescape) {}

  std::uint64_t value(const json::Value& node) {
    const json::Object& object = node.as_object();
    const std::string op(object.find_string("op")->view());
    if (op == "Constant") return object.find("value")->as_number().as_unsigned();
    if (op == "FreeVariable") return point_.at(std::string(object.find_string("name")->view()));
    if (op == "BoundVariable") return reference(std::string(object.find_string("name")->view()));
    if (op == "Add" || op == "Multiply") {
      std::uint64_t result = op == "Add" ? 0 : 1;
      for (const json::Value& arg : object.find("args")->as_array()) {
        result = op == "Add" ? (result + value(arg)) % kPrime : result * value(arg) % kPrime;
      }
      return result;
    }
    const bool adds = op == "FiniteSum" || (op == "TransformReduce" && *object.find_string("reduction") == "Add");
    const json::Value* initial = object.find("initial_value");
    std::uint64_t result = initial ? value(*initial) : (adds ? 0 : 1);
    const json::Value& domain = *object.find("index_domain");
    const std::uint64_t lower = value(*domain.get("lower")) % 3;
    const std::uint64_t upper = value(*domain.get("upper_exclusive")) % 5;
    const json::Value& body = *object.find(op == "TransformReduce" ? "transform" : "body");
    std::vector<std::uint64_t>& scope = scopes_[std::string(object.find_string("bound_index")->view())];
    for (std::uint64_t index = lower; index < upper; ++index) {
      scope.push_back(index);
      const std::uint64_t term = value(body);
      scope.pop_back();
      result = adds ? (result + term) % kPrime : result * term % kPrime;
    }
    return result;
  }

 private:
  std::uint64_t reference(const std::string& name) {
    auto scope = scopes_.find(name);
    if (scope != scopes_.end() && !scope->second.empty()) return scope->second.back();
    const std::string spelled = unescape_ && !name.empty() && name[0] == '_' ? name.substr(1) : name;
    return point_.at(spelled);
  }

  std::map<std::string, std::uint64_t> point_;
  bool unescape_;
  std::map<std::string, std::vector<std::uint64_t>> scopes_;
};

// Renaming binders changes no value: over random nested binders, the renamed
// expression and the original agree at random points.
TEST(LegacyTransformationsLaws, AlphaRenameKeepsTheValueOfNestedBinders) {
  BinderExpressions generator(6301);
  std::mt19937 random(63);
  std::uniform_int_distribution<std::uint64_t> coordinate(0, BinderEvaluator::kPrime - 1);
  int bounded_by_references = 0;
  for (int round = 0; round < 300; ++round) {
    const json::Value original = generator.expression(5);
    const std::string text = json::to_compact(original);
    const KernelOutcome outcome =
        run_kernel(kernel_request("B", "LEGACY_TRANSFORMATIONS", apply_exact("alpha_rename", text)).c_str());
    ASSERT_EQ(outcome.error, "") << text;
    const json::Value renamed = *json::parse(outcome.response).get("result")->get("outputs");
    if (text.find(R"("upper_exclusive":{"name")") != std::string::npos) ++bounded_by_references;
    for (int trial = 0; trial < 3; ++trial) {
      std::map<std::string, std::uint64_t> point;
      for (const char* name : {"x", "y", "k", "j", "_i0", "_i1", "i0", "i1"}) point[name] = coordinate(random);
      EXPECT_EQ(BinderEvaluator(point, false).value(original), BinderEvaluator(point, true).value(renamed))
          << text << "\n" << json::to_compact(renamed);
    }
  }
  // The bounds the mend is about are exercised, not only constant ones.
  EXPECT_GT(bounded_by_references, 30);
}

TEST(LegacyTransformations, ExactRulesRemoveNeutralsFormFiniteSumsAndOrderOperands) {
  const std::string x = FREE("x");
  const std::string y = FREE("y");
  const std::string reduce = R"({"op":"TransformReduce","reduction":"Add","bound_index":"i","index_domain":[0,3],)"
                             R"("transform":)" BOUND("i");
  const std::string sum = R"({"body":)" BOUND("i") R"(,"bound_index":"i","index_domain":[0,3],"op":"FiniteSum",)"
                          R"("reduction_order":"left_to_right"})";
  const KernelCase cases[] = {
      {apply_exact("neutral_element_elimination", R"({"op":"Add","args":[)" + x + "," CONST("0") "]}"), document(x), ""},
      {apply_exact("neutral_element_elimination", R"({"op":"Add","args":[)" CONST("0") "," CONST("-0.0") "]}"),
       document(R"({"args":[],"op":"Add"})"), ""},
      {apply_exact("neutral_element_elimination", R"({"op":"Add","args":[)" + x + "]}"), document(x), ""},
      {apply_exact("neutral_element_elimination", R"({"op":"Add","unit":"m"})"),
       document(R"({"args":[],"op":"Add","unit":"m"})"), ""},
      {apply_exact("neutral_element_elimination",
                   R"({"op":"Multiply","args":[)" + x + "," CONST("1") "," + y + "," CONST("1.0") "]}"),
       document(R"({"args":[)" + x + "," + y + R"(],"op":"Multiply"})"), ""},
      // 1 in a sum, 0 in a product, the text "0" and a bare 0 are no
      // neutral constants; a unit makes a constant no neutral constant, a
      // provenance member (dropped first) does not.
      {apply_exact("neutral_element_elimination",
                   R"({"op":"Add","args":[)" + x + "," CONST("1") "," CONST("\"0\"") R"(,0,{"op":"Multiply","args":[)" +
                       y + "," CONST("0") "]}]}"),
       document(R"({"args":[)" + x + "," CONST("1") "," CONST("\"0\"") R"(,0,{"args":[)" + y + "," CONST("0") +
                R"(],"op":"Multiply"}],"op":"Add"})"),
       ""},
      {apply_exact("neutral_element_elimination",
                   R"({"op":"Add","args":[{"op":"Constant","value":0,"unit":"m"},{"op":"Constant","value":0,)"
                   R"("source_spans":[1]},)" + x + "]}"),
       document(R"({"args":[{"op":"Constant","unit":"m","value":0},)" + x + R"(],"op":"Add"})"), ""},
      // Children first, in one pass: the inner sum collapses to 0 and is
      // then removed from the outer one.
      {apply_exact("neutral_element_elimination", R"({"op":"Multiply","args":[{"op":"Add","args":[)" CONST("1.0")
                                                  "," CONST("0") R"(]},{"op":"Add","args":[)" + y + "," CONST("0") "]}]}"),
       document(y), ""},
      // Finite sums: a zero initial value gives the bare sum, anything else
      // an Add with the initial value first.
      {apply_exact("finite_sum_normalization", reduce + R"(,"initial_value":)" CONST("0") "}"), document(sum), ""},
      {apply_exact("finite_sum_normalization", reduce + R"(,"initial_value":)" CONST("0.0") R"(,"extra":1})"),
       document(sum), ""},
      {apply_exact("finite_sum_normalization", reduce + R"(,"initial_value":)" CONST("5") "}"),
       document(R"({"args":[)" CONST("5") "," + sum + R"(],"op":"Add"})"), ""},
      {apply_exact("finite_sum_normalization", reduce + "}"), document(R"({"args":[null,)" + sum + R"(],"op":"Add"})"),
       ""},
      {apply_exact("finite_sum_normalization",
                   R"({"op":"TransformReduce","reduction":"Add","reduction_order":null,"initial_value":0})"),
       document(R"({"args":[0,{"body":null,"bound_index":null,"index_domain":null,"op":"FiniteSum",)"
                R"("reduction_order":null}],"op":"Add"})"),
       ""},
      // A product reduction stays, its parts normalized.
      {apply_exact("finite_sum_normalization",
                   R"({"op":"TransformReduce","reduction":"Multiply","transform":)" + reduce + R"(,"initial_value":)" CONST(
                       "0") R"(,"source_spans":[]}})"),
       document(R"({"op":"TransformReduce","reduction":"Multiply","transform":)" + sum + "}"), ""},
      // Operands sorted by compact text; a Subtract keeps its order.
      {apply_exact("simple_commutative_normalization",
                   R"({"op":"Subtract","args":[{"op":"Add","args":[)" + y + "," + x +
                       R"(]},{"op":"Multiply","args":[2,1,[0],"a",null]}]})"),
       document(R"({"args":[{"args":[)" + x + "," + y + R"(],"op":"Add"},{"args":["a",1,2,[0],null],"op":"Multiply"}],)"
                R"("op":"Subtract"})"),
       ""},
      // Provenance goes before the operands are compared.
      {apply_exact("simple_commutative_normalization",
                   R"({"op":"Add","args":[{"original_index":0,"p":2},{"p":1}]})"),
       document(R"({"args":[{"p":1},{"p":2}],"op":"Add"})"), ""},
  };
  for (const KernelCase& c : cases) expect_transformation(c);
}

// Nested TransformReduce nodes with a non-zero initial value, `count` deep.
std::string nested_reductions(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += R"({"op":"TransformReduce","reduction":"Add","initial_value":5,"transform":)";
  return text + "1" + std::string(count, '}');
}

TEST(LegacyTransformations, AnswersThatWouldNestTooDeepAreRefused) {
  const KernelCase cases[] = {
      // TEMPLATE: a bound value 125 deep fits in one array, not in two; a
      // folded Divide puts its operands one level deeper.
      {R"("action":"TEMPLATE","bindings":{"x":)" + nested(125, "") + R"(},"value":[)" PV("x") "]",
       nested(126, ""), ""},
      {R"("action":"TEMPLATE","bindings":{"x":)" + nested(125, "") + R"(},"value":[[)" PV("x") "]]", "", kResultTooDeep},
      {R"("action":"TEMPLATE","bindings":{"x":)" + nested(125, "") + R"(},"value":{"op":"Divide","numerator":)" PV("x")
       "}",
       R"({"numerator":)" + nested(125, "") + R"(,"op":"Divide"})", ""},
      {R"("action":"TEMPLATE","bindings":{"x":)" + nested(125, "") + R"(},"value":{"op":"Divide","numerator":)" PV("x")
       R"(,"denominator":1})",
       "", kResultTooDeep},
      // An unbound variable is reported before the depth.
      {R"("action":"TEMPLATE","bindings":{"x":)" + nested(125, "") + R"(},"value":[[)" PV("x") "," PV("y") "]]", "",
       kBindingMissing},
      // PATTERN_MATCH and FIND_MATCHES put bound values two and three levels
      // down.
      {R"("action":"PATTERN_MATCH","pattern":)" PV("v") R"(,"value":)" + nested(124, ""),
       R"({"bindings":{"v":)" + nested(124, "") + R"(},"match":true})", ""},
      {R"("action":"PATTERN_MATCH","pattern":)" PV("v") R"(,"value":)" + nested(125, ""), "", kResultTooDeep},
      {R"("action":"PATTERN_MATCH","pattern":[)" PV("v") R"(],"value":)" + nested(126, ""), "", kResultTooDeep},
      {R"("action":"FIND_MATCHES","pattern":)" PV("v") R"(,"value":)" + nested(124, ""), "", kResultTooDeep},
      {R"("action":"FIND_MATCHES","pattern":[[]],"value":)" + nested(126, ""),
       R"([{"bindings":{},"path":)" + [] {
         std::string path = "[";
         for (int i = 0; i < 124; ++i) path += i ? ",0" : "0";
         return path + "]";
       }() + "}]",
       ""},
      // APPLY_EXACT: each finite sum wrapped in an Add nests three levels
      // where the reduction took one; the document takes one more.
      {apply_exact("finite_sum_normalization", nested_reductions(41)), "", ""},
      {apply_exact("finite_sum_normalization", nested_reductions(42)), "", kResultTooDeep},
      // An Add without operands gains "args" at the bottom of the outputs.
      {apply_exact("neutral_element_elimination", nested(123, R"({"op":"Add"})")), "", ""},
      {apply_exact("neutral_element_elimination", nested(124, R"({"op":"Add"})")), "", kResultTooDeep},
  };
  for (const KernelCase& c : cases) {
    if (c.result.empty() && c.error.empty()) {
      // Answered: only that it reads back matters here.
      const KernelOutcome outcome = run_kernel(kernel_request("B", "LEGACY_TRANSFORMATIONS", c.members).c_str());
      EXPECT_EQ(outcome.error, "") << c.members.substr(0, 80);
      EXPECT_NO_THROW(json::parse(outcome.response)) << c.members.substr(0, 80);
      continue;
    }
    expect_transformation(c);
  }
}

TEST(LegacyTransformations, ResultsLargerThanTheBudgetAreRefused) {
  // Text bytes count: a 100 kB text copied 21 times, or a 100 kB member
  // name repeated in the paths of 21 matches, passes the budget.
  const std::string long_text(100000, 'q');
  const auto copies = [](int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) text += i ? "," PV("x") : PV("x");
    return text + "]";
  };
  const auto zeros = [](int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) text += i ? ",0" : "0";
    return text + "]";
  };
  const KernelCase cases[] = {
      {R"("action":"TEMPLATE","bindings":{"x":")" + long_text + R"("},"value":)" + copies(20),
       "", ""},
      {R"("action":"TEMPLATE","bindings":{"x":")" + long_text + R"("},"value":)" + copies(21), "",
       budget_refusal("template instantiation")},
      {R"("action":"FIND_MATCHES","pattern":0,"value":{")" + long_text + R"(":)" + zeros(20) + "}", "", ""},
      {R"("action":"FIND_MATCHES","pattern":0,"value":{")" + long_text + R"(":)" + zeros(21) + "}", "",
       budget_refusal("match listing")},
  };
  for (const KernelCase& c : cases) {
    if (c.error.empty()) {
      const KernelOutcome outcome = run_kernel(kernel_request("B", "LEGACY_TRANSFORMATIONS", c.members).c_str());
      EXPECT_EQ(outcome.error, "") << c.members.substr(0, 80);
      continue;
    }
    expect_transformation(c);
  }
}

TEST(LegacyTransformations, TreeSearchesFindNodesAtAnyDepthAndUnderAnyMember) {
  namespace lt = quorlin::legacy_transformations;
  const json::Value tree = json::parse(
      R"({"op":"Add","meta":{"note":{"op":"Derivative","order":1,"body":{"op":"Derivative","order":2}}},)"
      R"("args":[[{"op":"Sqrt"}],{"op":"Derivative"}]})");
  EXPECT_TRUE(lt::contains_op(tree, "Add"));
  EXPECT_TRUE(lt::contains_op(tree, "Sqrt"));
  EXPECT_TRUE(lt::contains_op(tree, "Derivative"));
  EXPECT_FALSE(lt::contains_op(tree, "sqrt"));
  EXPECT_FALSE(lt::contains_op(json::parse(R"({"name":"Sqrt","args":["Sqrt"]})"), "Sqrt"));
  EXPECT_FALSE(lt::contains_op(json::parse("null"), ""));
  // Order 2 is found inside the order-1 derivative; 2.0 is another order.
  EXPECT_TRUE(lt::contains_derivative(tree, json::Value(2)));
  EXPECT_TRUE(lt::contains_derivative(tree, json::Value(1)));
  EXPECT_FALSE(lt::contains_derivative(tree, json::Value(2.0)));
  EXPECT_FALSE(lt::contains_derivative(tree, json::Value(3)));
  // A derivative without "order" is no hit, not even for the order null.
  EXPECT_FALSE(lt::contains_derivative(tree, json::Value()));
  EXPECT_EQ(lt::stable_id("obligation", json::parse(R"({"b":1,"a":[2]})")),
            "obligation-" + quorlin::digest::sha256_hex(R"({"a":[2],"b":1})").substr(0, 16));
}

}  // namespace
