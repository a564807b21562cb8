// Scientific foundation packs: the SCIENTIFIC_FOUNDATIONS kernel operation
// through the C interface: reading and validating a pack, then deciding
// whether a theorem applies or a realization is admissible.
#include <gtest/gtest.h>

#include <string>

#include "kernel_harness.h"

namespace quorlin::packs {
namespace {

using testing::expect_kernel;
using testing::KernelCase;

// A pack with the given members after its identity.
std::string pack(const std::string& members = "") {
  // The `members` text goes in after pack_id with a comma only when it is not empty, so callers
  // pass members already joined by commas and with none in front. With no argument the pack is
  // `{"schema_version":"1.0","pack_id":"p"}`, which already validates.
  return R"({"schema_version":"1.0","pack_id":"p")" + (members.empty() ? "" : "," + members) + "}";
}
// The id is pasted between quotes unescaped, so an empty argument gives `"definition_id":""`, the
// way the tests build a broken identifier.
std::string definition(const std::string& id) {
  // The numbers 1 and 2 only fill the places of expression and expansion; another case passes null
  // for both and still validates.
  return R"({"definition_id":")" + id + R"(","name":"n","expression":1,"expansion":2})";
}
// `more` holds optional members, such as conditions or `lean_theorem`, already written as JSON and
// joined by commas. `relation` and `level` are quoted here, so this helper cannot write a level
// that is an object, a number or null.
std::string theorem(const std::string& id, const std::string& relation, const std::string& level,
                    const std::string& more = "") {
  // Both sides are the same value 1, so no case depends on what the two sides state; the verdicts
  // vary only with identifier, relation, level, conditions and evidence.
  return R"({"theorem_id":")" + id + R"(","name":"n","lhs":1,"rhs":1,"relation":")" + relation +
         R"(","formalization_level":")" + level + "\"" + (more.empty() ? "" : "," + more) + "}";
}
// Writes only the members a realization must have. Assumptions, proof obligations, error evidence
// and languages come in through `more`, and a case that leaves them out relies on their being
// optional.
std::string realization(const std::string& id, const std::string& relation, const std::string& more = "") {
  return R"({"realization_id":")" + id + R"(","target":1,"implementation":2,"relation":")" + relation + "\"" +
         (more.empty() ? "" : "," + more) + "}";
}
// Writes one array member, used both for a pack's record lists and for the string lists inside a
// record. The elements are pasted as they are, so a string element brings its own quotes:
// `list("assumptions", R"("a")")` gives `"assumptions":["a"]`.
std::string list(const std::string& member, const std::string& elements) {
  return "\"" + member + "\":[" + elements + "]";
}

// Returns members without braces around them, as the cases written by hand do. The pack text is
// pasted raw, so it may also be an array or a bare string when a case tests how the pack is read.
std::string validate(const std::string& pack_text) { return R"("action":"VALIDATE","pack":)" + pack_text; }
// The arguments follow the byte order of the answer's keys, realizations before theorems, while
// the packs here list theorems first. `counts(2, 2, 1)` therefore means two definitions, two
// realizations and one theorem; swapping the last two compiles without complaint.
std::string counts(int definitions, int realizations, int theorems) {
  return R"({"definitions":)" + std::to_string(definitions) + R"(,"realizations":)" + std::to_string(realizations) +
         R"(,"status":"FOUNDATION_PACK_VALID","theorems":)" + std::to_string(theorems) + "}";
}
// The answer for a pack without records, the same whether the three lists are left out or given as
// empty arrays.
const std::string kValid = counts(0, 0, 0);

// A case holds the request's members, the expected answer and the expected error, in that order.
// In this suite exactly one of the last two is filled: an empty answer goes with a refusal, and an
// empty error with an answer.
void expect_foundations(const KernelCase& c) { expect_kernel("D", "SCIENTIFIC_FOUNDATIONS", c); }

// Errors come in two families: "invalid pack" for a pack that reads but breaks a rule, and
// "invalid JSON" for text that does not have the shape of the records. An empty pack_id gets this
// message, whereas an absent one is reported as a missing field.
constexpr const char* kIdentity = "invalid pack: foundation pack requires schema_version and pack_id";
// One message serves both faults, an empty identifier and a repeated one, so a case that expects
// it does not tell the two apart by text.
constexpr const char* kDefinitionIds = "invalid pack: foundation definition IDs must be non-empty and unique";
// Also expected when a theorem takes the identifier of a definition, not only when two theorems
// share one.
constexpr const char* kTheoremIds = "invalid pack: foundation theorem IDs must be non-empty and unique";
// Belongs to a theorem whose relation is EXACT_UNDER_ASSUMPTIONS and whose three condition lists
// are all empty or absent; an empty list counts for no more than a missing one.
constexpr const char* kConditional = "invalid pack: conditional exact theorem requires conditions";
// Belongs to the level LEAN_KERNEL_VERIFIED when `lean_theorem` is absent, null or empty. The
// level LEAN_PROVED carries no such demand, and a pack with it and no Lean theorem validates.
constexpr const char* kKernelVerified = "invalid pack: kernel-verified theorem requires Lean theorem evidence";
// Realizations are checked after definitions and theorems, so a clash with either of those is
// reported under the realization's message.
constexpr const char* kRealizationIds = "invalid pack: foundation realization IDs must be non-empty and unique";
// Evidence counts by being there, not by its content: `{}`, `[]` and 0 are all refused on an exact
// realization, while null reads as no evidence. For EXACT_EQUALITY a non-empty list of proof
// obligations is refused with the same message.
constexpr const char* kExactEvidence = "invalid pack: exact realization cannot carry approximation evidence";

// One row here expects a refusal: LEAN_PROVED names a formalization level, not a relation. It sits
// beside the row that accepts the same word as a level, so that the two vocabularies stay apart.
TEST(ScientificFoundations, ValidPacksReportTheirCounts) {
  // The second row traces the counts: definitions d1 and d2, theorem t, and realizations r1 and r2
  // give 2, 1 and 2, written `counts(2, 2, 1)`. The rows with conditions fill one list each, to
  // show that any one of the three is enough.
  const KernelCase cases[] = {
      {validate(pack()), kValid, ""},
      {validate(pack(list("definitions", definition("d1") + "," + definition("d2")) + "," +
                     list("theorems", theorem("t", "EXACT_EQUALITY", "DEFINED")) + "," +
                     list("realizations", realization("r1", "APPROXIMATION_OF") + "," +
                                              realization("r2", "EXACT_EQUALITY")))),
       counts(2, 2, 1), ""},
      // Any non-empty version text passes; unknown members are skipped in every record.
      {validate(R"({"schema_version":"draft","pack_id":"p","notes":1,)" +
                list("definitions", R"({"definition_id":"d","name":"n","expression":null,"expansion":null,"notes":1})") +
                "," + list("theorems", theorem("t", "EXACT_EQUALITY", "DEFINED", R"("notes":1)")) + "," +
                list("realizations", realization("r", "SAMPLED_AS", R"("notes":1)")) + "}"),
       counts(1, 1, 1), ""},
      // A conditional exact theorem needs one condition of any of the three kinds.
      {validate(pack(list("theorems", theorem("t", "EXACT_UNDER_ASSUMPTIONS", "DEFINED", list("shape_conditions", R"("s")"))))),
       counts(0, 0, 1), ""},
      {validate(pack(list("theorems", theorem("t", "EXACT_UNDER_ASSUMPTIONS", "DEFINED", list("domain_conditions", R"("d")"))))),
       counts(0, 0, 1), ""},
      {validate(pack(list("theorems", theorem("t", "EXACT_UNDER_ASSUMPTIONS", "DEFINED", list("assumptions", R"("a")"))))),
       counts(0, 0, 1), ""},
      {validate(pack(list("theorems", theorem("t", "LEAN_PROVED", "LEAN_PROVED")))), "",
       "invalid JSON: unknown variant `LEAN_PROVED`, expected one of `EXACT_EQUALITY`, `EXACT_UNDER_ASSUMPTIONS`, "
       "`APPROXIMATION_OF`, `DISCRETIZATION_OF`, `TRUNCATED_TO`, `SAMPLED_AS`, `ALGORITHMICALLY_REALIZED_BY`"},
      {validate(pack(list("theorems", theorem("t", "EXACT_EQUALITY", "LEAN_PROVED")))), counts(0, 0, 1), ""},
      {validate(pack(list("theorems", theorem("t", "EXACT_EQUALITY", "LEAN_KERNEL_VERIFIED",
                                              R"("lean_theorem":"Kestrune.A.b")")))),
       counts(0, 0, 1), ""},
      {validate(pack(list("realizations", realization("r", "EXACT_EQUALITY", R"("error_evidence":null)")))),
       counts(0, 1, 0), ""},
      {validate(pack(list("realizations", realization("r", "EXACT_UNDER_ASSUMPTIONS", list("assumptions", R"("a")"))))),
       counts(0, 1, 0), ""},
      {validate(pack(list("realizations", realization("r", "APPROXIMATION_OF",
                                                      R"("error_evidence":{"bound":0.5},"proof_obligations":["o"])")))),
       counts(0, 1, 0), ""},
  };
  for (const KernelCase& c : cases) expect_foundations(c);
}

// Rows with a single fault pin a message; rows with two faults pin the order of the checks, since
// only the first fault is reported. The order runs from the pack's identity through definitions
// and theorems to realizations, so moving a check changes which message such a pack gets.
TEST(ScientificFoundations, ValidationReportsTheFirstBrokenRuleInPackOrder) {
  // An empty identifier is the only fault in this list. Put beside an empty schema_version it must
  // lose to the identity message, and put beside the bad theorem it must win.
  const std::string bad_definition = list("definitions", definition(""));
  // Faulty in its identifier alone, so by itself it yields the theorem message, which shows that
  // the pair with `bad_definition` is decided by order.
  const std::string bad_theorem = list("theorems", theorem("", "EXACT_EQUALITY", "DEFINED"));
  // The last rows show that realizations too are checked whole, one after the other: the first `r`
  // carries a proof obligation under EXACT_EQUALITY, and that is reported before the second `r` is
  // seen to repeat the identifier.
  const KernelCase cases[] = {
      {validate(R"({"schema_version":"1.0","pack_id":""})"), "", kIdentity},
      {validate(R"({"schema_version":"","pack_id":"p"})"), "", kIdentity},
      {validate(R"({"schema_version":"","pack_id":"p",)" + bad_definition + "}"), "", kIdentity},
      {validate(pack(bad_definition)), "", kDefinitionIds},
      {validate(pack(list("definitions", definition("d") + "," + definition("d")))), "", kDefinitionIds},
      {validate(pack(bad_definition + "," + bad_theorem)), "", kDefinitionIds},
      {validate(pack(bad_theorem)), "", kTheoremIds},
      // One identifier set serves definitions, theorems and realizations.
      {validate(pack(list("definitions", definition("d1")) + "," +
                     list("theorems", theorem("d1", "EXACT_EQUALITY", "DEFINED")))),
       "", kTheoremIds},
      {validate(pack(list("theorems", theorem("t", "EXACT_EQUALITY", "DEFINED") + "," +
                                          theorem("t", "EXACT_EQUALITY", "DEFINED")))),
       "", kTheoremIds},
      {validate(pack(list("definitions", definition("x")) + "," + list("realizations", realization("x", "SAMPLED_AS")))),
       "", kRealizationIds},
      {validate(pack(list("theorems", theorem("x", "EXACT_EQUALITY", "DEFINED")) + "," +
                     list("realizations", realization("x", "SAMPLED_AS")))),
       "", kRealizationIds},
      {validate(pack(list("realizations", realization("", "SAMPLED_AS")))), "", kRealizationIds},
      {validate(pack(list("realizations", realization("r", "SAMPLED_AS") + "," + realization("r", "SAMPLED_AS")))), "",
       kRealizationIds},
      {validate(pack(list("theorems", theorem("t", "EXACT_UNDER_ASSUMPTIONS", "DEFINED")))), "", kConditional},
      {validate(pack(list("theorems", theorem("t", "EXACT_UNDER_ASSUMPTIONS", "DEFINED",
                                              R"("assumptions":[],"domain_conditions":[],"shape_conditions":[])")))),
       "", kConditional},
      {validate(pack(list("theorems", theorem("t", "EXACT_EQUALITY", "LEAN_KERNEL_VERIFIED")))), "", kKernelVerified},
      {validate(pack(list("theorems", theorem("t", "EXACT_EQUALITY", "LEAN_KERNEL_VERIFIED", R"("lean_theorem":null)")))),
       "", kKernelVerified},
      {validate(pack(list("theorems", theorem("t", "EXACT_EQUALITY", "LEAN_KERNEL_VERIFIED", R"("lean_theorem":"")")))),
       "", kKernelVerified},
      // Within one theorem: identifier, then conditions, then Lean evidence.
      {validate(pack(list("theorems", theorem("", "EXACT_UNDER_ASSUMPTIONS", "LEAN_KERNEL_VERIFIED")))), "", kTheoremIds},
      {validate(pack(list("theorems", theorem("t", "EXACT_UNDER_ASSUMPTIONS", "LEAN_KERNEL_VERIFIED")))), "",
       kConditional},
      // Each theorem is checked whole before the next: the first theorem's
      // missing Lean evidence wins over the second's repeated identifier.
      {validate(pack(list("theorems", theorem("t", "EXACT_EQUALITY", "LEAN_KERNEL_VERIFIED", R"("lean_theorem":"")") +
                                          "," + theorem("t", "EXACT_EQUALITY", "DEFINED")))),
       "", kKernelVerified},
      {validate(pack(list("theorems", theorem("t", "EXACT_UNDER_ASSUMPTIONS", "DEFINED")) + "," +
                     list("realizations", realization("", "SAMPLED_AS")))),
       "", kConditional},
      {validate(pack(list("realizations", realization("r", "EXACT_EQUALITY", R"("error_evidence":{})")))), "",
       kExactEvidence},
      {validate(pack(list("realizations", realization("r", "EXACT_UNDER_ASSUMPTIONS", R"("error_evidence":0)")))), "",
       kExactEvidence},
      {validate(pack(list("realizations", realization("r", "EXACT_EQUALITY", list("proof_obligations", R"("termination")"))))),
       "", kExactEvidence},
      {validate(pack(list("realizations", realization("r", "EXACT_EQUALITY", list("proof_obligations", R"("o")")) + "," +
                                              realization("r", "SAMPLED_AS")))),
       "", kExactEvidence},
      {validate(pack(list("realizations", realization("r", "SAMPLED_AS") + "," +
                                              realization("s", "EXACT_EQUALITY", R"("error_evidence":[])")))),
       "", kExactEvidence},
  };
  for (const KernelCase& c : cases) expect_foundations(c);
}

// A request with several faults must name the pack's fault first. The action `nope` with an empty
// pack_id gets the identity message, and the unsupported action is reported only when the pack is
// good.
TEST(ScientificFoundations, ThePackIsReadAndValidatedBeforeTheAction) {
  // An absent pack and a null one differ: the first is a missing requirement, the second is handed
  // to the reader and fails as a wrong type. An action that is absent, null, a number or an array
  // is treated as empty text, so the message ends after the colon. Text is matched exactly, so
  // lower case or a trailing blank is refused and echoed as given.
  const KernelCase cases[] = {
      {"", "", "invalid pack: foundation pack required"},
      {R"("action":"VALIDATE")", "", "invalid pack: foundation pack required"},
      {R"("action":"VALIDATE","pack":null)", "", "invalid JSON: invalid type: null, expected struct ScientificFoundationPack"},
      {R"("pack":null)", "", "invalid JSON: invalid type: null, expected struct ScientificFoundationPack"},
      {R"("action":"VALIDATE","pack":{"schema_version":"1.0"})", "", "invalid JSON: missing field `pack_id`"},
      {R"("action":"nope","pack":{"schema_version":"1.0","pack_id":""})", "", kIdentity},
      {R"("pack":{"schema_version":"1.0","pack_id":""})", "", kIdentity},
      {R"("action":"CHECK_THEOREM","theorem_id":"t","pack":{"schema_version":"1.0","pack_id":""})", "", kIdentity},
      // The action, once the pack is valid.
      {R"("pack":)" + pack(), "", "invalid pack: unsupported foundation action: "},
      {R"("action":null,"pack":)" + pack(), "", "invalid pack: unsupported foundation action: "},
      {R"("action":5,"pack":)" + pack(), "", "invalid pack: unsupported foundation action: "},
      {R"("action":["VALIDATE"],"pack":)" + pack(), "", "invalid pack: unsupported foundation action: "},
      {R"("action":"validate","pack":)" + pack(), "", "invalid pack: unsupported foundation action: validate"},
      {R"("action":"VALIDATE ","pack":)" + pack(), "", "invalid pack: unsupported foundation action: VALIDATE "},
      {R"("action":"","pack":)" + pack(), "", "invalid pack: unsupported foundation action: "},
  };
  for (const KernelCase& c : cases) expect_foundations(c);
}

// A record may be written as an array with its members by position. Trailing members may then be
// dropped, but only down to a minimum length, which differs between the kinds of record.
TEST(ScientificFoundations, RecordsReadInObjectAndArrayForms) {
  // Left without its closing bracket so that rows can choose the length. It holds ten elements:
  // adding `]` gives the shortest accepted theorem, `,["r"]]` gives the full eleven, and `,[],0]`
  // gives twelve, one too many.
  const std::string theorem_array = R"(["t","n",1,1,"EXACT_EQUALITY",[],[],[],"LEAN_PROVED",null)";
  // Seven elements, also left open. Closing it at once gives the shortest accepted realization;
  // three more elements make ten, one beyond the nine a realization has.
  const std::string realization_array = R"(["r",1,2,"SAMPLED_AS",[],[],null)";
  // The message for a short array names the full number of members, not the least that is
  // accepted: a theorem of nine elements is refused with "11 elements" although ten would do, and
  // a definition of three with "6 elements" although four would do. Lists may be absent but not
  // null: a null list is refused as not being a sequence.
  const KernelCase cases[] = {
      {validate(R"(["1.0","p"])"), kValid, ""},
      {validate(R"(["1.0","p",[],[],[]])"), kValid, ""},
      {validate(R"(["1.0"])"), "", "invalid JSON: invalid length 1, expected struct ScientificFoundationPack with 5 elements"},
      {validate(R"(["1.0","p",[],[],[],[]])"), "", "invalid JSON: invalid length 6, expected fewer elements in array"},
      {validate(R"("1.0")"), "", R"(invalid JSON: invalid type: string "1.0", expected struct ScientificFoundationPack)"},
      // A theorem must reach its Lean theorem (ten elements); a realization its error evidence (seven).
      {validate(pack(list("theorems", theorem_array + "]"))), counts(0, 0, 1), ""},
      {validate(pack(list("theorems", theorem_array + R"(,["r"]])"))), counts(0, 0, 1), ""},
      {validate(pack(list("theorems", R"(["t","n",1,1,"EXACT_EQUALITY",[],[],[],"LEAN_PROVED"])"))), "",
       "invalid JSON: invalid length 9, expected struct ScientificTheorem with 11 elements"},
      {validate(pack(list("theorems", theorem_array + ",[],0]"))), "",
       "invalid JSON: invalid length 12, expected fewer elements in array"},
      {validate(pack(list("realizations", realization_array + "]"))), counts(0, 1, 0), ""},
      {validate(pack(list("realizations", R"(["r",1,2,"SAMPLED_AS",[],[]])"))), "",
       "invalid JSON: invalid length 6, expected struct ScientificRealization with 9 elements"},
      {validate(pack(list("realizations", realization_array + ",[],[],0]"))), "",
       "invalid JSON: invalid length 10, expected fewer elements in array"},
      {validate(pack(list("definitions", R"(["d","n",1,2])"))), counts(1, 0, 0), ""},
      {validate(pack(list("definitions", R"(["d","n",1])"))), "",
       "invalid JSON: invalid length 3, expected struct ScientificDefinition with 6 elements"},
      {validate(pack(list("definitions", "1"))), "", "invalid JSON: invalid type: integer `1`, expected struct ScientificDefinition"},
      {validate(pack(list("theorems", "true"))), "", "invalid JSON: invalid type: boolean `true`, expected struct ScientificTheorem"},
      {validate(pack(list("realizations", "null"))), "", "invalid JSON: invalid type: null, expected struct ScientificRealization"},
      {validate(pack(R"("definitions":null)")), "", "invalid JSON: invalid type: null, expected a sequence"},
      {validate(pack(list("definitions", definition("d")) + R"(,"theorems":{})")), "",
       "invalid JSON: invalid type: map, expected a sequence"},
      {validate(pack(list("theorems", theorem("t", "EXACT_EQUALITY", "DEFINED", R"("lean_theorem":7)")))), "",
       "invalid JSON: invalid type: integer `7`, expected a string"},
      {validate(pack(list("theorems", theorem("t", "EXACT_EQUALITY", "DEFINED", R"("assumptions":null)")))), "",
       "invalid JSON: invalid type: null, expected a sequence"},
      {validate(pack(list("realizations", realization("r", "SAMPLED_AS", R"("languages":["c",null])")))), "",
       "invalid JSON: invalid type: null, expected a string"},
      {validate(pack(list("theorems", R"({"theorem_id":"t","name":"n","lhs":1,"relation":"EXACT_EQUALITY","formalization_level":"DEFINED"})"))),
       "", "invalid JSON: missing field `rhs`"},
      {validate(pack(list("realizations", R"({"realization_id":"r","target":1,"implementation":2})"))), "",
       "invalid JSON: missing field `relation`"},
      // Members read in ascending byte order: "formalization_level" before "name".
      {validate(pack(list("theorems", R"({"name":3,"formalization_level":"lean_proved"})"))), "",
       "invalid JSON: unknown variant `lean_proved`, expected one of `DEFINED`, `THEOREM_REGISTERED`, "
       "`LEAN_STATEMENT_GENERATED`, `LEAN_PROVED`, `LEAN_KERNEL_VERIFIED`"},
  };
  for (const KernelCase& c : cases) expect_foundations(c);
}

// Besides the plain name, a level may be an object whose single key is the name and whose value is
// null. Any other value, no key or two keys is refused at reading.
TEST(ScientificFoundations, FormalizationLevelsReadFromNameOrSingleMemberObject) {
  // Takes the level as raw JSON, unlike `theorem`, which puts quotes around it and could write
  // none of these forms.
  auto with_level = [](const std::string& level) {
    // The rest of the theorem is valid and has no `lean_theorem`, so a refusal comes either from
    // reading the level or from the rule on Lean evidence.
    return validate(pack(list("theorems", R"({"theorem_id":"t","name":"n","lhs":1,"rhs":1,"relation":"EXACT_EQUALITY",)"
                                          R"("formalization_level":)" + level + "}")));
  };
  // The LEAN_KERNEL_VERIFIED row fails with the rule's message and not with a JSON error. That
  // shows the object form is read to the same level as the plain name and is then held to the same
  // rules.
  const KernelCase cases[] = {
      {with_level(R"({"LEAN_PROVED":null})"), counts(0, 0, 1), ""},
      {with_level(R"({"LEAN_KERNEL_VERIFIED":null})"), "", kKernelVerified},
      {with_level(R"({"LEAN_PROVED":1})"), "", "invalid JSON: invalid type: integer `1`, expected unit"},
      {with_level("{}"), "", "invalid JSON: invalid value: map, expected map with a single key"},
      {with_level(R"({"DEFINED":null,"LEAN_PROVED":null})"), "", "invalid JSON: invalid value: map, expected map with a single key"},
      {with_level("3"), "", "invalid JSON: invalid type: integer `3`, expected string or map"},
      {with_level("null"), "", "invalid JSON: invalid type: null, expected string or map"},
  };
  for (const KernelCase& c : cases) expect_foundations(c);
}

// The theorem's full answer, with the members the cases vary.
std::string theorem_answer(const std::string& level, const std::string& lean, const std::string& relation,
                           const std::string& remaining, bool authorized, const std::string& status) {
  // Members stand in ascending byte order of their names. `lean` is raw JSON, either `null` or a
  // quoted name, and `remaining` is the inside of an array, so an empty argument gives `[]`. The
  // identifier is fixed, so the theorem under test must be called `t`.
  return R"({"formalization_level":")" + level + R"(","lean_theorem":)" + lean + R"(,"relation":")" + relation +
         R"(","remaining_obligations":[)" + remaining + R"(],"rewrite_authorized":)" +
         (authorized ? "true" : "false") + R"(,"status":")" + status + R"(","theorem_id":"t"})";
}

// The pack holds the one theorem given, which must have the identifier `t` or the lookup finds
// nothing.
std::string check_theorem(const std::string& theorem_text, const std::string& more) {
  // `pack` closes its own braces before `more` is added, so `proven_facts` becomes a member of the
  // request, beside the pack and not inside it.
  return R"("action":"CHECK_THEOREM","theorem_id":"t","pack":)" + pack(list("theorems", theorem_text)) +
         (more.empty() ? "" : "," + more);
}

// The remaining obligations are the conditions of the three lists taken together, less the proven
// facts. The theorem is applicable when none remain, and a rewrite is authorized only if, besides
// that, the relation is one of the two exact ones.
TEST(ScientificFoundations, TheoremDecisions) {
  // "x > 0" stands in both lists on purpose: three entries but two distinct conditions, so an
  // answer that listed it twice would fail.
  const std::string conditions = R"("assumptions":["x > 0"],"domain_conditions":["x > 0","y real"])";
  const std::string lean = R"("lean_theorem":"Kestrune.A.b")";
  // In the first row the conditions are "x > 0" and "y real"; the proven "y real" drops out and "x
  // > 0" remains. In the byte-order row "A" comes before "a" and "b", and "é" comes last because
  // its UTF-8 form starts with a byte above ASCII; its escape in the input comes back as the
  // character itself. Facts given as a bare string instead of an array prove nothing.
  const KernelCase cases[] = {
      // Conditions count once; proven ones drop out.
      {check_theorem(theorem("t", "EXACT_EQUALITY", "LEAN_PROVED", conditions + "," + lean), R"("proven_facts":["y real"])"),
       theorem_answer("LEAN_PROVED", R"("Kestrune.A.b")", "EXACT_EQUALITY", R"("x > 0")", false,
                      "THEOREM_CONDITIONS_UNRESOLVED"),
       ""},
      {check_theorem(theorem("t", "EXACT_UNDER_ASSUMPTIONS", "LEAN_KERNEL_VERIFIED", conditions + "," + lean),
                     R"("proven_facts":["y real","x > 0","unused"])"),
       theorem_answer("LEAN_KERNEL_VERIFIED", R"("Kestrune.A.b")", "EXACT_UNDER_ASSUMPTIONS", "", true,
                      "THEOREM_APPLICABLE"),
       ""},
      // Applicable, but an approximation authorizes no rewrite.
      {check_theorem(theorem("t", "APPROXIMATION_OF", "THEOREM_REGISTERED", list("shape_conditions", R"("n")")),
                     R"("proven_facts":["n"])"),
       theorem_answer("THEOREM_REGISTERED", "null", "APPROXIMATION_OF", "", false, "THEOREM_APPLICABLE"), ""},
      // The level plays no part: a merely defined exact theorem authorizes the rewrite.
      {check_theorem(theorem("t", "EXACT_EQUALITY", "DEFINED"), ""),
       theorem_answer("DEFINED", "null", "EXACT_EQUALITY", "", true, "THEOREM_APPLICABLE"), ""},
      // Remaining obligations in ascending byte order, across the three lists.
      {check_theorem(theorem("t", "EXACT_EQUALITY", "LEAN_STATEMENT_GENERATED",
                             R"("assumptions":["b","\u00e9"],"domain_conditions":["A"],"shape_conditions":["a","b"])"),
                     ""),
       theorem_answer("LEAN_STATEMENT_GENERATED", "null", "EXACT_EQUALITY", R"("A","a","b","é")", false,
                      "THEOREM_CONDITIONS_UNRESOLVED"),
       ""},
      // Only string facts count, compared byte for byte.
      {check_theorem(theorem("t", "EXACT_EQUALITY", "DEFINED", conditions), R"("proven_facts":["x > 0",5,null,["y real"]])"),
       theorem_answer("DEFINED", "null", "EXACT_EQUALITY", R"("y real")", false, "THEOREM_CONDITIONS_UNRESOLVED"), ""},
      {check_theorem(theorem("t", "EXACT_EQUALITY", "DEFINED", conditions), R"("proven_facts":"x > 0")"),
       theorem_answer("DEFINED", "null", "EXACT_EQUALITY", R"("x > 0","y real")", false, "THEOREM_CONDITIONS_UNRESOLVED"),
       ""},
      {check_theorem(theorem("t", "EXACT_EQUALITY", "DEFINED", conditions), R"("proven_facts":["x>0","Y real","y real "])"),
       theorem_answer("DEFINED", "null", "EXACT_EQUALITY", R"("x > 0","y real")", false, "THEOREM_CONDITIONS_UNRESOLVED"),
       ""},
  };
  for (const KernelCase& c : cases) expect_foundations(c);
}

// An identifier that is absent, null or a number is treated as empty text, so the message ends
// after the colon. Identifiers are compared with case, and `T` does not find `t`.
TEST(ScientificFoundations, UnknownTheoremsAndRealizations) {
  // The pack holds a theorem `t` and a realization `r`, so asking for either under the other
  // action uses an identifier that does exist, only in the wrong list.
  const std::string both = pack(list("theorems", theorem("t", "EXACT_EQUALITY", "DEFINED")) + "," +
                                list("realizations", realization("r", "SAMPLED_AS")));
  // The action decides which identifier member is read. CHECK_THEOREM with `realization_id` set to
  // `t` ignores that member and reports an empty identifier, although a theorem `t` is there.
  const KernelCase cases[] = {
      {R"("action":"CHECK_THEOREM","pack":)" + both, "", "invalid pack: unknown foundation theorem: "},
      {R"("action":"CHECK_THEOREM","theorem_id":7,"pack":)" + both, "", "invalid pack: unknown foundation theorem: "},
      {R"("action":"CHECK_THEOREM","theorem_id":"","pack":)" + both, "", "invalid pack: unknown foundation theorem: "},
      {R"("action":"CHECK_THEOREM","theorem_id":"T","pack":)" + both, "", "invalid pack: unknown foundation theorem: T"},
      // Theorems and realizations are looked up apart.
      {R"("action":"CHECK_THEOREM","theorem_id":"r","pack":)" + both, "", "invalid pack: unknown foundation theorem: r"},
      {R"("action":"CHECK_THEOREM","realization_id":"t","pack":)" + both, "", "invalid pack: unknown foundation theorem: "},
      {R"("action":"CHECK_REALIZATION","pack":)" + both, "", "invalid pack: unknown foundation realization: "},
      {R"("action":"CHECK_REALIZATION","realization_id":null,"pack":)" + both, "",
       "invalid pack: unknown foundation realization: "},
      {R"("action":"CHECK_REALIZATION","realization_id":"t","pack":)" + both, "",
       "invalid pack: unknown foundation realization: t"},
      {R"("action":"CHECK_REALIZATION","theorem_id":"r","pack":)" + both, "",
       "invalid pack: unknown foundation realization: "},
  };
  for (const KernelCase& c : cases) expect_foundations(c);
}

// `evidence` is raw JSON and must be `null` when the realization gives none. `languages` and
// `remaining` are the insides of arrays, with each string already quoted.
std::string realization_answer(const std::string& evidence, bool merge, const std::string& languages,
                               const std::string& relation, const std::string& remaining, const std::string& status) {
  // Again in ascending byte order of the names, with the identifier fixed to `r`.
  return R"({"error_evidence":)" + evidence + R"(,"exact_eclass_merge_allowed":)" + (merge ? "true" : "false") +
         R"(,"languages":[)" + languages + R"(],"realization_id":"r","relation":")" + relation +
         R"(","remaining_obligations":[)" + remaining + R"(],"status":")" + status + "\"}";
}

// Mirrors `check_theorem`: a pack of one realization, which must be called `r`, with the proven
// facts added to the request outside the pack.
std::string check_realization(const std::string& realization_text, const std::string& more) {
  return R"("action":"CHECK_REALIZATION","realization_id":"r","pack":)" + pack(list("realizations", realization_text)) +
         (more.empty() ? "" : "," + more);
}

// Obligations here come from the assumptions and the proof obligations together. None remaining
// makes the realization admissible; the exact merge needs an exact relation as well, so the same
// approximation goes from unresolved to admissible while its merge stays false.
TEST(ScientificFoundations, RealizationDecisions) {
  // Each member is chosen to expose a change on the way: "a" is in both lists, "python" before "c"
  // would reveal sorted languages, and 2.0 would reveal a number rewritten as 2.
  const std::string approximation =
      R"("assumptions":["stable","a"],"proof_obligations":["termination","a"],"error_evidence":{"bound":2.0},)"
      R"("languages":["python","c"])";
  // With only "stable" proven, the approximation's conditions stable, a, termination and a again
  // come down to "a" and "termination". Proving all three empties the list, and the order in which
  // the facts are given does not matter.
  const KernelCase cases[] = {
      {check_realization(realization("r", "EXACT_UNDER_ASSUMPTIONS", list("assumptions", R"("a")")), R"("proven_facts":["a"])"),
       realization_answer("null", true, "", "EXACT_UNDER_ASSUMPTIONS", "", "REALIZATION_ADMISSIBLE"), ""},
      {check_realization(realization("r", "EXACT_UNDER_ASSUMPTIONS", list("assumptions", R"("a")")), ""),
       realization_answer("null", false, "", "EXACT_UNDER_ASSUMPTIONS", R"("a")", "REALIZATION_OBLIGATIONS_UNRESOLVED"),
       ""},
      // Evidence copied as given; languages in their order; conditions once, sorted.
      {check_realization(realization("r", "APPROXIMATION_OF", approximation), R"("proven_facts":["stable"])"),
       realization_answer(R"({"bound":2.0})", false, R"("python","c")", "APPROXIMATION_OF", R"("a","termination")",
                          "REALIZATION_OBLIGATIONS_UNRESOLVED"),
       ""},
      // Admissible, but no exact merge for an approximation.
      {check_realization(realization("r", "APPROXIMATION_OF", approximation),
                         R"("proven_facts":["termination","stable","a"])"),
       realization_answer(R"({"bound":2.0})", false, R"("python","c")", "APPROXIMATION_OF", "",
                          "REALIZATION_ADMISSIBLE"),
       ""},
      {check_realization(realization("r", "EXACT_EQUALITY", R"("languages":["c++"])"), ""),
       realization_answer("null", true, R"("c++")", "EXACT_EQUALITY", "", "REALIZATION_ADMISSIBLE"), ""},
  };
  for (const KernelCase& c : cases) expect_foundations(c);
}

}  // namespace
}  // namespace quorlin::packs
