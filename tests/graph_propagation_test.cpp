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

using testing::budget_refusal;
using testing::free_variable;
using testing::refused;
using testing::run_kernel;

// Symbolic error bounds: free variables, as the bounds of most tests.
const std::string ea_ = free_variable("ea");
// These texts serve twice, inside request components and inside expected summaries, so they have
// to be spelled exactly as the kernel writes a free variable. They must also be defined before the
// components below, which are built from them at start-up in order of definition.
const std::string eb_ = free_variable("eb");
const std::string ec_ = free_variable("ec");
const std::string eu_ = free_variable("eu");
// Shared as the bound expression of many components in the test of doubling bounds, where the
// components differ by id and cause.
const std::string e_ = free_variable("e");

// Sent to kernel "C", as are the hand-made compositions this operation is compared with.
constexpr const char* kOperation = "PROPAGATE_ERROR_GRAPH";

// One component as JSON text, its bound's expression given as JSON text.
std::string comp(const std::string& id, const std::string& cause, const std::string& expression,
                 const std::string& status = "SYMBOLIC_BOUND", const std::string& source = "LOCAL") {
  // The ids derive from the component's own: "a" gives the bound id "b-a" and the origin "o-a",
  // which is how [b-a,b-b] in a summary can be traced back to its components. The expression is
  // spliced in as JSON text. The metric is ABSOLUTE both on the component and on its bound.
  return "{\"component_id\":\"" + id + "\",\"source\":\"" + source +
         "\",\"expression\":null,\"metric\":\"ABSOLUTE\",\"bound\":{\"status\":\"" + status +
         "\",\"metric\":\"ABSOLUTE\",\"expression\":" + expression + ",\"bound_id\":\"b-" + id +
         "\"},\"proof_status\":\"P\",\"origin_id\":\"o-" + id + "\",\"semantic_cause_id\":\"" + cause + "\"}";
}

// Used in requests, where member order does not matter, so "op" may stand first. An expected bound
// needs the byte order the kernel writes, as ea_ and its fellows have.
const std::string X = R"({"op":"FreeVariable","name":"x"})";
const std::string Y = R"({"op":"FreeVariable","name":"y"})";
// The two standard components, with ids, causes and bounds that differ, so that neither merging
// nor cancellation by cause plays a part unless a row builds its own.
const std::string A = comp("a", "ca", ea_);
const std::string B = comp("b", "cb", eb_);

// Taking text lets a row write numbers that a C++ double or integer would alter, such as
// 9223372036854775807 or 5e-324. As "op" sorts before "value", the result also matches the
// kernel's own spelling and is used in expected bounds too.
std::string constant(const std::string& v) { return "{\"op\":\"Constant\",\"value\":" + v + "}"; }
// The arguments are one text already joined by commas, so a caller may pass none, one or many. The
// extra members, such as a "reduction", are appended after the list. "op" precedes "args" here,
// which is fine for requests but not for expected text; bounds() further down writes that form.
std::string node(const std::string& op, const std::string& args, const std::string& extra = "") {
  return "{\"op\":\"" + op + "\",\"args\":[" + args + "]" + (extra.empty() ? "" : "," + extra) + "}";
}

// The request members: the expression and the local components as
// "path" -> list of component texts.
std::string request(const std::string& expression, const std::vector<std::pair<std::string, std::string>>& locals,
                    const std::string& extra = "") {
  // The components for a path are one text that goes between square brackets, so an empty text
  // produces an empty list and two joined components produce a list of two. Pairs are written in
  // the order given.
  std::string text = "\"expression\":" + expression + ",\"local_components\":{";
  for (std::size_t i = 0; i < locals.size(); ++i) {
    text += (i ? ",\"" : "\"") + locals[i].first + "\":[" + locals[i].second + "]";
  }
  text += "}";
  // Optional members such as "contracts", "output" or "kernel_checked" follow without a leading
  // comma from the caller.
  if (!extra.empty()) text += "," + extra;
  return text;
}

// A missing member prints differently from one that is present and null, so a summary can tell a
// dropped field from an empty one.
std::string compact(const json::Value* v) { return v ? json::to_compact(*v) : "<absent>"; }

// The separator is added when something is already collected, and an empty list gives an empty
// text, shown as [] for attached components that have no input bounds.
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
  // The result is copied out of the parsed document, which is a temporary that ends with this
  // statement; a pointer kept into it would dangle.
  json::Value r = *json::parse(response).get("result");
  std::string out = "nodes:";
  // Nodes are printed in the order of the response, so a summary also pins the walk: operands come
  // before the operation that reads them.
  for (const json::Value& n : r.get("nodes")->as_array()) {
    // The bound may be null, either because a node holds several components or because its rule
    // left the bound open. It has to be tested before its expression is read.
    const json::Value* bound = n.get("output_bound");
    out += " " + n.get("node_id")->as_string() + " " + n.get("operation")->as_string() + " " +
           n.get("status")->as_string() + " " + compact(n.get("proof_rule")) + " [" + joined(*n.get("input_bounds")) +
           "] [" + joined(*n.get("semantic_causes")) + "] " +
           (bound->is_null() ? "null" : compact(bound->get("expression"))) + ";";
  }
  out += "\nedges:";
  // An edge starts at a component id and ends at a node id or at the output's name, so a composed
  // node appears as a target by its own id and as a source with "propagated-" in front.
  for (const json::Value& e : r.get("edges")->as_array()) {
    out += " " + e.get("source")->as_string() + ">" + e.get("target")->as_string();
  }
  out += "\ntrace:";
  // Coefficients are printed as JSON text, which pins their form as well as their value: 1, -1 and
  // 0.25 in the rows below.
  for (const json::Value& t : r.get("propagation_trace")->as_array()) {
    out += " " + t.get("source_component")->as_string() + " " + t.get("operation")->as_string() + " " +
           compact(t.get("coefficient"));
  }
  out += "\nobligations:";
  // The origin after the @ is either the operation of the node that failed or the name of the
  // composition rule, and one failed node can list both kinds.
  for (const json::Value& o : r.get("obligations")->as_array()) {
    out += " [" + o.get("kind")->as_string() + ": " + o.get("description")->as_string() + " @" +
           o.get("origin_id")->as_string() + "]";
  }
  // The expression printed is the sum of the parts that are known. With an unresolved status a
  // constant 0 means that nothing was known, not that the error is zero, so the two have to be
  // read together.
  const json::Value& total = *r.get("output_composition");
  out +=
      "\ntotal: " + total.get("total_status")->as_string() + " " + compact(total.get("known_bound")->get("expression"));
  return out;
}

// One field serves two outcomes. No summary can be mistaken for an error, because a summary begins
// with "nodes:" and an expected error with "=".
struct Row {
  std::string members;
  std::string expected;  // the summary, or after "=" the whole error text
};

// Sends the members and compares either the complete error text or the complete summary. The
// members are added to the failure message, since rows of a table carry no names of their own.
void check(const Row& row) {
  testing::KernelOutcome outcome = run_kernel(testing::kernel_request("C", kOperation, row.members).c_str());
  // A refused call must leave no response behind, so both outputs are checked before the marker is
  // cut off and the text compared.
  if (row.expected.starts_with("=")) {
    EXPECT_EQ(outcome.response, "") << row.members;
    EXPECT_EQ(outcome.error, row.expected.substr(1)) << row.members;
    return;
  }
  // Stops this row alone when the call failed, because summary() needs a response to parse; the
  // caller's loop goes on with the next row.
  ASSERT_EQ(outcome.error, "") << row.members;
  EXPECT_EQ(summary(outcome.response), row.expected) << row.members;
}

// The basic shape the other rows vary. Both leaves come first, then the Add with coefficient 1 for
// each input, and a last composition carries the node's own component to "output", which adds the
// third trace entry. The hashed id follows from the node's path and operation: a root Add keeps
// 84771f0e8a18 in later rows with other operands, while an Add at /args/0 has a different one.
// Changing either in a row means changing the expected id.
TEST(GraphPropagation, AddComposesItsOperandsInPostOrder) {
  check({request(node("Add", X + "," + Y), {{"/args/0", A}, {"/args/1", B}}),
         "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; /args/1 LOCAL_ERROR "
         "LOCAL_BOUND_ATTACHED null [] [cb] " + eb_ + "; graph-node-84771f0e8a18 Add COMPOSITION_SYMBOLICALLY_DERIVED "
         "\"SUM\" [b-a,b-b] [ca,cb] {\"args\":[" + ea_ + "," + eb_ + "],\"op\":\"AddBounds\"};\n"
         "edges: a>graph-node-84771f0e8a18 b>graph-node-84771f0e8a18 propagated-graph-node-84771f0e8a18>output\n"
         "trace: a SUM 1 b SUM 1 propagated-graph-node-84771f0e8a18 SUM 1\n"
         "obligations:\n"
         "total: TOTAL_ERROR_BOUND_VERIFIED {\"args\":[" + ea_ + "," + eb_ + "],\"op\":\"AddBounds\"}"});
}

// x ^ c with a component on x, whose composition leaves the bound unresolved
// with `obligation`.
std::string unresolved_power(const std::string& obligation) {
  // The rule is still named and the input still listed although the bound is null. The propagated
  // component goes on to the output with coefficient 1, and the total is unresolved. The caller
  // passes the obligation complete with its square brackets.
  return "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-8af0f5c4fcc9 Power "
         "COMPOSITION_PARTIALLY_RESOLVED \"POWER_PROPAGATION\" [b-a] [ca] null;\n"
         "edges: a>graph-node-8af0f5c4fcc9 propagated-graph-node-8af0f5c4fcc9>output\n"
         "trace: a POWER_PROPAGATION 1 propagated-graph-node-8af0f5c4fcc9 SUM 1\n"
         "obligations: " +
         obligation + "\ntotal: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}";
}

// x * y with a component on each and no ranges to bound the product by.
const std::string kProductWithoutRanges =
    "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; /args/1 LOCAL_ERROR LOCAL_BOUND_ATTACHED "
    "null [] [cb] " + eb_ + "; graph-node-b179923d7463 Multiply COMPOSITION_PARTIALLY_RESOLVED "
    "\"PRODUCT_BOUND_UNRESOLVED\" [b-a,b-b] [ca,cb] null;\n"
    "edges: a>graph-node-b179923d7463 b>graph-node-b179923d7463 propagated-graph-node-b179923d7463>output\n"
    "trace: a PRODUCT_PROPAGATION 1 b PRODUCT_PROPAGATION 1 propagated-graph-node-b179923d7463 SUM 1\n"
    "obligations: [INPUT_RANGE_REQUIRED: Product propagation requires |x| and |y| bounds @PRODUCT_PROPAGATION]\n"
    "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}";

// The rows with numbers can be checked by hand. Dividing by 4 scales the error by 0.25. With |x|
// at most 2 and |y| at most 3, a product gives 3 ea + 2 eb + ea eb. Squaring with |x| at most 1
// gives 2 (ea + 1) ea. A mean over 4 gives (ea + eb) / 4, and the same reduction as a sum leaves
// out the division. In a difference the trace shows -1 for the second operand, but the bound still
// adds both errors, as bounds add by size.
TEST(GraphPropagation, WalkEdgeCases) {
  // Two components on one path. An Add takes them as separate inputs with one coefficient each,
  // whereas scaling by a constant reads a single input and fails with an obligation. The leaf node
  // itself has no bound in either case, because no single one describes both.
  const std::string two = A + "," + B;
  // A rule that cannot be applied does not fail the call. The node keeps its inputs and causes,
  // gets a null bound and the rule "UNRESOLVED", and records two obligations: the reason for the
  // failure, with the operation as origin, and the need for a contract.
  const std::vector<Row> rows = {
      // Nothing attached: no nodes, no edges, the empty sum.
      {request(node("Add", X + "," + Y), {}),
       "nodes:\n"
       "edges:\n"
       "trace:\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED {\"op\":\"Constant\",\"value\":0}"},
      // Components at the root add to what reaches it from below.
      {request(node("Add", X + "," + Y), {{"/", A}, {"/args/0", B}}),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [cb] " + eb_ + "; graph-node-84771f0e8a18 Add "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"SUM\" [b-b] [cb] " + eb_ + "; / LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " +
       ea_ + ";\n"
       "edges: b>graph-node-84771f0e8a18 propagated-graph-node-84771f0e8a18>output a>output\n"
       "trace: b SUM 1 propagated-graph-node-84771f0e8a18 SUM 1 a SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED {\"args\":[" + ea_ + "," + eb_ + "],\"op\":\"AddBounds\"}"},
      // Components at the root alone stop nothing: nothing below adds.
      {request(node("Add", X + "," + Y), {{"/", A}}),
       "nodes: / LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + ";\n"
       "edges: a>output\n"
       "trace: a SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED " + ea_},
      // An empty list is no entry.
      {request(node("Add", X + "," + Y), {{"/args/0", ""}, {"/args/1", B}}),
       "nodes: /args/1 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [cb] " + eb_ + "; graph-node-84771f0e8a18 Add "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"SUM\" [b-b] [cb] " + eb_ + ";\n"
       "edges: b>graph-node-84771f0e8a18 propagated-graph-node-84771f0e8a18>output\n"
       "trace: b SUM 1 propagated-graph-node-84771f0e8a18 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED " + eb_},
      // Two components at one leaf: no single bound for the node.
      {request(node("Add", X + "," + Y), {{"/args/0", two}}),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca,cb] null; graph-node-84771f0e8a18 Add "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"SUM\" [b-a,b-b] [ca,cb] {\"args\":[" + ea_ + "," + eb_ + "],\"op\":\"AddBounds\"};\n"
       "edges: a>graph-node-84771f0e8a18 b>graph-node-84771f0e8a18 propagated-graph-node-84771f0e8a18>output\n"
       "trace: a SUM 1 b SUM 1 propagated-graph-node-84771f0e8a18 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED {\"args\":[" + ea_ + "," + eb_ + "],\"op\":\"AddBounds\"}"},
      {request(node("Subtract", X + "," + Y), {{"/args/0", A}, {"/args/1", B}}),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; /args/1 LOCAL_ERROR LOCAL_BOUND_ATTACHED "
       "null [] [cb] " + eb_ + "; graph-node-074b89c7a582 Subtract COMPOSITION_SYMBOLICALLY_DERIVED \"SUB\" [b-a,b-b] "
       "[ca,cb] {\"args\":[" + ea_ + "," + eb_ + "],\"op\":\"AddBounds\"};\n"
       "edges: a>graph-node-074b89c7a582 b>graph-node-074b89c7a582 propagated-graph-node-074b89c7a582>output\n"
       "trace: a SUM 1 b SUM -1 propagated-graph-node-074b89c7a582 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED {\"args\":[" + ea_ + "," + eb_ + "],\"op\":\"AddBounds\"}"},
      // A third operand has no coefficient: the composition fails at the node.
      {request(node("Subtract", X + "," + Y + "," + X),
               {{"/args/0", A}, {"/args/1", B}, {"/args/2", comp("c", "cc", ec_)}}),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; /args/1 LOCAL_ERROR LOCAL_BOUND_ATTACHED "
       "null [] [cb] " + eb_ + "; /args/2 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [cc] " + ec_ + "; graph-node-074b89c7a582 "
       "Subtract COMPOSITION_PARTIALLY_RESOLVED \"UNRESOLVED\" [b-a,b-b,b-c] [ca,cb,cc] null;\n"
       "edges: a>graph-node-074b89c7a582 b>graph-node-074b89c7a582 c>graph-node-074b89c7a582 "
       "propagated-graph-node-074b89c7a582>output\n"
       "trace: a UNRESOLVED 1 b UNRESOLVED 1 c UNRESOLVED 1 propagated-graph-node-074b89c7a582 SUM 1\n"
       "obligations: [GRAPH_PROPAGATION_UNRESOLVED: " + refused("INVALID_PROPAGATION_COEFFICIENT") +
       " @Subtract] [CUSTOM_COMPOSITION_CONTRACT_REQUIRED: Custom propagation needs a formal contract @UNRESOLVED]\n"
       "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}"},
      {request(node("Multiply", constant("2") + "," + X), {{"/args/1", A}}),
       "nodes: /args/1 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-b179923d7463 Multiply "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"EXACT_SCALAR_MULTIPLICATION\" [b-a] [ca] "
       "{\"args\":[{\"op\":\"Constant\",\"value\":2}," + ea_ + "],\"op\":\"MultiplyBounds\"};\n"
       "edges: a>graph-node-b179923d7463 propagated-graph-node-b179923d7463>output\n"
       "trace: a SCALAR_MULTIPLICATION 2 propagated-graph-node-b179923d7463 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED "
       "{\"args\":[{\"op\":\"Constant\",\"value\":2}," + ea_ + "],\"op\":\"MultiplyBounds\"}"},
      {request(node("Multiply", X + "," + constant("0.5")), {{"/args/0", A}}),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-b179923d7463 Multiply "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"EXACT_SCALAR_MULTIPLICATION\" [b-a] [ca] "
       "{\"args\":[{\"op\":\"Constant\",\"value\":0.5}," + ea_ + "],\"op\":\"MultiplyBounds\"};\n"
       "edges: a>graph-node-b179923d7463 propagated-graph-node-b179923d7463>output\n"
       "trace: a SCALAR_MULTIPLICATION 0.5 propagated-graph-node-b179923d7463 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED "
       "{\"args\":[{\"op\":\"Constant\",\"value\":0.5}," + ea_ + "],\"op\":\"MultiplyBounds\"}"},
      {request(node("Multiply", constant("2") + "," + X), {{"/args/1", two}}),
       "nodes: /args/1 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca,cb] null; graph-node-b179923d7463 Multiply "
       "COMPOSITION_PARTIALLY_RESOLVED \"UNRESOLVED\" [b-a,b-b] [ca,cb] null;\n"
       "edges: a>graph-node-b179923d7463 b>graph-node-b179923d7463 propagated-graph-node-b179923d7463>output\n"
       "trace: a UNRESOLVED 1 b UNRESOLVED 1 propagated-graph-node-b179923d7463 SUM 1\n"
       "obligations: [GRAPH_PROPAGATION_UNRESOLVED: " + refused("SCALAR_PROPAGATION_REQUIRES_ONE_INPUT") +
       " @Multiply] [CUSTOM_COMPOSITION_CONTRACT_REQUIRED: Custom propagation needs a formal contract @UNRESOLVED]\n"
       "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}"},
      {request(node("Multiply", X + "," + Y), {{"/args/0", A}, {"/args/1", B}},
               "\"contracts\":{\"/\":{\"value_bounds\":{\"x_abs\":2,\"y_abs\":3}}}"),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; /args/1 LOCAL_ERROR LOCAL_BOUND_ATTACHED "
       "null [] [cb] " + eb_ + "; graph-node-b179923d7463 Multiply COMPOSITION_SYMBOLICALLY_DERIVED \"PRODUCT_PROPAGATION\" "
       "[b-a,b-b] [ca,cb] "
       "{\"args\":[{\"args\":[{\"op\":\"Constant\",\"value\":3}," + ea_ + "],\"op\":\"MultiplyBounds\"},{\"args\":[{\"op\":"
       "\"Constant\",\"value\":2}," + eb_ + "],\"op\":\"MultiplyBounds\"},{\"args\":[" + ea_ + "," + eb_ + "],\"op\":"
       "\"MultiplyBounds\"}],\"op\":\"AddBounds\"};\n"
       "edges: a>graph-node-b179923d7463 b>graph-node-b179923d7463 propagated-graph-node-b179923d7463>output\n"
       "trace: a PRODUCT_PROPAGATION 1 b PRODUCT_PROPAGATION 1 propagated-graph-node-b179923d7463 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED "
       "{\"args\":[{\"args\":[{\"op\":\"Constant\",\"value\":3}," + ea_ + "],\"op\":\"MultiplyBounds\"},{\"args\":[{\"op\":"
       "\"Constant\",\"value\":2}," + eb_ + "],\"op\":\"MultiplyBounds\"},{\"args\":[" + ea_ + "," + eb_ + "],\"op\":"
       "\"MultiplyBounds\"}],\"op\":\"AddBounds\"}"},
      // A product of three operands is no sum: it scales errors by the other
      // factors, so without a sensitivity it stays open.
      {request(node("Multiply", X + "," + Y + "," + X), {{"/args/0", A}, {"/args/1", B}}),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; /args/1 LOCAL_ERROR LOCAL_BOUND_ATTACHED "
       "null [] [cb] " + eb_ + "; graph-node-b179923d7463 Multiply COMPOSITION_PARTIALLY_RESOLVED "
       "\"FUNCTION_PROPAGATION\" [b-a,b-b] [ca,cb] null;\n"
       "edges: a>graph-node-b179923d7463 b>graph-node-b179923d7463 propagated-graph-node-b179923d7463>output\n"
       "trace: a FUNCTION_PROPAGATION 1 b FUNCTION_PROPAGATION 1 propagated-graph-node-b179923d7463 SUM 1\n"
       "obligations: [FUNCTION_SENSITIVITY_UNRESOLVED: A derivative or Lipschitz bound is required "
       "@FUNCTION_PROPAGATION]\n"
       "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}"},
      {request(node("Divide", X + "," + constant("4")), {{"/args/0", A}}),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-2c290ee4d342 Divide "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"EXACT_SCALAR_MULTIPLICATION\" [b-a] [ca] "
       "{\"args\":[{\"op\":\"Constant\",\"value\":0.25}," + ea_ + "],\"op\":\"MultiplyBounds\"};\n"
       "edges: a>graph-node-2c290ee4d342 propagated-graph-node-2c290ee4d342>output\n"
       "trace: a SCALAR_MULTIPLICATION 0.25 propagated-graph-node-2c290ee4d342 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED "
       "{\"args\":[{\"op\":\"Constant\",\"value\":0.25}," + ea_ + "],\"op\":\"MultiplyBounds\"}"},
      {request(node("Divide", X + "," + constant("0")), {{"/args/0", A}}),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-2c290ee4d342 Divide "
       "COMPOSITION_PARTIALLY_RESOLVED \"UNRESOLVED\" [b-a] [ca] null;\n"
       "edges: a>graph-node-2c290ee4d342 propagated-graph-node-2c290ee4d342>output\n"
       "trace: a UNRESOLVED 1 propagated-graph-node-2c290ee4d342 SUM 1\n"
       "obligations: [GRAPH_PROPAGATION_UNRESOLVED: " + refused("QUOTIENT_PROPAGATION_REQUIRES_TWO_INPUTS") +
       " @Divide] [CUSTOM_COMPOSITION_CONTRACT_REQUIRED: Custom propagation "
       "needs a formal contract @UNRESOLVED]\n"
       "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}"},
      // A symbolic denominator error may reach d: the quotient built holds
      // only while e_y < d, so that is left an obligation.
      {request(node("Divide", X + "," + Y), {{"/args/0", A}, {"/args/1", B}},
               "\"contracts\":{\"/\":{\"value_bounds\":{\"x_abs\":1,\"y_abs\":4},\"denominator_lower_bound\":2}}"),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; /args/1 LOCAL_ERROR LOCAL_BOUND_ATTACHED "
       "null [] [cb] " + eb_ + "; graph-node-2c290ee4d342 Divide COMPOSITION_PARTIALLY_RESOLVED "
       "\"QUOTIENT_BOUND_UNRESOLVED\" [b-a,b-b] [ca,cb] null;\n"
       "edges: a>graph-node-2c290ee4d342 b>graph-node-2c290ee4d342 propagated-graph-node-2c290ee4d342>output\n"
       "trace: a QUOTIENT_PROPAGATION 1 b QUOTIENT_PROPAGATION 1 propagated-graph-node-2c290ee4d342 SUM 1\n"
       "obligations: [DENOMINATOR_MAY_CROSS_ZERO: The perturbed denominator may cross zero @QUOTIENT_PROPAGATION]\n"
       "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}"},
      {request(node("Power", X + "," + constant("2.5")), {{"/args/0", A}}),
       unresolved_power("[INTEGER_EXPONENT_REQUIRED: Only integer powers are supported @POWER_PROPAGATION]")},
      {request(node("Power", X + "," + constant("2")), {{"/args/0", A}},
               "\"contracts\":{\"/\":{\"value_bounds\":{\"x_abs\":1}}}"),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-8af0f5c4fcc9 Power "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"POWER_PROPAGATION\" [b-a] [ca] "
       "{\"args\":[{\"op\":\"Constant\",\"value\":2},{\"args\":[{\"args\":[" + ea_ + ",{\"op\":\"Constant\",\"value\":1}],"
       "\"op\":\"AddBounds\"}," + ea_ + "],\"op\":\"MultiplyBounds\"}],\"op\":\"MultiplyBounds\"};\n"
       "edges: a>graph-node-8af0f5c4fcc9 propagated-graph-node-8af0f5c4fcc9>output\n"
       "trace: a POWER_PROPAGATION 1 propagated-graph-node-8af0f5c4fcc9 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED "
       "{\"args\":[{\"op\":\"Constant\",\"value\":2},{\"args\":[{\"args\":[" + ea_ + ",{\"op\":\"Constant\",\"value\":1}],"
       "\"op\":\"AddBounds\"}," + ea_ + "],\"op\":\"MultiplyBounds\"}],\"op\":\"MultiplyBounds\"}"},
      {request(node("TransformReduce", X + "," + Y, "\"reduction\":\"Mean\""), {{"/args/0", A}, {"/args/1", B}},
               "\"contracts\":{\"/\":{\"count\":4}}"),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; /args/1 LOCAL_ERROR LOCAL_BOUND_ATTACHED "
       "null [] [cb] " + eb_ + "; graph-node-e92fc8032efc TransformReduce COMPOSITION_SYMBOLICALLY_DERIVED "
       "\"REDUCTION_PROPAGATION\" [b-a,b-b] [ca,cb] "
       "{\"args\":[{\"args\":[" + ea_ + "," + eb_ + "],\"op\":\"AddBounds\"},{\"op\":\"Constant\",\"value\":4}],\"op\":"
       "\"DivideBounds\"};\n"
       "edges: a>graph-node-e92fc8032efc b>graph-node-e92fc8032efc propagated-graph-node-e92fc8032efc>output\n"
       "trace: a REDUCTION_PROPAGATION 1 b REDUCTION_PROPAGATION 1 propagated-graph-node-e92fc8032efc SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED "
       "{\"args\":[{\"args\":[" + ea_ + "," + eb_ + "],\"op\":\"AddBounds\"},{\"op\":\"Constant\",\"value\":4}],\"op\":"
       "\"DivideBounds\"}"},
      {request(node("TransformReduce", X + "," + Y, "\"reduction\":\"Sum\""), {{"/args/0", A}, {"/args/1", B}},
               "\"contracts\":{\"/\":{\"count\":4}}"),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; /args/1 LOCAL_ERROR LOCAL_BOUND_ATTACHED "
       "null [] [cb] " + eb_ + "; graph-node-e92fc8032efc TransformReduce COMPOSITION_SYMBOLICALLY_DERIVED "
       "\"REDUCTION_PROPAGATION\" [b-a,b-b] [ca,cb] {\"args\":[" + ea_ + "," + eb_ + "],\"op\":\"AddBounds\"};\n"
       "edges: a>graph-node-e92fc8032efc b>graph-node-e92fc8032efc propagated-graph-node-e92fc8032efc>output\n"
       "trace: a REDUCTION_PROPAGATION 1 b REDUCTION_PROPAGATION 1 propagated-graph-node-e92fc8032efc SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED {\"args\":[" + ea_ + "," + eb_ + "],\"op\":\"AddBounds\"}"},
      {request(node("FiniteSum", X, "\"normalization\":\"arithmetic_mean\""), {{"/args/0", A}},
               "\"contracts\":{\"/\":{\"count\":4.0}}"),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-c312eb01c050 FiniteSum "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"REDUCTION_PROPAGATION\" [b-a] [ca] " + ea_ + ";\n"
       "edges: a>graph-node-c312eb01c050 propagated-graph-node-c312eb01c050>output\n"
       "trace: a REDUCTION_PROPAGATION 1 propagated-graph-node-c312eb01c050 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED " + ea_},
      {request("{\"op\":\"Reduce\",\"input\":" + X + "}", {{"/input", A}}),
       "nodes: /input LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-4261bc5e82e4 Reduce "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"REDUCTION_PROPAGATION\" [b-a] [ca] " + ea_ + ";\n"
       "edges: a>graph-node-4261bc5e82e4 propagated-graph-node-4261bc5e82e4>output\n"
       "trace: a REDUCTION_PROPAGATION 1 propagated-graph-node-4261bc5e82e4 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED " + ea_},
      // A summand in "body", where the walk does not go, is held by the sum,
      // which then needs a sensitivity.
      {request("{\"op\":\"FiniteSum\",\"body\":" + X + "}", {{"/body", A}}),
       "nodes: /body LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-c312eb01c050 FiniteSum "
       "COMPOSITION_PARTIALLY_RESOLVED \"FUNCTION_PROPAGATION\" [b-a] [ca] null;\n"
       "edges: a>graph-node-c312eb01c050 propagated-graph-node-c312eb01c050>output\n"
       "trace: a FUNCTION_PROPAGATION 1 propagated-graph-node-c312eb01c050 SUM 1\n"
       "obligations: [FUNCTION_SENSITIVITY_UNRESOLVED: A derivative or Lipschitz bound is required "
       "@FUNCTION_PROPAGATION]\n"
       "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}"},
      {request(node("FunctionCall", X), {{"/args/0", A}}),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-383daba3ef3c FunctionCall "
       "COMPOSITION_PARTIALLY_RESOLVED \"FUNCTION_PROPAGATION\" [b-a] [ca] null;\n"
       "edges: a>graph-node-383daba3ef3c propagated-graph-node-383daba3ef3c>output\n"
       "trace: a FUNCTION_PROPAGATION 1 propagated-graph-node-383daba3ef3c SUM 1\n"
       "obligations: [FUNCTION_SENSITIVITY_UNRESOLVED: A derivative or Lipschitz bound is required "
       "@FUNCTION_PROPAGATION]\n"
       "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}"},
      {request(node("FunctionCall", X), {{"/args/0", A}},
               "\"contracts\":{\"/"
               "\":{\"function_sensitivity\":{\"function\":\"f\",\"metric\":\"ABSOLUTE\",\"lipschitz_bound\":3,"
               "\"domain\":null,\"proof_status\":\"P\"}}}"),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-383daba3ef3c FunctionCall "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"LIPSCHITZ_FUNCTION_PROPAGATION\" [b-a] [ca] "
       "{\"args\":[{\"op\":\"Constant\",\"value\":3}," + ea_ + "],\"op\":\"MultiplyBounds\"};\n"
       "edges: a>graph-node-383daba3ef3c propagated-graph-node-383daba3ef3c>output\n"
       "trace: a FUNCTION_PROPAGATION 1 propagated-graph-node-383daba3ef3c SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED "
       "{\"args\":[{\"op\":\"Constant\",\"value\":3}," + ea_ + "],\"op\":\"MultiplyBounds\"}"},
      // A node without an operation may do anything to its operands' errors.
      {request("{\"args\":[" + X + "]}", {{"/args/0", A}}),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-e17f71ec9651 UNRESOLVED "
       "COMPOSITION_PARTIALLY_RESOLVED \"FUNCTION_PROPAGATION\" [b-a] [ca] null;\n"
       "edges: a>graph-node-e17f71ec9651 propagated-graph-node-e17f71ec9651>output\n"
       "trace: a FUNCTION_PROPAGATION 1 propagated-graph-node-e17f71ec9651 SUM 1\n"
       "obligations: [FUNCTION_SENSITIVITY_UNRESOLVED: A derivative or Lipschitz bound is required "
       "@FUNCTION_PROPAGATION]\n"
       "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}"},
      {request(node("Add", node("Negate", X) + "," + node("Negate", X)), {{"/args/0/args/0", A}, {"/args/1/args/0", B}},
               "\"output\":\"y\""),
       "nodes: /args/0/args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-1e2197b550da Negate "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"SUM\" [b-a] [ca] " + ea_ + "; /args/1/args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED "
       "null [] [cb] " + eb_ + "; graph-node-530bc22e34c1 Negate COMPOSITION_SYMBOLICALLY_DERIVED \"SUM\" [b-b] [cb] " +
       eb_ + "; graph-node-84771f0e8a18 Add COMPOSITION_SYMBOLICALLY_DERIVED \"SUM\" "
       "[bound-25ab2b4ce0e0,bound-cd76fc042046] [ca,cb] {\"args\":[" + ea_ + "," + eb_ + "],\"op\":\"AddBounds\"};\n"
       "edges: a>graph-node-1e2197b550da b>graph-node-530bc22e34c1 "
       "propagated-graph-node-1e2197b550da>graph-node-84771f0e8a18 "
       "propagated-graph-node-530bc22e34c1>graph-node-84771f0e8a18 propagated-graph-node-84771f0e8a18>y\n"
       "trace: a SUM 1 b SUM 1 propagated-graph-node-1e2197b550da SUM 1 propagated-graph-node-530bc22e34c1 SUM 1 "
       "propagated-graph-node-84771f0e8a18 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED {\"args\":[" + ea_ + "," + eb_ + "],\"op\":\"AddBounds\"}"},
      // The contract's coefficients are checked against the node's.
      {request(node("Add", X + "," + Y), {{"/args/0", A}, {"/args/1", B}},
               "\"contracts\":{\"/\":{\"expected_coefficients\":[1,2]}}"),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; /args/1 LOCAL_ERROR LOCAL_BOUND_ATTACHED "
       "null [] [cb] " + eb_ + "; graph-node-84771f0e8a18 Add COMPOSITION_PARTIALLY_RESOLVED \"UNRESOLVED\" [b-a,b-b] "
       "[ca,cb] null;\n"
       "edges: a>graph-node-84771f0e8a18 b>graph-node-84771f0e8a18 propagated-graph-node-84771f0e8a18>output\n"
       "trace: a UNRESOLVED 1 b UNRESOLVED 1 propagated-graph-node-84771f0e8a18 SUM 1\n"
       "obligations: [GRAPH_PROPAGATION_UNRESOLVED: " + refused("WRONG_PROPAGATION_COEFFICIENT") + " @Add] "
       "[CUSTOM_COMPOSITION_CONTRACT_REQUIRED: Custom propagation needs a formal contract @UNRESOLVED]\n"
       "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}"},
      // A contract that is not an object, or whose members have other forms, is no contract.
      {request(node("Multiply", X + "," + Y), {{"/args/0", A}, {"/args/1", B}}, "\"contracts\":{\"/\":7}"),
       kProductWithoutRanges},
      {request(node("Multiply", X + "," + Y), {{"/args/0", A}, {"/args/1", B}},
               "\"contracts\":{\"/\":{\"value_bounds\":[2,3],\"allow_exact_cancellation\":\"true\","
               "\"expected_coefficients\":{}}}"),
       kProductWithoutRanges},
      // Equal causes stating one bound cancel when the contract allows it.
      {request(node("Subtract", X + "," + Y), {{"/args/0", A}, {"/args/1", comp("a2", "ca", ea_)}},
               "\"contracts\":{\"/\":{\"allow_exact_cancellation\":true}}"),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; /args/1 LOCAL_ERROR LOCAL_BOUND_ATTACHED "
       "null [] [ca] " + ea_ + "; graph-node-074b89c7a582 Subtract COMPOSITION_SYMBOLICALLY_DERIVED "
       "\"SAFE_EXACT_CANCELLATION\" [b-a,b-a2] [ca,ca] {\"op\":\"Constant\",\"value\":0};\n"
       "edges: a>graph-node-074b89c7a582 a2>graph-node-074b89c7a582 propagated-graph-node-074b89c7a582>output\n"
       "trace: a SUM 1 a2 SUM -1 propagated-graph-node-074b89c7a582 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED {\"op\":\"Constant\",\"value\":0}"},
  };
  // The rows do not depend on one another, so one can be added or removed without touching the
  // rest.
  for (const Row& row : rows) check(row);
}

// A node whose own total is unresolved passes up a component that no parent
// counts as known, however its bound reads.
TEST(GraphPropagation, UnresolvedNodesStayUnresolvedAbove) {
  // The component carries an expression, but its status says the bound was not evaluated. The leaf
  // still prints eu, while the sum above counts nothing for it.
  const std::string unknown = comp("u", "cu", eu_, "BOUND_NOT_EVALUATED");
  // The second row shows the difference between status and bound. Its root Add knows eb and is
  // partly resolved, yet the final composition receives one component that is not fully known, and
  // so its known part is 0 and not eb. The third row shows causes as well: a node with a single
  // cause passes that cause up, as with cu in the second row, while one that joined cu and ca
  // passes up a new composed cause.
  const std::vector<Row> rows = {
      {request(node("Add", X + "," + Y), {{"/args/0", unknown}}),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [cu] " + eu_ + "; graph-node-84771f0e8a18 Add "
       "COMPOSITION_UNRESOLVED \"SUM\" [b-u] [cu] {\"op\":\"Constant\",\"value\":0};\n"
       "edges: u>graph-node-84771f0e8a18 propagated-graph-node-84771f0e8a18>output\n"
       "trace: u SUM 1 propagated-graph-node-84771f0e8a18 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}"},
      {request(node("Add", node("Add", X + "," + Y) + "," + Y), {{"/args/0/args/0", unknown}, {"/args/1", B}}),
       "nodes: /args/0/args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [cu] " + eu_ + "; graph-node-e253c9204a32 Add "
       "COMPOSITION_UNRESOLVED \"SUM\" [b-u] [cu] {\"op\":\"Constant\",\"value\":0}; /args/1 LOCAL_ERROR "
       "LOCAL_BOUND_ATTACHED null [] [cb] " + eb_ + "; graph-node-84771f0e8a18 Add COMPOSITION_PARTIALLY_RESOLVED \"SUM\" "
       "[bound-b8d205d185dc,b-b] [cu,cb] " + eb_ + ";\n"
       "edges: u>graph-node-e253c9204a32 propagated-graph-node-e253c9204a32>graph-node-84771f0e8a18 "
       "b>graph-node-84771f0e8a18 propagated-graph-node-84771f0e8a18>output\n"
       "trace: u SUM 1 propagated-graph-node-e253c9204a32 SUM 1 b SUM 1 propagated-graph-node-84771f0e8a18 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}"},
      {request(node("Add", node("Add", X + "," + Y) + "," + Y), {{"/args/0/args/0", unknown}, {"/args/0/args/1", A}}),
       "nodes: /args/0/args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [cu] " + eu_ + "; /args/0/args/1 LOCAL_ERROR "
       "LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-e253c9204a32 Add COMPOSITION_PARTIALLY_RESOLVED \"SUM\" "
       "[b-u,b-a] [cu,ca] " + ea_ + "; graph-node-84771f0e8a18 Add COMPOSITION_UNRESOLVED \"SUM\" [bound-9f66717b0c78] "
       "[composed-cause-69cad2ba1780] {\"op\":\"Constant\",\"value\":0};\n"
       "edges: u>graph-node-e253c9204a32 a>graph-node-e253c9204a32 "
       "propagated-graph-node-e253c9204a32>graph-node-84771f0e8a18 propagated-graph-node-84771f0e8a18>output\n"
       "trace: u SUM 1 a SUM 1 propagated-graph-node-e253c9204a32 SUM 1 propagated-graph-node-84771f0e8a18 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}"},
      // Resolved all the way: nothing changes.
      {request(node("Add", node("Add", X + "," + Y) + "," + Y), {{"/args/0/args/0", A}, {"/args/1", B}}),
       "nodes: /args/0/args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-e253c9204a32 Add "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"SUM\" [b-a] [ca] " + ea_ + "; /args/1 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] "
       "[cb] " + eb_ + "; graph-node-84771f0e8a18 Add COMPOSITION_SYMBOLICALLY_DERIVED \"SUM\" [bound-25ab2b4ce0e0,b-b] "
       "[ca,cb] {\"args\":[" + ea_ + "," + eb_ + "],\"op\":\"AddBounds\"};\n"
       "edges: a>graph-node-e253c9204a32 propagated-graph-node-e253c9204a32>graph-node-84771f0e8a18 "
       "b>graph-node-84771f0e8a18 propagated-graph-node-84771f0e8a18>output\n"
       "trace: a SUM 1 propagated-graph-node-e253c9204a32 SUM 1 b SUM 1 propagated-graph-node-84771f0e8a18 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED {\"args\":[" + ea_ + "," + eb_ + "],\"op\":\"AddBounds\"}"},
  };
  for (const Row& row : rows) check(row);
}

// Constants whose coefficient or exponent a double or a 64-bit integer cannot
// hold end as obligations.
TEST(GraphPropagation, UnrepresentableConstantsBecomeObligations) {
  // Gives |x| an upper bound, so that the power rule is not stopped for lack of one. A negative
  // exponent asks for a lower bound on |x| instead, which this does not supply.
  const std::string range = "\"contracts\":{\"/\":{\"value_bounds\":{\"x_abs\":1}}}";
  // The largest 64-bit signed integer is 9223372036854775807, about 9.22e18. So 1e19 does not fit,
  // and the maximum itself is refused too. Dividing by 5e-324 would need the coefficient 1/5e-324,
  // which is beyond the largest double of about 1.8e308 and so not finite. The last row is the
  // counterpart: 1e308 is still finite and goes through as an ordinary coefficient.
  const std::vector<Row> rows = {
      {request(node("Power", X + "," + constant("-1e19")), {{"/args/0", A}}, range),
       unresolved_power("[INPUT_RANGE_REQUIRED: Negative powers require a lower bound on |x| @POWER_PROPAGATION]")},
      {request(node("Power", X + "," + constant("1e19")), {{"/args/0", A}}, range),
       unresolved_power("[INTEGER_EXPONENT_REQUIRED: Only integer powers are supported @POWER_PROPAGATION]")},
      {request(node("Power", X + "," + constant("9223372036854775807")), {{"/args/0", A}}, range),
       unresolved_power("[INTEGER_EXPONENT_REQUIRED: Only integer powers are supported @POWER_PROPAGATION]")},
      {request(node("Divide", X + "," + constant("5e-324")), {{"/args/0", A}}),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-2c290ee4d342 Divide "
       "COMPOSITION_PARTIALLY_RESOLVED \"UNRESOLVED\" [b-a] [ca] null;\n"
       "edges: a>graph-node-2c290ee4d342 propagated-graph-node-2c290ee4d342>output\n"
       "trace: a UNRESOLVED 1 propagated-graph-node-2c290ee4d342 SUM 1\n"
       "obligations: [GRAPH_PROPAGATION_UNRESOLVED: " + refused("INVALID_PROPAGATION_COEFFICIENT") +
       " @Divide] [CUSTOM_COMPOSITION_CONTRACT_REQUIRED: Custom propagation needs a formal contract @UNRESOLVED]\n"
       "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}"},
      {request(node("Multiply", constant("1e308") + "," + X), {{"/args/1", A}}),
       "nodes: /args/1 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-b179923d7463 Multiply "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"EXACT_SCALAR_MULTIPLICATION\" [b-a] [ca] "
       "{\"args\":[{\"op\":\"Constant\",\"value\":1e+308}," + ea_ + "],\"op\":\"MultiplyBounds\"};\n"
       "edges: a>graph-node-b179923d7463 propagated-graph-node-b179923d7463>output\n"
       "trace: a SCALAR_MULTIPLICATION 1e+308 propagated-graph-node-b179923d7463 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED "
       "{\"args\":[{\"op\":\"Constant\",\"value\":1e+308}," + ea_ + "],\"op\":\"MultiplyBounds\"}"},
  };
  for (const Row& row : rows) check(row);
}

// A wrong form fails the whole call with a reader's message, unlike a rule that cannot be applied,
// which leaves an obligation in a successful response.
TEST(GraphPropagation, RequestsThatDoNotRead) {
  // Being absent and being null are different things. The last row gives nothing but a null
  // expression and succeeds, so the other members may be left out, yet "output" and "contracts"
  // are refused when given as null. The expression is the reverse: it must be present, but may be
  // null. Where two members are wrong, "kernel_checked" is reported before "output" although it is
  // written after it.
  const std::vector<Row> rows = {
      {"", "=invalid JSON: missing field `expression`"},
      {"\"local_components\":{}", "=invalid JSON: missing field `expression`"},
      {"\"expression\":null,\"output\":null", "=invalid JSON: invalid type: null, expected a string"},
      {"\"expression\":null,\"output\":3", "=invalid JSON: invalid type: integer `3`, expected a string"},
      {"\"expression\":null,\"kernel_checked\":\"true\"",
       "=invalid JSON: invalid type: string \"true\", expected a boolean"},
      {"\"expression\":null,\"local_components\":[]", "=invalid JSON: invalid type: sequence, expected a map"},
      {"\"expression\":null,\"local_components\":{\"/\":{}}", "=invalid JSON: invalid type: map, expected a sequence"},
      {"\"expression\":null,\"contracts\":null", "=invalid JSON: invalid type: null, expected a map"},
      // Members are read in name order: the first wrong one is reported.
      {"\"expression\":null,\"output\":1,\"kernel_checked\":1",
       "=invalid JSON: invalid type: integer `1`, expected a boolean"},
      // A null expression has no nodes.
      {"\"expression\":null",
       "nodes:\n"
       "edges:\n"
       "trace:\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED {\"op\":\"Constant\",\"value\":0}"},
  };
  for (const Row& row : rows) check(row);
}

}  // namespace
}  // namespace quorlin

namespace quorlin {
namespace {

// Uses a non-fatal check because the fatal ones of GoogleTest can be used only in functions that
// return void. After a failed call the function returns null, which a caller can test before it
// reads members.
json::Value result_of(const std::string& operation, const std::string& members) {
  testing::KernelOutcome outcome = run_kernel(testing::kernel_request("C", operation, members).c_str());
  EXPECT_EQ(outcome.error, "") << members;
  // An empty response is not parsed. Otherwise the result is copied out before the parsed
  // document, a temporary, is gone.
  return outcome.response.empty() ? json::Value() : *json::parse(outcome.response).get("result");
}

// Asks for a single composition outside a graph. The end-to-end test uses it to repeat one node at
// a time what the graph operation does in one call.
json::Value composed(const std::string& members) { return result_of("COMPOSE_ERROR_COMPONENTS", members); }

// The component a node passes up, built by hand from the node's composition.
json::Value derived_by_hand(const std::string& node_id, const json::Value& composition_result,
                            const std::string& source, const std::string& origin, const std::string& cause,
                            json::Array dependencies) {
  // The input is the complete result of a composition, which holds the composition record and,
  // beside it, the known bound. The references stay valid for the call because they point into the
  // caller's value.
  const json::Value& composition = *composition_result.get("composition");
  const json::Value& bound = *composition_result.get("known_bound");
  // The id is entered twice in the component, in its expression and in its provenance, and ties
  // both to the composition that produced it.
  const json::Value& id = *composition.get("composition_id");
  // The caller compares this with the graph's component as written text, so a member added,
  // renamed or dropped on the kernel's side needs the same change here. The status of the
  // composition becomes the component's proof status, and the metric is taken from the bound.
  return json::Object{
      {"assumptions", *composition.get("assumptions")},
      {"bound", bound},
      {"component_id", json::Value("propagated-" + node_id)},
      {"dependencies", json::Value(std::move(dependencies))},
      {"expression", json::Object{{"composition_id", id}, {"op", json::Value("PropagatedError")}}},
      {"metric", *bound.get("metric")},
      {"origin_id", json::Value(origin)},
      {"proof_status", *composition.get("status")},
      {"provenance",
       json::Object{
           {"composition_id", id}, {"error_role", json::Value("PROPAGATED_ERROR")}, {"phase", json::Value(9)}}},
      {"semantic_cause_id", json::Value(cause)},
      {"source", json::Value(source)},
  };
}

// 3*x + y with a component on x and one on y, propagated as a graph and
// composed step by step by hand: each node's bound and trace, the components
// passed up, and the final composition are the same.
TEST(GraphPropagationEndToEnd, AgreesWithComposingByHand) {
  // Runs the comparison with the flag off and on. The same flag goes into the graph request and
  // into each hand-made composition; with differing flags the two sides would not be answering the
  // same question.
  for (const std::string checked : {"false", "true"}) {
    // The two components differ in source, origin and cause on purpose. It makes the sum join
    // unlike inputs, so that what the root passes up cannot simply be copied from one of them.
    const std::string a = comp("a", "ca", ea_, "KERNEL_VERIFIED_BOUND");
    const std::string b = comp("b", "cb", eb_, "KERNEL_VERIFIED_BOUND", "OTHER");
    const std::string flag = "\"kernel_checked\":" + checked;
    const json::Value graph =
        result_of(kOperation, request(node("Add", node("Multiply", constant("3") + "," + X) + "," + Y),
                                      {{"/args/0/args/1", a}, {"/args/1", b}}, flag));
    // Guards the reads below, since result_of returns null after a failed call.
    ASSERT_FALSE(graph.is_null());
    const json::Array& nodes = graph.get("nodes")->as_array();
    const json::Array& trace = graph.get("propagation_trace")->as_array();
    // The four nodes are the leaf a, the product, the leaf b and the sum, so the compositions
    // stand at 1 and 3. The four trace entries are one for the product, two for the sum and one
    // for the output. The sizes are fixed before these positions are used.
    ASSERT_EQ(nodes.size(), 4u);
    ASSERT_EQ(trace.size(), 4u);

    // The factor 3 from the expression is given here directly as the coefficient, together with
    // the rule that the graph has to choose by itself.
    const json::Value scaled = composed(
        "\"error_operation\":\"SCALAR_MULTIPLICATION\",\"coefficients\":[3],\"components\":[" + a + "]," + flag);
    // The id is read from the graph's answer, so the test checks how the parts fit together and
    // does not depend on the hash.
    const std::string scaled_id = nodes[1].get("node_id")->as_string();
    EXPECT_EQ(*nodes[1].get("output_bound"), *scaled.get("known_bound"));
    EXPECT_EQ(*nodes[1].get("status"), *scaled.get("composition")->get("status"));
    EXPECT_EQ(trace[0], scaled.get("propagation_trace")->as_array()[0]);
    // With a single input, the component passed up keeps that input's source, origin and cause,
    // and depends on this one cause.
    const json::Value d1 = derived_by_hand(scaled_id, scaled, "LOCAL", "o-a", "ca", {json::Value("ca")});

    // The derived component comes first and b second, in the order of the operands. The two trace
    // entries compared below depend on it.
    const json::Value sum = composed("\"error_operation\":\"SUM\",\"coefficients\":[1,1],\"components\":[" +
                                     json::to_compact(d1) + "," + b + "]," + flag);
    const std::string root_id = nodes[3].get("node_id")->as_string();
    EXPECT_EQ(*nodes[3].get("output_bound"), *sum.get("known_bound"));
    EXPECT_EQ(trace[1], sum.get("propagation_trace")->as_array()[0]);
    EXPECT_EQ(trace[2], sum.get("propagation_trace")->as_array()[1]);
    const std::string composition_id = sum.get("composition")->get("composition_id")->as_string();
    // Here the inputs disagree, so the source becomes UNKNOWN_ERROR_SOURCE and the origin is the
    // id of the composition itself. The joined cause is taken from the graph's own answer, which
    // means the comparison below does not check its value. The dependencies name both original
    // causes.
    const json::Value d2 =
        derived_by_hand(root_id, sum, "UNKNOWN_ERROR_SOURCE", composition_id,
                        graph.get("output_components")->as_array()[0].get("semantic_cause_id")->as_string(),
                        {json::Value("ca"), json::Value("cb")});
    ASSERT_EQ(graph.get("output_components")->as_array().size(), 1u);
    // A text comparison covers the nested bound and provenance too, with their spelling of
    // numbers.
    EXPECT_EQ(json::to_compact(graph.get("output_components")->as_array()[0]), json::to_compact(d2));

    // Names no rule and no coefficients. The answer must still equal the graph's output
    // composition in full, so the last step of the graph is the same plain composition of what
    // reached the root.
    const json::Value total = composed("\"components\":[" + json::to_compact(d2) + "]," + flag);
    EXPECT_EQ(json::to_compact(*graph.get("output_composition")), json::to_compact(total));
    EXPECT_EQ(trace[3], total.get("propagation_trace")->as_array()[0]);
    // Edges are listed node by node in walk order, and within a node in operand order: a into the
    // product, then the product and b into the sum, then the sum to the output.
    EXPECT_EQ(json::to_compact(*graph.get("edges")),
              "[{\"source\":\"a\",\"target\":\"" + scaled_id + "\"},{\"source\":\"propagated-" + scaled_id +
                  "\",\"target\":\"" + root_id + "\"},{\"source\":\"b\",\"target\":\"" + root_id +
                  "\"},{\"source\":\"propagated-" + root_id + "\",\"target\":\"output\"}]");
  }
}

}  // namespace
}  // namespace quorlin

namespace quorlin {
namespace {

// Levels of arrays and objects in a JSON text, counted outside strings.
std::size_t text_depth(const std::string& text) {
  // Keeps the current depth and the greatest one seen. The text is expected to be balanced JSON.
  // For {"a":[1]} the result is 2, and for a bare number or string it is 0.
  std::size_t depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // The character after a backslash is skipped, so an escaped quote does not end the string
      // and a brace later in it is not counted.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // The depth is raised before it is compared, so the bracket just opened counts as a level.
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// 2 * (2 * (... x)) with `levels` factors and one component on x whose bound
// nests two levels: every factor adds two levels to the composed bound.
std::string scaled_chain(std::size_t levels) {
  // The constant is operand 0 and the rest of the chain operand 1, so x lies one "/args/1" deeper
  // for each factor.
  std::string path;
  for (std::size_t i = 0; i < levels; ++i) path += "/args/1";
  std::string expression = testing::repeat("{\"op\":\"Multiply\",\"args\":[" + constant("2") + ",", levels) + X +
                           testing::repeat("]}", levels);
  // The bound {"op":"E","args":[1]} has two levels, an object and a list. With two more for each
  // factor, n factors give 2 + 2n levels: 118 for 58 factors and 120 for 59. The limit of 119
  // falls between the two calls of the test below.
  return request(expression, {{path, comp("a", "ca", "{\"op\":\"E\",\"args\":[1]}")}});
}

// Approaches the limit from both sides. A bound just within it has to survive being written,
// parsed and sent back; the next larger one has to be turned into an obligation before it could
// make the response too deep to read.
TEST(GraphPropagationLimits, DeepestBoundsAreWrittenAndComponentsReadBack) {
  // 58 factors: a bound of 118 levels, within the 119 a node may give. The
  // final composition repeats it one level below the output components, so
  // the response nests 126 levels and reads back.
  testing::KernelOutcome deepest = run_kernel(testing::kernel_request("C", kOperation, scaled_chain(58)).c_str());
  ASSERT_EQ(deepest.error, "");
  // An exact value, not an upper limit, so that a change in how deep the response wraps a bound
  // shows up here before it reaches the reader's limit.
  EXPECT_EQ(text_depth(deepest.response), 126u);
  EXPECT_NO_THROW(json::parse(deepest.response));
  // An output component taken out of it reads back as a local component.
  const std::size_t start = deepest.response.find("\"output_components\":[") + 21;
  // The start lies just behind the 21 characters of the searched text, on the opening brace of the
  // first component.
  std::size_t end = start;
  // The first condition lets the loop enter while the depth is still 0. It ends after the brace
  // that matches the first one, with end one past it, as the substring below needs. Unlike
  // text_depth, this count does not look out for strings.
  for (std::size_t depth = 0; end == start || depth > 0; ++end) {
    if (deepest.response[end] == '{') ++depth;
    if (deepest.response[end] == '}') --depth;
  }
  const std::string component = deepest.response.substr(start, end - start);
  // The component is attached at the root of a plain variable, so it goes straight into the final
  // composition. That it is verified there shows that nothing was lost on the way out and back in.
  testing::KernelOutcome back =
      run_kernel(testing::kernel_request("C", kOperation, request(X, {{"/", component}})).c_str());
  EXPECT_EQ(back.error, "");
  EXPECT_NE(back.response.find("\"total_status\":\"TOTAL_ERROR_BOUND_VERIFIED\""), std::string::npos);

  // One more factor: the node's bound of 120 levels, which a composition
  // alone would still give, is too deep for the graph's response: an
  // obligation at that node, and nothing above it counts as known.
  testing::KernelOutcome deeper = run_kernel(testing::kernel_request("C", kOperation, scaled_chain(59)).c_str());
  // The call itself succeeds: the depth is a matter for the one node, not for the request.
  ASSERT_EQ(deeper.error, "");
  EXPECT_LE(text_depth(deeper.response), 127u);
  json::Value result = *json::parse(deeper.response).get("result");
  // The outermost factor is the node that passes the limit, and its reason stands first in the
  // list.
  EXPECT_EQ(json::to_compact(*result.get("obligations")->as_array()[0].get("description")),
            "\"" + refused("BOUND_EXPRESSION_TOO_DEEP") + "\"");
  EXPECT_EQ(json::to_compact(*result.get("output_composition")->get("total_status")),
            "\"TOTAL_ERROR_BOUND_UNRESOLVED\"");
}

// Products copy each operand's bound twice, so a chain of products doubles
// the bound at every level: the call stops at the result budget instead.
TEST(GraphPropagationLimits, BoundsThatDoubleAtEveryLevelMeetTheBudget) {
  // The product rule uses the error of x twice, once scaled by |y| and once multiplied by the
  // error of y. Twelve nested products would therefore hold the innermost bound 2^12 = 4096 times.
  const std::size_t levels = 12;
  // Opens the products from the outside in; the loop below closes them, giving each the second
  // operand y.
  std::string expression = testing::repeat("{\"op\":\"Multiply\",\"args\":[", levels) + X;
  std::string contracts = "\"contracts\":{";
  std::vector<std::pair<std::string, std::string>> locals;
  std::string path;
  for (std::size_t i = 0; i < levels; ++i) {
    expression += "," + Y + "]}";
    // The key is the path of the product at depth i. The root is written "/", while deeper paths
    // have no slash at their end, hence the special case. The ranges are essential: without them a
    // product leaves its bound null, as in kProductWithoutRanges, and nothing would double.
    contracts += std::string(i ? "," : "") + "\"" + (path.empty() ? "/" : path) +
                 "\":{\"value_bounds\":{\"x_abs\":2,\"y_abs\":3}}";
    path += "/args/0";
  }
  // The path has reached the innermost operand and starts again from the root for the components.
  path.clear();
  for (std::size_t i = 0; i < levels; ++i) {
    // Operand 1 of the node at depth i, counted from the root.
    locals.push_back({path + "/args/1", comp("y" + std::to_string(i), "c" + std::to_string(i), e_)});
    path += "/args/0";
  }
  // After the twelve steps the path names the innermost x, which gives the first product errors on
  // both operands.
  locals.push_back({path, A});
  // The brace closes the contracts. The budget is a limit on the whole call, so the outcome is an
  // error and not an obligation at a node.
  check({request(expression, locals, contracts + "}"), "=" + budget_refusal("error-graph propagation")});
}

// A composition copies the values a contract gives into the bound it builds,
// many times over before it returns: a large one is refused before that.
TEST(GraphPropagationLimits, LargeContractValuesMeetTheBudget) {
  // A list of 100000 zeros. It stands where the rule expects the size of x, and would be copied
  // with the bound.
  const std::string large = "[" + testing::repeat("0,", 99999) + "0]";
  check({request(node("Multiply", X + "," + Y), {{"/args/0", A}, {"/args/1", B}},
                 "\"contracts\":{\"/\":{\"value_bounds\":{\"x_abs\":" + large + ",\"y_abs\":1}}}"),
         "=" + budget_refusal("error-graph propagation")});
}

}  // namespace
}  // namespace quorlin

namespace quorlin {
namespace {

// The deepest expressions a request holds, walked on a small stack: a chain
// of "Reduce" inputs (one level each) and of "Negate" operands (two each),
// with a component at the bottom.
TEST(GraphPropagationLimits, DeepestExpressionsWalkOnASmallStack) {
  // Two levels are held back from the reader's maximum, which leaves room for the request object
  // around the expression. The innermost input is the string "x", not a node, so it adds no level
  // of its own.
  const std::size_t reduce_levels = json::kMaxDepth - 2;
  std::string reduce =
      testing::repeat("{\"op\":\"Reduce\",\"input\":", reduce_levels) + "\"x\"" + testing::repeat("}", reduce_levels);
  std::string reduce_path;
  // The path ends on that string, which shows that a component can be attached to a value that is
  // not an object.
  for (std::size_t i = 0; i < reduce_levels; ++i) reduce_path += "/input";
  // An operand costs two levels, its object and its list, so the number is halved. The division
  // rounds down, and the variable at the bottom takes one level more.
  const std::size_t negate_levels = (json::kMaxDepth - 2) / 2;
  std::string negate =
      testing::repeat("{\"op\":\"Negate\",\"args\":[", negate_levels) + X + testing::repeat("]}", negate_levels);
  std::string negate_path;
  for (std::size_t i = 0; i < negate_levels; ++i) negate_path += "/args/0";
  // The texts are built beforehand, so the small stack is used for the calls themselves. A walk
  // that needed much stack for each level would not get through here.
  testing::run_on_small_stack([&] {
    // The two chains exercise the two ways down, through "input" and through "args".
    for (const std::string& members : {request(reduce, {{reduce_path, A}}), request(negate, {{negate_path, A}})}) {
      testing::KernelOutcome outcome = run_kernel(testing::kernel_request("C", kOperation, members).c_str());
      EXPECT_EQ(outcome.error, "");
      // A verified total shows that the component at the very bottom was carried up through the
      // whole chain, not merely that the call came back.
      EXPECT_NE(outcome.response.find("\"total_status\":\"TOTAL_ERROR_BOUND_VERIFIED\""), std::string::npos);
    }
  });
}


// A contract's value bounds are copied into the composed bound many times
// over only under the names the rule reads; a large value under another name
// is read once and costs nothing more.
TEST(GraphPropagation, LargeContractValuesAreChargedWhereTheRuleReadsThem) {
  // A list of 400000 ones, four times as long as the one in the test above. That makes it telling
  // that the same list is accepted under another name.
  std::string large = "[1";
  for (int i = 1; i < 400000; ++i) large += ",1";
  large += "]";
  const std::string product = node("Multiply", X + "," + Y);
  const std::vector<std::pair<std::string, std::string>> locals = {{"/args/0", A}, {"/args/1", B}};
  // Wraps the given value bounds as the contract of the root, so that the two rows differ in
  // nothing but the names and values inside.
  const auto contract = [](const std::string& value_bounds) {
    return "\"contracts\":{\"/\":{\"value_bounds\":" + value_bounds + "}}";
  };
  // With |x| and |y| at most 1: ea + eb + ea*eb.
  const std::string sum = R"({"args":[)" + ea_ + "," + eb_ + R"(,{"args":[)" + ea_ + "," + eb_ +
                          R"(],"op":"MultiplyBounds"}],"op":"AddBounds"})";
  // The list has the same length in both rows, so the size of the request cannot be what is
  // refused in the first. It is the place: "x_abs" is copied into the bound, while the product
  // rule has no use for "z_abs".
  const std::vector<Row> rows = {
      {request(product, locals, contract("{\"x_abs\":" + large + ",\"y_abs\":1}")),
       "=" + budget_refusal("error-graph propagation")},
      {request(product, locals, contract("{\"x_abs\":1,\"y_abs\":1,\"z_abs\":" + large + "}")),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; /args/1 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] "
       "[cb] " + eb_ + "; graph-node-b179923d7463 Multiply COMPOSITION_SYMBOLICALLY_DERIVED \"PRODUCT_PROPAGATION\" [b-a,b-b] "
       "[ca,cb] " + sum + ";\n"
       "edges: a>graph-node-b179923d7463 b>graph-node-b179923d7463 propagated-graph-node-b179923d7463>output\n"
       "trace: a PRODUCT_PROPAGATION 1 b PRODUCT_PROPAGATION 1 propagated-graph-node-b179923d7463 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED " + sum},
  };
  for (const Row& row : rows) check(row);
}

}  // namespace
}  // namespace quorlin

namespace quorlin {
namespace {

// A third component with its own cause, for rows in which one operand already carries both A and
// B.
const std::string C = comp("c", "cc", ec_);
// The ranges |x| at most 2 and |y| at most 3 for the root. They are chosen unequal so that a swap
// of the two factors in the bound would show.
const std::string kRanges = "\"contracts\":{\"/\":{\"value_bounds\":{\"x_abs\":2,\"y_abs\":3}}}";

// A bound expression {"args": [...], "op": op}.
std::string bounds(const std::string& op, const std::vector<std::string>& args) {
  // Writes "args" before "op", as the kernel does, so the result can be put directly into an
  // expected summary. An argument is itself JSON text, and calls can be nested.
  std::string text = "{\"args\":[";
  for (std::size_t i = 0; i < args.size(); ++i) text += (i ? "," : "") + args[i];
  return text + "],\"op\":\"" + op + "\"}";
}

// The product rule's bound with |x| <= 2 and |y| <= 3: 3 e_x + 2 e_y + e_x e_y.
std::string product_bound(const std::string& ex, const std::string& ey) {
  // Follows from (x + e_x)(y + e_y) - xy = y e_x + x e_y + e_x e_y. The factor of an operand's
  // error is thus the range of the other operand: 3 goes with e_x and 2 with e_y. The order of the
  // terms is part of the expected text.
  return bounds("AddBounds", {bounds("MultiplyBounds", {constant("3"), ex}), bounds("MultiplyBounds", {constant("2"), ey}),
                              bounds("MultiplyBounds", {ex, ey})});
}

// A product, quotient or power reads one error per operand: an operand that
// brings several combines them first by "SUM", in an "OPERAND_ERROR" node
// named after the operand's path, and the rule reads that one error.
TEST(GraphPropagation, OperandsBringOneErrorEach) {
  // The sum that stands for the joined error of x once a and b are combined. The rules then use it
  // as one unit in the places where a single component's bound would stand.
  const std::string ab = bounds("AddBounds", {ea_, eb_});
  // The same for the row in which x + y passes up a and has c attached to itself.
  const std::string ac = bounds("AddBounds", {ea_, ec_});
  // The two components on x combined: ["/args/0", "OPERAND_ERROR"] hashed.
  const std::string on_x = "graph-node-fd904cfe4275";
  // For rows where y carries no error, so that the leaf and its joining node are neighbours. Where
  // y has a component too, its leaf is walked first and stands between them, and the row spells
  // the nodes out.
  const std::string combined_x = "/args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca,cb] null; " + on_x +
                                 " OPERAND_ERROR COMPOSITION_SYMBOLICALLY_DERIVED \"SUM\" [b-a,b-b] [ca,cb] " + ab + ";";
  // The square with |x| at most 1 and e = ea + eb is bounded by 2 (e + 1) e. The sum inside is
  // written flat, with the 1 as its third term, and not as a sum within a sum.
  const std::string square = bounds(
      "MultiplyBounds", {constant("2"), bounds("MultiplyBounds", {bounds("AddBounds", {ea_, eb_, constant("1")}), ab})});
  // Two rows show what joining does not change. Two errors on x alone become one input, and a
  // product still asks for two, just as with a single component on x. In the division, the joined
  // error of y is symbolic and may reach the lower bound 2, so the quotient stays open. As a and b
  // have different causes, the joined error gets a composed cause.
  const std::vector<Row> rows = {
      // x carries a and b, y carries c: e_x = ea + eb, e_y = ec.
      {request(node("Multiply", X + "," + Y), {{"/args/0", A + "," + B}, {"/args/1", C}}, kRanges),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca,cb] null; /args/1 LOCAL_ERROR "
       "LOCAL_BOUND_ATTACHED null [] [cc] " + ec_ + "; " + on_x + " OPERAND_ERROR COMPOSITION_SYMBOLICALLY_DERIVED "
       "\"SUM\" [b-a,b-b] [ca,cb] " + ab + "; graph-node-b179923d7463 Multiply COMPOSITION_SYMBOLICALLY_DERIVED "
       "\"PRODUCT_PROPAGATION\" [bound-543c46e12b54,b-c] [composed-cause-ff4e5ca09598,cc] " +
       product_bound(ab, ec_) + ";\n"
       "edges: a>" + on_x + " b>" + on_x + " propagated-" + on_x + ">graph-node-b179923d7463 "
       "c>graph-node-b179923d7463 propagated-graph-node-b179923d7463>output\n"
       "trace: a SUM 1 b SUM 1 propagated-" + on_x + " PRODUCT_PROPAGATION 1 c PRODUCT_PROPAGATION 1 "
       "propagated-graph-node-b179923d7463 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED " + product_bound(ab, ec_)},
      // Both on x and none on y: no error of y to read, as with one on x.
      {request(node("Multiply", X + "," + Y), {{"/args/0", A + "," + B}}, kRanges),
       "nodes: " + combined_x + " graph-node-b179923d7463 Multiply COMPOSITION_PARTIALLY_RESOLVED \"UNRESOLVED\" "
       "[bound-543c46e12b54] [composed-cause-ff4e5ca09598] null;\n"
       "edges: a>" + on_x + " b>" + on_x + " propagated-" + on_x + ">graph-node-b179923d7463 "
       "propagated-graph-node-b179923d7463>output\n"
       "trace: a SUM 1 b SUM 1 propagated-" + on_x + " UNRESOLVED 1 propagated-graph-node-b179923d7463 SUM 1\n"
       "obligations: [GRAPH_PROPAGATION_UNRESOLVED: " + refused("PRODUCT_PROPAGATION_REQUIRES_TWO_INPUTS") +
       " @Multiply] [CUSTOM_COMPOSITION_CONTRACT_REQUIRED: Custom propagation "
       "needs a formal contract @UNRESOLVED]\n"
       "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}"},
      // Two on the denominator: the quotient reads their sum as e_y, which
      // may reach d, so the quotient is left an obligation.
      {request(node("Divide", X + "," + Y), {{"/args/0", C}, {"/args/1", A + "," + B}},
               "\"contracts\":{\"/\":{\"value_bounds\":{\"x_abs\":1,\"y_abs\":4},\"denominator_lower_bound\":2}}"),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [cc] " + ec_ + "; /args/1 LOCAL_ERROR "
       "LOCAL_BOUND_ATTACHED null [] [ca,cb] null; graph-node-b96a31267765 OPERAND_ERROR "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"SUM\" [b-a,b-b] [ca,cb] " + ab + "; graph-node-2c290ee4d342 Divide "
       "COMPOSITION_PARTIALLY_RESOLVED \"QUOTIENT_BOUND_UNRESOLVED\" [b-c,bound-543c46e12b54] "
       "[cc,composed-cause-ff4e5ca09598] null;\n"
       "edges: a>graph-node-b96a31267765 b>graph-node-b96a31267765 c>graph-node-2c290ee4d342 "
       "propagated-graph-node-b96a31267765>graph-node-2c290ee4d342 propagated-graph-node-2c290ee4d342>output\n"
       "trace: a SUM 1 b SUM 1 c QUOTIENT_PROPAGATION 1 propagated-graph-node-b96a31267765 QUOTIENT_PROPAGATION 1 "
       "propagated-graph-node-2c290ee4d342 SUM 1\n"
       "obligations: [DENOMINATOR_MAY_CROSS_ZERO: The perturbed denominator may cross zero @QUOTIENT_PROPAGATION]\n"
       "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}"},
      // A base with two errors is squared as one error ea + eb.
      {request(node("Power", X + "," + constant("2")), {{"/args/0", A + "," + B}},
               "\"contracts\":{\"/\":{\"value_bounds\":{\"x_abs\":1}}}"),
       "nodes: " + combined_x + " graph-node-8af0f5c4fcc9 Power COMPOSITION_SYMBOLICALLY_DERIVED "
       "\"POWER_PROPAGATION\" [bound-543c46e12b54] [composed-cause-ff4e5ca09598] " + square + ";\n"
       "edges: a>" + on_x + " b>" + on_x + " propagated-" + on_x + ">graph-node-8af0f5c4fcc9 "
       "propagated-graph-node-8af0f5c4fcc9>output\n"
       "trace: a SUM 1 b SUM 1 propagated-" + on_x + " POWER_PROPAGATION 1 propagated-graph-node-8af0f5c4fcc9 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED " + square},
      // The operand x + y brings what reaches it from below and its own c.
      {request(node("Multiply", node("Add", X + "," + Y) + "," + Y),
               {{"/args/0", C}, {"/args/0/args/0", A}, {"/args/1", B}}, kRanges),
       "nodes: /args/0/args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-e253c9204a32 Add "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"SUM\" [b-a] [ca] " + ea_ + "; /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED "
       "null [] [cc] " + ec_ + "; /args/1 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [cb] " + eb_ + "; " + on_x +
       " OPERAND_ERROR COMPOSITION_SYMBOLICALLY_DERIVED \"SUM\" [bound-25ab2b4ce0e0,b-c] [ca,cc] " + ac +
       "; graph-node-b179923d7463 Multiply COMPOSITION_SYMBOLICALLY_DERIVED \"PRODUCT_PROPAGATION\" "
       "[bound-51ce22486128,b-b] [composed-cause-09a1c5b55edc,cb] " + product_bound(ac, eb_) + ";\n"
       "edges: a>graph-node-e253c9204a32 propagated-graph-node-e253c9204a32>" + on_x + " c>" + on_x +
       " propagated-" + on_x + ">graph-node-b179923d7463 b>graph-node-b179923d7463 "
       "propagated-graph-node-b179923d7463>output\n"
       "trace: a SUM 1 propagated-graph-node-e253c9204a32 SUM 1 c SUM 1 propagated-" + on_x + " PRODUCT_PROPAGATION "
       "1 b PRODUCT_PROPAGATION 1 propagated-graph-node-b179923d7463 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED " + product_bound(ac, eb_)},
  };
  for (const Row& row : rows) check(row);
}

// A kernel-verified component of bound 1 and cause "k".
std::string verified_one(const std::string& id) {
  // The bound is the number 1 and not a symbol, so totals come out as plain constants that can be
  // compared with the true movement. The shared cause "k" is the point: two such components
  // describe the same perturbation d, of size at most 1. The component has no bound id.
  return "{\"component_id\":\"" + id + "\",\"source\":\"ROUNDING_ERROR\",\"expression\":null,\"metric\":"
         "\"ABSOLUTE\",\"bound\":{\"status\":\"KERNEL_VERIFIED_BOUND\",\"metric\":\"ABSOLUTE\",\"expression\":1},"
         "\"proof_status\":\"P\",\"origin_id\":\"o-" + id + "\",\"semantic_cause_id\":\"k\"}";
}

// An error the walk derives from a perturbation moves with it by a factor of
// its own, so it never shares a bound with the other errors of its cause:
// each is charged its own scaled bound. Attached errors of one cause stay one
// perturbation, which may cancel where the contract allows it.
TEST(GraphPropagation, DerivedErrorsAreChargedByTheirOwnBounds) {
  // Permits cancellation at the root, so that a row shows where it is refused in spite of the
  // permission.
  const std::string cancel = "\"contracts\":{\"/\":{\"allow_exact_cancellation\":true}}";
  // The operand x of these products has the path /args/1, behind the constant. A row that uses one
  // as its first operand therefore attaches the inner component at /args/0/args/1.
  const std::string ten_x = node("Multiply", constant("10") + "," + X);
  const std::string three_x = node("Multiply", constant("3") + "," + X);
  const std::string half_x = node("Multiply", constant("0.5") + "," + X);
  // Different ids but one cause, which is how the kernel can tell that they move together.
  const std::string one = verified_one("c1"), two = verified_one("c2");
  // Looks at the final total alone. The nodes and edges in between are covered by the tables of
  // complete summaries.
  struct Case {
    std::string members;
    std::string total;  // the output's total status, rule and bound
  };
  // Worked through with d = 1: x + 10x gives 1 + 10 = 11. For 3x - x the true movement is 2, but
  // the derived 3 and the attached 1 are added to 4, which is larger and still a bound. A power
  // with exponent 0 is constant and adds 0, leaving 1. For x - (-x) the sum 1 + 1 = 2 is exact,
  // and cancelling would have given 0. Half of x plus an attached error gives 0.5 + 1 = 1.5. The
  // two rows with both errors attached to leaves show the contrast, 0 with cancellation and 2 in
  // the sum.
  const std::vector<Case> rows = {
      // x + 10x moves by 11 d, in either order.
      {request(node("Add", X + "," + ten_x), {{"/args/0", one}, {"/args/1/args/1", two}}),
       "TOTAL_ERROR_BOUND_VERIFIED SUM " + constant("11")},
      {request(node("Add", ten_x + "," + X), {{"/args/1", one}, {"/args/0/args/1", two}}),
       "TOTAL_ERROR_BOUND_VERIFIED SUM " + constant("11")},
      // 3x - x moves by 2 d: no cancellation with the derived 3 d is claimed.
      {request(node("Subtract", three_x + "," + X), {{"/args/1", one}, {"/args/0/args/1", two}}, cancel),
       "TOTAL_ERROR_BOUND_VERIFIED SUM " + constant("4")},
      // z^0 - z moves by d.
      {request(node("Subtract", node("Power", X + "," + constant("0")) + "," + X),
               {{"/args/0/args/0", one}, {"/args/1", two}},
               "\"contracts\":{\"/args/0\":{\"value_bounds\":{\"x_abs\":2}}}"),
       "TOTAL_ERROR_BOUND_VERIFIED SUM " + constant("1")},
      // x - (-x) moves by 2 d.
      {request(node("Subtract", X + "," + node("Negate", X)), {{"/args/0", one}, {"/args/1/args/0", two}}, cancel),
       "TOTAL_ERROR_BOUND_VERIFIED SUM " + constant("2")},
      // A derived error and one attached where it is derived, of one cause:
      // x/2 + d moves by 1.5 d, at the root and in an operand of a power.
      {request(half_x, {{"/", one}, {"/args/1", two}}), "TOTAL_ERROR_BOUND_VERIFIED SUM " + constant("1.5")},
      {request(node("Power", half_x + "," + constant("1")), {{"/args/0", one}, {"/args/0/args/1", two}},
               "\"contracts\":{\"/\":{\"value_bounds\":{\"x_abs\":1}}}"),
       "TOTAL_ERROR_BOUND_VERIFIED SUM " + constant("1.5")},
      // Attached errors of one cause at two leaves are one perturbation.
      {request(node("Subtract", X + "," + X), {{"/args/0", one}, {"/args/1", two}}, cancel),
       "TOTAL_ERROR_BOUND_VERIFIED SUM " + constant("0")},
      {request(node("Add", X + "," + X), {{"/args/0", one}, {"/args/1", two}}),
       "TOTAL_ERROR_BOUND_VERIFIED SUM " + constant("2")},
  };
  for (const Case& row : rows) {
    // Added to the request here, so that the table lists only what differs between its rows.
    const std::string members = row.members + ",\"kernel_checked\":true";
    testing::KernelOutcome outcome = run_kernel(testing::kernel_request("C", kOperation, members).c_str());
    ASSERT_EQ(outcome.error, "") << members;
    // Copies the composition out before the parsed response, a temporary, is destroyed.
    const json::Value total = *json::parse(outcome.response).get("result")->get("output_composition");
    // The rule is that of the final composition, so it reads SUM even in the row that cancels: the
    // cancellation takes place at the node, and the output then sums what the node passes up.
    EXPECT_EQ(total.get("total_status")->as_string() + " " + total.get("composition")->get("rule")->as_string() + " " +
                  compact(total.get("known_bound")->get("expression")),
              row.total)
        << members;
  }
}

// A component never drops out of the total: one at a member the walk does
// not descend into is held by the visited node above it, which composes by
// the function rule; one at a path the expression does not have is refused.
TEST(GraphPropagation, EveryAttachedErrorCounts) {
  // Bounds the growth of an error through the root by the factor 3. The function rule needs such a
  // factor before it can give a bound.
  const std::string sensitivity =
      "\"contracts\":{\"/\":{\"function_sensitivity\":{\"function\":\"f\",\"metric\":\"ABSOLUTE\",\"lipschitz_bound\":3,"
      "\"domain\":null,\"proof_status\":\"P\"}}}";
  // The summand lies in "body", a member the walk does not enter. A component there becomes an
  // input of the FiniteSum itself.
  const std::string finite_sum = "{\"op\":\"FiniteSum\",\"bound_index\":\"i\",\"body\":" + X + "}";
  // The branches are not operands either, so a component at "then" is held by this node and not by
  // the Add above it.
  const std::string choice = "{\"op\":\"IfThenElse\",\"condition\":" + X + ",\"then\":" + Y + ",\"else\":" + X + "}";
  // The sensitivity of 3 applied to the one error ea.
  const std::string scaled = bounds("MultiplyBounds", {constant("3"), ea_});
  // The common end of the summaries in which the function rule lacks a sensitivity. It starts at
  // the obligations line, so a row supplies what comes before it, up to and including the line
  // break.
  const std::string no_sensitivity =
      "obligations: [FUNCTION_SENSITIVITY_UNRESOLVED: A derivative or Lipschitz bound is required "
      "@FUNCTION_PROPAGATION]\n"
      "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}";
  // The refused path is appended exactly as the request wrote it, which lets a caller find the
  // entry at fault.
  const std::string not_in_expression = "=" + refused("LOCAL_COMPONENT_PATH_NOT_IN_EXPRESSION: ");
  // In the row with components at /body/args/0 and /body/args/1 no node appears for the Add inside
  // the body, since the walk does not reach it; both errors go straight to the sum. A path that
  // exists but is not walked is thus kept, while one that does not exist fails the whole call. The
  // last row marks the exception: an empty list brings no error that could be lost, so its path is
  // not held against the request.
  const std::vector<Row> rows = {
      {request(finite_sum, {{"/body", A}}, sensitivity),
       "nodes: /body LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-c312eb01c050 FiniteSum "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"LIPSCHITZ_FUNCTION_PROPAGATION\" [b-a] [ca] " + scaled + ";\n"
       "edges: a>graph-node-c312eb01c050 propagated-graph-node-c312eb01c050>output\n"
       "trace: a FUNCTION_PROPAGATION 1 propagated-graph-node-c312eb01c050 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED " + scaled},
      // The sum's own error adds to what its body brings.
      {request(finite_sum, {{"/", B}, {"/body", A}}, sensitivity),
       "nodes: /body LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-c312eb01c050 FiniteSum "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"LIPSCHITZ_FUNCTION_PROPAGATION\" [b-a] [ca] " + scaled + "; / LOCAL_ERROR "
       "LOCAL_BOUND_ATTACHED null [] [cb] " + eb_ + ";\n"
       "edges: a>graph-node-c312eb01c050 propagated-graph-node-c312eb01c050>output b>output\n"
       "trace: a FUNCTION_PROPAGATION 1 propagated-graph-node-c312eb01c050 SUM 1 b SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED " + bounds("AddBounds", {scaled, eb_})},
      // Components deeper in the body all reach the sum; the function rule
      // bounds one alone, so two leave it open.
      {request("{\"op\":\"FiniteSum\",\"bound_index\":\"i\",\"body\":" + node("Add", X + "," + Y) + "}",
               {{"/body/args/0", A}, {"/body/args/1", B}}, sensitivity),
       "nodes: /body/args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; /body/args/1 LOCAL_ERROR "
       "LOCAL_BOUND_ATTACHED null [] [cb] " + eb_ + "; graph-node-c312eb01c050 FiniteSum "
       "COMPOSITION_PARTIALLY_RESOLVED \"FUNCTION_PROPAGATION\" [b-a,b-b] [ca,cb] null;\n"
       "edges: a>graph-node-c312eb01c050 b>graph-node-c312eb01c050 propagated-graph-node-c312eb01c050>output\n"
       "trace: a FUNCTION_PROPAGATION 1 b FUNCTION_PROPAGATION 1 propagated-graph-node-c312eb01c050 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_UNRESOLVED {\"op\":\"Constant\",\"value\":0}"},
      // The "input" of an operation other than "Reduce".
      {request("{\"op\":\"Sum\",\"input\":" + X + "}", {{"/input", A}}),
       "nodes: /input LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-c6c3120dabf8 Sum "
       "COMPOSITION_PARTIALLY_RESOLVED \"FUNCTION_PROPAGATION\" [b-a] [ca] null;\n"
       "edges: a>graph-node-c6c3120dabf8 propagated-graph-node-c6c3120dabf8>output\n"
       "trace: a FUNCTION_PROPAGATION 1 propagated-graph-node-c6c3120dabf8 SUM 1\n" + no_sensitivity},
      // The operand list itself.
      {request(node("Add", X + "," + Y), {{"/args", A}}),
       "nodes: /args LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-84771f0e8a18 Add "
       "COMPOSITION_PARTIALLY_RESOLVED \"FUNCTION_PROPAGATION\" [b-a] [ca] null;\n"
       "edges: a>graph-node-84771f0e8a18 propagated-graph-node-84771f0e8a18>output\n"
       "trace: a FUNCTION_PROPAGATION 1 propagated-graph-node-84771f0e8a18 SUM 1\n" + no_sensitivity},
      // A branch of an operand: the operand holds it, and its open error stays
      // open above.
      {request(node("Add", choice + "," + Y), {{"/args/0/then", A}, {"/args/1", B}}),
       "nodes: /args/0/then LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-7e8023c8a177 "
       "IfThenElse COMPOSITION_PARTIALLY_RESOLVED \"FUNCTION_PROPAGATION\" [b-a] [ca] null; /args/1 LOCAL_ERROR "
       "LOCAL_BOUND_ATTACHED null [] [cb] " + eb_ + "; graph-node-84771f0e8a18 Add COMPOSITION_PARTIALLY_RESOLVED "
       "\"SUM\" [bound-9057db3cddff,b-b] [ca,cb] " + eb_ + ";\n"
       "edges: a>graph-node-7e8023c8a177 propagated-graph-node-7e8023c8a177>graph-node-84771f0e8a18 "
       "b>graph-node-84771f0e8a18 propagated-graph-node-84771f0e8a18>output\n"
       "trace: a FUNCTION_PROPAGATION 1 propagated-graph-node-7e8023c8a177 SUM 1 b SUM 1 "
       "propagated-graph-node-84771f0e8a18 SUM 1\n" + no_sensitivity},
      // Paths the expression does not have: an operand past the last, an
      // index the walk would not write, no leading "/", below a leaf's name,
      // a member the node lacks.
      {request(node("Add", X + "," + Y), {{"/args/7", A}}), not_in_expression + "/args/7"},
      {request(node("Add", X + "," + Y), {{"/args/00", A}}), not_in_expression + "/args/00"},
      {request(node("Add", X + "," + Y), {{"args/0", A}}), not_in_expression + "args/0"},
      {request(node("Add", X + "," + Y), {{"/args/0/name/x", A}}), not_in_expression + "/args/0/name/x"},
      {request(node("Add", X + "," + Y), {{"/body", A}}), not_in_expression + "/body"},
      // An empty list is no entry, wherever it is.
      {request(node("Add", X + "," + Y), {{"/args/7", ""}, {"/args/0", A}}),
       "nodes: /args/0 LOCAL_ERROR LOCAL_BOUND_ATTACHED null [] [ca] " + ea_ + "; graph-node-84771f0e8a18 Add "
       "COMPOSITION_SYMBOLICALLY_DERIVED \"SUM\" [b-a] [ca] " + ea_ + ";\n"
       "edges: a>graph-node-84771f0e8a18 propagated-graph-node-84771f0e8a18>output\n"
       "trace: a SUM 1 propagated-graph-node-84771f0e8a18 SUM 1\n"
       "obligations:\n"
       "total: TOTAL_ERROR_BOUND_VERIFIED " + ea_},
  };
  for (const Row& row : rows) check(row);
}

}  // namespace
}  // namespace quorlin
