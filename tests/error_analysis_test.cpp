// The error analysis of a theory/implementation pair through the
// BUILD_ERROR_ANALYSIS kernel operation: refusals in the order they are
// checked, the error specification and the residual record, the components
// and obligations each kind of evidence calls for, the statuses, the graph
// enclosure, propagation along component paths, and evidence produced by the
// library's own operations passed back in.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "json/text.h"
#include "kernel_harness.h"

namespace quorlin {
namespace {

using testing::budget_refusal;
using testing::expect_kernel;
using testing::KernelCase;
using testing::refused;
using testing::run_kernel;

// The operation name that each request to the kernel "C" in this suite carries; the last fixture
// test also calls other operations and kernels, and passes their names itself.
constexpr const char* kOperation = "BUILD_ERROR_ANALYSIS";

// Members shared by most requests: an output and two IR expressions.
constexpr const char* kX = R"({"name":"x","op":"FreeVariable"})";
// kX and kY differ only in the name, so a pair built from both has different expressions and a
// pair built from kX twice has equal ones.
constexpr const char* kY = R"({"name":"y","op":"FreeVariable"})";
// These fragments are members without the surrounding braces, so a test extends one by appending
// text that starts with a comma. A member appended under a name already present takes the place of
// the earlier one, as the expected results show: kExact followed by another "comparison_relation"
// behaves by the later value.
const std::string kPair = std::string(R"("output":"u","theory_ir":)") + kX + R"(,"implementation_ir":)" + kX;
// It must stay below kPair: strings built at start-up in one source file are initialized from top
// to bottom, so an earlier position would copy kPair before it has its text.
const std::string kExact = kPair + R"(,"comparison_relation":"EXACT_EQUAL","comparison":{"match":true})";
// It states no comparison at all, so the analysis is left with a symbolic residual, y minus x, for
// which no bound is known.
const std::string kDiffering = std::string(R"("output":"u","theory_ir":)") + kX + R"(,"implementation_ir":)" + kY;

// The result of an analysis that must answer (an empty object otherwise,
// after the failure is reported).
json::Value analysis(const std::string& members) {
  // The temporary request string lives until the end of this full statement, which covers the
  // whole call that reads its c_str().
  testing::KernelOutcome outcome = run_kernel(testing::kernel_request("C", kOperation, members).c_str());
  // This is an EXPECT and not an ASSERT because the function returns a value, and a fatal gtest
  // assertion can stand only in a function returning void. The members are printed so that a
  // failing row of a table can be told from its neighbours.
  EXPECT_EQ(outcome.error, "") << members;
  if (outcome.response.empty()) return json::Object();
  // The parsed document is a temporary that ends with this statement, so the result has to leave
  // by value; a pointer or reference into it would dangle.
  return *json::parse(outcome.response).get("result");
}

// The compact text of the member at `path` below `value` ("absent" when a
// step is missing).
std::string text_at(const json::Value& value, std::initializer_list<std::string_view> path) {
  // The walk moves a pointer along the document instead of copying each level. With an empty path
  // it does not move, and the whole value is printed.
  const json::Value* v = &value;
  for (std::string_view step : path) {
    v = v->get(step);
    // The word carries no quotes, so it cannot be mistaken for a member that is present: a null
    // prints as null, and a string holding the same word prints with its quotes.
    if (!v) return "absent";
  }
  // Strings come out as JSON, quotes included, which is why expectations on a single string are
  // written like R"("SUM")". Compact text also makes member order, number form and the sign of
  // -0.0 part of each comparison.
  return json::to_compact(*v);
}

// Works like text_at but gives the bare characters of a string, for building the readable one-line
// summaries below. A missing step, a null and a member of another type are all reported as "?".
std::string string_at(const json::Value& value, std::initializer_list<std::string_view> path) {
  const json::Value* v = &value;
  for (std::string_view step : path) {
    // Once a step is missing the pointer stays null for the remaining steps, so the loop needs no
    // early exit and the check after it covers both a missing member and one that is not a string.
    v = v ? v->get(step) : nullptr;
  }
  return v && v->is_string() ? v->as_string() : "?";
}

// One line per component: "id source proof_status bound_status", joined by "; ".
std::string components(const json::Value& result) {
  // The components are written in the order the result lists them, so a test that compares this
  // line checks the order as well as the content. An empty array gives an empty string.
  std::string line;
  for (const json::Value& c : result.get("error_components")->as_array()) {
    // The separator goes in front of each entry but the first, which keeps the line free of a
    // trailing "; ".
    if (!line.empty()) line += "; ";
    // The two statuses are separate facts: proof_status belongs to the component's proof,
    // bound.status to the bound nested in it. A component can be KERNEL_VERIFIED_ERROR_BOUND and
    // still have BOUND_UNRESOLVED when its proof states no bound.
    line += string_at(c, {"component_id"}) + " " + string_at(c, {"source"}) + " " + string_at(c, {"proof_status"}) +
            " " + string_at(c, {"bound", "status"});
  }
  return line;
}

// One entry per final obligation: "id kind", joined by "; ".
std::string obligations(const json::Value& result) {
  // An empty string here means that no obligation is left open, and the tables below write that
  // case as "". As with the components, the order of the list is part of what is compared.
  std::string line;
  for (const json::Value& o : result.get("proof_obligations")->as_array()) {
    if (!line.empty()) line += "; ";
    line += string_at(o, {"obligation_id"}) + " " + string_at(o, {"kind"});
  }
  return line;
}

// "component_status total_status enclosure_status output_bound_status".
std::string statuses(const json::Value& result) {
  // The four words can disagree, which is why they are compared together: all components may be
  // verified while the output bound is only SYMBOLIC_BOUND, or some components verified while the
  // enclosure is invalidated.
  return string_at(result, {"component_status"}) + " " + string_at(result, {"total_status"}) + " " +
         string_at(result, {"graph_enclosure", "status"}) + " " +
         string_at(result, {"graph_enclosure", "output_bound", "status"});
}

// Binds the kernel and the operation, so that the refusal table needs to hold only the members and
// the expected outcome.
void expect_analysis(const KernelCase& c) { expect_kernel("C", kOperation, c); }

TEST(ErrorAnalysis, RefusalsComeInTheOrderTheyAreChecked) {
  // Many rows break more than one rule, and the refusal they expect tells which check runs first.
  // With no implementation_ir and the metric "l2" the missing member is reported, not the metric;
  // with both tolerances at -1 the absolute one is reported. A null implementation_ir counts as
  // given, so rows use it to get past that check, whereas a null output is refused like a missing
  // one.
  const KernelCase cases[] = {
      {"", "", refused("output required")},
      {R"("output":7,"implementation_ir":1)", "", refused("output required")},
      {R"("output":null,"specification":{"metric":"l2"})", "", refused("output required")},
      {R"("output":"u","specification":{"metric":"l2"})", "", refused("implementation_ir required")},
      {R"("output":"u","implementation_ir":null,"specification":{"metric":"l2"})", "",
       refused("INVALID_ERROR_SPECIFICATION")},
      {R"("output":"u","implementation_ir":null,"specification":{"metric":null})", "",
       refused("INVALID_ERROR_SPECIFICATION")},
      {R"("output":"u","implementation_ir":null,"specification":{"metric":"L2","absolute_tolerance":-1,"relative_tolerance":-1})",
       "", refused("NEGATIVE_ABSOLUTE_TOLERANCE")},
      {R"("output":"u","implementation_ir":null,"specification":{"absolute_tolerance":-0.5})", "",
       refused("NEGATIVE_ABSOLUTE_TOLERANCE")},
      {R"("output":"u","implementation_ir":null,"specification":{"relative_tolerance":-1})", "",
       refused("NEGATIVE_RELATIVE_TOLERANCE")},
      {R"("output":"u","implementation_ir":null,"specification":{"metric":"RELATIVE","relative_tolerance":-2,"reference_nonzero":false})",
       "", refused("NEGATIVE_RELATIVE_TOLERANCE")},
      {R"("output":"u","implementation_ir":null,"specification":{"metric":"RELATIVE","reference_nonzero":false})", "",
       refused("RELATIVE_ERROR_DENOMINATOR_ZERO")},
      {R"("output":"u","implementation_ir":null,"specification":{"metric":"RELATIVE"})", "",
       refused("RELATIVE_ERROR_DOMAIN_UNRESOLVED")},
      {R"("output":"u","implementation_ir":null,"specification":{"metric":"MIXED_ABSOLUTE_RELATIVE","absolute_tolerance":1})",
       "", refused("MIXED_ERROR_REQUIRES_BOTH_TOLERANCES")},
      {R"("output":"u","implementation_ir":null,"specification":{"metric":"MIXED_ABSOLUTE_RELATIVE","relative_tolerance":1})",
       "", refused("MIXED_ERROR_REQUIRES_BOTH_TOLERANCES")},
      // Two proofs of one name with different evidence are one cause told twice.
      {R"("output":"u","implementation_ir":null,"approximation_proofs":[{"theorem_id":"t","proof_status":"A"},{"theorem_id":"t","proof_status":"B"}])",
       "", refused("CONFLICTING_ERROR_COMPONENT: t")},
      {R"("output":"u","implementation_ir":null,"approximation_proofs":[{"parameters":1},{"parameters":2}])", "",
       refused("CONFLICTING_ERROR_COMPONENT: ")},
      // A proof named like an execution component claims its cause first.
      {R"("output":"u","implementation_ir":null,"approximation_proofs":[{"theorem_id":"ieee754-rounding"}],"ieee754_semantics":{"operations":[{}]})",
       "", refused("CONFLICTING_ERROR_COMPONENT: ieee754-rounding")},
      // The composition's own refusals pass through unchanged.
      {R"("output":"u","implementation_ir":null,"propagation_context":{"operation":"RSS"})", "",
       refused("RSS_REQUIRES_PROVEN_INDEPENDENCE")},
      {R"("output":"u","implementation_ir":null,"propagation_context":{"operation":"sum"})", "",
       refused("UNKNOWN_ERROR_COMPOSITION: sum")},
      // An unknown path key fails even next to a valid one.
      {R"("output":"u","implementation_ir":null,"propagation_context":{"component_paths":{"unbounded-symbolic-residual":[],"zz":"/"}})",
       "", refused("ERROR_COMPONENT_PATH_UNKNOWN: zz")},
      {R"("output":"u","implementation_ir":null,"propagation_context":{"component_paths":{"":"/"}})", "",
       refused("ERROR_COMPONENT_PATH_UNKNOWN: ")},
  };
  for (const KernelCase& c : cases) expect_analysis(c);
}

// A specification given as null is completed in full: the metric becomes ABSOLUTE, the output is
// taken from the request, per_output becomes an empty object and the other members become null.
// Members the specification states keep their value, and unknown ones such as "extra" are carried
// along.
TEST(ErrorAnalysis, SpecificationIsCompletedWithDefaultsAndKeepsWhatWasGiven) {
  struct Case {
    std::string specification;
    std::string normalized;
  };
  // Presence and value are different things here. A RELATIVE metric without reference_nonzero is
  // refused in the test above, but with an explicit null it is accepted; the same holds for the
  // two tolerances of the mixed metric. A tolerance of -0.0 does not count as negative, and
  // neither does the string "-1", because it is not a number. An output named in the specification
  // wins over the request's: "v" stays although the request says "u".
  const Case cases[] = {
      {"null",
       R"({"absolute_tolerance":null,"axis":null,"dimension":null,"metric":"ABSOLUTE","mixed_tolerance":null,"output":"u","per_axis":null,"per_dimension":null,"per_output":{},"reference_nonzero":null,"relative_tolerance":null})"},
      {R"({"absolute_tolerance":-0.0,"relative_tolerance":"-1","per_axis":"rows","extra":[1],"output":"v"})",
       R"({"absolute_tolerance":-0.0,"axis":null,"dimension":null,"extra":[1],"metric":"ABSOLUTE","mixed_tolerance":null,"output":"v","per_axis":"rows","per_dimension":null,"per_output":{},"reference_nonzero":null,"relative_tolerance":"-1"})"},
      {R"({"metric":"RELATIVE","reference_nonzero":null})",
       R"({"absolute_tolerance":null,"axis":null,"dimension":null,"metric":"RELATIVE","mixed_tolerance":null,"output":"u","per_axis":null,"per_dimension":null,"per_output":{},"reference_nonzero":null,"relative_tolerance":null})"},
      {R"({"metric":"MIXED_ABSOLUTE_RELATIVE","absolute_tolerance":null,"relative_tolerance":null,"per_output":3})",
       R"({"absolute_tolerance":null,"axis":null,"dimension":null,"metric":"MIXED_ABSOLUTE_RELATIVE","mixed_tolerance":null,"output":"u","per_axis":null,"per_dimension":null,"per_output":3,"reference_nonzero":null,"relative_tolerance":null})"},
  };
  for (const Case& c : cases) {
    // The specification is spliced in as raw JSON text, so a row can hold null as well as an
    // object.
    json::Value result = analysis(kPair + R"(,"specification":)" + c.specification);
    // The comparison is on text, so it also fixes the alphabetical member order and keeps -0.0
    // apart from 0.
    EXPECT_EQ(text_at(result, {"error_specification"}), c.normalized) << c.specification;
  }
}

// The whole record is compared as one text, so a member that is added, lost or renamed fails each
// row, and so does a change in how an identifier is derived.
TEST(ErrorAnalysis, ResidualRecordHoldsItsTwentyMembers) {
  struct Case {
    std::string members;
    std::string residual;
  };
  // The subtraction runs implementation minus theory, so y against x gives the arguments y, x. An
  // expression's identifier follows its content and not its side: x ends in 32396ba6d476 both as
  // theory and as implementation. The last two rows share both expression identifiers and still
  // have different residual identifiers, as their operators are Subtract and
  // ComponentwiseSubtract. The operator is componentwise for shape [3] or dimensions ["t"], and
  // scalar for shape [] or when neither is given.
  const Case cases[] = {
      // No theory: nothing to subtract, the identifier hashes [null, id, null].
      {std::string(R"("output":"u","implementation_ir":)") + kX,
       R"({"alignment":"SCALAR","axes":null,"dimensions":null,"domain":null,"expression":null,"implementation_expression":{"name":"x","op":"FreeVariable"},"implementation_expression_id":"implementation-32396ba6d476","normalized_residual":null,"numeric_domain":null,"numeric_samples_used_as_proof":false,"output":"u","raw_relation":null,"residual_id":"residual-d76516036b08","scalar_or_componentwise":"SCALAR","shape":null,"source_correspondence":{},"status":"THEORY_EXPRESSION_UNAVAILABLE","theory_expression":null,"theory_expression_id":null,"transformation_trace":{}})"},
      {R"("output":"u","implementation_ir":null)",
       R"({"alignment":"SCALAR","axes":null,"dimensions":null,"domain":null,"expression":null,"implementation_expression":null,"implementation_expression_id":"implementation-74234e98afe7","normalized_residual":null,"numeric_domain":null,"numeric_samples_used_as_proof":false,"output":"u","raw_relation":null,"residual_id":"residual-198a65c42d0a","scalar_or_componentwise":"SCALAR","shape":null,"source_correspondence":{},"status":"THEORY_EXPRESSION_UNAVAILABLE","theory_expression":null,"theory_expression_id":null,"transformation_trace":{}})"},
      // Exact: the normalized residual is zero, the raw one still subtracts.
      {kExact + R"(,"comparison":{"match":true,"mapping":{"x":"x"}},"transformation_trace":null)",
       R"({"alignment":"SCALAR","axes":null,"dimensions":null,"domain":null,"expression":{"op":"Constant","value":0},"implementation_expression":{"name":"x","op":"FreeVariable"},"implementation_expression_id":"implementation-32396ba6d476","normalized_residual":{"op":"Constant","value":0},"numeric_domain":null,"numeric_samples_used_as_proof":false,"output":"u","raw_relation":{"args":[{"name":"x","op":"FreeVariable"},{"name":"x","op":"FreeVariable"}],"op":"Subtract"},"residual_id":"residual-547fd12e466a","scalar_or_componentwise":"SCALAR","shape":null,"source_correspondence":{"x":"x"},"status":"EXACT_ZERO_RESIDUAL","theory_expression":{"name":"x","op":"FreeVariable"},"theory_expression_id":"theory-32396ba6d476","transformation_trace":null})"},
      // A "match" written as a string is no match; the document's own
      // expression_id wins over its first output's expression; an output
      // without "expression" stands for its whole document; the output name
      // missing from the metadata picks the smallest key.
      {std::string(R"("output":"u","theory_ir":{"expression_id":"T","outputs":[{"expression":)") + kX +
           R"(,"shape":[3]}]},"implementation_ir":{"outputs":[{"name":"u"}]},"comparison_relation":"EQUIVALENT_UNDER_ASSUMPTIONS","comparison":{"match":"true"},"numeric_type_semantics":{"outputs":{"b":{"shape":[4]},"a":{"shape":[3]}}})",
       R"({"alignment":"POSITIONAL_SHAPE_PRESERVED","axes":[0],"dimensions":null,"domain":null,"expression":{"args":[{"outputs":[{"name":"u"}]},{"name":"x","op":"FreeVariable"}],"op":"ComponentwiseSubtract"},"implementation_expression":{"outputs":[{"name":"u"}]},"implementation_expression_id":"implementation-01cc4e2fe81a","normalized_residual":{"args":[{"outputs":[{"name":"u"}]},{"name":"x","op":"FreeVariable"}],"op":"ComponentwiseSubtract"},"numeric_domain":null,"numeric_samples_used_as_proof":false,"output":"u","raw_relation":{"args":[{"outputs":[{"name":"u"}]},{"name":"x","op":"FreeVariable"}],"op":"ComponentwiseSubtract"},"residual_id":"residual-f80de11b0f30","scalar_or_componentwise":"COMPONENTWISE","shape":[3],"source_correspondence":{},"status":"SYMBOLIC_RESIDUAL","theory_expression":{"name":"x","op":"FreeVariable"},"theory_expression_id":"T","transformation_trace":{}})"},
      // An empty shape is scalar yet positional; a domain given only by the
      // implementation fills both domain members.
      {kDiffering + R"(,"numeric_type_semantics":{"outputs":{"u":{"shape":[],"mathematical_domain":"Real"}}})",
       R"({"alignment":"POSITIONAL_SHAPE_PRESERVED","axes":[],"dimensions":null,"domain":"Real","expression":{"args":[{"name":"y","op":"FreeVariable"},{"name":"x","op":"FreeVariable"}],"op":"Subtract"},"implementation_expression":{"name":"y","op":"FreeVariable"},"implementation_expression_id":"implementation-2c33f8bef78b","normalized_residual":{"args":[{"name":"y","op":"FreeVariable"},{"name":"x","op":"FreeVariable"}],"op":"Subtract"},"numeric_domain":"Real","numeric_samples_used_as_proof":false,"output":"u","raw_relation":{"args":[{"name":"y","op":"FreeVariable"},{"name":"x","op":"FreeVariable"}],"op":"Subtract"},"residual_id":"residual-0fd6c02aa61b","scalar_or_componentwise":"SCALAR","shape":[],"source_correspondence":{},"status":"SYMBOLIC_RESIDUAL","theory_expression":{"name":"x","op":"FreeVariable"},"theory_expression_id":"theory-32396ba6d476","transformation_trace":{}})"},
      // Implementation dimensions without theory dimensions: no mismatch.
      {kDiffering + R"(,"numeric_type_semantics":{"outputs":{"u":{"dimensions":["t"]}}})",
       R"({"alignment":"DIMENSION_NAMES_PRESERVED","axes":null,"dimensions":["t"],"domain":null,"expression":{"args":[{"name":"y","op":"FreeVariable"},{"name":"x","op":"FreeVariable"}],"op":"ComponentwiseSubtract"},"implementation_expression":{"name":"y","op":"FreeVariable"},"implementation_expression_id":"implementation-2c33f8bef78b","normalized_residual":{"args":[{"name":"y","op":"FreeVariable"},{"name":"x","op":"FreeVariable"}],"op":"ComponentwiseSubtract"},"numeric_domain":null,"numeric_samples_used_as_proof":false,"output":"u","raw_relation":{"args":[{"name":"y","op":"FreeVariable"},{"name":"x","op":"FreeVariable"}],"op":"ComponentwiseSubtract"},"residual_id":"residual-8364bd83b88f","scalar_or_componentwise":"COMPONENTWISE","shape":null,"source_correspondence":{},"status":"SYMBOLIC_RESIDUAL","theory_expression":{"name":"x","op":"FreeVariable"},"theory_expression_id":"theory-32396ba6d476","transformation_trace":{}})"},
  };
  // The members are printed on failure because the long expected texts of two rows can look alike.
  for (const Case& c : cases) EXPECT_EQ(text_at(analysis(c.members), {"residual_expression"}), c.residual) << c.members;
}

// Shape, dimensions and domain all differ: the last check decides the
// status, the sides are not exact though the comparison says so, and each
// description shows both values in the value debug text.
TEST(ErrorAnalysis, MismatchesBecomeObligationsDescribedWithBothValues) {
  // The theory_ir appended here replaces the bare one inside kExact. It wraps the same expression
  // x in an object that also states shape, dimensions and domain, while the implementation's
  // values come from the entry for "u" in numeric_type_semantics. The expressions are equal, so
  // the mismatch lies only in these declared properties.
  const std::string members =
      kExact +
      R"(,"theory_ir":{"expression":{"name":"x","op":"FreeVariable"},"shape":[2,3],"dimensions":["i",{"j":1.5}],"mathematical_domain":"Real"},)"
      R"("numeric_type_semantics":{"outputs":{"u":{"shape":[3,2],"dimensions":["i","j"],"mathematical_domain":"Complex\"1"}}})";
  json::Value result = analysis(members);
  EXPECT_EQ(string_at(result, {"residual_expression", "status"}), "DOMAIN_MISMATCH");
  // The request still claims an exact match, so a zero total here would mean that the claim had
  // been trusted over the three mismatches.
  EXPECT_EQ(string_at(result, {"total_status"}), "TOTAL_ERROR_BOUND_UNRESOLVED");
  // The entries follow their semantic_cause_id: residual-dimensions, residual-domain,
  // residual-shape, unbounded-symbolic-residual. Sorting by obligation_id would put
  // bound-symbolic-residual first. The three mismatches belong to the pair as a whole and name no
  // component; the last entry belongs to the symbolic residual that takes the place of the exact
  // component.
  EXPECT_EQ(
      text_at(result, {"proof_obligations"}),
      R"t([{"component_id":null,"description":"Theory dimensions present(array [string \"i\", object {\"j\": number 1.5}]) must match implementation dimensions present(array [string \"i\", string \"j\"])","kind":"DIMENSION_ALIGNMENT","obligation_id":"residual-dimension-match","origin_id":"residual","required_evidence":["named dimension alignment"],"semantic_cause_id":"residual-dimensions","source_component":null,"status":"UNRESOLVED"},)t"
      R"t({"component_id":null,"description":"Theory domain present(string \"Real\") must match implementation domain present(string \"Complex\\\"1\")","kind":"MATHEMATICAL_DOMAIN_COMPATIBILITY","obligation_id":"residual-domain-match","origin_id":"residual","required_evidence":["domain embedding or equality"],"semantic_cause_id":"residual-domain","source_component":null,"status":"UNRESOLVED"},)t"
      R"t({"component_id":null,"description":"Theory shape present(array [number 2, number 3]) must match implementation shape present(array [number 3, number 2])","kind":"SHAPE_COMPATIBILITY","obligation_id":"residual-shape-match","origin_id":"residual","required_evidence":["shape equality"],"semantic_cause_id":"residual-shape","source_component":null,"status":"UNRESOLVED"},)t"
      R"({"component_id":"unbounded-symbolic-residual","description":"A bound for the unmatched symbolic residual is required","kind":"MODEL_ERROR_BOUND_REQUIRED","obligation_id":"bound-symbolic-residual","origin_id":"unbounded-symbolic-residual","required_evidence":["model discrepancy bound"],"semantic_cause_id":"unbounded-symbolic-residual","source_component":"unbounded-symbolic-residual","status":"UNRESOLVED"}])");
  // The debug text keeps the integer 2 and the double 2.0 apart, as the
  // comparison does.
  json::Value numbers = analysis(
      kPair + R"(,"theory_ir":{"expression":{},"shape":[2.0,true,null]},"numeric_type_semantics":{"outputs":{"u":{"shape":[2,false,{}]}}})");
  // Neither side declares dimensions or a domain, so the shape is the only mismatch, and its
  // obligation comes ahead of the one for the symbolic residual. The three elements pair up by
  // position: 2.0 with 2, true with false, null with an empty object.
  EXPECT_EQ(string_at(numbers.get("proof_obligations")->as_array()[0], {"description"}),
            "Theory shape present(array [number 2.0, boolean true, null]) must match implementation shape "
            "present(array [number 2, boolean false, object {}])");
}

// Each row adds one kind of evidence to a base request and checks both lists, since a kind may add
// components and obligations, components alone, or obligations alone.
TEST(ErrorAnalysis, EvidenceBecomesComponentsAndObligations) {
  struct Case {
    std::string members;
    std::string components;
    std::string obligations;
  };
  // The ending shared by execution components that have no proof. The leading space lets it follow
  // the source name directly.
  const std::string unresolved = " UNRESOLVED BOUND_NOT_EVALUATED";
  // A non-empty operation list adds these three components together, in this fixed order:
  // rounding, overflow, underflow. The text starts with "; " because it is appended to the
  // residual component, which comes before it.
  const std::string ieee_components = "; ieee754-rounding ROUNDING_ERROR" + unresolved +
                                      "; ieee754-overflow OVERFLOW_ERROR" + unresolved +
                                      "; ieee754-underflow UNDERFLOW_ERROR" + unresolved;
  // Three components lead to four obligations: one bound for each of them, and a further one,
  // raised by the composition, that asks to exclude overflow. The bounds stand in sorted order,
  // overflow before rounding, unlike the components above.
  const std::string ieee_obligations =
      "obligation-42cbecf8e37f OVERFLOW_EXCLUSION_REQUIRED; bound-ieee754-overflow NUMERICAL_EXECUTION_BOUND; "
      "bound-ieee754-rounding NUMERICAL_EXECUTION_BOUND; bound-ieee754-underflow NUMERICAL_EXECUTION_BOUND";
  // The component of an exact pair. It has a zero bound and calls for no obligation, so rows that
  // add nothing else expect an empty obligation list.
  const std::string exact = "mathematical-residual MODEL_ERROR KERNEL_VERIFIABLE EXACT_ZERO_BOUND";
  // The component used when the pair is not accepted as exact and there is no approximation proof.
  // Its source is MODEL_ERROR when a theory expression exists and UNKNOWN_ERROR_SOURCE when there
  // is none.
  const std::string symbolic = "unbounded-symbolic-residual MODEL_ERROR UNRESOLVED BOUND_UNRESOLVED";
  const std::string symbolic_obligation = "bound-symbolic-residual MODEL_ERROR_BOUND_REQUIRED";
  // Exactness is taken from the comparison and not found by comparing the expressions: with
  // "EXACT_EQUALITY" in place of "EXACT_EQUAL" the pair x and x gets a symbolic residual. Evidence
  // of the wrong JSON type is passed over without a refusal, as with operations given as an
  // object, casts given as an object, or a claim given as true. An element inside a cast list is
  // kept whatever its type, so the string "c" becomes an unresolved cast.
  const Case cases[] = {
      {kExact, exact, ""},
      {kDiffering, symbolic, symbolic_obligation},
      {R"("output":"u","implementation_ir":null)",
       "unbounded-symbolic-residual UNKNOWN_ERROR_SOURCE UNRESOLVED BOUND_UNRESOLVED", symbolic_obligation},
      // The exact component stands even without a theory document.
      {R"("output":"u","implementation_ir":null,"comparison_relation":"EXACT_EQUAL","comparison":{"match":true})", exact,
       ""},
      {kExact + R"(,"comparison_relation":"EXACT_EQUALITY")", symbolic, symbolic_obligation},
      // IEEE-754: only the number of operations counts; the composition's
      // overflow obligation sorts first by its key.
      {kExact + R"(,"ieee754_semantics":{"operations":[],"status":"IEEE754_EXACT"})", exact, ""},
      {kExact + R"(,"ieee754_semantics":{"operations":[{"op":"Add"}]})", exact + ieee_components, ieee_obligations},
      {kExact + R"(,"ieee754_semantics":{"operations":{"op":"Add"}})", exact, ""},
      {kExact + R"(,"ieee754_semantics":[{"operations":[1]}])", exact, ""},
      // Casts: exact only for "EXACT"; a record listed twice is one
      // component and one obligation; obligations come out by key.
      {kExact + R"(,"numeric_type_semantics":{"casts":[{"exact":"EXACT"},{"exact":"EXACT_IF_IN_RANGE"},{},{"exact":"EXACT_IF_IN_RANGE"},"c"]})",
       exact + "; cast-a245f63321f3 CAST_ERROR PROVEN_EXACT EXACT_ZERO_BOUND; cast-f94ed4bf4e2b CAST_ERROR" + unresolved +
           "; cast-44136fa355b3 CAST_ERROR" + unresolved + "; cast-879923da020d CAST_ERROR" + unresolved,
       "bound-cast-44136fa355b3 CAST_ERROR_BOUND; bound-cast-879923da020d CAST_ERROR_BOUND; "
       "bound-cast-f94ed4bf4e2b CAST_ERROR_BOUND"},
      {kExact + R"(,"numeric_type_semantics":{"casts":{"exact":"EXACT"}})", exact, ""},
      // Parallel reduction order: exact only over Integer or Rational
      // without IEEE operations.
      {kExact + R"(,"parallel_semantics":{"claims":{"PARALLEL_REDUCTION_ORDER_DIFFERS":"POSSIBLE"}},"numeric_type_semantics":{"outputs":{"u":{"mathematical_domain":"Rational"}}})",
       exact + "; parallel-reduction-order PARALLEL_ORDER_ERROR PROVEN_EXACT_DOMAIN EXACT_ZERO_BOUND", ""},
      {kDiffering + R"(,"parallel_semantics":{"claims":{"PARALLEL_REDUCTION_ORDER_DIFFERS":"MIXED"}},"numeric_type_semantics":{"outputs":{"u":{"mathematical_domain":"Integer"}}},"ieee754_semantics":{"operations":[1]})",
       symbolic + ieee_components + "; parallel-reduction-order PARALLEL_ORDER_ERROR" + unresolved,
       "obligation-42cbecf8e37f OVERFLOW_EXCLUSION_REQUIRED; bound-ieee754-overflow NUMERICAL_EXECUTION_BOUND; "
       "bound-ieee754-rounding NUMERICAL_EXECUTION_BOUND; bound-ieee754-underflow NUMERICAL_EXECUTION_BOUND; "
       "bound-parallel-reduction-order PARALLEL_ORDER_BOUND; " + symbolic_obligation},
      {kExact + R"(,"parallel_semantics":{"claims":{"PARALLEL_REDUCTION_ORDER_DIFFERS":"POSSIBLE"}},"numeric_type_semantics":{"outputs":{"u":{"mathematical_domain":"Real"}}})",
       exact + "; parallel-reduction-order PARALLEL_ORDER_ERROR" + unresolved,
       "bound-parallel-reduction-order PARALLEL_ORDER_BOUND"},
      {kExact + R"(,"parallel_semantics":{"claims":{"PARALLEL_REDUCTION_ORDER_DIFFERS":"NOT_APPLICABLE"}})", exact, ""},
      {kExact + R"(,"parallel_semantics":{"claims":{"PARALLEL_REDUCTION_ORDER_DIFFERS":true}})", exact, ""},
      // Library contracts needing a semantic proof add an obligation and no
      // component.
      {kExact + R"(,"library_contracts":[{"reference_status":"LEAN_VERIFIED_MAPPING","callable":"f"},{"callable":"f"},)"
                R"({"reference_status":"LEAN_VERIFIED_MAPPING","contract_status":"NEEDS_CONTRACT","callable":"f"},)"
                R"({"reference_status":"FORMALIZED","qualified_callable":7,"callable":"g"},)"
                R"({"provenance":{"reference_status":"REFERENCE_ONLY"},"callable":"g"},)"
                R"({"reference_status":null,"provenance":{"reference_status":"REFERENCE_ONLY"},"callable":"h"},)"
                R"({"proof_status":"REFERENCE_CONTRACT_ONLY"}])",
       exact,
       "library-5a1bd9828432 LIBRARY_SEMANTIC_PROOF_REQUIRED; library-abf143ef4198 LIBRARY_SEMANTIC_PROOF_REQUIRED; "
       "library-1b50d38fad85 LIBRARY_SEMANTIC_PROOF_REQUIRED"},
  };
  for (const Case& c : cases) {
    json::Value result = analysis(c.members);
    // Components keep the order in which the evidence lists them. In the cast row five records
    // give four components: EXACT, the in-range record, the empty object and "c", with the second
    // in-range record folded into the first.
    EXPECT_EQ(components(result), c.components) << c.members;
    // Obligations are sorted instead. The same four casts leave three, since the EXACT one needs
    // none, and the ids run 44136fa355b3, 879923da020d, f94ed4bf4e2b although the in-range cast
    // f94ed4bf4e2b was listed before the other two. The seven library contracts leave three
    // obligations, whose order does not follow their hashed ids.
    EXPECT_EQ(obligations(result), c.obligations) << c.members;
  }
}

TEST(ErrorAnalysis, ApproximationProofsBecomeComponentsWithTheirAssumptions) {
  // The text ends right after the colon, so each use must append the list of proofs. With no
  // theory and no claim of equality there is no residual component beside the proofs, and the
  // lists below show the proofs' components alone.
  const std::string base = R"("output":"u","implementation_ir":null,"approximation_proofs":)";
  // Everything a proof carries reaches its component and bound.
  json::Value full = analysis(
      base +
      R"([{"theorem_id":"t","family_id":"fd_midpoint","proof_status":"KERNEL_VERIFIED_ERROR_BOUND","error_bound":{"error_expression":null,"bound":{"op":"Constant","value":0.5}},)"
      R"("remaining_obligations":[],"assumptions":[{"statement":"h>0"},{"statement":3},"x"],"evidence":{"lean_theorem_name":"Kestrune.Approx.mid"},"parameters":{"h":0.1},"domain":"Real"}],"kernel_checked":true)");
  // The bound 0.5 is taken as symmetric: it is the upper bound, and the lower bound is its Negate
  // node rather than a computed -0.5. Of the three assumptions only "h>0" arrives, because the
  // others have no string as their statement. The theorem name in the evidence becomes the bound's
  // theorem_reference, and the family fd_midpoint makes the source DISCRETIZATION_ERROR.
  EXPECT_EQ(
      text_at(full, {"error_components"}),
      R"([{"assumptions":[],"bound":{"assumptions":["h>0"],"bound_id":"bound-6495e4a04591","domain":"Real","exact_value":null,"expression":{"op":"Constant","value":0.5},"lower_bound":{"args":[{"op":"Constant","value":0.5}],"op":"Negate"},"metric":"ABSOLUTE","parameters":{"h":0.1},"proof_evidence":{"lean_theorem_name":"Kestrune.Approx.mid"},"status":"KERNEL_VERIFIED_BOUND","symbolic_expression":{"op":"Constant","value":0.5},"symmetric_bound":{"op":"Constant","value":0.5},"theorem_reference":"Kestrune.Approx.mid","upper_bound":{"op":"Constant","value":0.5}},)"
      R"("component_id":"approximation-t","dependencies":[],"expression":null,"metric":"ABSOLUTE","origin_id":"t","proof_status":"KERNEL_VERIFIED_ERROR_BOUND","provenance":{"error_role":"LOCAL_ERROR","family_id":"fd_midpoint","kind":"PHASE7_APPROXIMATION_PROOF"},"semantic_cause_id":"t","source":"DISCRETIZATION_ERROR"}])");
  // Assumptions attached to a proof are recorded on its bound and open no obligation; only the
  // entries of remaining_obligations do, and that list is empty here.
  EXPECT_EQ(obligations(full), "");

  // The same proof twice is one component; its obligations are kept once
  // each, by key; a numeric theorem_id names the proof "".
  const std::string twice =
      R"({"theorem_id":1,"family_id":"Midpoint","proof_status":"KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS","error_bound":{"bound":1},"remaining_obligations":["needs x>0",{"assumption_id":"a","kind":"K"}],"evidence":{"lean_theorem_name":"T"}})";
  // Both entries are the same text, so they cannot conflict. Two proofs with one name and
  // different content would be refused with CONFLICTING_ERROR_COMPONENT.
  json::Value repeated = analysis(base + "[" + twice + "," + twice + "],\"kernel_checked\":true");
  // The family "Midpoint" gives APPROXIMATION_ERROR, where fd_midpoint above gave
  // DISCRETIZATION_ERROR. The bound's status carries the same "under assumptions" qualification as
  // the proof's.
  EXPECT_EQ(components(repeated),
            "approximation- APPROXIMATION_ERROR KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS "
            "KERNEL_VERIFIED_BOUND_UNDER_ASSUMPTIONS");
  // This proof has no error_expression at all, and the component gets a Residual node that names
  // the family as it was spelled. The first proof stated the member as null, and there the
  // expression stayed null.
  EXPECT_EQ(text_at(repeated, {"error_components"}).find(R"("expression":{"family":"Midpoint","op":"Residual"})") !=
                std::string::npos,
            true);
  // Four listed obligations, two in each copy of the proof, come out as two. The object keeps its
  // own assumption_id and kind; the plain string gets an id made by hashing and the kind
  // APPROXIMATION_ASSUMPTION. The semantic cause is the proof's name, a colon and the id, so with
  // the empty name it starts with the colon, and ":a" sorts before
  // ":approx-obligation-174239f82547".
  EXPECT_EQ(
      text_at(repeated, {"proof_obligations"}),
      R"([{"component_id":"approximation-","description":"Discharge approximation assumption a","kind":"K","obligation_id":"a","origin_id":"","required_evidence":[],"semantic_cause_id":":a","source_component":"approximation-","status":"UNRESOLVED"},)"
      R"({"component_id":"approximation-","description":"Discharge approximation assumption approx-obligation-174239f82547","kind":"APPROXIMATION_ASSUMPTION","obligation_id":"approx-obligation-174239f82547","origin_id":"","required_evidence":[],"semantic_cause_id":":approx-obligation-174239f82547","source_component":"approximation-","status":"UNRESOLVED"}])");

  // The relation is a column of its own because it can affect the source of a component, as in the
  // row that uses DISCRETIZATION_OF.
  struct Case {
    std::string proofs;
    std::string relation;
    std::string components;
  };
  // A proof without a theorem_id is named after its family, so "taylor" gives
  // approximation-taylor. Names keep their case, and "s" and "S" are two components. A
  // proof_status that is present reaches the component as written, and a missing one becomes
  // UNRESOLVED.
  const Case cases[] = {
      {R"([{"family_id":"","proof_status":"REFERENCE_THEOREM_ONLY","remaining_obligations":[{}]}])", "UNRESOLVED",
       "approximation- APPROXIMATION_ERROR REFERENCE_THEOREM_ONLY BOUND_UNRESOLVED"},
      {R"([{"family_id":"taylor"}])", "DISCRETIZATION_OF", "approximation-taylor DISCRETIZATION_ERROR UNRESOLVED BOUND_UNRESOLVED"},
      {R"([{"family_id":"simpson_rule","theorem_id":"s"},{"family_id":"Simpson","theorem_id":"S"}])", "UNRESOLVED",
       "approximation-s DISCRETIZATION_ERROR UNRESOLVED BOUND_UNRESOLVED; approximation-S APPROXIMATION_ERROR UNRESOLVED BOUND_UNRESOLVED"},
      // Proofs that are not objects still make (empty-named) components.
      {R"([7])", "UNRESOLVED", "approximation- APPROXIMATION_ERROR UNRESOLVED BOUND_UNRESOLVED"},
      // An empty list is no proof: the symbolic residual stands instead.
      {R"([])", "UNRESOLVED", "unbounded-symbolic-residual UNKNOWN_ERROR_SOURCE UNRESOLVED BOUND_UNRESOLVED"},
      // A kernel-verified proof that states no bound leaves its bound open.
      {R"([{"theorem_id":"t","proof_status":"KERNEL_VERIFIED_ERROR_BOUND"}])", "UNRESOLVED",
       "approximation-t APPROXIMATION_ERROR KERNEL_VERIFIED_ERROR_BOUND BOUND_UNRESOLVED"},
      {R"([{"theorem_id":"t","proof_status":"KERNEL_VERIFIED_ERROR_BOUND","error_bound":{"bound":null}}])", "UNRESOLVED",
       "approximation-t APPROXIMATION_ERROR KERNEL_VERIFIED_ERROR_BOUND BOUND_UNRESOLVED"},
      // A null bound or domain is an absent one, so these proofs are one.
      {R"([{"theorem_id":"t","domain":null,"error_bound":{"bound":null}},{"theorem_id":"t","error_bound":{}}])",
       "UNRESOLVED", "approximation-t APPROXIMATION_ERROR UNRESOLVED BOUND_UNRESOLVED"},
  };
  for (const Case& c : cases) {
    // The relation is written without a comparison object, so no row here claims an exact match.
    EXPECT_EQ(components(analysis(base + c.proofs + R"(,"comparison_relation":")" + c.relation + "\"")), c.components)
        << c.proofs;
  }
  // Exact equivalence keeps its component ahead of the proofs.
  EXPECT_EQ(components(analysis(kExact + R"(,"approximation_proofs":[{"theorem_id":"t"}])")),
            "mathematical-residual MODEL_ERROR KERNEL_VERIFIABLE EXACT_ZERO_BOUND; approximation-t "
            "APPROXIMATION_ERROR UNRESOLVED BOUND_UNRESOLVED");
}

TEST(ErrorAnalysis, ExecutionComponentsRecordWhatTheEvidenceSaid) {
  // The operations are plain numbers on purpose: they are counted and not read, and five entries
  // give an operation_count of 5.
  json::Value ieee = analysis(kExact + R"(,"ieee754_semantics":{"operations":[1,2,3,4,5]})");
  // Index 0 holds the residual component of the exact pair, so the execution components start at
  // index 1 with rounding.
  EXPECT_EQ(text_at(ieee.get("error_components")->as_array()[1], {"provenance"}),
            R"({"kind":"IEEE754_SEMANTICS","operation_count":5})");
  // An error without a formula is stood for by an opaque term that names its source, so later
  // steps have an expression to refer to without a value being claimed.
  EXPECT_EQ(text_at(ieee.get("error_components")->as_array()[2], {"expression"}),
            R"({"op":"OpaqueErrorTerm","source":"OVERFLOW_ERROR"})");
  json::Value cast = analysis(kExact + R"(,"numeric_type_semantics":{"casts":[{"exact":"EXACT","to":"int8"}]})");
  // The whole cast record is placed in the term, including members such as "to" that have no part
  // in deciding whether the cast is exact.
  EXPECT_EQ(text_at(cast.get("error_components")->as_array()[1], {"expression"}),
            R"({"cast":{"exact":"EXACT","to":"int8"},"op":"OpaqueErrorTerm","source":"CAST_ERROR"})");
  json::Value parallel =
      analysis(kExact + R"(,"parallel_semantics":{"claims":{"PARALLEL_REDUCTION_ORDER_DIFFERS":"POSSIBLE"}})");
  // The policy is null because this evidence states none; the test that feeds in a real parallel
  // analysis shows a filled one.
  EXPECT_EQ(text_at(parallel.get("error_components")->as_array()[1], {"provenance"}),
            R"({"kind":"PARALLEL_SEMANTICS","policy":null})");
  json::Value library = analysis(
      kExact + R"(,"library_contracts":[{"provenance":{"reference_status":"REFERENCE_ONLY"},"callable":"np.fft.fft"}])");
  // The status is found under provenance when the contract does not state it at its top level. The
  // callable's name serves as origin_id and as the end of the semantic cause.
  EXPECT_EQ(
      text_at(library, {"proof_obligations"}),
      R"([{"component_id":null,"description":"Kernel-level semantic mapping required for np.fft.fft","kind":"LIBRARY_SEMANTIC_PROOF_REQUIRED","obligation_id":"library-dedf2c8cad76","origin_id":"np.fft.fft","required_evidence":["formal semantic contract"],"semantic_cause_id":"library-contract:np.fft.fft","source_component":null,"status":"UNRESOLVED"}])");
  // A contract obligation names no component, so the enclosure lists it by id.
  EXPECT_EQ(text_at(library, {"graph_enclosure", "unresolved_nodes"}), R"(["library-dedf2c8cad76"])");
}

// The rows vary one input at a time around the exact pair, the differing pair and a verified
// proof, so a changed word can be traced to the component, the obligation or the composition that
// caused it.
TEST(ErrorAnalysis, StatusesFollowTheComponentsTheObligationsAndTheComposition) {
  struct Case {
    std::string members;
    std::string statuses;
  };
  // A kernel-verified proof with its theorem: a kernel-verified bound when the
  // request says the kernel checked it, a symbolic one otherwise.
  const std::string verified_proof =
      R"("output":"u","implementation_ir":null,"approximation_proofs":[{"theorem_id":"t","proof_status":"KERNEL_VERIFIED_ERROR_BOUND","error_bound":{"bound":0.25},"evidence":{"lean_theorem_name":"T"}})";
  // The text in verified_proof stops after the first proof with the array still open. Each row
  // that uses it must therefore close the array with "]", or add a comma and another proof first,
  // as the row with "s" does.
  const Case cases[] = {
      {kExact, "ALL_COMPONENT_BOUNDS_VERIFIED EXACT_ZERO_BOUND_VERIFIED ENCLOSURE_VERIFIED EXACT_ZERO_BOUND"},
      {kExact + R"(,"numeric_type_semantics":{"casts":[{"exact":"EXACT"}]})",
       "ALL_COMPONENT_BOUNDS_VERIFIED EXACT_ZERO_BOUND_VERIFIED ENCLOSURE_VERIFIED EXACT_ZERO_BOUND"},
      // One IEEE operation: unresolved components, and the overflow term
      // invalidates the enclosure.
      {kExact + R"(,"ieee754_semantics":{"operations":[{"op":"Add"}]})",
       "ERROR_COMPONENTS_UNRESOLVED TOTAL_ERROR_BOUND_UNRESOLVED ENCLOSURE_INVALIDATED BOUND_INVALID"},
      {kDiffering, "ERROR_COMPONENTS_UNRESOLVED TOTAL_ERROR_BOUND_UNRESOLVED ENCLOSURE_UNRESOLVED BOUND_NOT_EVALUATED"},
      {verified_proof + "],\"kernel_checked\":true",
       "ALL_COMPONENT_BOUNDS_VERIFIED TOTAL_ERROR_BOUND_VERIFIED ENCLOSURE_VERIFIED KERNEL_VERIFIED_BOUND"},
      // Only the literal true checks the kernel.
      {verified_proof + "],\"kernel_checked\":\"true\"",
       "ALL_COMPONENT_BOUNDS_VERIFIED TOTAL_ERROR_BOUND_VERIFIED ENCLOSURE_VERIFIED SYMBOLIC_BOUND"},
      {verified_proof + R"(,{"theorem_id":"s"}],"kernel_checked":true)",
       "PARTIAL_ERROR_BOUND_VERIFIED TOTAL_ERROR_BOUND_UNRESOLVED ENCLOSURE_UNRESOLVED BOUND_NOT_EVALUATED"},
      {verified_proof + R"(],"kernel_checked":true,"ieee754_semantics":{"operations":[1]})",
       "PARTIAL_ERROR_BOUND_VERIFIED TOTAL_ERROR_BOUND_UNRESOLVED ENCLOSURE_INVALIDATED BOUND_INVALID"},
      // A composition that raises an obligation leaves the total open.
      {kExact + R"(,"propagation_context":{"operation":"UNRESOLVED"})",
       "ERROR_COMPONENTS_UNRESOLVED TOTAL_ERROR_BOUND_UNRESOLVED ENCLOSURE_UNRESOLVED BOUND_NOT_EVALUATED"},
      // A verified proof without a bound is no verified bound of zero.
      {R"("output":"u","implementation_ir":null,"kernel_checked":true,"approximation_proofs":[{"theorem_id":"t","proof_status":"KERNEL_VERIFIED_ERROR_BOUND"}])",
       "ERROR_COMPONENTS_UNRESOLVED TOTAL_ERROR_BOUND_UNRESOLVED ENCLOSURE_UNRESOLVED BOUND_NOT_EVALUATED"},
      // A null operator norm is none: the linear map asks for one.
      {verified_proof +
           R"(],"kernel_checked":true,"specification":{"metric":"L1"},"propagation_context":{"operation":"LINEAR_MAP_PROPAGATION","operator_norm":null})",
       "PARTIAL_ERROR_BOUND_VERIFIED TOTAL_ERROR_BOUND_UNRESOLVED ENCLOSURE_UNRESOLVED BOUND_NOT_EVALUATED"},
      {verified_proof +
           R"(],"kernel_checked":true,"specification":{"metric":"L1"},"propagation_context":{"operation":"LINEAR_MAP_PROPAGATION","operator_norm":2})",
       "ALL_COMPONENT_BOUNDS_VERIFIED TOTAL_ERROR_BOUND_VERIFIED ENCLOSURE_VERIFIED KERNEL_VERIFIED_BOUND_UNDER_ASSUMPTIONS"},
      // Not exactly equivalent: a verified total of zero is no exact zero.
      {std::string(R"("output":"u","implementation_ir":null,"approximation_proofs":[{"theorem_id":"t","proof_status":"KERNEL_VERIFIED_ERROR_BOUND","error_bound":{"bound":0},"evidence":{"lean_theorem_name":"T"}}])"),
       "ALL_COMPONENT_BOUNDS_VERIFIED TOTAL_ERROR_BOUND_VERIFIED ENCLOSURE_VERIFIED SYMBOLIC_BOUND"},
  };
  // One unresolved proof next to a verified one lowers the component status to PARTIAL and leaves
  // the total unresolved. Adding an IEEE operation goes further, from ENCLOSURE_UNRESOLVED to
  // ENCLOSURE_INVALIDATED, though the verified proof is still there.
  for (const Case& c : cases) EXPECT_EQ(statuses(analysis(c.members)), c.statuses) << c.members;
}

// The exact case in full: the known output bound carries the zero-residual
// theorem, and the enclosure lists one component node, the composition node
// and their edges.
TEST(ErrorAnalysis, ExactEquivalenceEnclosesAZeroBound) {
  json::Value result = analysis(kExact + R"(,"kernel_checked":true,"specification":{"absolute_tolerance":0.5})");
  // The reference points into result, which has to stay alive and unchanged for the rest of the
  // test.
  const json::Value& enclosure = *result.get("graph_enclosure");
  // This bound states zero as plain numbers in exact_value, lower_bound and upper_bound. The
  // composition's bound in the node list below is also about zero, but has a null exact_value, a
  // Negate node as its lower bound and another theorem, so the two are not interchangeable.
  EXPECT_EQ(
      text_at(enclosure, {"output_bound"}),
      R"({"assumptions":[],"bound_id":"bound-cebdb6ddb8c9","domain":null,"exact_value":0,"expression":{"op":"Constant","value":0},"lower_bound":0,"metric":"ABSOLUTE","parameters":{},"proof_evidence":{"kind":"LEAN_THEOREM_REFERENCE","theorem":"Kestrune.Error.zero_residual_has_zero_absolute_error"},"status":"EXACT_ZERO_BOUND","symbolic_expression":{"op":"Constant","value":0},"symmetric_bound":{"op":"Constant","value":0},"theorem_reference":"Kestrune.Error.zero_residual_has_zero_absolute_error","upper_bound":0})");
  // A component node carries only its bound's status, while the composition node carries its whole
  // output bound. The composition refers to its input in two ways: local_error names the
  // component, and propagated_error names that component's theorem or term.
  EXPECT_EQ(
      text_at(enclosure, {"nodes"}),
      R"([{"bound_status":"EXACT_ZERO_BOUND","kind":"ERROR_COMPONENT","node_id":"mathematical-residual"},)"
      R"({"dependency_status":"DEPENDENCE_UNKNOWN","input_bounds":["bound-79283171f769"],"local_error":["mathematical-residual"],"node_id":"propagation:u","operation":"SUM",)"
      R"("output_bound":{"assumptions":[],"bound_id":"bound-2c9bd0ead9da","domain":null,"exact_value":null,"expression":{"op":"Constant","value":0},"lower_bound":{"args":[{"op":"Constant","value":0}],"op":"Negate"},"metric":"ABSOLUTE","parameters":{},"proof_evidence":{"composition_status":"COMPOSITION_KERNEL_VERIFIED"},"status":"KERNEL_VERIFIED_BOUND","symbolic_expression":{"op":"Constant","value":0},"symmetric_bound":{"op":"Constant","value":0},"theorem_reference":"Kestrune.ErrorComposition.add_error_bound","upper_bound":{"op":"Constant","value":0}},)"
      R"("proof_rule":"SUM","propagated_error":["exact-mathematical-residual"],"status":"COMPOSITION_KERNEL_VERIFIED"}])");
  // The same list is given under two member names, so a change to one has to reach the other.
  EXPECT_EQ(text_at(enclosure, {"node_bounds"}), text_at(enclosure, {"nodes"}));
  // The edges run in the direction the error flows: from the component into the composition node,
  // and from there to the output "u", which has no node of its own.
  EXPECT_EQ(text_at(enclosure, {"edges"}),
            R"([{"source":"mathematical-residual","target":"propagation:u"},{"source":"propagation:u","target":"u"}])");
  // The edges too are given under a second name and must stay the same in both.
  EXPECT_EQ(text_at(enclosure, {"edge_dependencies"}), text_at(enclosure, {"edges"}));
  // The composition's own bound, as the composition node shows it.
  EXPECT_EQ(text_at(enclosure, {"known_output_bound"}),
            text_at(enclosure.get("nodes")->as_array()[1], {"output_bound"}));
  // The enclosure's own list is empty even though the composition node above does list one input
  // bound.
  EXPECT_EQ(text_at(enclosure, {"input_bounds"}), "[]");
  EXPECT_EQ(text_at(enclosure, {"unresolved_nodes"}), "[]");
  // The dependency named here is the theorem about exact equivalence, which differs from the
  // theorem that the output bound cites.
  EXPECT_EQ(text_at(enclosure, {"proof_dependencies"}), R"(["Kestrune.Error.exact_equivalence_has_zero_residual"])");
  EXPECT_EQ(text_at(enclosure, {"total_output_status"}), R"("EXACT_ZERO_BOUND_VERIFIED")");
  // The budget is given the exact word, which proves no tolerance.
  EXPECT_EQ(
      text_at(enclosure, {"error_budget"}),
      R"({"absolute_tolerance":0.5,"known_bound":{"op":"Constant","value":0},"known_bound_status":"KNOWN_BOUND_WITHIN_TOLERANCE","total_tolerance_status":"TOTAL_TOLERANCE_NOT_PROVEN"})");
  // An unproven tolerance in the budget does not open an obligation, so the list stays empty.
  EXPECT_EQ(text_at(result, {"proof_obligations"}), "[]");
}

// The vector length is the implementation's extent at the specification's
// axis; a norm conversion checks it against the declared dimension.
TEST(ErrorAnalysis, VectorLengthIsTheExtentAtTheSpecificationAxis) {
  struct Case {
    // The text is pasted as raw JSON, so a row can tell the integer 1 from the double 1.0.
    std::string axis;  // the specification's "axis" member, or empty
    std::string shape;
    // The length that the propagation context declares for the norm conversion, to be checked
    // against the extent taken from the shape.
    int dimension;
    bool accepted;
  };
  // Axis 1 of [3,4] has extent 4, so a dimension of 4 passes and 3 is refused. Without an axis the
  // first extent counts, 5 for [5]. Axis 2, axis -1 and the symbolic extent "n" give no length to
  // check against, so the declared 7 passes. The double 1.0 is not read as axis 1: the extent used
  // is 3, that of the first axis, so 3 passes and 4 is refused.
  const Case cases[] = {
      {"1", "[3,4]", 4, true},   {"1", "[3,4]", 3, false}, {"", "[5]", 5, true},
      {"", "[5]", 4, false},     {"2", "[3,4]", 7, true},  {"-1", "[3,4]", 7, true},
      {"0", R"(["n",4])", 7, true}, {"1.0", "[3,4]", 3, true}, {"1.0", "[3,4]", 4, false},
  };
  for (const Case& c : cases) {
    // An empty column leaves the member out altogether, which is the case with no axis given, and
    // not an axis of null.
    const std::string axis = c.axis.empty() ? "" : R"(,"axis":)" + c.axis;
    // Going from LINF to L1 makes the length matter: the sum of n absolute values is at most n
    // times the largest, so a wrong n would give a wrong bound.
    const std::string members = kExact + R"(,"specification":{"metric":"LINF")" + axis +
                                R"(},"numeric_type_semantics":{"outputs":{"u":{"shape":)" + c.shape +
                                R"(}}},"propagation_context":{"operation":"NORM","output_metric":"L1","dimension":)" +
                                std::to_string(c.dimension) + "}";
    // The kernel is called directly because analysis() reports each refusal as a failure, and half
    // of what this table checks is refusals.
    testing::KernelOutcome outcome = run_kernel(testing::kernel_request("C", kOperation, members).c_str());
    // An accepted row only has to come back without an error; the bound it computes is not
    // compared.
    EXPECT_EQ(outcome.error, c.accepted ? "" : refused("WRONG_NORM_FACTOR")) << members;
  }
}

TEST(ErrorAnalysis, PropagationContextSetsCoefficientsAndComposition) {
  // The key "nothing" matches no component on purpose. An unknown coefficient is passed over,
  // while an unknown key in component_paths is refused.
  const std::string members =
      kDiffering +
      R"(,"ieee754_semantics":{"operations":[1]},"propagation_context":{"component_coefficients":{"ieee754-rounding":2.5,"nothing":3},"assumptions":["a",1,"b"],"dependence":"INDEPENDENT"})";
  json::Value result = analysis(members);
  std::string coefficients;
  // The trace has one entry for each component, in component order: symbolic residual, rounding,
  // overflow, underflow.
  for (const json::Value& entry : result.get("graph_enclosure")->get("propagation_trace")->as_array()) {
    coefficients += text_at(entry, {"coefficient"}) + " ";
  }
  // Only rounding was given a coefficient, and the others fall back to 1. The text ends with a
  // space because the loop adds one after each entry.
  EXPECT_EQ(coefficients, "1 2.5 1 1 ");
  EXPECT_EQ(text_at(result, {"error_composition", "dependency_status"}), R"("INDEPENDENT")");
  // A context that is no object is no context.
  json::Value plain = analysis(kDiffering + R"(,"propagation_context":[{"operation":"RSS"}])");
  // If the array were read as a context, RSS without proven independence would be refused. Passing
  // analysis() and reporting SUM shows that the default was used.
  EXPECT_EQ(text_at(plain, {"error_composition", "operation"}), R"("SUM")");
}

TEST(ErrorAnalysis, ComponentPathsPropagateAttachedComponentsThroughTheImplementation) {
  // The implementation is x + 1, so there is a root Add node and an operand at /args/0 for
  // components to be attached to. The single IEEE operation supplies the rounding, overflow and
  // underflow components that the paths refer to.
  const std::string pair =
      std::string(R"("output":"u","theory_ir":)") + kX +
      R"(,"implementation_ir":{"op":"Add","args":[{"name":"x","op":"FreeVariable"},{"op":"Constant","value":1}]},"ieee754_semantics":{"operations":[1]})";
  struct Case {
    std::string paths;
    // The ids are joined by spaces in the order of the enclosure's node list: the components, the
    // composition node, then whatever the propagation along paths added.
    std::string node_ids;
    std::string composed;  // the final composition's component ids
  };
  // These five nodes come first in each row, attached or not, so a row's expectation is this text
  // plus the nodes its paths add.
  const std::string listed = "unbounded-symbolic-residual ieee754-rounding ieee754-overflow ieee754-underflow propagation:u";
  // Rounding attached at /args/0 rises to the root and enters the final composition as
  // propagated-graph-node-84771f0e8a18 in place of its own id, so it is counted once. What reaches
  // the root comes first, and the unattached components follow in their usual order. The array
  // form ["args",0] and the text "/args/0" name the same node and give the same result.
  const Case cases[] = {
      {"{}", listed, R"(["unbounded-symbolic-residual","ieee754-rounding","ieee754-overflow","ieee754-underflow"])"},
      {R"({"ieee754-rounding":["args",0]})", listed + " /args/0 graph-node-84771f0e8a18",
       R"(["propagated-graph-node-84771f0e8a18","unbounded-symbolic-residual","ieee754-overflow","ieee754-underflow"])"},
      {R"({"ieee754-rounding":"/args/0"})", listed + " /args/0 graph-node-84771f0e8a18",
       R"(["propagated-graph-node-84771f0e8a18","unbounded-symbolic-residual","ieee754-overflow","ieee754-underflow"])"},
      // A component at a path the implementation does not have joins the
      // total directly instead of vanishing.
      {R"({"ieee754-rounding":"/args/9"})", listed,
       R"(["unbounded-symbolic-residual","ieee754-rounding","ieee754-overflow","ieee754-underflow"])"},
      // Components at a node and below it both reach the root: what comes up
      // from the operand, then the node's own.
      {R"({"ieee754-overflow":"/","ieee754-rounding":["args",0]})", listed + " /args/0 graph-node-84771f0e8a18 /",
       R"(["propagated-graph-node-84771f0e8a18","ieee754-overflow","unbounded-symbolic-residual","ieee754-underflow"])"},
  };
  for (const Case& c : cases) {
    // The object of paths is spliced in as raw text, so the rows can use both spellings of a path.
    json::Value result = analysis(pair + R"(,"propagation_context":{"component_paths":)" + c.paths + "}");
    std::string ids;
    for (const json::Value& node : result.get("graph_enclosure")->get("nodes")->as_array()) {
      ids += (ids.empty() ? "" : " ") + string_at(node, {"node_id"});
    }
    EXPECT_EQ(ids, c.node_ids) << c.paths;
    // Node ids alone would not show a component counted twice or dropped from the total; the ids
    // in the composition do.
    EXPECT_EQ(text_at(result, {"error_composition", "component_ids"}), c.composed) << c.paths;
    // The component list is the one the evidence built, whatever was attached.
    EXPECT_EQ(result.get("error_components")->as_array().size(), 4u) << c.paths;
  }
  // A path given as [] or as anything but a string or array is the root.
  for (const char* root : {"[]", "5"}) {
    json::Value result = analysis(pair + R"(,"propagation_context":{"component_paths":{"ieee754-overflow":)" + root + "}}");
    // Index 5 is the first node after the five listed ones, which makes it the node the attached
    // component was placed at.
    EXPECT_EQ(string_at(result.get("graph_enclosure")->get("nodes")->as_array()[5], {"node_id"}), "/") << root;
  }
}

// Results of the library's own evidence operations, passed back unchanged.
TEST(ErrorAnalysis, EvidenceFromTheLibrarysOwnOperationsIsReadBack) {
  // Runs another operation and returns its "result" member by value. On a failure it reports the
  // error and returns a default Value, and the operation's name in the message tells which source
  // of evidence broke.
  auto result_of = [](std::string_view kernel, std::string_view operation, const std::string& members) {
    testing::KernelOutcome outcome = run_kernel(testing::kernel_request(kernel, operation, members).c_str());
    EXPECT_EQ(outcome.error, "") << operation;
    return outcome.response.empty() ? json::Value() : *json::parse(outcome.response).get("result");
  };
  // The single Add gives a non-empty operation list, which is what calls for the three IEEE
  // components below.
  json::Value ieee = result_of(
      "A", "LEGACY_IEEE754",
      R"("action":"ANALYZE","input_dtypes":{"x":"float64"},"output_dtypes":{"y":"float64"},"operations":[{"op":"Add"}])");
  // The floating reduction supplies the claim about reduction order, together with the policy that
  // is checked near the end of this test.
  json::Value parallel =
      result_of("C", "PARALLEL_ANALYZE", R"("action":"ANALYZE","floating":true,"calls":[{"callable":"da.sum","short":"sum"}])");
  // Only two members of this answer are used: "cast" as an entry of the cast list and "type" as
  // the description of the output "u". The array's shape [4] and the integer domain reach the
  // residual record through the latter.
  json::Value call = result_of(
      "F", "LEGACY_NUMERIC_TYPES",
      R"("action":"CALL_RESULT","short":"int32","args":[{"dtype":"int64","kind":"integer","bits":64,"signed":true,"container":"numpy.ndarray","shape":[4]}])");
  // The assumption "smooth" of kind TAYLOR_REMAINDER is followed through to the end of the test,
  // where it has to appear as an obligation under the same id and kind.
  json::Value proof = result_of(
      "C", "APPROXIMATION_PROOF",
      R"("action":"RESOLVE","family_id":"central_difference","kernel_checked":true,"proof":{"proof_status":"KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS","convergence_order":2,)"
      R"("lean_theorem_name":"Kestrune.FiniteDifference.central_error","theorem_id":"thm-1","error_expression":"C*h^2","error_bound":0.5,)"
      R"("assumptions":[{"assumption_id":"positive_step","kind":"STEP"},{"assumption_id":"smooth","kind":"TAYLOR_REMAINDER"}]},)"
      R"("family":{"approximation_kind":"finite_difference","convergence_order":2,"convergence_parameter":"h","convergence_target":0},"context":{"h":0.001})");
  // Each result is printed and pasted in as it stands, so a change of member names on either side
  // shows up here and not only in the hand-written evidence above. kernel_checked is stated again
  // for the analysis, apart from the one sent with the proof.
  const std::string members = kExact + R"(,"ieee754_semantics":)" + json::to_compact(ieee) +
                              R"(,"parallel_semantics":)" + json::to_compact(parallel) +
                              R"(,"numeric_type_semantics":{"casts":[)" + text_at(call, {"cast"}) +
                              R"(],"outputs":{"u":)" + text_at(call, {"type"}) + "}}" +
                              R"(,"approximation_proofs":[)" + json::to_compact(proof) + "],\"kernel_checked\":true";
  json::Value result = analysis(members);
  const std::string unresolved = " UNRESOLVED BOUND_NOT_EVALUATED";
  // The order is residual, proofs, IEEE terms, casts, parallel order, and the checks below use the
  // positions 1 and 6 from it. Reduction order stays unresolved although the domain is Integer,
  // because IEEE operations are present.
  EXPECT_EQ(components(result),
            "mathematical-residual MODEL_ERROR KERNEL_VERIFIABLE EXACT_ZERO_BOUND; approximation-thm-1 "
            "DISCRETIZATION_ERROR KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS KERNEL_VERIFIED_BOUND_UNDER_ASSUMPTIONS; "
            "ieee754-rounding ROUNDING_ERROR" + unresolved + "; ieee754-overflow OVERFLOW_ERROR" + unresolved +
                "; ieee754-underflow UNDERFLOW_ERROR" + unresolved +
                // The identifier of the cast int64 -> int32, exact if in range.
                "; cast-45ea74243b48 CAST_ERROR" + unresolved + "; parallel-reduction-order PARALLEL_ORDER_ERROR" +
                unresolved);
  // Both this domain and the shape come from the type that the call result described, as neither
  // expression declares any.
  EXPECT_EQ(text_at(result, {"residual_expression", "numeric_domain"}), R"("Integer")");
  EXPECT_EQ(text_at(result, {"residual_expression", "shape"}), "[4]");
  // Position 6 is the last component. Its policy was null with the hand-written claim and is
  // filled from the real analysis here.
  EXPECT_EQ(text_at(result.get("error_components")->as_array()[6], {"provenance"}),
            R"({"kind":"PARALLEL_SEMANTICS","policy":"PARALLEL_REORDERABLE"})");
  EXPECT_EQ(text_at(result.get("error_components")->as_array()[1], {"bound", "theorem_reference"}),
            R"("Kestrune.FiniteDifference.central_error")");
  // The exact residual and the verified proof make the component status PARTIAL, and the overflow
  // term invalidates the enclosure.
  EXPECT_EQ(statuses(result),
            "PARTIAL_ERROR_BOUND_VERIFIED TOTAL_ERROR_BOUND_UNRESOLVED ENCLOSURE_INVALIDATED BOUND_INVALID");
  // The checks below look for single entries instead of the whole list, so they hold even if the
  // producing operations word or order their other obligations differently.
  const std::string obligation_list = obligations(result);
  EXPECT_NE(obligation_list.find("smooth TAYLOR_REMAINDER"), std::string::npos) << obligation_list;
  EXPECT_NE(obligation_list.find("CAST_ERROR_BOUND"), std::string::npos) << obligation_list;
  EXPECT_NE(obligation_list.find("bound-parallel-reduction-order PARALLEL_ORDER_BOUND"), std::string::npos)
      << obligation_list;
}

// Evidence listing many records: one record repeated stays one component and
// one obligation; thousands of distinct ones are refused by the result budget
// before the result is built.
TEST(ErrorAnalysis, ManyRecordsAreKeptOnceOrRefusedWholesale) {
  std::string repeated;
  // The ternary puts a comma before each record but the first, as JSON allows no trailing comma.
  for (int i = 0; i < 20000; ++i) repeated += std::string(i ? "," : "") + R"({"exact":"EXACT_IF_IN_RANGE"})";
  json::Value result = analysis(kExact + R"(,"numeric_type_semantics":{"casts":[)" + repeated + "]}");
  // The 20000 records are equal, so they share one identifier. The answer stays small although the
  // request is large, and the budget must not refuse it for the length of its input.
  EXPECT_EQ(components(result), "mathematical-residual MODEL_ERROR KERNEL_VERIFIABLE EXACT_ZERO_BOUND; "
                                "cast-f94ed4bf4e2b CAST_ERROR UNRESOLVED BOUND_NOT_EVALUATED");
  EXPECT_EQ(obligations(result), "bound-cast-f94ed4bf4e2b CAST_ERROR_BOUND");

  const std::string refusal = budget_refusal("error analysis");
  std::string distinct;
  // Each record has its own "site" and no "exact" member, so each would become an unresolved
  // component with an obligation of its own.
  for (int i = 0; i < 10000; ++i) distinct += std::string(i ? "," : "") + "{\"site\":" + std::to_string(i) + "}";
  std::string assumptions;
  // These strings all belong to one proof. They would give a single component but 20000 different
  // obligations, so the budget has to take obligations into account and not just components.
  for (int i = 0; i < 20000; ++i) assumptions += std::string(i ? "," : "") + "\"a" + std::to_string(i) + "\"";
  const KernelCase cases[] = {
      {kExact + R"(,"numeric_type_semantics":{"casts":[)" + distinct + "]}", "", refusal},
      {kExact + R"(,"approximation_proofs":[{"theorem_id":"t","remaining_obligations":[)" + assumptions + "]}]", "",
       refusal},
  };
  for (const KernelCase& c : cases) {
    // A refusal is the expected outcome, so the kernel is run directly instead of through
    // analysis().
    testing::KernelOutcome outcome = run_kernel(testing::kernel_request("C", kOperation, c.members).c_str());
    // The response must be empty: a list cut off at the budget could be read as a complete
    // analysis with fewer open obligations.
    EXPECT_EQ(outcome.response, "");
    EXPECT_EQ(outcome.error, c.error);
  }
}

}  // namespace
}  // namespace quorlin
