// Error-graph propagation through the PROPAGATE_ERROR_GRAPH kernel operation:
// the walk's order and node names, the rule each IR operation composes with,
// failures that become obligations, and the final composition at the output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/text.h"
#include "kernel_harness.h"

namespace quorlin {
namespace {

using testing::run_kernel;

constexpr const char* kOperation = "PROPAGATE_ERROR_GRAPH";

// One component as JSON text, its bound's expression given as JSON text.
std::string comp(const std::string& id, const std::string& cause, const std::string& expression,
                 const std::string& status = "SYMBOLIC_BOUND", const std::string& source = "LOCAL") {
  return "{\"component_id\":\"" + id + "\",\"source\":\"" + source +
         "\",\"expression\":null,\"metric\":\"ABSOLUTE\",\"bound\":{\"status\":\"" + status +
         "\",\"metric\":\"ABSOLUTE\",\"expression\":" + expression + ",\"bound_id\":\"b-" + id +
         "\"},\"proof_status\":\"P\",\"origin_id\":\"o-" + id + "\",\"semantic_cause_id\":\"" + cause + "\"}";
}

const std::string X = R"({"op":"FreeVariable","name":"x"})";
const std::string Y = R"({"op":"FreeVariable","name":"y"})";
const std::string A = comp("a", "ca", "\"ea\"");
const std::string B = comp("b", "cb", "\"eb\"");

std::string constant(const std::string& v) { return "{\"op\":\"Constant\",\"value\":" + v + "}"; }
std::string node(const std::string& op, const std::string& args, const std::string& extra = "") {
  return "{\"op\":\"" + op + "\",\"args\":[" + args + "]" + (extra.empty() ? "" : "," + extra) + "}";
}

// The request members: the expression and the local components as
// "path" -> list of component texts.
std::string request(const std::string& expression, const std::vector<std::pair<std::string, std::string>>& locals,
                    const std::string& extra = "") {
  std::string text = "\"expression\":" + expression + ",\"local_components\":{";
  for (std::size_t i = 0; i < locals.size(); ++i) {
    text += (i ? ",\"" : "\"") + locals[i].first + "\":[" + locals[i].second + "]";
  }
  text += "}";
  if (!extra.empty()) text += "," + extra;
  return text;
}

std::string compact(const json::Value* v) { return v ? json::to_compact(*v) : "<absent>"; }

std::string joined(const json::Value& array) {
  std::string out;
  for (const json::Value& e : array.as_array()) out += (out.empty() ? "" : ",") + e.as_string();
  return out;
}

// The walk as one line per aspect:
//   nodes:  id op status rule [input bounds] [causes] bound-expression; ...
//   edges:  source>target ...
//   trace:  component operation coefficient ...
//   obligations: [kind: description @origin] ...
//   total: total status and the output bound's expression
std::string summary(const std::string& response) {
  json::Value r = *json::parse(response).get("result");
  std::string out = "nodes:";
  for (const json::Value& n : r.get("nodes")->as_array()) {
    const json::Value* bound = n.get("output_bound");
    out += " " + n.get("node_id")->as_string() + " " + n.get("operation")->as_string() + " " +
           n.get("status")->as_string() + " " + compact(n.get("proof_rule")) + " [" + joined(*n.get("input_bounds")) +
           "] [" + joined(*n.get("semantic_causes")) + "] " +
           (bound->is_null() ? "null" : compact(bound->get("expression"))) + ";";
  }
  out += "\nedges:";
  for (const json::Value& e : r.get("edges")->as_array()) {
    out += " " + e.get("source")->as_string() + ">" + e.get("target")->as_string();
  }
  out += "\ntrace:";
  for (const json::Value& t : r.get("propagation_trace")->as_array()) {
    out += " " + t.get("source_component")->as_string() + " " + t.get("operation")->as_string() + " " +
           compact(t.get("coefficient"));
  }
  out += "\nobligations:";
  for (const json::Value& o : r.get("obligations")->as_array()) {
    out += " [" + o.get("kind")->as_string() + ": " + o.get("description")->as_string() + " @" +
           o.get("origin_id")->as_string() + "]";
  }
  const json::Value& total = *r.get("output_composition");
  out += "\ntotal: " + total.get("total_status")->as_string() + " " +
         compact(total.get("known_bound")->get("expression"));
  return out;
}

struct Row {
  std::string members;
  std::string expected;  // the summary, or after "=" the whole error text
};

void check(const Row& row) {
  testing::KernelOutcome outcome = run_kernel(testing::kernel_request("C", kOperation, row.members).c_str());
  if (row.expected.starts_with("=")) {
    EXPECT_EQ(outcome.response, "") << row.members;
    EXPECT_EQ(outcome.error, row.expected.substr(1)) << row.members;
    return;
  }
  ASSERT_EQ(outcome.error, "") << row.members;
  EXPECT_EQ(summary(outcome.response), row.expected) << row.members;
}

TEST(GraphPropagation, AddComposesItsOperandsInPostOrder) {
  check({request(node("Add", X + "," + Y), {{"/args/0", A}, {"/args/1", B}}),
         "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] \"ea\"; /args/1 LOCAL_ERROR "
         "LOCAL_BOUND_ATTACHED null [] [cb] \"eb\"; graph-node-84771f0e8a18 Add COMPOSITION_SYMBOLICALLY_DERIVED "
         "\"SUM\" [b-a,b-b] [ca,cb] {\"args\":[\"ea\",\"eb\"],\"op\":\"AddBounds\"};\n"
         "edges: a>graph-node-84771f0e8a18 b>graph-node-84771f0e8a18 propagated-graph-node-84771f0e8a18>output\n"
         "trace: a SUM 1 b SUM 1 propagated-graph-node-84771f0e8a18 SUM 1\n"
         "obligations:\n"
         "total: TOTAL_ERROR_BOUND_VERIFIED {\"args\":[\"ea\",\"eb\"],\"op\":\"AddBounds\"}"});
}

}  // namespace
}  // namespace quorlin
