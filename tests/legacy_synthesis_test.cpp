// Code synthesis through LEGACY_SYNTHESIS kernel requests: generation
// decisions, the synthesis normal form, round trips of generated code, repair
// candidates and repair verification.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kernel_harness.h"

namespace {

using quorlin::testing::budget_refusal;
using quorlin::testing::expect_kernel;
using quorlin::testing::KernelCase;
using quorlin::testing::refused;

// Drives the kernel's LEGACY_SYNTHESIS requests and compares each answer with text written out in
// full. A row holds the members of the request, the result it must give and the refusal it must
// give, with one of the last two left empty; expect_synthesis passes the row to the harness. The
// builders decision, round_trip and candidate write the expected answers with their keys in
// ascending order, so a member added to an answer has to go to its sorted place there. The tests
// share no state and may run in any order; the identifiers in the rows are fixed texts that change
// when the data behind them changes.
void expect_synthesis(const KernelCase& c) { expect_kernel("D", "LEGACY_SYNTHESIS", c); }

// The parts of a decision that vary; the two booleans follow from the status.
struct Decision {
  // JSON text of an array, spliced in without quotes. The answer lists the given assumptions
  // sorted and once each, and drops entries that are no text: ["y>0","x>0","y>0",4] comes back as
  // ["x>0","y>0"].
  std::string assumptions;
  // Bare text, quoted by the builder. A dtype in the request leaves it unchanged: the row with
  // language "PYTHON" and the row with "python", a null provider and a dtype expect the same
  // identifier.
  std::string decision_id;
  // Bare text, quoted by the builder. It does not depend on the language or the provider, so the
  // rows that send no expression share one value.
  std::string target_id;
  // Bare text of the relation the answer reports, which can differ from the one requested:
  // SAMPLED_AS is answered as SAMPLED_IMPLEMENTATION, and an unknown text as EXACT_IMPLEMENTATION.
  std::string relation;
  // JSON text of an array, spliced in without quotes; its entries are distinct and in byte order.
  // The empty text therefore comes first and capitals precede small letters, as in
  // ["","OPEN_PROOF_OBLIGATION","bounded"].
  std::string obligations;
  // One of three texts. A non-empty obligations array goes with
  // GENERATABLE_WITH_EXPLICIT_OBLIGATIONS whatever the relation is; the other two are told apart
  // by the requested relation and the family id.
  std::string status;
};

// Writes the complete expected answer of a DECIDE request from the parts that vary. Assumptions
// and obligations go in as raw JSON, the identifiers, relation and status between quotes and
// without escaping, so those four must hold no quote or backslash.
std::string decision(const Decision& d) {
  // True for the one status that promises exact code. GENERATABLE_WITH_EXPLICIT_RELATION has no
  // open obligations either, yet its flag is false.
  const bool safe = d.status == "SAFE_TO_GENERATE_EXACT";
  // Despite the member's name, this turns false for an open obligation of any kind. The first row
  // of the decision table sends no provider at all and still expects false, because its language
  // is missing.
  const bool compatible = d.status != "GENERATABLE_WITH_EXPLICIT_OBLIGATIONS";
  // The semantic owner is the same in every expected decision, so it is written here and not kept
  // as a field of Decision.
  return R"({"assumptions":)" + d.assumptions + R"(,"decision_id":")" + d.decision_id +
         R"(","generated_target_semantic_id":")" + d.target_id + R"(","provider_compatible":)" +
         (compatible ? "true" : "false") + R"(,"relation":")" + d.relation + R"(","remaining_obligations":)" +
         d.obligations + R"(,"safe_to_generate_exact":)" + (safe ? "true" : "false") +
         R"(,"semantic_owner":"QUORLIN_CORE","status":")" + d.status + "\"}";
}

// Near misses of real actions must be refused: small letters, mixed case and a trailing space. The
// refusal repeats the action as sent, so "DECIDE " keeps its space; a missing action, null or an
// array leaves nothing after the colon.
TEST(LegacySynthesis, ActionsAreMatchedByteForByte) {
  // The "Normalize" row also carries a node, which shows that the refusal comes from the name of
  // the action and not from a missing operand.
  const KernelCase cases[] = {
      {R"("action":"decide")", "", refused("UNSUPPORTED_LEGACY_SYNTHESIS_ACTION:decide")},
      {R"("action":"Normalize","node":1)", "", refused("UNSUPPORTED_LEGACY_SYNTHESIS_ACTION:Normalize")},
      {R"("action":"DECIDE ")", "", refused("UNSUPPORTED_LEGACY_SYNTHESIS_ACTION:DECIDE ")},
      {"", "", refused("UNSUPPORTED_LEGACY_SYNTHESIS_ACTION:")},
      {R"("action":null)", "", refused("UNSUPPORTED_LEGACY_SYNTHESIS_ACTION:")},
      {R"("action":["DECIDE"])", "", refused("UNSUPPORTED_LEGACY_SYNTHESIS_ACTION:")},
  };
  for (const KernelCase& c : cases) expect_synthesis(c);
}

// Every check of a decision, its relation and its status, with both
// identifiers: the decision's over [expression, lower-case language,
// constraints, provider] and the target's over the expression's normal form.
TEST(LegacySynthesis, DecisionsListWhatRemainsToBeProved) {
  // How a status comes about: one remaining obligation is enough for
  // GENERATABLE_WITH_EXPLICIT_OBLIGATIONS. With none, the answer is SAFE_TO_GENERATE_EXACT if the
  // expression has no family_id member and its relation is absent, EXACT_EQUAL or
  // EXACT_IMPLEMENTATION; otherwise it is GENERATABLE_WITH_EXPLICIT_RELATION. Example: relation
  // "EXACT_EQUALITY" is unknown, so the reported relation defaults to EXACT_IMPLEMENTATION while
  // the status stays at the explicit relation. Provider checks compare a member that both sides
  // give with a value other than null; a shape sent without a provider shape raises nothing.
  const KernelCase cases[] = {
      // no member: only the language is missing
      {R"("action":"DECIDE")",
       decision({R"([])", "generation-decision:42be1ae07dde6c19", "generated-target:74234e98afe7498f",
                 "EXACT_IMPLEMENTATION", R"(["SUPPORTED_TARGET_LANGUAGE"])", "GENERATABLE_WITH_EXPLICIT_OBLIGATIONS"})},
      // capital letters are lowered before the check and the id
      {R"("action":"DECIDE","language":"PYTHON")",
       decision({R"([])", "generation-decision:d046d2cb65040bd6", "generated-target:74234e98afe7498f",
                 "EXACT_IMPLEMENTATION", R"([])", "SAFE_TO_GENERATE_EXACT"})},
      {R"("action":"DECIDE","language":"Rust")",
       decision({R"([])", "generation-decision:e7e1e3def1c6d9d7", "generated-target:74234e98afe7498f",
                 "EXACT_IMPLEMENTATION", R"([])", "SAFE_TO_GENERATE_EXACT"})},
      // only A-Z are lowered
      {R"("action":"DECIDE","language":"cÄ")",
       decision({R"([])", "generation-decision:8fb51e29a9d7952d", "generated-target:74234e98afe7498f",
                 "EXACT_IMPLEMENTATION", R"(["SUPPORTED_TARGET_LANGUAGE"])", "GENERATABLE_WITH_EXPLICIT_OBLIGATIONS"})},
      {R"("action":"DECIDE","language":"java")",
       decision({R"([])", "generation-decision:39f006e7b2137888", "generated-target:74234e98afe7498f",
                 "EXACT_IMPLEMENTATION", R"(["SUPPORTED_TARGET_LANGUAGE"])", "GENERATABLE_WITH_EXPLICIT_OBLIGATIONS"})},
      {R"("action":"DECIDE","language":7)",
       decision({R"([])", "generation-decision:42be1ae07dde6c19", "generated-target:74234e98afe7498f",
                 "EXACT_IMPLEMENTATION", R"(["SUPPORTED_TARGET_LANGUAGE"])", "GENERATABLE_WITH_EXPLICIT_OBLIGATIONS"})},
      // the constraint's language compares ignoring case
      {R"("action":"DECIDE","language":"cpp","constraints":{"language":"CPP"})",
       decision({R"([])", "generation-decision:866c048ab451bd06", "generated-target:74234e98afe7498f",
                 "EXACT_IMPLEMENTATION", R"([])", "SAFE_TO_GENERATE_EXACT"})},
      // texts of another length always differ
      {R"("action":"DECIDE","language":"cpp","constraints":{"language":"c++"})",
       decision({R"([])", "generation-decision:39a08eac9bbda95e", "generated-target:74234e98afe7498f",
                 "EXACT_IMPLEMENTATION", R"(["LANGUAGE_CONSTRAINT_MATCH"])", "GENERATABLE_WITH_EXPLICIT_OBLIGATIONS"})},
      {R"("action":"DECIDE","language":"cpp","constraints":{"language":"cp"})",
       decision({R"([])", "generation-decision:30573d35b435d2e1", "generated-target:74234e98afe7498f",
                 "EXACT_IMPLEMENTATION", R"(["LANGUAGE_CONSTRAINT_MATCH"])", "GENERATABLE_WITH_EXPLICIT_OBLIGATIONS"})},
      // a family id needs authorizing and makes the relation approximate
      {R"("action":"DECIDE","language":"python","expression":{"family_id":"taylor"})",
       decision({R"([])", "generation-decision:2ad76c9cb91bb910", "generated-target:7f79afc63bd7ef2d",
                 "APPROXIMATE_IMPLEMENTATION", R"(["AUTHORIZED_APPROXIMATION:taylor"])",
                 "GENERATABLE_WITH_EXPLICIT_OBLIGATIONS"})},
      {R"("action":"DECIDE","language":"python","constraints":{"allowed_approximations":["pade","taylor",3]},"expression":{"family_id":"taylor"})",
       decision({R"([])", "generation-decision:73a6d04270cf4fa6", "generated-target:7f79afc63bd7ef2d",
                 "APPROXIMATE_IMPLEMENTATION", R"([])", "GENERATABLE_WITH_EXPLICIT_RELATION"})},
      // a null family id is no obligation but still approximate
      {R"("action":"DECIDE","language":"python","expression":{"family_id":null})",
       decision({R"([])", "generation-decision:51732387d9cf2b7b", "generated-target:b915e29fc34408d1",
                 "APPROXIMATE_IMPLEMENTATION", R"([])", "GENERATABLE_WITH_EXPLICIT_RELATION"})},
      // missing assumptions once each; given ones distinct and sorted
      {R"("action":"DECIDE","language":"python","assumptions":["y>0","x>0","y>0",4],"expression":{"required_assumptions":["z>0","x>0","z>0",1]})",
       decision({R"(["x>0","y>0"])", "generation-decision:32f4f38a749f216f", "generated-target:aa7434478f305cdf",
                 "EXACT_IMPLEMENTATION", R"(["ASSUMPTION:z>0"])", "GENERATABLE_WITH_EXPLICIT_OBLIGATIONS"})},
      // DISCHARGED only in capitals; empty statements kept; non-objects open
      {R"("action":"DECIDE","language":"python","expression":{"proof_obligations":[{"status":"DISCHARGED","statement":"done"},{"status":"discharged"},{"statement":""},{"statement":"bounded","status":"OPEN"},5,{"statement":7}]})",
       decision({R"([])", "generation-decision:6d3f20ba9964ca52", "generated-target:f17aa7d0c35a5339",
                 "EXACT_IMPLEMENTATION", R"(["","OPEN_PROOF_OBLIGATION","bounded"])",
                 "GENERATABLE_WITH_EXPLICIT_OBLIGATIONS"})},
      // a null provider is ignored
      {R"("action":"DECIDE","language":"python","provider":null,"dtype":"float32")",
       decision({R"([])", "generation-decision:d046d2cb65040bd6", "generated-target:74234e98afe7498f",
                 "EXACT_IMPLEMENTATION", R"([])", "SAFE_TO_GENERATE_EXACT"})},
      // an empty provider agrees with everything
      {R"("action":"DECIDE","language":"python","provider":{},"dtype":"float32","axis":0)",
       decision({R"([])", "generation-decision:3e2dbeb7cd9f3f43", "generated-target:74234e98afe7498f",
                 "EXACT_IMPLEMENTATION", R"([])", "SAFE_TO_GENERATE_EXACT"})},
      // differing dtypes
      {R"("action":"DECIDE","language":"python","dtype":"float32","provider":{"dtype":"float64"})",
       decision({R"([])", "generation-decision:026cd0c11cec2abc", "generated-target:74234e98afe7498f",
                 "EXACT_IMPLEMENTATION", R"(["PROVIDER_DTYPE_COMPATIBILITY"])",
                 "GENERATABLE_WITH_EXPLICIT_OBLIGATIONS"})},
      // axis 1 is not axis 1.0
      {R"("action":"DECIDE","language":"python","axis":1,"provider":{"axis":1.0})",
       decision({R"([])", "generation-decision:cab3490f7bd059bc", "generated-target:74234e98afe7498f",
                 "EXACT_IMPLEMENTATION", R"(["PROVIDER_AXIS_COMPATIBILITY"])",
                 "GENERATABLE_WITH_EXPLICIT_OBLIGATIONS"})},
      // members on one side only, or null, compare nothing
      {R"("action":"DECIDE","language":"python","shape":[2],"provider":{"axis":1,"shape":null,"sign_convention":"+"})",
       decision({R"([])", "generation-decision:3dfc68b32e041760", "generated-target:74234e98afe7498f",
                 "EXACT_IMPLEMENTATION", R"([])", "SAFE_TO_GENERATE_EXACT"})},
      // every provider check
      {R"("action":"DECIDE","language":"python","constraints":{"numeric_domain":"REAL"},"shape":[2,3],"normalization_convention":"ortho","sign_convention":"-","truncation_parameter":8,"provider":{"language":"RUST","supported_domain":"COMPLEX","shape":[3,2],"normalization_convention":"backward","sign_convention":"+","truncation_parameter":8})",
       decision(
           {R"([])", "generation-decision:04c552be929fe031", "generated-target:74234e98afe7498f",
            "EXACT_IMPLEMENTATION",
            R"(["PROVIDER_DOMAIN_COMPATIBILITY","PROVIDER_LANGUAGE_COMPATIBILITY","PROVIDER_NORMALIZATION_CONVENTION_COMPATIBILITY","PROVIDER_SHAPE_COMPATIBILITY","PROVIDER_SIGN_CONVENTION_COMPATIBILITY"])",
            "GENERATABLE_WITH_EXPLICIT_OBLIGATIONS"})},
      // provider language ignoring case, same domain
      {R"("action":"DECIDE","language":"python","constraints":{"numeric_domain":"REAL"},"provider":{"language":"Python","supported_domain":"REAL"})",
       decision({R"([])", "generation-decision:9518e170ab0cba8e", "generated-target:74234e98afe7498f",
                 "EXACT_IMPLEMENTATION", R"([])", "SAFE_TO_GENERATE_EXACT"})},
      // a provider that is no object has no members
      {R"("action":"DECIDE","language":"python","dtype":"float32","provider":7)",
       decision({R"([])", "generation-decision:7a0d835cf72bc34e", "generated-target:74234e98afe7498f",
                 "EXACT_IMPLEMENTATION", R"([])", "SAFE_TO_GENERATE_EXACT"})},
      // EXACT_EQUAL is exact
      {R"("action":"DECIDE","language":"python","expression":{"relation":"EXACT_EQUAL"})",
       decision({R"([])", "generation-decision:5d0b1337a10b22ef", "generated-target:e2a134603519fb53",
                 "EXACT_IMPLEMENTATION", R"([])", "SAFE_TO_GENERATE_EXACT"})},
      // SAMPLED_AS is generated with its relation
      {R"("action":"DECIDE","language":"python","expression":{"relation":"SAMPLED_AS"})",
       decision({R"([])", "generation-decision:ab76bb013301fc7f", "generated-target:4a9c62b6ab230912",
                 "SAMPLED_IMPLEMENTATION", R"([])", "GENERATABLE_WITH_EXPLICIT_RELATION"})},
      // implementation_relation wins over relation
      {R"("action":"DECIDE","language":"python","expression":{"implementation_relation":"EXACT_IMPLEMENTATION","relation":"SAMPLED_AS"})",
       decision({R"([])", "generation-decision:b3684ef5adba45e4", "generated-target:0b62220458cd60a0",
                 "EXACT_IMPLEMENTATION", R"([])", "SAFE_TO_GENERATE_EXACT"})},
      {R"("action":"DECIDE","language":"python","expression":{"implementation_relation":"ALGORITHMICALLY_REALIZED_BY"})",
       decision({R"([])", "generation-decision:5aa015fcd85e5187", "generated-target:4fb918486d758a67",
                 "ALGORITHMIC_REALIZATION", R"([])", "GENERATABLE_WITH_EXPLICIT_RELATION"})},
      {R"("action":"DECIDE","language":"python","expression":{"relation":"TRUNCATED_TO"})",
       decision({R"([])", "generation-decision:f933e05c4f5cf0d7", "generated-target:f8416b77b9c225d2",
                 "TRUNCATED_IMPLEMENTATION", R"([])", "GENERATABLE_WITH_EXPLICIT_RELATION"})},
      {R"("action":"DECIDE","language":"python","expression":{"relation":"DISCRETIZATION"})",
       decision({R"([])", "generation-decision:67a54dd7638502d2", "generated-target:dc4ac91770278cb3",
                 "DISCRETIZED_IMPLEMENTATION", R"([])", "GENERATABLE_WITH_EXPLICIT_RELATION"})},
      {R"("action":"DECIDE","language":"python","expression":{"relation":"EQUIVALENT_UNDER_ASSUMPTIONS"})",
       decision({R"([])", "generation-decision:babca2fab7da5191", "generated-target:de9097502150f826",
                 "EQUIVALENT_UNDER_ASSUMPTIONS", R"([])", "GENERATABLE_WITH_EXPLICIT_RELATION"})},
      // a non-text implementation_relation takes the default, not relation
      {R"("action":"DECIDE","language":"python","expression":{"implementation_relation":3,"relation":"TRUNCATED_TO"})",
       decision({R"([])", "generation-decision:5779ab43afe65dee", "generated-target:f5d2c36cc05ec2c3",
                 "EXACT_IMPLEMENTATION", R"([])", "GENERATABLE_WITH_EXPLICIT_RELATION"})},
      // unknown relation texts default but are never safe
      {R"("action":"DECIDE","language":"python","expression":{"implementation_relation":"EXACT_UNDER_ASSUMPTIONS"})",
       decision({R"([])", "generation-decision:610565cadb6f7878", "generated-target:23de7b6e5f0ff63e",
                 "EXACT_IMPLEMENTATION", R"([])", "GENERATABLE_WITH_EXPLICIT_RELATION"})},
      {R"("action":"DECIDE","language":"python","expression":{"relation":"EXACT_EQUALITY"})",
       decision({R"([])", "generation-decision:9d6a16c1106174bd", "generated-target:55a72263fa98d835",
                 "EXACT_IMPLEMENTATION", R"([])", "GENERATABLE_WITH_EXPLICIT_RELATION"})},
      {R"("action":"DECIDE","language":"python","expression":{"relation":"exact_equal"})",
       decision({R"([])", "generation-decision:28a42f70024aa8ed", "generated-target:4536dec1bff86fa2",
                 "EXACT_IMPLEMENTATION", R"([])", "GENERATABLE_WITH_EXPLICIT_RELATION"})},
      {R"("action":"DECIDE","language":"python","expression":{"relation":null})",
       decision({R"([])", "generation-decision:ca370ef15b8d42b2", "generated-target:544ad92ec364e786",
                 "EXACT_IMPLEMENTATION", R"([])", "GENERATABLE_WITH_EXPLICIT_RELATION"})},
      {R"("action":"DECIDE","language":"python","expression":{"relation":"NEAR","family_id":"f"},"constraints":{"allowed_approximations":["f"]})",
       decision({R"([])", "generation-decision:e0ca92a074b56959", "generated-target:0246a6b5beee9149",
                 "APPROXIMATE_IMPLEMENTATION", R"([])", "GENERATABLE_WITH_EXPLICIT_RELATION"})},
      // an unknown relation with obligations
      {R"("action":"DECIDE","expression":{"relation":"EXACT_UNDER_ASSUMPTIONS"})",
       decision({R"([])", "generation-decision:f952b38f0b0e4f62", "generated-target:5993d19ae06c8803",
                 "EXACT_IMPLEMENTATION", R"(["SUPPORTED_TARGET_LANGUAGE"])", "GENERATABLE_WITH_EXPLICIT_OBLIGATIONS"})},
      // an expression without annotation is the theory itself
      {R"("action":"DECIDE","language":"cpp","expression":{"op":"Add","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":1}]})",
       decision({R"([])", "generation-decision:1ec5ec70bedc8765", "generated-target:1d7dbf5d5dd874c6",
                 "EXACT_IMPLEMENTATION", R"([])", "SAFE_TO_GENERATE_EXACT"})},
      {R"("action":"DECIDE","language":"cpp","expression":[1,2])",
       decision({R"([])", "generation-decision:8eaf4a68ef2a479b", "generated-target:49a64717d5d4cb19",
                 "EXACT_IMPLEMENTATION", R"([])", "SAFE_TO_GENERATE_EXACT"})},
      // ill-typed members take their lenient readings
      {R"("action":"DECIDE","language":"python","constraints":[],"expression":"x","assumptions":{"a":1},"dtype":1)",
       decision({R"([])", "generation-decision:1aad052e5b005285", "generated-target:ba2df4903a2c14e8",
                 "EXACT_IMPLEMENTATION", R"([])", "SAFE_TO_GENERATE_EXACT"})},
  };
  // Both identifiers are part of the expected text, so editing the expression, language,
  // constraints or provider of a row calls for a new decision identifier even where status and
  // obligations stay the same. A language that is no text counts as missing: the row with 7
  // expects the identifier of the row without a language.
  for (const KernelCase& c : cases) expect_synthesis(c);
}

// The target's identifier is taken over the normal form, so front-end
// members and qualifiers do not change it; the decision's is taken over the
// expression as sent.
TEST(LegacySynthesis, TargetIdentifierIgnoresWhatTheNormalFormDrops) {
  // Held once because the equality of the two target identifiers is the point of the test: "pi",
  // and "np.pi" with a source span, both have the normal form {"name":"pi","op":"FreeVariable"}.
  const std::string target = "generated-target:857c5b770267f5fc";
  // The rows differ in nothing but the expression, so their different decision identifiers can
  // come only from the expression as it was sent, with its qualifier and span still in place.
  const KernelCase cases[] = {
      {R"("action":"DECIDE","language":"rust","expression":{"op":"FreeVariable","name":"pi"})",
       decision({"[]", "generation-decision:c4f4b349eddcc36c", target, "EXACT_IMPLEMENTATION", "[]",
                 "SAFE_TO_GENERATE_EXACT"})},
      {R"("action":"DECIDE","language":"rust","expression":{"op":"FreeVariable","name":"np.pi","source_span":[1,2]})",
       decision({"[]", "generation-decision:bb0ac1d6d7019eda", target, "EXACT_IMPLEMENTATION", "[]",
                 "SAFE_TO_GENERATE_EXACT"})},
  };
  for (const KernelCase& c : cases) expect_synthesis(c);
}

// The qualifier rule looks at the last segment after "::" has been read as ".". "std::chrono.cos"
// ends in cos, a vocabulary name, and becomes "cos"; "a::b::c" ends in c and is returned with its
// own "::" spelling, not a dotted one. The comparison respects letter case, so "np.PI" stays, and
// "sin." stays because its last segment is empty.
TEST(LegacySynthesis, NormalFormDropsFrontEndMembersAndQualifiers) {
  // Dropping members never drops the object that held them: {"api":"np"} becomes {} and keeps its
  // place in the array. The integer form belongs to the value of a Constant node, so the bare node
  // 2.0 is answered as 2.0 while a Constant of 2.0 is answered as 2.
  const KernelCase cases[] = {
      {R"("action":"NORMALIZE","node":{"op":"FreeVariable","name":"np.pi","source_span":{"line":3}})",
       R"({"name":"pi","op":"FreeVariable"})"},
      // A qualifier goes only from a name of the vocabulary's constants and
      // functions ("::" read as "."); every other qualified name is a
      // variable of its own and stays as written.
      {R"("action":"NORMALIZE","node":{"op":"FreeVariable","name":"numpy.sin"})",
       R"({"name":"sin","op":"FreeVariable"})"},
      {R"("action":"NORMALIZE","node":{"op":"BoundVariable","name":"std::chrono.cos"})",
       R"({"name":"cos","op":"BoundVariable"})"},
      {R"("action":"NORMALIZE","node":{"op":"FreeVariable","name":"np::pi"})", R"({"name":"pi","op":"FreeVariable"})"},
      {R"("action":"NORMALIZE","node":{"op":"BoundVariable","name":"a::b::c"})",
       R"({"name":"a::b::c","op":"BoundVariable"})"},
      {R"("action":"NORMALIZE","node":{"op":"FreeVariable","name":"np::linalg.norm"})",
       R"({"name":"np::linalg.norm","op":"FreeVariable"})"},
      {R"("action":"NORMALIZE","node":{"op":"FreeVariable","name":"np.e"})", R"({"name":"np.e","op":"FreeVariable"})"},
      {R"("action":"NORMALIZE","node":{"op":"FreeVariable","name":"np.PI"})", R"({"name":"np.PI","op":"FreeVariable"})"},
      {R"("action":"NORMALIZE","node":{"op":"FreeVariable","name":"sin."})", R"({"name":"sin.","op":"FreeVariable"})"},
      {R"("action":"NORMALIZE","node":{"op":"FreeVariable","name":"math."})",
       R"({"name":"math.","op":"FreeVariable"})"},
      {R"("action":"NORMALIZE","node":{"op":"FreeVariable","name":"a:::b"})",
       R"({"name":"a:::b","op":"FreeVariable"})"},
      // "a:::sin" reads as a.:sin, whose last segment ":sin" is no vocabulary name.
      {R"("action":"NORMALIZE","node":{"op":"FreeVariable","name":"a:::sin"})",
       R"({"name":"a:::sin","op":"FreeVariable"})"},
      {R"("action":"NORMALIZE","node":{"op":"FreeVariable","name":7})", R"({"name":7,"op":"FreeVariable"})"},
      // Only variables lose their qualifiers.
      {R"("action":"NORMALIZE","node":{"op":"FunctionCall","name":"np.sin"})",
       R"({"name":"np.sin","op":"FunctionCall"})"},
      // All thirteen front-end members, at any depth and outside IR nodes;
      // a name differing in letter case is kept.
      {R"("action":"NORMALIZE","node":{"op":"Add","api":1,"local_name":1,"source_span":1,"source_spans":1,"operator_span":1,"callable_span":1,"keyword_spans":1,"argument_spans":1,"condition_span":1,"canonical_name":1,"source_node_ids":1,"shape_constraints":1,"alignment_constraints":1})",
       R"({"op":"Add"})"},
      {R"("action":"NORMALIZE","node":{"args":[{"canonical_name":"x","meta":{"Shape_Constraints":2,"shape_constraints":[1]},"op":"FreeVariable","name":"m.x"}],"op":"Neg"})",
       R"({"args":[{"meta":{"Shape_Constraints":2},"name":"m.x","op":"FreeVariable"}],"op":"Neg"})"},
      {R"("action":"NORMALIZE","node":[{"op":"FreeVariable","name":"a.b"},[{"api":"np"}],{"op":"Constant","value":2.0}])",
       R"([{"name":"a.b","op":"FreeVariable"},[{}],{"op":"Constant","value":2}])"},
      // Values that are no object are their own normal form.
      {R"("action":"NORMALIZE","node":2.0)", "2.0"},
      {R"("action":"NORMALIZE","node":"np.pi")", R"("np.pi")"},
      {R"("action":"NORMALIZE","node":null)", "null"},
      {R"("action":"NORMALIZE")", "null"},
  };
  for (const KernelCase& c : cases) expect_synthesis(c);
}

// A constant written as an integral double means that integer; no other
// number moves, so distinct constants never meet.
TEST(LegacySynthesis, NormalFormWritesIntegralConstantsAsIntegersAndKeepsEveryOtherNumber) {
  // A double becomes an integer when it is integral and fits the signed 64-bit range; integers
  // written as such pass through without a detour over a double. The expected side is compared as
  // written, so the spelling of a number counts as well as its value.
  struct Row {
    // JSON text placed in the request as it stands; a text value therefore brings its own quotes,
    // as "2.0" does in the last row.
    const char* value;
    // The spelling the answer must use for that value. A double that stays a double is rewritten
    // in the library's own form, so 1e20 is expected as 1e+20.
    const char* normal;
  };
  // The rows sit on the edges of the rule. 9007199254740993 is 2^53 + 1, which no double can hold,
  // so a conversion would turn it into 9007199254740992. 9223372036854775807.0 rounds to 2^63 on
  // reading, one past the largest signed value, and stays a double; -9223372036854775808.0 is
  // exactly -2^63 and becomes an integer. -9223372036854777856.0 is the next double below that and
  // stays. Negative zero loses its sign and becomes 0.
  const Row rows[] = {
      {"3.0", "3"},
      {"2.5", "2.5"},
      {"-0.0", "0"},
      {"-2.0", "-2"},
      {"0.5e1", "5"},
      {"1e20", "1e+20"},
      {"1e300", "1e+300"},
      {"9007199254740993", "9007199254740993"},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775808.0", "-9223372036854775808"},
      {"9223372036854775807.0", "9.223372036854776e+18"},
      {"-9223372036854777856.0", "-9.223372036854778e+18"},
      {"\"2.0\"", "\"2.0\""},
  };
  for (const Row& row : rows) {
    // The std::string around row.value makes the chain a string concatenation; two character
    // pointers could not be joined with +. The request and the answer have the same shape, so a
    // failing row points at the number alone.
    expect_synthesis({R"("action":"NORMALIZE","node":{"op":"Constant","value":)" + std::string(row.value) + "}",
                      R"({"op":"Constant","value":)" + std::string(row.normal) + "}"});
  }
  // Outside a Constant, numbers keep their form.
  expect_synthesis(
      {R"("action":"NORMALIZE","node":{"op":"Variable","value":2.0})", R"({"op":"Variable","value":2.0})"});
}

// Writes the expected answer of a ROUND_TRIP that carried no error text. The caller passes normal
// forms, not the nodes as sent, and states in match whether they are equal; the builder does not
// compare them itself. The arguments come as expected then actual, while the answer writes actual
// first.
std::string round_trip(std::string_view expected, std::string_view actual, bool match) {
  // The closing brace here ends the comparison object only. The outer object stays open until one
  // of the two returns below adds the divergence and the status.
  const std::string comparison = R"({"comparison":{"actual":)" + std::string(actual) + R"(,"expected":)" +
                                 std::string(expected) + R"(,"match":)" + (match ? "true" : "false") + "}";
  // A match still writes the divergence member, as null, so both outcomes carry the same three
  // keys.
  if (match) return comparison + R"(,"divergence":null,"status":"ROUND_TRIP_VERIFIED"})";
  // The divergence holds the two normal forms a second time. A diverging answer is thus about
  // twice as long as a matching one over the same inputs, which the result budget test at the end
  // relies on.
  return comparison + R"(,"divergence":{"actual":)" + std::string(actual) + R"(,"expected":)" + std::string(expected) +
         R"(,"stage":"FRONTEND_REEXTRACTION","status":"FIRST_SYNTHESIS_DIVERGENCE","type":"FRONTEND_REEXTRACTION_DIVERGENCE"},"status":"ROUND_TRIP_DIVERGENCE_LOCALIZED"})";
}

// Both sides are put into normal form and must then agree exactly, so a difference the normal form
// keeps is a divergence: 2.0 against 2 matches inside a Constant but not inside index_domain. An
// error text, even an empty one, skips the comparison and gives ROUND_TRIP_UNRESOLVED. In that
// answer the expected node appears as sent, with "np.pi" and its source_span still there.
TEST(LegacySynthesis, RoundTripsCompareNormalForms) {
  // The common normal form of the two nodes in the first row, where one side loses its source span
  // and the other its qualifier.
  const std::string pi = R"({"name":"pi","op":"FreeVariable"})";
  // A side missing from the request reads as null, so a request with neither side verifies and one
  // with only an expected 1 diverges. The pair 9007199254740993 and 9007199254740992.0 would
  // wrongly match if the integer were compared as a double. The error rows spell out their answers
  // because round_trip builds no unresolved status.
  const KernelCase cases[] = {
      {R"("action":"ROUND_TRIP","expected":{"op":"FreeVariable","name":"pi","source_span":[1,1,1,3]},"actual":{"op":"FreeVariable","name":"np.pi"})",
       round_trip(pi, pi, true)},
      // Variables keep their qualified names: the variables a.x and b.x
      // never meet, and a qualifier spelt otherwise is another name.
      {R"("action":"ROUND_TRIP","expected":{"op":"FreeVariable","name":"a.x"},"actual":{"op":"FreeVariable","name":"b.x"})",
       round_trip(R"({"name":"a.x","op":"FreeVariable"})", R"({"name":"b.x","op":"FreeVariable"})", false)},
      {R"("action":"ROUND_TRIP","expected":{"op":"FreeVariable","name":"a.x"},"actual":{"op":"FreeVariable","name":"b::x"})",
       round_trip(R"({"name":"a.x","op":"FreeVariable"})", R"({"name":"b::x","op":"FreeVariable"})", false)},
      {R"("action":"ROUND_TRIP","expected":{"op":"BoundVariable","name":"a.x"},"actual":{"op":"BoundVariable","name":"a::x"})",
       round_trip(R"({"name":"a.x","op":"BoundVariable"})", R"({"name":"a::x","op":"BoundVariable"})", false)},
      // A function taken from any library is the function.
      {R"("action":"ROUND_TRIP","expected":{"op":"FreeVariable","name":"sin"},"actual":{"op":"FreeVariable","name":"numpy.sin"})",
       round_trip(R"({"name":"sin","op":"FreeVariable"})", R"({"name":"sin","op":"FreeVariable"})", true)},
      {R"("action":"ROUND_TRIP","expected":{"op":"Constant","value":2.0},"actual":{"op":"Constant","value":2})",
       round_trip(R"({"op":"Constant","value":2})", R"({"op":"Constant","value":2})", true)},
      {R"("action":"ROUND_TRIP","expected":{"op":"FiniteSum","index_domain":[0,2.0]},"actual":{"op":"FiniteSum","index_domain":[0,2]})",
       round_trip(R"({"index_domain":[0,2.0],"op":"FiniteSum"})", R"({"index_domain":[0,2],"op":"FiniteSum"})", false)},
      {R"("action":"ROUND_TRIP")", round_trip("null", "null", true)},
      {R"("action":"ROUND_TRIP","expected":1)", round_trip("1", "null", false)},
      // Constants that differ stay apart, however large.
      {R"("action":"ROUND_TRIP","expected":{"op":"Constant","value":1e20},"actual":{"op":"Constant","value":1e300})",
       round_trip(R"({"op":"Constant","value":1e+20})", R"({"op":"Constant","value":1e+300})", false)},
      {R"("action":"ROUND_TRIP","expected":{"op":"Constant","value":9007199254740993},"actual":{"op":"Constant","value":9007199254740992.0})",
       round_trip(R"({"op":"Constant","value":9007199254740993})", R"({"op":"Constant","value":9007199254740992})",
                  false)},
      {R"("action":"ROUND_TRIP","expected":{"op":"Constant","value":-0.0},"actual":{"op":"Constant","value":0})",
       round_trip(R"({"op":"Constant","value":0})", R"({"op":"Constant","value":0})", true)},
      // Only an error text means re-extraction failed.
      {R"("action":"ROUND_TRIP","error":null,"expected":1,"actual":1)", round_trip("1", "1", true)},
      {R"("action":"ROUND_TRIP","error":{"message":"bad"},"expected":1,"actual":1)", round_trip("1", "1", true)},
      {R"("action":"ROUND_TRIP","error":5,"expected":1,"actual":2)", round_trip("1", "2", false)},
      {R"("action":"ROUND_TRIP","error":"unparsable line 3","expected":{"op":"FreeVariable","name":"np.pi","source_span":[3]},"actual":1)",
       R"({"comparison":{"error":"unparsable line 3","match":false},"divergence":{"actual":{"error":"unparsable line 3"},"expected":{"name":"np.pi","op":"FreeVariable","source_span":[3]},"stage":"FRONTEND_REEXTRACTION","status":"FIRST_SYNTHESIS_DIVERGENCE","type":"FRONTEND_REEXTRACTION_DIVERGENCE"},"status":"ROUND_TRIP_UNRESOLVED"})"},
      {R"("action":"ROUND_TRIP","error":"")",
       R"({"comparison":{"error":"","match":false},"divergence":{"actual":{"error":""},"expected":null,"stage":"FRONTEND_REEXTRACTION","status":"FIRST_SYNTHESIS_DIVERGENCE","type":"FRONTEND_REEXTRACTION_DIVERGENCE"},"status":"ROUND_TRIP_UNRESOLVED"})"},
  };
  for (const KernelCase& c : cases) expect_synthesis(c);
}

// Writes the expected answer of a PROPOSE_REPAIR request, with its parameters in the order of the
// keys. The two semantics, the replacement and the source are raw JSON; type, id and file are bare
// text that gets its quotes here. A replacement therefore arrives either as null or as a JSON
// string with its quotes, such as "2.5" in quotes.
std::string candidate(std::string_view actual, std::string_view type, std::string_view expected, std::string_view id,
                      std::string_view replacement, std::string_view file, std::string_view source) {
  // The status is constant: a proposal is never more than a candidate. REPAIR_VERIFIED is an
  // answer of the separate VERIFY_REPAIR action.
  return R"({"actual_semantics":)" + std::string(actual) + R"(,"divergence_type":")" + std::string(type) +
         R"(","expected_semantics":)" + std::string(expected) + R"(,"repair_id":")" + std::string(id) +
         R"(","replacement_text":)" + std::string(replacement) + R"(,"source_file":")" + std::string(file) +
         R"(","source_span":)" + std::string(source) + R"(,"status":"CANDIDATE_ONLY"})";
}

// The replacement is the compact JSON of one member of the expectation, held as text: "value" for
// a constant mismatch, "axes" for an axis mismatch. [0, 1] becomes the text [0,1], and the string
// a"b is escaped twice, once as JSON and once as a text holding that JSON. A value of null gives
// the text "null", whereas an absent member gives a plain null. The AXIS_MISMATCH row with finding
// F1 and value 2.5 has the repair id of the constant rows, so the type is not part of the id.
TEST(LegacySynthesis, RepairCandidatesNameTheLocationAndReplacementText) {
  // The location as the answer repeats it, with sorted keys and no spaces.
  const std::string source = R"({"column":4,"file":"kernels/fft.py","line":12})";
  // The same location as the request sends it, in the order file, line, column; the pair shows
  // that the answer orders the keys again.
  const std::string source_member = R"("source":{"file":"kernels/fft.py","line":12,"column":4})";
  // A source counts as a location unless it is absent or null: {}, [], 0 and a plain text each
  // still give a candidate. The source file is filled from the "file" member of an object when
  // that is text; "file":9 and the text "x.py:3" leave it empty while the span repeats what was
  // sent. A type must be known and in capitals, and an array around a known type does not count.
  // The null results are answers, not refusals, so they stand in the second field.
  const KernelCase cases[] = {
      {R"("action":"PROPOSE_REPAIR","finding":{"type":"CONSTANT_MISMATCH","finding_id":"F1","expected":{"value":2.5},"actual":{"value":2},)" +
           source_member + "}",
       candidate(R"({"value":2})", "CONSTANT_MISMATCH", R"({"value":2.5})", "repair:38488f7092484cbf", R"("2.5")",
                 "kernels/fft.py", source)},
      // The same finding and expectation is the same repair, whatever the
      // code did and wherever it stands.
      {R"("action":"PROPOSE_REPAIR","finding":{"type":"CONSTANT_MISMATCH","finding_id":"F1","expected":{"value":2.5},"actual":{"value":3},"source":{"file":"other.py"}})",
       candidate(R"({"value":3})", "CONSTANT_MISMATCH", R"({"value":2.5})", "repair:38488f7092484cbf", R"("2.5")",
                 "other.py", R"({"file":"other.py"})")},
      {R"("action":"PROPOSE_REPAIR","finding":{"type":"AXIS_MISMATCH","finding_id":"F2","expected":{"axes":[0, 1]},)" +
           source_member + "}",
       candidate("null", "AXIS_MISMATCH", R"({"axes":[0,1]})", "repair:16be960163ad0051", R"("[0,1]")",
                 "kernels/fft.py", source)},
      {R"("action":"PROPOSE_REPAIR","finding":{"type":"CONSTANT_MISMATCH","finding_id":"F1","expected":{"value":null},"source":{"line":1}})",
       candidate("null", "CONSTANT_MISMATCH", R"({"value":null})", "repair:c74d10463957f7de", R"("null")", "",
                 R"({"line":1})")},
      {R"("action":"PROPOSE_REPAIR","finding":{"type":"CONSTANT_MISMATCH","finding_id":"F1","expected":{"value":"a\"b"},"source":{"file":9}})",
       candidate("null", "CONSTANT_MISMATCH", R"({"value":"a\"b"})", "repair:a8e9c69404189eaa", R"("\"a\\\"b\"")", "",
                 R"({"file":9})")},
      // Without the member that carries it, no replacement text.
      {R"("action":"PROPOSE_REPAIR","finding":{"type":"AXIS_MISMATCH","finding_id":"F1","expected":{"value":2.5},"source":"x.py:3"})",
       candidate("null", "AXIS_MISMATCH", R"({"value":2.5})", "repair:38488f7092484cbf", "null", "", R"("x.py:3")")},
      {R"("action":"PROPOSE_REPAIR","finding":{"type":"OPERATOR_MISMATCH","finding_id":"F3","expected":{"op":"Add"},"source":{}})",
       candidate("null", "OPERATOR_MISMATCH", R"({"op":"Add"})", "repair:dc5129744172a20a", "null", "", "{}")},
      {R"("action":"PROPOSE_REPAIR","finding":{"type":"REDUCTION_MISMATCH","source":0})",
       candidate("null", "REDUCTION_MISMATCH", "null", "repair:95cb9b4f84ceff13", "null", "", "0")},
      {R"("action":"PROPOSE_REPAIR","finding":{"type":"APPROXIMATION_FAMILY_MISMATCH","finding_id":7,"expected":{},"source":[]})",
       candidate("null", "APPROXIMATION_FAMILY_MISMATCH", "{}", "repair:78d8cd2cd846c75d", "null", "", "[]")},
      // No known type or no location: no candidate at all.
      {R"("action":"PROPOSE_REPAIR","finding":{"type":"constant_mismatch","source":{}})", "null"},
      {R"("action":"PROPOSE_REPAIR","finding":{"type":"SHAPE_MISMATCH","source":{}})", "null"},
      {R"("action":"PROPOSE_REPAIR","finding":{"type":["AXIS_MISMATCH"],"source":{}})", "null"},
      {R"("action":"PROPOSE_REPAIR","finding":{"type":"AXIS_MISMATCH","source":null})", "null"},
      {R"("action":"PROPOSE_REPAIR","finding":{"type":"AXIS_MISMATCH"})", "null"},
      {R"("action":"PROPOSE_REPAIR","finding":"AXIS_MISMATCH")", "null"},
      {R"("action":"PROPOSE_REPAIR")", "null"},
  };
  for (const KernelCase& c : cases) expect_synthesis(c);
}

// Verification needs two facts at once: the debug status NO_SEMANTIC_DIVERGENCE_FOUND and one of
// four end-to-end statuses, for a kernel or an enclosure, each with or without assumptions. Any
// other text, another letter case, an array around an accepted status or a missing member leaves
// the repair unverified, and this is reported as a result and not as a refusal.
TEST(LegacySynthesis, RepairsAreVerifiedOnlyByACleanDebugAndAVerifiedProject) {
  const std::string verified = R"({"candidate_status":"REPAIR_VERIFIED","status":"REPAIR_VERIFIED"})";
  // The two members differ on failure: candidate_status says that the new analysis failed, status
  // that the repair is not verified. On success both carry the same text.
  const std::string failed = R"({"candidate_status":"REPAIR_REANALYSIS_FAILED","status":"REPAIR_NOT_VERIFIED"})";
  // Ends in a comma, so another member must follow it. The row that leaves out the end-to-end
  // status writes its members in full for that reason.
  const std::string clean = R"("action":"VERIFY_REPAIR","debug_status":"NO_SEMANTIC_DIVERGENCE_FOUND",)";
  // Each accepted status is paired with a clean debug status first; the later rows then spoil one
  // condition at a time, so a check that looked at only one of the two would fail here.
  const KernelCase cases[] = {
      {clean + R"("end_to_end_status":"END_TO_END_KERNEL_VERIFIED")", verified},
      {clean + R"("end_to_end_status":"END_TO_END_KERNEL_VERIFIED_UNDER_ASSUMPTIONS")", verified},
      {clean + R"("end_to_end_status":"END_TO_END_ENCLOSURE_VERIFIED")", verified},
      {clean + R"("end_to_end_status":"END_TO_END_ENCLOSURE_VERIFIED_UNDER_ASSUMPTIONS")", verified},
      {clean + R"("end_to_end_status":"END_TO_END_UNRESOLVED")", failed},
      {clean + R"("end_to_end_status":"END_TO_END_FAILED")", failed},
      {clean + R"("end_to_end_status":"PARTIAL_END_TO_END_VERIFICATION")", failed},
      {clean + R"("end_to_end_status":"end_to_end_kernel_verified")", failed},
      {clean + R"("end_to_end_status":["END_TO_END_KERNEL_VERIFIED"])", failed},
      {R"("action":"VERIFY_REPAIR","debug_status":"NO_SEMANTIC_DIVERGENCE_FOUND")", failed},
      {R"("action":"VERIFY_REPAIR","debug_status":"SEMANTIC_DIVERGENCE_LOCALIZED","end_to_end_status":"END_TO_END_KERNEL_VERIFIED")",
       failed},
      {R"("action":"VERIFY_REPAIR","end_to_end_status":"END_TO_END_KERNEL_VERIFIED")", failed},
      {R"("action":"VERIFY_REPAIR")", failed},
  };
  for (const KernelCase& c : cases) expect_synthesis(c);
}

// `levels` arrays nested inside one another around 0.
std::string nested(std::size_t levels) { return std::string(levels, '[') + "0" + std::string(levels, ']'); }

// Every answer reads back: a round trip places its normal forms two levels
// below the result, so one the response could not carry is refused; the
// other actions answer at any depth the request may hold.
TEST(LegacySynthesis, AnswersTooDeepToReadBackAreRefused) {
  // The limit is part of the refusal text, so a change of the limit has to change this line and
  // the depths in the rows below.
  const std::string too_deep = refused("synthesis result nests deeper than 126 levels");
  // In a round trip the result object and its comparison are two levels, so 124 nested arrays
  // reach 126 and fit, while 125 reach 127 and are refused. The error row reaches the same 127
  // through the divergence object, although its actual side is a plain 0. NORMALIZE puts nothing
  // around its node, so the full 126 levels come back.
  const KernelCase cases[] = {
      {R"("action":"ROUND_TRIP","expected":)" + nested(124) + R"(,"actual":)" + nested(124),
       round_trip(nested(124), nested(124), true)},
      {R"("action":"ROUND_TRIP","expected":)" + nested(125) + R"(,"actual":)" + nested(125), "", too_deep},
      {R"("action":"ROUND_TRIP","expected":)" + nested(125) + R"(,"actual":0,"error":"x")", "", too_deep},
      {R"("action":"NORMALIZE","node":)" + nested(126), nested(126)},
  };
  for (const KernelCase& c : cases) expect_synthesis(c);
  // A candidate puts one object around its parts, so 125 arrays make 126 levels and still fit; the
  // request is equally deep, since "finding" adds one level there too. The expectation is an array
  // without an "axes" member, hence no replacement text, and the nested source counts as a
  // location without a file name.
  expect_synthesis(
      {R"("action":"PROPOSE_REPAIR","finding":{"type":"AXIS_MISMATCH","expected":)" + nested(125) + R"(,"actual":)" +
           nested(125) + R"(,"source":)" + nested(125) + "}",
       candidate(nested(125), "AXIS_MISMATCH", nested(125), "repair:c6b4da604356bbc7", "null", "", nested(125))});
}

// Obligation texts repeat request texts behind a prefix; a decision whose
// distinct texts pass the result budget is refused before they are all
// built. Repeated texts, held once, cost nothing.
TEST(LegacySynthesis, DecisionsPastTheResultBudgetAreRefused) {
  // Collects 52,000 distinct assumptions. The request grants none of them, so each one leaves its
  // own obligation.
  std::string required;
  // Lengthens every assumption to 30 characters, 24 of padding and 6 digits. With the 11
  // characters of "ASSUMPTION:" an obligation has 41, so 52,000 of them come to 2,132,000
  // characters before quotes and commas.
  const std::string padding(24, 'x');
  // The range starts at 100,000 so that every number has six digits and the texts stay equally
  // long yet distinct. Equal texts would be held once and would not use up the budget.
  for (int i = 100'000; i < 152'000; ++i) required += (i > 100'000 ? ",\"" : "\"") + padding + std::to_string(i) + "\"";
  // The missing language adds one more obligation, which does not matter here: the request is
  // refused as a whole and no shortened decision is expected.
  expect_synthesis({R"("action":"DECIDE","expression":{"required_assumptions":[)" + required + "]}", "",
                    budget_refusal("generation decision")});
  // The first entry is written without a comma and the loop adds 99,999 more, which makes 100,000
  // entries.
  std::string open = "0";
  for (int i = 1; i < 100'000; ++i) open += ",0";
  // Each 0 is no object and so counts as an open obligation with the default text. Kept one by
  // one, 100,000 copies of its 21 characters would come to 2,100,000; as a set they are a single
  // entry, and the decision is answered normally. The language is given so that this entry stands
  // alone.
  expect_synthesis(
      {R"("action":"DECIDE","language":"rust","expression":{"proof_obligations":[)" + open + "]}",
       decision({"[]", "generation-decision:09fb41ad685246ce", "generated-target:673d9fdcae77db7a",
                 "EXACT_IMPLEMENTATION", R"(["OPEN_PROOF_OBLIGATION"])", "GENERATABLE_WITH_EXPLICIT_OBLIGATIONS"})});
}

// A diverging round trip repeats both normal forms, a repair candidate an
// expected value as text; a repetition past the result budget is refused
// before it is built.
TEST(LegacySynthesis, RepetitionsPastTheResultBudgetAreRefused) {
  // Two texts of the same length that differ from the first character. The matching and the
  // diverging request are therefore equally large, and only the number of copies in the answer
  // separates them.
  const std::string a(1'050'000, 'a');
  const std::string b(1'050'000, 'b');
  // A matching answer holds each side once, about 2,100,000 characters together, because its
  // divergence is null.
  const std::string matching = R"("action":"ROUND_TRIP","expected":")" + a + R"(","actual":")" + a + "\"";
  // Checks that a response came at all and does not compare its text. The request built inside the
  // call is a temporary that lives to the end of the full expression, so the pointer from c_str()
  // stays valid while the kernel runs.
  EXPECT_FALSE(quorlin::testing::run_kernel(quorlin::testing::kernel_request("D", "LEGACY_SYNTHESIS", matching).c_str())
                   .response.empty());
  // Here the comparison and the divergence each hold both sides, four copies of 1,050,000
  // characters or about 4,200,000, and the round trip is refused.
  expect_synthesis({R"("action":"ROUND_TRIP","expected":")" + a + R"(","actual":")" + b + "\"", "",
                    budget_refusal("round trip")});
  // One text is enough for a repair: the candidate would hold it in the expected semantics and
  // again in the replacement text, about 4,200,000 characters in all.
  const std::string long_text(2'100'000, 'c');
  // The empty source counts as a location and the "value" member is present, so a short text in
  // this place would give a candidate; the length alone leads to the refusal.
  expect_synthesis(
      {R"("action":"PROPOSE_REPAIR","finding":{"type":"CONSTANT_MISMATCH","source":{},"expected":{"value":")" +
           long_text + "\"}}",
       "", budget_refusal("repair proposal")});
}

}  // namespace
