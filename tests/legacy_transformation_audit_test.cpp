// The audit actions of LEGACY_TRANSFORMATIONS through kernel requests: rule
// applications (obligations, kinds, statuses, references, parameters and
// expression identifiers), hard constraints and the final verdicts, with
// their refusals.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "digest/digest.h"
#include "kernel_harness.h"

namespace {

using quorlin::testing::budget_refusal;
using quorlin::testing::expect_kernel;
using quorlin::testing::KernelCase;
using quorlin::testing::kernel_request;
using quorlin::testing::refused;
using quorlin::testing::run_kernel;

// Each case holds a request fragment, an expected response and an expected refusal. One of the
// last two stays empty, so a case expects either an answer or a refusal. The two refusals here are
// shared by several cases, while one-off refusals are spelled out where they are used.
const std::string kResultTooDeep = refused("TRANSFORMATION_RESULT_TOO_DEEP");
const std::string kProvenanceInvalid = refused("APPLICATION_PROVENANCE_INVALID");

// The fixed first argument and operation name must match those in the direct `run_kernel` calls of
// the budget test, or the two paths would exercise different operations.
void expect_audit(const KernelCase& c) { expect_kernel("B", "LEGACY_TRANSFORMATIONS", c); }

// `levels` counts arrays, not array contents: `nested(2, "x")` gives `[[x]]`, and an empty `inner`
// leaves an empty innermost array, so `nested(125, "")` is exactly 125 arrays deep. The depth
// limits tested below rest on that count.
std::string nested(std::size_t levels, const std::string& inner) {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

// A stable identifier computed independently: the digest of the compact text
// written out by hand.
std::string id_of(const std::string& prefix, const std::string& compact) {
  // Only the first 16 hexadecimal digits of the digest are kept, so an identifier reads like
  // "obligation-" followed by 16 digits. The digest covers the bytes of `compact` exactly as
  // given: one space or an unsorted key in the handwritten text would produce a different
  // identifier and fail the case.
  return prefix + "-" + quorlin::digest::sha256_hex(compact).substr(0, 16);
}

// `digested` determines only the identifier, while `statement` is what the answer displays. Both
// are spliced in without escaping, so a statement containing a quote must arrive already escaped,
// as `c\"0` does further down. The members stand in alphabetical order, the same compact form the
// expected answers use throughout.
std::string obligation(const std::string& digested, const std::string& statement, const std::string& kind,
                       bool discharged) {
  // Discharging changes two members together: the evidence goes from a bare null to a quoted text,
  // and the status from REMAINING to DISCHARGED. The quotes of the evidence belong to the chosen
  // value, because null must stay unquoted. The leading `std::string` makes the first `+` a
  // concatenation, since two plain character pointers cannot be added.
  return std::string(R"({"evidence":)") + (discharged ? R"("user supplied assumption")" : "null") +
         R"(,"kind":")" + kind + R"(","obligation_id":")" + id_of("obligation", digested) + R"(","statement":")" +
         statement + R"(","status":")" + (discharged ? "DISCHARGED" : "REMAINING") + "\"}";
}

// The digested text is the triple of rule id, index and condition, for example `["r1",0,"c0"]`.
// Whether the condition is discharged is not part of it, so an obligation keeps its identifier
// when an assumption moves it from the remaining list to the discharged one.
std::string condition(const std::string& digested, const std::string& statement, bool discharged) {
  return obligation(digested, statement, "RULE_ASSUMPTION", discharged);
}

// Here the digested text is a pair of rule id and a fixed word, with no index, so the bound cannot
// share a digested text with a condition's triple. It is written as remaining only: no case
// expects a discharged error bound, because an error theorem keeps the obligation from being
// listed at all.
std::string error_bound(const std::string& digested) {
  return obligation(digested, "approximation error bound", "APPROXIMATION_ERROR_BOUND", false);
}

// The parts of a rule application that vary between cases; the others are
// those of a request naming the source "s" and the target "t".
struct Application {
  // Two sorts of member are mixed in this type. The ones from `assumptions` through `rule_id` hold
  // complete JSON values that are spliced in as they stand, so lists need their brackets and texts
  // their quotes. `kind`, `source`, `status` and `target` hold bare text, and `written` adds the
  // quotes.
  std::string assumptions = "[]";
  std::string discharged = "[]";
  std::string hard_constraints = "null";
  std::string parameters = "{}";
  std::string reference = R"({"library_contract":null,"rule_provenance":null,"theorem_reference":null})";
  std::string remaining = "[]";
  // The quotes are part of the value because a rule id need not be a text: cases below replace it
  // with null, an object and a deeply nested array.
  std::string rule_id = R"("r1")";
  // EXACT with the verified status below is what a rule without a usable kind and without
  // conditions receives, so an unchanged `Application` is itself the expected answer for the
  // plainest request.
  std::string kind = "EXACT";
  std::string source = "s";
  std::string status = "EXACT_TRANSFORMATION_VERIFIED";
  std::string target = "t";
};

// Members are emitted in alphabetical order without spaces, and nothing is escaped or checked, so
// a malformed member in a case yields malformed expected text. The authorization status is
// constant here, since each application answered in these tests carries RULE_ALLOWED.
std::string written(const Application& a) {
  return R"({"assumptions":)" + a.assumptions + R"(,"authorization_status":"RULE_ALLOWED","discharged_obligations":)" +
         a.discharged + R"(,"hard_constraints":)" + a.hard_constraints + R"(,"parameters":)" + a.parameters +
         R"(,"reference":)" + a.reference + R"(,"remaining_obligations":)" + a.remaining + R"(,"rule_id":)" +
         a.rule_id + R"(,"rule_kind":")" + a.kind + R"(","source_expression_id":")" + a.source +
         R"(","status":")" + a.status + R"(","target_expression_id":")" + a.target + "\"}";
}

// An APPLICATION request for `rule` from the source "s" to the target "t",
// with further members.
std::string application_request(const std::string& rule, const std::string& more = "") {
  // The result is a run of members without enclosing braces, which is the form `kernel_request`
  // and the cases take. `more` must not begin with a comma, because one is added when it is
  // non-empty; an empty `more` adds none, which avoids a trailing comma. `rule` must be a complete
  // JSON object.
  return R"("action":"APPLICATION","rule":)" + rule +
         R"(,"source":{"expression_id":"s"},"target":{"expression_id":"t"})" + (more.empty() ? "" : "," + more);
}

// The parameter is a plain function pointer, so only lambdas without captures convert to it. Cases
// that need surrounding values such as `c0` or `approximation` therefore build their `Application`
// in a `[&]` lambda called on the spot.
Application with(void (*change)(Application&)) {
  Application a;
  change(a);
  return a;
}

TEST(LegacyTransformationAudit, ApplicationSplitsConditionsAndChoosesTheStatus) {
  // The number inside the triple is the condition's position in the rule, not in the list of
  // assumptions. These three obligations are reused by several cases, which works only while those
  // cases keep the id "r1" and the same positions.
  const std::string c0 = condition(R"(["r1",0,"c0"])", "c0", true);
  const std::string c1_open = condition(R"(["r1",1,"c1"])", "c1", false);
  const std::string approximation = error_bound(R"(["r1","approximation_error"])");
  const KernelCase cases[] = {
      // No kind and no conditions: an exact rule with nothing owed.
      {application_request(R"({"id":"r1"})"), written(Application()), ""},
      // Any case of the kind; every condition assumed.
      {application_request(R"({"id":"r1","kind":"exact_Under_assumptions","conditions":["c0","c1"]})",
             R"("assumptions":["x","c1",7,"c0"])"),
       written([&] {
         // The request assumes `["x","c1",7,"c0"]`. The number is dropped, while the texts keep
         // their order, including "x", which matches no condition.
         Application a;
         a.assumptions = R"(["x","c1","c0"])";
         // Discharged obligations follow the order of the rule's conditions, not of the
         // assumptions: c0 with index 0 comes first although the request assumes c1 before it.
         a.discharged = c0 + "," + condition(R"(["r1",1,"c1"])", "c1", true);
         a.discharged = "[" + a.discharged + "]";
         a.kind = "EXACT_UNDER_ASSUMPTIONS";
         a.status = "EXACT_TRANSFORMATION_VERIFIED_UNDER_ASSUMPTIONS";
         return a;
       }()),
       ""},
      // One open condition: obligations remain whatever the kind, and an
      // under-assumptions rule is not verified.
      {application_request(R"({"id":"r1","kind":"EXACT_UNDER_ASSUMPTIONS","conditions":["c0","c1"]})", R"("assumptions":["c0"])"),
       written([&] {
         // Of the two conditions only c0 is assumed, so index 0 goes to the discharged list and
         // index 1 to the remaining one. The index is taken before the split: c1 is the first
         // remaining entry, yet its identifier still digests `["r1",1,"c1"]`.
         Application a;
         a.assumptions = R"(["c0"])";
         a.discharged = "[" + c0 + "]";
         a.remaining = "[" + c1_open + "]";
         a.kind = "EXACT_UNDER_ASSUMPTIONS";
         a.status = "TRANSFORMATION_OBLIGATION_REMAINING";
         return a;
       }()),
       ""},
      // Non-text conditions are skipped and do not count in the index.
      {application_request(R"({"id":"r1","kind":"identity","conditions":[1,"c0",null]})"), written([&] {
         Application a;
         // In `[1,"c0",null]` the text sits at position 1, but it gets index 0 because only texts
         // are counted. Counting raw positions would digest `["r1",1,"c0"]` and change the
         // identifier.
         a.remaining = "[" + condition(R"(["r1",0,"c0"])", "c0", false) + "]";
         a.kind = "IDENTITY";
         a.status = "TRANSFORMATION_OBLIGATION_REMAINING";
         return a;
       }()),
       ""},
      // A repeated condition is owed twice, under two identifiers.
      {application_request(R"({"id":"r1","conditions":["c0","c0"]})"), written([&] {
         Application a;
         // Both entries show the same statement, and only the index in the digested triple, 0 and
         // then 1, tells their identifiers apart. Merging equal conditions would lose one of the
         // obligations.
         a.remaining = "[" + condition(R"(["r1",0,"c0"])", "c0", false) + "," +
                       condition(R"(["r1",1,"c0"])", "c0", false) + "]";
         a.status = "TRANSFORMATION_OBLIGATION_REMAINING";
         return a;
       }()),
       ""},
      // An approximation without an error theorem (absent or null) owes the
      // error bound after its open conditions.
      {application_request(R"({"id":"r1","kind":"approximation","conditions":["c1"]})"), written([&] {
         Application a;
         // The single condition c1 has index 0 here, so the shared `c1_open`, which digests index
         // 1, cannot be reused. The open condition does not lead to the general status for
         // remaining obligations: for an approximation the unproven error decides the word.
         a.remaining = "[" + condition(R"(["r1",0,"c1"])", "c1", false) + "," + approximation + "]";
         a.kind = "APPROXIMATION";
         a.status = "APPROXIMATION_ERROR_NOT_YET_PROVEN";
         return a;
       }()),
       ""},
      {application_request(R"({"id":"r1","kind":"APPROXIMATION","error_theorem":null})"), written([&] {
         // A null `error_theorem` counts as none, so the bound is owed even though the rule has no
         // conditions at all.
         Application a;
         a.remaining = "[" + approximation + "]";
         a.kind = "APPROXIMATION";
         a.status = "APPROXIMATION_ERROR_NOT_YET_PROVEN";
         return a;
       }()),
       ""},
      // With an error theorem and nothing open an approximation is
      // recognized, never exact; so is a truncation.
      {application_request(R"({"id":"r1","kind":"APPROXIMATION","error_theorem":"T","conditions":["c0"]})",
             R"("assumptions":["c0"])"),
       written([&] {
         // Both parts are needed for the recognized status: the theorem removes the error bound
         // and the assumption discharges c0. Neither turns the approximation into an exact result.
         Application a;
         a.assumptions = R"(["c0"])";
         a.discharged = "[" + c0 + "]";
         a.kind = "APPROXIMATION";
         a.status = "APPROXIMATION_RECOGNIZED";
         return a;
       }()),
       ""},
      {application_request(R"({"id":"r1","kind":"TRUNCATION"})"), written(with([](Application& a) {
         // The rule names no error theorem, yet the remaining list stays empty: the missing bound
         // is owed by the kind APPROXIMATION and not by a truncation.
         a.kind = "TRUNCATION";
         a.status = "APPROXIMATION_RECOGNIZED";
       })),
       ""},
      // The full Unicode upper case: "ß" becomes "SS", and the dotless ı
      // upper-cases to I, so the kind is an approximation.
      {application_request(R"({"id":"r1","kind":"straße"})"), written(with([](Application& a) { a.kind = "STRASSE"; })), ""},
      {application_request(R"({"id":"r1","kind":"approxımation"})"), written([&] {
         // The kind is compared after upper-casing. An ASCII-only conversion would leave the
         // dotless letter alone, miss APPROXIMATION and drop the error bound from the answer.
         Application a;
         a.remaining = "[" + approximation + "]";
         a.kind = "APPROXIMATION";
         a.status = "APPROXIMATION_ERROR_NOT_YET_PROVEN";
         return a;
       }()),
       ""},
      // A kind that is no text is the default.
      {application_request(R"({"id":"r1","kind":5})"), written(Application()), ""},
      // No rule id: null is digested and copied.
      {application_request(R"({"conditions":["c0"]})"), written([&] {
         // The missing id takes part in the digest as the bare word null, giving `[null,0,"c0"]`.
         // Digesting an empty text or the quoted word "null" would yield other identifiers.
         Application a;
         a.remaining = "[" + condition(R"([null,0,"c0"])", "c0", false) + "]";
         a.rule_id = "null";
         a.status = "TRANSFORMATION_OBLIGATION_REMAINING";
         return a;
       }()),
       ""},
      // An object id is digested in its compact text, keys sorted.
      {application_request(R"({"id":{"b":1,"a":[2.5]},"conditions":["c\"0"]})"), written([&] {
         // The request writes "b" before "a", while both the digest and the copied id use sorted
         // keys, so member order in a request does not affect identifiers. The condition is
         // digested in its escaped form, backslash included, and that same escaped text appears as
         // the statement.
         Application a;
         a.remaining = "[" + condition(R"([{"a":[2.5],"b":1},0,"c\"0"])", R"(c\"0)", false) + "]";
         a.rule_id = R"({"a":[2.5],"b":1})";
         a.status = "TRANSFORMATION_OBLIGATION_REMAINING";
         return a;
       }()),
       ""},
  };
  for (const KernelCase& c : cases) expect_audit(c);
}

// A rule of a non-exact kind, as the knowledge entries tell the kinds apart,
// never gets an exact word: with nothing owed it is a recognized
// approximation, with anything owed the words stay as they were. Exact kinds
// keep the exact words.
TEST(LegacyTransformationAudit, ApplicationNeverCallsANonExactRuleExact) {
  struct Row {
    const char* kind;     // as the rule writes it
    const char* upper;    // the rule kind recorded
    const char* settled;  // the status with every condition discharged
  };
  // The spellings mix lower, upper and capitalized forms, so each row also checks that the
  // recorded kind is the upper-case one. The first six rows settle as recognized approximations;
  // the last four are exact kinds, and only EXACT_UNDER_ASSUMPTIONS carries its assumptions into
  // the status.
  const Row rows[] = {
      {"TRUNCATION", "TRUNCATION", "APPROXIMATION_RECOGNIZED"},
      {"sampling", "SAMPLING", "APPROXIMATION_RECOGNIZED"},
      {"Discretization", "DISCRETIZATION", "APPROXIMATION_RECOGNIZED"},
      {"transformation", "TRANSFORMATION", "APPROXIMATION_RECOGNIZED"},
      {"algorithmic_realization", "ALGORITHMIC_REALIZATION", "APPROXIMATION_RECOGNIZED"},
      {"approximation", "APPROXIMATION", "APPROXIMATION_RECOGNIZED"},
      {"exact", "EXACT", "EXACT_TRANSFORMATION_VERIFIED"},
      {"identity", "IDENTITY", "EXACT_TRANSFORMATION_VERIFIED"},
      {"DEFINITIONAL", "DEFINITIONAL", "EXACT_TRANSFORMATION_VERIFIED"},
      {"exact_under_assumptions", "EXACT_UNDER_ASSUMPTIONS", "EXACT_TRANSFORMATION_VERIFIED_UNDER_ASSUMPTIONS"},
  };
  // Both obligations digest the same triple and so share one identifier. They differ only in
  // evidence and status.
  const std::string c0 = condition(R"(["r1",0,"c0"])", "c0", true);
  const std::string c0_open = condition(R"(["r1",0,"c0"])", "c0", false);
  for (const Row& row : rows) {
    // Each kind gets the same error theorem, so that the condition c0 is the only thing that can
    // be owed. Without the theorem the APPROXIMATION row would still owe its error bound after c0
    // is assumed, and could not reach its settled status.
    const std::string rule = std::string(R"({"id":"r1","kind":")") + row.kind +
                             R"(","error_theorem":"Kestrune.Series.tail_bound","conditions":["c0"]})";
    // The same rule is sent twice. With c0 assumed it must show the row's settled status; without
    // the assumption it must show what is owed.
    Application settled;
    settled.assumptions = R"(["c0"])";
    settled.discharged = "[" + c0 + "]";
    settled.kind = row.upper;
    settled.status = row.settled;
    expect_audit({application_request(rule, R"("assumptions":["c0"])"), written(settled), ""});
    // An open condition is owed whatever the kind.
    Application open;
    open.remaining = "[" + c0_open + "]";
    open.kind = row.upper;
    // The error theorem does not help while c0 is open: an approximation still reports its error
    // as unproven, and the other kinds share the general word. The conversion to `std::string`
    // makes this a comparison of texts; comparing the literals directly would compare addresses.
    open.status = std::string(row.upper) == "APPROXIMATION" ? "APPROXIMATION_ERROR_NOT_YET_PROVEN"
                                                            : "TRANSFORMATION_OBLIGATION_REMAINING";
    expect_audit({application_request(rule), written(open), ""});
  }
  // FINALIZE takes the recorded approximation as the approximation it is.
  expect_audit({R"("action":"FINALIZE","mode":"APPROXIMATION","matched":true,"application":{"status":"APPROXIMATION_RECOGNIZED"})",
                R"({"diagnostics":[],"relation":"APPROXIMATION_OF","status":"APPROXIMATION_RECOGNIZED"})", ""});
}

TEST(LegacyTransformationAudit, ApplicationBuildsTheReferenceParametersAndIdentifiers) {
  const KernelCase cases[] = {
      // The soundness theorem of neutral elimination follows the source's
      // operation, over the rule's own theorem.
      {R"("action":"APPLICATION","rule":{"id":"neutral_element_elimination","theorem_reference":"T"},)"
       R"("source":{"expression_id":"s","outputs":[{"x":{"op":"Multiply"}}]},"target":{"expression_id":"t"})",
       written(with([](Application& a) {
         // The product lies inside an output, under the member "x", so the source is searched in
         // depth and not just at its top. The theorem "T" given by the rule is replaced.
         a.rule_id = R"("neutral_element_elimination")";
         a.reference = R"({"library_contract":null,"rule_provenance":null,)"
                       R"("theorem_reference":"Kestrune.Semantics.Transformation.multiply_neutral_sound"})";
       })),
       ""},
      {application_request(R"({"id":"neutral_element_elimination","theorem_reference":"T"})"), written(with([](Application& a) {
         // The source holds only an identifier and no product, so the addition theorem is the
         // fallback. This rule replaces "T" either way, unlike the commutative rule below.
         a.rule_id = R"("neutral_element_elimination")";
         a.reference = R"({"library_contract":null,"rule_provenance":null,)"
                       R"("theorem_reference":"Kestrune.Semantics.Transformation.add_neutral_sound"})";
       })),
       ""},
      {R"("action":"APPLICATION","rule":{"id":"simple_commutative_normalization","theorem_reference":"T"},)"
       R"("source":{"expression_id":"s","op":"Multiply"},"target":{"expression_id":"t"})",
       written(with([](Application& a) {
         // Here the Multiply operation is the source itself, not part of an output list, and it is
         // found there as well.
         a.rule_id = R"("simple_commutative_normalization")";
         a.reference = R"({"library_contract":null,"rule_provenance":null,)"
                       R"("theorem_reference":"Kestrune.Semantics.Transformation.multiply_commutative_sound"})";
       })),
       ""},
      // Without a product the rule keeps its own theorem.
      {application_request(R"({"id":"simple_commutative_normalization","theorem_reference":["T"],"provenance":{"p":1},)"
             R"("library_contract":"L"})"),
       written(with([](Application& a) {
         // The rule's `provenance` reaches the answer under the name `rule_provenance`, and the
         // theorem reference is copied whatever its type, here an array.
         a.rule_id = R"("simple_commutative_normalization")";
         a.reference = R"({"library_contract":"L","rule_provenance":{"p":1},"theorem_reference":["T"]})";
       })),
       ""},
      // Parameters named by the rule are picked from the request's
      // provenance (h kept, n absent), which the reference keeps whole; the
      // rule's members overwrite members of the same name.
      {application_request(R"({"id":"r1","parameters":["h","n",3,"h"]})",
             R"("provenance":{"parameters":{"h":0.1,"k":2},"theorem_reference":"old","z":true})"),
       written(with([](Application& a) {
         // The rule names `["h","n",3,"h"]`: h is found and appears once despite being named
         // twice, n has no value and the number names nothing. k was given but not named, so it
         // shows only in the reference. The old theorem is overwritten with null because this rule
         // has none: an absent rule member still replaces the request's value.
         a.parameters = R"({"h":0.1})";
         a.reference = R"({"library_contract":null,"parameters":{"h":0.1,"k":2},"rule_provenance":null,)"
                       R"("theorem_reference":null,"z":true})";
       })),
       ""},
      // Parameters that are no object give none; a null provenance is the
      // empty one.
      {application_request(R"({"id":"r1","parameters":["h"]})", R"("provenance":{"parameters":["h"]})"),
       written(with([](Application& a) {
         // The array `["h"]` cannot be looked up by name, so the parameters stay empty, yet the
         // reference keeps it unchanged. Having the wrong shape inside the provenance is not
         // refused; only a provenance that is itself neither an object nor null is.
         a.reference = R"({"library_contract":null,"parameters":["h"],"rule_provenance":null,"theorem_reference":null})";
       })),
       ""},
      {application_request(R"({"id":"r1","parameters":["h"]})", R"("provenance":null)"), written(Application()), ""},
      // An approximation family, even null, adds its statuses.
      {application_request(R"({"id":"r1","approximation_family":null})"), written(with([](Application& a) {
         // Presence of the member decides, not its value: a null family brings the three status
         // members, while a rule without the member gets none of them. The rule kind is not
         // touched and stays EXACT.
         a.reference = R"({"approximation_family":null,"convergence_proof_status":)"
                       R"("CONVERGENCE_PROOF_NOT_YET_ESTABLISHED","convergence_status":"CONVERGENCE_ORDER_RECORDED",)"
                       R"("error_proof_status":"APPROXIMATION_ERROR_NOT_YET_PROVEN","library_contract":null,)"
                       R"("rule_provenance":null,"theorem_reference":null})";
       })),
       ""},
      // "checks" is copied as it stands.
      {application_request(R"({"id":"r1"})", R"("checks":{"checks":[],"failures":["x"]})"),
       written(with([](Application& a) { a.hard_constraints = R"({"checks":[],"failures":["x"]})"; })), ""},
  };
  for (const KernelCase& c : cases) expect_audit(c);

  // Identifiers: a text "expression_id", else the digest of "outputs", else
  // of the whole expression (null when absent).
  Application ids;
  // The source's identifier 7 is no text, so its outputs are digested with sorted keys. The target
  // has the number 5 and no outputs, so the whole expression is digested, including the unusable
  // `expression_id` member itself.
  ids.source = id_of("expression", R"([{"a":2,"b":1}])");
  ids.target = id_of("expression", R"({"expression_id":5,"op":"Add"})");
  expect_audit({R"("action":"APPLICATION","rule":{"id":"r1"},"source":{"expression_id":7,"outputs":[{"b":1,"a":2}]},)"
                R"("target":{"op":"Add","expression_id":5})",
                written(ids), ""});
  Application absent;
  // Both identifiers digest the word null, for different reasons: the source is missing
  // altogether, while the target has an `outputs` member that is null. That member still counts as
  // present; falling through to the whole expression would digest `{"outputs":null}` instead.
  absent.source = id_of("expression", "null");
  absent.target = id_of("expression", "null");
  expect_audit({R"("action":"APPLICATION","rule":{"id":"r1"},"target":{"outputs":null})", written(absent), ""});
}

TEST(LegacyTransformationAudit, ApplicationRefusesProvenanceThatIsNoObjectAndAnswersTooDeep) {
  // The accepted depth is 126 levels, counting the result object itself. Copied checks of 125
  // arrays sit directly in the result, 1 + 125 = 126, and pass; 126 arrays make 127 and are
  // refused. Values copied into the reference lie one object deeper, so 125 arrays there already
  // make 127. The rule id sits directly in the result again and passes with 125.
  const KernelCase cases[] = {
      {application_request(R"({"id":"r1"})", R"("provenance":"p")"), "", kProvenanceInvalid},
      {application_request(R"({"id":"r1"})", R"("provenance":[])"), "", kProvenanceInvalid},
      {application_request(R"({"id":"r1"})", R"("provenance":0)"), "", kProvenanceInvalid},
      {application_request(R"({"id":"r1"})", R"("provenance":false)"), "", kProvenanceInvalid},
      // Copies that would nest the response past what it may carry.
      {application_request(R"({"id":"r1"})", R"("checks":)" + nested(125, "")),
       written(with([](Application& a) { a.hard_constraints = nested(125, ""); })), ""},
      {application_request(R"({"id":"r1"})", R"("checks":)" + nested(126, "")), "", kResultTooDeep},
      {application_request(R"({"id":"r1","provenance":)" + nested(125, "") + "}"), "", kResultTooDeep},
      {application_request(R"({"id":"r1"})", R"("provenance":{"p":)" + nested(125, "") + "}"), "", kResultTooDeep},
      {application_request(R"({"id":"r1","approximation_family":)" + nested(125, "") + "}"), "", kResultTooDeep},
      // A rule id sits no deeper in the answer than in the request.
      {application_request(R"({"id":)" + nested(125, "") + "}"),
       written(with([](Application& a) { a.rule_id = nested(125, ""); })), ""},
  };
  for (const KernelCase& c : cases) expect_audit(c);
}

// A long rule id is hashed once for all conditions; every identifier is
// still the digest of the whole [id, i, condition] text.
TEST(LegacyTransformationAudit, ObligationIdentifiersDigestTheWholeTripleForLongIds) {
  // With its opening bracket, quotes and comma, this id makes a shared beginning of 304 bytes:
  // four SHA-256 blocks of 64 bytes and 48 bytes of a fifth. A digest continued from that
  // beginning must carry the partial block along correctly.
  const std::string id(300, 'q');
  std::string conditions;
  std::string remaining;
  for (int i = 0; i < 40; ++i) {
    // Texts grow from "c" to "c" with 39 letters after it, so the digested triples range from 310
    // to 350 bytes. Their ends fall on both sides of the 320-byte block boundary, which exercises
    // short and long closing blocks.
    const std::string text = "c" + std::string(static_cast<std::size_t>(i), 'x');
    conditions += (i ? ",\"" : "\"") + text + "\"";
    // The triple is spelled out in full for each condition, so the expected identifier comes from
    // hashing the whole text at once and does not depend on any shared beginning.
    remaining += (i ? "," : "") +
                 condition("[\"" + id + "\"," + std::to_string(i) + ",\"" + text + "\"]", text, false);
  }
  Application a;
  a.rule_id = "\"" + id + "\"";
  a.remaining = "[" + remaining + "]";
  a.status = "TRANSFORMATION_OBLIGATION_REMAINING";
  expect_audit({application_request(R"({"id":")" + id + R"(","conditions":[)" + conditions + "]}"), written(a), ""});
}

// Answers that would build more than the result budget are refused before
// they are built; just under it they are answered.
TEST(LegacyTransformationAudit, AnswersLargerThanTheBudgetAreRefused) {
  // An obligation or check costs about a hundred units and its text's
  // bytes: 5000 texts of 400 bytes pass the budget, 1000 do not.
  const std::string padding(400, 'p');
  // Despite its name, `half` receives the first 1000 of the 5000 texts, a fifth of `many`.
  std::string many;
  std::string half;
  for (int i = 0; i < 5000; ++i) {
    // The leading number makes each text distinct. That matters for the observables, which are
    // merged so that each appears once: 5000 equal texts would collapse into a single check and
    // stay far below the budget.
    const std::string text = "\"" + std::to_string(i) + padding + "\"";
    many += (i ? "," : "") + text;
    if (i < 1000) half += (i ? "," : "") + text;
  }
  // One copied value of this size is enough for a refusal, with no conditions involved, so the
  // budget covers copied request data as well as generated obligations.
  const std::string big(2'100'000, 'b');
  // The refusal names what was being built, so the two application cases expect one label and the
  // constraint case another.
  const KernelCase cases[] = {
      {application_request(R"({"id":"r1","conditions":[)" + many + "]}"), "", budget_refusal("rule application")},
      {application_request(R"({"id":"r1"})", R"("checks":")" + big + "\""), "", budget_refusal("rule application")},
      {R"("action":"HARD_CONSTRAINTS","context":{"required_observables":[)" + many + "]}", "",
       budget_refusal("hard constraint checks")},
  };
  for (const KernelCase& c : cases) expect_audit(c);
  // The answer is large, so only its verdict is searched for instead of writing out all 1000
  // obligations. The kernel is called directly because `expect_audit` needs a complete expected
  // response.
  const std::string answered =
      run_kernel(kernel_request("B", "LEGACY_TRANSFORMATIONS",
                                application_request(R"({"id":"r1","conditions":[)" + half + "]}"))
                     .c_str())
          .response;
  // Individual obligations carry the status REMAINING, so this longer word can match only the
  // status of the application as a whole.
  EXPECT_NE(answered.find(R"("status":"TRANSFORMATION_OBLIGATION_REMAINING")"), std::string::npos);
  const std::string checked =
      run_kernel(kernel_request("B", "LEGACY_TRANSFORMATIONS",
                                R"("action":"HARD_CONSTRAINTS","context":{"required_observables":[)" + half + "]}")
                     .c_str())
          .response;
  // No rule supports any observable here, so the list of failures must begin with this name. A
  // refusal or an empty list would not contain the searched text.
  EXPECT_NE(checked.find(R"("failures":["required_observable")"), std::string::npos);
}

// `detail` must be a complete JSON text with its own quotes, since some details contain escaped
// quotes, while `name` is bare and is quoted here.
std::string check(const std::string& name, const std::string& detail, bool satisfied) {
  return R"({"constraint":")" + name + R"(","detail":)" + detail + R"(,"status":")" +
         (satisfied ? "SATISFIED" : "FAILED") + "\"}";
}

// `failures` repeats the names of the failed checks in the order of `list`, once per failed check.
// Nothing derives it from the list, so a case that changes a check's outcome must change both
// arguments. Two empty arguments describe a request that triggers no checks.
std::string checks(const std::string& list, const std::string& failures) {
  return R"({"checks":[)" + list + R"(],"failures":[)" + failures + "]}";
}

TEST(LegacyTransformationAudit, HardConstraintsRunTheFixedChecks) {
  // The closing comma lets each case go on with its next member. The first case has none to add
  // and spells the action out alone.
  const std::string hc = R"("action":"HARD_CONSTRAINTS",)";
  // The detail states the requirement and reads the same whether the check is satisfied or failed;
  // only the status differs.
  const std::string finite = R"("finite domain must be explicit")";
  // Conditions are strict about type: a requirement of "true" as text starts no check, and a
  // context value of 1 does not satisfy one. For observables, {b, a} and {a, B} merge to B, a, b,
  // and only the supported a passes. A compatibility check passes only when the context holds the
  // boolean true, so "yes" fails. An estimate equal to its maximum passes, 0.1 against 0.1. A
  // `maximum_selection_error` given as text still hides `maximum_error`, so no check is made at
  // all.
  const KernelCase cases[] = {
      {R"("action":"HARD_CONSTRAINTS")", checks("", ""), ""},
      // Finite domain: a FiniteSum anywhere in the theory, else the context.
      {hc + R"("transformation_set":{"hard_constraints":{"finite_domain_required":true}},)"
            R"("theory":{"outputs":[{"expression":{"op":"Add","args":[{"op":"FiniteSum"}]}}]})",
       checks(check("finite_domain_required", finite, true), ""), ""},
      {hc + R"("transformation_set":{"hard_constraints":{"finite_domain_required":true}},"context":{"finite_domain":1})",
       checks(check("finite_domain_required", finite, false), R"("finite_domain_required")"), ""},
      {hc + R"("transformation_set":{"hard_constraints":{"finite_domain_required":true}},)"
            R"("context":{"finite_domain":true})",
       checks(check("finite_domain_required", finite, true), ""), ""},
      {hc + R"("transformation_set":{"hard_constraints":{"finite_domain_required":"true"}})", checks("", ""), ""},
      // Derivative order: 2 is not 2.0; the output expression is searched
      // when the theory has one.
      {hc + R"("rule":{"source_pattern":{"op":"Derivative","order":2}},)"
            R"("theory":{"outputs":[{"expression":{"op":"Derivative","order":2}}]})",
       checks(check("required_derivative_order", R"("required order 2")", true), ""), ""},
      {hc + R"("rule":{"source_pattern":{"op":"Derivative","order":2}},)"
            R"("theory":{"outputs":[{"expression":{"op":"Derivative","order":2.0}}]})",
       checks(check("required_derivative_order", R"("required order 2")", false), R"("required_derivative_order")"),
       ""},
      {hc + R"("rule":{"source_pattern":{"op":"Derivative","order":"2"}},)"
            R"("theory":{"outputs":[{"other":{"op":"Derivative","order":"2"}}]})",
       checks(check("required_derivative_order", R"("required order \"2\"")", true), ""), ""},
      {hc + R"("rule":{"source_pattern":{"op":"Derivative","order":null}},"theory":{"op":"Derivative"})",
       checks(check("required_derivative_order", R"("required order null")", false), R"("required_derivative_order")"),
       ""},
      {hc + R"("rule":{"source_pattern":{"op":"Derivative"}},"theory":{"op":"Derivative"})", checks("", ""), ""},
      // Observables: the union in byte order, each once.
      {hc + R"("rule":{"supported_observables":["a"]},"transformation_set":{"required_observables":["b","a",1]},)"
            R"("context":{"required_observables":["a","B"]})",
       checks(check("required_observable", R"("required observable B")", false) + "," +
                  check("required_observable", R"("required observable a")", true) + "," +
                  check("required_observable", R"("required observable b")", false),
              R"("required_observable","required_observable")"),
       ""},
      // Compatibility: the rule's value wins, null included; the detail is
      // the value's compact text.
      {hc + R"("rule":{"hard_constraints":{"axis_compatibility":null}},)"
            R"("transformation_set":{"hard_constraints":{"axis_compatibility":"x","nonzero_denominator":true,)"
            R"("shape_compatibility":{"b":1,"a":2}}},"context":{"axis_compatibility":true,"nonzero_denominator":"yes"})",
       checks(check("axis_compatibility", R"("null")", true) + "," +
                  check("shape_compatibility", R"("{\"a\":2,\"b\":1}")", false) + "," +
                  check("nonzero_denominator", R"("true")", false),
              R"("shape_compatibility","nonzero_denominator")"),
       ""},
      {hc + R"("transformation_set":{"hard_constraints":{"domain_restriction":"x>0"}})",
       checks(check("domain_restriction", R"("\"x>0\"")", false), R"("domain_restriction")"), ""},
      // Selection error: plain decimals, maximum_selection_error first.
      {hc + R"("rule":{"selection_error_estimate":0.1},"transformation_set":{"hard_constraints":{"maximum_error":0.1}})",
       checks(check("maximum_error", R"("unproven selection estimate=0.1, maximum=0.1")", true), ""), ""},
      {hc + R"("rule":{"selection_error_estimate":0.2},"transformation_set":{"hard_constraints":{"maximum_error":0.1}})",
       checks(check("maximum_error", R"("unproven selection estimate=0.2, maximum=0.1")", false),
              R"("maximum_error")"),
       ""},
      {hc + R"("rule":{"selection_error_estimate":0.5},"transformation_set":{"hard_constraints":{"maximum_error":1}})",
       checks(check("maximum_error", R"("unproven selection estimate=0.5, maximum=1")", true), ""), ""},
      {hc + R"("rule":{"selection_error_estimate":1e-7},"transformation_set":{"hard_constraints":)"
            R"({"maximum_selection_error":0.0000001,"maximum_error":0}})",
       checks(check("maximum_error", R"("unproven selection estimate=0.0000001, maximum=0.0000001")", true), ""), ""},
      {hc + R"("rule":{"selection_error_estimate":0.1},"transformation_set":{"hard_constraints":)"
            R"({"maximum_selection_error":"0.2","maximum_error":0.1}})",
       checks("", ""), ""},
      {hc + R"("rule":{"selection_error_estimate":"0.1"},"transformation_set":{"hard_constraints":{"maximum_error":1}})",
       checks("", ""), ""},
  };
  for (const KernelCase& c : cases) expect_audit(c);
}

TEST(LegacyTransformationAudit, HardConstraintsCheckApproximationPreconditionsByFamily) {
  // Spacing counts as explicit when it is present and not null, so 0 passes, or when
  // `spacing_resolved` is true.
  const std::string spacing = R"("finite-difference spacing must be explicit")";
  // A central stencil is always checked and needs the region to be exactly "interior"; the
  // capitalized "Interior" fails, and so would a missing region.
  const std::string central = R"("central stencil requires an explicitly interior location")";
  // Forward and backward stencils get this check only when the context says `at_boundary`. Away
  // from the boundary the check is absent, not listed as satisfied.
  const std::string one_sided = R"("one-sided boundary stencil must be authorized")";
  const std::string partition = R"("integration partition and step must be explicit")";
  const std::string simpson = R"("composite Simpson rule requires an even interval count")";
  // This check and the next read the same status but ask different things. EXTRAPOLATION is a
  // known relation, so the first passes and the second fails; with no status the first fails and
  // the second passes. Neither outcome can be derived from the other.
  const std::string domain = R"("query/support domain relation must be known")";
  const std::string extrapolation = R"("extrapolation is not interpolation")";
  // The family is bare text that gets quoted here, while the context must be a whole JSON object.
  const auto request = [](const std::string& family, const std::string& context) {
    return R"("action":"HARD_CONSTRAINTS","rule":{"approximation_family_id":")" + family + R"("},"context":)" +
           context;
  };
  // Matching is on the identifier's text and is case-sensitive, so "Simpson_Rule" triggers
  // nothing. The word "difference" anywhere asks for spacing, but "my_central_difference" gets no
  // stencil check because it does not begin with the stencil's name.
  // "difference_interpolation_rule" collects the spacing, partition and interpolation checks in
  // that order, whatever the order of words in the id.
  const KernelCase cases[] = {
      {request("central_difference_2", R"({"spacing":0.5,"stencil_region":"interior"})"),
       checks(check("spacing_resolved", spacing, true) + "," + check("boundary_stencil", central, true), ""), ""},
      {request("central_difference", R"({"spacing":null,"stencil_region":"Interior"})"),
       checks(check("spacing_resolved", spacing, false) + "," + check("boundary_stencil", central, false),
              R"("spacing_resolved","boundary_stencil")"),
       ""},
      {request("forward_difference", R"({"spacing_resolved":true})"),
       checks(check("spacing_resolved", spacing, true), ""), ""},
      {request("backward_difference_1", R"({"at_boundary":true})"),
       checks(check("spacing_resolved", spacing, false) + "," + check("boundary_stencil", one_sided, false),
              R"("spacing_resolved","boundary_stencil")"),
       ""},
      {request("forward_difference", R"({"at_boundary":true,"boundary_stencil_authorized":true,"spacing":0})"),
       checks(check("spacing_resolved", spacing, true) + "," + check("boundary_stencil", one_sided, true), ""), ""},
      // Only a prefix selects a stencil check.
      {request("my_central_difference", "{}"), checks(check("spacing_resolved", spacing, false),
                                                        R"("spacing_resolved")"),
       ""},
      {request("simpson_rule", R"({"partition_resolved":true})"),
       checks(check("integration_partition", partition, true) + "," + check("simpson_even_intervals", simpson, false),
              R"("simpson_even_intervals")"),
       ""},
      {request("trapezoid_rule", "{}"), checks(check("integration_partition", partition, false),
                                                R"("integration_partition")"),
       ""},
      {request("linear_interpolation", R"({"interpolation_domain_status":"EXTRAPOLATION"})"),
       checks(check("interpolation_domain", domain, true) + "," + check("not_extrapolation", extrapolation, false),
              R"("not_extrapolation")"),
       ""},
      {request("linear_interpolation", "{}"),
       checks(check("interpolation_domain", domain, false) + "," + check("not_extrapolation", extrapolation, true),
              R"("interpolation_domain")"),
       ""},
      // One id can trigger several families, in the fixed order.
      {request("difference_interpolation_rule", R"({"interpolation_domain_status":"INTERPOLATION","spacing":1})"),
       checks(check("spacing_resolved", spacing, true) + "," + check("integration_partition", partition, false) + "," +
                  check("interpolation_domain", domain, true) + "," +
                  check("not_extrapolation", extrapolation, true),
              R"("integration_partition")"),
       ""},
      {request("Simpson_Rule", "{}"), checks("", ""), ""},
  };
  for (const KernelCase& c : cases) expect_audit(c);
}

TEST(LegacyTransformationAudit, FinalizeAnswersEachModeAndRefusesOthers) {
  // Both starting fragments lack a closing comma, so further members added to them must begin with
  // one.
  const std::string no_selection = R"("action":"FINALIZE","mode":"NO_SELECTION")";
  const std::string approximation = R"("action":"FINALIZE","mode":"APPROXIMATION","matched":true)";
  // This continues a diagnostic after its code and closes the object, so it belongs to the last
  // diagnostic of an answer only. Those before it carry a code alone.
  const std::string message = R"(,"message":"no allowed feasible transformation reaches implementation"})";
  // Follows the code of the recognized kind and closes the whole list of diagnostics. The three
  // codes appear even when the application's own status is APPROXIMATION_RECOGNIZED.
  const std::string recognized_tail =
      R"({"code":"CONVERGENCE_ORDER_RECORDED"},{"code":"CONVERGENCE_PROOF_NOT_YET_ESTABLISHED"},)"
      R"({"code":"APPROXIMATION_ERROR_NOT_YET_PROVEN"}])";
  // Flags must be boolean: `has_applications` of 1 and `matched` of "true" count as false. A mode
  // that is no text is refused with nothing after the colon. In the mismatch answer the rule id
  // lies within an object, a list and another object, so 123 arrays reach the limit of 126 levels
  // and 124 exceed it. For a recognized approximation, a text relation in `selected` wins over the
  // Derivative operator, which gives DISCRETIZATION_OF; otherwise the relation is
  // APPROXIMATION_OF. An unknown kind such as "Quadrature" yields no diagnostics.
  const KernelCase cases[] = {
      {R"("action":"FINALIZE","mode":"exact")", "", refused("UNSUPPORTED_TRANSFORMATION_FINALIZATION:exact")},
      {R"("action":"FINALIZE")", "", refused("UNSUPPORTED_TRANSFORMATION_FINALIZATION:")},
      {R"("action":"FINALIZE","mode":["EXACT"])", "", refused("UNSUPPORTED_TRANSFORMATION_FINALIZATION:")},
      {R"("action":"FINALIZE","mode":"EXACT","has_applications":true)",
       R"({"diagnostics":[],"relation":"EXACT_EQUAL","status":"TRANSFORMATION_APPLIED"})", ""},
      {R"("action":"FINALIZE","mode":"EXACT","has_applications":1)",
       R"({"diagnostics":[],"relation":"EXACT_EQUAL","status":"EXACT_TRANSFORMATION_VERIFIED"})", ""},
      {R"("action":"FINALIZE","mode":"CONDITIONAL","application":{"status":null})",
       R"({"diagnostics":[],"relation":"EQUIVALENT_UNDER_ASSUMPTIONS","status":null})", ""},
      {R"("action":"FINALIZE","mode":"CONDITIONAL","application":{"status":{"s":[1]}})",
       R"({"diagnostics":[],"relation":"EQUIVALENT_UNDER_ASSUMPTIONS","status":{"s":[1]}})", ""},
      {R"("action":"FINALIZE","mode":"CONDITIONAL","application":[])",
       R"({"diagnostics":[],"relation":"EQUIVALENT_UNDER_ASSUMPTIONS","status":"TRANSFORMATION_OBLIGATION_REMAINING"})",
       ""},
      {R"("action":"FINALIZE","mode":"CONDITIONAL","application":{"status":)" + nested(125, "") + "}",
       R"({"diagnostics":[],"relation":"EQUIVALENT_UNDER_ASSUMPTIONS","status":)" + nested(125, "") + "}", ""},
      {R"("action":"FINALIZE","mode":"APPROXIMATION","selected":{"id":)" + nested(123, "") + "}",
       R"({"diagnostics":[{"code":"TRANSFORMED_THEORY_IMPLEMENTATION_MISMATCH","rule_id":)" + nested(123, "") +
           R"(}],"relation":"INCONSISTENT_WITH","status":"TRANSFORMATION_OBLIGATION_REMAINING"})",
       ""},
      {R"("action":"FINALIZE","mode":"APPROXIMATION","selected":{"id":)" + nested(124, "") + "}", "",
       kResultTooDeep},
      // No selection.
      {no_selection,
       R"({"diagnostics":[{"code":"TRANSFORMATION_NOT_ALLOWED")" + message +
           R"(],"relation":"NOT_COMPARABLE","selection_obligation":false,"status":"TRANSFORMATION_NOT_ALLOWED"})",
       ""},
      // Codes in table order, each once, names outside the table ignored.
      {no_selection + R"(,"rejected":[{"failures":["not_extrapolation","spacing_resolved"],"status":"FAILED"},)"
                      R"({"failures":["spacing_resolved","simpson_even_intervals","required_observable",)"
                      R"("boundary_stencil","interpolation_domain","integration_partition",3]},7,{"failures":"x"}])",
       R"({"diagnostics":[{"code":"SPACING_UNRESOLVED"},{"code":"BOUNDARY_STENCIL_UNRESOLVED"},)"
       R"({"code":"INTEGRATION_PARTITION_UNRESOLVED"},{"code":"INTERPOLATION_DOMAIN_UNRESOLVED"},)"
       R"({"code":"EXTRAPOLATION_RECOGNIZED"},{"code":"TRANSFORMATION_CONSTRAINT_FAILED")" +
           message +
           R"(],"relation":"NOT_COMPARABLE","selection_obligation":false,)"
           R"("status":"TRANSFORMATION_CONSTRAINT_FAILED"})",
       ""},
      {no_selection + R"(,"rejected":[{"failures":["spacing_resolved"]},{"status":"RULE_NOT_ALLOWED"}])",
       R"({"diagnostics":[{"code":"SPACING_UNRESOLVED"},{"code":"TRANSFORMATION_NOT_ALLOWED")" + message +
           R"(],"relation":"NOT_COMPARABLE","selection_obligation":false,"status":"TRANSFORMATION_NOT_ALLOWED"})",
       ""},
      {no_selection + R"(,"rejected":[{"status":"RULE_NOT_ALLOWED"}],)"
                      R"("selection":{"status":"SELECTION_TIE_REQUIRES_USER"})",
       R"({"diagnostics":[{"code":"TRANSFORMATION_OBLIGATION_REMAINING")" + message +
           R"(],"relation":"NOT_COMPARABLE","selection_obligation":true,)"
           R"("status":"TRANSFORMATION_OBLIGATION_REMAINING"})",
       ""},
      {no_selection + R"(,"rejected":{"failures":["spacing_resolved"]},"selection":{"status":"selection_tie"})",
       R"({"diagnostics":[{"code":"TRANSFORMATION_NOT_ALLOWED")" + message +
           R"(],"relation":"NOT_COMPARABLE","selection_obligation":false,"status":"TRANSFORMATION_NOT_ALLOWED"})",
       ""},
      // Approximation.
      {R"("action":"FINALIZE","mode":"APPROXIMATION")",
       R"({"diagnostics":[{"code":"TRANSFORMED_THEORY_IMPLEMENTATION_MISMATCH","rule_id":null}],)"
       R"("relation":"INCONSISTENT_WITH","status":"TRANSFORMATION_OBLIGATION_REMAINING"})",
       ""},
      {R"("action":"FINALIZE","mode":"APPROXIMATION","matched":"true","selected":{"id":["r",1]})",
       R"({"diagnostics":[{"code":"TRANSFORMED_THEORY_IMPLEMENTATION_MISMATCH","rule_id":["r",1]}],)"
       R"("relation":"INCONSISTENT_WITH","status":"TRANSFORMATION_OBLIGATION_REMAINING"})",
       ""},
      {approximation + R"(,"application":{"reference":{"approximation_family":{"approximation_kind":"quadrature"}}})",
       R"({"diagnostics":[{"code":"QUADRATURE_RECOGNIZED"},)" + recognized_tail +
           R"(,"relation":"APPROXIMATION_OF","status":"APPROXIMATION_RECOGNIZED"})",
       ""},
      {approximation + R"(,"application":{"status":"APPROXIMATION_ERROR_NOT_YET_PROVEN","reference":)"
                       R"({"approximation_family":{"approximation_kind":"finite_difference",)"
                       R"("mathematical_operator":"Derivative"}}})",
       R"({"diagnostics":[{"code":"FINITE_DIFFERENCE_RECOGNIZED"},)" + recognized_tail +
           R"(,"relation":"DISCRETIZATION_OF","status":"APPROXIMATION_ERROR_NOT_YET_PROVEN"})",
       ""},
      {approximation + R"(,"selected":{"relation":"SAMPLED_AS"},"application":{"reference":)"
                       R"({"approximation_family":{"approximation_kind":"interpolation",)"
                       R"("mathematical_operator":"Derivative"}}})",
       R"({"diagnostics":[{"code":"INTERPOLATION_RECOGNIZED"},)" + recognized_tail +
           R"(,"relation":"SAMPLED_AS","status":"APPROXIMATION_RECOGNIZED"})",
       ""},
      {approximation + R"(,"selected":{"relation":7},"application":{"status":"APPROXIMATION_ERROR",)"
                       R"("reference":{"approximation_family":{"approximation_kind":"Quadrature",)"
                       R"("mathematical_operator":"derivative"}}})",
       R"({"diagnostics":[],"relation":"APPROXIMATION_OF","status":"APPROXIMATION_RECOGNIZED"})", ""},
  };
  for (const KernelCase& c : cases) expect_audit(c);
}

}  // namespace
