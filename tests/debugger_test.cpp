// The project debugger, DEBUG_PROJECT, through the C interface: first
// differences and their kinds, span gathering and localization, root-cause
// groups and their records. Every expected identifier is the SHA-256 of a
// text written out here by hand.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "digest/digest.h"
#include "json/pointer.h"
#include "json/text.h"
#include "kernel_harness.h"

namespace quorlin::debugger_provenance {
namespace {

using testing::kernel_request;
using testing::kernel_response;
using testing::run_kernel;

std::string debug_request(const std::string& members) { return kernel_request("E", "DEBUG_PROJECT", members); }

// The result of a request that must answer.
json::Value debug_result(const std::string& members) {
  const testing::KernelOutcome outcome = run_kernel(debug_request(members).c_str());
  EXPECT_EQ(outcome.error, "") << members;
  if (outcome.response.empty()) return json::Value();
  return *json::parse(outcome.response).get("result");
}

json::Value debug_project(const std::string& project) { return debug_result("\"project\":" + project); }

std::string at(const json::Value& value, std::string_view pointer) {
  const json::Value* found = json::find_pointer(value, pointer);
  return found ? json::to_compact(*found) : "absent";
}

// An output comparing `theory` with `formula`; `extra` adds members.
std::string output(const std::string& theory, const std::string& formula, const std::string& extra = "") {
  return "{" + extra + (extra.empty() ? "" : ",") + R"("residual":{"theory_expression":)" + theory +
         R"(},"formula":)" + formula + "}";
}

std::string project_of(const std::vector<std::string>& outputs, const std::string& extra = "") {
  std::string text = "{" + extra + (extra.empty() ? "" : ",") + R"("outputs":[)";
  for (std::size_t i = 0; i < outputs.size(); ++i) text += (i ? "," : "") + outputs[i];
  return text + "]}";
}

// The first divergence the debugger reports for one output, as
// {type, path, role, mathematical, expected, actual}, or "none".
std::string divergence_of(const std::string& theory, const std::string& formula) {
  const json::Value result = debug_project(project_of({output(theory, formula, R"("output_id":"o")")}));
  if (at(result, "/findings") == "[]") return "none";
  const std::string d = "/first_divergences/0/divergence";
  return "{" + at(result, d + "/type") + "," + at(result, d + "/expression_path") + "," +
         at(result, d + "/semantic_difference/role") + "," + at(result, d + "/mathematical_layer") + "," +
         at(result, d + "/expected") + "," + at(result, d + "/actual") + "}";
}

std::string id(std::string_view prefix, std::string_view hashed_text) {
  return std::string(prefix) + ":" + sha256_hex(hashed_text).substr(0, 16);
}

std::string replace_all(std::string text, std::string_view from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

const std::string kX = R"({"op":"Variable","name":"x"})";
const std::string kY = R"({"op":"Variable","name":"y"})";
const std::string kSpan = R"({"file":"model.py","begin_line":7,"end_line":7,"begin_column":12,"end_column":13})";
const std::string kSpanText = R"({"begin_column":12,"begin_line":7,"end_column":13,"end_line":7,"file":"model.py"})";

std::string constant(const std::string& value, const std::string& extra = "") {
  return R"({"op":"Constant",)" + extra + (extra.empty() ? "" : ",") + R"("value":)" + value + "}";
}
std::string node(const std::string& op, const std::string& args, const std::string& extra = "") {
  return R"({"op":")" + op + R"(",)" + extra + (extra.empty() ? "" : ",") + R"("args":[)" + args + "]}";
}

constexpr const char* kMetricsBasis =
    R"("false_localization":0,"false_localization_basis":"No exact ground-truth assertion made without recorded origin evidence")";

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
  const std::string theory = node("Add", kX + "," + node("Multiply", constant("2") + "," + kY));
  const std::string formula =
      reordered ? R"({"args":[{"name":"x","op":"Variable"},{"args":[{"source_span":{"end_column":13,"begin_column":12,)"
                  R"("end_line":7,"begin_line":7,"file":"model.py"},"value":3,"op":"Constant"},{"name":"y","op":"Variable"}],)"
                  R"("op":"Multiply"}],"op":"Add"})"
                : node("Add", kX + "," + node("Multiply", constant("3", R"("source_span":)" + kSpan) + "," + kY));
  const std::string out = reordered
                              ? R"({"formula":)" + formula + R"(,"residual":{"theory_expression":)" + theory +
                                    R"(},"end_to_end_status":"END_TO_END_FAILED","name":"energy","output_id":"o1"})"
                              : output(theory, formula,
                                       R"("output_id":"o1","name":"energy","end_to_end_status":"END_TO_END_FAILED")");
  const std::string statuses = R"("status":"PARTIAL_END_TO_END_VERIFICATION","end_to_end_status":"END_TO_END_FAILED")";
  return reordered ? R"({"outputs":[)" + out + "]," + statuses + "}" : project_of({out}, statuses);
}

TEST(DebugProject, WholeResponses) {
  const std::string divergence = id("semantic-divergence", R"(["CONSTANT_MISMATCH",{"op":"Constant","value":2},)"
                                                           R"({"op":"Constant","source_span":)" +
                                                               kSpanText + R"(,"value":3},)" + kSpanText + "]");
  const std::string subgraph = id("minimal-divergent-subgraph", "\"" + divergence + "\"");
  const std::string trace = id("debug-trace", "[\"" + divergence + "\",\"o1\"]");
  const std::string finding = id("debug-finding", "[\"" + divergence + "\",[\"o1\"]]");
  const std::string actual = R"({"op":"Constant","source_span":)" + kSpanText + R"(,"value":3})";
  const std::string expected = R"({"op":"Constant","value":2})";
  const std::string difference = R"({"path":["args",1,"args",0,"value"],"role":"args","type":"CONSTANT_MISMATCH"})";
  const std::string affected =
      R"([{"artifact_outputs":[],"end_to_end_status":"END_TO_END_FAILED","name":"energy","output_id":"o1","root_id":"root:unknown"}])";
  const std::string trace_record =
      R"({"artifact_outputs":[],"dependency_path":[{"id":"@DIV@","kind":"SEMANTIC_NODE","source_span":@SPAN@},)"
      R"({"id":"o1","kind":"OUTPUT","name":"energy"}],"output_ids":["o1"],"root_cause_node":"@DIV@","trace_id":"@TRACE@"})";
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
  worked = replace_all(worked, "@TRACE_RECORD@", trace_record);
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"@ACTUAL@", actual}, {"@EXPECTED@", expected}, {"@AFFECTED@", affected}, {"@DIFFERENCE@", difference},
           {"@METRICS_BASIS@", kMetricsBasis}, {"@SPAN@", kSpanText}, {"@SUBGRAPH@", subgraph},
           {"@FINDING@", finding}, {"@TRACE@", trace}, {"@DIV@", divergence}}) {
    worked = replace_all(worked, from, to);
  }

  const std::string agreeing =  // equal up to spans and variable names
      output(node("Add", kX + "," + constant("2")),
             node("Add", std::string(R"({"op":"Variable","name":"x_impl","source_span":{"file":"a.py"}})") + "," +
                             constant("2", R"("source_span":)" + kSpan)));
  const std::string unpaired = output(R"({"op":"Add"})", "[1]");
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
  struct Case {
    std::string theory;
    std::string formula;
    std::string divergence;
  };
  const Case cases[] = {
      // Integers never equal doubles; zeros of either sign are equal.
      {two, constant("2.0"), R"({"CONSTANT_MISMATCH",["value"],null,true,{"op":"Constant","value":2},{"op":"Constant","value":2.0}})"},
      {constant("0.0"), constant("-0.0"), "none"},
      {constant("1"), constant("1", R"("extra":1)"), "none"},
      // "value" is compared only on Constant nodes.
      {R"({"value":1})", R"({"value":2})", "none"},
      {R"({"op":"Literal","value":1})", R"({"op":"Literal","value":2})", "none"},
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
      // Members outside both lists are not compared.
      {R"({"op":"Compare","comparison":"<","args":[1,2]})", R"({"op":"Compare","comparison":">","args":[1,2]})", "none"},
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
  for (const Case& c : cases) EXPECT_EQ(divergence_of(c.theory, c.formula), c.divergence) << c.theory << " / " << c.formula;
}

}  // namespace
}  // namespace quorlin::debugger_provenance
