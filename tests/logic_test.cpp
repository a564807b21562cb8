// The logic nodes of the IR through LOGIC kernel requests: building Select,
// Predicate, Piecewise and Indicator nodes, the logic canonical form, branch
// choice, branch domains and boolean evaluation, with their refusals.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "json/limits.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "logic/logic_nodes.h"

namespace {

using quorlin::testing::budget_refusal;
using quorlin::testing::expect_kernel;
using quorlin::testing::kInvalidDocument;
using quorlin::testing::KernelCase;
using quorlin::testing::refused;
using quorlin::testing::result_or_error;
using quorlin::testing::repeat;
using quorlin::testing::run_kernel;
using quorlin::testing::run_on_small_stack;

// Each case gives the request's members, the expected result text and the expected error text, in
// that order. The tables below leave one of the two expectations empty: an answered case has no
// error, a refused case no result.
void expect_logic(const KernelCase& c) { expect_kernel("A", "LOGIC", c); }

// The result text of a LOGIC response, or the error text when it failed.
std::string logic_result(std::string_view members) { return result_or_error("A", "LOGIC", members); }

// Compact and with sorted keys, the way results are written, so the same constant can stand in a
// request and in an expected answer. Rows that spell the node out with "op" first show that the
// answer's key order does not follow the request's.
const std::string kP = R"({"name":"p","op":"FreeVariable"})";
const std::string kQ = R"({"name":"q","op":"FreeVariable"})";

// The Select node over condition c (compact, keys sorted) as the node shape
// states it.
std::string select_text(const std::string& c, const std::string& then_value, const std::string& else_value,
                        std::string_view source_form = "IfThenElse") {
  // The condition text goes in three times: as the assumption of "then", inside the LogicalNot for
  // "else" and inside the Predicate. A condition that is itself a Select therefore triples at each
  // level, which is the growth the nest tests further down rely on. The members must stay in
  // sorted key order, because results are written that way.
  std::string text = R"({"branch_facts":[{"assumptions":)" + c + R"(,"branch":"then"},{"assumptions":{"args":[)" +
                     c + R"(],"op":"LogicalNot"},"branch":"else"}],"condition":{"codomain":"Boolean","expression":)" +
                     c + R"(,"op":"Predicate"},"else":)" + else_value + R"(,"op":"Select")";
  // An empty form leaves the member out altogether, as a SELECT request without a textual
  // "source_form" does. When present it has to stand between "op" and "then" to keep the keys
  // sorted.
  if (!source_form.empty()) text += R"(,"source_form":")" + std::string(source_form) + "\"";
  return text + R"(,"then":)" + then_value + "}";
}

// The request side of select_text: canonicalizing this node is expected to give select_text of the
// same three parts, once each part is canonical itself. The key order here is that of an input,
// not of a result.
std::string if_then_else(const std::string& c, const std::string& then_value, const std::string& else_value) {
  return R"({"op":"IfThenElse","condition":)" + c + R"(,"then":)" + then_value + R"(,"else":)" + else_value + "}";
}

// An outer conditional copies its condition after converting it, so a conditional inside
// "condition" shows up in the expected text three times as a Select, while one inside "then" or
// "else" shows up once.
TEST(LogicCanonicalize, ConvertsConditionalsAndConnectivesBottomUp) {
  // Serves as the request's "args" and as the expected "args": two operands that are canonical
  // already must come through unchanged and in their order.
  const std::string pq = "[" + kP + "," + kQ + "]";
  // A connective is converted on the exact pair of "op" FunctionCall and "name" "and" or "or"; an
  // object with that name and no "op" stays as it is. Defaults fill in for absent members, not for
  // odd ones: "args" of 7 and "evaluation" of null are kept, while a missing "args" becomes [] and
  // a missing "evaluation" becomes "mathematical".
  const KernelCase cases[] = {
      // The conditional of the node shapes, whole.
      {R"("action":"CANONICALIZE","node":{"op":"IfThenElse","condition":{"op":"FreeVariable","name":"p"},"then":1,"else":0})",
       R"({"branch_facts":[{"assumptions":{"name":"p","op":"FreeVariable"},"branch":"then"},)"
       R"({"assumptions":{"args":[{"name":"p","op":"FreeVariable"}],"op":"LogicalNot"},"branch":"else"}],)"
       R"("condition":{"codomain":"Boolean","expression":{"name":"p","op":"FreeVariable"},"op":"Predicate"},)"
       R"("else":0,"op":"Select","source_form":"IfThenElse","then":1})",
       ""},
      // Bare: every missing part is null; further members are dropped.
      {R"("action":"CANONICALIZE","node":{"op":"IfThenElse"})", select_text("null", "null", "null"), ""},
      {R"("action":"CANONICALIZE","node":{"op":"IfThenElse","condition":true,"then":1,"else":0,"span":{"line":3},"name":"f"})",
       select_text("true", "1", "0"), ""},
      {R"("action":"CANONICALIZE","node":{"op":"IfThenElse","condition":null,"then":[],"else":{}})",
       select_text("null", "[]", "{}"), ""},
      // Nested in "else" and in "condition": the inner node is converted first.
      {R"("action":"CANONICALIZE","node":)" + if_then_else(kP, "1", if_then_else(kQ, "2", "3")),
       select_text(kP, "1", select_text(kQ, "2", "3")), ""},
      {R"("action":"CANONICALIZE","node":)" + if_then_else(if_then_else(kP, "true", "false"), "1", "0"),
       select_text(select_text(kP, "true", "false"), "1", "0"), ""},
      // Connectives, with and without "args" and "evaluation".
      {R"("action":"CANONICALIZE","node":{"op":"FunctionCall","name":"and","args":)" + pq + "}",
       R"({"args":)" + pq + R"(,"evaluation":"mathematical","op":"LogicalAnd"})", ""},
      {R"("action":"CANONICALIZE","node":{"op":"FunctionCall","name":"or"})",
       R"({"args":[],"evaluation":"mathematical","op":"LogicalOr"})", ""},
      {R"("action":"CANONICALIZE","node":{"op":"FunctionCall","name":"and","evaluation":"short_circuit","span":1})",
       R"({"args":[],"evaluation":"short_circuit","op":"LogicalAnd"})", ""},
      {R"("action":"CANONICALIZE","node":{"op":"FunctionCall","name":"or","args":7,"evaluation":null})",
       R"({"args":7,"evaluation":null,"op":"LogicalOr"})", ""},
      // Inside arguments, arrays and members that are no IR operands.
      {R"("action":"CANONICALIZE","node":{"op":"FunctionCall","name":"or","args":[{"op":"FunctionCall","name":"and"},)" +
           if_then_else("1", "2", "3") + "]}",
       R"({"args":[{"args":[],"evaluation":"mathematical","op":"LogicalAnd"},)" + select_text("1", "2", "3") +
           R"(],"evaluation":"mathematical","op":"LogicalOr"})",
       ""},
      {R"("action":"CANONICALIZE","node":[{"meta":{"op":"FunctionCall","name":"or"}},null,"IfThenElse"])",
       R"([{"meta":{"args":[],"evaluation":"mathematical","op":"LogicalOr"}},null,"IfThenElse"])", ""},
      // Another case or spelling, or an "op" that is no text, stays, its
      // members converted.
      {R"("action":"CANONICALIZE","node":{"op":"FunctionCall","name":"And","args":[{"op":"FunctionCall","name":"or"}]})",
       R"({"args":[{"args":[],"evaluation":"mathematical","op":"LogicalOr"}],"name":"And","op":"FunctionCall"})", ""},
      {R"("action":"CANONICALIZE","node":{"op":"FunctionCall","name":"AND"})", R"({"name":"AND","op":"FunctionCall"})",
       ""},
      {R"("action":"CANONICALIZE","node":{"op":"FunctionCall","name":"and "})", R"({"name":"and ","op":"FunctionCall"})",
       ""},
      {R"("action":"CANONICALIZE","node":{"op":"ifthenelse","condition":1})", R"({"condition":1,"op":"ifthenelse"})",
       ""},
      {R"("action":"CANONICALIZE","node":{"op":["IfThenElse"],"then":{"op":"IfThenElse"}})",
       R"({"op":["IfThenElse"],"then":)" + select_text("null", "null", "null") + "}", ""},
      {R"("action":"CANONICALIZE","node":{"name":"and","args":[]})", R"({"args":[],"name":"and"})", ""},
      {R"("action":"CANONICALIZE","node":null)", "null", ""},
      {R"("action":"CANONICALIZE","node":"x")", R"("x")", ""},
      // Canonical nodes come back unchanged.
      {R"("action":"CANONICALIZE","node":)" + select_text(kP, "1", "0"), select_text(kP, "1", "0"), ""},
      {R"("action":"CANONICALIZE","node":)" + select_text(kP, "1", "0", ""), select_text(kP, "1", "0", ""), ""},
      {R"("action":"CANONICALIZE","node":{"args":[],"evaluation":"mathematical","op":"LogicalAnd"})",
       R"({"args":[],"evaluation":"mathematical","op":"LogicalAnd"})", ""},
  };
  for (const KernelCase& c : cases) expect_logic(c);
}

// The builders do not canonicalize what they are given: the IfThenElse passed to SELECT as
// "otherwise" comes back as an IfThenElse, where CANONICALIZE would have turned it into a Select.
TEST(LogicActions, BuildNodesChooseBranchesAndEvaluate) {
  // A required member given as null counts as present, so null conditions and expressions are
  // built into the node rather than refused. Among the evaluation rows, an empty LogicalAnd is
  // true and an empty LogicalOr false, the neutral values of the two operators, and Predicate
  // answers with its first value, so [false,true] gives false.
  const KernelCase cases[] = {
      // SELECT: "otherwise" becomes "else"; "source_form" only as a text;
      // inputs are copied as they are.
      {R"("action":"SELECT","condition":{"op":"FreeVariable","name":"p"},"then":1,"otherwise":0)",
       select_text(kP, "1", "0", ""), ""},
      {R"("action":"SELECT","condition":true,"then":1,"otherwise":0,"source_form":"ternary")",
       select_text("true", "1", "0", "ternary"), ""},
      {R"("action":"SELECT","condition":true,"then":1,"otherwise":0,"source_form":1,"else":5)",
       select_text("true", "1", "0", ""), ""},
      {R"("action":"SELECT","condition":null,"then":null,"otherwise":{"op":"IfThenElse"})",
       select_text("null", "null", R"({"op":"IfThenElse"})", ""), ""},
      // PREDICATE: the codomain is "domain" only when a text.
      {R"("action":"PREDICATE","expression":{"op":"FreeVariable","name":"p"})",
       R"({"codomain":"Boolean","expression":)" + kP + R"(,"op":"Predicate"})", ""},
      {R"("action":"PREDICATE","expression":null,"domain":3)",
       R"({"codomain":"Boolean","expression":null,"op":"Predicate"})", ""},
      {R"("action":"PREDICATE","expression":1,"domain":"Real")", R"({"codomain":"Real","expression":1,"op":"Predicate"})",
       ""},
      // PIECEWISE: other case members dropped; "otherwise" only when not null.
      {R"("action":"PIECEWISE","cases":[{"condition":{"op":"FreeVariable","name":"p"},"expression":1,"note":"x"},)"
       R"({"condition":null,"expression":null}],"otherwise":0)",
       R"({"cases":[{"expression":1,"predicate":{"codomain":"Boolean","expression":)" + kP +
           R"(,"op":"Predicate"}},{"expression":null,"predicate":{"codomain":"Boolean","expression":null,"op":"Predicate"}}],)"
           R"("op":"Piecewise","otherwise":0})",
       ""},
      {R"("action":"PIECEWISE","cases":[{"condition":true,"expression":2}],"otherwise":null)",
       R"({"cases":[{"expression":2,"predicate":{"codomain":"Boolean","expression":true,"op":"Predicate"}}],"op":"Piecewise"})",
       ""},
      // INDICATOR: 1 and 0 when absent, null when given null.
      {R"("action":"INDICATOR","condition":true)",
       R"({"false_value":0,"op":"Indicator","predicate":{"codomain":"Boolean","expression":true,"op":"Predicate"},"true_value":1})",
       ""},
      {R"("action":"INDICATOR","condition":true,"true_value":null,"false_value":null)",
       R"({"false_value":null,"op":"Indicator","predicate":{"codomain":"Boolean","expression":true,"op":"Predicate"},"true_value":null})",
       ""},
      {R"("action":"INDICATOR","condition":null,"true_value":2.5,"false_value":"no")",
       R"({"false_value":"no","op":"Indicator","predicate":{"codomain":"Boolean","expression":null,"op":"Predicate"},"true_value":2.5})",
       ""},
      // SELECT_BRANCH.
      {R"("action":"SELECT_BRANCH","condition":true)", R"({"branch":"then"})", ""},
      {R"("action":"SELECT_BRANCH","condition":false)", R"({"branch":"else"})", ""},
      // EVALUATE_BOOLEAN.
      {R"("action":"EVALUATE_BOOLEAN","operator":"LogicalAnd","values":[])", R"({"value":true})", ""},
      {R"("action":"EVALUATE_BOOLEAN","operator":"LogicalOr","values":[])", R"({"value":false})", ""},
      {R"("action":"EVALUATE_BOOLEAN","operator":"Implies","values":[false,false])", R"({"value":true})", ""},
      {R"("action":"EVALUATE_BOOLEAN","operator":"LogicalXor","values":[true,true])", R"({"value":false})", ""},
      {R"("action":"EVALUATE_BOOLEAN","operator":"Predicate","values":[false,true])", R"({"value":false})", ""},
  };
  for (const KernelCase& c : cases) expect_logic(c);
}

// Assumptions are bare expressions: a Predicate is looked through to its "expression", and a
// negation wraps that expression in a LogicalNot. "status" is needed beside the list, since a
// Piecewise without cases and an Add both have no branches and differ in the status alone.
TEST(LogicAnalyzeDomains, ListsBranchesWithTheirAssumptions) {
  // The negations as results write them, with the operand in a one-element "args" and the keys
  // sorted. They appear where a branch assumes that a condition failed.
  const std::string not_p = R"({"args":[)" + kP + R"(],"op":"LogicalNot"})";
  const std::string not_q = R"({"args":[)" + kQ + R"(],"op":"LogicalNot"})";
  // Left without its closing brace on purpose of reuse: a row finishes the node either with an
  // "otherwise" member and a brace or with the brace alone. Used on its own it is not valid JSON.
  const std::string piecewise = R"({"op":"Piecewise","cases":[{"predicate":{"op":"Predicate","expression":)" + kP +
                                R"(},"expression":1},{"predicate":{"op":"Predicate","expression":)" + kQ +
                                R"(},"expression":2}])";
  // Analysis reads odd shapes leniently where the PIECEWISE builder refuses them. A "cases" that
  // is an object counts as no cases, so the default is left with an empty assumption list. In the
  // row with four cases, the bare 4 still takes the name case_1, and the default gets four negated
  // nulls, one for each case. The node's "op" must be a text: ["Piecewise"] is NOT_PIECEWISE.
  const KernelCase cases[] = {
      {R"("action":"ANALYZE_DOMAINS","node":{"op":"IfThenElse","condition":{"op":"FreeVariable","name":"p"},"then":1,"else":0})",
       R"({"branches":[{"assumptions":[{"name":"p","op":"FreeVariable"}],"branch":"then","expression":1},)"
       R"({"assumptions":[{"args":[{"name":"p","op":"FreeVariable"}],"op":"LogicalNot"}],"branch":"else","expression":0}],)"
       R"("global_assumptions":[],"status":"BRANCH_DOMAINS_PRESERVED"})",
       ""},
      // Two cases and a default: the default assumes every case false, in order.
      {R"("action":"ANALYZE_DOMAINS","node":)" + piecewise + R"(,"otherwise":3})",
       R"({"branches":[{"assumptions":[)" + kP + R"(],"branch":"case_0","expression":1},{"assumptions":[)" + kQ +
           R"(],"branch":"case_1","expression":2},{"assumptions":[)" + not_p + "," + not_q +
           R"(],"branch":"otherwise","expression":3}],"global_assumptions":[],"status":"BRANCH_DOMAINS_PRESERVED"})",
       ""},
      {R"("action":"ANALYZE_DOMAINS","node":)" + piecewise + "}",
       R"({"branches":[{"assumptions":[)" + kP + R"(],"branch":"case_0","expression":1},{"assumptions":[)" + kQ +
           R"(],"branch":"case_1","expression":2}],"global_assumptions":[],"status":"BRANCH_DOMAINS_PRESERVED"})",
       ""},
      // Cases without a predicate, or no object, assume null; a null default
      // is still a branch; an IfThenElse inside a case is analysed converted.
      {R"("action":"ANALYZE_DOMAINS","node":{"op":"Piecewise","cases":[{"expression":)" + if_then_else("1", "2", "3") +
           R"(},4,{"predicate":"p"},{"predicate":{"expression":null}}],"otherwise":null})",
       R"({"branches":[{"assumptions":[null],"branch":"case_0","expression":)" + select_text("1", "2", "3") +
           R"(},{"assumptions":[null],"branch":"case_1","expression":null},{"assumptions":[null],"branch":"case_2","expression":null},)"
           R"({"assumptions":[null],"branch":"case_3","expression":null},)"
           R"({"assumptions":[{"args":[null],"op":"LogicalNot"},{"args":[null],"op":"LogicalNot"},{"args":[null],"op":"LogicalNot"},)"
           R"({"args":[null],"op":"LogicalNot"}],"branch":"otherwise","expression":null}],"global_assumptions":[],"status":"BRANCH_DOMAINS_PRESERVED"})",
       ""},
      {R"("action":"ANALYZE_DOMAINS","node":{"op":"Piecewise","cases":{"predicate":{"expression":1}},"otherwise":5})",
       R"({"branches":[{"assumptions":[],"branch":"otherwise","expression":5}],"global_assumptions":[],"status":"BRANCH_DOMAINS_PRESERVED"})",
       ""},
      {R"("action":"ANALYZE_DOMAINS","node":{"op":"Piecewise"})",
       R"({"branches":[],"global_assumptions":[],"status":"BRANCH_DOMAINS_PRESERVED"})", ""},
      // A Select node read as given: a missing part is null.
      {R"("action":"ANALYZE_DOMAINS","node":{"op":"Select","condition":{"expression":)" + kQ + R"(},"else":7})",
       R"({"branches":[{"assumptions":[)" + kQ + R"(],"branch":"then","expression":null},{"assumptions":[)" + not_q +
           R"(],"branch":"else","expression":7}],"global_assumptions":[],"status":"BRANCH_DOMAINS_PRESERVED"})",
       ""},
      {R"("action":"ANALYZE_DOMAINS","node":{"op":"Select"})",
       R"({"branches":[{"assumptions":[null],"branch":"then","expression":null},{"assumptions":[{"args":[null],"op":"LogicalNot"}],"branch":"else","expression":null}],"global_assumptions":[],"status":"BRANCH_DOMAINS_PRESERVED"})",
       ""},
      {R"("action":"ANALYZE_DOMAINS","node":{"op":"Add","args":[]})",
       R"({"branches":[],"global_assumptions":[],"status":"NOT_PIECEWISE"})", ""},
      {R"("action":"ANALYZE_DOMAINS","node":{"op":["Piecewise"],"cases":[]})",
       R"({"branches":[],"global_assumptions":[],"status":"NOT_PIECEWISE"})", ""},
      {R"("action":"ANALYZE_DOMAINS","node":[{"op":"IfThenElse"}])",
       R"({"branches":[],"global_assumptions":[],"status":"NOT_PIECEWISE"})", ""},
  };
  for (const KernelCase& c : cases) expect_logic(c);

  // A PIECEWISE answer analysed in turn.
  const std::string built = logic_result(
      R"("action":"PIECEWISE","cases":[{"condition":{"op":"FreeVariable","name":"p"},"expression":1},)"
      R"({"condition":{"op":"FreeVariable","name":"q"},"expression":2}],"otherwise":3)");
  // The built node has a "codomain" in each predicate, which the hand-written rows above lack, and
  // the branches must come out the same. Should the PIECEWISE request fail, its error text would
  // land in this request as the node and the comparison would fail too.
  EXPECT_EQ(logic_result(R"("action":"ANALYZE_DOMAINS","node":)" + built),
            R"({"branches":[{"assumptions":[)" + kP + R"(],"branch":"case_0","expression":1},{"assumptions":[)" + kQ +
                R"(],"branch":"case_1","expression":2},{"assumptions":[)" + not_p + "," + not_q +
                R"(],"branch":"otherwise","expression":3}],"global_assumptions":[],"status":"BRANCH_DOMAINS_PRESERVED"})");
}

// Many rows hold two faults at once and so pin which check runs first. Moving a check in the
// implementation changes the text that is answered even where the request is refused either way.
TEST(LogicRefusals, EachTextInItsOrder) {
  // In EVALUATE_BOOLEAN the operator "Nand" shows the order step by step: without "values" the
  // missing member is reported, with [1] the value that is no boolean, and only with [true] the
  // unsupported name. An operator or action that is not a text is reported with nothing after the
  // colon. In PIECEWISE the second case, lacking its expression, is reported before the third,
  // which is no object.
  const KernelCase cases[] = {
      // Dispatch: only LOGIC refuses a missing action as a missing member.
      {"", "", refused("LOGIC_FIELD_REQUIRED:action")},
      {R"("condition":true)", "", refused("LOGIC_FIELD_REQUIRED:action")},
      {R"("action":7)", "", refused("UNSUPPORTED_LOGIC_ACTION:")},
      {R"("action":null)", "", refused("UNSUPPORTED_LOGIC_ACTION:")},
      {R"("action":"select")", "", refused("UNSUPPORTED_LOGIC_ACTION:select")},
      {R"("action":"SELECT ")", "", refused("UNSUPPORTED_LOGIC_ACTION:SELECT ")},
      // SELECT reads condition, then, otherwise in turn; "else" is not read.
      {R"("action":"SELECT","then":1,"otherwise":0)", "", refused("LOGIC_FIELD_REQUIRED:condition")},
      {R"("action":"SELECT","condition":true)", "", refused("LOGIC_FIELD_REQUIRED:then")},
      {R"("action":"SELECT","condition":true,"then":1,"else":0)", "", refused("LOGIC_FIELD_REQUIRED:otherwise")},
      {R"("action":"PREDICATE","domain":"Real")", "", refused("LOGIC_FIELD_REQUIRED:expression")},
      // PIECEWISE: the member, its kind, its length, then each case in order,
      // its condition before its expression.
      {R"("action":"PIECEWISE")", "", refused("LOGIC_FIELD_REQUIRED:cases")},
      {R"("action":"PIECEWISE","cases":{})", "", refused("PIECEWISE_CASES_MUST_BE_ARRAY")},
      {R"("action":"PIECEWISE","cases":null)", "", refused("PIECEWISE_CASES_MUST_BE_ARRAY")},
      {R"("action":"PIECEWISE","cases":[])", "", refused("PIECEWISE_REQUIRES_CASE")},
      {R"("action":"PIECEWISE","cases":[3])", "", refused("LOGIC_FIELD_REQUIRED:condition")},
      {R"("action":"PIECEWISE","cases":[[{"condition":1,"expression":2}]])", "", refused("LOGIC_FIELD_REQUIRED:condition")},
      {R"("action":"PIECEWISE","cases":[{}])", "", refused("LOGIC_FIELD_REQUIRED:condition")},
      {R"("action":"PIECEWISE","cases":[{"expression":1}])", "", refused("LOGIC_FIELD_REQUIRED:condition")},
      {R"("action":"PIECEWISE","cases":[{"condition":1}])", "", refused("LOGIC_FIELD_REQUIRED:expression")},
      {R"("action":"PIECEWISE","cases":[{"condition":1,"expression":2},{"condition":1},"x"])", "",
       refused("LOGIC_FIELD_REQUIRED:expression")},
      {R"("action":"INDICATOR","true_value":1)", "", refused("LOGIC_FIELD_REQUIRED:condition")},
      {R"("action":"CANONICALIZE","expression":1)", "", refused("LOGIC_FIELD_REQUIRED:node")},
      {R"("action":"ANALYZE_DOMAINS")", "", refused("LOGIC_FIELD_REQUIRED:node")},
      {R"("action":"SELECT_BRANCH")", "", refused("LOGIC_FIELD_REQUIRED:condition")},
      {R"("action":"SELECT_BRANCH","condition":"true")", "", refused("LOGIC_CONDITION_MUST_BE_BOOLEAN")},
      {R"("action":"SELECT_BRANCH","condition":1)", "", refused("LOGIC_CONDITION_MUST_BE_BOOLEAN")},
      {R"("action":"SELECT_BRANCH","condition":null)", "", refused("LOGIC_CONDITION_MUST_BE_BOOLEAN")},
      // EVALUATE_BOOLEAN: the operator's presence, then the values, then the
      // operator's name and count.
      {R"("action":"EVALUATE_BOOLEAN","values":3)", "", refused("LOGIC_FIELD_REQUIRED:operator")},
      {R"("action":"EVALUATE_BOOLEAN","operator":"Nand")", "", refused("LOGIC_FIELD_REQUIRED:values")},
      {R"("action":"EVALUATE_BOOLEAN","operator":"LogicalAnd","values":3)", "", refused("LOGIC_VALUES_MUST_BE_ARRAY")},
      {R"("action":"EVALUATE_BOOLEAN","operator":"LogicalAnd","values":null)", "", refused("LOGIC_VALUES_MUST_BE_ARRAY")},
      {R"("action":"EVALUATE_BOOLEAN","operator":"LogicalAnd","values":{"0":true})", "",
       refused("LOGIC_VALUES_MUST_BE_ARRAY")},
      {R"("action":"EVALUATE_BOOLEAN","operator":"Nand","values":[1])", "", refused("LOGIC_VALUE_MUST_BE_BOOLEAN")},
      {R"("action":"EVALUATE_BOOLEAN","operator":"Predicate","values":[true,"false"])", "",
       refused("LOGIC_VALUE_MUST_BE_BOOLEAN")},
      {R"("action":"EVALUATE_BOOLEAN","operator":"Predicate","values":[])", "", refused("PREDICATE_VALUE_REQUIRED")},
      {R"("action":"EVALUATE_BOOLEAN","operator":"LogicalNot","values":[true,false])", "",
       refused("UNSUPPORTED_LOGIC_OPERATION:LogicalNot")},
      {R"("action":"EVALUATE_BOOLEAN","operator":"Equivalent","values":[true])", "",
       refused("UNSUPPORTED_LOGIC_OPERATION:Equivalent")},
      {R"("action":"EVALUATE_BOOLEAN","operator":"Nand","values":[true])", "", refused("UNSUPPORTED_LOGIC_OPERATION:Nand")},
      {R"("action":"EVALUATE_BOOLEAN","operator":"logicaland","values":[])", "",
       refused("UNSUPPORTED_LOGIC_OPERATION:logicaland")},
      {R"("action":"EVALUATE_BOOLEAN","operator":5,"values":[])", "", refused("UNSUPPORTED_LOGIC_OPERATION:")},
      {R"("action":"EVALUATE_BOOLEAN","operator":null,"values":[true])", "", refused("UNSUPPORTED_LOGIC_OPERATION:")},
  };
  for (const KernelCase& c : cases) expect_logic(c);
}

// Every operator over every value list of length 0 to 3, against its truth
// table written out here.
TEST(LogicEvaluateBoolean, AgreesWithTruthTables) {
  // One row of the truth table. The function pointer is enough because the lambdas below capture
  // nothing, and it returns int rather than bool to leave room for a third outcome besides 0 and
  // 1.
  struct Reference {
    std::string_view name;
    // The answer for a list, or nothing when the count is refused.
    int (*value)(const std::vector<bool>& values);
  };
  // Outside the range of a truth value, so it cannot be mistaken for false. Being constexpr, it
  // can be read in the lambdas below without a capture, which would stop them converting to
  // function pointers.
  constexpr int kRefusedCount = -1;
  // LogicalAnd and LogicalOr check the size before each index, so a short list is not read past
  // its end; they look at three values at most, and a larger length in the loop below would need
  // them extended. LogicalNot takes exactly one value, the next three exactly two, and Predicate
  // one or more, of which it uses the first. Select is a node name but no boolean operator, so
  // each count is refused.
  const Reference operators[] = {
      {"LogicalAnd",
       [](const std::vector<bool>& v) { return int(v.size() == 0 || (v[0] && (v.size() < 2 || (v[1] && (v.size() < 3 || v[2]))))); }},
      {"LogicalOr",
       [](const std::vector<bool>& v) { return int(v.size() > 0 && (v[0] || (v.size() > 1 && (v[1] || (v.size() > 2 && v[2]))))); }},
      {"LogicalNot", [](const std::vector<bool>& v) { return v.size() == 1 ? int(!v[0]) : kRefusedCount; }},
      {"LogicalXor", [](const std::vector<bool>& v) { return v.size() == 2 ? int(v[0] ^ v[1]) : kRefusedCount; }},
      {"Equivalent", [](const std::vector<bool>& v) { return v.size() == 2 ? int(v[0] == v[1]) : kRefusedCount; }},
      {"Implies",
       [](const std::vector<bool>& v) { return v.size() == 2 ? int(!(v[0] && !v[1])) : kRefusedCount; }},
      {"Predicate", [](const std::vector<bool>& v) { return v.empty() ? kRefusedCount : int(v[0]); }},
      {"Select", [](const std::vector<bool>&) { return kRefusedCount; }},
  };
  // Lengths 0 to 3 give 1 + 2 + 4 + 8 = 15 lists for each of the eight operators, so 120 requests
  // in all.
  for (const Reference& reference : operators) {
    for (std::size_t length = 0; length <= 3; ++length) {
      // Each number below 2^length stands for one list. Length 0 still runs once, with bits 0,
      // which is how the empty list gets tested.
      for (unsigned bits = 0; bits < (1u << length); ++bits) {
        std::vector<bool> values;
        std::string list;
        for (std::size_t i = 0; i < length; ++i) {
          // Bit i is the value at position i, so the lowest bit comes first: with length 3, bits 6
          // gives [false,true,true].
          values.push_back(((bits >> i) & 1u) != 0);
          // The JSON text grows in step with the vector, so the request and the reference function
          // see the same list. The comma goes before each value but the first.
          list += std::string(i ? "," : "") + (values.back() ? "true" : "false");
        }
        // 1 and 0 are answers, kRefusedCount a refusal. The test against kRefusedCount has to come
        // before value is used as a truth value, because -1 would count as true.
        const int value = reference.value(values);
        std::string expected;
        if (value != kRefusedCount) {
          expected = value ? R"({"value":true})" : R"({"value":false})";
        } else if (reference.name == "Predicate") {
          // Predicate has a text of its own for a count it cannot use, which here happens with the
          // empty list alone.
          expected = refused("PREDICATE_VALUE_REQUIRED");
        } else {
          // A known operator with the wrong count gets the same text as an unknown name, so
          // LogicalNot over two values and Select over one both end here.
          expected = refused("UNSUPPORTED_LOGIC_OPERATION:" + std::string(reference.name));
        }
        // logic_result gives the result or the error text, so answers and refusals are compared in
        // one place. The operator and the list are printed because the loop gives no other hint of
        // which request failed.
        EXPECT_EQ(logic_result(R"("action":"EVALUATE_BOOLEAN","operator":")" + std::string(reference.name) +
                               R"(","values":[)" + list + "]"),
                  expected)
            << reference.name << " [" << list << "]";
      }
    }
  }
}

// Random nested values of conditionals, connective calls, Select nodes and
// other nodes: the canonical form of a canonical form is that form, and no
// conditional or "and"/"or" call is left in it.
class RandomNode {
 public:
  // A fixed seed makes a run repeatable with the same build. Some expressions below draw several
  // values within one sum, whose order the language leaves open, so another compiler may produce
  // other nodes from the same seed. The tests hold properties that do not depend on the exact
  // node.
  explicit RandomNode(unsigned seed) : random_(seed) {}

  // Returns one JSON value as text, nested at most `depth` levels of calls below this one. Nested
  // calls get depth - 1, directly or through list, and that is what ends the recursion.
  std::string value(int depth) {
    // At depth 0 the draw is limited to kinds 0 to 3, the leaves that make no further call. Above
    // that it covers 0 to 10; a new kind needs the 11 raised, and a leaf has to stay among the
    // first four.
    const unsigned kind = depth <= 0 ? pick(4) : pick(11);
    switch (kind) {
      case 0: return "null";
      case 1: return pick(2) ? "true" : "1.5";
      // The bare text "IfThenElse" is a value and no node, so it must survive conversion. It is
      // also why the tests search for the name together with its "op" key.
      case 2: return R"("IfThenElse")";
      // Names a, b or c, none of which collides with the connective names searched for later.
      case 3: return R"({"op":"FreeVariable","name":")" + std::string(1, char('a' + pick(3))) + "\"}";
      case 4: return "[" + list(depth) + "]";
      case 5: {
        // Each of the three parts is left out one time in four, which exercises the null that
        // replaces a missing part. "span" appears one time in three and is a member that
        // conversion drops, along with whatever conditionals it holds.
        std::string text = R"({"op":"IfThenElse")";
        if (pick(4)) text += R"(,"condition":)" + value(depth - 1);
        if (pick(4)) text += R"(,"then":)" + value(depth - 1);
        if (pick(4)) text += R"(,"else":)" + value(depth - 1);
        if (!pick(3)) text += R"(,"span":)" + value(depth - 1);
        return text + "}";
      }
      case 6:
      // Two kinds share this branch, so connective calls come up twice as often as each of the
      // other kinds.
      case 7: {
        // The first two are converted; "And" and "xor" keep their FunctionCall, so the search for
        // leftovers has to match the exact lower-case names.
        static constexpr const char* kNames[] = {"and", "or", "And", "xor"};
        std::string text = R"({"op":"FunctionCall","name":")" + std::string(kNames[pick(4)]) + "\"";
        // Leaving out "args" or "evaluation" exercises the defaults. "evaluation" can be an
        // arbitrary nested value, which itself may hold nodes to convert.
        if (pick(4)) text += R"(,"args":[)" + list(depth) + "]";
        if (!pick(3)) text += R"(,"evaluation":)" + value(depth - 1);
        return text + "}";
      }
      case 8:
        // A Select as a request may give it, without "branch_facts" or "source_form", whose parts
        // can still hold conditionals to convert.
        return R"({"op":"Select","condition":{"op":"Predicate","expression":)" + value(depth - 1) + R"(},"then":)" +
               value(depth - 1) + R"(,"else":)" + value(depth - 1) + "}";
      // The predicate is a random value and mostly not a Predicate node, so conversion also has to
      // walk through cases of an unexpected shape.
      case 9: return R"({"op":"Piecewise","cases":[{"predicate":)" + value(depth - 1) + "}]}";
      // Stands for a node the logic form does not know. "meta" is no operand, yet nodes inside it
      // are converted as well.
      default: return R"({"op":"Add","args":[)" + list(depth) + R"(],"meta":)" + value(depth - 1) + "}";
    }
  }

 private:
  // Gives a number from 0 to count - 1. `count` must not be 0, since it is the divisor. The slight
  // bias of the remainder does not matter here.
  unsigned pick(unsigned count) { return static_cast<unsigned>(random_() % count); }

  // Zero to three values joined by commas, without the brackets, which the caller adds. An empty
  // text is a valid outcome and yields []. Callers pass their own depth; the step down to depth -
  // 1 happens here.
  std::string list(int depth) {
    std::string text;
    const unsigned count = pick(4);
    for (unsigned i = 0; i < count; ++i) text += (i ? "," : "") + value(depth - 1);
    return text;
  }

  std::mt19937 random_;
};

TEST(LogicCanonicalize, CanonicalFormIsIdempotent) {
  // The seed picks the 300 nodes; changing it changes which shapes are covered.
  RandomNode generator(46);
  for (int i = 0; i < 300; ++i) {
    const std::string node = generator.value(5);
    const std::string once = logic_result(R"("action":"CANONICALIZE","node":)" + node);
    // Stops the test on a refusal, because an error text holds none of the forms searched for
    // below and would pass those searches for nothing.
    ASSERT_FALSE(once.starts_with(kInvalidDocument)) << node << "\n" << once;
    // The key is part of the search, since a converted conditional still carries
    // "source_form":"IfThenElse". A plain search works because results are written without spaces.
    EXPECT_EQ(once.find(R"("op":"IfThenElse")"), std::string::npos) << node;
    EXPECT_EQ(once.find(R"("name":"and")"), std::string::npos) << node;
    EXPECT_EQ(once.find(R"("name":"or")"), std::string::npos) << node;
    // Sends the result back as the node, so it also has to be accepted as a request.
    EXPECT_EQ(logic_result(R"("action":"CANONICALIZE","node":)" + once), once) << node;
  }
}

// The count taken before building agrees with what is built, so the budget
// refuses exactly the forms that pass it.
TEST(LogicCanonicalize, CountAgreesWithTheBuiltForm) {
  namespace json = quorlin::json;
  // Calls the library directly instead of going through a kernel request, because the unit count
  // does not appear in a response. The other seed gives other nodes than the idempotence test.
  RandomNode generator(4646);
  for (int i = 0; i < 300; ++i) {
    const json::Value node = json::parse(generator.value(5));
    // Two budgets, so that what the count uses up is not charged to the build, nor the other way
    // round.
    json::ResultBudget counting("count");
    json::ResultBudget building("build");
    // The count sees the node before conversion, so it has to foresee the growth: a conditional's
    // condition counts three times, and a missing part counts as the null that will be written.
    const std::size_t units = quorlin::logic::canonical_units(node, counting);
    // A count too low would let an oversized form be built before it is noticed; one too high
    // would refuse forms that fit.
    EXPECT_EQ(units, json::result_units(quorlin::logic::canonicalize(node, building)));
  }
}

// A response is read back when sent as a request: with no "action" it gets
// as far as LOGIC's own refusal.
void expect_reads_back(const std::string& response_result) {
  // The result sits one object deeper here, as it does in a response. Parsing comes before the
  // check for "action", so a result that is malformed or nested too deep for a request would give
  // another error than the one expected.
  const std::string response = R"({"kernel":"A","operation":"LOGIC","result":)" + response_result + "}";
  EXPECT_EQ(run_kernel(response.c_str()).error, refused("LOGIC_FIELD_REQUIRED:action"));
}

// Conditionals nested `levels` deep in each other's condition.
std::string condition_nest(std::size_t levels) {
  // "condition" comes last in each object, so the nest closes with one brace per level after the
  // innermost p. The text grows by 50 characters a level, while the canonical form triples.
  return repeat(R"({"op":"IfThenElse","then":1,"else":0,"condition":)", levels) + kP + repeat("}", levels);
}

TEST(LogicHostile, ConditionNestsAreRefusedBeforeTheyGrow) {
  const std::string budget = budget_refusal("logic canonicalization");
  // Each level holds the one below three times: 13 levels would write about
  // 0.2 GB of text.
  const std::string nest = condition_nest(13);
  // The request is 13 * 50 + 32 = 682 characters long, so its own size cannot be what gets it
  // refused; the budget must object to the form it would grow into, with 3^13 = 1594323 copies of
  // p.
  ASSERT_LT(nest.size(), 1000u);
  EXPECT_EQ(logic_result(R"("action":"CANONICALIZE","node":)" + nest), budget);
  // Analysis converts the node before it lists branches, so it meets the same budget and reports
  // the same text.
  EXPECT_EQ(logic_result(R"("action":"ANALYZE_DOMAINS","node":)" + nest), budget);
  // Six levels fit, and the form's copies of the condition are all there.
  const std::string six = logic_result(R"("action":"CANONICALIZE","node":)" + condition_nest(6));
  std::size_t copies = 0;
  // Each copy of p holds this text once, so the number of matches is the number of copies.
  // Searching on from at + 1 moves past the match just counted.
  for (std::size_t at = six.find(R"("name":"p")"); at != std::string::npos; at = six.find(R"("name":"p")", at + 1)) {
    ++copies;
  }
  // Three copies a level over six levels: 3^6 = 729. A smaller number would mean that a copy of
  // the condition was lost or shared in the written text.
  EXPECT_EQ(copies, 729u);
  // Branch domains repeat every case's condition: a request of forty
  // thousand cases that are no objects is refused, not answered at twenty
  // times its size.
  const std::string empty_cases = R"("action":"ANALYZE_DOMAINS","node":{"op":"Piecewise","cases":[)" +
                                  repeat("0,", 39'999) + R"(0],"otherwise":0})";
  // 39999 repeats and the last 0 make forty thousand cases. Each two-character case would come
  // back as a branch that assumes null and once more as a negated null under "otherwise".
  EXPECT_EQ(logic_result(empty_cases), budget);
  // Canonicalizing the same node copies it once and is answered.
  const std::string copied = logic_result(R"("action":"CANONICALIZE","node":{"op":"Piecewise","cases":[)" +
                                          repeat("0,", 39'999) + R"(0],"otherwise":0})");
  // Checking the start is enough to tell an answer from a refusal, and the printed text is cut so
  // that a failure does not dump the whole node.
  EXPECT_TRUE(copied.starts_with(R"({"cases":[0,0,)")) << copied.substr(0, 100);
}

TEST(LogicHostile, DeepestNodesAnswerOrAreRefusedAndEveryAnswerReadsBack) {
  // The limit applies to the result, so a node that a request may hold can still be refused once
  // conversion or analysis has put it deeper.
  const std::string too_deep = refused("logic result nests deeper than 126 levels");
  // An ASSERT that fails in the lambda returns from the lambda alone, so the builder checks after
  // it still run. The lambda must return nothing for those macros to compile.
  run_on_small_stack([&] {
    // A node as deep as a request may hold: arrays 126 levels deep, and
    // conditionals nested in "then" down to a bare one, which grows four
    // levels when converted.
    const std::string arrays = repeat("[", 126) + repeat("]", 126);
    // Conversion has to walk down all 126 arrays and hand them back, at exactly the depth limit.
    // Analysis finds an array instead of a node and answers with no branches.
    for (const char* action : {"CANONICALIZE", "ANALYZE_DOMAINS"}) {
      const std::string answer = logic_result(R"("action":")" + std::string(action) + R"(","node":)" + arrays);
      ASSERT_FALSE(answer.starts_with(kInvalidDocument)) << action << answer;
      expect_reads_back(answer);
    }
    // `levels` counts the conditionals, the bare innermost one included, and must be at least 1,
    // since levels - 1 is unsigned and would wrap around at 0.
    auto then_chain = [](std::size_t levels) {
      return repeat(R"({"op":"IfThenElse","then":)", levels - 1) + R"({"op":"IfThenElse"})" + repeat("}", levels - 1);
    };
    // A bare conditional becomes a Select five levels deep: the node, "branch_facts", the entry,
    // the LogicalNot and its "args". The 121 conditionals around it add one level each, so 121 + 5
    // = 126 just fits.
    const std::string fits = logic_result(R"("action":"CANONICALIZE","node":)" + then_chain(122));
    ASSERT_FALSE(fits.starts_with(kInvalidDocument)) << fits.substr(0, 200);
    expect_reads_back(fits);
    // One more conditional makes 122 + 5 = 127 levels.
    EXPECT_EQ(logic_result(R"("action":"CANONICALIZE","node":)" + then_chain(123)), too_deep);
    // Branch domains put a Select's condition two levels deeper than the
    // node does, its negation four; a Piecewise case's condition as deep as
    // the node does, its negation two deeper.
    const std::string select_fits = logic_result(R"("action":"ANALYZE_DOMAINS","node":{"op":"Select","condition":{"expression":)" +
                                                 repeat("[", 120) + repeat("]", 120) + "}}");
    // The negated condition lies under six levels: the result, "branches", the branch,
    // "assumptions", the LogicalNot and its "args". With 120 arrays that makes 126.
    ASSERT_FALSE(select_fits.starts_with(kInvalidDocument)) << select_fits.substr(0, 200);
    expect_reads_back(select_fits);
    // The same request with one array more reaches 6 + 121 = 127.
    EXPECT_EQ(logic_result(R"("action":"ANALYZE_DOMAINS","node":{"op":"Select","condition":{"expression":)" +
                           repeat("[", 121) + repeat("]", 121) + "}}"),
              too_deep);
    // Deep enough that the case is answered or refused depending on whether its negation is
    // written, which the two requests below tell apart.
    const std::string deep_case = R"({"predicate":{"expression":)" + repeat("[", 121) + repeat("]", 121) + "}}";
    // Without a default there is no negation: the condition lies under the result, "branches", the
    // branch and "assumptions", so 4 + 121 = 125 levels fit.
    const std::string without_default =
        logic_result(R"("action":"ANALYZE_DOMAINS","node":{"op":"Piecewise","cases":[)" + deep_case + "]}");
    ASSERT_FALSE(without_default.starts_with(kInvalidDocument)) << without_default.substr(0, 200);
    expect_reads_back(without_default);
    // The default assumes the case false, and the LogicalNot and its "args" add two levels: 6 +
    // 121 = 127. The member "otherwise" is the sole difference from the request before.
    EXPECT_EQ(logic_result(R"("action":"ANALYZE_DOMAINS","node":{"op":"Piecewise","cases":[)" + deep_case +
                           R"(],"otherwise":0})"),
              too_deep);
  });
  // The builders: SELECT puts its condition five levels deeper, INDICATOR
  // two, PREDICATE one, PIECEWISE a case's condition two.
  struct DepthCase {
    // The request is members_before, then the nested arrays, then members_after, which closes
    // whatever the first part left open. deepest_answered is the number of arrays that still gets
    // an answer.
    std::string members_before;
    std::string members_after;
    std::size_t deepest_answered;
  };
  // Each limit is 126 less the levels the built node puts around the value. SELECT has five, down
  // to the "args" of the negation, so 121; INDICATOR two, the node and its predicate, so 124;
  // PREDICATE one, so 125; PIECEWISE four, the node, "cases", the case and its predicate, so 122.
  // Changing the shape of a node moves its number here.
  const DepthCase builders[] = {
      {R"("action":"SELECT","then":1,"otherwise":0,"condition":)", "", 121},
      {R"("action":"INDICATOR","condition":)", "", 124},
      {R"("action":"PREDICATE","expression":)", "", 125},
      {R"("action":"PIECEWISE","cases":[{"expression":0,"condition":)", "}]", 122},
  };
  for (const DepthCase& builder : builders) {
    // Tries the limit and one level more, so that a limit set too low and one set too high both
    // fail.
    for (std::size_t depth : {builder.deepest_answered, builder.deepest_answered + 1}) {
      const std::string value = repeat("[", depth) + repeat("]", depth);
      const std::string answer = logic_result(builder.members_before + value + builder.members_after);
      if (depth == builder.deepest_answered) {
        // Outside a lambda this ends the whole test, so the builders after the failing one are not
        // tried in that run.
        ASSERT_FALSE(answer.starts_with(kInvalidDocument)) << builder.members_before << answer.substr(0, 100);
        expect_reads_back(answer);
      } else {
        EXPECT_EQ(answer, too_deep) << builder.members_before;
      }
    }
  }
}

}  // namespace
