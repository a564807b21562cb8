// Approximation proofs and families through APPROXIMATION_PROOF and
// APPROXIMATION_FAMILY kernel requests: the order of RESOLVE's checks, the
// discharge of assumptions, the settled statuses, the classification of
// library calls and the metadata lookup by JSON Pointer.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/pointer.h"
#include "json/text.h"
#include "kernel_harness.h"

namespace {

using quorlin::testing::budget_refusal;
using quorlin::testing::expect_kernel;
using quorlin::testing::kernel_request;
using quorlin::testing::KernelCase;
using quorlin::testing::refused;
using quorlin::testing::run_kernel;

// The two helpers fix the operation name, so a table row needs to hold only the members and the
// expected outcome.
void expect_proof(const KernelCase& c) { expect_kernel("C", "APPROXIMATION_PROOF", c); }
void expect_family(const KernelCase& c) { expect_kernel("C", "APPROXIMATION_FAMILY", c); }

// The compact text of the value at `pointer` in the result of a RESOLVE
// request with the given members after the action, or the last error.
std::string resolved(std::string_view members, std::string_view pointer) {
  // The action's text ends in a comma, so the given members must not be empty; otherwise the
  // request would have a trailing comma and not be valid JSON. The request is kept in a named
  // string because run_kernel takes a pointer to its characters.
  const std::string request =
      kernel_request("C", "APPROXIMATION_PROOF", std::string(R"("action":"RESOLVE",)") + std::string(members));
  const quorlin::testing::KernelOutcome outcome = run_kernel(request.c_str());
  // An empty response stands for a refusal. Returning the error in place of the value lets a table
  // list refusals and values in one column.
  if (outcome.response.empty()) return outcome.error;
  // The pointer found below refers into this value, so it has to stay alive until the text has
  // been written.
  const quorlin::json::Value response = quorlin::json::parse(outcome.response);
  // The kernel's answer wraps the result in a "result" member, which is added here so that callers
  // can write pointers relative to the result itself. A given pointer must start with "/"; an
  // empty one would name the whole result.
  const quorlin::json::Value* found =
      quorlin::json::find_pointer(response, "/result" + std::string(pointer));
  // A member that is missing gives "(absent)", while one that is present as null gives "null". The
  // word in brackets is not valid JSON, so it can't be mistaken for a value.
  return found ? quorlin::json::to_compact(*found) : "(absent)";
}

// ---- RESOLVE: the whole result ------------------------------------------

TEST(ApproximationProof, ResolvesAProofAgainstItsFamilyAndContext) {
  // The context's h of 0.001 is positive and proves positive_step, while nothing covers smooth,
  // which stays open and comes back as the one remaining obligation. That open assumption is why
  // both statuses keep their "under assumptions" wording in a kernel-checked request. The extra
  // member "note" is carried along in the assumption but not in the obligation, and the proof's
  // "unread" member is dropped. The exponent of the error bound is taken from the proof's
  // parameters, and the convergence parameter and target from the family.
  expect_proof(
      {R"("action":"RESOLVE","family_id":"central_difference","kernel_checked":true,"source_hash":"abc",)"
       R"("proof":{"proof_status":"KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS","convergence_order":2,)"
       R"("convergence_status":"KERNEL_VERIFIED_CONVERGENCE_UNDER_ASSUMPTIONS",)"
       R"("lean_theorem_name":"Kestrune.FiniteDifference.central_error",)"
       R"("lean_convergence_theorem":"Kestrune.FiniteDifference.central_converges","theorem_id":"thm-1",)"
       R"("target_operator":"Derivative","approximation_expression":{"op":"FreeVariable","name":"d"},)"
       R"("domain":"[0,1]","parameters":{"exponent":2,"h":"h"},"error_expression":"C*h^2","error_bound":0.5,)"
       R"("bound_constant":"M3/6","provenance":{"source":"ref"},"unread":1,)"
       R"("assumptions":[{"assumption_id":"positive_step","kind":"STEP"},)"
       R"({"assumption_id":"smooth","kind":"TAYLOR_REMAINDER","note":"C3"}]},)"
       R"("family":{"approximation_kind":"finite_difference","convergence_order":2,)"
       R"("convergence_parameter":"h","convergence_target":0},"context":{"h":0.001})",
       R"({"approximation_expression":{"name":"d","op":"FreeVariable"},)"
       R"("assumptions":[{"assumption_id":"positive_step","discharge_status":"ASSUMPTION_PROVEN",)"
       R"("evidence":{"kind":"NUMERIC_POSITIVITY","value":0.001},"kind":"STEP"},)"
       R"({"assumption_id":"smooth","discharge_status":"ASSUMPTION_UNRESOLVED","evidence":null,)"
       R"("kind":"TAYLOR_REMAINDER","note":"C3"}],)"
       R"("convergence":{"lean_theorem_name":"Kestrune.FiniteDifference.central_converges","order":2,)"
       R"("parameter":"h","status":"KERNEL_VERIFIED_CONVERGENCE_UNDER_ASSUMPTIONS","target":0},)"
       R"("domain":"[0,1]",)"
       R"("error_bound":{"bound":0.5,"bound_constant":"M3/6","error_expression":"C*h^2",)"
       R"("error_kind":"APPROXIMATION_ERROR","exponent":2},)"
       R"("evidence":{"kernel_checked":true,"lean_source_hash":"abc",)"
       R"("lean_theorem_name":"Kestrune.FiniteDifference.central_error"},)"
       R"("family_id":"central_difference","order_cross_check":"REFERENCE_ORDER_CONFIRMED_BY_FORMAL_PROOF",)"
       R"("parameters":{"exponent":2,"h":"h"},"proof_status":"KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS",)"
       R"("provenance":{"source":"ref"},)"
       R"("remaining_obligations":[{"assumption_id":"smooth","kind":"TAYLOR_REMAINDER",)"
       R"("status":"SMOOTHNESS_BOUND_UNRESOLVED"}],)"
       R"("target_operator":"Derivative","theorem_id":"thm-1"})",
       ""});
}

// The cross-check looks at the status written in the proof, not at the settled one. These proofs
// have no status, so their orders are compared, and two absent orders count as equal: the check
// reads as confirmed. Only afterwards does the missing kernel check settle the proof status to
// REFERENCE_THEOREM_ONLY. A proof that wrote that word itself would give
// REFERENCE_CONVERGENCE_METADATA instead, as OrderCrossCheck shows.
TEST(ApproximationProof, EmptyRecordsGiveNullMembersAndAReferenceOnlyStatus) {
  // One expected text serves all the rows, so differently malformed requests must give exactly the
  // same answer. Members without a value are written as null, but the convergence status and the
  // family identifier become empty strings.
  const std::string empty =
      R"({"approximation_expression":null,"assumptions":[],)"
      R"("convergence":{"lean_theorem_name":null,"order":null,"parameter":null,"status":"","target":null},)"
      R"("domain":null,"error_bound":{"bound":null,"bound_constant":null,"error_expression":null,)"
      R"("error_kind":"APPROXIMATION_ERROR","exponent":null},)"
      R"("evidence":{"kernel_checked":false,"lean_source_hash":null,"lean_theorem_name":null},)"
      R"("family_id":"","order_cross_check":"REFERENCE_ORDER_CONFIRMED_BY_FORMAL_PROOF","parameters":null,)"
      R"("proof_status":"REFERENCE_THEOREM_ONLY","provenance":null,"remaining_obligations":[],)"
      R"("target_operator":null,"theorem_id":null})";
  // In the last row the assumptions are an object and not an array, so they count as none, and the
  // number 7 as family_id reads as an empty identifier. The string "true" is not the literal true,
  // so kernel_checked comes out false.
  const KernelCase cases[] = {
      {R"("action":"RESOLVE","proof":{},"family":{})", empty, ""},
      // Present as null counts as present; records that are no objects have
      // no members; members of the wrong kind read as absent.
      {R"("action":"RESOLVE","proof":null,"family":null,"context":null)", empty, ""},
      {R"("action":"RESOLVE","proof":[1,2],"family":"fd","context":[{"h":1}])", empty, ""},
      {R"("action":"RESOLVE","proof":{"assumptions":{"0":{}}},"family":{},"family_id":7,)"
       R"("kernel_checked":"true","source_hash":null)",
       empty, ""},
  };
  for (const KernelCase& c : cases) expect_proof(c);
}

// ---- RESOLVE: the checks, in order --------------------------------------

TEST(ApproximationProof, ChecksRunInOrderAndTheFirstFailureDecides) {
  // Elements are counted from zero. In [null,"x"] the null is accepted and "x" is element 1, so
  // the message names the first element that is neither an object nor null.
  const std::string bad_assumption =
      refused("APPROXIMATION_ASSUMPTION_NOT_OBJECT: element 1 of the proof's assumptions is string, "
              "not an object or null");
  // Where the order of two checks matters, a row breaks both and expects the error of the earlier
  // one. The extrapolation row also has the orders 1 and 2, the first order row also has the
  // string "x" among its assumptions, and the first assumption row also claims a kernel-verified
  // bound without a theorem. If a check moved, such a row would report the other error. The
  // sequence is action, presence of both records, extrapolation, orders, shape of the assumptions,
  // theorem.
  const KernelCase cases[] = {
      // The action: exact and upper case; the action itself is not appended.
      {R"("action":"resolve","proof":{},"family":{})", "", refused("UNSUPPORTED_APPROXIMATION_PROOF_ACTION")},
      {R"("proof":{},"family":{})", "", refused("UNSUPPORTED_APPROXIMATION_PROOF_ACTION")},
      {R"("action":["RESOLVE"])", "", refused("UNSUPPORTED_APPROXIMATION_PROOF_ACTION")},
      // Both records must be present, whatever else is wrong.
      {R"("action":"RESOLVE","family_id":"fd","proof":{"proof_status":"KERNEL_VERIFIED_ERROR_BOUND"})", "",
       refused("APPROXIMATION_PROOF_NOT_FOUND: fd")},
      {R"("action":"RESOLVE","family_id":"fd","family":{})", "", refused("APPROXIMATION_PROOF_NOT_FOUND: fd")},
      {R"("action":"RESOLVE")", "", refused("APPROXIMATION_PROOF_NOT_FOUND: ")},
      {R"("action":"RESOLVE","family_id":null,"family":{})", "", refused("APPROXIMATION_PROOF_NOT_FOUND: ")},
      // An interpolation family on an extrapolation domain, before the orders.
      {R"("action":"RESOLVE","family_id":"lin","proof":{"convergence_order":1},)"
       R"("family":{"approximation_kind":"interpolation","convergence_order":2},)"
       R"("context":{"interpolation_domain_status":"EXTRAPOLATION"})",
       "", refused("INTERPOLATION_PROOF_APPLIED_TO_EXTRAPOLATION: lin")},
      // Both words are compared exactly.
      {R"("action":"RESOLVE","proof":{},"family":{"approximation_kind":"Interpolation"},)"
       R"("context":{"interpolation_domain_status":"EXTRAPOLATION"})",
       "", ""},
      {R"("action":"RESOLVE","proof":{},"family":{"approximation_kind":"interpolation"},)"
       R"("context":{"interpolation_domain_status":"extrapolation"})",
       "", ""},
      // The orders, before the assumptions and the theorem.
      {R"("action":"RESOLVE","family_id":"fd","proof":{"convergence_order":2,"assumptions":[{},"x"],)"
       R"("proof_status":"KERNEL_VERIFIED_ERROR_BOUND"},"family":{"convergence_order":2.0})",
       "", refused("REFERENCE_FORMAL_ORDER_MISMATCH: fd")},
      {R"("action":"RESOLVE","family_id":"fd","proof":{"convergence_order":2},"family":{})", "",
       refused("REFERENCE_FORMAL_ORDER_MISMATCH: fd")},
      {R"("action":"RESOLVE","family_id":"fd","proof":{"convergence_order":[1,{"p":2}]},)"
       R"("family":{"convergence_order":[1,{"p":2.5}]})",
       "", refused("REFERENCE_FORMAL_ORDER_MISMATCH: fd")},
      // The assumptions' shape, before the theorem.
      {R"("action":"RESOLVE","proof":{"assumptions":[null,"x"],"proof_status":"KERNEL_VERIFIED_ERROR_BOUND"},)"
       R"("family":{})",
       "", bad_assumption},
      {R"("action":"RESOLVE","proof":{"assumptions":[{},3]},"family":{})", "",
       refused("APPROXIMATION_ASSUMPTION_NOT_OBJECT: element 1 of the proof's assumptions is number, "
               "not an object or null")},
      {R"("action":"RESOLVE","proof":{"assumptions":[[]]},"family":{})", "",
       refused("APPROXIMATION_ASSUMPTION_NOT_OBJECT: element 0 of the proof's assumptions is array, "
               "not an object or null")},
      // A kernel-verified claim needs its theorem, even when not kernel-checked.
      {R"("action":"RESOLVE","family_id":"fd","proof":{"proof_status":"KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS"},)"
       R"("family":{})",
       "", refused("KERNEL_PROOF_WITHOUT_THEOREM: fd")},
      {R"("action":"RESOLVE","family_id":"fd","kernel_checked":true,)"
       R"("proof":{"proof_status":"KERNEL_VERIFIED","lean_theorem_name":null},"family":{})",
       "", refused("KERNEL_PROOF_WITHOUT_THEOREM: fd")},
  };
  for (const KernelCase& c : cases) {
    // A row with neither a result nor an error marks a request that must get past the checks. The
    // two rows of this kind differ from the refused extrapolation row in letter case, which shows
    // that such words don't match.
    if (c.result.empty() && c.error.empty()) {
      // Passes every check: only the answer's presence matters here.
      const std::string request = kernel_request("C", "APPROXIMATION_PROOF", c.members);
      // Only a non-empty response is required, so these rows don't have to repeat the long result
      // that other tests already compare in full.
      EXPECT_NE(run_kernel(request.c_str()).response, "") << c.members;
    } else {
      expect_proof(c);
    }
  }
}

// Equality here is that of JSON values, not of numbers: the integer 2 and the double 2.0 differ,
// and so do "2" and 2. An absent order equals null, the order of an object's members doesn't
// matter, and 0.0 equals -0.0 even when nested.
TEST(ApproximationProof, OrderCrossCheck) {
  struct Case {
    // The whole proof record as JSON text, so that a row can also set the status that switches the
    // comparison off.
    std::string proof;
    std::string family;
    // The cross-check word with its JSON quotes, since it is compared as compact JSON, or the text
    // of the refusal.
    std::string cross_check;
  };
  // The last two rows show that a reference-only proof passes with the orders 1 and 2, which would
  // otherwise be refused, and that it gets the metadata word even when both orders are absent. So
  // that word says that no comparison took place.
  const Case cases[] = {
      {R"({"convergence_order":2})", R"({"convergence_order":2})", R"("REFERENCE_ORDER_CONFIRMED_BY_FORMAL_PROOF")"},
      {R"({"convergence_order":2.5})", R"({"convergence_order":2.5})",
       R"("REFERENCE_ORDER_CONFIRMED_BY_FORMAL_PROOF")"},
      {R"({"convergence_order":null})", R"({})", R"("REFERENCE_ORDER_CONFIRMED_BY_FORMAL_PROOF")"},
      {R"({"convergence_order":{"a":1,"b":[0.0]}})", R"({"convergence_order":{"b":[-0.0],"a":1}})",
       R"("REFERENCE_ORDER_CONFIRMED_BY_FORMAL_PROOF")"},
      {R"({"convergence_order":2})", R"({"convergence_order":2.0})", refused("REFERENCE_FORMAL_ORDER_MISMATCH: fd")},
      {R"({"convergence_order":"2"})", R"({"convergence_order":2})", refused("REFERENCE_FORMAL_ORDER_MISMATCH: fd")},
      // A reference-only proof is not compared at all.
      {R"({"proof_status":"REFERENCE_THEOREM_ONLY","convergence_order":1})", R"({"convergence_order":2})",
       R"("REFERENCE_CONVERGENCE_METADATA")"},
      {R"({"proof_status":"REFERENCE_THEOREM_ONLY"})", R"({})", R"("REFERENCE_CONVERGENCE_METADATA")"},
  };
  for (const Case& c : cases) {
    // The identifier is fixed to "fd" because the refusal repeats it, and the expected texts rely
    // on that.
    EXPECT_EQ(resolved(R"("family_id":"fd","proof":)" + c.proof + R"(,"family":)" + c.family,
                       "/order_cross_check"),
              c.cross_check)
        << c.proof << " " << c.family;
  }
}

// ---- RESOLVE: discharge rules -------------------------------------------

TEST(ApproximationProof, EachAssumptionIsDischargedByTheFirstRuleThatApplies) {
  // One assumption, the context it is judged in and the assumption as it comes back. The result
  // keeps the members it came with and adds discharge_status and evidence.
  struct Case {
    std::string assumption;
    std::string context;
    std::string discharged;
  };
  // A bare step assumption, and what it becomes when the context's h proves it
  // (with the evidence kind) or does not.
  const auto step = [](std::string_view id) { return R"({"assumption_id":")" + std::string(id) + R"("})"; };
  // The number is passed as text and placed in the evidence as it stands. This checks that h is
  // repeated in the form the request gave, so -0.0 keeps its sign and 18446744073709551615 keeps
  // every digit instead of becoming a double.
  const auto proven_step = [](std::string_view id, std::string_view kind, std::string_view h) {
    return R"({"assumption_id":")" + std::string(id) + R"(","discharge_status":"ASSUMPTION_PROVEN",)" +
           R"("evidence":{"kind":")" + std::string(kind) + R"(","value":)" + std::string(h) + "}}";
  };
  // An unresolved assumption still gets an evidence member, set to null, so that readers find the
  // same two members in every case.
  const auto open_step = [](std::string_view id) {
    return R"({"assumption_id":")" + std::string(id) + R"(","discharge_status":"ASSUMPTION_UNRESOLVED","evidence":null})";
  };
  // The rules are tried in turn and the first that applies settles the assumption; one that fails
  // leaves it to the next. For example, positive_step with h = 0 fails rule 2, but as a
  // DOMAIN_CONDITION in a context with domain_condition_proven true it is proven by rule 3 with
  // that rule's evidence. With h = -2 and its identifier among the provided ones, it ends as
  // provided. When nonnegative_step has h = 1 and the domain condition is proven as well, rule 1
  // wins and the evidence holds the number.
  const Case cases[] = {
      // Rule 1: a non-negative step.
      {step("nonnegative_step"), R"({"h":0})", proven_step("nonnegative_step", "NUMERIC_NONNEGATIVITY", "0")},
      {step("nonnegative_step"), R"({"h":-0.0})", proven_step("nonnegative_step", "NUMERIC_NONNEGATIVITY", "-0.0")},
      {step("nonnegative_step"), R"({"h":18446744073709551615})",
       proven_step("nonnegative_step", "NUMERIC_NONNEGATIVITY", "18446744073709551615")},
      {step("nonnegative_step"), R"({"h":-1})", open_step("nonnegative_step")},
      {step("nonnegative_step"), R"({"h":"0"})", open_step("nonnegative_step")},
      // Rule 2: a positive step; 0 is not positive.
      {step("positive_step"), R"({"h":0})", open_step("positive_step")},
      {step("positive_step"), R"({"h":0.0})", open_step("positive_step")},
      {step("positive_step"), R"({"h":-1e-300})", open_step("positive_step")},
      {step("positive_step"), R"({"h":0.001})", proven_step("positive_step", "NUMERIC_POSITIVITY", "0.001")},
      {step("positive_step"), R"({"h":3})", proven_step("positive_step", "NUMERIC_POSITIVITY", "3")},
      {step("positive_step"), R"({"h":1e-300})", proven_step("positive_step", "NUMERIC_POSITIVITY", "1e-300")},
      // The identifier is compared exactly.
      {step("Positive_step"), R"({"h":1})", open_step("Positive_step")},
      // A step that fails its bound goes on to the later rules.
      {R"({"assumption_id":"positive_step","kind":"DOMAIN_CONDITION"})",
       R"({"h":0,"domain_condition_proven":true})",
       R"({"assumption_id":"positive_step","discharge_status":"ASSUMPTION_PROVEN",)"
       R"("evidence":{"kind":"STATIC_DOMAIN_CHECK"},"kind":"DOMAIN_CONDITION"})"},
      {R"({"assumption_id":"positive_step"})", R"({"h":-2,"provided_assumptions":["positive_step"]})",
       R"({"assumption_id":"positive_step","discharge_status":"ASSUMPTION_PROVIDED",)"
       R"("evidence":{"kind":"USER_PROVIDED_ASSUMPTION"}})"},
      // Rule 1 before rule 3.
      {R"({"assumption_id":"nonnegative_step","kind":"DOMAIN_CONDITION"})",
       R"({"h":1,"domain_condition_proven":true})",
       R"({"assumption_id":"nonnegative_step","discharge_status":"ASSUMPTION_PROVEN",)"
       R"("evidence":{"kind":"NUMERIC_NONNEGATIVITY","value":1},"kind":"DOMAIN_CONDITION"})"},
      // Rule 3: only the literal true proves the domain condition.
      {R"({"assumption_id":"d","kind":"DOMAIN_CONDITION"})", R"({"domain_condition_proven":"true"})",
       R"({"assumption_id":"d","discharge_status":"ASSUMPTION_UNRESOLVED","evidence":null,)"
       R"("kind":"DOMAIN_CONDITION"})"},
      // Rule 4: the partition is repeated, null when absent.
      {R"({"assumption_id":"p","kind":"PARTITION_CONDITION","extra":[1]})",
       R"({"partition_resolved":true,"partition":{"cells":[[0,1],[1,2]]}})",
       R"({"assumption_id":"p","discharge_status":"ASSUMPTION_PROVEN",)"
       R"("evidence":{"kind":"PHASE6_HARD_CONSTRAINT","partition":{"cells":[[0,1],[1,2]]}},)"
       R"("extra":[1],"kind":"PARTITION_CONDITION"})"},
      {R"({"kind":"PARTITION_CONDITION"})", R"({"partition_resolved":true})",
       R"({"discharge_status":"ASSUMPTION_PROVEN",)"
       R"("evidence":{"kind":"PHASE6_HARD_CONSTRAINT","partition":null},"kind":"PARTITION_CONDITION"})"},
      {R"({"kind":"PARTITION_CONDITION"})", R"({"partition_resolved":1,"partition":[]})",
       R"({"discharge_status":"ASSUMPTION_UNRESOLVED","evidence":null,"kind":"PARTITION_CONDITION"})"},
      // Rule 5 before rule 6; only string elements count.
      {R"({"assumption_id":"a"})", R"({"provided_assumptions":["a"],"reference_contract_assumptions":["a"]})",
       R"({"assumption_id":"a","discharge_status":"ASSUMPTION_PROVIDED",)"
       R"("evidence":{"kind":"USER_PROVIDED_ASSUMPTION"}})"},
      {R"({"assumption_id":"a"})", R"({"provided_assumptions":[["a"]],"reference_contract_assumptions":[1,"a"]})",
       R"({"assumption_id":"a","discharge_status":"ASSUMPTION_REFERENCE_CONTRACT",)"
       R"("evidence":{"kind":"PUBLIC_REFERENCE_CONTRACT"}})"},
      {R"({"assumption_id":"a"})", R"({"provided_assumptions":"a","reference_contract_assumptions":["A"]})",
       R"({"assumption_id":"a","discharge_status":"ASSUMPTION_UNRESOLVED","evidence":null})"},
      // Without a string identifier the assumption matches the empty string.
      {R"({"assumption_id":5})", R"({"provided_assumptions":[""]})",
       R"({"assumption_id":5,"discharge_status":"ASSUMPTION_PROVIDED",)"
       R"("evidence":{"kind":"USER_PROVIDED_ASSUMPTION"}})"},
      {"null", R"({"reference_contract_assumptions":[""]})",
       R"({"discharge_status":"ASSUMPTION_REFERENCE_CONTRACT","evidence":{"kind":"PUBLIC_REFERENCE_CONTRACT"}})"},
      {"null", "null", R"({"discharge_status":"ASSUMPTION_UNRESOLVED","evidence":null})"},
      // The two members are set over any the assumption brought along.
      {R"({"assumption_id":"a","discharge_status":"ASSUMPTION_PROVEN","evidence":{"kind":"MINE"}})", "{}",
       R"({"assumption_id":"a","discharge_status":"ASSUMPTION_UNRESOLVED","evidence":null})"},
  };
  for (const Case& c : cases) {
    // Each row has a single assumption, so the pointer to element 0 names it. The context is
    // inserted as raw JSON, which lets a row pass null in place of an object.
    EXPECT_EQ(resolved(R"("proof":{"assumptions":[)" + c.assumption + R"(]},"family":{},"context":)" + c.context,
                       "/assumptions/0"),
              c.discharged)
        << c.assumption << " " << c.context;
  }
}

// Only assumptions that end unresolved are listed, in the order in which the proof gave them. Ten
// go in and nine come out, because "given" is provided by the context and counts as discharged
// here, although it is not proven.
TEST(ApproximationProof, UnresolvedAssumptionsRemainAsObligationsByKind) {
  // Four kinds, the smoothness bound and the Taylor, interpolation and quadrature ones, share the
  // smoothness status. The domain condition has a status of its own, and other kinds fall back to
  // PROOF_OBLIGATION_REMAINING, among them the lower-case taylor_remainder, since kinds are
  // compared exactly. An identifier is repeated whatever its type, as ["x"] shows, and is null
  // when absent. A kind that is missing or no string becomes the empty string instead.
  EXPECT_EQ(
      resolved(R"("proof":{"assumptions":[{"assumption_id":"s","kind":"SMOOTHNESS_BOUND"},)"
               R"({"assumption_id":"t","kind":"TAYLOR_REMAINDER"},{"assumption_id":"i","kind":"INTERPOLATION_REMAINDER"},)"
               R"({"assumption_id":"q","kind":"LOCAL_QUADRATURE_BOUND"},{"assumption_id":"d","kind":"DOMAIN_CONDITION"},)"
               R"({"assumption_id":"p","kind":"PARTITION_CONDITION"},{"assumption_id":["x"],"kind":"taylor_remainder"},)"
               R"({"assumption_id":"given","kind":"TAYLOR_REMAINDER"},{"kind":7},null]},)"
               R"("family":{},"context":{"provided_assumptions":["given"]})",
               "/remaining_obligations"),
      R"([{"assumption_id":"s","kind":"SMOOTHNESS_BOUND","status":"SMOOTHNESS_BOUND_UNRESOLVED"},)"
      R"({"assumption_id":"t","kind":"TAYLOR_REMAINDER","status":"SMOOTHNESS_BOUND_UNRESOLVED"},)"
      R"({"assumption_id":"i","kind":"INTERPOLATION_REMAINDER","status":"SMOOTHNESS_BOUND_UNRESOLVED"},)"
      R"({"assumption_id":"q","kind":"LOCAL_QUADRATURE_BOUND","status":"SMOOTHNESS_BOUND_UNRESOLVED"},)"
      R"({"assumption_id":"d","kind":"DOMAIN_CONDITION","status":"DOMAIN_CONDITION_UNRESOLVED"},)"
      R"({"assumption_id":"p","kind":"PARTITION_CONDITION","status":"PROOF_OBLIGATION_REMAINING"},)"
      R"({"assumption_id":["x"],"kind":"taylor_remainder","status":"PROOF_OBLIGATION_REMAINING"},)"
      R"({"assumption_id":null,"kind":"","status":"PROOF_OBLIGATION_REMAINING"},)"
      R"({"assumption_id":null,"kind":"","status":"PROOF_OBLIGATION_REMAINING"}])");
}

// ---- RESOLVE: settled statuses ------------------------------------------

TEST(ApproximationProof, ProofAndConvergenceStatusesAreTheoremBackedOnlyWhenKernelChecked) {
  // The proof status and the convergence status are settled from the same request but by different
  // rules, so each row states both inputs and both outcomes.
  struct Case {
    std::string proof_status;        // JSON value, or empty for none
    std::string convergence_status;  // JSON value, or empty for none
    // Corresponds to the request's own flag, which stands outside the proof record. A proof can't
    // vouch for itself through its status words alone.
    bool kernel_checked;
    std::string assumptions;  // of a proof whose context proves "proven" and provides "given"
    std::string settled_proof;
    std::string settled_convergence;
  };
  // Proven by the domain_condition_proven flag in the shared context built below, by way of its
  // kind; the identifier plays no part in it.
  const std::string proven = R"([{"assumption_id":"proven","kind":"DOMAIN_CONDITION"}])";
  // Adds an assumption that the context merely provides. Together with the proven one it shows
  // that a single assumption short of proven is enough to keep the qualifier.
  const std::string provided = R"([{"assumption_id":"proven","kind":"DOMAIN_CONDITION"},{"assumption_id":"given"}])";
  // Nothing in the shared context matches this identifier and it has no kind, so it stays
  // unresolved.
  const std::string open = R"([{"assumption_id":"open"}])";
  // Without the kernel check the proof status becomes REFERENCE_THEOREM_ONLY whatever was written,
  // even for CUSTOM_STATUS or no status at all. The convergence status is treated more narrowly:
  // the kernel-verified words fall to CONVERGENCE_NOT_PROVEN, while REFERENCE_CONVERGENCE and an
  // empty status stay as they are. With the check, words that aren't recognised pass through
  // unchanged, so the ones with _X at the end are neither upgraded nor lowered.
  const Case cases[] = {
      {R"("KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS")", R"("KERNEL_VERIFIED_CONVERGENCE_UNDER_ASSUMPTIONS")",
       true, proven, R"("KERNEL_VERIFIED_ERROR_BOUND")", R"("KERNEL_VERIFIED_CONVERGENCE")"},
      // No assumptions at all: every one is proven.
      {R"("KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS")", R"("KERNEL_VERIFIED_CONVERGENCE_UNDER_ASSUMPTIONS")",
       true, "[]", R"("KERNEL_VERIFIED_ERROR_BOUND")", R"("KERNEL_VERIFIED_CONVERGENCE")"},
      // Provided is not proven.
      {R"("KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS")", R"("KERNEL_VERIFIED_CONVERGENCE_UNDER_ASSUMPTIONS")",
       true, provided, R"("KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS")",
       R"("KERNEL_VERIFIED_CONVERGENCE_UNDER_ASSUMPTIONS")"},
      {R"("KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS")", R"("KERNEL_VERIFIED_CONVERGENCE_UNDER_ASSUMPTIONS")",
       true, open, R"("KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS")",
       R"("KERNEL_VERIFIED_CONVERGENCE_UNDER_ASSUMPTIONS")"},
      // Not kernel-checked: no theorem-backed word survives.
      {R"("KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS")", R"("KERNEL_VERIFIED_CONVERGENCE_UNDER_ASSUMPTIONS")",
       false, proven, R"("REFERENCE_THEOREM_ONLY")", R"("CONVERGENCE_NOT_PROVEN")"},
      {R"("KERNEL_VERIFIED_ERROR_BOUND")", R"("KERNEL_VERIFIED_CONVERGENCE")", false, "[]",
       R"("REFERENCE_THEOREM_ONLY")", R"("CONVERGENCE_NOT_PROVEN")"},
      {R"("CUSTOM_STATUS")", R"("CONVERGENCE_NOT_PROVEN")", false, "[]", R"("REFERENCE_THEOREM_ONLY")",
       R"("CONVERGENCE_NOT_PROVEN")"},
      {R"("CUSTOM_STATUS")", R"("CONVERGENCE_NOT_PROVEN")", true, "[]", R"("CUSTOM_STATUS")",
       R"("CONVERGENCE_NOT_PROVEN")"},
      {R"("CUSTOM_STATUS")", R"("REFERENCE_CONVERGENCE")", false, open, R"("REFERENCE_THEOREM_ONLY")",
       R"("REFERENCE_CONVERGENCE")"},
      // Only the exact "under assumptions" words are upgraded.
      {R"("KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS_X")", R"("KERNEL_VERIFIED_CONVERGENCE_X")", true, "[]",
       R"("KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS_X")", R"("KERNEL_VERIFIED_CONVERGENCE_X")"},
      // Absent or of another kind: the empty string.
      {"", "", true, "[]", R"("")", R"("")"},
      {"2", "[]", true, "[]", R"("")", R"("")"},
      {"", "", false, "[]", R"("REFERENCE_THEOREM_ONLY")", R"("")"},
  };
  for (const Case& c : cases) {
    // The theorem name is given in every row because a kernel-verified proof status without one is
    // refused before the statuses are settled, as the tests of the checks show. The refusal would
    // then hide what this table is about.
    std::string proof = R"({"lean_theorem_name":"Kestrune.T.t","assumptions":)" + c.assumptions;
    // An empty text leaves the member out completely. Writing it regardless would produce a name
    // without a value and break the JSON.
    if (!c.proof_status.empty()) proof += R"(,"proof_status":)" + c.proof_status;
    if (!c.convergence_status.empty()) proof += R"(,"convergence_status":)" + c.convergence_status;
    proof += "}";
    // The context is the same for all rows, so the outcome depends only on the assumptions, the
    // written statuses and the flag.
    const std::string members = R"("proof":)" + proof + R"(,"family":{},"kernel_checked":)" +
                                (c.kernel_checked ? "true" : "false") +
                                R"(,"context":{"domain_condition_proven":true,"provided_assumptions":["given"]})";
    // Both statuses are read with separate requests built from the same members, so the two
    // comparisons describe one input.
    EXPECT_EQ(resolved(members, "/proof_status"), c.settled_proof) << members;
    EXPECT_EQ(resolved(members, "/convergence/status"), c.settled_convergence) << members;
  }
}

// The exponent is copied as it stands, whether it is a number or an expression object. Parameters
// that are no object, such as [2], have no member of that name and give null, the same as an
// object without it.
TEST(ApproximationProof, ErrorBoundExponentComesFromTheProofParameters) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"parameters":{"exponent":2}})", "2"},
      {R"({"parameters":{"exponent":{"op":"Constant","value":1.5}}})", R"({"op":"Constant","value":1.5})"},
      {R"({"parameters":{"h":1}})", "null"},
      {R"({"parameters":[2]})", "null"},
      {R"({})", "null"},
  };
  for (const auto& [proof, exponent] : cases) {
    // The expected value is compact JSON, so a missing exponent must be present in the result as
    // null. Had the member been left out, the helper would have returned "(absent)" and the
    // comparison would fail.
    EXPECT_EQ(resolved(R"("proof":)" + proof + R"(,"family":{})", "/error_bound/exponent"), exponent) << proof;
  }
}

// ---- APPROXIMATION_FAMILY: CLASSIFY_LIBRARY_CALL ------------------------

TEST(ApproximationFamily, ClassifiesALibraryCallByTheCallersMapping) {
  // The shared start of the requests that differ only in their domain status. It ends without a
  // comma, so each row that adds a member brings its own.
  const std::string interpolation =
      R"("action":"CLASSIFY_LIBRARY_CALL","qualified_callable":"numpy.interp",)"
      R"("mapping":{"exact_semantic_operator":"Interpolation","approximation_family_ids":["a","b"],)"
      R"("public_reference_semantics":{"doc":"numpy"},"provenance":{"pack":"np"}})";
  // Builds the full answer around the three values that the domain status can change: the family
  // identifiers, the operator and the status. The rest must stay the same in all three
  // interpolation outcomes.
  const auto interpolation_result = [](std::string_view ids, std::string_view op, std::string_view status) {
    return R"({"approximation_family_ids":)" + std::string(ids) +
           R"(,"derivative_is_exact_semantics":false,"exact_semantic_operator":")" + std::string(op) +
           R"(","provenance":{"pack":"np"},"public_reference_semantics":{"doc":"numpy"},)"
           R"("qualified_callable":"numpy.interp","status":")" +
           std::string(status) + R"("})";
  };
  // Without a mapping, or with null, the answer has just two members. A mapping of another kind
  // gives the full answer with defaults: an empty identifier list, a null operator and empty
  // objects. The domain status counts only for the exact operator "Interpolation", so the
  // Derivative row ignores both of its EXTRAPOLATION entries. For interpolation, that exact word
  // changes the operator and empties the identifiers. Another string, even an empty one, gives
  // INTERPOLATION_RECOGNIZED, and an absent or null status leaves the domain unresolved.
  const KernelCase cases[] = {
      {R"("action":"CLASSIFY_LIBRARY_CALL","qualified_callable":"numpy.gradient")", 
       R"({"qualified_callable":"numpy.gradient","status":"NO_APPROXIMATION_FAMILY_MAPPING"})", ""},
      {R"("action":"CLASSIFY_LIBRARY_CALL","qualified_callable":3,"mapping":null)",
       R"({"qualified_callable":"","status":"NO_APPROXIMATION_FAMILY_MAPPING"})", ""},
      {R"("action":"CLASSIFY_LIBRARY_CALL","qualified_callable":"numpy.gradient",)"
       R"("mapping":{"exact_semantic_operator":"Derivative","approximation_family_ids":["central_difference"],)"
       R"("domain_status":"EXTRAPOLATION"},"domain_status":"EXTRAPOLATION")",
       R"({"approximation_family_ids":["central_difference"],"derivative_is_exact_semantics":false,)"
       R"("exact_semantic_operator":"Derivative","provenance":{},"public_reference_semantics":{},)"
       R"("qualified_callable":"numpy.gradient","status":"EXACT_DISCRETE_SEMANTICS_RECORDED"})",
       ""},
      // A mapping of any other kind is a mapping without members.
      {R"("action":"CLASSIFY_LIBRARY_CALL","qualified_callable":"f","mapping":"interp")",
       R"({"approximation_family_ids":[],"derivative_is_exact_semantics":false,"exact_semantic_operator":null,)"
       R"("provenance":{},"public_reference_semantics":{},"qualified_callable":"f",)"
       R"("status":"EXACT_DISCRETE_SEMANTICS_RECORDED"})",
       ""},
      // Members present as null stay null.
      {R"("action":"CLASSIFY_LIBRARY_CALL","mapping":{"exact_semantic_operator":null,)"
       R"("approximation_family_ids":null,"public_reference_semantics":null,"provenance":null})",
       R"({"approximation_family_ids":null,"derivative_is_exact_semantics":false,"exact_semantic_operator":null,)"
       R"("provenance":null,"public_reference_semantics":null,"qualified_callable":"",)"
       R"("status":"EXACT_DISCRETE_SEMANTICS_RECORDED"})",
       ""},
      // The operator is compared case-sensitively.
      {R"("action":"CLASSIFY_LIBRARY_CALL","mapping":{"exact_semantic_operator":"interpolation"},)"
       R"("domain_status":"EXTRAPOLATION")",
       R"({"approximation_family_ids":[],"derivative_is_exact_semantics":false,)"
       R"("exact_semantic_operator":"interpolation","provenance":{},"public_reference_semantics":{},)"
       R"("qualified_callable":"","status":"EXACT_DISCRETE_SEMANTICS_RECORDED"})",
       ""},
      {interpolation + R"(,"domain_status":"EXTRAPOLATION")",
       interpolation_result("[]", "Extrapolation", "EXTRAPOLATION_RECOGNIZED"), ""},
      {interpolation + R"(,"domain_status":"INTERPOLATION")",
       interpolation_result(R"(["a","b"])", "Interpolation", "INTERPOLATION_RECOGNIZED"), ""},
      {interpolation + R"(,"domain_status":"")",
       interpolation_result(R"(["a","b"])", "Interpolation", "INTERPOLATION_RECOGNIZED"), ""},
      {interpolation + R"(,"domain_status":"extrapolation")",
       interpolation_result(R"(["a","b"])", "Interpolation", "INTERPOLATION_RECOGNIZED"), ""},
      {interpolation, interpolation_result(R"(["a","b"])", "Interpolation", "INTERPOLATION_DOMAIN_UNRESOLVED"), ""},
      {interpolation + R"(,"domain_status":null)",
       interpolation_result(R"(["a","b"])", "Interpolation", "INTERPOLATION_DOMAIN_UNRESOLVED"), ""},
  };
  for (const KernelCase& c : cases) expect_family(c);
}

// ---- APPROXIMATION_FAMILY: METADATA and the action ----------------------

TEST(ApproximationFamily, MetadataIsLookedUpByJsonPointer) {
  // The names are chosen to collide under a careless lookup. The member "a/b" stands beside "a"
  // holding "b", and their orders "slash" and "nested" show which one was reached. The names with
  // a tilde need escapes, and the empty names test whether an empty token is treated as a real
  // one.
  const std::string families =
      R"("families":{"central_difference":{"order":2},"a/b":{"order":"slash"},"a":{"b":{"order":"nested"}},)"
      R"("m~n":{"order":"tilde"},"":{"":"empty","x":"under empty"},"~1":"escaped",)"
      R"("arr":[{"order":"first"},{"order":"second"}],"s":"scalar"})";
  // The identifier is inserted as raw JSON, so a string must bring its own quotes, which allows
  // the rows with 7 and null to pass values that are no strings. The families are captured by
  // reference and are declared first for that reason.
  const auto metadata = [&families](std::string_view id) {
    return std::string(R"("action":"METADATA","rule":{"approximation_family_id":)") + std::string(id) + "}," +
           families;
  };
  // The refusal repeats the identifier as the request wrote it, with its escapes and slashes, and
  // not the name it decodes to.
  const auto not_found = [](std::string_view id) {
    return refused("APPROXIMATION_FAMILY_NOT_FOUND: " + std::string(id));
  };
  // The identifier acts as a pointer with its leading "/" left out. So "a/b" walks two levels to
  // "nested", and "a~1b" is one token that names "a/b". In "~01" the "~0" turns into a tilde and
  // the 1 follows it, which names the member "~1"; decoding in the other order would give a slash.
  // An index too large for an integer names nothing rather than wrapping round. The token "01"
  // fails on an array but is an ordinary member name on an object, and a member found with the
  // value null is a success.
  const KernelCase cases[] = {
      {metadata(R"("central_difference")"), R"({"value":{"order":2}})", ""},
      {metadata(R"("backward_difference")"), "", not_found("backward_difference")},
      // A "/" descends a level; "~1" and "~0" are the pointer's escapes.
      {metadata(R"("a/b")"), R"({"value":{"order":"nested"}})", ""},
      {metadata(R"("a~1b")"), R"({"value":{"order":"slash"}})", ""},
      {metadata(R"("m~0n")"), R"({"value":{"order":"tilde"}})", ""},
      {metadata(R"("m~n")"), "", not_found("m~n")},
      {metadata(R"("~01")"), R"({"value":"escaped"})", ""},
      {metadata(R"("~2")"), "", not_found("~2")},
      {metadata(R"("a~")"), "", not_found("a~")},
      // The empty identifier and a lone "/" name members with empty names.
      {metadata(R"("")"), R"({"value":{"":"empty","x":"under empty"}})", ""},
      {metadata(R"("/")"), R"({"value":"empty"})", ""},
      {metadata(R"("/x")"), R"({"value":"under empty"})", ""},
      // Arrays are indexed by position, without leading zeros or "-".
      {metadata(R"("arr/1")"), R"({"value":{"order":"second"}})", ""},
      {metadata(R"("arr/0/order")"), R"({"value":"first"})", ""},
      {metadata(R"("arr/01")"), "", not_found("arr/01")},
      {metadata(R"("arr/2")"), "", not_found("arr/2")},
      {metadata(R"("arr/-")"), "", not_found("arr/-")},
      {metadata(R"("arr/+1")"), "", not_found("arr/+1")},
      {metadata(R"("arr/99999999999999999999999")"), "", not_found("arr/99999999999999999999999")},
      {metadata(R"("s/0")"), "", not_found("s/0")},
      // No string identifier: no value.
      {metadata("7"), R"({"value":null})", ""},
      {metadata("null"), R"({"value":null})", ""},
      {R"("action":"METADATA")", R"({"value":null})", ""},
      {R"("action":"METADATA","rule":["central_difference"])", R"({"value":null})", ""},
      {R"("action":"METADATA","rule":{"approximation_family_id":"x"})", "", not_found("x")},
      // "families" as an array is indexed too.
      {R"("action":"METADATA","rule":{"approximation_family_id":"0"},"families":[{"order":1}])",
       R"({"value":{"order":1}})", ""},
      {R"("action":"METADATA","rule":{"approximation_family_id":"01"},"families":[{"order":1},{"order":2}])", "",
       not_found("01")},
      {R"("action":"METADATA","rule":{"approximation_family_id":"01"},"families":{"01":null})",
       R"({"value":null})", ""},
  };
  for (const KernelCase& c : cases) expect_family(c);
}

// An action that is missing or no string reads as empty, so nothing follows the colon. RESOLVE
// belongs to the proof operation and is unknown here. The proof operation's own refusal does not
// append the action, so the two messages can't share one expected text.
TEST(ApproximationFamily, UnknownActionsAreRefusedWithTheActionAppended) {
  const KernelCase cases[] = {
      {R"("action":"classify_library_call")", "",
       refused("UNSUPPORTED_APPROXIMATION_FAMILY_ACTION:classify_library_call")},
      {R"("action":"RESOLVE")", "", refused("UNSUPPORTED_APPROXIMATION_FAMILY_ACTION:RESOLVE")},
      {"", "", refused("UNSUPPORTED_APPROXIMATION_FAMILY_ACTION:")},
      {R"("action":1)", "", refused("UNSUPPORTED_APPROXIMATION_FAMILY_ACTION:")},
  };
  for (const KernelCase& c : cases) expect_family(c);
}

}  // namespace

namespace {

using quorlin::testing::repeat;

// ---- Size and depth -----------------------------------------------------

// A resolved partition is repeated in the evidence of every partition
// condition, so a result can grow as the partition times the conditions: the
// result budget stops it before it is built.
TEST(ApproximationProof, RepeatedPartitionEvidenceIsRefusedByTheResultBudget) {
  // The partition is an array of 100,000 zeros: 99,999 copies of "0," and a last one without a
  // comma. It is small enough to be accepted in a request, and only its repetition makes the
  // result large.
  const std::string partition = "[" + repeat("0,", 99999) + "0]";
  // Thirty conditions, 29 with a comma and one without. Each would carry its own copy of the
  // partition, which makes three million elements in the result from a request that holds the
  // partition once.
  const std::string conditions = repeat(R"({"kind":"PARTITION_CONDITION"},)", 29) + R"({"kind":"PARTITION_CONDITION"})";
  const std::string members = R"("action":"RESOLVE","proof":{"assumptions":[)" + conditions +
                              R"(]},"family":{},"context":{"partition_resolved":true,"partition":)" + partition + "}";
  // The refusal must come in place of an answer, so a result over the budget is not shortened or
  // returned in part.
  expect_proof({members, "", budget_refusal("approximation proof")});
  // Ten copies fit.
  const std::string fewer = R"("action":"RESOLVE","proof":{"assumptions":[)" +
                            repeat(R"({"kind":"PARTITION_CONDITION"},)", 9) + R"({"kind":"PARTITION_CONDITION"})" +
                            R"(]},"family":{},"context":{"partition_resolved":true,"partition":)" + partition + "}";
  // One million repeated elements still produce an answer. Without this second request the test
  // would also pass if partitions of this size were refused outright.
  EXPECT_NE(run_kernel(kernel_request("C", "APPROXIMATION_PROOF", fewer).c_str()).response, "");
}

// The four outer levels are the result object, the assumptions array, the assumption and its
// evidence object. A partition of 122 levels therefore reaches 126, the limit named in the
// refusal, and one of 123 levels reaches 127.
TEST(ApproximationProof, PartitionsAreEchoedOnlyAsDeepAsTheResponseReadsBack) {
  // The result nests the context's partition four levels deeper than its
  // own top, so the response carries a partition of 122 levels and refuses a
  // deeper one, which the request itself could hold.
  auto members = [](std::size_t levels) {
    // The partition consists of empty arrays nested in each other, so two levels give [[]] and the
    // count of opening brackets is the depth.
    return R"("action":"RESOLVE","proof":{"assumptions":[{"kind":"PARTITION_CONDITION"}]},)"
           R"("family":{},"context":{"partition_resolved":true,"partition":)" +
           repeat("[", levels) + repeat("]", levels) + "}";
  };
  const quorlin::testing::KernelOutcome deepest =
      run_kernel(kernel_request("C", "APPROXIMATION_PROOF", members(122)).c_str());
  EXPECT_EQ(deepest.error, "");
  // The closing brace after the partition is that of the evidence object. Including it in the
  // search shows that the partition came back complete and was not cut at some inner level.
  EXPECT_NE(deepest.response.find(R"("partition":)" + repeat("[", 122) + repeat("]", 122) + "}"), std::string::npos);
  // The response puts the result inside a further object, so reading it back checks that the
  // deepest accepted answer can still be parsed by the same JSON reader.
  EXPECT_NO_THROW(quorlin::json::parse(deepest.response));
  // The first value is one past the limit, so the edge is pinned from both sides; the other lies
  // further beyond it and must get the same message.
  for (std::size_t levels : {123u, 125u}) {
    const quorlin::testing::KernelOutcome deeper =
        run_kernel(kernel_request("C", "APPROXIMATION_PROOF", members(levels)).c_str());
    EXPECT_EQ(deeper.response, "") << levels;
    EXPECT_EQ(deeper.error, refused("approximation proof result nests deeper than 126 levels"));
  }
}

// The lookup is tested at two extremes, a long path that exists to its end and a far longer one
// that stops early. Neither may be refused for its length alone.
TEST(ApproximationFamily, DeepAndLongIdentifiersAreLookedUp) {
  // "families" nests 120 members named "a"; the identifier walks all of them.
  std::string families = "1";
  // Builds the nesting from the inside out: the text starts as the value 1, and each pass wraps it
  // in one more object.
  for (int level = 0; level < 120; ++level) families = R"({"a":)" + families + "}";
  std::string identifier = "a";
  // Starts at 1 because the identifier already holds its first "a". The result has 120 tokens, one
  // for each object, so the lookup ends exactly at the innermost value.
  for (int level = 1; level < 120; ++level) identifier += "/a";
  expect_family({R"("action":"METADATA","rule":{"approximation_family_id":")" + identifier + R"("},"families":)" +
                     families,
                 R"({"value":1})", ""});
  // An identifier of half a million empty tokens stops at the first level
  // that names nothing.
  const std::string slashes = repeat("/", 500000);
  // The first two empty tokens match the two members with empty names and reach an empty object,
  // where the third finds nothing. The refusal then repeats the whole identifier, all 500,000
  // slashes, without shortening it.
  expect_family({R"("action":"METADATA","rule":{"approximation_family_id":")" + slashes +
                     R"("},"families":{"":{"":{}}})",
                 "", refused("APPROXIMATION_FAMILY_NOT_FOUND: ") + slashes});
}

// ---- The pointer's own cases --------------------------------------------

TEST(JsonPointer, NamesTheDocumentOrNothingForMalformedPointers) {
  // The found pointer refers into this value, so the document is parsed once and outlives all the
  // lookups.
  const quorlin::json::Value document = quorlin::json::parse(R"({"a":[10,{"b":true}],"":{"":3}})");
  // Unlike the family lookup, a pointer here must bring its leading "/", so "a" names nothing, and
  // the empty pointer names the whole document instead of a member with an empty name. "/a/1/b"
  // goes through index 1 of the array to true, and a further token fails because a boolean has no
  // members. "/a/00" fails for its leading zero, although index 0 exists.
  const std::pair<std::string, std::string> cases[] = {
      {"", R"({"":{"":3},"a":[10,{"b":true}]})"},
      {"/", R"({"":3})"},
      {"//", "3"},
      {"/a/1/b", "true"},
      {"a", "(absent)"},
      {"/a/1/b/c", "(absent)"},
      {"/a/-", "(absent)"},
      {"/a/00", "(absent)"},
      {"/~", "(absent)"},
  };
  for (const auto& [pointer, expected] : cases) {
    // A malformed pointer and one that names nothing both give a null pointer, not an exception,
    // so the caller must test for null before using the value.
    const quorlin::json::Value* found = quorlin::json::find_pointer(document, pointer);
    EXPECT_EQ(found ? quorlin::json::to_compact(*found) : "(absent)", expected) << pointer;
  }
}

}  // namespace

namespace {

// A kernel-checked unconditional word names a bound or a convergence that
// holds whatever the assumptions; while one of them is only provided, covered
// by a reference contract or unresolved, the word keeps its qualifier.
TEST(ApproximationProof, UnconditionalWordsNeedEveryAssumptionProven) {
  // The written statuses are the same for all rows, so a row needs only its assumptions and what
  // the two words become.
  struct Case {
    std::string assumptions;
    std::string settled_proof;
    std::string settled_convergence;
  };
  // This is the reverse of the table in the settled-status test: the proof asks for the
  // unconditional words and must be lowered when an assumption falls short. The context's h of 0.5
  // proves nonnegative_step, "given" is only provided, "contract" is covered by a reference
  // contract, and "open" matches nothing. An empty list leaves nothing to prove, so the
  // unconditional words stand.
  const Case cases[] = {
      {"[]", R"("KERNEL_VERIFIED_ERROR_BOUND")", R"("KERNEL_VERIFIED_CONVERGENCE")"},
      {R"([{"assumption_id":"nonnegative_step"}])", R"("KERNEL_VERIFIED_ERROR_BOUND")",
       R"("KERNEL_VERIFIED_CONVERGENCE")"},
      {R"([{"assumption_id":"given"}])", R"("KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS")",
       R"("KERNEL_VERIFIED_CONVERGENCE_UNDER_ASSUMPTIONS")"},
      {R"([{"assumption_id":"contract"}])", R"("KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS")",
       R"("KERNEL_VERIFIED_CONVERGENCE_UNDER_ASSUMPTIONS")"},
      {R"([{"assumption_id":"nonnegative_step"},{"assumption_id":"open","kind":"TAYLOR_REMAINDER"}])",
       R"("KERNEL_VERIFIED_ERROR_BOUND_UNDER_ASSUMPTIONS")", R"("KERNEL_VERIFIED_CONVERGENCE_UNDER_ASSUMPTIONS")"},
  };
  for (const Case& c : cases) {
    // The theorem name is needed to get past the check on kernel-verified claims, and
    // kernel_checked must be true, or both words would fall back for that reason and hide the
    // effect of the assumptions.
    const std::string members =
        R"("kernel_checked":true,"family":{},"proof":{"lean_theorem_name":"Kestrune.T.t",)"
        R"("proof_status":"KERNEL_VERIFIED_ERROR_BOUND","convergence_status":"KERNEL_VERIFIED_CONVERGENCE",)"
        R"("assumptions":)" + c.assumptions + R"(},"context":{"h":0.5,"provided_assumptions":["given"],)"
        R"("reference_contract_assumptions":["contract"]})";
    // Both words are checked for the same members because one assumption short of proven must
    // qualify the bound and the convergence alike.
    EXPECT_EQ(resolved(members, "/proof_status"), c.settled_proof) << members;
    EXPECT_EQ(resolved(members, "/convergence/status"), c.settled_convergence) << members;
  }
}

}  // namespace

namespace {

// A kernel-verified convergence word stands on a named Lean theorem: the
// convergence theorem or the error-bound one. Naming neither (absent or null)
// leaves the convergence not proven, even in a kernel-checked request.
TEST(ApproximationProof, KernelVerifiedConvergenceNeedsATheorem) {
  // Each non-empty text ends in a comma because it is placed before further members of the proof.
  // Explicit nulls and missing names have to give the same outcome, and either one of the two
  // theorem names is enough.
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("CONVERGENCE_NOT_PROVEN")"},
      {R"("lean_convergence_theorem":null,"lean_theorem_name":null,)", R"("CONVERGENCE_NOT_PROVEN")"},
      {R"("lean_convergence_theorem":"Kestrune.C.c",)", R"("KERNEL_VERIFIED_CONVERGENCE")"},
      {R"("lean_theorem_name":"Kestrune.T.t",)", R"("KERNEL_VERIFIED_CONVERGENCE")"},
  };
  for (const auto& [theorems, settled] : cases) {
    // The proof has no assumptions, so with a theorem the "under assumptions" word is upgraded,
    // and both words settle to the same result. That is why a row needs only one expected value.
    for (const std::string status : {"KERNEL_VERIFIED_CONVERGENCE", "KERNEL_VERIFIED_CONVERGENCE_UNDER_ASSUMPTIONS"}) {
      // The proof status is a custom word on purpose. A kernel-verified one without a theorem name
      // would have the whole request refused, and there would be no convergence status to look at.
      const std::string members = R"("kernel_checked":true,"family":{},"proof":{)" + theorems +
                                  R"("proof_status":"CUSTOM_STATUS","convergence_status":")" + status + R"("})";
      EXPECT_EQ(resolved(members, "/convergence/status"), settled) << members;
    }
  }
}

}  // namespace
