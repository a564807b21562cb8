// RECONSTRUCT through the kernel: every road from extracted code to a status,
// every early stop, the request's reading failures, and the bound on inlining
// chains of temporaries.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "json/text.h"
#include "kernel_harness.h"

namespace {

using quorlin::testing::expect_kernel;
using quorlin::testing::KernelCase;
using quorlin::testing::refused;

// IR leaves and small expressions, as compact texts (keys in byte order).
std::string var(const std::string& name) { return "{\"name\":\"" + name + "\",\"op\":\"FreeVariable\"}"; }
// This differs from var only in its op. Inlining goes by the name in both kinds of node, so the
// two helpers with one name can stand for the same definition.
std::string temp(const std::string& name) { return "{\"name\":\"" + name + "\",\"op\":\"Temporary\"}"; }
// The operands keep the order given, which matters wherever commutativity has not been granted.
// The op comes first as an argument but last in the text, because args precedes op in byte order.
std::string node(const std::string& op, const std::string& left, const std::string& right) {
  return "{\"args\":[" + left + "," + right + "],\"op\":\"" + op + "\"}";
}
// This is the theory that theory_x sends and that result expects back unless told otherwise, so
// rows about x need not mention it.
const std::string kX = var("x");
const std::string kY = var("y");
// A constant has no node in common with x, so a comparison of the two ends with an empty node
// mapping.
const std::string kOne = "{\"op\":\"Constant\",\"value\":1}";

// The compact text of a RECONSTRUCT result: the members given, and every
// other member as an early stop leaves it (theory x).
std::string result(const std::map<std::string, std::string>& given) {
  // The map sorts its keys, and that sorting yields the byte order the compact text needs; the
  // order written here has no effect. The default status is CORRECTLY_UNRESOLVED with a null
  // reason, so a row for an early stop has to supply the reason itself.
  std::map<std::string, std::string> members = {
      {"algorithm_reconstruction", "null"}, {"assumptions", "[]"},       {"binder_index_witness", "null"},
      {"error", "null"},                    {"evidence", "[]"},          {"original_theory", kX},
      {"proof_obligations", "[]"},          {"provenance", "null"},      {"provider_projection", "null"},
      {"range", "null"},                    {"reconstructed_theory", "null"}, {"relation_chain", "[]"},
      {"schema_version", "\"1.0\""},        {"status", "\"CORRECTLY_UNRESOLVED\""},
      {"structural_witness", "null"},       {"temporary_mapping", "{}"}, {"unresolved_reason", "null"}};
  // Values are JSON texts, so a string needs its own quotes inside. A misspelled name would not
  // replace anything but add a member, and the comparison would then fail.
  for (const auto& [name, text] : given) members[name] = text;
  std::string out = "{";
  // The text starts as a single brace, so a size above 1 means that a member has already been
  // written and a comma is due. Both alternatives also open the quote of the name.
  for (const auto& [name, text] : members) out += (out.size() > 1 ? ",\"" : "\"") + name + "\":" + text;
  return out + "}";
}

// The structural witness of a comparison: the symbol mapping, node mapping,
// operand permutations, required facts and binder mapping vary; the rest is
// fixed.
std::string witness(const std::string& mapping = "{}", const std::string& nodes = "{\"\":\"\"}",
                    const std::string& permutations = "[]", const std::string& facts = "[]",
                    const std::string& binders = "{}") {
  // The arguments are ordered by how often rows vary them, not by where they are written: binders
  // comes last but is the second member of the text. The default node mapping pairs the two roots,
  // whose path is the empty string; a comparison that finds no correspondence needs {} instead.
  return "{\"association_changes\":[],\"binder_mapping\":" + binders + ",\"blocked_reasons\":[],\"evidence_level\":"
         "\"COMPARISON_AID\",\"ignored_representation_metadata\":[],\"index_mapping\":{},\"mapping\":" +
         mapping + ",\"node_mapping\":" + nodes + ",\"operand_permutations\":" + permutations +
         ",\"proof_authority\":false,\"provenance\":[\"quorlin-core:typed-structural-isomorphism-v1\"],"
         "\"required_assumptions\":[],\"required_facts\":" + facts + "}";
}
// The binder mapping appears both here and inside the structural witness. Rows with a fold
// therefore have to pass the same binders to witness and to compared.
std::string binder_witness(const std::string& binders = "{}") {
  return "{\"binder_mapping\":" + binders + ",\"blocked_ambiguities\":[],\"index_mapping\":{}}";
}
// This evidence goes with agreeing normal forms or with a verified e-graph backed by an
// isomorphism. It says how the comparison was settled, not which status follows: an
// APPROXIMATION_OF provider whose target is x itself still reports it.
const std::string kExactEvidence =
    "[{\"kind\":\"EXACT_EGRAPH_OR_CANONICAL\",\"structural_witness_proof_authority\":false}]";
// This evidence appears when the two sides do not agree and a recorded relation carries the result
// instead, as when an approximation targets the constant 1 while the theory is x.
const std::string kRelationEvidence = "[{\"kind\":\"RELATION_GRAPH\",\"structural_witness_proof_authority\":false}]";

// A result whose comparison ran: the given members, the witnesses, and the
// status with its evidence or the relation-not-established reason.
std::map<std::string, std::string> compared(const std::string& status, const std::string& evidence,
                                            const std::string& structural_witness = witness(),
                                            const std::string& binders = "{}") {
  // Both witnesses are filled in whatever the outcome, since a comparison that establishes nothing
  // still reports what it found. That separates such results from early stops, where the two stay
  // null.
  std::map<std::string, std::string> members = {{"binder_index_witness", binder_witness(binders)},
                                                {"structural_witness", structural_witness}};
  // An empty status means that the comparison ran without establishing a relation. The evidence
  // argument is then ignored, and the status and evidence keep the defaults that result gives
  // them.
  if (status.empty()) {
    members["unresolved_reason"] =
        "{\"blocking_stage\":\"EXACT_EGRAPH_OR_RELATION_GRAPH\",\"code\":\"RELATION_NOT_ESTABLISHED\","
        "\"structural_isomorphism_is_not_proof\":true}";
  } else {
    // The quotes are added here, so callers pass the bare status name, unlike a status given
    // directly to result.
    members["status"] = "\"" + status + "\"";
    members["evidence"] = evidence;
  }
  return members;
}

// The members are taken by value, so the caller's map is untouched and calls can be nested. Where
// both maps have a name, the second wins; rows use this to swap the default witness for an empty
// one.
std::map<std::string, std::string> with(std::map<std::string, std::string> members,
                                        const std::map<std::string, std::string>& more) {
  // Assignment through the index is what replaces an existing entry. An insert would leave the
  // earlier value in place.
  for (const auto& [name, text] : more) members[name] = text;
  return members;
}

// This reason is given when there is no theory, result expression, loop or provider to compare
// with. Temporaries alone do not count: they are inlined and reported, and the request still ends
// here.
const std::string kInputUnavailable =
    "{\"blocking_stage\":\"LANGUAGE_FRONTEND\",\"code\":\"RECONSTRUCTION_INPUT_UNAVAILABLE\","
    "\"missing_capability\":\"generated source or independently observed Mathematical IR\"}";
// A stop for this reason comes before any inlining, so the temporary mapping stays empty even
// though temporaries were sent.
const std::string kUnsafeInline =
    "{\"blocking_stage\":\"INLINE_UNINLINE\",\"code\":\"INLINE_RECONSTRUCTION_UNRESOLVED\","
    "\"reason\":\"execution-sensitive temporary graph cannot be inlined safely\"}";
// The stage and code equal those of kUnsafeInline and only the reason text tells the two apart, so
// a check of the code alone could not distinguish them.
const std::string kOversizedInline =
    "{\"blocking_stage\":\"INLINE_UNINLINE\",\"code\":\"INLINE_RECONSTRUCTION_UNRESOLVED\","
    "\"reason\":\"inlined expression exceeds the size limit\"}";
// The missing list is the same for every unfolded loop and does not say which condition failed. An
// initializer of 1.0, an absent terminates flag and a SUBTRACT update all give this text.
const std::string kLoopUnfolded =
    "{\"blocking_stage\":\"LOOP_FOLD\",\"code\":\"LOOP_FOLD_RECONSTRUCTION_UNRESOLVED\","
    "\"missing\":[\"identity\",\"termination\",\"side-effect freedom\"]}";

// The request member around a request object's inside.
std::string request(const std::string& inside) { return "\"request\":{" + inside + "}"; }
// Further members are passed without a leading comma. With none, the request holds only the
// original theory, which is readable but leaves nothing to reconstruct from.
std::string theory_x(const std::string& more = "") {
  return request("\"original_theory\":" + kX + (more.empty() ? "" : "," + more));
}

// A loop summing (ADD) or multiplying i over 1..n, with the members given
// after the fixed ones.
std::string loop(const std::string& members) {
  // The contribution is the loop variable itself, so the folded theory and the fold both have i as
  // their body. A comma is always written before the given members, so they must not be empty.
  // They may come in any order, because this text is only read, never compared.
  return "{\"contribution\":" + var("i") + ",\"index_domain\":\"1..n\",\"loop_variable\":\"i\",\"op\":\"Loop\"," +
         members + "}";
}
// All three flags have to be stated. A loop that merely leaves out terminates is not folded, so an
// absent flag does not count as a favourable one.
const std::string kSafeLoop = "\"interfering_mutation\":false,\"side_effects\":false,\"terminates\":true";
// This is the mathematical form of the loop: ADD gives FiniteSum and MULTIPLY gives FiniteProduct,
// the loop variable becomes the bound index and the initializer disappears, being the operation's
// identity.
std::string folded(const std::string& op) {
  return "{\"body\":" + var("i") + ",\"bound_index\":\"i\",\"index_domain\":\"1..n\",\"op\":\"" + op + "\"}";
}
// This is the algorithmic counterpart that algorithm_reconstruction holds. Unlike folded, it keeps
// the initializer, the operation and the fact that the steps are ordered. The pairs in use are ADD
// with 0 and MULTIPLY with 1.
std::string fold(const std::string& operation, const std::string& initializer) {
  return "{\"body\":" + var("i") + ",\"bound_index\":\"i\",\"index_domain\":\"1..n\",\"initializer\":" +
         initializer + ",\"op\":\"Fold\",\"operation\":\"" + operation + "\",\"ordered\":true}";
}
// A fold's binder i is normalized to its positional name.
const std::string kFoldBinders = "{\"i\":\"#b0\"}";
// This witness fits only when the original theory is the same sum or product as the folded loop.
// When x is the original, the binders remain but the node mapping has to be empty, so that row
// builds its own.
const std::string kFoldWitness = witness("{}", "{\"\":\"\"}", "[]", "[]", kFoldBinders);
// The kernel adds this relation itself when the loop accumulates in floating point. Its assumption
// stays inside the relation and does not rise to the result's own list, whereas assumptions in a
// request's relation chain do.
const std::string kFloatingFold =
    "{\"assumptions\":[\"recorded accumulation order\"],\"error_evidence\":null,"
    "\"kind\":\"ALGORITHMICALLY_REALIZED_BY\",\"provenance\":[\"native-loop-fold:floating-execution\"]}";
// The obligation accompanies kFloatingFold in every floating row, including the one where an exact
// relation stands beside it.
const std::string kFloatingObligation = "[\"FLOATING_REDUCTION_ERROR_BOUND\"]";
// A relation in a request may give its kind alone. The result writes it back in full, so the
// members left out appear as an empty list or null.
std::string relation_text(const std::string& kind, const std::string& assumptions = "[]") {
  return "{\"assumptions\":" + assumptions + ",\"error_evidence\":null,\"kind\":\"" + kind + "\",\"provenance\":[]}";
}

// A provider projection with the relation, target and lists given, as the
// request holds it and as the result writes it back.
std::string projection(const std::string& relation, const std::string& target, const std::string& assumptions = "[]",
                       const std::string& obligations = "[]") {
  // One text serves as request and as expected echo. It therefore has to be in byte order already
  // and to spell out members that are null, such as language and version; leaving them out would
  // still be readable but would not match what comes back.
  return "{\"assumptions\":" + assumptions + ",\"error_model\":{\"ulps\":2},\"language\":null,"
         "\"mathematical_target\":" + target + ",\"obligations\":" + obligations +
         ",\"operation\":\"expm1\",\"provenance\":[\"libm\"],\"provider_id\":\"libm\",\"relation\":\"" + relation +
         "\",\"version\":null}";
}
// The kernel turns a projection into a relation: the relation name becomes the kind, the error
// model { ulps: 2 } becomes the error evidence, and assumptions and provenance are carried over.
std::string provider_relation(const std::string& kind, const std::string& assumptions = "[]") {
  return "{\"assumptions\":" + assumptions + ",\"error_evidence\":{\"ulps\":2},\"kind\":\"" + kind +
         "\",\"provenance\":[\"libm\"]}";
}
// The result's own assumptions and proof obligations are deliberately not filled in from the
// arguments. The kernel merges them with the request's and sorts them, so a row that has any must
// state the merged list. For example b, a from the provider and |x| < 1 from the request give a,
// b, |x| < 1.
std::map<std::string, std::string> provider_result(const std::string& kind, const std::string& status,
                                                   const std::string& evidence, const std::string& target,
                                                   const std::string& assumptions = "[]",
                                                   const std::string& obligations = "[]") {
  // The comparison part uses the default witness, which is right when the target is x. Rows whose
  // target is the constant 1 override it with an empty node mapping.
  return with(compared(status, evidence), {{"provider_projection", projection(kind, target, assumptions, obligations)},
                                           {"reconstructed_theory", target},
                                           {"relation_chain", "[" + provider_relation(kind, assumptions) + "]"}});
}

// Rows of a request's members and the compact text of its result.
void expect_answers(const std::vector<KernelCase>& answers) {
  // Answer rows give only the request members and the result; the error is left at its default, so
  // these rows expect success.
  for (const KernelCase& answer : answers) expect_kernel("F", "RECONSTRUCT", answer);
}

// The rows follow the order of decisions. Temporaries are checked and inlined first, then a theory
// is chosen, with one given outright ahead of the result expression and the loop, and a Loop that
// does not fold stopping the request even with a provider at hand. The chosen theory is compared
// with the original, and the relation chain sets the status: two relations make a composite, a
// single inexact one names its own status, and otherwise any assumption turns EXACT into
// EQUIVALENT_UNDER_ASSUMPTIONS.
TEST(Reconstruct, EachRoadAnswersItsStatus) {
  const std::string mutation = "\"safety\":{\"mutation\":true}";
  // The temporary t stands for x. Rows whose theory never mentions t still expect it in the
  // temporary mapping, since inlining records every definition and not only those in use.
  const std::string one_temporary = "\"temporaries\":[{\"expression\":" + kX + ",\"name\":\"t\"}]";
  // Both symbols have the type REAL, which is the fact that lets x be paired with y; the witness
  // names it as a required fact.
  const std::string iso_facts = "\"structural_facts\":{\"symbol_types\":{\"x\":\"REAL\",\"y\":\"REAL\"}}";
  // The mapping pairs x with y, and the node mapping has an entry for the op beside the one for
  // the root. The match is an aid only: without a verified e-graph the same witness accompanies an
  // unresolved result.
  const std::string iso_witness = witness("{\"x\":\"y\"}", "{\"\":\"\",\"/op\":\"/op\"}", "[]",
                                          "[\"typed_symbol_correspondence:x:y\"]");
  // Only the numeric mark varies, so the rows show what makes a loop floating. IEEE754Float64 as
  // the domain or floating_point set to true does; the near miss IEEE75 does not, and that loop
  // folds exactly.
  auto floating_loop = [](const std::string& mark) {
    return loop("\"initializer\":0," + kSafeLoop + ",\"update_op\":\"ADD\"," + mark);
  };
  // Two pairs of rows mark the limits of a claim. A verified e-graph establishes y for x, where
  // the structures correspond, but not the constant 1, where they do not. Likewise a provider with
  // the target 1 is accepted as APPROXIMATION_OF on the relation alone, while
  // EXACT_UNDER_ASSUMPTIONS with that target stays unresolved, because an exact kind needs the
  // comparison to agree.
  expect_answers({
      // Nothing to reconstruct from.
      {theory_x(), result({{"unresolved_reason", kInputUnavailable}})},
      // Unsafe temporaries stop before anything is inlined; the given theory is echoed.
      {theory_x(mutation + "," + one_temporary + ",\"result_expression\":" + temp("t")),
       result({{"unresolved_reason", kUnsafeInline}})},
      {theory_x("\"safety\":{\"unknown_call_effects\":true}," + one_temporary + ",\"reconstructed_theory\":" + kY),
       result({{"reconstructed_theory", kY}, {"unresolved_reason", kUnsafeInline}})},
      // Flags without temporaries are not looked at.
      {theory_x(mutation + ",\"result_expression\":" + kX),
       result(with(compared("EXACT", kExactEvidence), {{"reconstructed_theory", kX}}))},
      // The theory given wins over the result expression and the loop; the
      // temporaries are still reported.
      {theory_x(one_temporary + ",\"reconstructed_theory\":" + kX + ",\"result_expression\":" + kY +
                ",\"algorithm_ir\":" + loop("\"initializer\":1," + kSafeLoop + ",\"update_op\":\"MULTIPLY\"")),
       result(with(compared("EXACT", kExactEvidence), {{"reconstructed_theory", kX},
                                                       {"temporary_mapping", "{\"t\":" + kX + "}"}}))},
      // Isomorphic but normalized apart: established only by a verified e-graph.
      {theory_x(iso_facts + ",\"result_expression\":" + kY),
       result(with(compared("", "", iso_witness), {{"reconstructed_theory", kY}}))},
      {theory_x(iso_facts + ",\"exact_egraph_verified\":true,\"result_expression\":" + kY),
       result(with(compared("EXACT", kExactEvidence, iso_witness), {{"reconstructed_theory", kY}}))},
      {theory_x(iso_facts + ",\"exact_egraph_verified\":true,\"assumptions\":[\"x = y\"],\"result_expression\":" + kY),
       result(with(compared("EQUIVALENT_UNDER_ASSUMPTIONS", kExactEvidence, iso_witness),
                   {{"reconstructed_theory", kY}, {"assumptions", "[\"x = y\"]"}}))},
      {theory_x("\"exact_egraph_verified\":true,\"result_expression\":" + kOne),
       result(with(compared("", "", witness("{}", "{}")), {{"reconstructed_theory", kOne}}))},
      // Commutativity granted: the normal forms agree.
      {request("\"original_theory\":" + node("Add", kX, kY) + ",\"result_expression\":" + node("Add", kY, kX) +
               ",\"structural_facts\":{\"commutative_operators\":[\"Add\"]}"),
       result(with(compared("EXACT", kExactEvidence,
                            witness("{}", "{\"\":\"\"}",
                                    "[{\"normalized_order\":[1,0],\"original_order\":[0,1],\"path\":\"\"}]",
                                    "[\"commutative:Add\"]")),
                   {{"original_theory", node("Add", kX, kY)}, {"reconstructed_theory", node("Add", kY, kX)}}))},
      // Two exact kinds are already a composite.
      {theory_x("\"result_expression\":" + kX + ",\"relation_chain\":[{\"kind\":\"EXACT_EQUALITY\"},"
                "{\"kind\":\"EXACT_UNDER_ASSUMPTIONS\",\"assumptions\":[\"n > 0\"]}]"),
       result(with(compared("COMPOSITE_RELATION_RECONSTRUCTED", kExactEvidence),
                   {{"reconstructed_theory", kX}, {"assumptions", "[\"n > 0\"]"},
                    {"relation_chain", "[" + relation_text("EXACT_EQUALITY") + "," +
                                           relation_text("EXACT_UNDER_ASSUMPTIONS", "[\"n > 0\"]") + "]"}}))},
      // Loops: the identities fold, exactly as integers.
      {request("\"original_theory\":" + folded("FiniteProduct") + ",\"algorithm_ir\":" +
               loop("\"initializer\":1," + kSafeLoop + ",\"update_op\":\"MULTIPLY\"")),
       result(with(compared("EXACT", kExactEvidence, kFoldWitness, kFoldBinders),
                   {{"original_theory", folded("FiniteProduct")}, {"reconstructed_theory", folded("FiniteProduct")},
                    {"algorithm_reconstruction", fold("MULTIPLY", "1")}}))},
      {request("\"original_theory\":" + folded("FiniteSum") + ",\"algorithm_ir\":" + floating_loop("\"numeric_domain\":\"IEEE75\"")),
       result(with(compared("EXACT", kExactEvidence, kFoldWitness, kFoldBinders),
                   {{"original_theory", folded("FiniteSum")}, {"reconstructed_theory", folded("FiniteSum")},
                    {"algorithm_reconstruction", fold("ADD", "0")}}))},
      {theory_x("\"algorithm_ir\":" + loop("\"initializer\":1.0," + kSafeLoop + ",\"update_op\":\"MULTIPLY\"")),
       result({{"unresolved_reason", kLoopUnfolded}})},
      {theory_x("\"algorithm_ir\":" + loop("\"initializer\":1,\"interfering_mutation\":false,"
                                            "\"side_effects\":false,\"update_op\":\"MULTIPLY\"")),
       result({{"unresolved_reason", kLoopUnfolded}})},
      {theory_x(one_temporary + ",\"algorithm_ir\":" +
                loop("\"initializer\":0," + kSafeLoop + ",\"update_op\":\"SUBTRACT\"") +
                ",\"provider_projection\":" + projection("EXACT_EQUALITY", kX)),
       result({{"unresolved_reason", kLoopUnfolded}, {"temporary_mapping", "{\"t\":" + kX + "}"},
               {"provider_projection", projection("EXACT_EQUALITY", kX)}})},
      // Floating accumulation: realized by the loop, never exact; with an
      // exact relation beside it, a composite.
      {request("\"original_theory\":" + folded("FiniteSum") + ",\"algorithm_ir\":" + floating_loop("\"numeric_domain\":\"IEEE754Float64\"")),
       result(with(compared("ALGORITHMIC_REALIZATION_RECONSTRUCTED", kExactEvidence, kFoldWitness, kFoldBinders),
                   {{"original_theory", folded("FiniteSum")}, {"reconstructed_theory", folded("FiniteSum")},
                    {"algorithm_reconstruction", fold("ADD", "0")}, {"relation_chain", "[" + kFloatingFold + "]"},
                    {"proof_obligations", kFloatingObligation}}))},
      {theory_x("\"algorithm_ir\":" + floating_loop("\"floating_point\":true") +
                ",\"relation_chain\":[{\"kind\":\"EXACT_EQUALITY\"}]"),
       result(with(compared("COMPOSITE_RELATION_RECONSTRUCTED", kRelationEvidence,
                            witness("{}", "{}", "[]", "[]", kFoldBinders), kFoldBinders),
                   {{"reconstructed_theory", folded("FiniteSum")}, {"algorithm_reconstruction", fold("ADD", "0")},
                    {"relation_chain", "[" + relation_text("EXACT_EQUALITY") + "," + kFloatingFold + "]"},
                    {"proof_obligations", kFloatingObligation}}))},
      // Provider projections, each relation kind; a loop that is no Loop node
      // leaves the road to the provider.
      {theory_x("\"algorithm_ir\":{\"op\":\"While\"},\"provider_projection\":" + projection("EXACT_EQUALITY", kX)),
       result(provider_result("EXACT_EQUALITY", "EXACT", kExactEvidence, kX))},
      {theory_x("\"algorithm_ir\":\"loop\",\"provider_projection\":" +
                projection("EXACT_EQUALITY", kX, "[\"x > 0\"]")),
       result(with(provider_result("EXACT_EQUALITY", "EQUIVALENT_UNDER_ASSUMPTIONS", kExactEvidence, kX, "[\"x > 0\"]"),
                   {{"assumptions", "[\"x > 0\"]"}}))},
      {theory_x("\"assumptions\":[\"finite x\"],\"provider_projection\":" + projection("EXACT_EQUALITY", kX)),
       result(with(provider_result("EXACT_EQUALITY", "EQUIVALENT_UNDER_ASSUMPTIONS", kExactEvidence, kX),
                   {{"assumptions", "[\"finite x\"]"}}))},
      {theory_x("\"provider_projection\":" + projection("EXACT_UNDER_ASSUMPTIONS", kOne)),
       result(with(provider_result("EXACT_UNDER_ASSUMPTIONS", "", "", kOne),
                   {{"structural_witness", witness("{}", "{}")}}))},
      {theory_x("\"assumptions\":[\"|x| < 1\"],\"provider_projection\":" +
                projection("APPROXIMATION_OF", kOne, "[\"b\",\"a\"]", "[\"ULP_BOUND\"]")),
       result(with(provider_result("APPROXIMATION_OF", "APPROXIMATION_RECONSTRUCTED", kRelationEvidence, kOne,
                                   "[\"b\",\"a\"]", "[\"ULP_BOUND\"]"),
                   {{"structural_witness", witness("{}", "{}")}, {"assumptions", "[\"a\",\"b\",\"|x| < 1\"]"},
                    {"proof_obligations", "[\"ULP_BOUND\"]"}}))},
      {theory_x("\"provider_projection\":" + projection("APPROXIMATION_OF", kX)),
       result(provider_result("APPROXIMATION_OF", "APPROXIMATION_RECONSTRUCTED", kExactEvidence, kX))},
      {theory_x("\"provider_projection\":" + projection("DISCRETIZATION_OF", kX)),
       result(provider_result("DISCRETIZATION_OF", "DISCRETIZATION_RECONSTRUCTED", kExactEvidence, kX))},
      {theory_x("\"provider_projection\":" + projection("TRUNCATED_TO", kX)),
       result(provider_result("TRUNCATED_TO", "TRUNCATION_RECONSTRUCTED", kExactEvidence, kX))},
      {theory_x("\"provider_projection\":" + projection("SAMPLED_AS", kX)),
       result(provider_result("SAMPLED_AS", "SAMPLING_RECONSTRUCTED", kExactEvidence, kX))},
      {theory_x("\"provider_projection\":" + projection("ALGORITHMICALLY_REALIZED_BY", kOne)),
       result(with(provider_result("ALGORITHMICALLY_REALIZED_BY", "ALGORITHMIC_REALIZATION_RECONSTRUCTED",
                                   kRelationEvidence, kOne),
                   {{"structural_witness", witness("{}", "{}")}}))},
      // Assumptions: sorted and unique once established, as given on an early stop.
      {theory_x("\"assumptions\":[\"b\",\"a\",\"b\"],\"relation_chain\":[{\"kind\":\"EXACT_EQUALITY\","
                "\"assumptions\":[\"c\"]}],\"proof_obligations\":[\"q\",\"p\",\"q\"],\"result_expression\":" + kX),
       result(with(compared("EQUIVALENT_UNDER_ASSUMPTIONS", kExactEvidence),
                   {{"reconstructed_theory", kX}, {"assumptions", "[\"a\",\"b\",\"c\"]"},
                    {"proof_obligations", "[\"p\",\"q\"]"},
                    {"relation_chain", "[" + relation_text("EXACT_EQUALITY", "[\"c\"]") + "]"}}))},
      {theory_x("\"assumptions\":[\"b\",\"a\",\"b\"],\"relation_chain\":[{\"kind\":\"EXACT_EQUALITY\","
                "\"assumptions\":[\"c\"]}],\"proof_obligations\":[\"q\",\"p\",\"q\"],\"error\":{\"bound\":1},"
                "\"range\":[0,1],\"provenance\":\"extractor\""),
       result({{"unresolved_reason", kInputUnavailable}, {"assumptions", "[\"b\",\"a\",\"b\"]"},
               {"proof_obligations", "[\"q\",\"p\",\"q\"]"}, {"error", "{\"bound\":1}"}, {"range", "[0,1]"},
               {"provenance", "\"extractor\""},
               {"relation_chain", "[" + relation_text("EXACT_EQUALITY", "[\"c\"]") + "]"}})},
  });
}

// Temporaries are expanded in one pass: each definition is rewritten with the names defined before
// it and then stored under its own name. Looking up only earlier names is what makes the pass end
// even when definitions refer to themselves or to each other.
TEST(Reconstruct, InlinesTemporariesInListOrder) {
  // This text contains no temporary, so it serves both as the definition of t1 and as its expected
  // expansion.
  const std::string t1 = node("Add", kX, kOne);
  // This is only the expected expansion, (x + 1) * (x + 1), with the text of t1 copied into both
  // operands. The request itself writes the two operands as references to t1.
  const std::string t2 = node("Multiply", t1, t1);
  // Inserted text is not expanded again. With a defined as b and b as x, the result expression a
  // becomes b and stops there, although b has a definition by then. For the name given twice, t is
  // first x and then t + 1, which is stored as x + 1. None of the expanded expressions corresponds
  // to x, hence the empty node mappings.
  expect_answers({
      // A chain: t2 sees t1 inlined; an unknown Temporary stays, a
      // FreeVariable named like a temporary is replaced.
      {theory_x("\"temporaries\":[{\"expression\":" + t1 + ",\"name\":\"t1\"},{\"expression\":" +
                node("Multiply", temp("t1"), temp("t1")) + ",\"name\":\"t2\",\"uses\":2}],\"result_expression\":" +
                node("Add", temp("t2"), node("Add", temp("u"), var("t1")))),
       result(with(compared("", "", witness("{}", "{}")),
                   {{"reconstructed_theory", node("Add", t2, node("Add", temp("u"), t1))},
                    {"temporary_mapping", "{\"t1\":" + t1 + ",\"t2\":" + t2 + "}"}}))},
      // The same name twice: the later wins and sees the earlier.
      {theory_x("\"temporaries\":[{\"expression\":" + kX + ",\"name\":\"t\"},{\"expression\":" +
                node("Add", temp("t"), kOne) + ",\"name\":\"t\"}],\"result_expression\":" + temp("t")),
       result(with(compared("", "", witness("{}", "{}")),
                   {{"reconstructed_theory", t1}, {"temporary_mapping", "{\"t\":" + t1 + "}"}}))},
      // An earlier temporary keeps its reference to a later one.
      {theory_x("\"temporaries\":[{\"expression\":" + temp("b") + ",\"name\":\"a\"},{\"expression\":" + kX +
                ",\"name\":\"b\"}],\"result_expression\":" + temp("a")),
       result(with(compared("", "", witness("{}", "{}")),
                   {{"reconstructed_theory", temp("b")},
                    {"temporary_mapping", "{\"a\":" + temp("b") + ",\"b\":" + kX + "}"}}))},
      // Temporaries without a result expression leave nothing to compare.
      {theory_x("\"temporaries\":[{\"expression\":" + kX + ",\"name\":\"t\"}]"),
       result({{"unresolved_reason", kInputUnavailable}, {"temporary_mapping", "{\"t\":" + kX + "}"}})},
  });
}

// As with provider packs, a missing request member is refused by the kernel itself, while a
// request that is present but unreadable fails with the reader's text.
TEST(Reconstruct, RefusesUnreadableRequestsWithTheReadersText) {
  // The single-element relation is reported with length 3, so the number in the text is not simply
  // how many elements were given. In the last row safety has the wrong type and original_theory is
  // absent; the type error wins, since missing members are named only after the present ones have
  // been read. A null list is refused, not taken as empty.
  const std::vector<KernelCase> cases = {
      {"", "", refused("kernel request missing request")},
      {"\"request\":{}", "", "invalid JSON: missing field `original_theory`"},
      {"\"request\":null", "", "invalid JSON: invalid type: null, expected struct ReconstructionRequest"},
      {"\"request\":[1]", "", "invalid JSON: invalid length 1, expected struct ReconstructionRequest with 15 elements"},
      {theory_x("\"safety\":[true,true,true,true,true,true,true]"), "",
       "invalid JSON: invalid length 7, expected fewer elements in array"},
      {theory_x("\"relation_chain\":[[\"EXACT_EQUALITY\"]]"), "",
       "invalid JSON: invalid length 3, expected struct ReconstructionRelation with 4 elements"},
      {theory_x("\"relation_chain\":[{\"assumptions\":[]}]"), "", "invalid JSON: missing field `kind`"},
      {theory_x("\"assumptions\":null"), "", "invalid JSON: invalid type: null, expected a sequence"},
      {request("\"safety\":1"), "", "invalid JSON: invalid type: integer `1`, expected struct ReconstructionSafety"},
  };
  for (const KernelCase& c : cases) expect_kernel("F", "RECONSTRUCT", c);
}

// Temporaries named t0..t{count}: t0 is `first`, each later one `step`
// applied to the one before, and the result expression is the last.
std::string chain(int count, std::string (*step)(const std::string&), const std::string& first = kX) {
  // The count is the number of steps, so there are count + 1 temporaries. The definitions are
  // listed in dependency order, which inlining needs because it resolves only earlier names.
  std::string temporaries = "{\"expression\":" + first + ",\"name\":\"t0\"}";
  for (int k = 1; k <= count; ++k) {
    // Each step is applied to a reference to the previous temporary, not to its expansion. The
    // request thus grows evenly with count while the inlined expression grows as the step
    // dictates. For doubled and count 2 the list is t0 = x, t1 = t0 + t0, t2 = t1 + t1, which
    // inlines to four copies of x.
    temporaries += ",{\"expression\":" + step(temp("t" + std::to_string(k - 1))) + ",\"name\":\"t" +
                   std::to_string(k) + "\"}";
  }
  return theory_x("\"temporaries\":[" + temporaries + "],\"result_expression\":" + temp("t" + std::to_string(count)));
}
// Using the previous value twice doubles the size with each step, which makes this the case for
// the limit on size.
std::string doubled(const std::string& previous) { return node("Add", previous, previous); }
// Using the previous value once keeps the size small but puts it one Add deeper each time. In JSON
// that is two levels, the object and its args array, which makes this the case for the limit on
// depth.
std::string incremented(const std::string& previous) { return node("Add", previous, kOne); }

// This gives the raw response for tests that look for one part of a result without spelling out
// all its witnesses and mappings.
std::string response_of(const std::string& members) {
  return quorlin::testing::run_kernel(quorlin::testing::kernel_request("F", "RECONSTRUCT", members).c_str()).response;
}

// Inlining copies an expansion at every use: 64 doublings would build 2^64
// nodes and 200 increments nest 400 levels. Each stops at the limit.
TEST(Reconstruct, BoundsTheInlinedExpression) {
  // The local name hides the harness function refused inside this test. The expected result has no
  // temporary mapping and no reconstructed theory, so expansions made before the limit was hit are
  // not reported.
  const std::string refused = result({{"unresolved_reason", kOversizedInline}});
  // 8 doublings of a 100 kB text: few values, but 25 MB of text.
  const std::string long_text = "{\"op\":\"Constant\",\"value\":\"" + std::string(100000, 'a') + "\"}";
  // The three chains reach the limit by different roads: number of nodes, depth of nesting and
  // length of text. Eight doublings make 256 copies of the long constant but only 511 nodes in
  // all, so a bound that counted nodes alone would let the 25 MB through.
  expect_answers({{chain(64, doubled), refused}, {chain(200, incremented), refused},
                  {chain(8, doubled, long_text), refused}});
  // Each increment nests two levels: 61 of them reach 123 levels and are
  // inlined (and compared: x is no chain of increments), 62 reach 125 and
  // are refused, since the response lists them three levels further down.
  const std::string deepest = response_of(chain(61, incremented));
  // A single x is one level and each increment adds two, so 61 steps give 2 * 61 + 1 = 123.
  // Finding the comparison's reason, not the size reason, shows that the chain was inlined and got
  // past the limit check.
  EXPECT_NE(deepest.find("\"code\":\"RELATION_NOT_ESTABLISHED\""), std::string::npos);
  // The depth limit exists for the sake of the response: three levels further down, 123 becomes
  // 126, and a reader with a nesting bound must still accept that.
  EXPECT_NO_THROW(quorlin::json::parse(deepest)) << "the response reads back";
  // One more step gives 2 * 62 + 1 = 125 levels, or 128 within the response, so this row and the
  // one above pin the limit from both sides.
  expect_answers({{chain(62, incremented), refused}});
  // Within the limit the chain is inlined: ten increments of x.
  std::string expected = kX;
  // The expression is wrapped from the inside out, with the earlier value as the left operand,
  // because incremented puts it there and operand order shows in the text.
  for (int k = 0; k < 10; ++k) expected = node("Add", expected, kOne);
  const std::string response = response_of(chain(10, incremented));
  // The comma after the expected text ties the match to the complete member, which is followed by
  // another one in the result. Searching for the member by name also keeps the copies in the
  // temporary mapping from satisfying the check.
  EXPECT_NE(response.find("\"reconstructed_theory\":" + expected + ","), std::string::npos) << response;
}

}  // namespace
