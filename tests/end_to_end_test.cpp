// Project verification: the end-to-end claims of a project's outputs, their
// verification matrix, proof chain and verdicts, and the project's verdict.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "end_to_end/artifact_records.h"
#include "end_to_end/claim_error_analysis.h"
#include "end_to_end/claim_predicates.h"
#include "end_to_end/claim_verdict.h"
#include "end_to_end/end_to_end_status.h"
#include "end_to_end/layers.h"
#include "end_to_end/project_coverage.h"
#include "end_to_end/proof_chain.h"
#include "exact_rational.h"
#include "json/pointer.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "record_harness.h"
#include "result_harness.h"

namespace {

using namespace quorlin;
using quorlin::testing::budget_refusal;
using quorlin::testing::expect_kernel;
using quorlin::testing::KernelCase;
using quorlin::testing::kernel_request;
using quorlin::testing::refused;
using quorlin::testing::run_kernel;
using quorlin::testing::at;

// Requests built through verify, expect_at, expect_claims and expect_kernel in these tests carry
// this pair. The debugger checks and the audit bundle test name their own kernel and operation
// instead.
constexpr char kKernel[] = "F";
constexpr char kOperation[] = "ASSEMBLE_PROJECT_VERIFICATION";

// The result of a request that must be answered, or null after a failure.
json::Value verify(const std::string& members) { return quorlin::testing::kernel_result(kKernel, kOperation, members); }

// Request members for a project of the given outputs (compact texts).
std::string project_of(const std::string& outputs, const std::string& project_members = "") {
  // The text is a request member, without the braces of the request, so callers can append further
  // members after a comma. With the outputs {} and the member "roots":[] it reads
  // "project":{"roots":[],"outputs":[{}]}. The comma before "outputs" is written only when project
  // members come first, since a leading comma would not be JSON.
  return R"("project":{)" + project_members + (project_members.empty() ? "" : ",") + R"("outputs":[)" + outputs +
         "]}";
}

// The claim of one output, with further request members.
json::Value claim_of(const std::string& output, const std::string& request_members = "",
                     const std::string& project_members = "") {
  // The request members stand beside "project" while the project members stand inside it. Observed
  // results, error specifications and error scopes belong to the first group, roots and provenance
  // to the second. A member put on the wrong side would simply not be where the operation looks
  // for it.
  json::Value result =
      verify(project_of(output, project_members) + (request_members.empty() ? "" : ",") + request_members);
  // The pointer leads into the local result, so the claim is returned as a copy. Only the claim at
  // index 0 is taken. When there is none a default value is returned, so the caller's comparisons
  // fail with their label instead of following a null pointer.
  const json::Value* claim = json::find_pointer(result, "/end_to_end_claims/0");
  return claim ? *claim : json::Value();
}

// A request and the compact texts expected at pointers into its result.
struct PointerCase {
  std::string label;
  std::string members;
  // Each pair is a JSON pointer and the compact JSON text expected there. A string therefore
  // carries its own quotes, as "\"s\"" does, and a JSON null is the text null. The text <absent>
  // stands for a pointer that leads to nothing, which is a different answer from null.
  std::vector<std::pair<std::string, std::string>> expected;
};

void expect_at(const std::vector<PointerCase>& cases) {
  for (const PointerCase& c : cases) {
    // One request is sent for each case and then read at all its pointers, so the expectations of
    // a case describe one and the same answer.
    json::Value result = verify(c.members);
    for (const auto& [pointer, text] : c.expected) EXPECT_EQ(at(result, pointer), text) << c.label << " " << pointer;
  }
}

// A claim of one output and the texts expected at pointers into the claim.
struct ClaimCase {
  std::string label;
  std::string output;
  // These pointers start at the claim, not at the result, so they read "/status" where a
  // PointerCase reads "/end_to_end_claims/0/status".
  std::vector<std::pair<std::string, std::string>> expected;
  // The two last members have defaults so that a case may stop after its expectations. A case that
  // needs only project members still has to write "" here first, because the list is filled by
  // position.
  std::string request_members = "";
  std::string project_members = "";
};

void expect_claims(const std::vector<ClaimCase>& cases) {
  for (const ClaimCase& c : cases) {
    // The output of a case is the only one of its project, so no other output's claim can
    // influence what is compared.
    json::Value claim = claim_of(c.output, c.request_members, c.project_members);
    for (const auto& [pointer, text] : c.expected) EXPECT_EQ(at(claim, pointer), text) << c.label << " " << pointer;
  }
}

// Matrix rows by layer.
enum Row { kTheory, kImplementation, kTheoryImplementation, kTransformation, kApproximation, kRange, kError,
           // The enumerators are used as array positions, so their order must stay that of the
           // matrix rows in the answer. The test of an output without members spells out all
           // thirteen rows and would show a change of that order.
           kNumericExecution, kParallel, kFfi, kSerialization, kArtifact, kLean };
std::string row(Row r, const std::string& member) {
  // The row's enumerator becomes its index: row(kError, "status") is
  // "/verification_matrix/6/status". Callers may append to the result to go deeper, as with
  // "/0/sources" after a row's obligations.
  return "/verification_matrix/" + std::to_string(static_cast<int>(r)) + "/" + member;
}

// The fully verified output: theory and formula given, Lean verified, exact
// in integers, enclosed.
const std::string kVerifiedOutput =
    R"({"output_id":"o1","lean_status":"LEAN_KERNEL_VERIFIED","status":"FULLY_VERIFIED",)"
    R"("theory":{"op":"Add","args":[{"op":"FreeVariable","name":"n"},{"op":"Constant","value":2}]},)"
    R"("formula":{"op":"Add","args":[{"op":"Constant","value":2},{"op":"FreeVariable","name":"n"}]},)"
    R"("range_status":"TOTAL_TRUE_VALUE_ENCLOSURE_VERIFIED"})";

// The verified output with extra members spliced in (a text of members).
std::string verified_with(const std::string& members) {
  // The closing brace is cut off, the members are added after a comma, and the brace is put back,
  // so the members must not be empty. A key the output already has then occurs twice. Several
  // cases replace the formula this way and rely on the later member being the one that is used.
  return kVerifiedOutput.substr(0, kVerifiedOutput.size() - 1) + "," + members + "}";
}

}  // namespace

namespace {

// The two refusals tell an absent key from an unusable value. A request without "project" gets
// this one. A request whose project is null, an array, or an object without an array of outputs
// gets the other.
const std::string kProjectRequired = refused("project required");
const std::string kOutputsRequired = refused("project outputs required");

TEST(ProjectVerification, RefusesARequestWithoutAProjectOrItsOutputs) {
  // A case holds the request members, the expected answer and the expected refusal. The answer is
  // empty here because each of these requests must be refused. The second row shows that a similar
  // key, "projects", does not count as the project.
  const KernelCase cases[] = {
      {"", "", kProjectRequired},
      {R"("projects":{"outputs":[]})", "", kProjectRequired},
      {R"("project":null)", "", kOutputsRequired},
      {R"("project":[])", "", kOutputsRequired},
      {R"("project":{})", "", kOutputsRequired},
      {R"("project":{"outputs":{}})", "", kOutputsRequired},
      {R"("project":{"outputs":null})", "", kOutputsRequired},
  };
  for (const KernelCase& c : cases) expect_kernel(kKernel, kOperation, c);
}

// A project with an empty array of outputs is answered, not refused: all counts are 0 and the
// verdict is unresolved, never verified for want of a counterexample. Project members the
// operation does not know, here zeta and alpha, are carried into the answer.
TEST(ProjectVerification, AnEmptyProjectIsUnresolvedWithItsKeysInByteOrder) {
  // The whole answer is compared as text, so the key order is part of the expectation. Sorting
  // reaches nested objects too: {"b":1,"a":2} comes back as {"a":2,"b":1}.
  expect_kernel(kKernel, kOperation,
                {R"("project":{"zeta":1,"outputs":[],"alpha":{"b":1,"a":2}})",
                 R"({"alpha":{"a":2,"b":1},"end_to_end_claims":[],"end_to_end_coverage":{"failed":0,)"
                 R"("fully_verified":0,"number_of_outputs":0,"partially_verified":0,"unresolved":0,)"
                 R"("verified_under_assumptions":0},"end_to_end_status":"END_TO_END_UNRESOLVED","outputs":[],)"
                 R"("zeta":1})",
                 ""});
}

// Three request members are keyed by output name: observed results, model error scopes and error
// specifications. An output without a name, or with a name that is no string, is looked up under
// the empty name. Only the error specifications have a fallback, under "*".
TEST(ProjectVerification, LooksUpEachOutputsInputsUnderItsName) {
  // A known bound of 2: tolerance 3 is within it, 1 is not, and a
  // specification without a tolerance (or a null one) gives null.
  const std::string bound = R"("total_bound":{"exact_value":2})";
  // Four outputs share one bound and differ only in their name: "a", none, the number 5, and "A".
  // Any difference between their claims therefore comes from the lookup. "A" finds nothing under
  // "a", since names are compared with their case.
  const std::string outputs = "{\"name\":\"a\"," + bound + "},{" + bound + "},{\"name\":5," + bound +
                              "},{\"name\":\"A\"," + bound + "}";
  const std::string s1 = R"({"absolute_tolerance":3})";
  const std::string s2 = R"({"absolute_tolerance":1})";
  // The two lambdas build pointers into the claim of output i. The claims stand in the order of
  // the outputs, so indices 0 to 3 follow the four outputs above.
  auto tolerance = [](int i) { return "/end_to_end_claims/" + std::to_string(i) + "/tolerance_status"; };
  auto member = [](int i, const char* name) { return "/end_to_end_claims/" + std::to_string(i) + "/" + name; };
  // In the first case output 0 finds tolerance 3 under "a", and 2 <= 3 holds. The others fall back
  // to "*" with tolerance 1, and 2 <= 1 does not. A key that is present with null ends the search,
  // so "a":null gives a null status although "*" would have matched. In the last case both
  // observed results read null, and only the status tells the given null from the absent
  // observation.
  expect_at({
      {"named, unnamed, numeric name, other case",
       project_of(outputs) + R"(,"observed_results":{"a":1,"":2},"model_error_scopes":{"":"s"},)" +
           R"("error_specifications":{"a":)" + s1 + R"(,"*":)" + s2 + "}",
       {{member(0, "observed_result"), "1"},
        {member(1, "observed_result"), "2"},
        {member(2, "observed_result"), "2"},
        {member(3, "observed_result"), "null"},
        {member(0, "model_error_scope"), "\"MODEL_ERROR_NOT_IN_SCOPE\""},
        {member(1, "model_error_scope"), "\"s\""},
        {member(2, "model_error_scope"), "\"s\""},
        {member(3, "model_error_scope"), "\"MODEL_ERROR_NOT_IN_SCOPE\""},
        {tolerance(0), "\"KNOWN_BOUND_WITHIN_TOLERANCE\""},
        {tolerance(1), "\"TOTAL_TOLERANCE_NOT_PROVEN\""},
        {tolerance(2), "\"TOTAL_TOLERANCE_NOT_PROVEN\""},
        {tolerance(3), "\"TOTAL_TOLERANCE_NOT_PROVEN\""}}},
      {"only the fallback",
       project_of(outputs) + R"(,"error_specifications":{"*":)" + s1 + "}",
       {{tolerance(0), "\"KNOWN_BOUND_WITHIN_TOLERANCE\""}, {tolerance(1), "\"KNOWN_BOUND_WITHIN_TOLERANCE\""}}},
      {"the empty name before the fallback",
       project_of(outputs) + R"(,"error_specifications":{"":)" + s1 + R"(,"*":)" + s2 + "}",
       {{tolerance(1), "\"KNOWN_BOUND_WITHIN_TOLERANCE\""}, {tolerance(2), "\"KNOWN_BOUND_WITHIN_TOLERANCE\""},
        {tolerance(0), "\"TOTAL_TOLERANCE_NOT_PROVEN\""}}},
      {"a given null blocks the fallback",
       project_of(outputs) + R"(,"error_specifications":{"a":null,"*":)" + s1 + "}",
       {{tolerance(0), "null"}, {tolerance(1), "\"KNOWN_BOUND_WITHIN_TOLERANCE\""}}},
      {"no fallback for observed results and scopes",
       project_of(outputs) + R"(,"observed_results":{"*":1},"model_error_scopes":{"*":1})",
       {{member(0, "observed_result"), "null"}, {member(0, "model_error_scope"), "\"MODEL_ERROR_NOT_IN_SCOPE\""}}},
      {"members of the wrong type are absent",
       project_of(outputs) + R"(,"observed_results":[1],"error_specifications":[)" + s1 + R"(],"model_error_scopes":"s")",
       {{member(1, "observed_result"), "null"}, {tolerance(1), "null"},
        {member(1, "model_error_scope"), "\"MODEL_ERROR_NOT_IN_SCOPE\""}}},
      {"a given null observation is compared",
       project_of(R"({"name":"a","true_value_enclosure":{"lower":0,"upper":1}},{"true_value_enclosure":{}})") +
           R"(,"observed_results":{"a":null})",
       {{member(0, "observed_result"), "null"},
        {member(0, "observed_result_status"), "\"OBSERVED_VALUE_COMPARISON_UNRESOLVED\""},
        {member(1, "observed_result_status"), "null"}}},
  });
}

// An output that is no object still gets a claim and is counted, but it stays as it was, here the
// number 7. In an object output the members the operation writes replace what stood there, such as
// the "old" texts, and other members are kept.
TEST(ProjectVerification, WritesTheClaimIntoObjectOutputsOnlyAndKeepsTheRest) {
  json::Value result = verify(project_of(
      R"(7,{"name":"a","keep":[1],"end_to_end_status":"old","proof_chain":"old","remaining_obligations":1})",
      R"("roots":[])"));
  EXPECT_EQ(at(result, "/outputs/0"), "7");
  EXPECT_EQ(at(result, "/end_to_end_coverage/number_of_outputs"), "2");
  EXPECT_EQ(at(result, "/end_to_end_claims/0/output_name"), "null");
  EXPECT_EQ(at(result, "/end_to_end_claims/0/status"), "\"PARTIAL_END_TO_END_VERIFICATION\"");
  EXPECT_EQ(at(result, "/end_to_end_coverage/partially_verified"), "2");
  EXPECT_EQ(at(result, "/roots"), "[]");
  const json::Value* output = json::find_pointer(result, "/outputs/1");
  // The lines below dereference this pointer, so the test must stop here when the output is not
  // there.
  ASSERT_NE(output, nullptr);
  std::vector<std::string> keys;
  for (const json::Member& m : output->as_object()) keys.push_back(m.key.str());
  // Six of these members are written by the operation; "keep" and "name" come from the request.
  // The comparison is of the full list in order, so a member written in addition would fail the
  // test.
  EXPECT_EQ(keys, (std::vector<std::string>{"artifact_enclosure", "end_to_end_claim", "end_to_end_status", "keep",
                                            "name", "proof_chain", "remaining_obligations", "total_error_bound"}));
  const json::Value& claim = *json::find_pointer(result, "/end_to_end_claims/1");
  EXPECT_EQ(*output->get("end_to_end_claim"), claim);
  EXPECT_EQ(*output->get("proof_chain"), *claim.get("proof_chain"));
  EXPECT_EQ(*output->get("end_to_end_status"), *claim.get("status"));
  // Two copies carry another name than their source: the claim's "artifact" becomes
  // "artifact_enclosure" and its "status" becomes "end_to_end_status". The other copied members
  // keep their names.
  EXPECT_EQ(*output->get("artifact_enclosure"), *claim.get("artifact"));
  EXPECT_EQ(*output->get("total_error_bound"), *claim.get("total_error_bound"));
  EXPECT_EQ(*output->get("remaining_obligations"), *claim.get("remaining_obligations"));
  EXPECT_EQ(at(*output, "/keep"), "[1]");
}

// Outputs whose claims reach each verdict (without declared ranges).
const std::string kKernelOutput = kVerifiedOutput;
// The second formula replaces the first. It stays in the integer fragment but crosses a language
// boundary whose mapping preserves the range, and that boundary takes the verdict from kernel
// verified down to enclosure verified.
const std::string kEnclosureOutput = verified_with(
    R"("formula":{"op":"FreeVariable","name":"n","language_boundary":{"representation_mapping":"RANGE_PRESERVING"}})");
// An output without members is partial, not unresolved, because its critical approximation row is
// not applicable and so counts as met while the other critical rows are open.
const std::string kPartialOutput = "{}";
// The component has no bound, so the approximation row turns from not applicable to unresolved.
// That leaves no critical row met, and the verdict drops from partial to unresolved.
const std::string kUnresolvedOutput = R"({"error_components":[{"source":"APPROXIMATION_ERROR"}]})";
const std::string kFailedOutput = R"({"range_constraint_status":"OUTPUT_RANGE_CONSTRAINT_VIOLATED"})";
// A declared range is a project member and becomes an assumption of every claim in the request.
// Adding it turns the verified verdicts of all outputs into verdicts under assumptions.
const std::string kRanges = R"("provenance":{"range_specification":{"ranges":[{"name":"n","lower":0,"upper":9}]}})";

// The five counts and the project's verdict are checked on the same answer, because both are
// derived from the claims' verdicts. Each combination is given with the smallest number of outputs
// that shows it.
TEST(ProjectVerification, CountsEveryClaimOnceAndDerivesTheProjectVerdict) {
  struct Case {
    std::string outputs;
    std::string project_members;
    std::string coverage;
    std::string status;
  };
  // The arguments follow the byte order of the keys in the answer, not the order of the verdicts'
  // strength: failed, fully verified, outputs, partial, unresolved, under assumptions. Swapping
  // two of them still compiles, so new rows need care here.
  auto counts = [](int failed, int fully, int n, int partial, int unresolved, int under) {
    return "{\"failed\":" + std::to_string(failed) + ",\"fully_verified\":" + std::to_string(fully) +
           ",\"number_of_outputs\":" + std::to_string(n) + ",\"partially_verified\":" + std::to_string(partial) +
           ",\"unresolved\":" + std::to_string(unresolved) + ",\"verified_under_assumptions\":" +
           std::to_string(under) + "}";
  };
  // A project is as strong as its weakest verified claim: two kernel claims give kernel, a kernel
  // and an enclosure claim give enclosure. One failed claim fails the project whatever stands
  // beside it. A verified claim beside an open or partial one gives partial, and claims that are
  // all unresolved give unresolved.
  const Case cases[] = {
      {kKernelOutput, "", counts(0, 1, 1, 0, 0, 0), "END_TO_END_KERNEL_VERIFIED"},
      {kKernelOutput + "," + kKernelOutput, "", counts(0, 2, 2, 0, 0, 0), "END_TO_END_KERNEL_VERIFIED"},
      {kKernelOutput + "," + kEnclosureOutput, "", counts(0, 2, 2, 0, 0, 0), "END_TO_END_ENCLOSURE_VERIFIED"},
      {kKernelOutput + "," + kKernelOutput, kRanges, counts(0, 0, 2, 0, 0, 2),
       "END_TO_END_KERNEL_VERIFIED_UNDER_ASSUMPTIONS"},
      {kKernelOutput + "," + kEnclosureOutput, kRanges, counts(0, 0, 2, 0, 0, 2),
       "END_TO_END_ENCLOSURE_VERIFIED_UNDER_ASSUMPTIONS"},
      {kUnresolvedOutput + "," + kEnclosureOutput, "", counts(0, 1, 2, 0, 1, 0), "PARTIAL_END_TO_END_VERIFICATION"},
      {kUnresolvedOutput + "," + kUnresolvedOutput, "", counts(0, 0, 2, 0, 2, 0), "END_TO_END_UNRESOLVED"},
      {kPartialOutput + "," + kKernelOutput, "", counts(0, 1, 2, 1, 0, 0), "PARTIAL_END_TO_END_VERIFICATION"},
      {kKernelOutput + "," + kFailedOutput + "," + kUnresolvedOutput, "", counts(1, 1, 3, 0, 1, 0),
       "END_TO_END_FAILED"},
  };
  for (const Case& c : cases) {
    json::Value result = verify(project_of(c.outputs, c.project_members));
    EXPECT_EQ(at(result, "/end_to_end_coverage"), c.coverage) << c.outputs;
    EXPECT_EQ(at(result, "/end_to_end_status"), "\"" + c.status + "\"") << c.outputs;
  }
}

TEST(ProjectVerification, AKernelClaimBesideOneUnderAssumptionsMakesTheProjectEnclosedUnderAssumptions) {
  // Within one request a declared range reaches every claim, so this mix is
  // counted here directly.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"END_TO_END_KERNEL_VERIFIED", "END_TO_END_KERNEL_VERIFIED_UNDER_ASSUMPTIONS"},
       "END_TO_END_ENCLOSURE_VERIFIED_UNDER_ASSUMPTIONS"},
      {{"END_TO_END_KERNEL_VERIFIED_UNDER_ASSUMPTIONS"}, "END_TO_END_KERNEL_VERIFIED_UNDER_ASSUMPTIONS"},
      {{"SOMETHING_ELSE", "END_TO_END_KERNEL_VERIFIED"}, "PARTIAL_END_TO_END_VERIFICATION"},
      {{}, "END_TO_END_UNRESOLVED"},
  };
  // The list of statuses is counted one by one and the verdict is read only afterwards. With an
  // empty list nothing is counted and the verdict is unresolved. "SOMETHING_ELSE" counts as an
  // open claim, so beside a kernel claim it gives partial.
  for (const auto& [statuses, expected] : cases) {
    end_to_end::ProjectCoverage coverage;
    for (const std::string& status : statuses) coverage.count(status);
    EXPECT_EQ(coverage.project_status(), expected) << statuses.size();
  }
}

TEST(ProjectVerification, ClaimTextsOutsideTheVerdictWordsCountByTheirUnderAssumptionsPart) {
  // A text that is no verdict word counts as verified under assumptions when
  // it holds "UNDER_ASSUMPTIONS" anywhere, else as unresolved, and never
  // equals a verdict when the project asks whether every claim has one.
  struct Case {
    std::vector<std::string> statuses;
    std::string coverage;
    std::string project;
  };
  const auto counts = [](int failed, int fully, int outputs, int partial, int unresolved, int assumptions) {
    return "{\"failed\":" + std::to_string(failed) + ",\"fully_verified\":" + std::to_string(fully) +
           ",\"number_of_outputs\":" + std::to_string(outputs) + ",\"partially_verified\":" +
           std::to_string(partial) + ",\"unresolved\":" + std::to_string(unresolved) +
           ",\"verified_under_assumptions\":" + std::to_string(assumptions) + "}";
  };
  // Matching is by exact bytes. The lower-case word does not hold the part "UNDER_ASSUMPTIONS" and
  // the word with a trailing space equals no verdict, so both are unresolved.
  // "X_UNDER_ASSUMPTIONS" counts as under assumptions but is no kernel word, so the project is
  // only enclosure verified under assumptions.
  const Case cases[] = {
      {{"X_UNDER_ASSUMPTIONS"}, counts(0, 0, 1, 0, 0, 1), "END_TO_END_ENCLOSURE_VERIFIED_UNDER_ASSUMPTIONS"},
      {{"UNDER_ASSUMPTIONS", "END_TO_END_KERNEL_VERIFIED_UNDER_ASSUMPTIONS"}, counts(0, 0, 2, 0, 0, 2),
       "END_TO_END_ENCLOSURE_VERIFIED_UNDER_ASSUMPTIONS"},
      // The part wins over the failed word it begins with.
      {{"END_TO_END_FAILED_UNDER_ASSUMPTIONS"}, counts(0, 0, 1, 0, 0, 1),
       "END_TO_END_ENCLOSURE_VERIFIED_UNDER_ASSUMPTIONS"},
      {{"end_to_end_kernel_verified_under_assumptions"}, counts(0, 0, 1, 0, 1, 0), "END_TO_END_UNRESOLVED"},
      {{"END_TO_END_KERNEL_VERIFIED "}, counts(0, 0, 1, 0, 1, 0), "END_TO_END_UNRESOLVED"},
      {{"", "END_TO_END_KERNEL_VERIFIED"}, counts(0, 1, 2, 0, 1, 0), "PARTIAL_END_TO_END_VERIFICATION"},
      {{"END_TO_END_FAILED", "END_TO_END_KERNEL_VERIFIED"}, counts(1, 1, 2, 0, 0, 0), "END_TO_END_FAILED"},
  };
  for (const Case& c : cases) {
    end_to_end::ProjectCoverage coverage;
    for (const std::string& status : c.statuses) coverage.count(status);
    // The number of outputs is passed in, while the other counts come from the counted texts.
    // Writing the record through its codec gives the same member order as an answer, so the texts
    // can be compared. The messages use front(), so each case needs at least one status.
    EXPECT_EQ(json::to_compact(json::Codec<end_to_end::EndToEndCoverage>::to_value(coverage.counts(c.statuses.size()))),
              c.coverage)
        << c.statuses.front();
    EXPECT_EQ(coverage.project_status(), c.project) << c.statuses.front();
  }
}

// These words are what the answers carry and what other operations read, so they are pinned one by
// one. Changing a word here changes the format of every stored claim that holds it.
TEST(ProjectVerification, StatusWordsReadBackAsTheirValues) {
  using quorlin::testing::expect_enum_words;
  using namespace end_to_end;
  expect_enum_words<EndToEndStatus>({
      {EndToEndStatus::KernelVerified, "END_TO_END_KERNEL_VERIFIED"},
      {EndToEndStatus::KernelVerifiedUnderAssumptions, "END_TO_END_KERNEL_VERIFIED_UNDER_ASSUMPTIONS"},
      {EndToEndStatus::EnclosureVerified, "END_TO_END_ENCLOSURE_VERIFIED"},
      {EndToEndStatus::EnclosureVerifiedUnderAssumptions, "END_TO_END_ENCLOSURE_VERIFIED_UNDER_ASSUMPTIONS"},
      {EndToEndStatus::PartialVerification, "PARTIAL_END_TO_END_VERIFICATION"},
      {EndToEndStatus::Unresolved, "END_TO_END_UNRESOLVED"},
      {EndToEndStatus::Failed, "END_TO_END_FAILED"},
  });
  // The last three words, REGISTERED, EXTRACTED and RECORDED, say that something is present, not
  // that it is proven. They do not count as met when the proof chain is judged, unlike
  // NOT_APPLICABLE, which does.
  expect_enum_words<LayerStatus>({
      {LayerStatus::KernelVerified, "KERNEL_VERIFIED"},
      {LayerStatus::KernelVerifiedUnderAssumptions, "KERNEL_VERIFIED_UNDER_ASSUMPTIONS"},
      {LayerStatus::EnclosureVerified, "ENCLOSURE_VERIFIED"},
      {LayerStatus::EnclosureVerifiedUnderAssumptions, "ENCLOSURE_VERIFIED_UNDER_ASSUMPTIONS"},
      {LayerStatus::ReferenceContractVerified, "REFERENCE_CONTRACT_VERIFIED"},
      {LayerStatus::NotApplicable, "NOT_APPLICABLE"},
      {LayerStatus::Unresolved, "UNRESOLVED"},
      {LayerStatus::Registered, "REGISTERED"},
      {LayerStatus::Extracted, "EXTRACTED"},
      {LayerStatus::Recorded, "RECORDED"},
  });
  // The layers are listed in the order in which their rows stand in the verification matrix. The
  // Row enumerators at the top of these tests follow the same order.
  expect_enum_words<Layer>({
      {Layer::Theory, "THEORY"},
      {Layer::Implementation, "IMPLEMENTATION"},
      {Layer::TheoryImplementation, "THEORY_IMPLEMENTATION"},
      {Layer::Transformation, "TRANSFORMATION"},
      {Layer::Approximation, "APPROXIMATION"},
      {Layer::Range, "RANGE"},
      {Layer::Error, "ERROR"},
      {Layer::NumericExecution, "NUMERIC_EXECUTION"},
      {Layer::Parallel, "PARALLEL"},
      {Layer::Ffi, "FFI"},
      {Layer::Serialization, "SERIALIZATION"},
      {Layer::Artifact, "ARTIFACT"},
      {Layer::Lean, "LEAN"},
  });
  // Words are unique within an enumeration only. ERROR_SOURCE_UNRESOLVED is a completeness status
  // here and an obligation kind below, and UNRESOLVED belongs to the layer, assumption and
  // obligation statuses. A word can therefore be read back only for a known type.
  expect_enum_words<ErrorCompletenessStatus>({
      {ErrorCompletenessStatus::SourceUnresolved, "ERROR_SOURCE_UNRESOLVED"},
      {ErrorCompletenessStatus::CompleteUnderAssumptions, "ERROR_MODEL_COMPLETE_UNDER_ASSUMPTIONS"},
      {ErrorCompletenessStatus::Complete, "ERROR_MODEL_COMPLETE"},
  });
  expect_enum_words<ObservedResultStatus>({
      {ObservedResultStatus::WithinCertifiedRange, "OBSERVED_VALUE_WITHIN_CERTIFIED_RANGE"},
      {ObservedResultStatus::OutsideCertifiedRange, "OBSERVED_VALUE_OUTSIDE_CERTIFIED_RANGE"},
      {ObservedResultStatus::ComparisonUnresolved, "OBSERVED_VALUE_COMPARISON_UNRESOLVED"},
  });
  expect_enum_words<ClaimAssumptionStatus>({
      {ClaimAssumptionStatus::Proven, "PROVEN"},
      {ClaimAssumptionStatus::Provided, "PROVIDED"},
      {ClaimAssumptionStatus::ReferenceContract, "REFERENCE_CONTRACT"},
      {ClaimAssumptionStatus::Unresolved, "UNRESOLVED"},
  });
  expect_enum_words<ObligationStatus>({{ObligationStatus::Resolved, "RESOLVED"},
                                       {ObligationStatus::Unresolved, "UNRESOLVED"}});
  expect_enum_words<ObligationKind>({
      {ObligationKind::SharedErrorCauseDeduplicated, "SHARED_ERROR_CAUSE_DEDUPLICATED"},
      {ObligationKind::ErrorSourceUnresolved, "ERROR_SOURCE_UNRESOLVED"},
      {ObligationKind::TotalBoundBelowComponentError, "TOTAL_BOUND_BELOW_COMPONENT_ERROR"},
      {ObligationKind::FfiRepresentationRangeUnresolved, "FFI_REPRESENTATION_RANGE_UNRESOLVED"},
      {ObligationKind::TheoryExpressionMissing, "THEORY_EXPRESSION_MISSING"},
      {ObligationKind::ImplementationExpressionMissing, "IMPLEMENTATION_EXPRESSION_MISSING"},
      {ObligationKind::SerializationError, "SERIALIZATION_ERROR"},
      {ObligationKind::SerializationValuePreservationRequired, "SERIALIZATION_VALUE_PRESERVATION_REQUIRED"},
  });
  // These words serve as the kind and the identifier of a node and also as parts of a link's rule,
  // as in compose_ValueInterval_to_TrueValueEnclosure. A changed word thus alters the nodes, the
  // links and the chain identifier derived from them.
  expect_enum_words<ProofChainNodeKind>({
      {ProofChainNodeKind::TheoryExpression, "TheoryExpression"},
      {ProofChainNodeKind::ImplementationExpression, "ImplementationExpression"},
      {ProofChainNodeKind::ApproximationErrorBound, "ApproximationErrorBound"},
      {ProofChainNodeKind::NumericErrorComponents, "NumericErrorComponents"},
      {ProofChainNodeKind::TotalErrorBound, "TotalErrorBound"},
      {ProofChainNodeKind::ValueInterval, "ValueInterval"},
      {ProofChainNodeKind::TrueValueEnclosure, "TrueValueEnclosure"},
      {ProofChainNodeKind::SerializationBoundary, "SerializationBoundary"},
      {ProofChainNodeKind::ArtifactEnclosure, "ArtifactEnclosure"},
  });
  expect_enum_words<ProofChainStatus>({{ProofChainStatus::Complete, "PROOF_CHAIN_COMPLETE"},
                                       {ProofChainStatus::Partial, "PROOF_CHAIN_PARTIAL"}});
  expect_enum_words<ArtifactStatus>({
      {ArtifactStatus::PayloadEnclosureVerified, "ARTIFACT_PAYLOAD_ENCLOSURE_VERIFIED"},
      {ArtifactStatus::PayloadEnclosureUnresolved, "ARTIFACT_PAYLOAD_ENCLOSURE_UNRESOLVED"},
  });
  expect_enum_words<MaterializationStatus>({{MaterializationStatus::Materialized, "ARTIFACT_MATERIALIZED"},
                                            {MaterializationStatus::NotMaterialized, "ARTIFACT_NOT_MATERIALIZED"}});
}

}  // namespace

namespace {

// A node's identifier is its kind, so a chain holds at most one distinguishable node of each kind
// and the links can name their ends by kind.
std::string node_text(const std::string& kind) { return R"({"kind":")" + kind + R"(","node_id":")" + kind + "\"}"; }

std::string link_text(const std::string& source, const std::string& target, const std::string& theorem,
                      const std::string& status) {
  // The theorem is inserted as it is, so callers pass either a quoted string or the bare word
  // null. The members are written in byte order, because the text is compared with compact output
  // whose keys are sorted.
  return R"({"assumptions":[],"lean_theorem":)" + theorem + R"(,"reference_contract":null,"rule":"compose_)" +
         source + "_to_" + target + R"(","source":")" + source + R"(","status":")" + status + R"(","target":")" +
         target + "\"}";
}

std::string row_text(const std::string& layer, const std::string& status, const std::string& explanation,
                     bool critical, const std::string& obligations = "[]") {
  // The explicit std::string is needed because both neighbours are character arrays, which cannot
  // be added to each other. The obligations are inserted as a JSON array text and default to the
  // empty array.
  return R"({"assumptions":[],"critical":)" + std::string(critical ? "true" : "false") +
         R"(,"evidence_ids":[],"explanation":")" + explanation + R"(","layer":")" + layer +
         R"(","obligations":)" + obligations + R"(,"status":")" + status + "\"}";
}

// The whole claim is compared, not a selection, so every default is fixed here: a member added to
// claims, a reworded explanation or a changed order of rows must be entered in this test as well.
TEST(EndToEndClaim, OfAnOutputWithoutMembersHoldsEveryDefault) {
  const std::string partial = "PARTIAL_END_TO_END_VERIFICATION";
  // Without a theory and a formula the relation names both missing sides,
  // and a missing formula leaves its rounding open.
  const std::string missing_sides =
      R"({"kind":"THEORY_EXPRESSION_MISSING","member":"theory","status":"UNRESOLVED"},)"
      R"({"kind":"IMPLEMENTATION_EXPRESSION_MISSING","member":"formula","status":"UNRESOLVED"})";
  const std::string rounding_open =
      R"({"kind":"ERROR_SOURCE_UNRESOLVED","sources":["ROUNDING_ERROR"],"status":"UNRESOLVED"})";
  // The chain has seven nodes for an output without serialization and artifact. The kinds
  // SerializationBoundary and ArtifactEnclosure exist but do not appear here.
  const std::string nodes = "[" + node_text("TheoryExpression") + "," + node_text("ImplementationExpression") + "," +
                            node_text("ApproximationErrorBound") + "," + node_text("NumericErrorComponents") + "," +
                            node_text("TotalErrorBound") + "," + node_text("ValueInterval") + "," +
                            node_text("TrueValueEnclosure") + "]";
  // Six links join the seven nodes in a line, each from one node to the next. The link into the
  // approximation bound is not applicable, as the approximation row is; the other five are
  // unresolved. Three of the six links name a theorem, and they name it even though they are
  // unresolved.
  const std::string edges =
      "[" +
      link_text("TheoryExpression", "ImplementationExpression", "\"Kestrune.EndToEnd.exact_chain_transitive\"",
                "UNRESOLVED") +
      "," + link_text("ImplementationExpression", "ApproximationErrorBound", "null", "NOT_APPLICABLE") + "," +
      link_text("ApproximationErrorBound", "NumericErrorComponents", "null", "UNRESOLVED") + "," +
      link_text("NumericErrorComponents", "TotalErrorBound",
                "\"Kestrune.EndToEnd.verified_component_bounds_imply_total_bound\"", "UNRESOLVED") +
      "," + link_text("TotalErrorBound", "ValueInterval", "null", "UNRESOLVED") + "," +
      link_text("ValueInterval", "TrueValueEnclosure", "\"Kestrune.EndToEnd.value_error_enclosure_sound\"",
                "UNRESOLVED") +
      "]";
  // Five rows are critical here: the theory and implementation relation, approximation, range,
  // error and numeric execution. The parallel and FFI rows become critical only when the output
  // has such a part. The two obligations texts sit in the relation's row and in the error's row.
  const std::string matrix =
      "[" + row_text("THEORY", "UNRESOLVED", "No theory expression is registered.", false) + "," +
      row_text("IMPLEMENTATION", "EXTRACTED", "The implementation expression was extracted from source.", false) +
      "," +
      row_text("THEORY_IMPLEMENTATION", "UNRESOLVED", "The theory/implementation relation is not kernel verified.",
               true, "[" + missing_sides + "]") +
      "," + row_text("TRANSFORMATION", "NOT_APPLICABLE", "No transformation is required.", false) + "," +
      row_text("APPROXIMATION", "NOT_APPLICABLE", "No approximation operator occurs on this route.", true) + "," +
      row_text("RANGE", "UNRESOLVED", "The total true-value enclosure is unresolved.", true) + "," +
      row_text("ERROR", "UNRESOLVED", "At least one critical error source is missing or unresolved.", true,
               "[" + rounding_open + "]") +
      "," +
      row_text("NUMERIC_EXECUTION", "UNRESOLVED", "Numeric execution type/range/rounding semantics are unresolved.",
               true) +
      "," + row_text("PARALLEL", "NOT_APPLICABLE", "No parallel execution operator occurs.", false) + "," +
      row_text("FFI", "NOT_APPLICABLE", "No FFI boundary occurs on the project route.", false) + "," +
      row_text("SERIALIZATION", "NOT_APPLICABLE", "No serialization boundary occurs.", false) + "," +
      row_text("ARTIFACT", "NOT_APPLICABLE", "No artifact is attached.", false) + "," +
      row_text("LEAN", "UNRESOLVED", "Lean kernel evidence is not available.", false) + "]";
  // The remaining obligations are those of the rows, in the order of the rows: first the two
  // missing sides of the relation, then the open rounding. Members without a source in the output
  // are written as null, an empty array or an empty object, not left out.
  const std::string claim =
      R"({"approximation_proofs":[],"artifact":[],"assumption_dependencies":[],"assumptions":[],)"
      R"("claim_id":"e2e-claim:1230d4a330f88ad8","enclosure":{"artifact_enclosures":[],"error_enclosure":null,)"
      R"("output_range_constraint_status":null,"status":")" +
      partial +
      R"(","tolerance_status":null,"true_value_enclosure":null,"value_enclosure":null},)"
      R"("error_completeness_status":"ERROR_SOURCE_UNRESOLVED","error_components":[],)"
      R"("execution_semantics":{"execution_range":null,"implementation":null},)"
      R"("explanation":"Verified subclaims are retained, but the overall audit remains incomplete.",)"
      R"("ffi_boundaries":[],"implementation_expression":null,"known_error_bound":null,)"
      R"("model_error_scope":"MODEL_ERROR_NOT_IN_SCOPE","observed_result":null,"observed_result_status":null,)"
      R"("output_id":null,"output_name":null,"output_range_constraint_status":null,)"
      R"("proof_chain":{"chain_id":"e2e-chain:5f25131d00e205fb","edges":)" +
      edges + R"(,"evidence":[],"nodes":)" + nodes +
      R"(,"status":"PROOF_CHAIN_PARTIAL"},"remaining_obligations":[)" + missing_sides + "," + rounding_open +
      R"(],"root_id":"root:unresolved",)"
      R"("serialization_boundaries":[],"status":")" +
      partial +
      R"(","theory_expression":null,"tolerance_status":null,"total_error_bound":null,"transformation_trace":{},)"
      R"("true_value_enclosure":null,"value_enclosure":null,"verification_matrix":)" +
      matrix + "}";
  EXPECT_EQ(json::to_compact(claim_of("{}")), claim);
}

// This is the counterpart of the empty output: every critical row is met, so the chain is complete
// and nothing lowers the verdict. The theory is n + 2 and the formula 2 + n, so the two sides need
// not be the same text for the relation to count.
TEST(EndToEndClaim, OfAFullyVerifiedOutputIsKernelVerifiedWithACompleteChain) {
  json::Value result = verify(project_of(kVerifiedOutput));
  const json::Value& claim = *json::find_pointer(result, "/end_to_end_claims/0");
  // Both identifiers are digests and are compared literally. They must stay the same from one run
  // to the next, so a change in what is digested or in how it is written shows up here.
  EXPECT_EQ(at(claim, "/proof_chain/chain_id"), "\"e2e-chain:bea703186206d36b\"");
  EXPECT_EQ(at(claim, "/claim_id"), "\"e2e-claim:5091a40e87732345\"");
  EXPECT_EQ(at(claim, "/status"), "\"END_TO_END_KERNEL_VERIFIED\"");
  EXPECT_EQ(at(claim, "/proof_chain/status"), "\"PROOF_CHAIN_COMPLETE\"");
  EXPECT_EQ(at(claim, "/explanation"),
            "\"Every critical layer required by this route is verified by the recorded proof chain.\"");
  // The record's identifier is "evidence:" followed by the output's identifier. It holds proof
  // authority because the output reports the Lean kernel's acceptance, although no theorem is
  // named.
  EXPECT_EQ(at(claim, "/proof_chain/evidence"),
            R"([{"assumptions":[],"evidence_id":"evidence:o1","kind":"THEORY_IMPLEMENTATION_EQUIVALENCE",)"
            R"("lean_theorem":null,"proof_authority":true,"provenance":{},"reference_contract":null,)"
            R"("source_id":"o1","status":"KERNEL_VERIFIED"}])");
  EXPECT_EQ(at(claim, row(kNumericExecution, "explanation")),
            "\"Execution is exact in the audited integer fragment.\"");
  EXPECT_EQ(at(result, "/end_to_end_status"), "\"END_TO_END_KERNEL_VERIFIED\"");
}

// The cases separate three states of a member: absent, present with null, and present with a
// value. For several members a present null is an answer of its own and must not be replaced by a
// default or by another member.
TEST(EndToEndClaim, CopiesTheOutputsMembersAndDefaults) {
  // "error_bound" is shown before "total_bound", even when it is null. An output identifier that
  // is no string, here 5, still appears as source_id but cannot be part of a text, so the evidence
  // is named "evidence:unresolved". In the last case only the exact word RESOLVED closes an
  // obligation: "resolved" remains, and so does one without a status. The shared cause c is
  // written as resolved and therefore does not remain.
  expect_claims({
      {"a given null scope stays null", "{}", {{"/model_error_scope", "null"}}, R"("model_error_scopes":{"":null})"},
      {"error_bound wins", R"({"error_bound":1,"total_bound":2})", {{"/total_error_bound", "1"}}},
      {"total_bound without error_bound", R"({"total_bound":2})", {{"/total_error_bound", "2"}}},
      {"a present null error_bound", R"({"error_bound":null,"total_bound":2})", {{"/total_error_bound", "null"}}},
      {"copied members",
       R"({"output_id":[1],"name":"n","value_interval":[0,1],"error_interval":{"e":1},"known_bound":3,)"
       R"("true_value_enclosure":{"lower":0},"execution_range":"r","implementation":{"i":1},)"
       R"("range_constraint_status":"OUTPUT_RANGE_CONSTRAINT_PROVEN","residual":{"transformation_trace":null}})",
       {{"/output_id", "[1]"},
        {"/output_name", "\"n\""},
        {"/value_enclosure", "[0,1]"},
        {"/known_error_bound", "3"},
        {"/true_value_enclosure", "{\"lower\":0}"},
        {"/execution_semantics", R"({"execution_range":"r","implementation":{"i":1}})"},
        {"/output_range_constraint_status", "\"OUTPUT_RANGE_CONSTRAINT_PROVEN\""},
        {"/transformation_trace", "null"},
        {"/enclosure/error_enclosure", "{\"e\":1}"},
        {"/enclosure/value_enclosure", "[0,1]"},
        {"/enclosure/true_value_enclosure", "{\"lower\":0}"},
        {"/enclosure/output_range_constraint_status", "\"OUTPUT_RANGE_CONSTRAINT_PROVEN\""}}},
      {"a constraint status that is no string", R"({"range_constraint_status":1})",
       {{"/output_range_constraint_status", "null"}}},
      {"Lean status without a fully verified status", R"({"lean_status":"LEAN_KERNEL_VERIFIED","output_id":5})",
       {{row(kTheoryImplementation, "status"), "\"UNRESOLVED\""},
        {row(kLean, "status"), "\"KERNEL_VERIFIED\""},
        {row(kLean, "explanation"), "\"Lean kernel accepted the generated theory relation.\""},
        {"/proof_chain/evidence/0/evidence_id", "\"evidence:unresolved\""},
        {"/proof_chain/evidence/0/source_id", "5"}}},
      {"a resolved row obligation is not remaining",
       R"({"theory":"t","formula":{"op":"FreeVariable","name":"x"},)"
       R"("range_obligations":[{"kind":"A","status":"resolved"},{"kind":"B","status":"RESOLVED"},{"kind":"C"}],)"
       R"("error_components":[{"semantic_cause_id":"c","source":"ROUNDING_ERROR","bound":{"status":"INTERVAL_BOUND"}},)"
       R"({"semantic_cause_id":"c","component_id":"k2","source":"CAST_ERROR","bound":{"status":"INTERVAL_BOUND"}}]})",
       {{row(kRange, "obligations"), R"([{"kind":"A","status":"resolved"},{"kind":"B","status":"RESOLVED"},{"kind":"C"}])"},
        {row(kError, "obligations"),
         R"([{"component_ids":["k2"],"kind":"SHARED_ERROR_CAUSE_DEDUPLICATED","status":"RESOLVED"}])"},
        {"/remaining_obligations", R"([{"kind":"A","status":"resolved"},{"kind":"C"}])"}}},
  });
}

// A root is found by comparing the output's identifier with the identifiers a root lists, and the
// first root that matches is taken. Identifiers may be any JSON value, so the cases cover numbers,
// null and objects as well as strings.
TEST(EndToEndClaim, FindsTheFirstRootListingTheOutputByJsonEquality) {
  // Some entries must be passed over without harm: rX has an object where the array of outputs
  // belongs, r0 lists entries without an output_id, and the last entry is a text. o1 is listed by
  // both r1 and r2, so it shows that the first one wins.
  const std::string roots =
      R"("roots":[{"root_id":"rX","outputs":{"output_id":"o1"}},{"root_id":"r0","outputs":[{},"x",{"id":null}]},)"
      R"({"root_id":"r1","outputs":[{"output_id":"o1"}]},{"root_id":"r2","outputs":[{"output_id":"o1"},{"output_id":1}]},)"
      R"({"outputs":[{"output_id":"o2"}]},{"root_id":{"deep":[1]},"outputs":[{"output_id":null},{"output_id":-0.0},)"
      R"({"output_id":{"a":null,"b":[1.5]}}]},"not a root"])";
  // The integer 1 matches r2 but 1.0 matches nothing, so integers and doubles differ. 0.0 matches
  // the listed -0.0. Objects match whatever the order of their keys. The output {} counts as
  // having the identifier null and matches the root that lists null, not r0, whose entries have no
  // output_id at all.
  json::Value result = verify(project_of(
      R"({"output_id":"o1"},{"output_id":"o2"},{"output_id":1.0},{"output_id":1},{},{"output_id":0.0},)"
      R"({"output_id":{"b":[1.5],"a":null}},{"output_id":"o3"})",
      roots));
  // A null here means that a root was found but has no root_id, as for o2. "root:unresolved" means
  // that no root lists the output, as for o3. The two must not be confused.
  const char* expected[] = {"\"r1\"", "null", "\"root:unresolved\"", "\"r2\"", "{\"deep\":[1]}", "{\"deep\":[1]}",
                            "{\"deep\":[1]}", "\"root:unresolved\""};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(at(result, "/end_to_end_claims/" + std::to_string(i) + "/root_id"), expected[i]) << i;
  }
  // Roots that are no array are treated like no roots at all; the request is still answered.
  EXPECT_EQ(at(claim_of(R"({"output_id":"o1"})", "", R"("roots":"r")"), "/root_id"), "\"root:unresolved\"");
}

// Three outputs share their chain because their nodes and links are equal, although their
// identifiers and names differ. The claim identifier separates "a" from "b" and is equal for the
// two outputs called "a", so it does not tell repeated outputs apart.
TEST(EndToEndClaim, ChainIdentifierFollowsNodesAndLinksAndClaimIdentifierTheOutputId) {
  json::Value result = verify(project_of(R"({"output_id":"a"},{"output_id":"b","name":"x"},{"output_id":"a"})"));
  EXPECT_EQ(at(result, "/end_to_end_claims/0/proof_chain/chain_id"),
            at(result, "/end_to_end_claims/1/proof_chain/chain_id"));
  EXPECT_NE(at(result, "/end_to_end_claims/0/claim_id"), at(result, "/end_to_end_claims/1/claim_id"));
  EXPECT_EQ(at(result, "/end_to_end_claims/0/claim_id"), at(result, "/end_to_end_claims/2/claim_id"));
  // This is the chain identifier of the output without members. The identifiers and the name given
  // here left it unchanged.
  EXPECT_EQ(at(result, "/end_to_end_claims/0/proof_chain/chain_id"), "\"e2e-chain:5f25131d00e205fb\"");
}

}  // namespace

namespace {

// Each case states only the members that decide the row in question and leaves the others at their
// defaults. An overall status is added where the row is meant to change it.
TEST(VerificationMatrix, DecidesEachRowFromTheOutput) {
  const std::string enclosed = R"("range_status":"TOTAL_TRUE_VALUE_ENCLOSURE_VERIFIED")";
  // A theory expression given as null in the residual hides the output's own theory. A
  // transformation trace is not applicable only when it is {}; null and [] count as recorded. A
  // verified enclosure with an obligation or a violated constraint holds only under assumptions,
  // and the violation also fails the claim. Assumptions are taken from arrays only, so the text
  // "h" adds nothing to ["h > 0",1]. The rounding component is no approximation and is not listed
  // among the proofs.
  expect_claims({
      {"theory given as null", R"({"residual":{"theory_expression":null},"theory":"t"})",
       {{row(kTheory, "status"), "\"UNRESOLVED\""},
        {row(kTheory, "explanation"), "\"No theory expression is registered.\""},
        {"/theory_expression", "null"}}},
      {"theory member", R"({"theory":{"op":"x"}})",
       {{row(kTheory, "status"), "\"REGISTERED\""},
        {row(kTheory, "explanation"), "\"An independent theory expression is registered.\""},
        {"/theory_expression", "{\"op\":\"x\"}"}}},
      {"transformation {}", R"({"residual":{"transformation_trace":{}}})",
       {{row(kTransformation, "status"), "\"NOT_APPLICABLE\""}, {"/transformation_trace", "{}"}}},
      {"transformation null", R"({"residual":{"transformation_trace":null}})",
       {{row(kTransformation, "status"), "\"RECORDED\""},
        {row(kTransformation, "explanation"), "\"The implementation uses an explicit transformation trace.\""}}},
      {"transformation []", R"({"residual":{"transformation_trace":[]}})",
       {{row(kTransformation, "status"), "\"RECORDED\""}, {"/transformation_trace", "[]"}}},
      {"range with one obligation", "{" + enclosed + R"(,"range_obligations":[{"kind":"RANGE_UNRESOLVED"}]})",
       {{row(kRange, "status"), "\"ENCLOSURE_VERIFIED_UNDER_ASSUMPTIONS\""},
        {row(kRange, "explanation"), "\"The value/error enclosure is total.\""},
        {row(kRange, "obligations"), R"([{"kind":"RANGE_UNRESOLVED"}])"},
        {row(kNumericExecution, "obligations"), "[]"}}},
      {"violated constraint", "{" + enclosed + R"(,"range_constraint_status":"OUTPUT_RANGE_CONSTRAINT_VIOLATED"})",
       {{row(kRange, "status"), "\"ENCLOSURE_VERIFIED_UNDER_ASSUMPTIONS\""},
        {"/status", "\"END_TO_END_FAILED\""},
        {"/explanation", "\"An observed value or required output constraint contradicts the certified enclosure.\""}}},
      {"enclosed range off the integer route", "{" + enclosed + "}",
       {{row(kRange, "status"), "\"ENCLOSURE_VERIFIED\""}}},
      {"enclosed range on the integer route", kVerifiedOutput, {{row(kRange, "status"), "\"KERNEL_VERIFIED\""}}},
      {"a reciprocal leaves the integer route",
       verified_with(R"("formula":{"op":"Power","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":-1}]})"),
       {{row(kNumericExecution, "status"), "\"UNRESOLVED\""},
        {row(kNumericExecution, "explanation"), "\"Numeric execution type/range/rounding semantics are unresolved.\""},
        {row(kRange, "status"), "\"ENCLOSURE_VERIFIED\""},
        {"/status", "\"PARTIAL_END_TO_END_VERIFICATION\""}}},
      {"a square stays on it",
       verified_with(R"("formula":{"op":"Power","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":2}]})"),
       {{row(kNumericExecution, "status"), "\"KERNEL_VERIFIED\""}, {"/status", "\"END_TO_END_KERNEL_VERIFIED\""}}},
      {"approximation verified with assumptions",
       R"({"error_components":[{"source":"DISCRETIZATION_ERROR","bound":{"status":"INTERVAL_BOUND"},"assumptions":["h > 0",1]},)"
       R"({"source":"APPROXIMATION_ERROR","bound":{"status":"EXACT_ZERO_BOUND"},"assumptions":"h"},{"source":"ROUNDING_ERROR"}]})",
       {{row(kApproximation, "status"), "\"KERNEL_VERIFIED_UNDER_ASSUMPTIONS\""},
        {row(kApproximation, "assumptions"), "[\"h > 0\",1]"},
        {row(kApproximation, "explanation"), "\"Approximation proof obligations and bounds are composed.\""},
        {"/approximation_proofs/1/source", "\"APPROXIMATION_ERROR\""},
        {"/approximation_proofs/2", "<absent>"}}},
      {"approximation verified without assumptions",
       R"({"error_components":[{"source":"APPROXIMATION_ERROR","bound":{"status":"EXACT_ZERO_BOUND"}}]})",
       {{row(kApproximation, "status"), "\"KERNEL_VERIFIED\""}, {row(kApproximation, "assumptions"), "[]"}}},
      {"approximation unverified", R"({"error_components":[{"source":"APPROXIMATION_ERROR"}]})",
       {{row(kApproximation, "status"), "\"UNRESOLVED\""}}},
  });
}

// The parallel row is critical as soon as parallel semantics are present, even as an empty object.
// Recording them without a proof status therefore lowers a verified output to partial.
TEST(VerificationMatrix, ParallelSemanticsCountOnlyWithAProofStatus) {
  // A proof status that is a string becomes the row's status as it stands, also when it is no
  // layer word, as PARALLEL_SEMANTICS_UNRESOLVED is. Such a word does not count as met. A status
  // that is no string is treated as absent.
  expect_claims({
      {"no parallel semantics", kVerifiedOutput,
       {{row(kParallel, "status"), "\"NOT_APPLICABLE\""},
        {row(kParallel, "critical"), "false"},
        {row(kParallel, "explanation"), "\"No parallel execution operator occurs.\""},
        {"/status", "\"END_TO_END_KERNEL_VERIFIED\""}}},
      {"recorded without a proof status", verified_with(R"("implementation":{"parallel_semantics":{}})"),
       {{row(kParallel, "status"), "\"UNRESOLVED\""},
        {row(kParallel, "critical"), "true"},
        {row(kParallel, "explanation"), "\"Parallel execution semantics are recorded.\""},
        {"/status", "\"PARTIAL_END_TO_END_VERIFICATION\""},
        {"/proof_chain/status", "\"PROOF_CHAIN_PARTIAL\""}}},
      {"a proof status that is no string", verified_with(R"("implementation":{"parallel_semantics":{"proof_status":1}})"),
       {{row(kParallel, "status"), "\"UNRESOLVED\""}}},
      {"an unresolved proof status",
       verified_with(R"("implementation":{"parallel_semantics":{"proof_status":"PARALLEL_SEMANTICS_UNRESOLVED"}})"),
       {{row(kParallel, "status"), "\"PARALLEL_SEMANTICS_UNRESOLVED\""},
        {"/status", "\"PARTIAL_END_TO_END_VERIFICATION\""},
        {"/explanation", "\"Verified subclaims are retained, but the overall audit remains incomplete.\""}}},
      {"a verified proof status",
       verified_with(R"("implementation":{"parallel_semantics":{"proof_status":"KERNEL_VERIFIED"}})"),
       {{row(kParallel, "status"), "\"KERNEL_VERIFIED\""}, {"/status", "\"END_TO_END_KERNEL_VERIFIED\""}}},
  });
}

// Boundaries are collected from the formula's tree, a node before its arguments, so b1 of the call
// comes before b2 of its argument. The order matters because the boundaries and their obligations
// are compared as arrays.
TEST(VerificationMatrix, FfiBoundariesAreListedInWalkOrderAndOpenWithoutAPreservingMapping) {
  // A mapping must match by case, so "range_preserving" leaves b2 open. An open boundary has two
  // effects: an obligation in its own row and the source FFI_CONVERSION_ERROR in the error row. A
  // boundary without an identifier keeps its obligation, with null in place of the identifier. A
  // preserving mapping counts by reference contract, which is weaker than kernel verified.
  expect_claims({
      {"b1 before b2, a string boundary skipped",
       R"({"formula":{"op":"FunctionCall","language_boundary":{"boundary_id":"b1"},)"
       R"("args":[{"op":"FreeVariable","language_boundary":{"boundary_id":"b2","representation_mapping":"range_preserving"}},)"
       R"({"op":"FreeVariable","language_boundary":"b3"}]}})",
       {{"/ffi_boundaries", R"([{"boundary_id":"b1"},{"boundary_id":"b2","representation_mapping":"range_preserving"}])"},
        {row(kFfi, "status"), "\"UNRESOLVED\""},
        {row(kFfi, "critical"), "true"},
        {row(kFfi, "explanation"), "\"At least one FFI representation mapping is unresolved.\""},
        {row(kFfi, "obligations"),
         R"([{"boundary_id":"b1","kind":"FFI_REPRESENTATION_RANGE_UNRESOLVED","status":"UNRESOLVED"},)"
         R"({"boundary_id":"b2","kind":"FFI_REPRESENTATION_RANGE_UNRESOLVED","status":"UNRESOLVED"}])"},
        {"/error_completeness_status", "\"ERROR_SOURCE_UNRESOLVED\""},
        {row(kError, "obligations") + "/0/sources", "[\"FFI_CONVERSION_ERROR\",\"ROUNDING_ERROR\"]"}}},
      {"a boundary without an identifier", R"({"formula":{"language_boundary":{"representation_mapping":7}}})",
       {{row(kFfi, "obligations"),
         R"([{"boundary_id":null,"kind":"FFI_REPRESENTATION_RANGE_UNRESOLVED","status":"UNRESOLVED"}])"}}},
      {"a preserving boundary", R"({"formula":{"language_boundary":{"representation_mapping":"EXACT_WIDENING"}}})",
       {{row(kFfi, "status"), "\"REFERENCE_CONTRACT_VERIFIED\""},
        {row(kFfi, "critical"), "true"},
        {row(kFfi, "explanation"), "\"Every FFI representation mapping is range preserving.\""},
        {row(kFfi, "obligations"), "[]"}}},
  });
}

// The first case reads the links of a verified output whose error rests on an assumption, and the
// others read how evidence records are filled in when their members are absent, null or of another
// type.
TEST(ProofChain, LinksCiteTheirTheoremsAndEvidenceTakesItsDefaults) {
  // The assumption "A" is attached to a component with a kernel verified bound. It turns the error
  // row and its link into ones under assumptions, and the verdict into an enclosure under
  // assumptions.
  const std::string components =
      R"("error_components":[{"source":"ROUNDING_ERROR","bound":{"status":"KERNEL_VERIFIED_BOUND"},"assumptions":["A"]}])";
  // The link's own list of assumptions stays empty; only its status tells that there are some. An
  // absent kind becomes INTERVAL and an absent status UNRESOLVED, while a given null is kept in
  // both. Only the boolean true gives proof authority, so the number 1 does not. The original
  // record is kept as provenance even when it is no object, like 7.
  expect_claims({
      {"the error link under assumptions", verified_with(components),
       {{"/proof_chain/edges/3",
         link_text("NumericErrorComponents", "TotalErrorBound",
                   "\"Kestrune.EndToEnd.verified_component_bounds_imply_total_bound\"",
                   "KERNEL_VERIFIED_UNDER_ASSUMPTIONS")},
        {row(kError, "status"), "\"KERNEL_VERIFIED_UNDER_ASSUMPTIONS\""},
        {row(kError, "explanation"), "\"Every critical error source is represented and bounded.\""},
        {"/proof_chain/edges/4/lean_theorem", "null"},
        {"/proof_chain/edges/5/lean_theorem", "\"Kestrune.EndToEnd.value_error_enclosure_sound\""},
        {"/proof_chain/edges/5/status", "\"KERNEL_VERIFIED\""},
        {"/proof_chain/edges/6", "<absent>"},
        {"/status", "\"END_TO_END_ENCLOSURE_VERIFIED_UNDER_ASSUMPTIONS\""},
        {"/explanation", "\"Every critical layer is enclosed, subject to the explicitly listed assumptions.\""}}},
      {"evidence records",
       R"({"interval_propagation":{"evidence":[{"status":"INTERVAL_VERIFIED"},)"
       R"({"proof_authority":1,"evidence_id":null,"kind":null,"assumptions":"a","theorem_reference":"T"},)"
       R"(7,{"proof_authority":true,"status":null}]}})",
       {{"/proof_chain/evidence/0",
         R"({"assumptions":[],"evidence_id":null,"kind":"INTERVAL","lean_theorem":null,"proof_authority":false,)"
         R"("provenance":{"status":"INTERVAL_VERIFIED"},"reference_contract":null,"source_id":null,)"
         R"("status":"INTERVAL_VERIFIED"})"},
        {"/proof_chain/evidence/1",
         R"({"assumptions":"a","evidence_id":null,"kind":null,"lean_theorem":"T","proof_authority":false,)"
         R"("provenance":{"assumptions":"a","evidence_id":null,"kind":null,"proof_authority":1,)"
         R"("theorem_reference":"T"},"reference_contract":null,"source_id":null,"status":"UNRESOLVED"})"},
        {"/proof_chain/evidence/2",
         R"({"assumptions":[],"evidence_id":null,"kind":"INTERVAL","lean_theorem":null,"proof_authority":false,)"
         R"("provenance":7,"reference_contract":null,"source_id":null,"status":"UNRESOLVED"})"},
        {"/proof_chain/evidence/3/proof_authority", "true"},
        {"/proof_chain/evidence/3/status", "null"}}},
      {"evidence that is no array", R"({"interval_propagation":{"evidence":{"status":"x"}}})",
       {{"/proof_chain/evidence", "[]"}}},
  });
}

// This predicate decides whether execution is exact and hence whether rounding stays an open error
// source. Accepting an expression that can leave the integers would drop the rounding from a
// claim, so the borderline cases are listed on both sides.
TEST(ClaimPredicates, IntegerExactKeepsToTheIntegerFragment) {
  // 2 is accepted and 2.0 is not, and 1e3 is refused although its value is whole: the written type
  // decides, not the value. An operator with no arguments in its array is accepted, one without
  // the array is not. The indices of an IndexedValue are not looked at. A power needs exactly two
  // arguments, the second holding a non-negative integer under "value", with or without an "op".
  const std::pair<const char*, bool> cases[] = {
      {R"({"op":"Add","args":[{"op":"Constant","value":2},{"op":"FreeVariable","name":"n"}]})", true},
      {R"({"op":"Add","args":[{"op":"Constant","value":2.0},{"op":"FreeVariable","name":"n"}]})", false},
      {R"({"op":"Add","args":[]})", true},
      {R"({"op":"Add"})", false},
      {R"({"op":"Negate","args":[{"op":"IndexedValue","indices":[1.5]}]})", true},
      {R"({"op":"Power","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":3}]})", true},
      {R"({"op":"Power","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":0}]})", true},
      {R"({"op":"Power","args":[{"op":"FreeVariable","name":"x"},{"value":3}]})", true},
      // A negative exponent is a reciprocal.
      {R"({"op":"Power","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":-1}]})", false},
      {R"({"op":"Power","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":2},{"value":1}]})", false},
      {R"({"op":"Power","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"k"}]})", false},
      {"7", true},
      {"-7", true},
      {"7.5", false},
      {"1e3", false},
      {R"({"op":"Divide","args":[1,2]})", false},
      {R"({"op":"FunctionCall","args":[]})", false},
      {"null", false},
      {"[1]", false},
      {R"({"value":1})", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(end_to_end::integer_exact(json::parse(text)), expected) << text;
}

// The walk looks for a double under the key "value" of an object or for a function call, at any
// depth. It is not the opposite of the integer test: a bare 0.5 fails both.
TEST(ClaimPredicates, FloatsCountOnlyAsAnObjectsValue) {
  // The key decides: 0.5 under "lower" or directly in an array is not counted, while
  // [{"value":0.5}] is, because the walk enters arrays and finds the object. A call counts without
  // any number in it.
  const std::pair<const char*, bool> cases[] = {
      {R"({"op":"Multiply","args":[{"op":"Constant","value":0.5},{"op":"FreeVariable","name":"x"}]})", true},
      {R"({"op":"Constant","value":1})", false},
      {R"({"op":"FunctionCall","name":"exp","args":[]})", true},
      {"0.5", false},
      {R"([{"value":0.5}])", true},
      {R"({"lower":0.5,"args":[0.5]})", false},
      {R"({"a":{"b":[{"op":"FunctionCall"}]}})", true},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(end_to_end::walk_has_float_or_call(json::parse(text)), expected) << text;
  }
}

// Two helpers are checked directly, because requests rarely produce malformed layers, sources or
// obligations. One expands assumptions into dependencies, the other gathers what is still open.
TEST(ClaimPredicates, DependenciesRunOverLayersThenSourcesAndOnlyResolvedObligationsDrop) {
  // The array is copied out because the parsed value is a temporary that ends with this statement.
  json::Array assumptions = json::parse(
      R"([{"assumption":"x","layers":["ERROR","RANGE"],"sources":["c1","c2"]},{"layers":[],"sources":["c3"]},)"
      R"({"layers":["L"],"sources":"c4"},{"layers":["L"],"sources":[null]}])").as_array();
  // Every layer is paired with every source, the layers in the outer loop: two layers and two
  // sources give four records. An empty array of layers gives none, and neither do sources that
  // are no array. A null source gives a record, and an assumption without its text is written as
  // null.
  EXPECT_EQ(json::to_compact(end_to_end::assumption_dependencies(assumptions, json::parse(R"({"output_id":"o"})"))),
            R"([{"assumption":"x","claim_dependency":"o","layer":"ERROR","source":"c1"},)"
            R"({"assumption":"x","claim_dependency":"o","layer":"ERROR","source":"c2"},)"
            R"({"assumption":"x","claim_dependency":"o","layer":"RANGE","source":"c1"},)"
            R"({"assumption":"x","claim_dependency":"o","layer":"RANGE","source":"c2"},)"
            R"({"assumption":null,"claim_dependency":"o","layer":"L","source":null}])");
  json::Array rows = json::parse(
      R"([{"obligations":[{"status":"RESOLVED"},{"status":"resolved"},1,{}]},{"obligations":"x"},{},)"
      R"({"obligations":[{"status":["RESOLVED"]}]}])").as_array();
  // Only an object whose status is the string RESOLVED is dropped. The number 1, the empty object,
  // the lower-case word and the array ["RESOLVED"] are all kept, so an entry that cannot be read
  // counts as open. Rows without an array of obligations add nothing.
  EXPECT_EQ(json::to_compact(end_to_end::remaining_obligations(rows)),
            R"([{"status":"resolved"},1,{},{"status":["RESOLVED"]}])");
}

}  // namespace

namespace {

// This points at the first obligation of the error row. When a shared cause was also found, its
// obligation comes first and the unresolved sources stand at index 1 instead, so those cases spell
// out their pointer.
const std::string kErrorSources = row(kError, "obligations") + "/0/sources";

TEST(ClaimErrorAnalysis, ComponentIdentifierDigestsTheSortedComponent) {
  // Without any identifier of its own a component is named by a digest of its content. The literal
  // value fixes the digest, so that claims written earlier keep naming the same component.
  EXPECT_EQ(end_to_end::component_id(json::parse(R"({"source":"ROUNDING_ERROR"})")), "component:09603dadec772433");
  // Two components that differ only in the order their members came in
  // share one identifier, so the second is a duplicate of the first.
  json::Value claim = claim_of(
      R"({"formula":{"op":"FreeVariable","name":"x"},"error_components":[{"source":"ROUNDING_ERROR","bound":{"status":"NONE"}},)"
      R"({"bound":{"status":"NONE"},"source":"ROUNDING_ERROR"}]})");
  // The bounds are not verified, so the row holds two obligations: one for the duplicate and one
  // for the unresolved source. Both must name the same digest. The first 12 characters are
  // compared to make sure that a digest was used and not some other fallback.
  const std::string duplicate = at(claim, row(kError, "obligations") + "/0/component_ids");
  EXPECT_EQ(duplicate.substr(0, 12), "[\"component:") << duplicate;
  EXPECT_EQ(at(claim, row(kError, "obligations") + "/1/sources"), duplicate);
  // An empty string is a given identifier and ends the search. Identifiers that are no strings are
  // passed over, so the numbers 1 and 2 in the next line lead on to the origin "o". Only when none
  // is left is the digest used.
  EXPECT_EQ(end_to_end::component_id(json::parse(R"({"component_id":"","semantic_cause_id":"s"})")), "");
  EXPECT_EQ(end_to_end::component_id(json::parse(R"({"component_id":1,"semantic_cause_id":2,"origin_id":"o"})")), "o");
}

// Components with the same cause are judged together, and the sources still open are listed once
// each. The row's status and the completeness word answer different questions, so several cases
// compare both.
TEST(ClaimErrorAnalysis, JudgesEachCauseOnceAndListsTheUnresolvedSourcesByBytes) {
  // The text lacks the braces of the component, so a case can place further members after it, such
  // as a proof status that overrides this verified bound.
  const std::string verified = R"("bound":{"status":"KERNEL_VERIFIED_BOUND"})";
  // A formula in the integer fragment rounds nothing, so only the components
  // decide the error sources.
  const std::string exact = R"({"formula":{"op":"FreeVariable","name":"x"},)";
  // The cause 1 is no string, so the first component is keyed by its identifier k1, which is also
  // the second one's cause; k2 is thus the duplicate. The third names the same origin as the first
  // but is not merged with it. That case is complete yet its row is unresolved, as it has no
  // verified range, unlike the verified component above it. In byte order capitals come first:
  // "Beta", "ROUNDING_ERROR", "alpha", "zeta".
  expect_claims({
      {"a denying proof status",
       exact + R"("error_components":[{"component_id":"k","source":"ROUNDING_ERROR",)" + verified +
           R"(,"proof_status":"REFERENCE_THEOREM_ONLY"}]})",
       {{kErrorSources, "[\"k\"]"}, {row(kError, "status"), "\"UNRESOLVED\""}}},
      {"a verified component", exact + R"("range_status":"TOTAL_TRUE_VALUE_ENCLOSURE_VERIFIED","error_components":[{"source":"ROUNDING_ERROR",)" +
           verified + "}]}",
       {{row(kError, "status"), "\"KERNEL_VERIFIED\""}, {"/error_completeness_status", "\"ERROR_MODEL_COMPLETE\""}}},
      {"an unknown source", exact + R"("error_components":[{"component_id":"u","source":"UNKNOWN_ERROR_SOURCE",)" + verified + "}]}",
       {{kErrorSources, "[\"u\"]"}, {"/error_completeness_status", "\"ERROR_SOURCE_UNRESOLVED\""}}},
      {"a numeric cause keys by the component identifier",
       exact + R"("error_components":[{"semantic_cause_id":1,"component_id":"k1","origin_id":"o","source":"CAST_ERROR",)" +
           verified + R"(},{"semantic_cause_id":"k1","component_id":"k2","source":"NOT_JUDGED",)" + verified + "}," +
           R"({"origin_id":"o","component_id":"k3","source":"CAST_ERROR",)" + verified + "}]}",
       {{row(kError, "obligations"),
         R"([{"component_ids":["k2"],"kind":"SHARED_ERROR_CAUSE_DEDUPLICATED","status":"RESOLVED"}])"},
        {row(kError, "status"), "\"UNRESOLVED\""},
        {"/error_completeness_status", "\"ERROR_MODEL_COMPLETE\""}}},
      {"sources by bytes without repeats",
       R"({"formula":{"op":"Constant","value":0.5},"error_components":[{"component_id":"zeta"},{"component_id":"alpha"},)"
       R"({"component_id":"alpha","semantic_cause_id":"other"},{"component_id":"Beta"}]})",
       {{kErrorSources, R"(["Beta","ROUNDING_ERROR","alpha","zeta"])"}}},
      {"an unverified duplicate leaves its cause unresolved and its assumption open",
       verified_with(R"("error_components":[{"semantic_cause_id":"c","source":"ROUNDING_ERROR",)" + verified +
                     R"(},{"semantic_cause_id":"c","component_id":"k2","assumptions":["h > 0"]}])"),
       {{row(kError, "status"), "\"UNRESOLVED\""},
        {"/error_completeness_status", "\"ERROR_SOURCE_UNRESOLVED\""},
        {row(kError, "obligations") + "/1/sources", "[\"c\"]"},
        {"/assumptions", R"([{"assumption":"h > 0","layers":["ERROR"],"sources":["k2"],"status":"UNRESOLVED"}])"},
        {"/assumption_dependencies",
         R"([{"assumption":"h > 0","claim_dependency":"o1","layer":"ERROR","source":"k2"}])"},
        {"/status", "\"PARTIAL_END_TO_END_VERIFICATION\""},
        {"/proof_chain/status", "\"PROOF_CHAIN_PARTIAL\""},
        {"/explanation", "\"Verified subclaims are retained, but the overall audit remains incomplete.\""}}},
  });
}

// A formula in the integer fragment counts as exact only while no numeric type is declared for its
// execution. Once one is, a finite range and an enclosed rounding component are what verify the
// row.
TEST(ClaimErrorAnalysis, DeclaredNumericTypesLeaveTheIntegerRoute) {
  const std::string finite = R"("execution_range":{"status":"EXECUTION_RANGE_FINITE"})";
  const std::string rounding = R"("error_components":[{"source":"ROUNDING_ERROR","bound":{"status":"INTERVAL_BOUND"}}])";
  // Even "int64" leaves the exact route, and "cpp_types" does so while null, because its presence
  // decides. When both records are given only "numeric_execution" is consulted, so {"x":1} hides
  // the dtype in the other one. Of the range obligations only OVERFLOW_POSSIBLE is taken into the
  // numeric row; RANGE_UNRESOLVED and an entry without a kind do not block it.
  expect_claims({
      {"a declared dtype", verified_with(R"("implementation":{"numeric_execution":{"dtype":"int64"}})"),
       {{row(kNumericExecution, "status"), "\"UNRESOLVED\""},
        {row(kRange, "status"), "\"ENCLOSURE_VERIFIED\""},
        {kErrorSources, "[\"ROUNDING_ERROR\"]"}}},
      {"declared types with enclosed rounding",
       verified_with(R"("implementation":{"numeric_type_semantics":{"cpp_types":null}},)" + finite + "," + rounding),
       {{row(kNumericExecution, "status"), "\"ENCLOSURE_VERIFIED\""},
        {row(kNumericExecution, "explanation"), "\"Finite execution bounds and rounding components are enclosed.\""},
        {row(kError, "status"), "\"KERNEL_VERIFIED\""}}},
      {"an execution record without types hides the type semantics",
       verified_with(R"("implementation":{"numeric_execution":{"x":1},"numeric_type_semantics":{"dtype":"f"}})"),
       {{row(kNumericExecution, "status"), "\"KERNEL_VERIFIED\""}}},
      {"a numeric obligation blocks the enclosure",
       "{" + finite + R"(,"range_obligations":[{"kind":"OVERFLOW_POSSIBLE"},{"kind":"RANGE_UNRESOLVED"},{}]})",
       {{row(kNumericExecution, "status"), "\"UNRESOLVED\""},
        {row(kNumericExecution, "obligations"), R"([{"kind":"OVERFLOW_POSSIBLE"}])"}}},
      {"other range obligations do not",
       R"({"formula":{"op":"FreeVariable","name":"x"},)" + finite + R"(,"range_obligations":[{"kind":"RANGE_UNRESOLVED"},{}]})",
       {{row(kNumericExecution, "status"), "\"ENCLOSURE_VERIFIED\""}}},
  });
}

// An observation outside the enclosure fails the claim, whatever else is verified. A comparison
// that cannot be made only leaves a word in the claim and does not fail it.
TEST(ClaimVerdict, ComparesTheObservedResultWithTheEnclosure) {
  const std::string enclosure = R"({"true_value_enclosure":{"lower":0,"upper":1}})";
  // The observation is stored under the empty name, because the outputs of these cases have no
  // name.
  auto observed = [](const std::string& value) { return R"("observed_results":{"":)" + value + "}"; };
  const std::string within = "\"OBSERVED_VALUE_WITHIN_CERTIFIED_RANGE\"";
  const std::string outside = "\"OBSERVED_VALUE_OUTSIDE_CERTIFIED_RANGE\"";
  const std::string unresolved = "\"OBSERVED_VALUE_COMPARISON_UNRESOLVED\"";
  const std::string failed = "\"END_TO_END_FAILED\"";
  const std::string partial = "\"PARTIAL_END_TO_END_VERIFICATION\"";
  // Both ends belong to the enclosure: 1 and 0.0 are within [0, 1], and 1.0000001 is outside. In
  // the reversed enclosure from 2 to 1 nothing can be within, so 1.5 is outside. With an end that
  // is null or absent the comparison is unresolved. Without an enclosure a number is unresolved
  // too, while a string gives null.
  expect_claims({
      {"at the upper bound", enclosure, {{"/observed_result_status", within}, {"/status", partial}}, observed("1")},
      {"at the lower bound", enclosure, {{"/observed_result_status", within}}, observed("0.0")},
      {"above it", enclosure, {{"/observed_result_status", outside}, {"/status", failed}}, observed("1.0000001")},
      {"above it on a verified route", verified_with(R"("true_value_enclosure":{"lower":0,"upper":1})"),
       {{"/status", failed},
        {"/explanation", "\"An observed value or required output constraint contradicts the certified enclosure.\""}},
       observed("-1")},
      {"a string", enclosure, {{"/observed_result_status", unresolved}, {"/status", partial}}, observed("\"1\"")},
      {"a string without an enclosure", "{}", {{"/observed_result_status", "null"}}, observed("\"1\"")},
      {"a number without an enclosure", "{}", {{"/observed_result_status", unresolved}}, observed("1")},
      {"a reversed enclosure", R"({"true_value_enclosure":{"lower":2,"upper":1}})",
       {{"/observed_result_status", outside}}, observed("1.5")},
      {"a null lower bound", R"({"true_value_enclosure":{"lower":null,"upper":1}})",
       {{"/observed_result_status", unresolved}}, observed("0")},
      {"no upper bound", R"({"true_value_enclosure":{"lower":0}})", {{"/observed_result_status", unresolved}},
       observed("0")},
      {"no observation", enclosure, {{"/observed_result_status", "null"}}},
  });
}

// An assumption's text is its key, so records from different places meet when their texts are
// equal. The later record then replaces the earlier one completely; layers and sources are not
// joined.
TEST(ClaimVerdict, AssumptionRecordsAreKeyedByTextAndReplacedWhole) {
  // The first two ranges give the same text, "x in [0, 1]", since "other" is not part of it. A
  // range without a name is written with "?", absent ends as null, and the entry 3 is no object
  // and becomes "? in [null, null]".
  const std::string ranges =
      R"("provenance":{"range_specification":{"ranges":[{"name":"x","lower":0,"upper":1},)"
      R"({"name":"x","lower":0,"upper":1,"other":1},{"lower":"a","upper":null},{"name":"y","lower":-0.5},3]}})";
  // The component assumes the same "x in [0, 1]" as the declared range, and its record wins: layer
  // ERROR, source c, status UNRESOLVED instead of PROVIDED. Its second assumption, the number 2,
  // has no text and is left out. The records are sorted by text, so "?" comes before "x" and "y".
  expect_claims({
      {"ranges and a component assumption",
       R"({"output_id":"o","error_components":[{"component_id":"c","assumptions":["x in [0, 1]",2]}]})",
       {{"/assumptions",
         R"([{"assumption":"? in [\"a\", null]","layers":["RANGE"],"sources":[null],"status":"PROVIDED"},)"
         R"({"assumption":"? in [null, null]","layers":["RANGE"],"sources":[null],"status":"PROVIDED"},)"
         R"({"assumption":"x in [0, 1]","layers":["ERROR"],"sources":["c"],"status":"UNRESOLVED"},)"
         R"({"assumption":"y in [-0.5, null]","layers":["RANGE"],"sources":["y"],"status":"PROVIDED"}])"}},
       "", ranges},
      {"a declared range makes a kernel claim one under assumptions", kVerifiedOutput,
       {{"/status", "\"END_TO_END_KERNEL_VERIFIED_UNDER_ASSUMPTIONS\""},
        {"/explanation", "\"Every critical layer is enclosed, subject to the explicitly listed assumptions.\""}},
       "", ranges},
  });
}

// The bound is looked for in the total bound's exact value, then in the error interval and the
// symmetric bound. Proven needs a verified route; the same comparison on an unresolved route says
// only that a known bound is within the tolerance.
TEST(ClaimVerdict, ToleranceComparesAKnownNonNegativeBound) {
  // The specification is placed under "*", so it reaches an output with or without a name.
  auto spec = [](const std::string& tolerance) {
    return R"("error_specifications":{"*":{"absolute_tolerance":)" + tolerance + "}}";
  };
  const std::string proven = "\"TOTAL_TOLERANCE_PROVEN\"";
  const std::string within = "\"KNOWN_BOUND_WITHIN_TOLERANCE\"";
  const std::string not_proven = "\"TOTAL_TOLERANCE_NOT_PROVEN\"";
  const std::string tolerance = "/tolerance_status";
  // The bound 2 is within the tolerance 2, since equality suffices, but not within 1.9. A string
  // is no exact value, so the interval [-2, -2] with magnitude 2 is used. The value -5 bounds
  // nothing, yet it states an error of magnitude 5: with the interval up to 0.5 the tolerance 5 is
  // proven and 1 is not. A tolerance that is no number is treated like no specification and gives
  // null.
  expect_claims({
      {"exact value on a verified route", verified_with(R"("total_bound":{"exact_value":2})"),
       {{tolerance, proven}, {"/enclosure/tolerance_status", proven}}, spec("2")},
      {"exact value on an unresolved route", R"({"total_bound":{"exact_value":2}})", {{tolerance, within}}, spec("2")},
      {"a tolerance below the bound", verified_with(R"("total_bound":{"exact_value":2})"), {{tolerance, not_proven}},
       spec("1.5")},
      {"a string exact value falls back to the interval",
       R"({"total_bound":{"exact_value":"2","symmetric_bound":{"value":0}},"error_interval":{"interval":{"lower":-2,"upper":-2}}})",
       {{tolerance, within}}, spec("2")},
      {"the interval's magnitude",
       R"({"total_bound":{"exact_value":"2"},"error_interval":{"interval":{"lower":-2,"upper":-2}}})",
       {{tolerance, not_proven}}, spec("1.9")},
      {"the symmetric bound", R"({"total_bound":{"symmetric_bound":{"value":0.5}}})", {{tolerance, within}},
       spec("0.5")},
      {"a negative exact value bounds nothing", verified_with(R"("total_bound":{"exact_value":-5})"),
       {{tolerance, not_proven}}, spec("1")},
      {"a negative exact value falls back to the interval",
       verified_with(R"("total_bound":{"exact_value":-5},"error_interval":{"interval":{"lower":-0.5,"upper":0.5}})"),
       {{tolerance, proven}}, spec("5")},
      {"a negative exact value still states an error of its magnitude",
       verified_with(R"("total_bound":{"exact_value":-5},"error_interval":{"interval":{"lower":-0.5,"upper":0.5}})"),
       {{tolerance, not_proven}}, spec("1")},
      {"a negative symmetric bound bounds nothing", R"({"total_bound":{"symmetric_bound":{"value":-1}}})",
       {{tolerance, not_proven}}, spec("1")},
      {"negative zero is a magnitude", verified_with(R"("total_bound":{"exact_value":-0.0})"), {{tolerance, proven}},
       spec("0")},
      {"no known bound", "{}", {{tolerance, not_proven}}, spec("1")},
      {"a tolerance that is no number", R"({"total_bound":{"exact_value":2}})", {{tolerance, "null"}}, spec("\"3\"")},
      {"no specification", R"({"total_bound":{"exact_value":2}})", {{tolerance, "null"}}},
  });
}

// Claims that said more than their inputs support: each row is a request that
// was answered verified or proven where the errors it states, an exact
// comparison or a missing input say otherwise, beside rows that keep their
// word.
std::string tolerance_spec(const std::string& tolerance) {
  return R"("error_specifications":{"*":{"absolute_tolerance":)" + tolerance + "}}";
}

// Only an output without a usable name reads this entry, which suits the verified output because
// it has no name. An output with a name needs an entry of its own.
std::string observed_value(const std::string& value) { return R"("observed_results":{"":)" + value + "}"; }

// The quotes belong to the constants, because the texts compared are compact JSON in which a
// string carries them.
const std::string kProven = "\"TOTAL_TOLERANCE_PROVEN\"";
const std::string kNotProven = "\"TOTAL_TOLERANCE_NOT_PROVEN\"";
const std::string kKernelVerdict = "\"END_TO_END_KERNEL_VERIFIED\"";
const std::string kEnclosureVerdict = "\"END_TO_END_ENCLOSURE_VERIFIED\"";
const std::string kPartialVerdict = "\"PARTIAL_END_TO_END_VERIFICATION\"";

// A tolerance is proven only if it covers every error the output states, not just the one bound
// the claim shows. One larger statement anywhere in the output is enough to take the word back.
TEST(ClaimsThatHold, TheToleranceHoldsForTheShownBoundAndEveryStatedError) {
  // The exact value says how large the component's error is, while a bound's expression only
  // limits it. This is why an exact value can contradict a total bound and an expression cannot.
  const std::string exact_component =
      R"("error_components":[{"component_id":"c","source":"CAST_ERROR",)"
      R"("bound":{"status":"KERNEL_VERIFIED_BOUND","exact_value":0.5}}])";
  // The exact error 0.5 is above the total 0.001, so the total cannot hold and the error row is
  // left open. With the total 0.5 the two are equal and all is proven. An error bound 5 and a
  // total 0.001 fail the tolerance 0.01 whichever of them is shown. The expression 0.02 also
  // exceeds 0.01, but there the error row stays verified.
  expect_claims({
      {"a verified component's exact error 0.5 beside a total bound 0.001, tolerance 0.01",
       verified_with(exact_component + R"(,"total_bound":{"exact_value":0.001})"),
       {{"/tolerance_status", kNotProven},
        {row(kError, "status"), "\"UNRESOLVED\""},
        {row(kError, "obligations"),
         R"([{"component_ids":["c"],"kind":"TOTAL_BOUND_BELOW_COMPONENT_ERROR","status":"UNRESOLVED"}])"},
        {"/remaining_obligations/0/kind", "\"TOTAL_BOUND_BELOW_COMPONENT_ERROR\""},
        {"/status", kPartialVerdict}},
       tolerance_spec("0.01")},
      {"the same component within a total bound 0.5", verified_with(exact_component + R"(,"total_bound":{"exact_value":0.5})"),
       {{"/tolerance_status", kProven}, {row(kError, "obligations"), "[]"}, {"/status", kKernelVerdict}},
       tolerance_spec("0.5")},
      {"an error bound 5 shown beside a total bound 0.001, tolerance 0.01",
       verified_with(R"("error_bound":{"exact_value":5},"total_bound":{"exact_value":0.001})"),
       {{"/total_error_bound", R"({"exact_value":5})"}, {"/tolerance_status", kNotProven}}, tolerance_spec("0.01")},
      {"a total bound 5 beside a shown error bound 0.001",
       verified_with(R"("error_bound":{"exact_value":0.001},"total_bound":{"exact_value":5})"),
       {{"/tolerance_status", kNotProven}}, tolerance_spec("0.01")},
      {"a component's bound expression above the tolerance",
       verified_with(R"("error_components":[{"source":"CAST_ERROR","bound":{"status":"KERNEL_VERIFIED_BOUND",)"
                     R"("expression":{"op":"Constant","value":0.02}}}],"total_bound":{"exact_value":0.001})"),
       {{"/tolerance_status", kNotProven}, {row(kError, "status"), "\"KERNEL_VERIFIED\""}}, tolerance_spec("0.01")},
      {"a known bound above the tolerance",
       verified_with(R"("known_bound":{"symmetric_bound":{"value":3}},"total_bound":{"exact_value":1})"),
       {{"/tolerance_status", kNotProven}}, tolerance_spec("2")},
  });
}

// The integer 2^53 + 1 has no binary64 value and would round to 2^53. A comparison that converted
// to double first would therefore find it within a tolerance or an enclosure of 2^53.
TEST(ClaimsThatHold, ToleranceAndObservationsCompareExactValues) {
  const std::string beyond = R"("total_bound":{"exact_value":9007199254740993})";
  const std::string enclosure_to_2_53 = R"("true_value_enclosure":{"lower":0,"upper":9007199254740992})";
  // Each pair differs by at most 1 at a size of about 9 * 10^15. 2^53 + 1 must fail against 2^53,
  // both as an integer and as a double, and must pass against itself. 2^53 - 1 against the double
  // 2^53 shows that mixed types are not refused altogether.
  expect_claims({
      {"a total bound 2^53 + 1 against a tolerance 2^53", verified_with(beyond), {{"/tolerance_status", kNotProven}},
       tolerance_spec("9007199254740992")},
      {"against the double 2^53", verified_with(beyond), {{"/tolerance_status", kNotProven}},
       tolerance_spec("9007199254740992.0")},
      {"against a tolerance of its own value", verified_with(beyond), {{"/tolerance_status", kProven}},
       tolerance_spec("9007199254740993")},
      {"2^53 - 1 against the double 2^53", verified_with(R"("total_bound":{"exact_value":9007199254740991})"),
       {{"/tolerance_status", kProven}}, tolerance_spec("9007199254740992.0")},
      {"observed 2^53 + 1 inside an enclosure up to 2^53", verified_with(enclosure_to_2_53),
       {{"/observed_result_status", "\"OBSERVED_VALUE_OUTSIDE_CERTIFIED_RANGE\""}, {"/status", "\"END_TO_END_FAILED\""}},
       observed_value("9007199254740993")},
      {"observed 2^53 at that upper end", verified_with(enclosure_to_2_53),
       {{"/observed_result_status", "\"OBSERVED_VALUE_WITHIN_CERTIFIED_RANGE\""}, {"/status", kKernelVerdict}},
       observed_value("9007199254740992.0")},
      {"observed 2^53 below a lower end 2^53 + 1",
       verified_with(R"("true_value_enclosure":{"lower":9007199254740993,"upper":9007199254740995})"),
       {{"/observed_result_status", "\"OBSERVED_VALUE_OUTSIDE_CERTIFIED_RANGE\""}}, observed_value("9007199254740992")},
  });
}

// The magnitude of an interval is the larger absolute value of its ends. For [-10, 1] it is 10,
// above the tolerance 2, although the upper end alone would pass. For [-2, 1] it is 2 and passes.
// Without the lower end the magnitude is unknown and nothing is proven.
TEST(ClaimsThatHold, TheErrorIntervalCountsByItsMagnitude) {
  expect_claims({
      {"an error interval [-10, 1], tolerance 2",
       verified_with(R"("error_interval":{"interval":{"lower":-10,"upper":1}})"), {{"/tolerance_status", kNotProven}},
       tolerance_spec("2")},
      {"an error interval [-2, 1], tolerance 2", verified_with(R"("error_interval":{"interval":{"lower":-2,"upper":1}})"),
       {{"/tolerance_status", kProven}}, tolerance_spec("2")},
      {"an error interval without its lower end", verified_with(R"("error_interval":{"interval":{"upper":1}})"),
       {{"/tolerance_status", kNotProven}}, tolerance_spec("2")},
  });
}

TEST(ClaimsThatHold, SharedCausesKeepTheirWeakestWord) {
  const std::string verified = R"({"source":"CAST_ERROR","origin_id":"s","bound":{"status":"INTERVAL_BOUND"}})";
  const std::string failed = R"({"source":"CAST_ERROR","origin_id":"s","proof_status":"FAILED"})";
  // The components have no identifier of their own, so the origin "s" names them and is also the
  // cause they share. The duplicate is therefore listed as "s".
  const std::string shared =
      R"({"component_ids":["s"],"kind":"SHARED_ERROR_CAUSE_DEDUPLICATED","status":"RESOLVED"})";
  // Sharing a cause means that the error is counted once, not that the first component speaks for
  // the others. The verified component comes first and the failed one second, so stopping at the
  // first would wrongly keep the row verified. Two verified ones keep both the row and the
  // verdict.
  expect_claims({
      {"a verified component of cause s followed by a failed one",
       verified_with(R"("error_components":[)" + verified + "," + failed + "]"),
       {{row(kError, "status"), "\"UNRESOLVED\""},
        {row(kError, "obligations"),
         "[" + shared + R"(,{"kind":"ERROR_SOURCE_UNRESOLVED","sources":["s"],"status":"UNRESOLVED"}])"},
        {"/status", kPartialVerdict}}},
      {"two verified components of cause s", verified_with(R"("error_components":[)" + verified + "," + verified + "]"),
       {{row(kError, "status"), "\"KERNEL_VERIFIED\""}, {row(kError, "obligations"), "[" + shared + "]"},
        {"/status", kKernelVerdict}}},
  });
}

// Each case starts from inputs that report full verification and takes one needed part away or
// adds it back. The verdict must follow the parts that are present, not the status words alone.
TEST(ClaimsThatHold, NoVerdictFromMissingInputs) {
  const std::string lean = R"("output_id":"o1","lean_status":"LEAN_KERNEL_VERIFIED","status":"FULLY_VERIFIED")";
  const std::string theory = R"("theory":{"op":"Divide","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"}]})";
  const std::string enclosed =
      R"("range_status":"TOTAL_TRUE_VALUE_ENCLOSURE_VERIFIED","execution_range":{"status":"EXECUTION_RANGE_FINITE"})";
  // A quotient lies outside the integer fragment, so its rounding is an open error source until a
  // component bounds it, even when the execution range is finite.
  const std::string quotient =
      R"("formula":{"op":"Divide","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"y"}]})";
  const std::string rounding =
      R"("error_components":[{"source":"ROUNDING_ERROR","bound":{"status":"KERNEL_VERIFIED_BOUND"}}])";
  const std::string relation_open = "\"The theory/implementation relation is not kernel verified.\"";
  // The relation's row needs the theory and the formula in addition to the two status words, and
  // its obligation names the side that is absent. Without a formula the numeric row and the
  // rounding are open as well. For x/y the relation is verified but the rounding keeps the claim
  // partial. A rounding component then lifts it to an enclosure, and only the formula in the
  // integer fragment reaches the kernel verdict.
  expect_claims({
      {"an output with no theory expression",
       R"({"output_id":"o1","lean_status":"LEAN_KERNEL_VERIFIED","status":"FULLY_VERIFIED",)"
       R"("formula":{"op":"Add","args":[{"op":"Constant","value":2},{"op":"FreeVariable","name":"n"}]},)"
       R"("range_status":"TOTAL_TRUE_VALUE_ENCLOSURE_VERIFIED"})",
       {{row(kTheoryImplementation, "status"), "\"UNRESOLVED\""},
        {row(kTheoryImplementation, "explanation"), relation_open},
        {row(kTheoryImplementation, "obligations"),
         R"([{"kind":"THEORY_EXPRESSION_MISSING","member":"theory","status":"UNRESOLVED"}])"},
        {"/status", kPartialVerdict},
        {"/proof_chain/status", "\"PROOF_CHAIN_PARTIAL\""}}},
      {"an output with no formula and a finite execution range", "{" + lean + "," + theory + "," + enclosed + "}",
       {{row(kTheoryImplementation, "obligations"),
         R"([{"kind":"IMPLEMENTATION_EXPRESSION_MISSING","member":"formula","status":"UNRESOLVED"}])"},
        {row(kNumericExecution, "status"), "\"UNRESOLVED\""},
        {row(kError, "obligations") + "/0/sources", "[\"ROUNDING_ERROR\"]"},
        {"/status", kPartialVerdict}}},
      {"a formula x/y with a finite range and no declared numeric types",
       "{" + lean + "," + theory + "," + quotient + "," + enclosed + "}",
       {{row(kTheoryImplementation, "status"), "\"KERNEL_VERIFIED\""},
        {row(kNumericExecution, "status"), "\"UNRESOLVED\""},
        {row(kError, "obligations") + "/0/sources", "[\"ROUNDING_ERROR\"]"},
        {"/status", kPartialVerdict}}},
      {"the same with its rounding enclosed by a component",
       "{" + lean + "," + theory + "," + quotient + "," + enclosed + "," + rounding + "}",
       {{row(kNumericExecution, "status"), "\"ENCLOSURE_VERIFIED\""}, {"/status", kEnclosureVerdict}}},
      {"a formula in the integer fragment keeps its answer",
       "{" + lean + "," + theory + R"(,"formula":{"op":"Multiply","args":[{"op":"FreeVariable","name":"x"},3]},)" +
           enclosed + "}",
       {{row(kNumericExecution, "status"), "\"KERNEL_VERIFIED\""}, {"/status", kKernelVerdict}}},
  });
}


// An output whose implementation and theory agree, verified in every row
// but the error's, with further members.
std::string agreeing_output(const std::string& members) {
  // One text serves as the formula and as the theory expression in the residual, so the two sides
  // are identical. The members follow a comma and must not be empty. They are expected to state
  // errors, as the rest of the output is already verified.
  const std::string formula = R"({"op":"Add","args":[{"op":"Constant","value":2},{"op":"FreeVariable","name":"n"}]})";
  return R"({"output_id":"o1","name":"out1","lean_status":"LEAN_KERNEL_VERIFIED","status":"FULLY_VERIFIED",)"
         R"("formula":)" + formula + R"(,"residual":{"theory_expression":)" + formula +
         R"(},"range_status":"TOTAL_TRUE_VALUE_ENCLOSURE_VERIFIED",)" + members + "}";
}

// The same error can be written as a number, as {"value": n} or as an expression, and the answer
// must not depend on the choice. The rows therefore come in groups that state one value in several
// forms.
TEST(ClaimsThatHold, ErrorsWrittenAsBoundExpressionsCountAsTheirValues) {
  // Inside this test the name Row means this struct and hides the enumeration of the matrix rows.
  // The enumerators such as kError stay visible, so the function row can still be called.
  struct Row {
    std::string label;
    std::string members;
    std::string tolerance;
    std::string tolerance_status;
    // The expected verdict is derived from this status: kernel verified gives the kernel verdict,
    // anything else partial. An unproven tolerance alone does not lower the verdict.
    std::string error_row;
  };
  const std::string kernel = "\"KERNEL_VERIFIED\"", unresolved = "\"UNRESOLVED\"";
  // The given members follow the bound's status inside the same object, so a row can state an
  // expression and an exact value together.
  auto component = [](const std::string& bound) {
    return R"("error_components":[{"component_id":"c1","source":"CAST_ERROR","bound":{"status":"KERNEL_VERIFIED_BOUND",)" +
           bound + "}}]";
  };
  const std::string small_total = R"("total_bound":{"exact_value":0.001})";
  // The divisor is 1e-300 + -(1e-300), which is exactly 0, although neither operand is. A reader
  // has to notice this after evaluating the divisor, not by looking for a written zero.
  const std::string zero_divisor = R"({"op":"DivideBounds","args":[1,{"op":"AddBounds","args":[1e-300,{"op":"Negate","args":[1e-300]}]}]})";
  // 1 * 11 = 11 is above the tolerance 10.00001, although the symmetric bound 10 beside it is not.
  // 0.25 + 0.25 = 0.5 is above the total 0.001 when stated as an exact error and opens the error
  // row, and within the tolerance 1 when stated as the total. The square of 1e-200 is 1e-400,
  // which binary64 rounds to 0, so that quotient has no usable value and proves nothing.
  const std::vector<Row> rows = {
      {"an error bound's expression 1 * 11 beside its symmetric bound 10",
       R"("error_bound":{"symmetric_bound":{"value":10},"expression":{"op":"MultiplyBounds","args":[{"op":"Constant","value":1},11]}})",
       "10.00001", kNotProven, kernel},
      {"the same expression written as the number 11",
       R"("error_bound":{"symmetric_bound":{"value":10},"expression":11})", "10.00001", kNotProven, kernel},
      {"a known bound 1 + 1 beside a total 0.001",
       small_total + R"(,"known_bound":{"expression":{"op":"AddBounds","args":[1,1]}})", "0.01", kNotProven, kernel},
      {"a component's exact error 0.25 + 0.25 above a total 0.001",
       small_total + "," + component(R"("expression":0.5,"exact_value":{"op":"AddBounds","args":[0.25,0.25]})"), "0.01",
       kNotProven, unresolved},
      {"the same exact error written as the number 0.5",
       small_total + "," + component(R"("expression":0.5,"exact_value":0.5)"), "0.01", kNotProven, unresolved},
      {"a component's bound 1 + 1 beside a total 0.001",
       small_total + "," + component(R"("expression":{"op":"AddBounds","args":[1,1]})"), "0.01", kNotProven, kernel},
      {"a total 0.5 within a tolerance 1", R"("total_bound":{"exact_value":0.5})", "1", kProven, kernel},
      {"written as {\"value\": 0.5}", R"("total_bound":{"exact_value":{"value":0.5}})", "1", kProven, kernel},
      {"written as 0.25 + 0.25", R"("total_bound":{"exact_value":{"op":"AddBounds","args":[0.25,0.25]}})", "1",
       kProven, kernel},
      {"an error interval whose end is 0.25 + 0.25",
       R"("error_interval":{"interval":{"lower":0,"upper":{"op":"AddBounds","args":[0.25,0.25]}}})", "1", kProven,
       kernel},
      {"a total whose expression divides by an exact zero",
       R"("total_bound":{"exact_value":0.001,"expression":)" + zero_divisor + "}", "1", kNotProven, kernel},
      {"a total whose expression's divisor underflows to 0",
       R"("total_bound":{"exact_value":0.001,"expression":{"op":"DivideBounds","args":[1,{"op":"PowerBound","args":[1e-200,2]}]}})",
       "1", kNotProven, kernel},
      {"a component's exact error that divides by an exact zero",
       small_total + "," + component(R"("expression":0.5,"exact_value":)" + zero_divisor), "1", kNotProven, kernel},
  };
  for (const Row& r : rows) {
    const std::string project = project_of(agreeing_output(r.members));
    const json::Value verified = verify(project + "," + tolerance_spec(r.tolerance));
    const json::Value& claim = *json::find_pointer(verified, "/end_to_end_claims/0");
    EXPECT_EQ(at(claim, "/tolerance_status"), r.tolerance_status) << r.label;
    EXPECT_EQ(at(claim, row(kError, "status")), r.error_row) << r.label;
    // The total's contradiction shows in the error row and so in the verdict, while an unproven
    // tolerance shows only in its own word.
    EXPECT_EQ(at(claim, "/status"), r.error_row == kernel ? kKernelVerdict : kPartialVerdict) << r.label;
    // The debugger finds an unproven tolerance however the error is written.
    const json::Value debugged =
        quorlin::testing::kernel_result("E", "DEBUG_PROJECT", R"("project":)" + json::to_compact(verified));
    // The complete answer is handed to the debugger as its project. Its first finding must be a
    // bound violation when the tolerance is not proven, and there must be no finding when it is.
    // Both sides thus have to read the stated errors alike.
    EXPECT_EQ(at(debugged, "/findings/0/type"),
              r.tolerance_status == kNotProven ? "\"ERROR_BOUND_VIOLATION\"" : "<absent>")
        << r.label;
  }
}

// A component's exact error is read by the reader that reads the total: one
// no reader reads proves nothing, one whose range is certainly above the
// total contradicts it as the number does, and one whose range may pass the
// total's leaves that open; one stating the total's own expression does not
// pass it.
TEST(ClaimsThatHold, AComponentsExactErrorIsReadAsTheTotalIs) {
  const std::string kernel = "\"KERNEL_VERIFIED\"", unresolved = "\"UNRESOLVED\"";
  const std::string eps = R"({"op":"FreeVariable","name":"eps"})";
  // The component always has a kernel verified bound, so whatever opens the error row comes from
  // the exact value or from the total it is compared with.
  auto exact_error = [](const std::string& value, const std::string& total) {
    return R"("total_bound":)" + total + R"(,"error_components":[{"component_id":"c1","source":"CAST_ERROR",)"
           R"("bound":{"status":"KERNEL_VERIFIED_BOUND","exact_value":)" + value + "}}]";
  };
  // Three outcomes are kept apart by their obligations: the total is certainly below the error, it
  // may be below it, or the error cannot be read. The last names the component as an unresolved
  // source and says nothing about the total.
  const std::string below =
      R"([{"component_ids":["c1"],"kind":"TOTAL_BOUND_BELOW_COMPONENT_ERROR","status":"UNRESOLVED"}])";
  const std::string may_be_below =
      R"([{"component_ids":["c1"],"kind":"TOTAL_BOUND_MAY_BE_BELOW_COMPONENT_ERROR","status":"UNRESOLVED"}])";
  const std::string unread = R"([{"kind":"ERROR_SOURCE_UNRESOLVED","sources":["c1"],"status":"UNRESOLVED"}])";
  auto max_with_eps = [&](const std::string& n) { return R"({"op":"MaxBounds","args":[)" + n + "," + eps + "]}"; };
  // The total max(1, eps) is at least 1 and has no known upper limit. No tolerance can be proven
  // from it, which is why the rows that use it are not proven even when the error row is verified.
  const std::string symbolic_total = R"({"symmetric_bound":{"value":)" + max_with_eps("1") + "}}";
  struct Row {
    std::string exact;
    std::string tolerance_status;
    std::string error_row;
    std::string obligations;
    // The default total of 0.5 lets most rows end after their obligations; only the rows with a
    // symbolic total give their own.
    std::string total = R"({"exact_value":0.5})";
  };
  // max(0.75, eps) and 0.75 + eps are both at least 0.75 and so certainly above 0.5, which takes
  // eps as non-negative. max(0.3, eps) starts below 0.5 but may pass it. Against the total max(1,
  // eps) even max(2, eps) is left open, because the total may be larger as well. The same
  // expression on both sides cannot pass itself. sqrt(0.09) is 0.3 and within the total.
  const std::vector<Row> rows = {
      {R"("0.75")", kNotProven, unresolved, unread},
      {R"({"value":"0.75"})", kNotProven, unresolved, unread},
      {R"(["0.75"])", kNotProven, unresolved, unread},
      {R"({"op":"MaxBounds","args":[0.75,)" + eps + "]}", kNotProven, unresolved, below},
      {R"({"value":{"op":"MaxBounds","args":[0.75,)" + eps + "]}}", kNotProven, unresolved, below},
      {R"({"op":"AddBounds","args":[0.75,)" + eps + "]}", kNotProven, unresolved, below},
      {"0.75", kNotProven, unresolved, below},
      // Powers of any exponent are read: sqrt(0.5625) and 0.75^1 are 0.75.
      {R"({"op":"PowerBound","args":[0.5625,0.5]})", kNotProven, unresolved, below},
      {R"({"op":"PowerBound","args":[0.75,{"value":1}]})", kNotProven, unresolved, below},
      // A range that may pass the total's leaves that open.
      {max_with_eps("0.3"), kNotProven, unresolved, may_be_below},
      {eps, kNotProven, unresolved, may_be_below},
      {max_with_eps("1.1"), kNotProven, unresolved, may_be_below, symbolic_total},
      {max_with_eps("2"), kNotProven, unresolved, may_be_below, symbolic_total},
      // Controls: a readable exact error below the total keeps its answer,
      // and so does one stating the total's own expression.
      {"0.3", kProven, kernel, "[]"},
      {R"({"value":0.3})", kProven, kernel, "[]"},
      {R"({"op":"PowerBound","args":[0.09,0.5]})", kProven, kernel, "[]"},
      {"null", kProven, kernel, "[]"},
      {max_with_eps("1"), kNotProven, kernel, "[]", symbolic_total},
      {R"({"value":)" + max_with_eps("1") + "}", kNotProven, kernel, "[]", symbolic_total},
  };
  for (const Row& r : rows) {
    const std::string project = project_of(agreeing_output(exact_error(r.exact, r.total)));
    // The tolerance 0.6 is above the default total 0.5. If only the total were looked at, each row
    // with that total would be proven, so a word that is not proven comes from the component's
    // error.
    const json::Value verified = verify(project + "," + tolerance_spec("0.6"));
    const json::Value& claim = *json::find_pointer(verified, "/end_to_end_claims/0");
    EXPECT_EQ(at(claim, "/tolerance_status"), r.tolerance_status) << r.exact;
    EXPECT_EQ(at(claim, row(kError, "status")), r.error_row) << r.exact;
    EXPECT_EQ(at(claim, row(kError, "obligations")), r.obligations) << r.exact;
    EXPECT_EQ(at(claim, "/status"), r.error_row == kernel ? kKernelVerdict : kPartialVerdict) << r.exact;
    const json::Value debugged =
        quorlin::testing::kernel_result("E", "DEBUG_PROJECT", R"("project":)" + json::to_compact(verified));
    EXPECT_EQ(at(debugged, "/findings/0/type"),
              r.tolerance_status == kNotProven ? "\"ERROR_BOUND_VIOLATION\"" : "<absent>")
        << r.exact;
  }
}

// A total bound is read through the one reader of stated errors, in every
// form: {"value": e} is e, a root of a sum of squares is its value, and an
// exact value or symmetric bound that no reader reads proves nothing.
TEST(ClaimsThatHold, ATotalIsReadInEveryFormOrProvesNothing) {
  const std::string kernel = "\"KERNEL_VERIFIED\"", unresolved = "\"UNRESOLVED\"";
  // No tolerance is given in this test. What is compared is whether the total can stand beside the
  // exact error: the error row, its obligations and the verdict.
  auto exact_error = [](const std::string& value) {
    return R"("error_components":[{"component_id":"c1","source":"CAST_ERROR","bound":{"status":"KERNEL_VERIFIED_BOUND",)"
           R"("exact_value":)" + value + "}}]";
  };
  const std::string below = R"([{"component_ids":["c1"],"kind":"TOTAL_BOUND_BELOW_COMPONENT_ERROR","status":"UNRESOLVED"}])";
  // This obligation names no component, because the fault lies with the total itself. It is
  // expected even for an output that has no error components.
  const std::string unreadable = R"([{"kind":"TOTAL_BOUND_UNREADABLE","status":"UNRESOLVED"}])";
  const std::string may_be_below =
      R"([{"component_ids":["c1"],"kind":"TOTAL_BOUND_MAY_BE_BELOW_COMPONENT_ERROR","status":"UNRESOLVED"}])";
  const std::string half = R"({"op":"AddBounds","args":[0.25,0.25]})";
  struct Row {
    std::string label;
    std::string members;
    std::string error_row;
    std::string obligations;
  };
  // 0.25 + 0.25 = 0.5 is below 0.75 and above 0.25, so the same total opens one row and keeps the
  // other. The argument of RootSumSquares is already a square: sqrt(0.36) = 0.6 is above 0.5,
  // whereas squaring 0.36 again would leave 0.36 and hide the contradiction. A null exact value is
  // like an absent one and leads to the symmetric bound, but a text is given and unreadable.
  const std::vector<Row> rows = {
      {"a symmetric bound {\"value\": 0.25 + 0.25} below an exact error 0.75",
       exact_error("0.75") + R"(,"total_bound":{"symmetric_bound":{"value":)" + half + "}}", unresolved, below},
      {"a symmetric bound {\"value\": \"0.5\"}", exact_error("0.75") + R"(,"total_bound":{"symmetric_bound":{"value":"0.5"}})",
       unresolved, unreadable},
      {"an exact value no reader evaluates", exact_error("0.75") + R"(,"total_bound":{"exact_value":{"op":"Sym"}})",
       unresolved, unreadable},
      {"an exact value that is a text", R"("total_bound":{"exact_value":"0.5"})", unresolved, unreadable},
      {"a total 0.5 below an exact error written sqrt(0.36)",
       exact_error(R"({"op":"RootSumSquares","args":[0.36]})") + R"(,"total_bound":{"exact_value":0.5})", unresolved,
       below},
      // The plain forms, and forms that keep their answer.
      {"a symmetric bound {\"value\": 0.5} below an exact error 0.75",
       exact_error("0.75") + R"(,"total_bound":{"symmetric_bound":{"value":0.5}})", unresolved, below},
      {"a total 0.5 below an exact error 0.6", exact_error("0.6") + R"(,"total_bound":{"exact_value":0.5})", unresolved,
       below},
      {"a symmetric bound {\"value\": 0.25 + 0.25} above an exact error 0.25",
       exact_error("0.25") + R"(,"total_bound":{"symmetric_bound":{"value":)" + half + "}}", kernel, "[]"},
      {"a null exact value falls back on the symmetric bound",
       exact_error("0.75") + R"(,"total_bound":{"exact_value":null,"symmetric_bound":{"value":0.5}})", unresolved, below},
      // A symbolic symmetric bound states an error of some size, which the
      // exact error may pass: that is left open.
      {"a symbolic symmetric bound states an error of unknown size",
       exact_error("0.75") + R"(,"total_bound":{"symmetric_bound":{"op":"FreeVariable","name":"e"}})", unresolved,
       may_be_below},
  };
  for (const Row& r : rows) {
    const json::Value verified = verify(project_of(agreeing_output(r.members)));
    const json::Value& claim = *json::find_pointer(verified, "/end_to_end_claims/0");
    EXPECT_EQ(at(claim, row(kError, "status")), r.error_row) << r.label;
    EXPECT_EQ(at(claim, row(kError, "obligations")), r.obligations) << r.label;
    EXPECT_EQ(at(claim, "/status"), r.error_row == kernel ? kKernelVerdict : kPartialVerdict) << r.label;
  }
}

}  // namespace

namespace {

// Member texts an output may carry, by key; each random output takes at most
// one alternative per key.
const std::vector<std::pair<std::string, std::vector<std::string>>> kMemberPool = {
    {"output_id", {R"("o1")", "1", "null"}},
    {"name", {R"("a")", R"("b")"}},
    {"lean_status", {R"("LEAN_KERNEL_VERIFIED")", R"("NONE")"}},
    {"theory", {R"({"op":"FreeVariable","name":"n"})", "null"}},
    {"status", {R"("FULLY_VERIFIED")", R"("PARTIAL")"}},
    {"formula",
     {R"({"op":"Add","args":[{"op":"Constant","value":2},{"op":"FreeVariable","name":"n"}]})",
      R"({"op":"Constant","value":0.5})",
      R"({"op":"Power","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":-1}]})",
      R"({"op":"FreeVariable","name":"n","language_boundary":{"representation_mapping":"RANGE_PRESERVING"}})",
      R"({"op":"FunctionCall","args":[],"language_boundary":{"boundary_id":"b"}})"}},
    {"range_status", {R"("TOTAL_TRUE_VALUE_ENCLOSURE_VERIFIED")", R"("NONE")"}},
    {"range_obligations", {"[]", R"([{"kind":"OVERFLOW_POSSIBLE"}])", R"([{"kind":"R","status":"RESOLVED"}])"}},
    {"range_constraint_status", {R"("OUTPUT_RANGE_CONSTRAINT_PROVEN")", R"("OUTPUT_RANGE_CONSTRAINT_VIOLATED")"}},
    {"error_components",
     {R"([{"source":"ROUNDING_ERROR","bound":{"status":"INTERVAL_BOUND"}}])",
      R"([{"source":"APPROXIMATION_ERROR","bound":{"status":"INTERVAL_BOUND"},"assumptions":["h > 0"]}])",
      R"([{"source":"DISCRETIZATION_ERROR"}])",
      R"([{"semantic_cause_id":"c","source":"CAST_ERROR","bound":{"status":"EXACT_ZERO_BOUND"}},{"semantic_cause_id":"c","assumptions":["a"]}])"}},
    {"implementation",
     {R"({"parallel_semantics":{"proof_status":"KERNEL_VERIFIED"}})", R"({"parallel_semantics":{}})",
      R"({"numeric_execution":{"dtype":"float64"}})"}},
    {"execution_range", {R"({"status":"EXECUTION_RANGE_FINITE"})"}},
    {"true_value_enclosure", {R"({"lower":0,"upper":1})"}},
    {"total_bound", {R"({"exact_value":1})", R"({"exact_value":-1})"}},
};

// A random output: its members, each as the text "key":value. A member is
// absent a quarter of the time and otherwise takes its first alternative,
// the one that helps a verification, two times in three.
std::vector<std::string> random_members(std::mt19937& random) {
  std::vector<std::string> members;
  for (const auto& [key, alternatives] : kMemberPool) {
    // Draw 0 leaves the key out, 1 and 2 take the first alternative, and 3 picks among all of them
    // with the first included. For a key with two alternatives this means absent in 1/4, the first
    // in 5/8 and the second in 1/8 of the outputs.
    std::size_t draw = std::uniform_int_distribution<std::size_t>(0, 3)(random);
    if (draw == 0) continue;
    std::size_t choice = draw < 3 ? 0 : std::uniform_int_distribution<std::size_t>(0, alternatives.size() - 1)(random);
    members.push_back("\"" + key + "\":" + alternatives[choice]);
  }
  return members;
}

std::string object_text(const std::vector<std::string>& members) {
  std::string text = "{";
  // The comma is written before each member but the first, and an empty list gives {}. The members
  // keep the order of the list, which the caller uses to write one output in two orders.
  for (std::size_t i = 0; i < members.size(); ++i) text += (i ? "," : "") + members[i];
  return text + "}";
}

bool accepting(const std::string& status) {
  // The words are compared whole. A layer that is merely registered, extracted or recorded is not
  // accepted, nor is a proof status copied from an output that is none of these six words.
  for (const char* word : {"KERNEL_VERIFIED", "KERNEL_VERIFIED_UNDER_ASSUMPTIONS", "ENCLOSURE_VERIFIED",
                           "ENCLOSURE_VERIFIED_UNDER_ASSUMPTIONS", "REFERENCE_CONTRACT_VERIFIED", "NOT_APPLICABLE"}) {
    if (status == word) return true;
  }
  return false;
}

TEST(ProjectVerificationProperties, ClaimsAgreeWithTheirCriticalRowsAndCounts) {
  // The seed is fixed so that a failure can be repeated. The library's distributions and shuffle
  // are not fixed by the language standard, so another standard library may draw other outputs
  // from the same seed.
  std::mt19937 random(51);
  // The observation 0.5 for "a" lies within the pool's only enclosure [0, 1] and 2 for "b" lies
  // outside. The names alone thus make some of the claims fail.
  const std::string inputs = R"(,"observed_results":{"a":0.5,"b":2},"error_specifications":{"*":{"absolute_tolerance":1}})";
  std::size_t verified = 0;
  std::size_t failed = 0;
  for (int round = 0; round < 80; ++round) {
    std::vector<std::vector<std::string>> outputs(3);
    for (auto& members : outputs) members = random_members(random);
    std::string ordered;
    std::string shuffled;
    for (auto& members : outputs) {
      // The text in drawn order must be added before the shuffle, because the shuffle changes the
      // same list in place. Both texts then hold equal outputs whose members stand in different
      // orders.
      ordered += (ordered.empty() ? "" : ",") + object_text(members);
      std::shuffle(members.begin(), members.end(), random);
      shuffled += (shuffled.empty() ? "" : ",") + object_text(members);
    }
    json::Value result = verify(project_of(ordered) + inputs);
    ASSERT_TRUE(result.is_object()) << ordered;
    // The complete answers must agree byte for byte, digests included, so the order of members may
    // influence neither a lookup nor an identifier.
    EXPECT_EQ(json::to_compact(verify(project_of(shuffled) + inputs)), json::to_compact(result)) << ordered;

    const json::Value& coverage = *result.get("end_to_end_coverage");
    std::uint64_t total = 0;
    for (const char* count : {"failed", "fully_verified", "partially_verified", "unresolved",
                              "verified_under_assumptions"}) {
      total += coverage.get(count)->as_number().as_unsigned();
    }
    // The five verdict counts must add up to the number of outputs, which fails both when a claim
    // is counted twice and when it is left out.
    EXPECT_EQ(total, coverage.get("number_of_outputs")->as_number().as_unsigned()) << ordered;

    for (const json::Value& claim : result.get("end_to_end_claims")->as_array()) {
      bool complete = true;
      for (const json::Value& layer : claim.get("verification_matrix")->as_array()) {
        // The test works out completeness from the rows by itself and compares it with the chain's
        // word. Rows that are not critical are ignored, whatever their status.
        if (layer.get("critical")->as_bool() && !accepting(layer.get("status")->as_string().str())) complete = false;
      }
      const std::string status = claim.get("status")->as_string().str();
      EXPECT_EQ(at(claim, "/proof_chain/status"), complete ? "\"PROOF_CHAIN_COMPLETE\"" : "\"PROOF_CHAIN_PARTIAL\"")
          << ordered;
      // The search finds the four verified verdicts only: PARTIAL_END_TO_END_VERIFICATION holds
      // "VERIFICATION", not "VERIFIED", and the unresolved and failed words do not hold it either.
      // The implication goes one way, because a complete chain can still belong to a failed claim.
      if (status.find("VERIFIED") != std::string::npos) {
        EXPECT_TRUE(complete) << status << " " << ordered;
        ++verified;
      }
      if (status == "END_TO_END_KERNEL_VERIFIED") {
        EXPECT_EQ(at(claim, row(kTheoryImplementation, "status")), "\"KERNEL_VERIFIED\"") << ordered;
      }
      if (status == "END_TO_END_FAILED") ++failed;
    }
  }
  // The generator reaches both ends of the verdicts.
  EXPECT_GT(verified, 10u);
  // Without a lower limit on both counters the checks above could pass while no verified or failed
  // claim was ever drawn. The limit is 10 of 240 claims, 80 rounds of three outputs.
  EXPECT_GT(failed, 10u);
}

// Numbers near one another at three scales, integers and doubles, around 2^53
// and 2^63 included, as JSON texts.
const std::vector<std::vector<std::string>> kNearNumbers = {
    {"0", "-0.0", "0.001", "0.01", "0.5", "1", "1.0", "-1", "-0.5"},
    {"9007199254740991", "9007199254740992", "9007199254740992.0", "9007199254740993", "9007199254740994.0",
     "9007199254740995", "-9007199254740993", "-9007199254740992.0"},
    {"9223372036854775807", "9223372036854775808", "9.223372036854776e+18", "9223372036854775809",
     "-9223372036854775808", "18446744073709551615", "1.8446744073709552e+19"},
};

// How an output writes the errors it states: as drawn (exact values and
// interval ends as numbers, expressions as "Constant" nodes, symmetric bounds
// as {"value": n}), or every one as a number, as {"value": n}, or as a bound
// expression equal to it.
enum class ErrorForm { Drawn, Number, ValueObject, Expression };
// The drawn form must stay first. The property test stores its words in the first pass and
// compares the other three forms with them.
constexpr ErrorForm kErrorForms[] = {ErrorForm::Drawn, ErrorForm::Number, ErrorForm::ValueObject,
                                     ErrorForm::Expression};

// Where an error is stated, which decides how the drawn form writes it.
enum class ErrorMember { Plain, Expression, Symmetric };

// A number binary64 holds exactly, so that every bound expression equal to
// it evaluates to it exactly.
bool held_by_binary64(const std::string& text) {
  // The number is converted to double and both are compared as rationals. 9007199254740993 becomes
  // 9007199254740992 and is not held, while 9007199254740992 is.
  const json::Number number = json::parse(text).as_number();
  return quorlin::testing::exact(number.to_double()) == quorlin::testing::exact(number);
}

// The member matters only for the drawn form; the other forms write an error alike wherever it
// stands. The index is used only to choose among the expressions.
std::string write_error(const std::string& value, ErrorMember member, ErrorForm form, std::size_t index) {
  const std::string constant = R"({"op":"Constant","value":)" + value + "}";
  switch (form) {
    case ErrorForm::Drawn:
      if (member == ErrorMember::Expression) return constant;
      if (member == ErrorMember::Symmetric) return R"({"value":)" + value + "}";
      return value;
    case ErrorForm::Number: return value;
    case ErrorForm::ValueObject: return R"({"value":)" + value + "}";
    case ErrorForm::Expression: break;
  }
  // An integer binary64 cannot hold is enclosed outward by every operation,
  // so it is written as the one node that keeps it exact.
  if (!held_by_binary64(value)) return constant;
  // Each shape leaves the value unchanged: v + 0, 1 * v, the maximum of v alone, -(-v) and v / 1.
  // They cover five operations of the reader of stated errors without altering the expected
  // answer.
  const std::string shapes[] = {R"({"op":"AddBounds","args":[)" + value + ",0]}",
                                R"({"op":"MultiplyBounds","args":[)" + constant + "," + "1]}",
                                R"({"op":"MaxBounds","args":[)" + value + "]}",
                                R"({"op":"Negate","args":[{"op":"Negate","args":[)" + value + "]}]}",
                                R"({"op":"DivideBounds","args":[)" + value + ",1]}"};
  // The index is the position of the error within its output, so successive errors get different
  // shapes and the choice does not use up random numbers.
  return shapes[index % std::size(shapes)];
}

// One random output and what it states, as the texts it was built from.
struct StatedOutput {
  std::string text;  // each stated error a placeholder, see `written`
  std::vector<std::pair<std::string, ErrorMember>> stated;  // the placeholders' errors, in order
  std::string tolerance;
  // This list also holds the errors of components and of the interval. It is what a proven
  // tolerance is checked against, one by one.
  std::vector<std::string> errors;            // every error the output states
  std::vector<std::string> component_exact;   // the components' exact errors
  // It is empty when no bound is shown or when the shown one has neither an exact value nor a
  // symmetric bound.
  std::optional<std::string> shown_value;     // the shown total bound's value
  std::optional<std::string> observed;
  // The two ends are drawn independently, so the lower may be above the upper. No observation can
  // be within such an enclosure.
  std::optional<std::pair<std::string, std::string>> enclosure;

  // The output's text with its errors written in one form.
  std::string written(ErrorForm form) const {
    std::string result;
    std::size_t next = 0;
    for (char c : text) {
      // Every placeholder takes the next stated error, and all other characters are copied. This
      // needs the placeholder to occur nowhere else, and neither the fixed texts nor the numbers
      // hold an "@".
      if (c != kPlaceholder) {
        result += c;
        continue;
      }
      result += write_error(stated[next].first, stated[next].second, form, next);
      ++next;
    }
    return result;
  }

  static constexpr char kPlaceholder = '@';

  // A placeholder for an error stated in a member.
  std::string state(const std::string& value, ErrorMember member) {
    // The error is remembered and a single character stands for it in the text, so one drawn
    // output can later be written in all four forms.
    stated.emplace_back(value, member);
    return std::string(1, kPlaceholder);
  }
};

// The generator draws outputs that are verified but for what it adds: up to two components, the
// three bounds, an error interval, an enclosure and an observation. It records every number beside
// the text, so that the test can judge an answer without reading the output again.
class StatedOutputs {
 public:
  explicit StatedOutputs(unsigned seed) : random_(seed) {}

  StatedOutput next(const std::string& name) {
    StatedOutput out;
    // One scale is chosen for each output, so that its tolerance, errors, enclosure and
    // observation lie close together and often differ by 1 or not at all. The scale must be set
    // before the first call of number, which reads through this pointer.
    scale_ = &kNearNumbers[draw(kNearNumbers.size())];
    out.tolerance = number();
    std::string text = verified_with(R"("name":")" + name + "\"");
    // The closing brace is taken off so that members can be appended, each with its comma in
    // front. It is put back when the text is stored at the end.
    text.pop_back();
    std::string components;
    for (std::size_t i = 0, n = draw(3); i < n; ++i) {
      std::optional<std::string> exact;
      std::string bound = bound_text(out, "KERNEL_VERIFIED_BOUND", &exact, nullptr);
      if (exact) out.component_exact.push_back(*exact);
      components += std::string(components.empty() ? "" : ",") + R"({"source":"CAST_ERROR",)" +
                    (draw(3) == 0 ? R"("origin_id":"s",)" : "") + (draw(5) == 0 ? R"("proof_status":"FAILED",)" : "") +
                    R"("bound":)" + bound + "}";
    }
    if (!components.empty()) text += R"(,"error_components":[)" + components + "]";
    // The claim shows "error_bound" before "total_bound".
    std::optional<std::string> total_value;
    std::optional<std::string> error_value;
    bool total = draw(2) == 0;
    bool error = draw(3) == 0;
    if (total) text += R"(,"total_bound":)" + bound_text(out, nullptr, nullptr, &total_value);
    if (error) text += R"(,"error_bound":)" + bound_text(out, nullptr, nullptr, &error_value);
    // A present error bound decides alone. When it has no value to show the result stays empty,
    // and the total bound's value is not used in its place.
    out.shown_value = error ? error_value : total_value;
    if (draw(4) == 0) text += R"(,"known_bound":)" + bound_text(out, nullptr, nullptr, nullptr);
    if (draw(2) == 0) {
      std::string lower = number();
      std::string upper = number();
      out.errors.push_back(upper);
      std::string ends = R"("upper":)" + out.state(upper, ErrorMember::Plain);
      // The lower end is left out one time in five, which gives intervals whose magnitude is not
      // known.
      if (draw(5) != 0) {
        out.errors.push_back(lower);
        ends = R"("lower":)" + out.state(lower, ErrorMember::Plain) + "," + ends;
      }
      text += R"(,"error_interval":{"interval":{)" + ends + "}}";
    }
    if (draw(3) != 0) {
      out.enclosure = {number(), number()};
      text += R"(,"true_value_enclosure":{"lower":)" + out.enclosure->first + R"(,"upper":)" +
              out.enclosure->second + "}";
    }
    if (draw(3) != 0) out.observed = number();
    out.text = text + "}";
    return out;
  }

 private:
  // The draw is from 0 to n - 1, so n must be at least 1; for 0 the unsigned subtraction would
  // wrap around to the largest value.
  std::size_t draw(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  std::string number() { return (*scale_)[draw(scale_->size())]; }

  // A bound with one or two different members that state an error; `exact`
  // receives its exact value, `shown` the value a total bound shows (its
  // exact value when it has one, else its symmetric bound's value).
  std::string bound_text(StatedOutput& out, const char* status, std::optional<std::string>* exact,
                         std::optional<std::string>* shown) {
    // The positions in this table are used below: 0 is the exact value and 2 the symmetric bound.
    // Reordering the entries means changing those two comparisons as well.
    static const std::pair<const char*, ErrorMember> kMembers[] = {
        {R"("exact_value":)", ErrorMember::Plain},      {R"("expression":)", ErrorMember::Expression},
        {R"("symmetric_bound":)", ErrorMember::Symmetric}, {R"("upper_bound":)", ErrorMember::Plain},
        {R"("lower_bound":)", ErrorMember::Plain}};
    std::vector<std::size_t> kinds = {0, 1, 2, 3, 4};
    std::shuffle(kinds.begin(), kinds.end(), random_);
    // After the shuffle the list is cut to its first one or two entries, so the members are chosen
    // at random and never repeat within a bound.
    kinds.resize(1 + draw(2));
    std::string text = status ? R"({"status":")" + std::string(status) + "\"" : "{";
    std::optional<std::string> exact_value;
    std::optional<std::string> symmetric_value;
    for (std::size_t kind : kinds) {
      std::string value = number();
      out.errors.push_back(value);
      if (kind == 0) exact_value = value;
      if (kind == 2) symmetric_value = value;
      // A comma is needed once the text is longer than its opening brace, whether a status or an
      // earlier member was written.
      text += std::string(text.size() > 1 ? "," : "") + kMembers[kind].first + out.state(value, kMembers[kind].second);
    }
    if (exact) *exact = exact_value;
    // The exact value is shown before the symmetric bound, in keeping with how the claim chooses.
    // With only the other three members nothing is shown.
    if (shown) *shown = exact_value ? exact_value : symmetric_value;
    return text + "}";
  }

  std::mt19937 random_;
  // The pointer leads into the constant table of numbers, which outlives the generator. It is null
  // until next chooses a scale.
  const std::vector<std::string>* scale_ = nullptr;
};

quorlin::testing::Rational exact_text(const std::string& text) {
  // Comparing rationals gives the test a judgement of its own that does not depend on binary64,
  // which could not tell 9007199254740993 from 9007199254740992.
  return quorlin::testing::exact(json::parse(text).as_number());
}

// The property is one-sided for the tolerance: a word that claims it must be true of every stated
// error, while a word that denies it is only counted. For observations both directions are
// checked.
TEST(ProjectVerificationProperties, AToleranceWithinBoundsEveryStatedErrorExactly) {
  using quorlin::testing::Rational;
  StatedOutputs generator(62);
  const std::string within_range = "\"OBSERVED_VALUE_WITHIN_CERTIFIED_RANGE\"";
  const std::string outside_range = "\"OBSERVED_VALUE_OUTSIDE_CERTIFIED_RANGE\"";
  std::size_t proven = 0;
  std::size_t not_proven = 0;
  std::size_t inside = 0;
  std::size_t outside = 0;
  for (int round = 0; round < quorlin::testing::property_rounds(40); ++round) {
    std::vector<StatedOutput> outputs;
    std::string specifications;
    std::string observations;
    for (int i = 0; i < 10; ++i) {
      const std::string name = "o" + std::to_string(i);
      // Ten outputs share a request, each with its own name, tolerance and perhaps observation. A
      // lookup under a wrong name would therefore pair an output with another one's numbers.
      outputs.push_back(generator.next(name));
      const StatedOutput& out = outputs.back();
      specifications += std::string(i ? "," : "") + "\"" + name + R"(":{"absolute_tolerance":)" + out.tolerance + "}";
      if (out.observed) {
        observations += std::string(observations.empty() ? "" : ",") + "\"" + name + "\":" + *out.observed;
      }
    }
    // The tolerance word and the error row of each output as drawn; every
    // other form of its errors gives the same.
    std::vector<std::pair<std::string, std::string>> drawn_words;
    // The drawn texts, specifications and observations stay the same through all four passes; only
    // the way the errors are written changes.
    for (ErrorForm form : kErrorForms) {
      std::string texts;
      for (std::size_t i = 0; i < outputs.size(); ++i) texts += (i ? "," : "") + outputs[i].written(form);
      json::Value result = verify(project_of(texts) + R"(,"error_specifications":{)" + specifications +
                                  R"(},"observed_results":{)" + observations + "}");
      ASSERT_TRUE(result.is_object()) << texts;
      for (std::size_t i = 0; i < outputs.size(); ++i) {
        const StatedOutput& out = outputs[i];
        const json::Value& claim = *json::find_pointer(result, "/end_to_end_claims/" + std::to_string(i));
        const std::string tolerance_status = at(claim, "/tolerance_status");
        const std::string error_status = at(claim, row(kError, "status"));
        const std::string label = out.written(form) + " tolerance " + out.tolerance + " " + tolerance_status;
        if (form == ErrorForm::Drawn) {
          // The words are added in the order of the outputs, so that index i in the later passes
          // belongs to the same output.
          drawn_words.emplace_back(tolerance_status, error_status);
        } else {
          EXPECT_EQ(tolerance_status, drawn_words[i].first) << label << " drawn as " << out.written(ErrorForm::Drawn);
          EXPECT_EQ(error_status, drawn_words[i].second) << label << " drawn as " << out.written(ErrorForm::Drawn);
        }
        const Rational tolerance = exact_text(out.tolerance);
        if (tolerance_status == kProven || tolerance_status == "\"KNOWN_BOUND_WITHIN_TOLERANCE\"") {
          // An error counts by its absolute value, so -1 is an error of size 1. Equality is
          // allowed, as in the operation.
          for (const std::string& error : out.errors) EXPECT_LE(abs(exact_text(error)), tolerance) << error << " " << label;
        }
        // Only the first pass is counted. The other forms repeat the same outputs and would make
        // the final limits four times easier to reach.
        const bool counted = form == ErrorForm::Drawn;
        if (tolerance_status == kProven) {
          proven += counted;
          EXPECT_TRUE(error_status == "\"KERNEL_VERIFIED\"" || error_status == "\"KERNEL_VERIFIED_UNDER_ASSUMPTIONS\"")
              << label;
          // A negative shown value bounds nothing and is left out of this comparison. Otherwise a
          // proven tolerance requires that no component's exact error is larger than the bound the
          // claim shows.
          if (out.shown_value && exact_text(*out.shown_value) >= 0) {
            for (const std::string& error : out.component_exact) {
              EXPECT_LE(abs(exact_text(error)), exact_text(*out.shown_value)) << error << " " << label;
            }
          }
        } else if (tolerance_status == kNotProven) {
          not_proven += counted;
        }
        if (out.observed && out.enclosure) {
          const Rational value = exact_text(*out.observed);
          // Both ends belong to the range. With the ends reversed one of the two comparisons fails
          // for any value, so the expected word is outside.
          const bool holds =
              exact_text(out.enclosure->first) <= value && value <= exact_text(out.enclosure->second);
          EXPECT_EQ(at(claim, "/observed_result_status"), holds ? within_range : outside_range)
              << *out.observed << " " << label;
          if (!holds) {
            EXPECT_EQ(at(claim, "/status"), "\"END_TO_END_FAILED\"") << label;
          }
          if (counted) ++(holds ? inside : outside);
        }
      }
    }
  }
  // The generator reaches every answer often.
  if (!quorlin::testing::every_round_runs()) return;
  // The limits make sure that each answer was really reached. They are checked only when every
  // round runs, since a shortened run might not draw enough: 40 rounds give 400 outputs, and each
  // answer must occur more than 20 times.
  EXPECT_GT(proven, 20u);
  EXPECT_GT(not_proven, 20u);
  EXPECT_GT(inside, 20u);
  EXPECT_GT(outside, 20u);
}

TEST(ProjectVerificationLimits, RefusesAnAnswerPastTheResultBudget) {
  const std::string refusal = budget_refusal("project verification");
  // The smallest possible outputs are used, so what fills the budget is the claims and their
  // copies in the outputs, not the request: each {} becomes a full claim with its matrix and
  // chain.
  auto outputs = [](std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += (i ? "," : "") + std::string("{}");
    return text;
  };
  json::Value answered = verify(project_of(outputs(100)));
  EXPECT_EQ(at(answered, "/end_to_end_coverage/number_of_outputs"), "100");
  // An output that is no object gets no copies, so its claim costs less.
  expect_kernel(kKernel, kOperation, {project_of(outputs(400)), "", refusal});
  // One output whose claim repeats a large member is refused too: a range
  // obligation stands in its row, its remaining obligations and their copies.
  const std::string large = "[\"" + std::string(600000, 'x') + "\"]";
  // A single member of about 600,000 characters is enough, because the answer repeats it several
  // times. The size of the request alone does not tell whether its answer fits.
  expect_kernel(kKernel, kOperation, {project_of(R"({"range_obligations":)" + large + "}"), "", refusal});
  // The cut keeps the opening bracket and quote and 299,998 letters; the added characters close
  // the string, the array and the output. Half the size is answered, so the refusal above is due
  // to the amount and not to the kind of member.
  json::Value half = verify(project_of(R"({"range_obligations":)" + large.substr(0, 300000) + "\"]}"));
  EXPECT_EQ(at(half, "/end_to_end_coverage/number_of_outputs"), "1");
}

TEST(ProjectVerificationLimits, RefusesAClaimNestingPastWhatItsAnswerCanCarry) {
  // A range obligation sits three levels deeper in its output's claim than
  // in the output, and the output one level above the request's project.
  auto nested = [](std::size_t levels) {
    // The obligations array holds one nest of empty arrays. With the array itself the output's
    // member is levels + 1 deep.
    return R"({"range_obligations":[)" + quorlin::testing::repeat("[", levels) + quorlin::testing::repeat("]", levels) +
           "]}";
  };
  // In the answer seven levels lie above the nest: the result, its outputs, the output, its claim,
  // the matrix, the row and its obligations. With 119 levels this makes 126, the deepest that is
  // allowed, and one level more is refused.
  json::Value answered = verify(project_of(nested(119)));
  EXPECT_EQ(json::nesting_depth(answered), 126u);
  expect_kernel(kKernel, kOperation,
                {project_of(nested(120)), "", refused("project verification result nests deeper than 126 levels")});
}

TEST(ProjectVerification, ItsAnswerFeedsTheProjectAuditBundle) {
  // A fully verified and an empty output are combined so that the project is partial and the two
  // matrices differ. A mix-up of the two claims in the bundle would then be noticed.
  json::Value project = verify(project_of(kVerifiedOutput + ",{}"));
  std::string members = "\"project\":" + json::to_compact(project);
  quorlin::testing::KernelOutcome outcome = run_kernel(kernel_request("F", "PROJECT_AUDIT_BUNDLE", members).c_str());
  // The response is parsed only if the call reported no error, so the test stops here otherwise.
  ASSERT_EQ(outcome.error, "");
  json::Value bundle = json::parse(outcome.response);
  EXPECT_EQ(at(bundle, "/result/payload/status"), "\"PARTIAL_END_TO_END_VERIFICATION\"");
  EXPECT_EQ(at(bundle, "/result/payload/status"), at(project, "/end_to_end_status"));
  // The bundle must carry each claim's matrix in the order of the outputs, and the claims
  // themselves unchanged. This ties the shape of a project's answer to what the bundle operation
  // reads.
  EXPECT_EQ(at(bundle, "/result/payload/relation/0"), at(project, "/end_to_end_claims/0/verification_matrix"));
  EXPECT_EQ(at(bundle, "/result/payload/relation/1"), at(project, "/end_to_end_claims/1/verification_matrix"));
  EXPECT_EQ(at(bundle, "/result/payload/claims"), at(project, "/end_to_end_claims"));
}

}  // namespace
