/*
 * Checks how a tolerance failure is explained and when a finding can be turned into a minimal
 * reproducer. The contribution and amplification functions are called directly: small helpers
 * parse JSON text, run the function under a result budget and print the answer, so expectations
 * are exact texts. One test overruns that budget and expects an exception. The reproducer cases go
 * through the kernel instead, with identifiers checked against the stable hash of both sides and
 * the type.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "debugger/error_explanation.h"
#include "error/error.h"
#include "json/limits.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "origins/identifiers.h"

namespace quorlin::debugger {
namespace {

using quorlin::testing::budget_refusal;
using quorlin::testing::expect_kernel;

// Each call gets a new budget, so charges from one case cannot cause a refusal in the next. The
// returned list is wrapped in a Value only to print it.
std::string contributions_of(std::string_view components) {
  json::ResultBudget budget("project debugger");
  return json::to_compact(json::Value(error_contributions(json::parse(components), budget)));
}

std::string points_of(std::string_view formula) {
  json::ResultBudget budget("project debugger");
  return json::to_compact(json::Value(amplification_points(json::parse(formula), budget)));
}

// Equal magnitudes keep their input order, so A stays before D at 0.5. A proof status that is not
// a string (7) is replaced by UNRESOLVED. In the second list, a bound written as a string, a bound
// that is a list and the bare 5 still yield entries, ranked last with a null magnitude.
TEST(ErrorContributions, RankLargestBoundFirstAndKeepEveryComponent) {
  // A 0.5, B no bound, C Constant -2, D 0.5: C, A, D, B.
  EXPECT_EQ(contributions_of(R"([
      {"component_id": "A", "bound": {"symmetric_bound": 0.5}, "proof_status": "KERNEL_VERIFIED"},
      {"component_id": "B", "source": "ROUNDING_ERROR", "proof_status": 7},
      {"component_id": "C", "bound": {"symmetric_bound": {"op": "Constant", "value": -2}}, "origin_id": "o"},
      {"component_id": "D", "bound": {"symmetric_bound": 0.5}, "semantic_cause_id": null}])"),
            R"([{"component_id":"C","magnitude":2.0,"proof_status":"UNRESOLVED","rank":1,"semantic_cause_id":"o","source":null},)"
            R"({"component_id":"A","magnitude":0.5,"proof_status":"KERNEL_VERIFIED","rank":2,"semantic_cause_id":"A","source":null},)"
            R"({"component_id":"D","magnitude":0.5,"proof_status":"UNRESOLVED","rank":3,"semantic_cause_id":null,"source":null},)"
            R"({"component_id":"B","magnitude":null,"proof_status":"UNRESOLVED","rank":4,"semantic_cause_id":"B","source":"ROUNDING_ERROR"}])");
  // Integers are written as doubles; a magnitude of 0.0 still ranks before none.
  EXPECT_EQ(contributions_of(R"([{"bound": {"symmetric_bound": "1"}}, {"bound": {"symmetric_bound": 0}},
                                 {"bound": {"symmetric_bound": -4}}, {"bound": [3]}, {"bound": {"symmetric_bound": 3}}, 5])"),
            R"([{"component_id":null,"magnitude":4.0,"proof_status":"UNRESOLVED","rank":1,"semantic_cause_id":null,"source":null},)"
            R"({"component_id":null,"magnitude":3.0,"proof_status":"UNRESOLVED","rank":2,"semantic_cause_id":null,"source":null},)"
            R"({"component_id":null,"magnitude":0.0,"proof_status":"UNRESOLVED","rank":3,"semantic_cause_id":null,"source":null},)"
            R"({"component_id":null,"magnitude":null,"proof_status":"UNRESOLVED","rank":4,"semantic_cause_id":null,"source":null},)"
            R"({"component_id":null,"magnitude":null,"proof_status":"UNRESOLVED","rank":5,"semantic_cause_id":null,"source":null},)"
            R"({"component_id":null,"magnitude":null,"proof_status":"UNRESOLVED","rank":6,"semantic_cause_id":null,"source":null}])");
  // An empty list and a value that is not a list both give no contributions; a lone component
  // object is not treated as a list of one.
  EXPECT_EQ(contributions_of("[]"), "[]");
  EXPECT_EQ(contributions_of(R"({"component_id": "A"})"), "[]");
}

constexpr const char* kExplanation =
    R"("explanation":"Division sensitivity can amplify upstream absolute error; denominator range evidence controls the factor.")";

// All three arguments are JSON text pasted as they are, so "null" is a JSON null and "[]" is the
// path of the formula's root.
std::string point(std::string_view factor, std::string_view path, std::string_view source) {
  return "{\"amplification_factor\":" + std::string(factor) + "," + kExplanation + ",\"expression_path\":" +
         std::string(path) + ",\"operation\":\"Divide\",\"source\":" + std::string(source) + "}";
}

// Covers the factor, the order and the source of each division. An outer span list wins over a
// span deeper in the subtree: the outer division reports "b", not "inner", after skipping the 3
// that is not an object.
TEST(AmplificationPoints, EveryDivisionOuterFirstWithItsFactorAndSpan) {
  // The numerator of the simple cases; only the denominator decides the factor.
  const std::string x = R"({"op": "FreeVariable", "name": "x"})";
  // A constant denominator of 4 gives 1/4, or 0.25, and the root division has an empty path.
  EXPECT_EQ(points_of(R"({"op": "Divide", "args": [)" + x + R"(, {"op": "Constant", "value": 4}]})"),
            "[" + point("0.25", "[]", "null") + "]");
  // Null factors: a zero, a variable, a subnormal denominator (1/d overflows),
  // and a division with one argument.
  for (const char* denominator : {R"({"op": "Constant", "value": 0})", R"({"op": "Constant", "value": -0.0})",
                                  R"({"op": "FreeVariable", "name": "y"})", R"({"op": "Constant", "value": 5e-324})",
                                  R"({"op": "Constant", "value": "4"})", R"({"value": 4})"}) {
    // A value given as the string "4" and a node without "op" are not numeric constants either, so
    // they too give null. The division itself is reported every time.
    EXPECT_EQ(points_of(R"({"op": "Divide", "args": [)" + x + ", " + denominator + "]}"),
              "[" + point("null", "[]", "null") + "]")
        << denominator;
  }
  EXPECT_EQ(points_of(R"({"op": "Divide", "args": [)" + x + "]}"), "[" + point("null", "[]", "null") + "]");
  // Divisions under "args", "body", "condition" and "then", the outer before
  // the one in its numerator; sources from the node's own span, then its
  // "source_spans", then its subtree.
  EXPECT_EQ(points_of(R"({"op": "Add", "args": [
        {"op": "Divide", "source_spans": [3, {"file": "b"}], "args": [
           {"op": "Divide", "args": [{"source_span": {"file": "inner"}}, {"op": "Constant", "value": -0.5}]},
           {"op": "Constant", "value": 2}]}],
      "body": {"op": "Divide", "source_span": {"file": "own"}, "source_spans": [{"file": "later"}]},
      "condition": {"then": [{"op": "Divide"}]}})"),
            "[" + point("0.5", R"(["args",0])", R"({"file":"b"})") + "," +
                point("2.0", R"(["args",0,"args",0])", R"({"file":"inner"})") + "," +
                point("null", R"(["body"])", R"({"file":"own"})") + "," +
                point("null", R"(["condition","then",0])", "null") + "]");
  // A bare string equal to the operator's name is not a division node.
  EXPECT_EQ(points_of(R"("Divide")"), "[]");
}

TEST(AmplificationPoints, RefusedPastTheResultBudget) {
  // 40,000 divisions each carrying a 60-byte span exceed the budget.
  std::string formula = "[";
  // The divisions stand in a plain list without an enclosing node, and each one's span has to be
  // copied into its result entry.
  for (int i = 0; i < 40000; ++i) {
    formula += std::string(i ? "," : "") +
               R"({"op":"Divide","source_span":{"file":"a-rather-long-file-name-for-the-span.py","begin_line":1}})";
  }
  formula += "]";
  json::ResultBudget budget("project debugger");
  try {
    // The returned list is ignored. The failure below is reached only if the call returns
    // normally, so a budget that is not enforced cannot pass unnoticed.
    amplification_points(json::parse(formula), budget);
    ADD_FAILURE() << "no refusal";
  } catch (const QuorlinError& error) {
    // The message carries the label given to the budget above, so the two texts must match.
    EXPECT_EQ(error.display(), budget_refusal("project debugger"));
  }
}

// One reply serves every unusable finding: absent, not an object, or with a side that is null or
// not given.
const std::string kUnresolvedReproducer =
    R"({"reason":"SEMANTIC_DEPENDENCY_UNKNOWN","status":"MINIMAL_REPRODUCER_UNRESOLVED"})";

// A side counts as stated unless it is null or absent, so false and 0 are accepted as real values.
TEST(MinimalReproducer, SelectsOnlyWhenBothSidesAreStated) {
  // The prefix "reproducer:" has 11 characters, so substr(11) keeps only the hash, here of
  // [false,0,null] because the type is absent. Source spans are copied whatever their shape, an
  // absent finding identifier gives a null root, and unknown members are dropped.
  const std::pair<std::string, std::string> cases[] = {
      {"", kUnresolvedReproducer},
      {R"("finding":"CONSTANT_MISMATCH")", kUnresolvedReproducer},
      {R"("finding":{"expected":null,"actual":2})", kUnresolvedReproducer},
      {R"("finding":{"expected":1})", kUnresolvedReproducer},
      {R"("finding":{"expected":false,"actual":0})",
       R"({"actual":0,"divergence_type":null,"expected":false,"reproducer_id":"reproducer:)" +
           origins::stable_id("reproducer", json::parse("[false,0,null]")).substr(11) +
           R"(","required_assumptions":[],"required_config":[],"required_inputs":[],"semantic_roots":[null],)"
           R"("source_subset":[],"status":"MINIMAL_REPRODUCER_SELECTED"})"},
      {R"("finding":{"expected":1,"actual":2,"type":"CONSTANT_MISMATCH","finding_id":"debug-finding:1",)"
       R"("source_spans":{"file":"a.py"},"ignored":true})",
       R"({"actual":2,"divergence_type":"CONSTANT_MISMATCH","expected":1,"reproducer_id":"reproducer:028c2cbbd7ebfc15",)"
       R"("required_assumptions":[],"required_config":[],"required_inputs":[],"semantic_roots":["debug-finding:1"],)"
       R"("source_subset":{"file":"a.py"},"status":"MINIMAL_REPRODUCER_SELECTED"})"},
      // Another finding of the same divergence elsewhere: the same identifier.
      {R"("finding":{"type":"CONSTANT_MISMATCH","actual":2,"expected":1,"finding_id":"other","source_spans":[]})",
       R"({"actual":2,"divergence_type":"CONSTANT_MISMATCH","expected":1,"reproducer_id":"reproducer:028c2cbbd7ebfc15",)"
       R"("required_assumptions":[],"required_config":[],"required_inputs":[],"semantic_roots":["other"],)"
       R"("source_subset":[],"status":"MINIMAL_REPRODUCER_SELECTED"})"},
  };
  // The first string is the request's members, so the empty one asks for a reproducer without any
  // finding.
  for (const auto& [members, result] : cases) expect_kernel("E", "SELECT_MINIMAL_REPRODUCER", {members, result, ""});
  // Swapping the sides changes the identifier.
  EXPECT_NE(origins::stable_id("reproducer", json::parse(R"([2,1,"CONSTANT_MISMATCH"])")),
            "reproducer:028c2cbbd7ebfc15");
}

}  // namespace
}  // namespace quorlin::debugger
