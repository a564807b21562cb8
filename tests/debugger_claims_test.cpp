// The project debugger's checks of what a project already claims about its
// outputs (unresolved FFI and serialization layers, violated and observed
// ranges, an unproven tolerance), what each kind of failed claim leads to,
// and the chain from project verification through the debugger to the
// reproducer and the audit bundle, all through the C interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "digest/digest.h"
#include "json/pointer.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "result_harness.h"

namespace quorlin::debugger {
namespace {

using testing::budget_refusal;
using testing::kernel_request;
using testing::run_kernel;
using testing::at;
using testing::id;
using testing::replace_all;

// The project text is spliced in unescaped as one member of the request, so it must already be
// valid JSON. The parsed result comes back for lookups by pointer.
json::Value debug_project(const std::string& project) {
  return testing::kernel_result("E", "DEBUG_PROJECT", "\"project\":" + project);
}

// Each item must be a complete JSON object, such as one from output(). The comma goes before every
// item but the first, so an empty list still gives valid JSON: {"outputs":[]}.
std::string outputs(const std::vector<std::string>& items) {
  std::string text = R"({"outputs":[)";
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
  return text + "]}";
}

// An output "o1" named "v" with the given members.
std::string output(const std::string& members, const std::string& name = "o1") {
  // Despite its name, the second parameter fills "output_id"; "name" stays "v" throughout. The
  // comma depends on members being non-empty, so output("") is still a valid object.
  return R"({"output_id":")" + name + R"(","name":"v")" + (members.empty() ? "" : ",") + members + "}";
}

// Gives a bare member, not an object, so it has to be placed inside output() and joined to its
// neighbours with commas by the caller.
std::string claim(const std::string& members) { return R"("end_to_end_claim":{)" + members + "}"; }

// Also a bare member; it belongs inside claim(), because the debugger reads the matrix from the
// claim and not from the output.
std::string matrix(const std::string& rows) { return R"("verification_matrix":[)" + rows + "]"; }

// The types of the findings, in order.
std::string types(const json::Value& result) {
  // at() returns JSON text, so each type keeps its quotes and expectations read "A","B". The
  // result must hold a "findings" array, since the pointer is used without a check.
  std::string text;
  const json::Value* findings = result.get("findings");
  for (const json::Value& finding : findings->as_array()) text += (text.empty() ? "" : ",") + at(finding, "/type");
  return text;
}

// The same, sorted: the findings stand in the order of their root-cause keys.
std::string sorted_types(const json::Value& result) {
  // For tests where several findings are expected and their order, which depends on hashed keys,
  // is not the point.
  std::vector<std::string> list;
  for (const json::Value& finding : result.get("findings")->as_array()) list.push_back(at(finding, "/type"));
  std::sort(list.begin(), list.end());
  std::string text;
  for (const std::string& type : list) text += (text.empty() ? "" : ",") + type;
  return text;
}

// One span in two spellings: kSpan is what a project writes, kSpanText what the response prints,
// with its members in alphabetical order. Both must change together.
const std::string kSpan = R"({"file":"ext.c","begin_line":4,"end_line":4,"begin_column":1,"end_column":9})";
const std::string kSpanText = R"({"begin_column":1,"begin_line":4,"end_column":9,"end_line":4,"file":"ext.c"})";

// These two members are the same in both expected metrics. They sit between "exact_span" and
// "semantic_node_or_better" because the response orders members alphabetically.
constexpr const char* kMetricsBasis =
    R"("false_localization":0,"false_localization_basis":"No exact ground-truth assertion made without recorded origin evidence")";

// ---------------------------------------------------------------------------
// Whole responses

// The five records of one claim finding of output "o1" named "v", without an
// end-to-end status, that affects only its own output.
struct Group {
  // The bare type name; records_of adds the quotes. It also serves as the finding's diagnostic
  // code.
  std::string type;
  // Both sides are JSON text, pasted without quotes, so "null" here means a JSON null and "[0,1]"
  // a list.
  std::string expected;
  std::string actual;
  std::string member;  // the path's one element and its role
  std::string role;
  std::string confidence;
  std::string level;
  // Printed as the finding's "localization_confidence", which is separate from the "confidence"
  // above.
  std::string basis;
  // JSON text of a single span or null. It is part of the divergence identifier, so changing it
  // changes every identifier derived from that one.
  std::string source;
  // JSON text of a list, "[]" when there is no span; it must agree with the single source above.
  std::string spans;
  // JSON text of a list of reasons. The FFI group leaves it empty even though its confidence is a
  // blocked one.
  std::string blocking;
  std::string file;  // the source's "file" or null
};

// One JSON text for each of the response's five parallel arrays. The trace is also embedded in the
// finding.
struct Records {
  std::string subgraph, divergence, trace, finding, root_cause;
};

// Rebuilds the expected records from the group alone. The divergence identifier comes first, and
// the subgraph, trace and finding identifiers are all hashed from it, so one wrong side shows up
// in all five records. The rank counts from 1.
Records records_of(const Group& g, int rank) {
  // Only the type, the two sides and the source are hashed. The path and role are left out, so
  // they can be wrong without disturbing the identifiers.
  const std::string divergence =
      id("semantic-divergence", "[\"" + g.type + "\"," + g.expected + "," + g.actual + "," + g.source + "]");
  const std::string subgraph = id("minimal-divergent-subgraph", "\"" + divergence + "\"");
  // The trace belongs to one output and hashes its identifier directly; the finding belongs to the
  // whole group and hashes a list of outputs. With one output, ["d","o1"] and ["d",["o1"]] still
  // differ.
  const std::string trace_id = id("debug-trace", "[\"" + divergence + "\",\"o1\"]");
  const std::string finding = id("debug-finding", "[\"" + divergence + "\",[\"o1\"]]");
  const std::string difference =
      R"({"path":[")" + g.member + R"("],"role":")" + g.role + R"(","type":")" + g.type + R"("})";
  // The output has no end-to-end status of its own, hence null, and no known root, hence
  // "root:unknown".
  const std::string affected =
      R"([{"artifact_outputs":[],"end_to_end_status":null,"name":"v","output_id":"o1","root_id":"root:unknown"}])";
  // A side counts as a node only when it is a JSON object, which its first character tells. The
  // FFI group's expected side is an object and gives one theory node; its actual side is a list
  // and gives no implementation node.
  const auto nodes = [](const std::string& side) { return side.front() == '{' ? "[" + side + "]" : "[]"; };
  // The dependency path runs from the divergence, which carries the source span, to the affected
  // output.
  const std::string trace =
      R"({"artifact_outputs":[],"dependency_path":[{"id":")" + divergence + R"(","kind":"SEMANTIC_NODE","source_span":)" +
      g.source + R"(},{"id":"o1","kind":"OUTPUT","name":"v"}],"output_ids":["o1"],"root_cause_node":")" + divergence +
      R"(","trace_id":")" + trace_id + R"("})";
  Records r;
  r.subgraph = R"({"boundary_inputs":[],"boundary_outputs":["o1"],"implementation_nodes":)" + nodes(g.actual) +
               R"(,"semantic_difference":)" + difference + R"(,"source_spans":)" + g.spans + R"(,"subgraph_id":")" +
               subgraph + R"(","theory_nodes":)" + nodes(g.expected) + "}";
  r.divergence = R"({"divergence":{"actual":)" + g.actual + R"(,"divergence_id":")" + divergence +
                 R"(","expected":)" + g.expected + R"(,"expression_path":[")" + g.member +
                 R"("],"mathematical_layer":false,"semantic_difference":)" + difference + R"(,"source":)" + g.source +
                 R"(,"type":")" + g.type + R"("},"divergence_id":")" + divergence +
                 R"(","downstream_affected_region":["o1"],"matching_upstream_region":[],"minimal_subgraph_id":")" +
                 subgraph + R"(","output_ids":["o1"],"root_id":"root:unknown"})";
  r.trace = trace;
  // Only a tolerance failure invalidates a claim. The same list appears in the finding and, as
  // "error_bounds_invalidated", in the root cause.
  const std::string claims = g.type == "ERROR_BOUND_VIOLATION" ? R"(["TOTAL_TOLERANCE_NOT_PROVEN"])" : "[]";
  // @KEY@ is a placeholder that response() replaces, because the message key is given next to the
  // group and not in it.
  r.finding = R"({"actual":)" + g.actual + R"(,"affected_outputs":)" + affected +
              R"(,"amplification_points":[],"blocking_evidence":)" + g.blocking + R"(,"confidence":")" +
              g.confidence + R"(","debug_trace":)" + trace + R"(,"diagnostic_code":")" + g.type +
              R"(","error_contributions":[],"expected":)" + g.expected + R"(,"finding_id":")" + finding +
              R"(","invalidated_claims":)" + claims + R"(,"localization_confidence":")" + g.basis +
              R"(","localization_level":")" + g.level + R"(","message_key":"@KEY@","parameters":{"actual":)" +
              g.actual + R"(,"expected":)" + g.expected +
              R"(,"source_symbol":null},"rewrite_explanation":[],"source":)" + g.source + R"(,"source_spans":)" +
              g.spans + R"(,"type":")" + g.type + R"("})";
  // Restates the finding's sides under other names and links back by "finding_id", so the two
  // records must be built from the same values.
  r.root_cause = R"({"actual_semantics":)" + g.actual + R"(,"confidence":")" + g.confidence +
                 R"(","divergence_type":")" + g.type + R"(","downstream_affected_outputs":)" + affected +
                 R"(,"error_bounds_invalidated":)" + claims + R"(,"expected_semantics":)" + g.expected +
                 R"(,"finding_id":")" + finding +
                 R"(","proofs_invalidated":[],"range_claims_invalidated":[],"rank":)" + std::to_string(rank) +
                 R"(,"source_file":)" + g.file + R"(,"source_span":)" + g.source +
                 R"(,"source_symbol":null,"upstream_context":[]})";
  return r;
}

// The groups must be listed in the order the debugger is expected to report them, because each
// rank is taken from the position here. Metrics and status are not derived from the groups; the
// caller states them.
std::string response(const std::vector<std::pair<Group, std::string>>& groups, const std::string& metrics,
                     const std::string& status) {
  std::string subgraphs, divergences, traces, findings, root_causes;
  int rank = 0;
  for (const auto& [group, message_key] : groups) {
    // The rank is raised before use, so the first group gets 1 and the comma below is left out for
    // it alone.
    const Records r = records_of(group, ++rank);
    const std::string comma = rank > 1 ? "," : "";
    subgraphs += comma + r.subgraph;
    divergences += comma + r.divergence;
    traces += comma + r.trace;
    findings += comma + replace_all(r.finding, "@KEY@", message_key);
    root_causes += comma + r.root_cause;
  }
  // The members stand in alphabetical order, as the response prints them. "E" and "S" are the
  // values that with_statuses() writes, so the two functions must stay in step.
  return R"({"affected_outputs":[],"debug_traces":[)" + traces +
         R"(],"diagnostics":[],"end_to_end_status":"E","findings":[)" + findings + R"(],"first_divergences":[)" +
         divergences + R"(],"invalidated_claims":[],"localization_metrics":)" + metrics +
         R"(,"minimal_divergent_subgraphs":[)" + subgraphs + R"(],"project_status":"S","root_causes":[)" +
         root_causes + R"(],"root_results":{},"status":")" + status + R"("})";
}

// The project's "status" returns as "project_status", while "end_to_end_status" keeps its name.
// Using two different letters shows that they are not swapped.
std::string with_statuses(const std::string& out) {
  return R"({"status":"S","end_to_end_status":"E","outputs":[)" + out + "]}";
}

// Compares complete responses, so an added, dropped or renamed member fails here even when no
// pointer check elsewhere looks at it.
TEST(DebugProjectClaims, WholeResponses) {
  // A violated range constraint on an output that carries no claim.
  const Group range{"RANGE_VIOLATION", "[0,1]", "[2,3]", "true_value_enclosure", "range",
                    "POSSIBLE_ROOT_CAUSE", "UNRESOLVED", "NO_RECORDED_ORIGIN", "null", "[]", "[]", "null"};
  // The expected side comes from the constraint [0,1] inside "interval_propagation", the actual
  // side from the enclosure [2,3]. Both are lists, so neither becomes a node in the subgraph.
  const std::string range_output =
      output(R"("range_constraint_status":"OUTPUT_RANGE_CONSTRAINT_VIOLATED",)"
             R"("interval_propagation":{"output_range_constraint":[0,1]},"true_value_enclosure":[2,3])");

  // Unresolved SERIALIZATION and FFI rows of one claim: the boundary's span
  // places the FFI finding exactly, yet it stays blocked.
  const std::string ffi = R"([{"boundary_id":"b1","source_span":)" + kSpanText + "}]";
  // The expected side is a statement made by the check itself, while the actual side is the
  // claim's whole boundary list, copied with its span members reordered.
  const Group ffi_group{"FFI_BOUNDARY_UNRESOLVED", R"({"representation_mapping":"RANGE_PRESERVING"})", ffi,
                        "ffi_boundaries", "ffi", "BLOCKED_BY_UNRESOLVED_SEMANTICS", "EXACT_SOURCE_SPAN",
                        "RECORDED_OPERATOR_OR_ARGUMENT_ORIGIN", kSpanText, "[" + kSpanText + "]", "[]",
                        R"("ext.c")"};
  // The boundary has no span, so the finding stays unresolved, and a reason is recorded as
  // blocking evidence.
  const Group serialization{"SERIALIZATION_DIVERGENCE", R"({"serialization":"SERIALIZATION_VALUE_PRESERVING"})",
                            R"([{"format":"json"}])", "serialization_boundaries", "serialization",
                            "POSSIBLE_ROOT_CAUSE", "UNRESOLVED", "NO_RECORDED_ORIGIN", "null", "[]",
                            R"([{"reason":"MATHEMATICAL_PAYLOAD_AND_SERIALIZATION_ARE_SEPARATE_CLAIMS"}])", "null"};
  // The two rows share one claim but read different boundary lists, so each finding must carry
  // only the list for its own layer.
  const std::string boundary_output =
      output(claim(matrix(R"({"layer":"SERIALIZATION","status":"UNRESOLVED"},{"layer":"FFI","status":"UNRESOLVED"})") +
                   R"(,"ffi_boundaries":[{"boundary_id":"b1","source_span":)" + kSpan +
                   R"(}],"serialization_boundaries":[{"format":"json"}])"));

  // The first case counts as localized even though its only finding has level UNRESOLVED. In the
  // second, one finding has an exact span and one has none, giving 1 exact, 1 unresolved and 2 in
  // total. In these tests the partial status appears just where an FFI finding is present.
  const testing::KernelCase cases[] = {
      {"\"project\":" + with_statuses(range_output),
       response({{range, "semantic_debug.range_violation"}},
                std::string(R"({"exact_span":0,)") + kMetricsBasis +
                    R"(,"semantic_node_or_better":0,"span_set":0,"total":1,"unresolved":1})",
                "SEMANTIC_DIVERGENCE_LOCALIZED"),
       ""},
      // The groups stand in the order of their root-cause keys.
      {"\"project\":" + with_statuses(boundary_output),
       response({{serialization, "semantic_debug.serialization_divergence"},
                 {ffi_group, "semantic_debug.ffi_boundary_unresolved"}},
                std::string(R"({"exact_span":1,)") + kMetricsBasis +
                    R"(,"semantic_node_or_better":1,"span_set":0,"total":2,"unresolved":1})",
                "PARTIAL_SEMANTIC_LOCALIZATION"),
       ""},
  };
  for (const testing::KernelCase& c : cases) testing::expect_kernel("E", "DEBUG_PROJECT", c);
}

// ---------------------------------------------------------------------------
// Which claims fail

TEST(DebugProjectClaims, ClaimsThatHoldOrCannotBeReadYieldNothing) {
  // Each entry is a near miss. Names are matched by exact case, a layer or status that is not a
  // string never matches, and rows that are not objects are skipped without an error. A matrix
  // must be a list, and an unresolved RANGE row is not one of the checked layers.
  const std::string cases[] = {
      claim(matrix(R"({"layer":"FFI","status":"REFERENCE_CONTRACT_VERIFIED"},{"layer":"RANGE","status":"UNRESOLVED"},)"
                   R"({"layer":"ffi","status":"UNRESOLVED"},{"layer":"SERIALIZATION","status":"unresolved"},)"
                   R"({"layer":["FFI"],"status":"UNRESOLVED"},{"layer":"FFI","status":null},"FFI",["FFI","UNRESOLVED"])")),
      claim(R"("verification_matrix":{"layer":"FFI","status":"UNRESOLVED"})"),
      claim(R"("observed_result_status":"OBSERVED_VALUE_COMPARISON_UNRESOLVED","tolerance_status":"KNOWN_BOUND_WITHIN_TOLERANCE")"),
      claim(R"("observed_result_status":"observed_value_outside_certified_range","tolerance_status":"total_tolerance_not_proven")"),
      claim(R"("tolerance_status":["TOTAL_TOLERANCE_NOT_PROVEN"])"),
      R"("range_constraint_status":"OUTPUT_RANGE_CONSTRAINT_PROVEN")",
      R"("range_constraint_status":"output_range_constraint_violated")",
      // A claim of another type, and claim members written on the output.
      R"("end_to_end_claim":[{"layer":"FFI","status":"UNRESOLVED"}],"tolerance_status":"TOTAL_TOLERANCE_NOT_PROVEN")",
      R"("end_to_end_claim":"TOTAL_TOLERANCE_NOT_PROVEN","observed_result_status":"OBSERVED_VALUE_OUTSIDE_CERTIFIED_RANGE")",
  };
  for (const std::string& members : cases) {
    // The status for no findings is the blocked one, so a project whose claims all hold is not
    // reported as localized. The members are printed on failure because all the cases share these
    // two checks.
    const json::Value result = debug_project(outputs({output(members)}));
    EXPECT_EQ(at(result, "/status"), R"("SEMANTIC_DEBUG_BLOCKED")") << members;
    EXPECT_EQ(at(result, "/findings"), "[]") << members;
  }
}

// The cases give whole sets of types, so a check that fires twice or not at all fails the
// comparison.
TEST(DebugProjectClaims, EachFailedCheckIsAFinding) {
  struct Case {
    std::string project;
    // Written as sorted_types() returns them, with quotes and in alphabetical order; the status
    // below is bare and gets its quotes in the comparison.
    std::string types;
    std::string status;
  };
  // Fails all five checks at once. Two of them yield RANGE_VIOLATION, yet they stay separate
  // groups: the enclosure [0,1] is the actual side for the violated constraint but the expected
  // side for the observed value.
  const std::string all_five =
      claim(matrix(R"({"layer":"SERIALIZATION","status":"UNRESOLVED"},{"layer":"FFI","status":"UNRESOLVED"})") +
            R"(,"observed_result_status":"OBSERVED_VALUE_OUTSIDE_CERTIFIED_RANGE",)"
            R"("tolerance_status":"TOTAL_TOLERANCE_NOT_PROVEN")") +
      R"(,"range_constraint_status":"OUTPUT_RANGE_CONSTRAINT_VIOLATED","true_value_enclosure":[0,1])";
  const Case cases[] = {
      {outputs({output(all_five)}),
       R"("ERROR_BOUND_VIOLATION","FFI_BOUNDARY_UNRESOLVED","RANGE_VIOLATION","RANGE_VIOLATION","SERIALIZATION_DIVERGENCE")",
       "PARTIAL_SEMANTIC_LOCALIZATION"},
      // Each FFI row counts; equal rows of one claim form one group.
      {outputs({output(claim(matrix(R"({"layer":"FFI","status":"UNRESOLVED"},{"layer":"FFI","status":"UNRESOLVED"})")))}),
       R"("FFI_BOUNDARY_UNRESOLVED")", "PARTIAL_SEMANTIC_LOCALIZATION"},
      {outputs({output(claim(R"("tolerance_status":"TOTAL_TOLERANCE_NOT_PROVEN")"))}), R"("ERROR_BOUND_VIOLATION")",
       "SEMANTIC_DIVERGENCE_LOCALIZED"},
  };
  // Types are compared sorted, so a change to a side or a key that only reorders the findings does
  // not break this test.
  for (const Case& c : cases) {
    const json::Value result = debug_project(c.project);
    EXPECT_EQ(sorted_types(result), c.types) << c.project;
    EXPECT_EQ(at(result, "/status"), "\"" + c.status + "\"") << c.project;
  }
}

// The finding of the one output's observed value outside its certified
// range, and that of its violated range constraint when it has one.
TEST(DebugProjectClaims, RangeViolations) {
  // The observed value 7 becomes the actual side; the certified enclosure, when the output has
  // one, becomes the expected side.
  const std::string observed =
      claim(R"("observed_result_status":"OBSERVED_VALUE_OUTSIDE_CERTIFIED_RANGE","observed_result":7)");
  // Without an enclosure the expected side is null; the finding is runtime
  // only, so possible, not strong, even at an exact span.
  const json::Value alone = debug_project(outputs({output(observed + R"(,"source_locations":[)" + kSpan + "]")}));
  EXPECT_EQ(at(alone, "/findings/0/expected"), "null");
  EXPECT_EQ(at(alone, "/findings/0/actual"), "7");
  // The role "runtime_range" tells this finding from a violated constraint, which has the same
  // type but the role "range".
  EXPECT_EQ(at(alone, "/first_divergences/0/divergence/semantic_difference"),
            R"({"path":["observed_result"],"role":"runtime_range","type":"RANGE_VIOLATION"})");
  // A span from the output's "source_locations" places the finding only at function level. In
  // WholeResponses a span recorded on the boundary itself reached EXACT_SOURCE_SPAN.
  EXPECT_EQ(at(alone, "/findings/0/localization_level"), R"("SOURCE_FUNCTION")");
  EXPECT_EQ(at(alone, "/findings/0/confidence"), R"("POSSIBLE_ROOT_CAUSE")");
  EXPECT_EQ(at(alone, "/status"), R"("SEMANTIC_DIVERGENCE_LOCALIZED")");

  // Checks 3 and 4 on one output: two findings with the enclosure on
  // opposite sides.
  const json::Value both = debug_project(outputs({output(
      observed + R"(,"range_constraint_status":"OUTPUT_RANGE_CONSTRAINT_VIOLATED",)"
                 R"("interval_propagation":{"output_range_constraint":{"lower":0}},"true_value_enclosure":[-1,1])")}));
  // An assertion, because the loop below reads the findings at positions 0 and 1.
  ASSERT_EQ(at(both, "/localization_metrics/total"), "2");
  // Each entry joins role, expected and actual of one finding. The index is used in both arrays,
  // which relies on "first_divergences" and "findings" being parallel.
  std::vector<std::string> sides;
  for (const char* i : {"0", "1"}) {
    sides.push_back(at(both, std::string("/first_divergences/") + i + "/divergence/semantic_difference/role") + " " +
                    at(both, std::string("/findings/") + i + "/expected") + " " +
                    at(both, std::string("/findings/") + i + "/actual"));
  }
  // The report order follows the hashed keys, so the entries are sorted first; "range" comes
  // before "runtime_range".
  std::sort(sides.begin(), sides.end());
  EXPECT_EQ(sides, (std::vector<std::string>{R"("range" {"lower":0} [-1,1])",
                                             R"("runtime_range" [-1,1] 7)"}));
}

// ---------------------------------------------------------------------------
// An unproven tolerance

TEST(DebugProjectClaims, UnprovenToleranceIsExplainedByComponentsAndDivisions) {
  // The components are written out of rank order on purpose of the check: their magnitudes are
  // 0.5, none, 2, 3 and 4, so the expected order is E, D, C, A, B. They also cover each way a
  // semantic cause is chosen.
  const std::string components = R"("error_components":[
      {"component_id":"A","bound":{"symmetric_bound":0.5},"proof_status":"KERNEL_VERIFIED"},
      {"component_id":"B","source":"ROUNDING_ERROR"},
      {"component_id":"C","bound":{"symmetric_bound":{"op":"Constant","value":-2}},"origin_id":"o"},
      {"component_id":"D","bound":{"symmetric_bound":3},"semantic_cause_id":null},
      {"component_id":"E","bound":{"symmetric_bound":-4}}])";
  // Divisions under "args", "body", "condition" and "then": the outer one
  // first, each with its own span or else its first listed one.
  const std::string formula = R"("formula":{"op":"Add","args":[
      {"op":"Divide","source_spans":[{"file":"b"}],"args":[
         {"op":"Divide","source_span":{"file":"inner"},"args":[{"op":"Variable","name":"x"},{"op":"Constant","value":-0.5}]},
         {"op":"Constant","value":4}]}],
      "body":{"op":"Divide","args":[{"op":"Constant","value":1},{"op":"Variable","name":"y"}]},
      "condition":{"then":[{"op":"Divide","args":[{"op":"Constant","value":1},{"op":"Constant","value":0}]}]}})";
  const json::Value result = debug_project(outputs({output(
      claim(R"("tolerance_status":"TOTAL_TOLERANCE_NOT_PROVEN")") + "," + components + "," + formula)}));
  // No "total_error_bound": the actual side is null, so there is no
  // implementation node and nothing to localize.
  EXPECT_EQ(at(result, "/findings/0/actual"), "null");
  // The expected side is the status that a proven tolerance would have, not a number.
  EXPECT_EQ(at(result, "/findings/0/expected"), R"({"tolerance_status":"TOTAL_TOLERANCE_PROVEN"})");
  EXPECT_EQ(at(result, "/minimal_divergent_subgraphs/0/implementation_nodes"), "[]");
  EXPECT_EQ(at(result, "/root_causes/0/actual_semantics"), "null");
  EXPECT_EQ(at(result, "/findings/0/localization_level"), R"("UNRESOLVED")");
  // The invalidated claim is named by the failed status itself, and the root cause must repeat the
  // same list.
  EXPECT_EQ(at(result, "/findings/0/invalidated_claims"), R"(["TOTAL_TOLERANCE_NOT_PROVEN"])");
  EXPECT_EQ(at(result, "/root_causes/0/error_bounds_invalidated"), R"(["TOTAL_TOLERANCE_NOT_PROVEN"])");
  EXPECT_EQ(at(result, "/findings/0/message_key"), R"("semantic_debug.error_bound_violation")");
  // Bounds rank by absolute value, so -4 comes first as 4.0, and a Constant node counts by its
  // value. The cause is the stated "semantic_cause_id" even when null (D), else "origin_id" (C),
  // else the component's own identifier (E, A, B). B has no bound, so it ranks last but is kept.
  EXPECT_EQ(at(result, "/findings/0/error_contributions"),
            R"([{"component_id":"E","magnitude":4.0,"proof_status":"UNRESOLVED","rank":1,"semantic_cause_id":"E","source":null},)"
            R"({"component_id":"D","magnitude":3.0,"proof_status":"UNRESOLVED","rank":2,"semantic_cause_id":null,"source":null},)"
            R"({"component_id":"C","magnitude":2.0,"proof_status":"UNRESOLVED","rank":3,"semantic_cause_id":"o","source":null},)"
            R"({"component_id":"A","magnitude":0.5,"proof_status":"KERNEL_VERIFIED","rank":4,"semantic_cause_id":"A","source":null},)"
            R"({"component_id":"B","magnitude":null,"proof_status":"UNRESOLVED","rank":5,"semantic_cause_id":"B","source":"ROUNDING_ERROR"}])");
  const std::string explanation =
      R"("explanation":"Division sensitivity can amplify upstream absolute error; denominator range evidence controls the factor.")";
  // Path and source are JSON text, so "null" gives a JSON null and a path is passed with its
  // brackets.
  const auto point = [&](const std::string& factor, const std::string& path, const std::string& source) {
    return R"({"amplification_factor":)" + factor + "," + explanation + R"(,"expression_path":)" + path +
           R"(,"operation":"Divide","source":)" + source + "}";
  };
  // The factor is one over the absolute constant denominator: 1/4 is 0.25 and 1/0.5 is 2.0. A
  // variable or zero denominator gives null, but the division is still listed. Paths lead from the
  // formula's root to the division.
  EXPECT_EQ(at(result, "/findings/0/amplification_points"),
            "[" + point("0.25", R"(["args",0])", R"({"file":"b"})") + "," +
                point("2.0", R"(["args",0,"args",0])", R"({"file":"inner"})") + "," +
                point("null", R"(["body"])", "null") + "," + point("null", R"(["condition","then",0])", "null") +
                "]");

  // Without contributions the divisions are not listed.
  for (const std::string& none : {std::string(R"("error_components":[])"), std::string(R"("error_components":{})"),
                                   std::string(R"("name_only":1)")}) {
    // The three variants are an empty list, a value that is not a list, and no "error_components"
    // at all. The formula is unchanged, so the empty amplification list can only come from the
    // lack of contributions.
    const json::Value quiet = debug_project(
        outputs({output(claim(R"("tolerance_status":"TOTAL_TOLERANCE_NOT_PROVEN")") + "," + none + "," + formula)}));
    EXPECT_EQ(at(quiet, "/findings/0/error_contributions"), "[]") << none;
    EXPECT_EQ(at(quiet, "/findings/0/amplification_points"), "[]") << none;
  }
}

// ---------------------------------------------------------------------------
// Groups

TEST(DebugProjectClaims, EqualToleranceFailuresFormOneGroup) {
  // The bound 0.5 is the actual side, and the span is the same for both outputs, so nothing that
  // separates groups differs between them.
  const std::string failing = claim(R"("tolerance_status":"TOTAL_TOLERANCE_NOT_PROVEN")") +
                              R"(,"total_error_bound":0.5,"source_locations":[)" + kSpan + "]";
  const json::Value joined = debug_project(outputs({output(failing, "o1"), output(failing, "o2")}));
  // The total counts groups, not outputs: two outputs fail here, but there is one finding.
  EXPECT_EQ(at(joined, "/localization_metrics/total"), "1");
  // Joining the two identifiers checks both affected outputs and their order in one comparison.
  EXPECT_EQ(at(joined, "/findings/0/affected_outputs/0/output_id") + at(joined, "/findings/0/affected_outputs/1/output_id"),
            R"("o1""o2")");
  EXPECT_EQ(at(joined, "/findings/0/localization_level"), R"("SOURCE_FUNCTION")");

  // Another bound is another group.
  const std::string other = replace_all(failing, "0.5", "0.25");
  // Replacing 0.5 by 0.25 changes only the bound, which occurs once in the text, so the actual
  // side alone splits the group.
  EXPECT_EQ(at(debug_project(outputs({output(failing, "o1"), output(other, "o2")})), "/localization_metrics/total"),
            "2");
}

TEST(DebugProjectClaims, FirstDifferenceAndClaimAreOrderedByKey) {
  // The walk makes the constant mismatch first; its root-cause key sorts
  // after the tolerance failure's.
  const std::string theory = R"("residual":{"theory_expression":{"op":"Constant","value":2}})";
  // The formula's constant 3 disagrees with the theory's constant 2, and the same output also
  // fails its tolerance, which gives two findings from one output.
  const std::string pair =
      theory + R"(,"formula":{"op":"Constant","value":3},)" + claim(R"("tolerance_status":"TOTAL_TOLERANCE_NOT_PROVEN")");
  const json::Value result = debug_project(outputs({output(pair)}));
  // Recomputes the root-cause key. The two sides enter it as strings holding JSON text, so callers
  // must pass them with their inner quotes already escaped, and an absent side is the string
  // "null", not a JSON null.
  const auto key = [](const std::string& type, const std::string& expected, const std::string& actual) {
    return digest::sha256_hex("[\"root:unknown\",\"" + type + "\",null,\"" + expected + "\",\"" + actual + "\"]");
  };
  // Guards the premise: if the keys did not sort this way, walk order and key order would agree
  // and the next check would prove nothing. The digests have equal length, so comparing them as
  // text is sound.
  ASSERT_GT(key("CONSTANT_MISMATCH", R"({\"op\":\"Constant\",\"value\":2})", R"({\"op\":\"Constant\",\"value\":3})"),
            key("ERROR_BOUND_VIOLATION", R"({\"tolerance_status\":\"TOTAL_TOLERANCE_PROVEN\"})", "null"));
  EXPECT_EQ(types(result), R"("ERROR_BOUND_VIOLATION","CONSTANT_MISMATCH")");
  // Checks in one comparison that the first root cause has rank 1 and that the second is the
  // constant mismatch, so root causes follow the findings' order.
  EXPECT_EQ(at(result, "/root_causes/0/rank") + at(result, "/root_causes/1/divergence_type"),
            R"(1"CONSTANT_MISMATCH")");
  EXPECT_EQ(at(result, "/status"), R"("SEMANTIC_DIVERGENCE_LOCALIZED")");
}

// ---------------------------------------------------------------------------
// Limits

TEST(DebugProjectClaims, CopiesOfClaimValuesAreCharged) {
  // 20,000 unresolved FFI rows each copy a 150-byte boundary list.
  std::string rows;
  // Each row takes 37 bytes plus a comma, so 20,000 rows make about 760,000 bytes of input.
  for (int i = 0; i < 20000; ++i) rows += std::string(i ? "," : "") + R"({"layer":"FFI","status":"UNRESOLVED"})";
  const std::string flood = outputs({output(claim(matrix(rows) + R"(,"ffi_boundaries":[")" +
                                                  std::string(150, 'b') + R"("])"))});
  // Uses run_kernel rather than debug_project, because a refusal has no result to parse and both
  // the response and the error must be inspected.
  const testing::KernelOutcome refused =
      run_kernel(kernel_request("E", "DEBUG_PROJECT", "\"project\":" + flood).c_str());
  // The input stays below a million bytes, while the copies of the boundary list would come to
  // 20,000 times 150, or 3,000,000 bytes. The work is refused for what it would produce.
  EXPECT_LT(flood.size(), 1'000'000u);
  // A refusal leaves the response empty, so no partial result is handed out.
  EXPECT_EQ(refused.response, "");
  EXPECT_EQ(refused.error, budget_refusal("project debugger"));
}

// ---------------------------------------------------------------------------
// From project verification to the audit bundle

TEST(DebugProjectClaims, VerificationDebuggerReproducerAndBundleChain) {
  // The bound 0.5 exceeds the tolerance 0.1 given below, so verification itself must produce the
  // failed claim; it is not written by hand as in the other tests.
  const std::string project = R"({"outputs":[{"output_id":"o1","name":"a","total_bound":{"exact_value":0.5}}]})";
  const json::Value verified = testing::kernel_result("F", "ASSEMBLE_PROJECT_VERIFICATION",
                                         R"("project":)" + project +
                                             R"(,"error_specifications":{"*":{"absolute_tolerance":0.1}})");
  // Every later step builds on this status, so the test stops here if verification words it
  // differently.
  ASSERT_EQ(at(verified, "/outputs/0/end_to_end_claim/tolerance_status"), R"("TOTAL_TOLERANCE_NOT_PROVEN")");
  // The same text goes to the debugger and later to the bundle, so both see one and the same
  // project.
  const std::string verified_text = json::to_compact(verified);

  const json::Value debugged = debug_project(verified_text);
  EXPECT_EQ(types(debugged), R"("ERROR_BOUND_VIOLATION")");
  // The debugger must take the bound from where verification writes it, "total_error_bound", not
  // from the input's "total_bound". The next check pins the value, so two equal but wrong texts
  // cannot pass.
  EXPECT_EQ(at(debugged, "/findings/0/actual"), at(verified, "/outputs/0/total_error_bound"));
  EXPECT_EQ(at(debugged, "/findings/0/actual"), R"({"exact_value":0.5})");
  EXPECT_EQ(at(debugged, "/end_to_end_status"), at(verified, "/end_to_end_status"));
  // "project_status" is read from a top-level "status", which the verification result does not
  // fill; the end-to-end status is carried through.
  EXPECT_EQ(at(debugged, "/project_status"), "null");
  EXPECT_EQ(at(debugged, "/findings/0/affected_outputs/0/end_to_end_status"),
            at(verified, "/outputs/0/end_to_end_status"));

  // The finding is handed over whole, exactly as the debugger printed it.
  const json::Value reproducer =
      testing::kernel_result("E", "SELECT_MINIMAL_REPRODUCER", R"("finding":)" + at(debugged, "/findings/0"));
  EXPECT_EQ(at(reproducer, "/expected"), R"({"tolerance_status":"TOTAL_TOLERANCE_PROVEN"})");
  EXPECT_EQ(at(reproducer, "/actual"), R"({"exact_value":0.5})");
  // The reproducer identifier hashes the expected side, the actual side and the type, in that
  // order, and leaves out the finding's identifier.
  EXPECT_EQ(at(reproducer, "/reproducer_id"),
            "\"" +
                id("reproducer",
                   R"([{"tolerance_status":"TOTAL_TOLERANCE_PROVEN"},{"exact_value":0.5},"ERROR_BOUND_VIOLATION"])") +
                "\"");

  // The bundle takes the project and the debugger's result as separate members, the latter again
  // as unmodified text.
  const json::Value bundle = testing::kernel_result("F", "PROJECT_AUDIT_BUNDLE",
                                       R"("project":)" + verified_text + R"(,"debugger":)" + json::to_compact(debugged));
  // The payload's "root_cause" is the whole list of root causes despite its singular name, and the
  // debugger's result is embedded unchanged.
  EXPECT_EQ(at(bundle, "/payload/root_cause"), at(debugged, "/root_causes"));
  EXPECT_EQ(at(bundle, "/payload/debugger"), json::to_compact(debugged));
}

}  // namespace
}  // namespace quorlin::debugger
