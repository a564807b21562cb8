// PROVIDER_EXECUTION through the kernel: the relation of a numerical routine's
// value to its problem (the callback rule, the full answer's members, absent
// against null members), the analysis of chunked array operations, the
// comparison of reduction trees, and every refusal with its exact text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/text.h"
#include "kernel_harness.h"

namespace {

using quorlin::testing::expect_kernel;
using quorlin::testing::KernelCase;
using quorlin::testing::kernel_request;
using quorlin::testing::refused;
using quorlin::testing::run_kernel;

// A KernelCase holds the request members as JSON text without the enclosing braces, then the
// expected answer, then the expected error text. In the tables below exactly one of the last two
// is filled: an answer goes with an empty error, and an error with an empty answer.
void expect_provider(const KernelCase& c) { expect_kernel("C", "PROVIDER_EXECUTION", c); }

// The provider's own refusals go through refused(), while failures to read an enumeration are
// spelled out in the tests as plain "invalid JSON: ..." texts. Keep the two apart when adding a
// row.
const std::string kMissingAction = refused("provider request missing action");
const std::string kUnknownAction = refused("unknown provider-execution action");
// Takes the bare member name, so missing("problem") expects the refusal text "provider request
// missing problem".
std::string missing(const std::string& member) { return refused("provider request missing " + member); }

// ---------------------------------------------------------------------------
// NUMERICAL_RELATION

const std::string kProblem = R"({"args":[{"name":"x","op":"FreeVariable"}],"op":"Integral"})";
// These constants are complete JSON values used twice: sent in the request and pasted into the
// expected answer. They are therefore written without blanks and with object members in sorted
// order, because the answers sort them: a value sent as {"b":...,"a":...} is expected back with
// "a" first.
const std::string kAlgorithm = R"({"method":"quad","routine":"scipy.integrate.quad"})";
const std::string kReturned = "[0.5,1]";
// The quotes belong to the value, since it is pasted into JSON text as it stands.
const std::string kReference = R"("https://docs.scipy.org/doc/scipy/reference/generated/scipy.integrate.quad.html")";
// Differs from the problem only in its operator, so a callback pasted where the problem belongs,
// or the reverse, would show up in the comparison.
const std::string kCallback = R"({"args":[{"name":"x","op":"FreeVariable"}],"op":"Sin"})";

// A NUMERICAL_RELATION request: the kind's JSON text, then further members.
std::string relation_request(const std::string& kind, const std::string& more) {
  // An empty argument leaves its part out, which is how the tests say "absent". A JSON empty
  // string has to be passed as two quote characters instead. Further members are appended after a
  // comma supplied here, so the argument must not start with one: the kind "LINEAR_SOLVE" and
  // nothing more gives "action":"NUMERICAL_RELATION","problem_kind":"LINEAR_SOLVE".
  std::string members = R"("action":"NUMERICAL_RELATION")";
  if (!kind.empty()) members += ",\"problem_kind\":" + kind;
  if (!more.empty()) members += "," + more;
  return members;
}

// The members every full answer needs besides the kind.
const std::string kAllRequired = "\"problem\":" + kProblem + ",\"algorithm\":" + kAlgorithm +
                                 ",\"returned_approximation\":" + kReturned + ",\"official_reference\":" + kReference;
// The members the callback-unresolved road reads.
const std::string kPartialRequired =
    "\"problem\":" + kProblem + ",\"algorithm\":" + kAlgorithm + ",\"returned_approximation\":" + kReturned;

// The partial answer does not name the problem kind, so one text serves both integrals and
// optimizations. It is built from the constants above when the program starts; within one source
// file such constants are initialized from top to bottom, so it has to stay below the ones it
// uses.
const std::string kPartialResult =
    "{\"algorithm\":" + kAlgorithm + ",\"certified_promotion\":false,\"exact_promotion\":false,\"problem\":" +
    kProblem + ",\"returned_approximation\":" + kReturned +
    R"(,"status":"PARTIAL_RECONSTRUCTION","unresolved":[{"code":"CALLBACK_RECONSTRUCTION_UNRESOLVED"}]})";

// Expected when the request has no error estimate or gives it as null, and so the default evidence
// of full_result.
const std::string kNoBound = R"({"certified":false,"kind":"BOUND_NOT_AVAILABLE"})";
// The value is pasted as JSON text, so a string estimate would need its own quotes. "certified"
// stays false whatever the library reported.
std::string estimate(const std::string& value) {
  return R"({"certified":false,"kind":"LIBRARY_RETURNED_ESTIMATE","value":)" + value + "}";
}

// The full answer for the request members above, with the parts that vary.
std::string full_result(const std::string& kind, const std::string& callback = "null",
                        const std::string& tolerances = "{}", const std::string& evidence = kNoBound) {
  // The callback, tolerances and evidence arguments are JSON text, but the kind is a bare name
  // that gets its quotes here, because a kind sent as {"SIGNAL_TRANSFORM":null} also comes back as
  // a plain string. The defaults describe a request without the optional members: a null callback,
  // empty tolerances and no bound. Problem, algorithm, result and reference are fixed, so this
  // fits only requests built from kAllRequired.
  return "{\"algorithm_layer\":{\"callback\":" + callback + ",\"method\":" + kAlgorithm +
         ",\"tolerances\":" + tolerances + "},\"certified_promotion\":false,\"error_evidence\":" + evidence +
         ",\"evidence\":[{\"authority\":\"UPSTREAM_REFERENCE_GUARANTEE\",\"reference\":" + kReference +
         "}],\"exact_promotion\":false,\"problem_layer\":{\"kind\":\"" + kind + "\",\"target\":" + kProblem +
         "},\"relation_chain\":[{\"from\":\"PROBLEM\",\"kind\":\"ALGORITHMICALLY_REALIZED_BY\",\"to\":\"ALGORITHM\"},"
         "{\"from\":\"COMPUTED_RESULT\",\"kind\":\"APPROXIMATION_OF\",\"to\":\"PROBLEM\"}],\"result_layer\":" +
         kReturned + ",\"status\":\"FULL_RECONSTRUCTION\",\"unresolved\":[]}";
}

// An integral or an optimization whose callback is not IR gets the partial
// answer, which reads neither the reference nor the tolerances nor the
// estimate; every other kind, or a callback given, gets the full answer.
TEST(ProviderExecution, CallbackRuleChoosesThePartialOrTheFullAnswer) {
  // The first three rows show that an absent callback and a null one are the same. The fourth adds
  // tolerances of 7 and an estimate of 1 and still expects the unchanged partial text, so neither
  // reaches that answer. The fifth sends the members that sufficed in the first row plus a
  // callback: the choice now falls on the full answer, and the lack of a reference becomes a
  // refusal.
  const KernelCase cases[] = {
      {relation_request("\"DEFINITE_INTEGRAL\"", kPartialRequired), kPartialResult, ""},
      {relation_request("\"OPTIMIZATION\"", kPartialRequired), kPartialResult, ""},
      {relation_request("\"DEFINITE_INTEGRAL\"", kPartialRequired + ",\"callback_ir\":null"), kPartialResult, ""},
      {relation_request("{\"OPTIMIZATION\":null}", kPartialRequired + ",\"tolerances\":7,\"error_estimate\":1"),
       kPartialResult, ""},
      // A callback given: the full answer, which needs the reference.
      {relation_request("\"DEFINITE_INTEGRAL\"", kPartialRequired + ",\"callback_ir\":" + kCallback), "",
       missing("official_reference")},
      {relation_request("\"DEFINITE_INTEGRAL\"", kAllRequired + ",\"callback_ir\":" + kCallback),
       full_result("DEFINITE_INTEGRAL", kCallback), ""},
      // Any JSON value but null counts as a callback.
      {relation_request("\"OPTIMIZATION\"", kAllRequired + ",\"callback_ir\":false"),
       full_result("OPTIMIZATION", "false"), ""},
      // The other kinds need no callback but keep one that is given.
      {relation_request("\"LINEAR_SOLVE\"", kAllRequired), full_result("LINEAR_SOLVE"), ""},
      {relation_request("\"INTERPOLATION\"", kAllRequired + ",\"callback_ir\":null"), full_result("INTERPOLATION"),
       ""},
      {relation_request("\"SIGNAL_TRANSFORM\"", kAllRequired + ",\"callback_ir\":" + kCallback),
       full_result("SIGNAL_TRANSFORM", kCallback), ""},
      {relation_request("{\"SIGNAL_TRANSFORM\":null}", kAllRequired), full_result("SIGNAL_TRANSFORM"), ""},
      {relation_request("\"LINEAR_SOLVE\"", kPartialRequired), "", missing("official_reference")},
  };
  for (const KernelCase& c : cases) expect_provider(c);
}

// "tolerances" absent is an empty object, null stays null; an error estimate
// of any value but null is the library's own, never certified.
TEST(ProviderExecution, ToleranceAndEstimateAbsentAgainstNull) {
  // The values 0 and false are here because a truth test would drop them: both must come back as
  // estimates, and only null falls back to "no bound". Tolerances given as a list show that the
  // member is copied without a check of its type. The callback argument is spelled out as "null"
  // only to reach the parameters after it.
  const KernelCase cases[] = {
      {relation_request("\"LINEAR_SOLVE\"", kAllRequired + ",\"tolerances\":null"),
       full_result("LINEAR_SOLVE", "null", "null"), ""},
      {relation_request("\"LINEAR_SOLVE\"", kAllRequired + ",\"tolerances\":{\"atol\":0,\"rtol\":0.001}"),
       full_result("LINEAR_SOLVE", "null", "{\"atol\":0,\"rtol\":0.001}"), ""},
      {relation_request("\"LINEAR_SOLVE\"", kAllRequired + ",\"tolerances\":[]"),
       full_result("LINEAR_SOLVE", "null", "[]"), ""},
      {relation_request("\"LINEAR_SOLVE\"", kAllRequired + ",\"error_estimate\":0"),
       full_result("LINEAR_SOLVE", "null", "{}", estimate("0")), ""},
      {relation_request("\"LINEAR_SOLVE\"", kAllRequired + ",\"error_estimate\":null"), full_result("LINEAR_SOLVE"),
       ""},
      {relation_request("\"LINEAR_SOLVE\"", kAllRequired + ",\"error_estimate\":{\"abserr\":1.5e-7}"),
       full_result("LINEAR_SOLVE", "null", "{}", estimate("{\"abserr\":1.5e-7}")), ""},
      {relation_request("\"LINEAR_SOLVE\"", kAllRequired + ",\"error_estimate\":false"),
       full_result("LINEAR_SOLVE", "null", "{}", estimate("false")), ""},
  };
  for (const KernelCase& c : cases) expect_provider(c);
}

// Required members may be null, and are copied whatever they hold.
TEST(ProviderExecution, RequiredMembersAreCopiedAsGiven) {
  // The answer is written out in full because full_result fixes the four members that vary here. A
  // null problem counts as present, unlike an absent one, which is refused. The returned value
  // also shows what copying keeps and what it changes: members are sorted, so "a" moves before
  // "b", while -0.0 keeps its sign and its fraction.
  expect_provider({relation_request("\"LINEAR_SOLVE\"", R"("problem":null,"algorithm":"","returned_approximation":)"
                                                        R"({"b":[1,{"c":null}],"a":-0.0},"official_reference":[])"),
                   R"({"algorithm_layer":{"callback":null,"method":"","tolerances":{}},"certified_promotion":false,)"
                   R"("error_evidence":{"certified":false,"kind":"BOUND_NOT_AVAILABLE"},)"
                   R"("evidence":[{"authority":"UPSTREAM_REFERENCE_GUARANTEE","reference":[]}],)"
                   R"("exact_promotion":false,"problem_layer":{"kind":"LINEAR_SOLVE","target":null},)"
                   R"("relation_chain":[{"from":"PROBLEM","kind":"ALGORITHMICALLY_REALIZED_BY","to":"ALGORITHM"},)"
                   R"({"from":"COMPUTED_RESULT","kind":"APPROXIMATION_OF","to":"PROBLEM"}],)"
                   R"("result_layer":{"a":-0.0,"b":[1,{"c":null}]},"status":"FULL_RECONSTRUCTION","unresolved":[]})",
                   ""});
  // The same rule on the partial road: three nulls satisfy the three required members, and no
  // reference is asked for although none is given.
  expect_provider({relation_request("\"OPTIMIZATION\"",
                                    R"("problem":null,"algorithm":null,"returned_approximation":null)"),
                   R"({"algorithm":null,"certified_promotion":false,"exact_promotion":false,"problem":null,)"
                   R"("returned_approximation":null,"status":"PARTIAL_RECONSTRUCTION",)"
                   R"("unresolved":[{"code":"CALLBACK_RECONSTRUCTION_UNRESOLVED"}]})",
                   ""});
}

// Of several missing members the first in reading order is named.
TEST(ProviderExecution, MissingMembersInReadingOrder) {
  // Each piece supplies one required member, so the rows can stop at a chosen point in the order
  // problem_kind, problem, algorithm, returned_approximation, official_reference. Where a later
  // member is present and an earlier one is not, as with problem and returned value but no
  // algorithm, the earlier one must still be named. The partial road follows the same order and
  // ends before the reference.
  const std::string problem = "\"problem\":" + kProblem;
  const std::string algorithm = "\"algorithm\":" + kAlgorithm;
  const std::string returned = "\"returned_approximation\":" + kReturned;
  const KernelCase cases[] = {
      {relation_request("", kAllRequired), "", missing("problem_kind")},
      {R"("action":"NUMERICAL_RELATION")", "", missing("problem_kind")},
      {relation_request("\"LINEAR_SOLVE\"", ""), "", missing("problem")},
      {relation_request("\"LINEAR_SOLVE\"", "\"official_reference\":" + kReference), "", missing("problem")},
      {relation_request("\"LINEAR_SOLVE\"", problem), "", missing("algorithm")},
      {relation_request("\"LINEAR_SOLVE\"", problem + "," + algorithm + ",\"tolerances\":null"), "",
       missing("returned_approximation")},
      {relation_request("\"LINEAR_SOLVE\"", problem + "," + algorithm + "," + returned), "",
       missing("official_reference")},
      {relation_request("\"DEFINITE_INTEGRAL\"", "\"official_reference\":" + kReference), "", missing("problem")},
      {relation_request("\"DEFINITE_INTEGRAL\"", problem + "," + returned), "", missing("algorithm")},
      {relation_request("\"OPTIMIZATION\"", problem + "," + algorithm), "", missing("returned_approximation")},
  };
  for (const KernelCase& c : cases) expect_provider(c);
}

// "problem_kind" is read as an enumeration: its name, or an object holding
// only the name with null.
TEST(ProviderExecution, ProblemKindReadingFailures) {
  // The error text lists the accepted names in this fixed order, so adding or moving a kind
  // changes the expected text of every unknown-variant row.
  const std::string names =
      "one of `LINEAR_SOLVE`, `DEFINITE_INTEGRAL`, `OPTIMIZATION`, `INTERPOLATION`, `SIGNAL_TRANSFORM`";
  // The wording tells which step failed. A string, or the single key of an object, that is not an
  // accepted name is an unknown variant. A number, null or list is an invalid type. An object with
  // no key or with two is an invalid value. With a known name as the key, anything but null beside
  // it gives "expected unit". The last row leaves out all other members and must still report the
  // kind, not the missing problem.
  const KernelCase cases[] = {
      {relation_request("\"linear_solve\"", kAllRequired), "",
       "invalid JSON: unknown variant `linear_solve`, expected " + names},
      {relation_request("\"\"", kAllRequired), "", "invalid JSON: unknown variant ``, expected " + names},
      {relation_request("3", kAllRequired), "", "invalid JSON: invalid type: integer `3`, expected string or map"},
      {relation_request("null", kAllRequired), "", "invalid JSON: invalid type: null, expected string or map"},
      {relation_request("[\"LINEAR_SOLVE\"]", kAllRequired), "",
       "invalid JSON: invalid type: sequence, expected string or map"},
      {relation_request("{}", kAllRequired), "", "invalid JSON: invalid value: map, expected map with a single key"},
      {relation_request("{\"LINEAR_SOLVE\":null,\"OPTIMIZATION\":null}", kAllRequired), "",
       "invalid JSON: invalid value: map, expected map with a single key"},
      {relation_request("{\"SIGNAL_TRANSFORM\":1}", kAllRequired), "",
       "invalid JSON: invalid type: integer `1`, expected unit"},
      {relation_request("{\"signal_transform\":null}", kAllRequired), "",
       "invalid JSON: unknown variant `signal_transform`, expected " + names},
      // The kind is read before anything else.
      {relation_request("\"linear_solve\"", ""), "",
       "invalid JSON: unknown variant `linear_solve`, expected " + names},
  };
  for (const KernelCase& c : cases) expect_provider(c);
}

// The action is matched exactly; a missing one and any other value fail with
// fixed texts that do not repeat it.
TEST(ProviderExecution, ActionDispatch) {
  // An action of null is unknown, not missing, so only true absence gives the first text. The
  // object form that works for problem_kind is refused here, since the action is compared as a
  // plain string. The last three rows send a valid action alone: each fails on the first member
  // its own branch requires, which shows that the dispatch reached that branch.
  const KernelCase cases[] = {
      {"", "", kMissingAction},
      {R"("problem_kind":"LINEAR_SOLVE")", "", kMissingAction},
      {R"("action":7)", "", kUnknownAction},
      {R"("action":null)", "", kUnknownAction},
      {R"("action":["NUMERICAL_RELATION"])", "", kUnknownAction},
      {R"("action":{"NUMERICAL_RELATION":null})", "", kUnknownAction},
      {R"("action":"numerical_relation")", "", kUnknownAction},
      {R"("action":"NUMERICAL_RELATION ")", "", kUnknownAction},
      {R"("action":"")", "", kUnknownAction},
      {R"("action":"DASK")", "", kUnknownAction},
      {R"("action":"NUMERICAL_RELATION")", "", missing("problem_kind")},
      {R"("action":"DASK_ANALYZE")", "", missing("operation_kind")},
      {R"("action":"COMPARE_REDUCTION_TREES")", "", missing("left_tree")},
  };
  for (const KernelCase& c : cases) expect_provider(c);
  // The operation is served under its own letter only.
  EXPECT_EQ(run_kernel(kernel_request("D", "PROVIDER_EXECUTION", R"("action":"DASK_ANALYZE")").c_str()).error,
            quorlin::testing::kUnsupportedOperation);
}

// ---------------------------------------------------------------------------
// DASK_ANALYZE

std::string dask_request(const std::string& members) { return R"("action":"DASK_ANALYZE",)" + members; }

// Two members without a comma at either end. Callers add one before or after, depending on where
// they place it.
const std::string kNumpy = R"("backend":"numpy","dtype":"float64")";

// The answer with its varying parts: target, execution semantics, the
// unresolved codes (as a list text), the certificate status and the status.
std::string dask_result(const std::string& target, const std::string& execution, const std::string& unresolved,
                        const std::string& certificate) {
  // The status follows from the unresolved list alone, compared as text, so an empty list must be
  // passed as exactly "[]". It does not depend on the certificate: an elementwise map with known
  // backend and dtype is a full reconstruction whose certificate is still unresolved.
  const std::string status = unresolved == "[]" ? "FULL_RECONSTRUCTION" : "PARTIAL_RECONSTRUCTION";
  // The raw strings are joined without any separator. The blank before the closing parenthesis of
  // a piece, as after "aggregate", is therefore part of the expected text and must survive any
  // rewrapping.
  return R"({"error_certificate":{"authority":"QUORLIN_DERIVED_GUARANTEE","certified":false,)"
         R"("proof_obligations":["IEEE754_BACKEND_CONTRACT","REDUCTION_TREE_VALIDATION"],"status":")" +
         certificate +
         R"("},"evidence":[{"authority":"UPSTREAM_REFERENCE_GUARANTEE","claims":["chunk/combine/aggregate )"
         R"(structure","axis","dtype","keepdims","split_every"],"reference":"Dask Array API documentation, )"
         R"(dask.array.reduction: chunk, combine and aggregate stages with split_every"}],)"
         R"("execution_semantics":)" +
         execution + R"(,"mathematical_execution_exact_equivalence":false,"mathematical_target":)" + target +
         R"(,"status":")" + status + R"(","unresolved":)" + unresolved + "}";
}

// Builds the execution semantics of a reduction. Whether the tree is known is passed in rather
// than worked out from the counts and the fan-in, so each row states the verdict it expects.
// Backend and dtype are JSON text: a known name carries its own quotes, and an unknown one is the
// word null.
std::string reduction(const std::string& chunk_counts, const std::string& split_every, bool tree_known,
                      const std::string& backend = "\"numpy\"", const std::string& dtype = "\"float64\"") {
  return "{\"backend\":" + backend + ",\"chunk_counts\":" + chunk_counts + ",\"dtype\":" + dtype +
         R"(,"op":"ChunkedReduction","split_every":)" + split_every +
         R"(,"stages":["CHUNK","COMBINE","AGGREGATE"],"tree_known":)" + (tree_known ? "true" : "false") + "}";
}

// The axis is null both when the request leaves it out and when it gives null.
const std::string kSumTarget = R"({"axis":null,"op":"FiniteSum"})";
// Fits only requests whose backend and dtype are known. Where those are unresolved too, their
// codes come first and the whole list is written out.
const std::string kTreeUnresolved = R"([{"code":"DASK_REDUCTION_TREE_UNRESOLVED"}])";

// A reduction's tree is known only from counts of chunks (non-negative
// integers, the empty list included) and a fan-in of at least two; only a
// known tree with known backend and dtype makes a derivation available.
TEST(ProviderExecution, DaskReductionTree) {
  // Kind, backend and dtype are held fixed, so the verdict can change only through the counts and
  // the fan-in added after them.
  const std::string sum = R"("operation_kind":"SUM",)" + kNumpy;
  // A fan-in of 0 or 1 is still a readable integer, so it is repeated in the answer while the tree
  // becomes unknown; 2 is the smallest that works. The last row uses 18446744073709551615, the
  // largest unsigned 64-bit value, as count and as fan-in, and expects it back digit for digit,
  // which a detour through a double would not give.
  const KernelCase cases[] = {
      {dask_request(sum + R"(,"chunk_counts":[4,2],"split_every":4)"),
       dask_result(kSumTarget, reduction("[4,2]", "4", true), "[]", "CONDITIONAL_DERIVATION_AVAILABLE"), ""},
      {dask_request(sum + R"(,"chunk_counts":[4,2],"split_every":1)"),
       dask_result(kSumTarget, reduction("[4,2]", "1", false), kTreeUnresolved, "UNRESOLVED"), ""},
      {dask_request(sum + R"(,"chunk_counts":[4,2],"split_every":0)"),
       dask_result(kSumTarget, reduction("[4,2]", "0", false), kTreeUnresolved, "UNRESOLVED"), ""},
      {dask_request(sum + R"(,"chunk_counts":[4,2],"split_every":2)"),
       dask_result(kSumTarget, reduction("[4,2]", "2", true), "[]", "CONDITIONAL_DERIVATION_AVAILABLE"), ""},
      {dask_request(sum + R"(,"chunk_counts":[],"split_every":2)"),
       dask_result(kSumTarget, reduction("[]", "2", true), "[]", "CONDITIONAL_DERIVATION_AVAILABLE"), ""},
      {dask_request(sum + R"(,"chunk_counts":[0,18446744073709551615],"split_every":18446744073709551615)"),
       dask_result(kSumTarget, reduction("[0,18446744073709551615]", "18446744073709551615", true), "[]",
                   "CONDITIONAL_DERIVATION_AVAILABLE"),
       ""},
  };
  for (const KernelCase& c : cases) expect_provider(c);
  // Counts that are not all non-negative integers are unknown as a whole;
  // beyond 64 bits a number reads as a double.
  const std::string unknown_counts[] = {"[4,-1]", "[4,2.0]", "[4,\"2\"]", "[4,2e0]", "[4,null]",
                                        "[18446744073709551616]", "{\"0\":4}", "null", ""};
  // The empty entry stands for an absent member. One bad element spoils the list: for [4,-1] the
  // answer has null counts, not the 4 alone, while the fan-in of 4 is still reported. 2.0 and 2e0
  // are whole numbers but are read as doubles, so they do not count as integers.
  for (const std::string& counts : unknown_counts) {
    const std::string given = counts.empty() ? "" : ",\"chunk_counts\":" + counts;
    expect_provider({dask_request(sum + given + R"(,"split_every":4)"),
                     dask_result(kSumTarget, reduction("null", "4", false), kTreeUnresolved, "UNRESOLVED"), ""});
  }
  // The mirror case: the counts [4,2] stay in the answer and the fan-in becomes null. This differs
  // from 0 and 1 above, which are integers and are kept although they give no tree.
  const std::string unknown_fan_ins[] = {"4.0", "-4", "\"4\"", "null", ""};
  for (const std::string& fan_in : unknown_fan_ins) {
    const std::string given = fan_in.empty() ? "" : ",\"split_every\":" + fan_in;
    expect_provider({dask_request(sum + R"(,"chunk_counts":[4,2])" + given),
                     dask_result(kSumTarget, reduction("[4,2]", "null", false), kTreeUnresolved, "UNRESOLVED"), ""});
  }
}

// Backend and dtype are known only as strings; codes come in the order
// backend, dtype, reduction tree.
TEST(ProviderExecution, DaskBackendAndDtype) {
  // Counts of [3] with a fan-in of 8 make a known tree, so only backend and dtype can add codes.
  // The last row leaves this out to get all three codes at once.
  const std::string tree = R"(,"chunk_counts":[3],"split_every":8)";
  const std::string both_unknown =
      R"([{"code":"DASK_BACKEND_UNRESOLVED"},{"code":"DASK_DTYPE_UNRESOLVED"}])";
  // Being a string is all that matters: empty strings count as known and even leave the derivation
  // available, whereas 5, null and a list holding a name all become null. The rows with a known
  // tree but an unknown backend or dtype keep "tree_known" true and still expect an unresolved
  // certificate, so the tree alone is not enough.
  const KernelCase cases[] = {
      {dask_request(R"("operation_kind":"SUM","backend":5,"dtype":"float32")" + tree),
       dask_result(kSumTarget, reduction("[3]", "8", true, "null", "\"float32\""),
                   R"([{"code":"DASK_BACKEND_UNRESOLVED"}])", "UNRESOLVED"),
       ""},
      {dask_request(R"("operation_kind":"SUM","backend":"cupy")" + tree),
       dask_result(kSumTarget, reduction("[3]", "8", true, "\"cupy\"", "null"),
                   R"([{"code":"DASK_DTYPE_UNRESOLVED"}])", "UNRESOLVED"),
       ""},
      {dask_request(R"("operation_kind":"SUM","backend":null,"dtype":["float64"])" + tree),
       dask_result(kSumTarget, reduction("[3]", "8", true, "null", "null"), both_unknown, "UNRESOLVED"), ""},
      {dask_request(R"("operation_kind":"SUM","backend":"","dtype":"")" + tree),
       dask_result(kSumTarget, reduction("[3]", "8", true, "\"\"", "\"\""), "[]", "CONDITIONAL_DERIVATION_AVAILABLE"),
       ""},
      {dask_request(R"("operation_kind":"SUM")"),
       dask_result(kSumTarget, reduction("null", "null", false, "null", "null"),
                   R"([{"code":"DASK_BACKEND_UNRESOLVED"},{"code":"DASK_DTYPE_UNRESOLVED"},)"
                   R"({"code":"DASK_REDUCTION_TREE_UNRESOLVED"}])",
                   "UNRESOLVED"),
       ""},
  };
  for (const KernelCase& c : cases) expect_provider(c);
}

// Each kind has its target and copies only its own member; an elementwise map
// runs as a dataflow with no tree, and its certificate is never available.
TEST(ProviderExecution, DaskTargetsPerKind) {
  // Sends the members of all kinds together, so a row shows which one its kind picks: the operator
  // for ELEMENTWISE, the axis for SUM, the axes for DOT. A kind that copied a neighbour's member
  // would fail.
  const std::string all_members = R"(,"operator":"add","axis":[0,1],"axes":[[1],[0]])";
  const std::string tree = R"(,"chunk_counts":[2,2],"split_every":4)";
  // Has no counts, fan-in or stages, and the same text is expected when the request does send
  // counts and a fan-in. For the same reason an elementwise map never gets the reduction-tree
  // code, even when backend and dtype are unresolved.
  const std::string dataflow = R"({"backend":"numpy","dtype":"float64","op":"DataflowElementwise"})";
  const std::string known = reduction("[2,2]", "4", true);
  // The MEAN row that sends "axes" instead of "axis" expects a null axis: the wrong name is
  // ignored without an error.
  const KernelCase cases[] = {
      {dask_request(R"("operation_kind":"ELEMENTWISE",)" + kNumpy),
       dask_result(R"({"op":"Elementwise","operator":null})", dataflow, "[]", "UNRESOLVED"), ""},
      {dask_request(R"("operation_kind":"ELEMENTWISE",)" + kNumpy + all_members + tree),
       dask_result(R"({"op":"Elementwise","operator":"add"})", dataflow, "[]", "UNRESOLVED"), ""},
      {dask_request(R"("operation_kind":"ELEMENTWISE")"),
       dask_result(R"({"op":"Elementwise","operator":null})",
                   R"({"backend":null,"dtype":null,"op":"DataflowElementwise"})",
                   R"([{"code":"DASK_BACKEND_UNRESOLVED"},{"code":"DASK_DTYPE_UNRESOLVED"}])", "UNRESOLVED"),
       ""},
      {dask_request(R"("operation_kind":"SUM",)" + kNumpy + all_members + tree),
       dask_result(R"({"axis":[0,1],"op":"FiniteSum"})", known, "[]", "CONDITIONAL_DERIVATION_AVAILABLE"), ""},
      {dask_request(R"("operation_kind":"MEAN",)" + kNumpy + R"(,"axis":[0,1])" + tree),
       dask_result(R"({"axis":[0,1],"op":"Mean"})", known, "[]", "CONDITIONAL_DERIVATION_AVAILABLE"), ""},
      {dask_request(R"("operation_kind":"MEAN",)" + kNumpy + R"(,"axes":[0,1])" + tree),
       dask_result(R"({"axis":null,"op":"Mean"})", known, "[]", "CONDITIONAL_DERIVATION_AVAILABLE"), ""},
      {dask_request(R"("operation_kind":{"DOT":null},)" + kNumpy + all_members + tree),
       dask_result(R"({"axes":[[1],[0]],"op":"TensorContraction"})", known, "[]",
                   "CONDITIONAL_DERIVATION_AVAILABLE"),
       ""},
      {dask_request(R"("operation_kind":"DOT","backend":"numpy")" + tree),
       dask_result(R"({"axes":null,"op":"TensorContraction"})", reduction("[2,2]", "4", true, "\"numpy\"", "null"),
                   R"([{"code":"DASK_DTYPE_UNRESOLVED"}])", "UNRESOLVED"),
       ""},
      // A member given as null is copied as null.
      {dask_request(R"("operation_kind":"SUM",)" + kNumpy + R"(,"axis":null)" + tree),
       dask_result(kSumTarget, known, "[]", "CONDITIONAL_DERIVATION_AVAILABLE"), ""},
  };
  for (const KernelCase& c : cases) expect_provider(c);
}

// The kind follows the same reading rules as "problem_kind", with its own list of names. An absent
// kind is a provider refusal, but a null one is a reading failure. In {"SUM":{}} the name is
// accepted and the empty object beside it is what fails. Apart from the first row, these requests
// lack backend and dtype too, yet only the kind is reported.
TEST(ProviderExecution, DaskOperationKindReadingFailures) {
  const std::string names = "one of `ELEMENTWISE`, `SUM`, `MEAN`, `DOT`";
  const KernelCase cases[] = {
      {dask_request(kNumpy), "", missing("operation_kind")},
      {dask_request(R"("operation_kind":"dot")"), "", "invalid JSON: unknown variant `dot`, expected " + names},
      {dask_request(R"("operation_kind":"PROD")"), "", "invalid JSON: unknown variant `PROD`, expected " + names},
      {dask_request(R"("operation_kind":null)"), "", "invalid JSON: invalid type: null, expected string or map"},
      {dask_request(R"("operation_kind":1.5)"), "",
       "invalid JSON: invalid type: floating point `1.5`, expected string or map"},
      {dask_request(R"("operation_kind":{"SUM":{}})"), "", "invalid JSON: invalid type: map, expected unit"},
      {dask_request(R"("operation_kind":{})"), "",
       "invalid JSON: invalid value: map, expected map with a single key"},
  };
  for (const KernelCase& c : cases) expect_provider(c);
}

// ---------------------------------------------------------------------------
// COMPARE_REDUCTION_TREES

std::string compare_request(const std::string& left, const std::string& right) {
  // Empty text leaves a tree out, while the text null sends one that is present. Two nulls are
  // therefore compared and found equal, and a null left tree with no right one reports the right
  // as missing.
  std::string members = R"("action":"COMPARE_REDUCTION_TREES")";
  if (!left.empty()) members += ",\"left_tree\":" + left;
  if (!right.empty()) members += ",\"right_tree\":" + right;
  return members;
}

// Even identical trees leave bitwise equality unestablished: an equal order is reported as just
// that and promotes nothing to exact.
const std::string kSameOrder = R"({"bitwise_equivalent":"NOT_ESTABLISHED","exact_promotion":false,)"
                               R"("same_execution_order":true,"same_mathematical_target":true})";
// Only the order and the bitwise wording differ from the text above. The mathematical target is
// reported as the same even for pairs as unlike as true and 1.
const std::string kOtherOrder = R"({"bitwise_equivalent":"FALSE_OR_NOT_ESTABLISHED","exact_promotion":false,)"
                                R"("same_execution_order":false,"same_mathematical_target":true})";

// Trees are compared as JSON values: member order does not matter, element
// order does, and an integer never equals a double.
TEST(ProviderExecution, ReductionTreesCompareAsJsonValues) {
  const std::string tree = R"({"combine":[[0,1],[2,3]],"fan_in":2})";
  const KernelCase cases[] = {
      {compare_request(tree, tree), kSameOrder, ""},
      {compare_request(R"({"b":2,"a":[1,"x"]})", R"({"a":[1,"x"],"b":2})"), kSameOrder, ""},
      {compare_request("[1,2]", "[2,1]"), kOtherOrder, ""},
      {compare_request(R"({"fan_in":2})", R"({"fan_in":2.0})"), kOtherOrder, ""},
      {compare_request("2", "2.0"), kOtherOrder, ""},
      {compare_request("-1", "-1.0"), kOtherOrder, ""},
      {compare_request("0.0", "-0.0"), kSameOrder, ""},
      {compare_request("1.5", "15e-1"), kSameOrder, ""},
      {compare_request("-0", "0"), kOtherOrder, ""},
      {compare_request(R"({"a":1})", R"({"a":1,"b":null})"), kOtherOrder, ""},
      {compare_request(R"("\u00e9")", R"("é")"), kSameOrder, ""},
      {compare_request(R"("é")", R"("e\u0301")"), kOtherOrder, ""},
      {compare_request("true", "1"), kOtherOrder, ""},
      {compare_request("null", "null"), kSameOrder, ""},
      {compare_request("null", "{}"), kOtherOrder, ""},
      {compare_request("[]", "{}"), kOtherOrder, ""},
      {compare_request("", tree), "", missing("left_tree")},
      {compare_request(tree, ""), "", missing("right_tree")},
      {compare_request("", ""), "", missing("left_tree")},
      {compare_request("null", ""), "", missing("right_tree")},
  };
  for (const KernelCase& c : cases) expect_provider(c);
}

// ---------------------------------------------------------------------------
// Hostile input

std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Trees as deep as a request can hold, and a wide one, compare without
// trouble.
TEST(ProviderExecution, DeepAndWideReductionTrees) {
  // The request is one level, so a member holds at most 126.
  expect_provider({compare_request(nested(126), nested(126)), kSameOrder, ""});
  // The right tree is 125 levels deep against 126, so the two agree all the way down until the
  // innermost array, which is empty on one side and holds another array on the other. A comparison
  // that stopped early would call them equal.
  expect_provider({compare_request(nested(126), "[" + nested(124) + "]"), kOtherOrder, ""});
  // A tree at the depth limit must not hide the ordinary check: the missing right tree is still
  // what gets reported.
  expect_provider({compare_request(nested(126), ""), "", missing("right_tree")});
  std::string wide = "[0";
  // Gives the integers 0 to 99999 in one flat list.
  for (int i = 1; i < 100000; ++i) wide += "," + std::to_string(i);
  wide += "]";
  std::string other = wide;
  // Overwrites the closing bracket with a point and then adds "0]", so the last element turns from
  // 99999 into 99999.0. The lists differ only there, integer against double, and the comparison
  // has to run to the very end to see it.
  other.back() = '.';
  other += "0]";
  expect_provider({compare_request(wide, wide), kSameOrder, ""});
  expect_provider({compare_request(wide, other), kOtherOrder, ""});
}

// The answers place request members one to three levels deeper than the
// request held them; an answer the response could not carry within the
// depth policy is refused, and every accepted one reads back.
TEST(ProviderExecution, AnswersDeeperThanTheDepthPolicyAreRefused) {
  const std::string too_deep = refused("provider result nests deeper than 126 levels");
  // Problem and reference land at different depths of the full answer, so each is varied while the
  // other is a plain 1.
  const auto full_with = [](const std::string& problem, const std::string& reference) {
    return relation_request("\"LINEAR_SOLVE\"", "\"problem\":" + problem + ",\"algorithm\":" + kAlgorithm +
                                                    ",\"returned_approximation\":1,\"official_reference\":" +
                                                    reference);
  };
  // Sends no callback, so the optimization takes the partial road, where the problem sits directly
  // inside the answer object.
  const auto partial_with = [](const std::string& problem) {
    return relation_request("\"OPTIMIZATION\"",
                            "\"problem\":" + problem + ",\"algorithm\":1,\"returned_approximation\":1");
  };
  // Backend, dtype and tree are left out. That makes the answer partial but not refused, and the
  // axis is still copied into the target.
  const auto dask_with = [](const std::string& axis) {
    return dask_request(R"("operation_kind":"MEAN","axis":)" + axis);
  };
  struct Depth {
    std::string members;
    bool answered;
  };
  // Each pair straddles the limit of 126. In the full answer the problem lies inside two objects,
  // so 124 + 2 = 126 passes and 125 fails. The reference lies inside an object, a list and another
  // object: 123 + 3. The partial answer adds one level: 125 + 1. The MEAN axis adds two: 124 + 2.
  // The deepest input, 126 levels, still fits in a request, so what is refused there is the answer
  // and not the reading of the request.
  const Depth cases[] = {
      {full_with(nested(124), "1"), true},  {full_with(nested(125), "1"), false},
      {full_with("1", nested(123)), true},  {full_with("1", nested(124)), false},
      {partial_with(nested(125)), true},    {partial_with(nested(126)), false},
      {dask_with(nested(124)), true},       {dask_with(nested(125)), false},
  };
  for (const Depth& c : cases) {
    // Calls the kernel directly instead of expect_provider because an accepted case checks only
    // that there is no error and that the response can be parsed again, not its exact text.
    const auto outcome = run_kernel(kernel_request("C", "PROVIDER_EXECUTION", c.members).c_str());
    if (c.answered) {
      EXPECT_EQ(outcome.error, "") << c.members;
      EXPECT_NO_THROW(quorlin::json::parse(outcome.response)) << c.members;
    } else {
      // A refusal must leave no partly built response behind, besides giving the exact error.
      EXPECT_EQ(outcome.response, "") << c.members;
      EXPECT_EQ(outcome.error, too_deep) << c.members;
    }
  }
}

}  // namespace
