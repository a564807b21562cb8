// The project debugger, DEBUG_PROJECT, through the C interface: first
// differences and their kinds, span gathering and localization, root-cause
// groups and their records. Every expected identifier is the SHA-256 of a
// text written out here by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "debugger/debugger.h"
#include "debugger/first_difference.h"
#include "digest/digest.h"
#include "ir/node.h"
#include "json/limits.h"
#include "json/pointer.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "record_harness.h"
#include "result_harness.h"

namespace quorlin::debugger {
namespace {

using testing::budget_refusal;
using testing::kernel_request;
using testing::refused;
using testing::run_kernel;
using testing::at;
using testing::id;
using testing::replace_all;

// Only builds the request text. Tests that expect a refusal pass it to run_kernel themselves and
// read the raw response and error, while debug_result is for requests that have to answer.
std::string debug_request(const std::string& members) { return kernel_request("E", "DEBUG_PROJECT", members); }

// The result of a request that must answer.
json::Value debug_result(const std::string& members) { return testing::kernel_result("E", "DEBUG_PROJECT", members); }

// The project is spliced in as raw JSON text, so a test can put any value in its place, null
// included.
json::Value debug_project(const std::string& project) { return debug_result("\"project\":" + project); }

// An output comparing `theory` with `formula`; `extra` adds members.
std::string output(const std::string& theory, const std::string& formula, const std::string& extra = "") {
  // `extra` is bare member text without braces or a trailing comma; the separating comma is
  // written only when there is something to separate. With no extra, theory 1 and formula 2 give
  // {"residual":{"theory_expression":1},"formula":2}. Both sides are raw JSON, so malformed shapes
  // can be passed as easily as proper nodes.
  return "{" + extra + (extra.empty() ? "" : ",") + R"("residual":{"theory_expression":)" + theory +
         R"(},"formula":)" + formula + "}";
}

// Takes `extra` in the same form as output() does, for members of the project itself such as
// "status", "roots" or "project_graph". An empty list of outputs gives "outputs":[].
std::string project_of(const std::vector<std::string>& outputs, const std::string& extra = "") {
  std::string text = "{" + extra + (extra.empty() ? "" : ",") + R"("outputs":[)";
  // The conditional picks between two literals and so yields a character pointer; adding the
  // std::string outputs[i] is what makes this a string concatenation.
  for (std::size_t i = 0; i < outputs.size(); ++i) text += (i ? "," : "") + outputs[i];
  return text + "]}";
}

// The first divergence the debugger reports for one output, as
// {type, path, role, mathematical, expected, actual}, or "none".
std::string divergence_of(const std::string& theory, const std::string& formula) {
  // The output gets a fixed id so that two calls differ only in the two expressions. Spans can
  // still matter, since one recorded on the formula shows up in the actual value.
  const json::Value result = debug_project(project_of({output(theory, formula, R"("output_id":"o")")}));
  if (at(result, "/findings") == "[]") return "none";
  // Only the first entry is read, so a caller that must rule out further findings has to check
  // that itself. The fields are joined without their keys, which makes their order here part of
  // every expected text in the case tables.
  const std::string d = "/first_divergences/0/divergence";
  return "{" + at(result, d + "/type") + "," + at(result, d + "/expression_path") + "," +
         at(result, d + "/semantic_difference/role") + "," + at(result, d + "/mathematical_layer") + "," +
         at(result, d + "/expected") + "," + at(result, d + "/actual") + "}";
}

const std::string kX = R"({"op":"Variable","name":"x"})";
const std::string kY = R"({"op":"Variable","name":"y"})";
// The same span twice: kSpan is written in an arbitrary member order for requests, kSpanText with
// its members sorted, as they appear in answers and in the hashed texts. A change to one has to be
// made in the other.
const std::string kSpan = R"({"file":"model.py","begin_line":7,"end_line":7,"begin_column":12,"end_column":13})";
const std::string kSpanText = R"({"begin_column":12,"begin_line":7,"end_column":13,"end_line":7,"file":"model.py"})";

// The value is spliced in unquoted, which keeps 2 and 2.0 apart as an integer and a double. A text
// value therefore needs its own quotes, as in ResultBudgetChargesTheRecordsAsBuilt.
std::string constant(const std::string& value, const std::string& extra = "") {
  return R"({"op":"Constant",)" + extra + (extra.empty() ? "" : ",") + R"("value":)" + value + "}";
}
// `args` is the inside of the list, already separated by commas; an empty text gives "args":[],
// which is a present but empty list and not a missing member.
std::string node(const std::string& op, const std::string& args, const std::string& extra = "") {
  return R"({"op":")" + op + R"(",)" + extra + (extra.empty() ? "" : ",") + R"("args":[)" + args + "]}";
}

// The answers always pair the zero count with this sentence, so both are kept in one piece and
// shared by the empty and the worked response.
constexpr const char* kMetricsBasis =
    R"("false_localization":0,"false_localization_basis":"No exact ground-truth assertion made without recorded origin evidence")";

// The whole answer for a project without findings. `status` is a bare word that gets its quotes
// here, while the other two arguments are JSON text, because the project's own values come back as
// they stand: null, "S" in quotes, or even an object.
std::string empty_result(const std::string& status, const std::string& project_status,
                         const std::string& end_to_end_status) {
  return R"({"affected_outputs":[],"debug_traces":[],"diagnostics":[],"end_to_end_status":)" + end_to_end_status +
         R"(,"findings":[],"first_divergences":[],"invalidated_claims":[],"localization_metrics":{"exact_span":0,)" +
         kMetricsBasis +
         R"(,"semantic_node_or_better":0,"span_set":0,"total":0,"unresolved":0},"minimal_divergent_subgraphs":[],)"
         R"("project_status":)" +
         project_status + R"(,"root_causes":[],"root_results":{},"status":")" + status + R"("})";
}

// ---------------------------------------------------------------------------
// Whole responses

// Add(x, Multiply(2, y)) against Add(x, Multiply(3, y)), the implementation's
// 3 carrying a complete span.
std::string worked_example(bool reordered) {
  // The two sides differ in one place, the first argument of the Multiply that is the second
  // argument of the Add. That position gives the path args, 1, args, 0, value in the expected
  // answer.
  const std::string theory = node("Add", kX + "," + node("Multiply", constant("2") + "," + kY));
  // The reordered form spells out the same formula with other member orders in its nodes and its
  // span. Both forms are held against one expected response, identifiers included, so neither a
  // hash nor a copied value may depend on the order in which members arrive.
  const std::string formula =
      reordered ? R"({"args":[{"name":"x","op":"Variable"},{"args":[{"source_span":{"end_column":13,"begin_column":12,)"
                  R"("end_line":7,"begin_line":7,"file":"model.py"},"value":3,"op":"Constant"},{"name":"y","op":"Variable"}],)"
                  R"("op":"Multiply"}],"op":"Add"})"
                : node("Add", kX + "," + node("Multiply", constant("3", R"("source_span":)" + kSpan) + "," + kY));
  // The output's own members are shuffled too: its formula comes first and its id last, where the
  // plain form starts with the id.
  const std::string out = reordered
                              ? R"({"formula":)" + formula + R"(,"residual":{"theory_expression":)" + theory +
                                    R"(},"end_to_end_status":"END_TO_END_FAILED","name":"energy","output_id":"o1"})"
                              : output(theory, formula,
                                       R"("output_id":"o1","name":"energy","end_to_end_status":"END_TO_END_FAILED")");
  // These two words are copied from the project into the answer, and the output carries its own
  // end_to_end_status, which ends up in the affected output's record.
  const std::string statuses = R"("status":"PARTIAL_END_TO_END_VERIFICATION","end_to_end_status":"END_TO_END_FAILED")";
  return reordered ? R"({"outputs":[)" + out + "]," + statuses + "}" : project_of({out}, statuses);
}

TEST(DebugProject, StatusWordsReadBackAsTheirValues) {
  // Pins the spelling of each status, since the words are part of the answers that callers read
  // and are compared literally throughout these tests.
  testing::expect_enum_words<DebugStatus>({
      {DebugStatus::SemanticDebugBlocked, "SEMANTIC_DEBUG_BLOCKED"},
      {DebugStatus::NoSemanticDivergenceFound, "NO_SEMANTIC_DIVERGENCE_FOUND"},
      {DebugStatus::SemanticDivergenceLocalized, "SEMANTIC_DIVERGENCE_LOCALIZED"},
      {DebugStatus::PartialSemanticLocalization, "PARTIAL_SEMANTIC_LOCALIZATION"},
  });
}

TEST(DebugProject, WholeResponses) {
  // The divergence identifier covers the type, both sides and the localized span, all with sorted
  // members. It covers neither the output nor the root, so the same divergence found elsewhere has
  // the same identifier.
  const std::string divergence = id("semantic-divergence", R"(["CONSTANT_MISMATCH",{"op":"Constant","value":2},)"
                                                           R"({"op":"Constant","source_span":)" +
                                                               kSpanText + R"(,"value":3},)" + kSpanText + "]");
  // The other identifiers are built on the divergence identifier and so must be computed after it.
  // The subgraph's text is that identifier alone, the trace adds one output id, and the finding
  // adds the list of all affected output ids.
  const std::string subgraph = id("minimal-divergent-subgraph", "\"" + divergence + "\"");
  const std::string trace = id("debug-trace", "[\"" + divergence + "\",\"o1\"]");
  const std::string finding = id("debug-finding", "[\"" + divergence + "\",[\"o1\"]]");
  const std::string actual = R"({"op":"Constant","source_span":)" + kSpanText + R"(,"value":3})";
  const std::string expected = R"({"op":"Constant","value":2})";
  // The path ends in the attribute that differs, while the role is the last member walked through
  // to reach the node. List positions do not count as roles, hence "args" and not 0 or "value".
  const std::string difference = R"({"path":["args",1,"args",0,"value"],"role":"args","type":"CONSTANT_MISMATCH"})";
  // An output that no root lists is reported under root:unknown, and the name and status come from
  // the output itself.
  const std::string affected =
      R"([{"artifact_outputs":[],"end_to_end_status":"END_TO_END_FAILED","name":"energy","output_id":"o1","root_id":"root:unknown"}])";
  const std::string trace_record =
      R"({"artifact_outputs":[],"dependency_path":[{"id":"@DIV@","kind":"SEMANTIC_NODE","source_span":@SPAN@},)"
      R"({"id":"o1","kind":"OUTPUT","name":"energy"}],"output_ids":["o1"],"root_cause_node":"@DIV@","trace_id":"@TRACE@"})";
  // The response is a template with @...@ marks because the same values recur in several records.
  // Writing each value once makes the test insist that, for instance, the finding, its parameters,
  // the divergence and the root cause all show the same actual node.
  std::string worked =
      R"({"affected_outputs":[],"debug_traces":[@TRACE_RECORD@],"diagnostics":[],"end_to_end_status":"END_TO_END_FAILED",)"
      R"("findings":[{"actual":@ACTUAL@,"affected_outputs":@AFFECTED@,"amplification_points":[],"blocking_evidence":[],)"
      R"("confidence":"STRONG_ROOT_CAUSE_CANDIDATE","debug_trace":@TRACE_RECORD@,"diagnostic_code":"CONSTANT_MISMATCH",)"
      R"("error_contributions":[],"expected":@EXPECTED@,"finding_id":"@FINDING@","invalidated_claims":[],)"
      R"("localization_confidence":"RECORDED_OPERATOR_OR_ARGUMENT_ORIGIN","localization_level":"EXACT_SOURCE_SPAN",)"
      R"("message_key":"semantic_debug.constant_mismatch","parameters":{"actual":@ACTUAL@,"expected":@EXPECTED@,)"
      R"("source_symbol":null},"rewrite_explanation":[],"source":@SPAN@,"source_spans":[@SPAN@],"type":"CONSTANT_MISMATCH"}],)"
      R"("first_divergences":[{"divergence":{"actual":@ACTUAL@,"divergence_id":"@DIV@","expected":@EXPECTED@,)"
      R"("expression_path":["args",1,"args",0,"value"],"mathematical_layer":true,"semantic_difference":@DIFFERENCE@,)"
      R"("source":@SPAN@,"type":"CONSTANT_MISMATCH"},"divergence_id":"@DIV@","downstream_affected_region":["o1"],)"
      R"("matching_upstream_region":[],"minimal_subgraph_id":"@SUBGRAPH@","output_ids":["o1"],"root_id":"root:unknown"}],)"
      R"("invalidated_claims":[],"localization_metrics":{"exact_span":1,@METRICS_BASIS@,"semantic_node_or_better":1,)"
      R"("span_set":0,"total":1,"unresolved":0},"minimal_divergent_subgraphs":[{"boundary_inputs":[],)"
      R"("boundary_outputs":["o1"],"implementation_nodes":[@ACTUAL@],"semantic_difference":@DIFFERENCE@,)"
      R"("source_spans":[@SPAN@],"subgraph_id":"@SUBGRAPH@","theory_nodes":[@EXPECTED@]}],)"
      R"("project_status":"PARTIAL_END_TO_END_VERIFICATION","root_causes":[{"actual_semantics":@ACTUAL@,)"
      R"("confidence":"STRONG_ROOT_CAUSE_CANDIDATE","divergence_type":"CONSTANT_MISMATCH",)"
      R"("downstream_affected_outputs":@AFFECTED@,"error_bounds_invalidated":[],"expected_semantics":@EXPECTED@,)"
      R"("finding_id":"@FINDING@","proofs_invalidated":[],"range_claims_invalidated":[],"rank":1,)"
      R"("source_file":"model.py","source_span":@SPAN@,"source_symbol":null,"upstream_context":[]}],)"
      R"("root_results":{},"status":"SEMANTIC_DIVERGENCE_LOCALIZED"})";
  // The trace record has to go in first, as its own text holds the marks for the span, the trace
  // and the divergence that the loop below fills in.
  worked = replace_all(worked, "@TRACE_RECORD@", trace_record);
  // The order inside this list does not matter, because none of the replacement texts contains a
  // mark.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"@ACTUAL@", actual}, {"@EXPECTED@", expected}, {"@AFFECTED@", affected}, {"@DIFFERENCE@", difference},
           {"@METRICS_BASIS@", kMetricsBasis}, {"@SPAN@", kSpanText}, {"@SUBGRAPH@", subgraph},
           {"@FINDING@", finding}, {"@TRACE@", trace}, {"@DIV@", divergence}}) {
    worked = replace_all(worked, from, to);
  }

  // One side records spans on its variable and its constant and the other none. An answer without
  // findings shows that where a node came from is no part of what it means.
  const std::string agreeing =  // equal up to spans
      output(node("Add", kX + "," + constant("2")),
             node("Add", std::string(R"({"op":"Variable","name":"x","source_span":{"file":"a.py"}})") + "," +
                             constant("2", R"("source_span":)" + kSpan)));
  // Here the formula is a list, not an object, so the output offers no pair to compare. Together
  // with a bare number and an output whose residual is a number it leaves the project with nothing
  // comparable, which is reported as blocked and not as agreement.
  const std::string unpaired = output(R"({"op":"Add"})", "[1]");
  // Each case is the request's members, the whole expected response and an expected error, empty
  // for all of them. The first five have no findings and separate two reasons: nothing could be
  // compared, or what was compared agrees. The last two are the worked example in both member
  // orders.
  const testing::KernelCase cases[] = {
      {"", empty_result("SEMANTIC_DEBUG_BLOCKED", "null", "null"), ""},
      {R"("project":[1])", empty_result("SEMANTIC_DEBUG_BLOCKED", "null", "null"), ""},
      {R"("project":{"outputs":{"a":1},"status":"S","end_to_end_status":{"e":2}})",
       empty_result("SEMANTIC_DEBUG_BLOCKED", R"("S")", R"({"e":2})"), ""},
      {R"("project":)" + project_of({"7", unpaired, R"({"residual":7,"formula":{}})"}, R"("status":null)"),
       empty_result("SEMANTIC_DEBUG_BLOCKED", "null", "null"), ""},
      {R"("project":)" + project_of({agreeing}, R"("status":"S","end_to_end_status":"E")"),
       empty_result("NO_SEMANTIC_DIVERGENCE_FOUND", R"("S")", R"("E")"), ""},
      {R"("project":)" + worked_example(false), worked, ""},
      {R"("project":)" + worked_example(true), worked, ""},
  };
  for (const testing::KernelCase& c : cases) testing::expect_kernel("E", "DEBUG_PROJECT", c);
}

// ---------------------------------------------------------------------------
// First differences and their kinds

TEST(DebugProject, FirstDifferenceKinds) {
  const std::string two = constant("2");
  // Both sides are JSON text, and `divergence` is the exact line divergence_of returns for them,
  // or "none" when they agree.
  struct Case {
    std::string theory;
    std::string formula;
    std::string divergence;
  };
  // When an attribute differs, each side is cut down to that attribute and its op, with null for
  // one that is missing, plus the implementation's source_span if it has one. When whole nodes
  // differ, both are shown in full. So extra against no extra gives {"extra":null,"op":"Constant"}
  // on the theory side, while Add against Cast keeps the args of both.
  const Case cases[] = {
      // Integers never equal doubles; zeros of either sign are equal.
      {two, constant("2.0"), R"({"CONSTANT_MISMATCH",["value"],null,true,{"op":"Constant","value":2},{"op":"Constant","value":2.0}})"},
      {constant("0.0"), constant("-0.0"), "none"},
      // A member outside both lists, here one side's "extra", differs as an
      // attribute of its node; "value" is such a member on any node but a
      // Constant.
      {constant("1"), constant("1", R"("extra":1)"),
       R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["extra"],null,true,{"extra":null,"op":"Constant"},{"extra":1,"op":"Constant"}})"},
      {R"({"value":1})", R"({"value":2})", R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["value"],null,true,{"op":null,"value":1},{"op":null,"value":2}})"},
      {R"({"op":"Literal","value":1})", R"({"op":"Literal","value":2})",
       R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["value"],null,true,{"op":"Literal","value":1},{"op":"Literal","value":2}})"},
      // Whole nodes with different ops.
      {node("Add", ""), node("Multiply", ""), R"({"OPERATOR_MISMATCH",[],null,true,{"args":[],"op":"Add"},{"args":[],"op":"Multiply"}})"},
      {node("FiniteSum", ""), node("Add", ""), R"({"REDUCTION_MISMATCH",[],null,true,{"args":[],"op":"FiniteSum"},{"args":[],"op":"Add"}})"},
      {node("Add", ""), node("Cast", ""), R"({"CAST_MISMATCH",[],null,false,{"args":[],"op":"Add"},{"args":[],"op":"Cast"}})"},
      {node("Derivative", ""), node("DiscreteDifference", ""), R"({"APPROXIMATION_FAMILY_MISMATCH",[],null,true,{"args":[],"op":"Derivative"},{"args":[],"op":"DiscreteDifference"}})"},
      {node("FiniteSum", ""), node("Quadrature", ""), R"({"REDUCTION_MISMATCH",[],null,true,{"args":[],"op":"FiniteSum"},{"args":[],"op":"Quadrature"}})"},
      {node("cast", ""), node("Add", ""), R"({"OPERATOR_MISMATCH",[],null,true,{"args":[],"op":"cast"},{"args":[],"op":"Add"}})"},
      // An op against no op is classified by the op that is present.
      {R"({"args":[]})", node("Cast", ""), R"({"CAST_MISMATCH",[],null,false,{"args":[]},{"args":[],"op":"Cast"}})"},
      {R"({"op":7,"args":[1]})", R"({"op":7,"args":[2]})", R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["args",0],"args",true,1,2})"},
      // Values without ops are judged by their position.
      {R"({"op":"If","condition":true,"then":1})", R"({"op":"If","condition":false,"then":1})", R"({"BRANCH_CONDITION_MISMATCH",["condition"],"condition",true,true,false})"},
      {R"({"op":"If","condition":true,"then":true})", R"({"op":"If","condition":true,"then":false})", R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["then"],"then",true,true,false})"},
      // List lengths and missing children.
      {R"({"op":"Index","indices":[1,2]})", R"({"op":"Index","indices":[1,2,3]})", R"({"INDEX_MISMATCH",["indices"],"indices",true,[1,2],[1,2,3]})"},
      {node("Add", "1,2"), node("Add", "1,2,3"), R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["args"],"args",true,[1,2],[1,2,3]})"},
      {R"({"op":"Sum","body":{"op":"Add"}})", R"({"op":"Sum"})", R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["body"],"body",true,{"op":"Add"},null})"},
      {R"({"op":"Sum","body":[1]})", R"({"op":"Sum","body":{"a":1}})", R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["body"],"body",true,[1],{"a":1}})"},
      // Attributes before children, and in their list order.
      {node("Add", "1", R"("dtype":"float64")"), node("Add", "2", R"("dtype":"float32","source_span":{"file":"f"})"),
       R"({"DTYPE_MISMATCH",["dtype"],null,false,{"dtype":"float64","op":"Add"},{"dtype":"float32","op":"Add","source_span":{"file":"f"}}})"},
      {R"({"op":"Sum","shape":[2],"axis":0})", R"({"op":"Sum","shape":[3],"axis":1,"method":"m"})",
       R"({"AXIS_MISMATCH",["axis"],null,true,{"axis":0,"op":"Sum"},{"axis":1,"op":"Sum"}})"},
      {R"({"op":"Grad","family_id":"a"})", R"({"op":"Grad"})", R"({"APPROXIMATION_FAMILY_MISMATCH",["family_id"],null,true,{"family_id":"a","op":"Grad"},{"family_id":null,"op":"Grad"}})"},
      // Children in list order: "input" before "body", whatever the key order.
      {R"({"op":"Map","body":1,"input":1})", R"({"op":"Map","body":2,"input":2})", R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["input"],"input",true,1,2})"},
      // Members outside both lists are compared after them.
      {R"({"op":"Compare","comparison":"<","args":[1,3]})", R"({"op":"Compare","comparison":">","args":[1,2]})",
       R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["args",1],"args",true,3,2})"},
      // An argument without its own span takes its call's argument span,
      // on the implementation side only.
      {node("Add", kX + "," + two), node("Add", kX + "," + constant("3"), R"("argument_spans":[{"file":"a"},{"file":"b"}])"),
       R"({"CONSTANT_MISMATCH",["args",1,"value"],"args",true,{"op":"Constant","value":2},{"op":"Constant","source_span":{"file":"b"},"value":3}})"},
      {node("Add", "1"), node("Add", "2", R"("argument_spans":[{"file":"a"}])"),
       R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["args",0],"args",true,1,{"source_span":{"file":"a"}}})"},
      {node("Add", constant("3", R"("source_span":{"file":"a"})")), node("Add", constant("3"), R"("argument_spans":[{"file":"a"}])"), "none"},
      {node("Add", two), node("Add", constant("3", R"("source_span":{"file":"own"})"), R"("argument_spans":[{"file":"a"}])"),
       R"({"CONSTANT_MISMATCH",["args",0,"value"],"args",true,{"op":"Constant","value":2},{"op":"Constant","source_span":{"file":"own"},"value":3}})"},
      {node("Add", node("Neg", "1")), node("Cast", node("Neg", "2"), R"("argument_spans":[{"file":"a"}])"),
       R"({"CAST_MISMATCH",[],null,false,{"args":[{"args":[1],"op":"Neg"}],"op":"Add"},{"args":[{"args":[2],"op":"Neg"}],"argument_spans":[{"file":"a"}],"op":"Cast"}})"},
  };
  // The two expressions are printed on failure because the loop gives every case the same source
  // position.
  for (const Case& c : cases) EXPECT_EQ(divergence_of(c.theory, c.formula), c.divergence) << c.theory << " / " << c.formula;
}

// A reference to a bound variable. Whether it is really bound depends on the binders around the
// place where it is put, so the same text can be bound in one case and free in another.
std::string bound(const std::string& name) { return R"({"op":"BoundVariable","name":")" + name + "\"}"; }

// A FiniteSum over `index` from 0 to n; `extra` adds members.
std::string finite_sum(const std::string& index, const std::string& body, const std::string& extra = "") {
  // The bounds are the same on both sides of each comparison, a constant 0 and the free variable
  // n, so a reported difference must come from the index, the body or `extra`.
  return R"({"op":"FiniteSum","bound_index":")" + index + R"(","lower":)" + constant("0") +
         R"(,"upper":{"op":"FreeVariable","name":"n"},)" + extra + (extra.empty() ? "" : ",") + R"("body":)" + body +
         "}";
}

// An array of zeros whose one extent is the variable `extent`.
std::string zeros(const std::string& extent) { return R"({"op":"Zeros","shape":[)" + bound(extent) + "]}"; }

TEST(DebugProject, MembersOutsideTheListsAreCompared) {
  // Shared by the builders below as limits, targets and start values; the pair zero and one also
  // supplies the plain constant mismatches.
  const std::string zero = constant("0");
  const std::string one = constant("1");
  // The predicate, x LessThan 0, is fixed; a case varies either the branch's expression or the
  // otherwise value. The entry in "cases" has no op of its own, so the comparison has to walk
  // through a plain object to reach the nodes inside it.
  const auto piecewise = [&](const std::string& expression, const std::string& otherwise) {
    return R"({"op":"Piecewise","cases":[{"expression":)" + expression +
           R"(,"predicate":{"op":"Compare","comparison":"LessThan","args":[)" + kX + "," + zero +
           R"(]}}],"otherwise":)" + otherwise + "}";
  };
  // Only the function inside the integral varies. Its argument refers to the integral's own
  // variable t, which is the same on both sides.
  const auto integral = [&](const std::string& function) {
    return R"({"op":"Integral","variable":"t","lower":)" + zero + R"(,"upper":)" + one + R"(,"integrand":{"op":")" +
           function + R"(","args":[)" + bound("t") + "]}}";
  };
  // The target varies while the body stays a reference to the limit's variable h.
  const auto limit = [&](const std::string& target) {
    return R"({"op":"Limit","bound_variable":"h","target":)" + target + R"(,"body":)" + bound("h") + "}";
  };
  // `order` is spliced in as a number, so a difference is a scalar attribute and stops at the node
  // instead of being walked into.
  const auto derivative = [&](const std::string& order) {
    return R"({"op":"Derivative","variable":"x","order":)" + order + R"(,"body":)" + bound("x") + "}";
  };
  // The reduction is put in quotes here, so callers pass the bare word. Index, domain, transform
  // and start value are fixed.
  const auto transform_reduce = [&](const std::string& reduction) {
    return R"({"op":"TransformReduce","reduction":")" + reduction +
           R"(","bound_index":"i","index_domain":[0,3],"transform":)" + bound("i") + R"(,"initial_value":0})";
  };
  // This Fold has no index, so nothing in it is bound and its start value is compared like any
  // other child.
  const auto fold = [&](const std::string& initializer) {
    return R"({"op":"Fold","initializer":)" + initializer + R"(,"body":)" + kX + "}";
  };
  // These two bodies mean the same once each is placed under a sum over its own index: i times x
  // under i, and j times x under j. The second also carries a span, so the pair tests renaming and
  // bookkeeping together.
  const std::string x_times_i = node("Multiply", bound("i") + "," + kX);
  const std::string x_times_j =
      node("Multiply", bound("j") + "," + kX, R"("source_span":{"file":"impl.py"})");
  struct Case {
    std::string theory;
    std::string formula;
    std::string divergence;
  };
  // In these paths the name of a differing attribute comes last but is not the role: cases, 0,
  // expression, name has the role "expression". At the root no member was walked through, so the
  // role is null. In the cases on bound names the two sides may be spelled alike and still differ:
  // body i under a sum over i is bound, under a sum over j it is free.
  const Case cases[] = {
      // A scalar member differs as an attribute of its node.
      {kX, kY, R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["name"],null,true,{"name":"x","op":"Variable"},{"name":"y","op":"Variable"}})"},
      {R"({"op":"FunctionCall","name":"sin"})", R"({"op":"FunctionCall","name":"cos"})",
       R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["name"],null,true,{"name":"sin","op":"FunctionCall"},{"name":"cos","op":"FunctionCall"}})"},
      {node("Compare", kX + "," + kY, R"("comparison":"LessThan")"), node("Compare", kX + "," + kY, R"("comparison":"GreaterThan")"),
       R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["comparison"],null,true,{"comparison":"LessThan","op":"Compare"},{"comparison":"GreaterThan","op":"Compare"}})"},
      {derivative("1"), derivative("2"),
       R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["order"],null,true,{"op":"Derivative","order":1},{"op":"Derivative","order":2}})"},
      {transform_reduce("Add"), transform_reduce("Multiply"),
       R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["reduction"],null,true,{"op":"TransformReduce","reduction":"Add"},{"op":"TransformReduce","reduction":"Multiply"}})"},
      // A member holding a node or a list is walked into: the finding lies at
      // the deepest node that differs, reached through the member's name.
      {R"({"op":"Sin","argument":)" + kX + "}", R"({"op":"Sin","argument":)" + kY + "}",
       R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["argument","name"],"argument",true,{"name":"x","op":"Variable"},{"name":"y","op":"Variable"}})"},
      {piecewise(kX, zero), piecewise(kY, zero),
       R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["cases",0,"expression","name"],"expression",true,{"name":"x","op":"Variable"},{"name":"y","op":"Variable"}})"},
      {piecewise(kX, zero), piecewise(kX, one),
       R"({"CONSTANT_MISMATCH",["otherwise","value"],"otherwise",true,{"op":"Constant","value":0},{"op":"Constant","value":1}})"},
      {integral("Sin"), integral("Cos"),
       R"({"OPERATOR_MISMATCH",["integrand"],"integrand",true,{"args":[{"name":"t","op":"BoundVariable"}],"op":"Sin"},{"args":[{"name":"t","op":"BoundVariable"}],"op":"Cos"}})"},
      {limit(zero), limit(one),
       R"({"CONSTANT_MISMATCH",["target","value"],"target",true,{"op":"Constant","value":0},{"op":"Constant","value":1}})"},
      {fold(zero), fold(one),
       R"({"CONSTANT_MISMATCH",["initializer","value"],"initializer",true,{"op":"Constant","value":0},{"op":"Constant","value":1}})"},
      // Bound names: a reference means its binder, whatever either is called.
      {finite_sum("i", bound("i")), finite_sum("i", bound("k")),
       R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["body","name"],"body",true,{"name":"i","op":"BoundVariable"},{"name":"k","op":"BoundVariable"}})"},
      {finite_sum("i", bound("i")), finite_sum("j", bound("i")),
       R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["body","name"],"body",true,{"name":"i","op":"BoundVariable"},{"name":"i","op":"BoundVariable"}})"},
      {finite_sum("i", finite_sum("j", bound("i"))), finite_sum("i", finite_sum("j", bound("j"))),
       R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["body","body","name"],"body",true,{"name":"i","op":"BoundVariable"},{"name":"j","op":"BoundVariable"}})"},
      // A binder's bounds lie outside its scope: there i and j are free.
      {finite_sum("i", zero, R"("upper_exclusive":)" + bound("i")), finite_sum("j", zero, R"("upper_exclusive":)" + bound("j")),
       R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["upper_exclusive","name"],"upper_exclusive",true,{"name":"i","op":"BoundVariable"},{"name":"j","op":"BoundVariable"}})"},
      // Equal up to the names of bound variables and bookkeeping members.
      {finite_sum("i", x_times_i), finite_sum("j", x_times_j, R"("source_span":{"file":"impl.py"})"), "none"},
      {finite_sum("i", finite_sum("j", node("Multiply", bound("i") + "," + bound("j")))),
       finite_sum("j", finite_sum("i", node("Multiply", bound("j") + "," + bound("i")))), "none"},
      {finite_sum("i", node("Tuple", "[" + bound("i") + "]")), finite_sum("j", node("Tuple", "[" + bound("j") + "]")),
       "none"},
      {node("Add", "1"), node("Add", "1", R"("argument_spans":[{"file":"a"}])"), "none"},
      // Attributes compared as a whole are compared up to bound names too.
      {finite_sum("i", zeros("i")), finite_sum("j", zeros("j")), "none"},
      {finite_sum("i", zeros("i")), finite_sum("i", zeros("j")),
       R"({"SHAPE_MISMATCH",["body","shape"],"body",true,{"op":"Zeros","shape":[{"name":"i","op":"BoundVariable"}]},{"op":"Zeros","shape":[{"name":"j","op":"BoundVariable"}]}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(divergence_of(c.theory, c.formula), c.divergence) << c.theory << " / " << c.formula;

  // The request as it was reported: a divergence, no longer none.
  const json::Value sin_cos = debug_result(
      R"("project": {"outputs": [{"residual": {"theory_expression": {"op": "FunctionCall", "name": "sin"}}, )"
      R"("formula": {"op": "FunctionCall", "name": "cos"}}]})");
  // The type and the status are checked separately: a difference of a kind without a word of its
  // own still counts as localized, even though neither side records a span.
  EXPECT_EQ(at(sin_cos, "/status"), R"("SEMANTIC_DIVERGENCE_LOCALIZED")");
  EXPECT_EQ(at(sin_cos, "/findings/0/type"), R"("UNKNOWN_SEMANTIC_DIVERGENCE")");
}

// A sum over i < 3 of an iteration over `index` < 2 of `body`, started from
// `start`: a Fold ("initializer", "body") or a TransformReduce
// ("initial_value", "transform").
std::string iteration_in_sum(const std::string& op, const std::string& index, const std::string& start,
                             const std::string& body) {
  // The two ops name their start value and their body differently, and the enclosing sum over i is
  // the same for both. "operation" and "reduction" are written for either op; being equal on both
  // sides, they cannot cause a difference.
  const bool fold = op == "Fold";
  return R"({"op": "FiniteSum", "bound_index": "i", "index_domain": {"lower": {"op": "Constant", "value": 0}, )"
         R"("upper_exclusive": {"op": "Constant", "value": 3}}, "body": {"op": ")" + op +
         R"(", "operation": "Add", "reduction": "Add", "bound_index": ")" + index + R"(", ")" +
         (fold ? "initializer" : "initial_value") + R"(": )" + bound(start) +
         R"(, "index_domain": {"lower": {"op": "Constant", "value": 0}, "upper_exclusive": {"op": "Constant", )"
         R"("value": 2}}, ")" + (fold ? "body" : "transform") + R"(": )" + bound(body) + "}}";
}

// The value an iteration starts from is taken before its index has a value,
// so a name there means what it means around the iteration: renaming the
// index leaves the initializer the enclosing sum's i, and an initializer
// naming the iteration's own k names no binder.
TEST(DebugProject, AnIterationStartsFromAValueOfTheEnclosingScope) {
  struct Case {
    std::string theory;
    std::string formula;
    std::string divergence;
  };
  // The tail shared by both failing cases. The theory's start value is the reference i and the
  // formula's is k; only the path before it changes with the op.
  const std::string renamed_start =
      R"({"name":"i","op":"BoundVariable"},{"name":"k","op":"BoundVariable"}})";
  // With index, start and body all called i, the start refers to the outer sum and the body to the
  // iteration. Renaming the index to k must therefore change the body and leave the start alone,
  // which gives "none". Renaming the start as well makes k refer to nothing, and leaving the body
  // at i makes it refer to the outer sum; both are reported.
  const Case cases[] = {
      {iteration_in_sum("Fold", "i", "i", "i"), iteration_in_sum("Fold", "k", "i", "k"), "none"},
      {iteration_in_sum("Fold", "i", "i", "i"), iteration_in_sum("Fold", "k", "k", "k"),
       R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["body","initializer","name"],"initializer",true,)" + renamed_start},
      {iteration_in_sum("TransformReduce", "i", "i", "i"), iteration_in_sum("TransformReduce", "k", "i", "k"), "none"},
      {iteration_in_sum("TransformReduce", "i", "i", "i"), iteration_in_sum("TransformReduce", "k", "k", "k"),
       R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["body","initial_value","name"],"initial_value",true,)" + renamed_start},
      // The body is still the iteration's own.
      {iteration_in_sum("Fold", "i", "i", "i"), iteration_in_sum("Fold", "k", "i", "i"),
       R"({"UNKNOWN_SEMANTIC_DIVERGENCE",["body","body","name"],"body",true,)"
       R"({"name":"i","op":"BoundVariable"},{"name":"i","op":"BoundVariable"}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(divergence_of(c.theory, c.formula), c.divergence) << c.theory << " / " << c.formula;

  // The project of the report: one output, theory against formula.
  const auto status = [](const std::string& formula) {
    // The output has no id here, and only the status is read, so the check covers the verdict
    // apart from the shape of the records.
    return at(debug_project(project_of({output(iteration_in_sum("Fold", "i", "i", "i"), formula)})), "/status");
  };
  EXPECT_EQ(status(iteration_in_sum("Fold", "k", "i", "k")), R"("NO_SEMANTIC_DIVERGENCE_FOUND")");
  EXPECT_EQ(status(iteration_in_sum("Fold", "k", "k", "k")), R"("SEMANTIC_DIVERGENCE_LOCALIZED")");
}

// ---------------------------------------------------------------------------
// Spans, localization, confidence and the source symbol

// How the first finding of a project is placed:
// {level, basis, source, spans, confidence, source symbol, source file,
//  [exact_span, span_set, unresolved, semantic_node_or_better]}.
std::string placement_of(const std::string& project) {
  const json::Value result = debug_project(project);
  // The four counters describe the whole project. With a single finding they mirror its level: an
  // exact span gives [1,0,0,1], a span set [0,1,0,1], a lone fallback or a bare node [0,0,0,1],
  // and an unresolved finding [0,0,1,0].
  const std::string m = "/localization_metrics/";
  return "{" + at(result, "/findings/0/localization_level") + "," + at(result, "/findings/0/localization_confidence") +
         "," + at(result, "/findings/0/source") + "," + at(result, "/findings/0/source_spans") + "," +
         at(result, "/findings/0/confidence") + "," + at(result, "/findings/0/parameters/source_symbol") + "," +
         at(result, "/root_causes/0/source_file") + ",[" + at(result, m + "exact_span") + "," +
         at(result, m + "span_set") + "," + at(result, m + "unresolved") + "," +
         at(result, m + "semantic_node_or_better") + "]}";
}

TEST(DebugProject, SpansLocalizationAndConfidence) {
  // Complete means a file, both lines and both columns. The columns are spelled begin_col and
  // end_col here, while kSpan uses begin_column and end_column; either pair makes a span complete.
  const std::string complete = R"({"file":"op.py","begin_line":3,"end_line":3,"begin_col":4,"end_col":5})";
  const std::string complete_text = R"({"begin_col":4,"begin_line":3,"end_col":5,"end_line":3,"file":"op.py"})";
  // The same span without end_col. One missing column is enough to turn an exact location into a
  // span set of one recorded origin.
  const std::string incomplete = R"({"file":"op.py","begin_line":3,"end_line":3,"begin_col":4})";
  const std::string incomplete_text = R"({"begin_col":4,"begin_line":3,"end_line":3,"file":"op.py"})";
  const std::string fallback = R"("source_locations":[{"file":"loc.py"}])";
  // The argument has a span of its own, in arg.py, and that file appears in none of the expected
  // placements. It is there to show that an operator's finding does not collect the origins of its
  // arguments.
  const std::string argument = R"({"op":"Variable","source_span":{"file":"arg.py"}})";
  // An Add against a Multiply with equal arguments, so the operator itself is the first
  // difference. The case chooses only the operator span; the fallback location is always present.
  auto operator_output = [&](const std::string& span) {
    return output(node("Add", argument), node("Multiply", argument, R"("operator_span":)" + span), fallback);
  };
  const std::string three_from_file = constant("3", R"("source_span":{"file":"own.py"})");
  // The entries are near misses around one match for the dependency 1: a name that is a double, an
  // entry that is no object, a symbol of another kind and a span that is a string. Only sym.py may
  // be gathered.
  const std::string symbols =
      R"("project_graph":{"symbols":[{"kind":"CONSTANT","canonical_name":1.0,"source_span":{"file":"float.py"}},)"
      R"(7,{"kind":"CONSTANT","canonical_name":1,"source_span":{"file":"sym.py"}},)"
      R"({"kind":"FUNCTION","canonical_name":1,"source_span":{"file":"fn.py"}},)"
      R"({"kind":"CONSTANT","canonical_name":1,"source_span":"no object"}]})";
  const std::string at_line_7 = R"({"file":"m.py","begin_line":7,"end_line":7,"begin_column":0,"end_column":1})";
  const std::string at_line_7_text = R"({"begin_column":0,"begin_line":7,"end_column":1,"end_line":7,"file":"m.py"})";
  const std::string symbols_at_line_7 =
      R"("project_graph":{"symbols":[{"kind":"VARIABLE","canonical_name":"first","source_span":{"file":"m.py","begin_line":7.0}},)"
      R"({"kind":"VARIABLE","canonical_name":"second","source_span":{"begin_line":7,"file":"m.py"}},)"
      R"({"kind":"CONSTANT","canonical_name":"third","source_span":{"file":"m.py","begin_line":7}}]})";
  struct Case {
    std::string project;
    std::string placement;
  };
  // The cases follow the order in which origins are preferred: spans recorded on the node, then
  // symbols of a constant's dependencies, then the output's fallback locations. One complete
  // recorded span is exact, several spans or an incomplete one form a set, and one fallback span
  // names only a function. Repeated spans are listed once, so a, b, a is reported as a, b.
  const Case cases[] = {
      // A complete operator span is the one span; the arguments' origins are
      // not gathered, the fallback locations follow.
      {project_of({operator_output(complete)}),
       "{\"EXACT_SOURCE_SPAN\",\"RECORDED_OPERATOR_OR_ARGUMENT_ORIGIN\"," + complete_text + ",[" + complete_text +
           R"(,{"file":"loc.py"}],"STRONG_ROOT_CAUSE_CANDIDATE",null,"op.py",[1,0,0,1]})"},
      {project_of({operator_output(incomplete)}),
       "{\"SOURCE_SPAN_SET\",\"ORIGIN_SET_NO_SINGLE_SPAN_INVENTED\"," + incomplete_text + ",[" + incomplete_text +
           R"(,{"file":"loc.py"}],"STRONG_ROOT_CAUSE_CANDIDATE",null,"op.py",[0,1,0,1]})"},
      // A constant's symbols replace the fallback locations: 1 matches 1,
      // not 1.0, and only CONSTANT symbols with a span object count.
      {project_of({output(constant("2"), three_from_file, R"("dependencies":[1,"x"],)" + fallback)}, symbols),
       R"({"SOURCE_SPAN_SET","ORIGIN_SET_NO_SINGLE_SPAN_INVENTED",{"file":"own.py"},[{"file":"own.py"},{"file":"sym.py"}],)"
       R"("STRONG_ROOT_CAUSE_CANDIDATE",null,"own.py",[0,1,0,1]})"},
      {project_of({output(constant("2"), three_from_file, R"("dependencies":[2, 1.5],)" + fallback)}, symbols),
       R"({"SOURCE_SPAN_SET","ORIGIN_SET_NO_SINGLE_SPAN_INVENTED",{"file":"own.py"},[{"file":"own.py"},{"file":"loc.py"}],)"
       R"("STRONG_ROOT_CAUSE_CANDIDATE",null,"own.py",[0,1,0,1]})"},
      // The source symbol: any kind, the first in array order recorded at the
      // span's file and first line (7.0 is not line 7).
      {project_of({output(constant("2"), constant("3", R"("source_span":)" + at_line_7))}, symbols_at_line_7),
       "{\"EXACT_SOURCE_SPAN\",\"RECORDED_OPERATOR_OR_ARGUMENT_ORIGIN\"," + at_line_7_text + ",[" + at_line_7_text +
           R"(],"STRONG_ROOT_CAUSE_CANDIDATE","second","m.py",[1,0,0,1]})"},
      // A dtype difference is not mathematical: exact, yet only possible.
      {project_of({output(node("Add", "", R"("dtype":"f64")"),
                          node("Add", "", R"("dtype":"f32","source_span":)" + at_line_7))}),
       "{\"EXACT_SOURCE_SPAN\",\"RECORDED_OPERATOR_OR_ARGUMENT_ORIGIN\"," + at_line_7_text + ",[" + at_line_7_text +
           R"(],"POSSIBLE_ROOT_CAUSE",null,"m.py",[1,0,0,1]})"},
      // One fallback span, taken as it stands; a span without "file" and a
      // symbol without "file" or "begin_line" on both sides match, a
      // non-string name gives "".
      {project_of({output(node("Add", ""), node("Neg", ""), R"("source_locations":[{"line":2}])")},
                  R"("project_graph":{"symbols":[{"canonical_name":5,"source_span":{"kind":"x"}}]})"),
       R"({"SOURCE_FUNCTION","FALLBACK_OUTPUT_OR_SYMBOL_SPAN",{"line":2},[{"line":2}],"POSSIBLE_ROOT_CAUSE","",null,[0,0,0,1]})"},
      {project_of({output(node("Add", ""), node("Neg", ""), R"("source_locations":["main.py"])")}),
       R"({"SOURCE_FUNCTION","FALLBACK_OUTPUT_OR_SYMBOL_SPAN","main.py",["main.py"],"POSSIBLE_ROOT_CAUSE",null,null,[0,0,0,1]})"},
      // Fallback spans alone, however many, name at most a possible root
      // cause: a strong one is placed by an origin recorded on the node. So
      // are the spans of a constant's symbols, and a node whose only origin
      // is an incomplete operator span is placed by the first fallback span.
      {project_of({output(node("Add", ""), node("Neg", ""), R"("source_locations":[{"file":"a"},{"file":"b"},{"file":"a"}])")}),
       R"({"SOURCE_SPAN_SET","ORIGIN_SET_NO_SINGLE_SPAN_INVENTED",{"file":"a"},[{"file":"a"},{"file":"b"}],)"
       R"("POSSIBLE_ROOT_CAUSE",null,"a",[0,1,0,1]})"},
      {project_of({output(constant("2"), constant("3"), R"("dependencies":["c"],)" + fallback)},
                  R"("project_graph":{"symbols":[{"kind":"CONSTANT","canonical_name":"c","source_span":{"file":"c1.py"}},)"
                  R"({"kind":"CONSTANT","canonical_name":"c","source_span":{"file":"c2.py"}}]})"),
       R"({"SOURCE_SPAN_SET","ORIGIN_SET_NO_SINGLE_SPAN_INVENTED",{"file":"c1.py"},[{"file":"c1.py"},{"file":"c2.py"}],)"
       R"("POSSIBLE_ROOT_CAUSE","c","c1.py",[0,1,0,1]})"},
      {project_of({output(node("FiniteSum", ""), node("Add", "", R"("operator_span":)" + incomplete),
                          R"("source_locations":[{"file":"a"},{"file":"b"}])")}),
       R"({"SOURCE_SPAN_SET","ORIGIN_SET_NO_SINGLE_SPAN_INVENTED",{"file":"a"},[{"file":"a"},{"file":"b"}],)"
       R"("POSSIBLE_ROOT_CAUSE",null,"a",[0,1,0,1]})"},
      // No span at all: an object is the node only, anything else unresolved.
      {project_of({output(node("Add", ""), node("Neg", ""), R"("source_locations":{"file":"a"})")}),
       R"({"CORRECT_SEMANTIC_NODE","SEMANTIC_NODE_ONLY",null,[],"POSSIBLE_ROOT_CAUSE",null,null,[0,0,0,1]})"},
      {project_of({output(node("Add", "1"), node("Add", "2"))}),
       R"({"UNRESOLVED","NO_RECORDED_ORIGIN",null,[],"POSSIBLE_ROOT_CAUSE",null,null,[0,0,1,0]})"},
  };
  for (const Case& c : cases) EXPECT_EQ(placement_of(c.project), c.placement) << c.project;
}

TEST(DebugProject, ApproximationFindingsInvalidateTheCertifiedClaims) {
  const json::Value result =
      debug_project(project_of({output(node("Derivative", ""), node("DiscreteDifference", ""))}));
  // The list is compared as text, so the order of the two claims is fixed as well.
  EXPECT_EQ(at(result, "/findings/0/invalidated_claims"),
            R"(["CERTIFIED_BOUND_INVALIDATED","APPROXIMATION_THEOREM_INVALIDATED"])");
  // The root cause repeats the finding's claims under another name; comparing the two records
  // keeps them from drifting apart.
  EXPECT_EQ(at(result, "/root_causes/0/error_bounds_invalidated"), at(result, "/findings/0/invalidated_claims"));
  // The message key is the divergence type in lower case behind a common prefix, as
  // semantic_debug.constant_mismatch is in the worked response.
  EXPECT_EQ(at(result, "/findings/0/message_key"), R"("semantic_debug.approximation_family_mismatch")");
}

// ---------------------------------------------------------------------------
// Root-cause groups

// The root-cause key of a candidate whose two sides are Constant a and b
// without spans, hashed from its written-out text.
std::string constant_key(const std::string& root, const std::string& a, const std::string& b) {
  // Each side enters the key as a string that holds the node's JSON text, not as a nested object,
  // which is why the quotes inside it are escaped. For the value 2 the element is
  // "{\"op\":\"Constant\",\"value\":2}", with the outer quotes included.
  auto signature = [](const std::string& value) {
    return R"("{\"op\":\"Constant\",\"value\":)" + value + R"(}")";
  };
  // The root is the first element, so equal divergences under different roots get different keys
  // and stay in separate groups. The output id is absent, which is what lets several outputs share
  // one group.
  return id("root-cause-key",
            "[\"" + root + "\",\"CONSTANT_MISMATCH\",null," + signature(a) + "," + signature(b) + "]");
}

TEST(DebugProject, GroupsJoinOutputsWithOneRootCause) {
  // The four outputs passed below hold the same constants, 2 against 3. They differ only in id,
  // name and span, so any split between them comes from one of those.
  const std::string same = output(constant("2"), constant("3"), R"("output_id":"o1")");
  const std::string other = output(constant("2"), constant("3", R"("source_span":{"file":"x"})"), R"("output_id":"o2")");
  // The same id as `same` but with a name. The record expected below still says "output", the
  // default name, so the first output with an id is the one that is kept.
  const std::string again = output(constant("2"), constant("3"), R"("output_id":"o1","name":"again")");
  // Spans outside the localized one do not split a group: o2's span is
  // localized, so o2 stands apart; o1 twice is listed once.
  json::Value result = debug_project(project_of({same, output(constant("2"), constant("3"), R"("output_id":"o3")"), again, other}));
  // Groups are ordered by their hashed key, not by input. That the group of o1 and o3 is at index
  // 0 follows from the texts hashed here, so other constants or another root could put o2's group
  // first and move the indices below.
  EXPECT_EQ(at(result, "/findings/0/affected_outputs"),
            R"([{"artifact_outputs":[],"end_to_end_status":null,"name":"output","output_id":"o1","root_id":"root:unknown"},)"
            R"({"artifact_outputs":[],"end_to_end_status":null,"name":"output","output_id":"o3","root_id":"root:unknown"}])")
      << json::to_compact(result);
  EXPECT_EQ(at(result, "/first_divergences/0/output_ids"), R"(["o1","o3"])");
  // The total counts groups, not outputs: four outputs went in, and o1 with o3 forms one group
  // while o2 forms the other.
  EXPECT_EQ(at(result, "/localization_metrics/total"), "2");

  // Bookkeeping members at any depth do not split a group either; the
  // first output's value stands for the group.
  result = debug_project(project_of(
      {output(constant("2"), node("Neg", R"({"op":"V","canonical_name":"a"})", R"("expression_id":"e1")"),
              R"("output_id":"o1")"),
       output(constant("2"), node("Neg", R"({"op":"V","canonical_name":"b","api":1})", R"("provenance":"p")"),
              R"("output_id":"o2")")}));
  // The two formulas differ in canonical_name, api, expression_id and provenance, some on the Neg
  // and some on its argument. None of these may reach the key, or the outputs would fall into two
  // groups.
  EXPECT_EQ(at(result, "/first_divergences/0/output_ids"), R"(["o1","o2"])") << json::to_compact(result);
  // Bookkeeping members are ignored for grouping but kept in the record: the actual value still
  // shows the canonical_name and the expression_id of o1's formula.
  EXPECT_EQ(at(result, "/findings/0/actual"),
            R"({"args":[{"canonical_name":"a","op":"V"}],"expression_id":"e1","op":"Neg"})");

  // The same divergence under two roots: equal divergence and subgraph ids,
  // different finding ids, ranked by key.
  const std::string roots =
      R"("roots":[{"root_id":"r1","outputs":[{"output_id":"o1"}]},{"root_id":"r2","outputs":[{"output_id":"o2"}]}])";
  // Two identical comparisons whose only relevant difference is the root that lists them, r1 for
  // o1 and r2 for o2.
  result = debug_project(project_of({output(constant("2"), constant("3"), R"("output_id":"o1")"),
                                     output(constant("2"), constant("3"), R"("output_id":"o2")")},
                                    roots));
  // Rules out a third finding. The checks that follow read indices 0 and 1 only and would not
  // notice one.
  ASSERT_EQ(at(result, "/findings/2"), "<absent>");
  // Divergence and subgraph identifiers are hashed from the difference alone, so they repeat
  // across roots and cannot serve as unique keys for the entries of the answer.
  EXPECT_EQ(at(result, "/first_divergences/0/divergence_id"), at(result, "/first_divergences/1/divergence_id"));
  EXPECT_EQ(at(result, "/minimal_divergent_subgraphs/0/subgraph_id"),
            at(result, "/minimal_divergent_subgraphs/1/subgraph_id"));
  // The finding identifier also covers the affected outputs, and ["o1"] and ["o2"] give different
  // hashes.
  EXPECT_NE(at(result, "/findings/0/finding_id"), at(result, "/findings/1/finding_id"));
  // Which root comes first depends on the two hashes, so the order is computed from the hand-built
  // keys instead of being written down.
  const bool r1_first = constant_key("r1", "2", "3") < constant_key("r2", "2", "3");
  EXPECT_EQ(at(result, "/first_divergences/0/root_id"), r1_first ? R"("r1")" : R"("r2")");
  // Ranks start at 1 while list positions start at 0. The root causes and the findings are in the
  // same order, which the last check confirms for the second group.
  EXPECT_EQ(at(result, "/root_causes/0/rank"), "1");
  EXPECT_EQ(at(result, "/root_causes/1/rank"), "2");
  EXPECT_EQ(at(result, "/root_causes/1/finding_id"), at(result, "/findings/1/finding_id"));
}

TEST(DebugProject, GroupsAreRankedByKeyNotByWalk) {
  std::vector<std::string> outputs;
  std::vector<std::pair<std::string, std::string>> expected;  // (key, output id)
  // Six outputs compare 1 with 10 to 15, so each has its own key and forms its own group. The
  // names o0 to o5 record the input order, which the hashed keys are unlikely to reproduce.
  for (int i = 0; i < 6; ++i) {
    const std::string value = std::to_string(10 + i);
    outputs.push_back(output(constant("1"), constant(value), R"("output_id":"o)" + std::to_string(i) + "\""));
    expected.emplace_back(constant_key("root:unknown", "1", value), "[\"o" + std::to_string(i) + "\"]");
  }
  // Pairs sort by their first member, and the keys all differ, so the output ids never decide the
  // order.
  std::sort(expected.begin(), expected.end());
  const json::Value result = debug_project(project_of(outputs));
  for (std::size_t rank = 0; rank < expected.size(); ++rank) {
    // Each rank is tied to the output that produced it: the divergences and the ranks in the root
    // causes both have to follow the sorted keys.
    EXPECT_EQ(at(result, "/first_divergences/" + std::to_string(rank) + "/output_ids"), expected[rank].second);
    EXPECT_EQ(at(result, "/root_causes/" + std::to_string(rank) + "/rank"), std::to_string(rank + 1));
  }
}

TEST(DebugProject, OutputsWithoutIdOrName) {
  // The records name such an output "output", and its root is looked up
  // with that name; its root-cause key looks the root up with the empty
  // text, so it does not join an output whose id is "output".
  const std::string roots =
      R"("roots":[{"root_id":"r-empty","outputs":[{"output_id":""}]},{"root_id":"r-output","outputs":[{"output_id":"output"}]}])";
  // The id 7 is no string, so it counts as missing. The first output is keyed under r-empty and
  // the second under r-output, although both are then reported as "output" under r-output.
  const json::Value result =
      debug_project(project_of({output(constant("2"), constant("3"), R"("output_id":7)"),
                                output(constant("2"), constant("3"), R"("output_id":"output")")},
                               roots));
  // Two findings with the same printed root are expected here: the separation lies in the keys,
  // which the records do not show.
  ASSERT_EQ(at(result, "/findings/2"), "<absent>");
  // Both groups must show the same records, so the loop does not need to know which of the two
  // keys sorts first.
  for (const char* group : {"0", "1"}) {
    const std::string finding = std::string("/findings/") + group;
    EXPECT_EQ(at(result, finding + "/affected_outputs"),
              R"([{"artifact_outputs":[],"end_to_end_status":null,"name":"output","output_id":"output","root_id":"r-output"}])");
    EXPECT_EQ(at(result, finding + "/debug_trace/dependency_path/1"), R"({"id":"output","kind":"OUTPUT","name":"output"})");
    EXPECT_EQ(at(result, std::string("/first_divergences/") + group + "/root_id"), R"("r-output")");
  }
}

// ---------------------------------------------------------------------------
// One changed constant in a random tree

class RandomTree {
 public:
  // The same seed gives the same tree, so the seed printed by a failing check is enough to rebuild
  // the case.
  explicit RandomTree(unsigned seed) : random_(seed) {}

  // A tree of at most `depth` levels; its Constant leaves' paths are kept.
  json::Value build(json::Array& path, int depth) {
    // At depth 0 only the two leaf kinds can be drawn, which ends the recursion. Above it leaves
    // remain possible, so trees vary in height and may turn out to hold no constant at all.
    const int choice = pick(depth > 0 ? 5 : 2);
    if (choice == 0) {
      // The path is copied, because the caller goes on changing the same array while it builds the
      // siblings.
      constants_.push_back(path);
      // Values run from 0 to 4, all unsigned integers, which the test below relies on when it
      // reads them back with as_unsigned.
      return json::Value(json::Object{{"op", "Constant"}, {"value", json::Value(pick(5))}});
    }
    if (choice == 1) return json::Value(json::Object{{"op", "Variable"}, {"name", "v" + std::to_string(pick(3))}});
    if (choice == 2) {
      // Each step into a child is pushed before the recursive call and popped after it, so `path`
      // is on return what it was on entry.
      path.push_back(json::Value("body"));
      json::Value body = build(path, depth - 1);
      path.pop_back();
      return json::Value(json::Object{{"op", "Sum"}, {"body", std::move(body)}, {"index", "k"}});
    }
    json::Array args;
    // One to three arguments, never an empty list, so each Add or Multiply leads down to at least
    // one leaf.
    const int count = 1 + pick(3);
    for (int i = 0; i < count; ++i) {
      // An argument takes two steps, the member name and the position, and so needs two pops. This
      // is the form in which expression paths are reported, for example args, 1, body, value.
      path.push_back(json::Value("args"));
      path.push_back(json::Value(i));
      args.push_back(build(path, depth - 1));
      path.pop_back();
      path.pop_back();
    }
    return json::Value(json::Object{{"op", choice == 3 ? "Add" : "Multiply"}, {"args", std::move(args)}});
  }

  const std::vector<json::Array>& constants() const { return constants_; }
  // Gives 0 to n - 1; n must be positive, since a remainder by zero is undefined. The remainder is
  // slightly uneven but, unlike the standard distributions, gives the same numbers with every
  // standard library.
  int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

 private:
  std::mt19937 random_;
  std::vector<json::Array> constants_;
};

// Follows a path recorded by RandomTree: a text step selects a member, a number an element. The
// path has to exist in the tree, as nothing is checked on the way. The result points into `tree`,
// so writing through it changes the tree itself.
json::Value* at_path(json::Value& tree, const json::Array& path) {
  json::Value* current = &tree;
  for (const json::Value& step : path) {
    // On a text step find must succeed, because the next step, or the caller, dereferences its
    // result.
    current = step.is_string() ? current->as_object().find(step.as_string().view())
                               : &current->as_array()[step.as_number().as_unsigned()];
  }
  return current;
}

TEST(DebugProject, OneChangedConstantIsTheOnlyFinding) {
  int checked = 0;
  // Counts the trees checked, not the seeds tried, so skipped seeds do not reduce the coverage:
  // the loop runs until 300 trees with a constant have been compared.
  for (unsigned seed = 1; checked < 300; ++seed) {
    RandomTree tree(seed);
    json::Array root_path;
    json::Value theory = tree.build(root_path, 6);
    // Without a constant there is nothing to change, and pick would be called with 0.
    if (tree.constants().empty()) continue;
    // A reference into the tree's list of paths; it stays valid because build is not called again.
    const json::Array& leaf = tree.constants()[tree.pick(static_cast<int>(tree.constants().size()))];
    // The formula starts as a copy, so the one write below is the only difference between the two
    // sides.
    json::Value formula = theory;
    // Another integer, or the same number written as a double.
    json::Value& value = at_path(formula, leaf)->as_object()["value"];
    // A constant 3 becomes either 4 or 3.0. Both must be reported, the second because an integer
    // never equals a double, so the change can never turn out to be no change.
    value = tree.pick(2) ? json::Value(value.as_number().as_unsigned() + 1)
                         : json::Value(static_cast<double>(value.as_number().as_unsigned()));
    const json::Value result =
        debug_project(project_of({output(json::to_compact(theory), json::to_compact(formula))}));
    // The recorded path leads to the Constant node, while the difference lies in its attribute, so
    // the reported path is one step longer.
    json::Array path = leaf;
    path.push_back(json::Value("value"));
    // One changed leaf must not be reported again for the nodes above it. The check stops the test
    // on failure, as the seed is all that is needed to look further.
    ASSERT_EQ(at(result, "/findings/1"), "<absent>") << seed;
    EXPECT_EQ(at(result, "/findings/0/type"), R"("CONSTANT_MISMATCH")") << seed;
    EXPECT_EQ(at(result, "/first_divergences/0/divergence/expression_path"), json::to_compact(json::Value(path)))
        << seed;
    ++checked;
  }
}

// ---------------------------------------------------------------------------
// One random change of any member

// What an expression means, written out independently of the debugger's
// walk: bookkeeping members dropped (semantic_clean), every string
// "bound_index", "variable" and "bound_variable" replaced by a mark, and every
// BoundVariable's name by the position of its binder among those in force
// ("#n"), or, bound by none, by its spelling ("$name"). A binder's names are
// in force in its members other than its bounds. Two expressions are equal
// up to the names of bound variables exactly when these are equal JSON values.
class Meaning {
 public:
  // Clears the scope, so one Meaning can be used for any number of expressions. Cleaning comes
  // first, so spans and other bookkeeping are gone before anything is compared.
  json::Value of(const json::Value& value) {
    scope_.clear();
    return walk(semantic_clean(value));
  }

 private:
  // The three members that can name a bound variable. The list in walk below and the ones in
  // RandomExpression have to name the same three, or the oracle and the generator would disagree
  // on what a binder is.
  static bool binds(std::string_view key) {
    return key == "bound_index" || key == "variable" || key == "bound_variable";
  }

  json::Value walk(const json::Value& value) {
    if (const json::Array* items = value.if_array()) {
      json::Array out;
      for (const json::Value& item : *items) out.push_back(walk(item));
      return json::Value(std::move(out));
    }
    const json::Object* node = value.if_object();
    if (node == nullptr) return value;
    // All names are gathered before any member is walked, because a binder's body can come before
    // its name: in sorted order "body" precedes "bound_index".
    std::vector<std::string> names;
    for (const char* key : {"bound_index", "variable", "bound_variable"}) {
      if (const json::String* name = node->find_string(key)) names.push_back(name->str());
    }
    const json::String* op = node->find_string("op");
    const bool reference = op != nullptr && *op == "BoundVariable";
    json::Members out;
    for (const json::Member& member : *node) {
      // Only a text counts as a bound name. With any other value the member falls through to the
      // last branch and is compared as ordinary content, as random changes do produce such nodes.
      if (binds(member.key) && member.value.is_string()) {
        out.push_back({member.key, json::Value("<bound>")});
      } else if (reference && member.key == "name" && member.value.is_string()) {
        // The spelling is replaced by what the reference means. In a sum over i a body reference i
        // becomes #0, and so does j in a sum over j, which makes the two bodies equal.
        out.push_back({member.key, json::Value(binder_of(member.value.as_string().str()))});
      } else {
        // Decided for each member, since one node has parts on both sides of its scope. A
        // reference i in the upper bound of an outermost sum over i is walked with an empty scope
        // and becomes $i, while in the body it becomes #0.
        const bool in_force =
            !names.empty() && !ir::read_outside_binder_scope(op ? op->view() : std::string_view(), member.key);
        // The names are in force only while this member is walked. Exactly as many are removed
        // afterwards as were added, so the next member starts from the enclosing scope again.
        if (in_force) scope_.insert(scope_.end(), names.begin(), names.end());
        out.push_back({member.key, walk(member.value)});
        if (in_force) scope_.resize(scope_.size() - names.size());
      }
    }
    return json::Value(json::Object::from_unsorted(std::move(out)));
  }

  std::string binder_of(const std::string& name) const {
    // Searches from the innermost binder outwards, so the nearest one of that name wins: with i,
    // j, i in force, i gives #2 and j gives #1. The test before the decrement lets the unsigned
    // index stop at 0 without wrapping, also for an empty scope.
    for (std::size_t i = scope_.size(); i-- > 0;) {
      if (scope_[i] == name) return "#" + std::to_string(i);
    }
    // The different first character keeps a free name apart from any position, even one that is
    // spelled like a position.
    return "$" + name;
  }

  // Names of the binders around the value being walked, outermost first, so an index into it is a
  // position counted from the outside.
  std::vector<std::string> scope_;
};

// Random expressions over binders, references, calls, comparisons and
// piecewise nodes, some carrying spans and dtypes, and one random change of
// any member of one.
class RandomExpression {
 public:
  explicit RandomExpression(unsigned seed) : random_(seed) {}

  int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  // A quarter of the nodes get a span, which must make no difference, and an eighth get a dtype,
  // which does. Both are added after the node is built, so they can land on leaves and binders
  // alike.
  json::Value expression(int depth) {
    json::Object node = depth <= 0 ? leaf() : inner(depth - 1);
    if (pick(4) == 0) {
      node.insert_or_assign("source_span", json::Value(json::Object{{"file", "f.py"}, {"begin_line", pick(3)}}));
    }
    if (pick(8) == 0) node.insert_or_assign("dtype", "float64");
    return json::Value(std::move(node));
  }

  json::Value scalar() {
    // The values are chosen to collide with what the expressions hold: names of binders, 1 beside
    // 1.0, function and comparison names, and "BoundVariable", which can turn another node into a
    // reference when it replaces an op.
    static const json::Value kScalars[] = {json::Value("i"),   json::Value("j"),   json::Value("x"),
                                           json::Value("sin"), json::Value("cos"), json::Value("LessThan"),
                                           json::Value("BoundVariable"), json::Value(0), json::Value(1),
                                           json::Value(1.0),   json::Value(true),  json::Value()};
    return kScalars[pick(static_cast<int>(std::size(kScalars)))];
  }

  // Changes one member of one object, or one element of one array, of
  // `tree`, which must hold one: removes it, replaces it with a scalar or a
  // new expression, adds a member beside it, or renames a binder with the
  // references it binds (which may still capture another reference).
  void change(json::Value& tree) {
    // Pointers into the tree, each usable for one change only: erasing or inserting can move the
    // other values. That is why every branch below makes its change and returns.
    std::vector<json::Value*> containers;
    collect(tree, containers);
    std::vector<json::Value*> binders;
    for (json::Value* container : containers) {
      if (container->is_object() && binding_member(container->as_object()) != nullptr) binders.push_back(container);
    }
    // When there is a binder, a third of the changes are renamings. Drawing members blindly would
    // seldom rename a binder together with its references, and those are the cases that must come
    // out equal.
    if (!binders.empty() && pick(3) == 0) {
      rename_binder(binders[pick(static_cast<int>(binders.size()))]->as_object());
      return;
    }
    // The draw is over containers, not nodes, so the plain objects inside "cases" and inside spans
    // can be changed as well. A change inside a span leaves the meaning alone.
    json::Value& container = *containers[pick(static_cast<int>(containers.size()))];
    if (json::Array* items = container.is_array() ? &container.as_array() : nullptr) {
      const auto at = items->begin() + pick(static_cast<int>(items->size()));
      // Removing an element shifts those after it and may leave the list empty; otherwise the
      // element is replaced by a scalar or a small expression.
      if (pick(3) == 0) {
        items->erase(at);
      } else {
        *at = pick(2) ? scalar() : expression(pick(2));
      }
      return;
    }
    json::Object& node = container.as_object();
    auto member = node.begin() + pick(static_cast<int>(node.size()));
    // A copy, because erase would otherwise be given a key that belongs to the very member it
    // destroys.
    const std::string key = member->key.str();
    // Two of the five draws reach the default, so replacing by a scalar is twice as likely as each
    // of the others. The scalar may equal the old value, in which case nothing has changed; the
    // test asks Meaning for the verdict and does not assume a difference.
    switch (pick(5)) {
      case 0:
        node.erase(key);
        return;
      case 1:
        member->value = expression(pick(2));
        return;
      case 2: {
        // A mix of members that are ignored, such as source_span and canonical_name, and members
        // that count, such as dtype and order. If the node already has the member, its value is
        // overwritten.
        static const char* kKeys[] = {"extra", "order", "name", "source_span", "canonical_name", "dtype", "argument"};
        node.insert_or_assign(kKeys[pick(7)], pick(2) ? scalar() : expression(0));
        return;
      }
      default:
        member->value = scalar();
        return;
    }
  }

 private:
  // Three names are few enough that nested binders often shadow each other and a renamed one often
  // captures a reference.
  static constexpr const char* kBinderNames[] = {"i", "j", "k"};

  // Returns the first member that names a bound variable by a text, or null if the node binds
  // nothing. The nodes built by inner have at most one such member.
  static json::Member* binding_member(json::Object& node) {
    for (json::Member& member : node) {
      if ((member.key == "bound_index" || member.key == "variable" || member.key == "bound_variable") &&
          member.value.is_string()) {
        return &member;
      }
    }
    return nullptr;
  }

  // Gives the node's bound variable another name, and the references it
  // binds with it.
  void rename_binder(json::Object& node) {
    // The node must be a binder: the result is dereferenced unchecked, and change only passes
    // nodes for which binding_member found something.
    json::Member& binding = *binding_member(node);
    // Copied before the member is overwritten, since the references are still looked up by the old
    // name. The new name may be the same one, which leaves the expression as it was.
    const std::string old_name = binding.value.as_string().str();
    const std::string new_name = kBinderNames[pick(3)];
    binding.value = json::Value(new_name);
    const json::String* op = node.find_string("op");
    const std::string_view operation = op ? op->view() : std::string_view();
    for (json::Member& other : node) {
      // A binder's bounds keep their references, as those mean something outside it. The binding
      // member itself is also passed to rename, which ignores plain texts.
      if (!ir::read_outside_binder_scope(operation, other.key.view())) rename(other.value, old_name, new_name);
    }
  }

  json::Object leaf() {
    switch (pick(3)) {
      case 0: {
        // 2 and 2.0 are both present, so a changed constant can differ in its kind of number
        // alone.
        const json::Value values[] = {json::Value(0), json::Value(2), json::Value(2.0)};
        return {{"op", "Constant"}, {"value", values[pick(3)]}};
      }
      case 1:
        return {{"op", "FreeVariable"}, {"name", pick(2) ? "x" : "y"}};
      default: {
        // Mostly a binder in force, innermost first; now and then a name
        // that may be bound by none.
        std::string name = kBinderNames[pick(3)];
        // With three binders in force this takes the last or the one before it. With one in force
        // the minimum is 1, pick gives 0 and the index is 0, so the lookup stays in range. A
        // quarter of the time the random name is kept, which may be bound by chance.
        if (!binders_.empty() && pick(4) != 0) name = binders_[binders_.size() - 1 - pick(static_cast<int>(std::min<std::size_t>(binders_.size(), 2)))];
        return {{"op", "BoundVariable"}, {"name", name}};
      }
    }
  }

  // Builds the part of a binder that lies in its scope. The name is in force only during the call,
  // so siblings built before or after it do not see it.
  json::Value scoped(const std::string& name, int depth) {
    binders_.push_back(name);
    json::Value body = expression(depth);
    binders_.pop_back();
    return body;
  }

  json::Object inner(int depth) {
    // Drawn whether or not the chosen node binds anything; only the last three kinds use it.
    const std::string name = kBinderNames[pick(3)];
    // `depth` has already been lowered by the caller and is passed on unchanged. Elements of a
    // braced list are evaluated from left to right, so the draws inside each node happen in a
    // fixed order.
    switch (pick(9)) {
      case 0:
      case 1: {
        json::Array args;
        for (int i = 0, n = 1 + pick(3); i < n; ++i) args.push_back(expression(depth));
        return {{"op", pick(2) ? "Add" : "Multiply"}, {"args", std::move(args)}};
      }
      case 2:
        return {{"op", "Compare"},
                {"comparison", pick(2) ? "LessThan" : "GreaterThan"},
                {"args", json::Array{expression(depth), expression(depth)}}};
      case 3:
        return {{"op", "FunctionCall"}, {"name", pick(2) ? "sin" : "cos"}, {"args", json::Array{expression(depth)}}};
      case 4:
        return {{"op", "Sin"}, {"argument", expression(depth)}};
      case 5:
        // The branch is a plain object without an op, which makes the comparison pass through a
        // level that is not a node.
        return {{"op", "Piecewise"},
                {"cases", json::Array{json::Value(json::Object{{"expression", expression(depth)},
                                                               {"predicate", expression(depth)}})}},
                {"otherwise", expression(depth)}};
      case 6:
        // The bounds are built outside scoped, so their references are drawn from the enclosing
        // binders and can still share the new name by chance. That produces the cases where a
        // renaming must leave a bound untouched.
        return {{"op", "FiniteSum"}, {"bound_index", name}, {"lower", expression(0)}, {"upper", expression(0)},
                {"body", scoped(name, depth)}};
      case 7:
        return {{"op", "Integral"}, {"variable", name}, {"lower", expression(0)}, {"upper", expression(0)},
                {"integrand", scoped(name, depth)}};
      default:
        // The op and the member that names the variable are drawn independently, so either op
        // occurs with either spelling.
        return {{"op", pick(2) ? "Limit" : "Derivative"}, {pick(2) ? "bound_variable" : "variable", name},
                {"target", expression(0)}, {"order", 1 + pick(2)}, {"body", scoped(name, depth)}};
    }
  }

  // Lists the value itself and everything below it, parents before children. Empty containers are
  // left out, because change picks one of the entries and pick cannot be called with 0.
  static void collect(json::Value& value, std::vector<json::Value*>& out) {
    if (value.is_array()) {
      if (!value.as_array().empty()) out.push_back(&value);
      for (json::Value& item : value.as_array()) collect(item, out);
    } else if (value.is_object()) {
      if (!value.as_object().empty()) out.push_back(&value);
      for (json::Member& member : value.as_object()) collect(member.value, out);
    }
  }

  // Renames the references to a binder inside `value`, which lies in its
  // scope, down to the binders that bind the old name again.
  static void rename(json::Value& value, const std::string& from, const std::string& to) {
    if (value.is_array()) {
      for (json::Value& item : value.as_array()) rename(item, from, to);
      return;
    }
    if (!value.is_object()) return;
    json::Object& node = value.as_object();
    const json::String* op = node.find_string("op");
    // A reference has nothing below it to rename, so the walk ends here whether or not the name
    // matches.
    if (op != nullptr && *op == "BoundVariable") {
      if (const json::String* name = node.find_string("name"); name != nullptr && *name == from) {
        node.insert_or_assign("name", json::Value(to));
      }
      return;
    }
    // Set when this node binds the old name again, so that references in its scope belong to it
    // and not to the binder being renamed.
    bool shadows = false;
    for (const char* key : {"bound_index", "variable", "bound_variable"}) {
      if (const json::String* name = node.find_string(key); name != nullptr && *name == from) shadows = true;
    }
    // Below a shadowing binder only the members outside its scope are followed. When the outer i
    // is renamed, an inner sum over i has its bounds renamed but its body left alone.
    for (json::Member& member : node) {
      if (!shadows || ir::read_outside_binder_scope(op ? op->view() : std::string_view(), member.key.view())) {
        rename(member.value, from, to);
      }
    }
  }

  std::mt19937 random_;
  // The names in force at the point being built, innermost last; empty again once the outermost
  // expression is finished.
  std::vector<std::string> binders_;
};

TEST(DebugProject, NoDivergenceExactlyWhenEqualUpToBoundNames) {
  // Serves as the oracle. It shares semantic_clean and read_outside_binder_scope with the library,
  // so those two are taken as given here and the comparison walk is what is tested.
  Meaning meaning;
  int equal = 0;
  int different = 0;
  int renamed = 0;  // equal, but with other names for bound variables
  for (unsigned seed = 1; seed <= 400; ++seed) {
    RandomExpression random(seed);
    const json::Value theory = random.expression(3);
    json::Value formula = theory;
    // At most one change is made, but it may be void, meaningless, or a renaming. Whether the
    // sides still agree is therefore worked out and not known in advance.
    random.change(formula);
    const bool same = meaning.of(theory) == meaning.of(formula);
    (same ? equal : different) += 1;
    // Equal in meaning but unequal after cleaning leaves renamed bound variables as the
    // difference. The truth value is added as 0 or 1.
    renamed += same && !(semantic_clean(theory) == semantic_clean(formula));
    const json::Value result =
        debug_project(project_of({output(json::to_compact(theory), json::to_compact(formula))}));
    // Checked in both directions: an equal pair reported as different fails as surely as a
    // difference that is missed.
    EXPECT_EQ(at(result, "/status"), same ? R"("NO_SEMANTIC_DIVERGENCE_FOUND")" : R"("SEMANTIC_DIVERGENCE_LOCALIZED")")
        << seed << ": " << json::to_compact(theory) << " / " << json::to_compact(formula);
  }
  // Each answer occurs often enough to be tested, renamed binders too.
  EXPECT_GT(equal, 100);
  // The seeds are fixed, so the counts are too. These bounds fail if a change to the generator
  // makes one of the outcomes rare, which would leave the loop passing without testing much.
  EXPECT_GT(different, 100);
  EXPECT_GT(renamed, 40);
}

// ---------------------------------------------------------------------------
// Bad input, the result budget and the depth of answers

TEST(DebugProject, ContentOfAnyShapeIsAnswered) {
  const std::string pair = output(constant("2"), constant("3"), R"("output_id":"o")");
  struct Case {
    std::string project;
    std::string status;
  };
  // Members of the wrong shape are passed over and not refused. With no usable pair the project is
  // blocked; with one usable pair the finding is still made, even if the roots, the symbols, the
  // dependencies or the name are unusable.
  const Case cases[] = {
      {"null", "SEMANTIC_DEBUG_BLOCKED"},
      {R"({"outputs":[null,[],"o",{"formula":{}},{"residual":{"theory_expression":[]},"formula":{}}]})",
       "SEMANTIC_DEBUG_BLOCKED"},
      {project_of({pair}, R"("roots":{"root_id":"r"},"project_graph":{"symbols":{"kind":"CONSTANT"}})"),
       "SEMANTIC_DIVERGENCE_LOCALIZED"},
      {project_of({pair}, R"("roots":[1,{"outputs":7},{"root_id":3,"outputs":[5,{"output_id":"o"}]}],"project_graph":[])"),
       "SEMANTIC_DIVERGENCE_LOCALIZED"},
      {project_of({output(constant("2"), constant("3"), R"("dependencies":"c","source_locations":7,"name":[])")},
                  R"("project_graph":{"symbols":[null,{"kind":"CONSTANT","canonical_name":"c","source_span":{}}]})"),
       "SEMANTIC_DIVERGENCE_LOCALIZED"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(at(debug_project(c.project), "/status"), "\"" + c.status + "\"") << c.project;
  }
  // A root whose id is no string names the root unknown, even when a later
  // root lists the output too.
  const json::Value result = debug_project(project_of(
      {pair}, R"("roots":[{"root_id":3,"outputs":[{"output_id":"o"}]},{"root_id":"r","outputs":[{"output_id":"o"}]}])"));
  // The search ends at the first root that lists the output, and the unusable id there is not made
  // up for by r.
  EXPECT_EQ(at(result, "/first_divergences/0/root_id"), R"("root:unknown")");
}

std::string many_outputs(int count, bool shared, const std::string& extra) {
  std::string outputs;
  for (int i = 0; i < count; ++i) {
    // Without sharing, output i compares i with i.5, for example 7 with 7.5, so each has its own
    // divergence. With sharing, all compare 1 with 2 and fall into one group. `extra` follows
    // other members here and must bring its own leading comma.
    outputs += (i ? "," : "") + output(constant(shared ? "1" : std::to_string(i)),
                                      constant(shared ? "2" : std::to_string(i) + ".5"),
                                      R"("output_id":"o)" + std::to_string(i) + "\"" + extra);
  }
  return outputs;
}

TEST(DebugProject, ResultBudget) {
  // Every output's constant mismatch gathers the span of every symbol its
  // dependencies name: 2000 × 2000 span copies are refused.
  std::string symbols;
  // All symbols have the name c but different lines, so none of their spans is dropped as a
  // repetition.
  for (int i = 0; i < 2000; ++i) {
    symbols += std::string(i ? "," : "") + R"({"kind":"CONSTANT","canonical_name":"c","source_span":{"file":"constants/physical.py","begin_line":)" +
               std::to_string(i) + "}}";
  }
  const std::string flood = R"({"project_graph":{"symbols":[)" + symbols + R"(]},"outputs":[)" +
                            many_outputs(2000, false, R"(,"dependencies":["c"])") + "]}";
  // Shows that the request itself is modest: it is the size of the answer that grows with the
  // product of symbols and outputs.
  EXPECT_LT(flood.size(), 1'000'000u);
  const testing::KernelOutcome refused = run_kernel(debug_request("\"project\":" + flood).c_str());
  // A refused request gives no partial answer, only the error.
  EXPECT_EQ(refused.response, "");
  EXPECT_EQ(refused.error, budget_refusal("project debugger"));

  // 2000 outputs sharing one divergence answer with one finding.
  const json::Value shared = debug_project(R"({"outputs":[)" + many_outputs(2000, true, "") + "]}");
  // Grouping keeps this one within the budget: the difference is recorded once, and each further
  // output adds only its own entry.
  EXPECT_EQ(at(shared, "/localization_metrics/total"), "1");
  // Index 1999 exists and is o1999, so no output was dropped and they are listed in input order.
  EXPECT_EQ(at(shared, "/findings/0/affected_outputs/1999/output_id"), R"("o1999")");
}

TEST(DebugProject, ResultBudgetChargesTheRecordsAsBuilt) {
  // Constants of two n-byte texts: each side is copied once into the
  // divergence found and five times into its records, about 12n units in all.
  const auto strings = [](std::size_t n) {
    // The texts get their quotes here because constant splices its value in raw. Different letters
    // make the two sides differ whatever n is.
    const std::string theory = constant("\"" + std::string(n, 'a') + "\"");
    const std::string formula = constant("\"" + std::string(n, 'b') + "\"");
    return project_of({output(theory, formula, R"("output_id":"o")")});
  };
  // Six copies of two n-byte sides come to about 1.8 million units here and about 2.16 million for
  // the refused size below, so the two sizes bracket the budget closely.
  const json::Value answered = debug_project(strings(150'000));
  EXPECT_EQ(at(answered, "/findings/0/type"), R"("CONSTANT_MISMATCH")");
  // Measures the finished answer with the same units as the budget, which ties the charge made
  // while building to the size of what was built.
  EXPECT_LT(json::result_units(answered), json::kResultBudget);
  const testing::KernelOutcome refused = run_kernel(debug_request("\"project\":" + strings(180'000)).c_str());
  EXPECT_EQ(refused.response, "");
  EXPECT_EQ(refused.error, budget_refusal("project debugger"));
}

std::string nested(int levels) {
  // Wraps the number 1 in `levels` nodes: two levels give {"op":"B","body":{"op":"B","body":1}}.
  // The text is built in a loop, so the depth is limited only by what reads it.
  std::string text;
  for (int i = 0; i < levels; ++i) text += R"({"op":"B","body":)";
  text += "1";
  for (int i = 0; i < levels; ++i) text += "}";
  return text;
}

TEST(DebugProject, AnswersReadBack) {
  // A formula that differs at its root is copied three levels deeper into
  // its first divergence than the request holds it.
  const testing::KernelOutcome deep =
      run_kernel(debug_request("\"project\":" + project_of({output(R"({"op":"A"})", nested(123))})).c_str());
  // The depth is refused like the budget, with an empty response and an error that names the
  // limit, so a caller is not handed an answer it could not parse again.
  EXPECT_EQ(deep.response, "");
  EXPECT_EQ(deep.error, refused("project debugger result nests deeper than 126 levels"));
  // One level less is answered. The neighbouring sizes 122 and 123 pin the limit exactly, so any
  // extra nesting added to the records would make this case fail.
  const json::Value answered = debug_project(project_of({output(R"({"op":"A"})", nested(122))}));
  EXPECT_EQ(at(answered, "/findings/0/type"), R"("OPERATOR_MISMATCH")");
}

}  // namespace
}  // namespace quorlin::debugger
