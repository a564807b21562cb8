// Knowledge entries through LEGACY_KNOWLEDGE kernel requests: validation,
// selection, metrics, the rewrite-rule view and one-step application, with
// application checked against a direct reference on random trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "json/text.h"
#include "json/value.h"
#include "kernel_harness.h"
#include "legacy_knowledge/knowledge_entry.h"
#include "record_harness.h"

namespace {

using quorlin::testing::budget_refusal;
using quorlin::testing::expect_kernel;
using quorlin::testing::kernel_request;
using quorlin::testing::kernel_response;
using quorlin::testing::KernelCase;
using quorlin::testing::KernelOutcome;
using quorlin::testing::refused;
using quorlin::testing::run_kernel;

namespace json = quorlin::json;

#define PV(name) R"({"op":"PatternVariable","name":")" name R"("})"
// Written as the library writes them, keys in ascending order.
#define FREE(name) R"({"name":")" name R"(","op":"FreeVariable"})"

const std::string kBindingMissing = refused("KNOWLEDGE_PATTERN_BINDING_MISSING");
const std::string kTooDeep = refused("KNOWLEDGE_RESULT_TOO_DEEP");
const std::string kOverBudget = budget_refusal("knowledge application");

void expect_knowledge(const KernelCase& c) { expect_kernel("D", "LEGACY_KNOWLEDGE", c); }

std::string response(const std::string& result) { return kernel_response("D", "LEGACY_KNOWLEDGE", result); }

// A valid exact, forward-only entry "k" from F to G, with `members` (the
// text of an object's inside) in place of or beside its own.
std::string entry(const std::string& members = "") {
  json::Object object = json::parse(R"({"knowledge_id":"k","relation_kind":"EXACT","evidence_kind":"LEAN_VERIFIED",)"
                                    R"("lhs":{"op":"F"},"rhs":{"op":"G"}})")
                            .as_object();
  if (!members.empty()) {
    const json::Value changes = json::parse("{" + members + "}");
    for (const json::Member& member : changes.as_object()) {
      object.insert_or_assign(member.key, member.value);
    }
  }
  return json::to_compact(object);
}

std::string diagnostics(const std::string& texts) { return R"({"diagnostics":[)" + texts + "]}"; }

TEST(LegacyKnowledge, RelationKindsReadBackAsTheirValues) {
  using quorlin::legacy_knowledge::KnowledgeRelation;
  using R = KnowledgeRelation;
  quorlin::testing::expect_enum_words<R>({
      {R::Exact, "EXACT"},
      {R::Identity, "IDENTITY"},
      {R::Definitional, "DEFINITIONAL"},
      {R::ExactUnderAssumptions, "EXACT_UNDER_ASSUMPTIONS"},
      {R::Sampling, "SAMPLING"},
      {R::Truncation, "TRUNCATION"},
      {R::Approximation, "APPROXIMATION"},
      {R::Transformation, "TRANSFORMATION"},
      {R::Discretization, "DISCRETIZATION"},
      {R::AlgorithmicRealization, "ALGORITHMIC_REALIZATION"},
  });
  // The first four are the exact kinds.
  for (R kind : {R::Exact, R::Identity, R::Definitional, R::ExactUnderAssumptions}) {
    EXPECT_TRUE(quorlin::legacy_knowledge::is_exact(kind)) << json::enum_name(kind);
  }
  for (R kind : {R::Sampling, R::Truncation, R::Approximation, R::Transformation, R::Discretization,
                 R::AlgorithmicRealization}) {
    EXPECT_FALSE(quorlin::legacy_knowledge::is_exact(kind)) << json::enum_name(kind);
  }
}

TEST(LegacyKnowledge, ValidationReportsEveryCheckInOrderWithTheEntryIdentity) {
  const std::string none = R"("INVALID_KNOWLEDGE_RELATION:","INVALID_KNOWLEDGE_EVIDENCE:","KNOWLEDGE_EXPRESSION_MISSING:")";
  const KernelCase cases[] = {
      // Not an object, or no entry at all: the three checks that need members.
      {R"("action":"VALIDATE_ENTRY")", diagnostics(none), ""},
      {R"("action":"VALIDATE_ENTRY","entry":5)", diagnostics(none), ""},
      {R"("action":"VALIDATE_ENTRY","entry":[{"knowledge_id":"k"}])", diagnostics(none), ""},
      {R"("action":"VALIDATE_ENTRY","entry":)" + entry(), diagnostics(""), ""},
      // Kinds compare case-sensitively; an identifier that is no string is empty.
      {R"("action":"VALIDATE_ENTRY","entry":)" + entry(R"("relation_kind":"exact","evidence_kind":"lean_verified")"),
       diagnostics(R"("INVALID_KNOWLEDGE_RELATION:k","INVALID_KNOWLEDGE_EVIDENCE:k")"), ""},
      {R"("action":"VALIDATE_ENTRY","entry":)" + entry(R"("knowledge_id":7,"relation_kind":"EXACT_EQUALITY")"),
       diagnostics(R"("INVALID_KNOWLEDGE_RELATION:")"), ""},
      // Sides: an empty object is missing, and two missing sides are one diagnostic.
      {R"("action":"VALIDATE_ENTRY","entry":)" + entry(R"("lhs":{})"),
       diagnostics(R"("KNOWLEDGE_EXPRESSION_MISSING:k")"), ""},
      {R"("action":"VALIDATE_ENTRY","entry":)" + entry(R"("lhs":"F","rhs":null)"),
       diagnostics(R"("KNOWLEDGE_EXPRESSION_MISSING:k")"), ""},
      // Conditions count only their strings.
      {R"("action":"VALIDATE_ENTRY","entry":)" +
           entry(R"("relation_kind":"EXACT_UNDER_ASSUMPTIONS","preconditions":[1,null],"required_facts":[{}],)"
                 R"("shape_constraints":"n>0")"),
       diagnostics(R"("CONDITIONAL_KNOWLEDGE_WITHOUT_CONDITION:k")"), ""},
      {R"("action":"VALIDATE_ENTRY","entry":)" +
           entry(R"("relation_kind":"EXACT_UNDER_ASSUMPTIONS","required_facts":[1,"x>0"])"),
       diagnostics(""), ""},
      // Reference evidence needs a reference that is not null; false will do.
      {R"("action":"VALIDATE_ENTRY","entry":)" + entry(R"("evidence_kind":"REFERENCE_THEOREM")"),
       diagnostics(R"("REFERENCE_EVIDENCE_MISSING:k")"), ""},
      {R"("action":"VALIDATE_ENTRY","entry":)" + entry(R"("evidence_kind":"REFERENCE_CONTRACT","reference":null)"),
       diagnostics(R"("REFERENCE_EVIDENCE_MISSING:k")"), ""},
      {R"("action":"VALIDATE_ENTRY","entry":)" + entry(R"("evidence_kind":"REFERENCE_THEOREM","reference":false)"),
       diagnostics(""), ""},
      // Directions: only booleans count, so the text "false" leaves forward on.
      {R"("action":"VALIDATE_ENTRY","entry":)" + entry(R"("forward_enabled":"false")"), diagnostics(""), ""},
      {R"("action":"VALIDATE_ENTRY","entry":)" + entry(R"("forward_enabled":false)"),
       diagnostics(R"("KNOWLEDGE_DIRECTION_DISABLED:k")"), ""},
      {R"("action":"VALIDATE_ENTRY","entry":)" + entry(R"("forward_enabled":false,"reverse_enabled":true)"),
       diagnostics(""), ""},
      // Unbound variables of exact entries, names sorted and joined by ",";
      // non-exact entries are not held to it.
      {R"("action":"VALIDATE_ENTRY","entry":)" +
           entry(R"("lhs":{"op":"Add","args":[)" PV("x") "," PV("y") R"(]},)"
                 R"("rhs":{"op":"Add","args":[)" PV("z") "," PV("x") "," PV("w") "]}"),
       diagnostics(R"("EXACT_KNOWLEDGE_UNBOUND_FORWARD_VARIABLE:k:w,z")"), ""},
      {R"("action":"VALIDATE_ENTRY","entry":)" +
           entry(R"("reverse_enabled":true,"lhs":{"op":"Add","args":[)" PV("x") "," PV("y") R"(]},)"
                 R"("rhs":{"op":"Add","args":[)" PV("z") "," PV("x") "," PV("w") "]}"),
       diagnostics(R"("EXACT_KNOWLEDGE_UNBOUND_FORWARD_VARIABLE:k:w,z","EXACT_KNOWLEDGE_UNBOUND_REVERSE_VARIABLE:k:y")"),
       ""},
      {R"("action":"VALIDATE_ENTRY","entry":)" +
           entry(R"("relation_kind":"SAMPLING","reverse_enabled":true,"lhs":{"op":"Add","args":[)" PV("x") "," PV("y")
                 R"(]},"rhs":{"op":"Add","args":[)" PV("z") "]}"),
       diagnostics(""), ""},
      // A bare right side read backwards matches anything: only that is reported.
      {R"("action":"VALIDATE_ENTRY","entry":)" +
           entry(R"("relation_kind":"APPROXIMATION","reverse_enabled":true,"lhs":{"op":"F","args":[)" PV("x") ","
                 PV("y") R"(]},"rhs":)" PV("x")),
       diagnostics(R"("UNBOUNDED_REVERSE_PATTERN_VARIABLE:k")"), ""},
      // Variables are found inside variables; one without a string name has
      // none, and is reported on its own, last.
      {R"("action":"VALIDATE_ENTRY","entry":)" +
           entry(R"("lhs":{"op":"F","args":[{"op":"PatternVariable","name":"x","hint":)" PV("y") R"(}]},)"
                 R"("rhs":{"op":"G","args":[)" PV("y") R"(,{"op":"PatternVariable","name":3}]})"),
       diagnostics(R"("PATTERN_VARIABLE_WITHOUT_NAME:k")"), ""},
      // The empty name is a name: reported alone, and first in a list.
      {R"("action":"VALIDATE_ENTRY","entry":{"knowledge_id":"k","relation_kind":"EXACT","evidence_kind":"LEAN_VERIFIED",)"
       R"("lhs":{"op":"F"},"rhs":{"op":"PatternVariable","name":""}})",
       diagnostics(R"("EXACT_KNOWLEDGE_UNBOUND_FORWARD_VARIABLE:k:")"), ""},
      {R"("action":"VALIDATE_ENTRY","entry":)" +
           entry(R"("knowledge_id":"k1","reverse_enabled":true,"lhs":{"op":"F","args":[)" PV("") "," PV("b") R"(]},)"
                 R"("rhs":{"op":"G","args":[)" PV("c") "," PV("") "," PV("a") "]}"),
       diagnostics(R"("EXACT_KNOWLEDGE_UNBOUND_FORWARD_VARIABLE:k1:a,c","EXACT_KNOWLEDGE_UNBOUND_REVERSE_VARIABLE:k1:b")"),
       ""},
      {R"("action":"VALIDATE_ENTRY","entry":)" +
           entry(R"("knowledge_id":"k1","rhs":{"op":"G","args":[)" PV("c") "," PV("") "," PV("a") "]}"),
       diagnostics(R"("EXACT_KNOWLEDGE_UNBOUND_FORWARD_VARIABLE:k1:,a,c")"), ""},
      // A variable without a name, which APPLY_ONCE reads as the one named
      // "", is reported whatever the entry's kind and side.
      {R"("action":"VALIDATE_ENTRY","entry":)" + entry(R"("rhs":{"op":"PatternVariable"})"),
       diagnostics(R"("PATTERN_VARIABLE_WITHOUT_NAME:k")"), ""},
      {R"("action":"VALIDATE_ENTRY","entry":)" +
           entry(R"("relation_kind":"SAMPLING","lhs":{"op":"F","args":[{"op":"PatternVariable","name":null}]},)"
                 R"("rhs":{"op":"G","args":[{"op":"PatternVariable"},{"op":"PatternVariable","name":["x"]}]})"),
       diagnostics(R"("PATTERN_VARIABLE_WITHOUT_NAME:k")"), ""},
      {R"("action":"VALIDATE_ENTRY","entry":)" +
           entry(R"("knowledge_id":5,"evidence_kind":"USER","lhs":[{"op":"PatternVariable"}])"),
       diagnostics(R"("INVALID_KNOWLEDGE_EVIDENCE:","KNOWLEDGE_EXPRESSION_MISSING:","PATTERN_VARIABLE_WITHOUT_NAME:")"), ""},
  };
  for (const KernelCase& c : cases) expect_knowledge(c);
}

// Entries that APPLY_ONCE refuses for a variable the match never binds,
// among them one named "" and one without a name, do not pass validation.
TEST(LegacyKnowledge, EntriesThatApplyOnceRefusesFailValidation) {
  const std::string entries[] = {
      entry(R"("rhs":)" PV("")),
      entry(R"("rhs":{"op":"PatternVariable"})"),
      entry(R"("rhs":{"op":"G","args":[{"op":"PatternVariable","name":false}]})"),
      entry(R"("relation_kind":"APPROXIMATION","rhs":{"op":"G","args":[{"op":"PatternVariable"}]})"),
      entry(R"("lhs":{"op":"F","args":[)" PV("") R"(]},"rhs":{"op":"G","args":[)" PV("x") "]}"),
  };
  for (const std::string& refused : entries) {
    const KernelOutcome applied = run_kernel(
        kernel_request("D", "LEGACY_KNOWLEDGE", R"("action":"APPLY_ONCE","node":{"op":"F","args":[1]},"entry":)" + refused)
            .c_str());
    EXPECT_EQ(applied.error, kBindingMissing) << refused;
    const KernelOutcome validated =
        run_kernel(kernel_request("D", "LEGACY_KNOWLEDGE", R"("action":"VALIDATE_ENTRY","entry":)" + refused).c_str());
    EXPECT_NE(validated.response, response(diagnostics(""))) << refused;
    EXPECT_EQ(validated.error, "") << refused;
  }
}

TEST(LegacyKnowledge, ValidateConcatenatesTheDiagnosticsOfEveryEntry) {
  const std::string all_wrong = R"({"knowledge_id":"all","relation_kind":"EXACT_UNDER_ASSUMPTIONS",)"
                                R"("evidence_kind":"REFERENCE_THEOREM","lhs":[)" PV("y") R"(],"rhs":)" PV("x")
                                R"(,"reverse_enabled":true})";
  const std::string ill_kinded = R"({"knowledge_id":"bad","relation_kind":"Exact","evidence_kind":7,)"
                                 R"("forward_enabled":false,"lhs":{"op":"F"},"rhs":{"op":"G"}})";
  const KernelCase cases[] = {
      {R"("action":"VALIDATE","entries":[)" + all_wrong + "," + entry() + ",5," + ill_kinded + "]",
       diagnostics(R"("KNOWLEDGE_EXPRESSION_MISSING:all","CONDITIONAL_KNOWLEDGE_WITHOUT_CONDITION:all",)"
                   R"("REFERENCE_EVIDENCE_MISSING:all","UNBOUNDED_REVERSE_PATTERN_VARIABLE:all",)"
                   R"("EXACT_KNOWLEDGE_UNBOUND_FORWARD_VARIABLE:all:x","EXACT_KNOWLEDGE_UNBOUND_REVERSE_VARIABLE:all:y",)"
                   R"("INVALID_KNOWLEDGE_RELATION:","INVALID_KNOWLEDGE_EVIDENCE:","KNOWLEDGE_EXPRESSION_MISSING:",)"
                   R"("INVALID_KNOWLEDGE_RELATION:bad","INVALID_KNOWLEDGE_EVIDENCE:bad","KNOWLEDGE_DIRECTION_DISABLED:bad")"),
       ""},
      {R"("action":"VALIDATE")", diagnostics(""), ""},
      {R"("action":"VALIDATE","entries":{"a":5})", diagnostics(""), ""},
  };
  for (const KernelCase& c : cases) expect_knowledge(c);
}

TEST(LegacyKnowledge, ValidatePaysForItsDiagnosticsFromTheResultBudget) {
  // Each "7" gives three diagnostics of 28, 28 and 30 units (a value and its
  // bytes): 24,385 entries fit in the budget, one more does not.
  auto request = [](int count) {
    std::string entries;
    for (int i = 0; i < count; ++i) entries += std::string(i ? "," : "") + "7";
    return kernel_request("D", "LEGACY_KNOWLEDGE", R"("action":"VALIDATE","entries":[)" + entries + "]");
  };
  const KernelOutcome fits = run_kernel(request(24'385).c_str());
  EXPECT_EQ(fits.error, "");
  EXPECT_EQ(fits.response.size(), response(diagnostics("")).size() + 24'385 * (3 * 3 + 27 + 27 + 29) - 1);
  const KernelOutcome refused = run_kernel(request(24'386).c_str());
  EXPECT_EQ(refused.response, "");
  EXPECT_EQ(refused.error, budget_refusal("knowledge validation"));
}

TEST(LegacyKnowledge, SelectionFiltersByCategoryExactnessAuthorizationAndMotifs) {
  const std::string tagged = R"({"knowledge_id":"a","motif_tags":["convolution"]})";
  const std::string plain = R"({"knowledge_id":"b"})";
  const std::string both = "[" + tagged + "," + plain + "]";
  const std::string hinted = R"([{"knowledge_id":"h","motif_tags":["a"],"provider_hints":["p"]}])";
  const std::string kinds = R"([{"category":"c","knowledge_id":"1","relation_kind":"DEFINITIONAL"},)"
                            R"({"category":"d","knowledge_id":"2","relation_kind":"EXACT_EQUALITY"},{"knowledge_id":"3"}])";
  const KernelCase cases[] = {
      {R"("action":"SELECT")", "[]", ""},
      {R"("action":"SELECT","entries":{"k":{}})", "[]", ""},
      // Motifs filter by default: tagged entries need a requested motif.
      {R"("action":"SELECT","entries":)" + both, "[" + plain + "]", ""},
      {R"("action":"SELECT","motifs":["convolution"],"entries":)" + both, both, ""},
      {R"("action":"SELECT","filter_motifs":false,"entries":)" + both, both, ""},
      {R"("action":"SELECT","filter_motifs":"false","entries":)" + both, "[" + plain + "]", ""},
      {R"("action":"SELECT","entries":[{"knowledge_id":"n","motif_tags":[1,null]}])",
       R"([{"knowledge_id":"n","motif_tags":[1,null]}])", ""},
      // ... or a provider hint in common.
      {R"("action":"SELECT","motifs":["b"],"provider_hints":["p"],"entries":)" + hinted, hinted, ""},
      {R"("action":"SELECT","motifs":["b"],"entries":)" + hinted, "[]", ""},
      {R"("action":"SELECT","motifs":["b"],"provider_hints":"p","entries":)" + hinted, "[]", ""},
      // Authorization: an array restricts to its strings, even when empty.
      {R"("action":"SELECT","authorized_ids":[],"entries":)" + both, "[]", ""},
      {R"("action":"SELECT","authorized_ids":"a","filter_motifs":false,"entries":)" + both, both, ""},
      {R"("action":"SELECT","authorized_ids":["a",2],"filter_motifs":false,"entries":)" + both, "[" + tagged + "]",
       ""},
      {R"("action":"SELECT","authorized_ids":[""],"entries":[{"knowledge_id":5},7])", R"([{"knowledge_id":5},7])",
       ""},
      // Category and exactness.
      {R"("action":"SELECT","category":"c","entries":)" + kinds,
       R"([{"category":"c","knowledge_id":"1","relation_kind":"DEFINITIONAL"}])", ""},
      {R"("action":"SELECT","category":5,"entries":)" + kinds, kinds, ""},
      {R"("action":"SELECT","category":"c","entries":[7,{"category":["c"]}])", "[]", ""},
      {R"("action":"SELECT","exact_only":true,"entries":)" + kinds,
       R"([{"category":"c","knowledge_id":"1","relation_kind":"DEFINITIONAL"}])", ""},
      {R"("action":"SELECT","exact_only":"true","entries":)" + kinds, kinds, ""},
  };
  for (const KernelCase& c : cases) expect_knowledge(c);
}

TEST(LegacyKnowledge, SelectionIsStableByPriorityThenIdentifier) {
  const std::string entries =
      R"([{"knowledge_id":"z","priority":0},{"knowledge_id":"z","priority":-5},{"knowledge_id":"b","priority":2.0},)"
      R"({"knowledge_id":"a","priority":99},{"knowledge_id":"ab","priority":9223372036854775808},)"
      R"({"knowledge_id":"a","note":1},{"knowledge_id":"a","note":2},{"priority":100},)"
      R"({"knowledge_id":"a","priority":"1"},{"knowledge_id":"a","priority":-9223372036854775808}])";
  expect_knowledge(
      {R"("action":"SELECT","entries":)" + entries,
       R"([{"knowledge_id":"a","priority":-9223372036854775808},{"knowledge_id":"z","priority":-5},)"
       R"({"knowledge_id":"z","priority":0},{"knowledge_id":"a","priority":99},{"priority":100},)"
       R"({"knowledge_id":"a","note":1},{"knowledge_id":"a","note":2},{"knowledge_id":"a","priority":"1"},)"
       R"({"knowledge_id":"ab","priority":9223372036854775808},{"knowledge_id":"b","priority":2.0}])",
       ""});
}

TEST(LegacyKnowledge, MetricsCountEntriesByTheirKindsUnderTheEmptyKeyWhenMissing) {
  const KernelCase cases[] = {
      {R"("action":"METRICS","entries":[)"
       R"({"category":"c","relation_kind":"IDENTITY","evidence_kind":"LEAN_VERIFIED","preconditions":[1,"p"]},)"
       R"({"relation_kind":"APPROXIMATION","category":3,"required_facts":[2]},)"
       R"({"relation_kind":"bogus","evidence_kind":"bogus","category":"c"},7])",
       R"({"categories":{"":2,"c":2},"conditional_entries":1,"entries":4,"evidence":{"":2,"LEAN_VERIFIED":1,"bogus":1},)"
       R"("exact_entries":1,"relations":{"":1,"APPROXIMATION":1,"IDENTITY":1,"bogus":1}})",
       ""},
      {R"("action":"METRICS","entries":"x")",
       R"({"categories":{},"conditional_entries":0,"entries":0,"evidence":{},"exact_entries":0,"relations":{}})", ""},
  };
  for (const KernelCase& c : cases) expect_knowledge(c);
}

std::string view(const std::string& relation, bool exact) {
  return R"({"all_conditions":[],"descriptor":{"assumptions":[],"cost":1,"domain_constraints":[],"evidence":null,)"
         R"("inverse_rule":null,"motifs":[],"preconditions":[],"priority":100,"relation_kind":")" +
         relation + R"(","rule_id":null,"shape_constraints":[],"type_constraints":[]},"is_exact":)" +
         (exact ? "true" : "false") + "}";
}

TEST(LegacyKnowledge, EntryPropertiesCopyMembersVerbatimAndNameNonExactKinds) {
  const KernelCase cases[] = {
      // The defaults view.
      {R"("action":"ENTRY_PROPERTIES")", view("EXACT", false), ""},
      {R"("action":"ENTRY_PROPERTIES","entry":[1])", view("EXACT", false), ""},
      // Exact kinds read "EXACT" but the conditional one stays itself; an
      // invalid kind reads "EXACT" (validation reports it).
      {R"("action":"ENTRY_PROPERTIES","entry":{"relation_kind":"IDENTITY"})", view("EXACT", true), ""},
      {R"("action":"ENTRY_PROPERTIES","entry":{"relation_kind":"EXACT_UNDER_ASSUMPTIONS"})",
       view("EXACT_UNDER_ASSUMPTIONS", true), ""},
      {R"("action":"ENTRY_PROPERTIES","entry":{"relation_kind":"approximation"})", view("EXACT", false), ""},
      {R"("action":"ENTRY_PROPERTIES","entry":{"relation_kind":["SAMPLING"]})", view("EXACT", false), ""},
      // Non-exact kinds keep their own name, so no consumer of exact rules
      // takes them for exact ones.
      {R"("action":"ENTRY_PROPERTIES","entry":{"relation_kind":"APPROXIMATION"})", view("APPROXIMATION", false), ""},
      {R"("action":"ENTRY_PROPERTIES","entry":{"relation_kind":"SAMPLING"})", view("SAMPLING", false), ""},
      {R"("action":"ENTRY_PROPERTIES","entry":{"relation_kind":"TRUNCATION"})", view("TRUNCATION", false), ""},
      {R"("action":"ENTRY_PROPERTIES","entry":{"relation_kind":"TRANSFORMATION"})", view("TRANSFORMATION", false),
       ""},
      {R"("action":"ENTRY_PROPERTIES","entry":{"relation_kind":"DISCRETIZATION"})", view("DISCRETIZATION", false),
       ""},
      {R"("action":"ENTRY_PROPERTIES","entry":{"relation_kind":"ALGORITHMIC_REALIZATION"})",
       view("ALGORITHMIC_REALIZATION", false), ""},
      // Members are copied as they stand; only the condition list keeps strings alone.
      {R"("action":"ENTRY_PROPERTIES","entry":{"knowledge_id":7,"preconditions":null,"domain_constraints":["d",1],)"
       R"("type_constraints":"t","shape_constraints":["s"],"required_facts":["f",{}],"rewrite_cost":"cheap",)"
       R"("priority":2.5,"reference":{"doi":"x"},"motif_tags":[null],"relation_kind":"DEFINITIONAL"})",
       R"({"all_conditions":["d","s","f"],"descriptor":{"assumptions":["f",{}],"cost":"cheap",)"
       R"("domain_constraints":["d",1],"evidence":{"doi":"x"},"inverse_rule":null,"motifs":[null],)"
       R"("preconditions":null,"priority":2.5,"relation_kind":"EXACT","rule_id":7,"shape_constraints":["s"],)"
       R"("type_constraints":"t"},"is_exact":true})",
       ""},
  };
  for (const KernelCase& c : cases) expect_knowledge(c);
}

TEST(LegacyKnowledge, ActionsOutsideTheSixAreRefusedWithTheirText) {
  const KernelCase cases[] = {
      {"", "", refused("UNSUPPORTED_LEGACY_KNOWLEDGE_ACTION:")},
      {R"("action":7)", "", refused("UNSUPPORTED_LEGACY_KNOWLEDGE_ACTION:")},
      {R"("action":"select")", "", refused("UNSUPPORTED_LEGACY_KNOWLEDGE_ACTION:select")},
      {R"("action":"APPLY")", "", refused("UNSUPPORTED_LEGACY_KNOWLEDGE_ACTION:APPLY")},
  };
  for (const KernelCase& c : cases) expect_knowledge(c);
}

#define ADD(a, b) R"({"args":[)" a "," b R"(],"op":"Add"})"

TEST(LegacyKnowledge, ApplyOnceRewritesEveryPlaceOnceInCompactTextOrder) {
  const std::string commute = R"({"lhs":)" ADD(PV("x"), PV("y")) R"(,"rhs":)" ADD(PV("y"), PV("x")) "}";
  const KernelCase cases[] = {
      // a + (b + c): the root and the inner sum, each commuted alone.
      {R"("action":"APPLY_ONCE","entry":)" + commute + R"(,"node":)" ADD(FREE("a"), ADD(FREE("b"), FREE("c"))),
       "[" ADD(ADD(FREE("b"), FREE("c")), FREE("a")) "," ADD(FREE("a"), ADD(FREE("c"), FREE("b"))) "]", ""},
      // Commuting a + a gives it back: nothing.
      {R"("action":"APPLY_ONCE","entry":)" + commute + R"(,"node":)" ADD(FREE("a"), FREE("a")), "[]", ""},
      // A rule whose sides are equal, a disabled direction, no node: nothing.
      {R"("action":"APPLY_ONCE","entry":{"lhs":)" ADD(PV("x"), PV("y")) R"(,"rhs":)" ADD(PV("x"), PV("y"))
       R"(},"node":)" ADD(FREE("a"), FREE("b")),
       "[]", ""},
      {R"("action":"APPLY_ONCE","entry":{"forward_enabled":false,"lhs":)" ADD(PV("x"), PV("y")) R"(,"rhs":)" ADD(
           PV("y"), PV("x")) R"(},"node":)" ADD(FREE("a"), FREE("b")),
       "[]", ""},
      {R"("action":"APPLY_ONCE","entry":)" + commute, "[]", ""},
      // A bare variable matches every place, "op" texts and elements included.
      {R"("action":"APPLY_ONCE","entry":{"lhs":)" PV("x") R"(,"rhs":"R"},"node":{"op":"Neg","args":[1]})",
       R"(["R",{"args":"R","op":"Neg"},{"args":["R"],"op":"Neg"},{"args":[1],"op":"R"}])", ""},
      // Two places giving the same expression count once.
      {R"("action":"APPLY_ONCE","entry":{"lhs":)" PV("x") R"(,"rhs":[)" PV("x") R"(]},"node":["a"])", R"([[["a"]]])",
       ""},
      // Numbers match by representation: 1 is not 1.0.
      {R"("action":"APPLY_ONCE","entry":{"lhs":{"op":"C","value":1},"rhs":{"op":"D"}},)"
       R"("node":[{"op":"C","value":1.0},{"op":"C","value":1,"line":4}])",
       R"([[{"op":"C","value":1.0},{"op":"D"}]])", ""},
      // A repeated variable needs equal parts; other members of a variable
      // node are not kept.
      {R"("action":"APPLY_ONCE","entry":{"lhs":)" ADD(PV("x"), PV("x")) R"(,)"
       R"("rhs":{"op":"Twice","args":[{"op":"PatternVariable","name":"x","note":1}]}},)"
       R"("node":[)" ADD(FREE("a"), FREE("a")) "," ADD(FREE("a"), FREE("b")) "]",
       R"([[{"args":[)" FREE("a") R"(],"op":"Twice"},)" ADD(FREE("a"), FREE("b")) "]]", ""},
      // Reverse only: the right side matched, the left produced.
      {R"("action":"APPLY_ONCE","entry":{"forward_enabled":false,"reverse_enabled":true,)"
       R"("lhs":{"op":"Neg","args":[)" PV("x") R"(]},"rhs":)" PV("x") R"(},"node":[2])",
       R"([[{"args":[2],"op":"Neg"}],{"args":[[2]],"op":"Neg"}])", ""},
      // Both directions on one list, sorted together.
      {R"("action":"APPLY_ONCE","entry":{"reverse_enabled":true,"forward_enabled":"false",)"
       R"("lhs":{"op":"A"},"rhs":{"op":"B"}},"node":[{"op":"B","k":1},{"op":"A"}])",
       R"([[{"k":1,"op":"B"},{"op":"B"}],[{"op":"A"},{"op":"A"}]])", ""},
      // A produced variable that the match did not bind fails once the left
      // side matches somewhere; with no match there is nothing to fail.
      {R"("action":"APPLY_ONCE","entry":{"lhs":)" ADD(PV("x"), PV("y")) R"(,"rhs":)" ADD(PV("x"), PV("z"))
       R"(},"node":[1,)" ADD(FREE("a"), FREE("b")) "]",
       "", kBindingMissing},
      {R"("action":"APPLY_ONCE","entry":{"lhs":)" ADD(PV("x"), PV("y")) R"(,"rhs":)" ADD(PV("x"), PV("z"))
       R"(},"node":[1,2])",
       "[]", ""},
      {R"("action":"APPLY_ONCE","entry":{"lhs":{"op":"F"},"rhs":{"op":"G","args":[)" PV("x") R"(]}},)"
       R"("node":{"op":"F"})",
       "", kBindingMissing},
  };
  for (const KernelCase& c : cases) expect_knowledge(c);
}

// Nested arrays `levels` deep around `inner`.
std::string nested(std::size_t levels, const std::string& inner) {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

TEST(LegacyKnowledge, ApplyOnceRefusesAnAnswerDeeperThanAResponseReadsBack) {
  // 0 at 100 levels rewritten to 25 levels of arrays: the node nests 125
  // levels, its answer 126 and the response 127, which still reads back.
  const std::string fits = kernel_request(
      "D", "LEGACY_KNOWLEDGE",
      R"("action":"APPLY_ONCE","entry":{"lhs":0,"rhs":)" + nested(25, "1") + R"(},"node":)" + nested(100, "0"));
  KernelOutcome outcome = run_kernel(fits.c_str());
  EXPECT_EQ(outcome.response, response("[" + nested(125, "1") + "]"));
  EXPECT_NO_THROW(json::parse(outcome.response));

  const KernelCase cases[] = {
      // One level more is refused.
      {R"("action":"APPLY_ONCE","entry":{"lhs":0,"rhs":)" + nested(26, "1") + R"(},"node":)" + nested(100, "0"), "",
       kTooDeep},
      // A bound value put in deeper: every one-element array of a 70-level
      // node, 57 levels down, nests 126 levels.
      {R"("action":"APPLY_ONCE","entry":{"lhs":[)" PV("x") R"(],"rhs":)" + nested(57, PV("x")) + R"(},"node":)" +
           nested(70, "0"),
       "", kTooDeep},
      // The node's other parts count: [D, 0] with D 125 deep nests 126 levels
      // whatever replaces the 0, but replacing D itself leaves [1, 0].
      {R"("action":"APPLY_ONCE","entry":{"lhs":0,"rhs":1},"node":[)" + nested(125, "") + ",0]", "", kTooDeep},
      {R"("action":"APPLY_ONCE","entry":{"lhs":)" + nested(125, "") + R"(,"rhs":1},"node":[)" + nested(125, "") +
           ",0]",
       "[[1,0]]", ""},
      // The same with the parts as members.
      {R"("action":"APPLY_ONCE","entry":{"lhs":0,"rhs":1},"node":{"deep":)" + nested(125, "") + R"(,"x":0})", "",
       kTooDeep},
      {R"("action":"APPLY_ONCE","entry":{"lhs":)" + nested(125, "") + R"(,"rhs":1},"node":{"deep":)" +
           nested(125, "") + R"(,"x":0})",
       R"([{"deep":1,"x":0}])", ""},
  };
  for (const KernelCase& c : cases) expect_knowledge(c);
}

TEST(LegacyKnowledge, ApplyOnceChargesWhatItBuildsToTheResultBudget) {
  // A bare variable over a 100 kB text and 10,000 numbers copies the whole
  // array at each of its 10,001 elements: about a billion values and bytes
  // from a request of 120 kB, refused after some twenty copies.
  std::string numbers;
  for (int i = 0; i < 10'000; ++i) numbers += ",0";
  expect_knowledge({R"("action":"APPLY_ONCE","entry":{"lhs":)" PV("x") R"(,"rhs":1},"node":[")" +
                        std::string(100'000, 't') + "\"" + numbers + "]",
                    "", kOverBudget});

  // Rewriting either of two strings by 1 builds 1 (at the root), then 1, the
  // array and a copy of the other string at each element: 7 units and the
  // strings' bytes. At exactly the budget the answer is given.
  const std::size_t first = 1'048'572;
  auto request = [&](std::size_t second) {
    return R"("action":"APPLY_ONCE","entry":{"lhs":)" PV("x") R"(,"rhs":1},"node":[")" + std::string(first, 'a') +
           R"(",")" + std::string(second, 'b') + R"("])";
  };
  const std::size_t second = 1'048'573;
  KernelOutcome at_budget = run_kernel(kernel_request("D", "LEGACY_KNOWLEDGE", request(second)).c_str());
  EXPECT_EQ(at_budget.error, "");
  EXPECT_TRUE(at_budget.response ==
              response(R"([1,[")" + std::string(first, 'a') + R"(",1],[1,")" + std::string(second, 'b') + R"("]])"));
  expect_knowledge({request(second + 1), "", kOverBudget});
}

// The reference application: every place by its path, matched with bindings
// that copy, instantiated, put back into a copy of the node, sorted by the
// compact text and freed of adjacent duplicates.
// An array index, or an object key when `key` is set.
struct Step {
  std::size_t index = 0;
  std::optional<std::string> key;
};
using Path = std::vector<Step>;
using Bindings = std::map<std::string, json::Value>;

bool reference_is_variable(const json::Value& v) {
  const json::Value* op = v.get("op");
  return op && op->is_string() && op->as_string() == "PatternVariable";
}

std::string reference_name(const json::Value& v) {
  const json::Value* name = v.get("name");
  return name && name->is_string() ? name->as_string().str() : "";
}

bool reference_match(const json::Value& p, const json::Value& v, Bindings& b) {
  if (reference_is_variable(p)) {
    auto [it, inserted] = b.emplace(reference_name(p), v);
    return inserted || it->second == v;
  }
  if (p.is_array()) {
    if (!v.is_array() || v.as_array().size() != p.as_array().size()) return false;
    for (std::size_t i = 0; i < p.as_array().size(); ++i) {
      if (!reference_match(p.as_array()[i], v.as_array()[i], b)) return false;
    }
    return true;
  }
  if (p.is_object()) {
    if (!v.is_object()) return false;
    for (const json::Member& m : p.as_object()) {
      const json::Value* other = v.get(m.key);
      if (!other || !reference_match(m.value, *other, b)) return false;
    }
    return true;
  }
  return p == v;
}

std::optional<json::Value> reference_template(const json::Value& t, const Bindings& b) {
  if (reference_is_variable(t)) {
    auto it = b.find(reference_name(t));
    if (it == b.end()) return std::nullopt;
    return it->second;
  }
  if (t.is_array()) {
    json::Array out;
    for (const json::Value& e : t.as_array()) {
      std::optional<json::Value> part = reference_template(e, b);
      if (!part) return std::nullopt;
      out.push_back(*part);
    }
    return json::Value(out);
  }
  if (t.is_object()) {
    json::Object out;
    for (const json::Member& m : t.as_object()) {
      std::optional<json::Value> part = reference_template(m.value, b);
      if (!part) return std::nullopt;
      out.insert_or_assign(m.key, *part);
    }
    return json::Value(out);
  }
  return t;
}

void reference_places(const json::Value& v, Path& path, std::vector<Path>& out) {
  out.push_back(path);
  if (v.is_array()) {
    for (std::size_t i = 0; i < v.as_array().size(); ++i) {
      path.push_back({i, std::nullopt});
      reference_places(v.as_array()[i], path, out);
      path.pop_back();
    }
  } else if (v.is_object()) {
    for (const json::Member& m : v.as_object()) {
      path.push_back({0, m.key.str()});
      reference_places(m.value, path, out);
      path.pop_back();
    }
  }
}

const json::Value& reference_at(const json::Value& v, const Path& path, std::size_t from = 0) {
  if (from == path.size()) return v;
  const Step& step = path[from];
  return reference_at(step.key ? *v.get(*step.key) : v.as_array()[step.index], path, from + 1);
}

json::Value reference_replaced(const json::Value& v, const Path& path, const json::Value& r, std::size_t from = 0) {
  if (from == path.size()) return r;
  json::Value copy = v;
  const Step& step = path[from];
  if (step.key) {
    copy.as_object().insert_or_assign(*step.key, reference_replaced(*v.get(*step.key), path, r, from + 1));
  } else {
    copy.as_array()[step.index] = reference_replaced(v.as_array()[step.index], path, r, from + 1);
  }
  return copy;
}

// The expected response text, or the refusal of an unbound variable.
KernelOutcome reference_apply(const json::Value& entry, const json::Value& node) {
  const json::Value none;
  const json::Value* lhs = entry.get("lhs");
  const json::Value* rhs = entry.get("rhs");
  std::vector<json::Value> results;
  auto run = [&](const json::Value& from, const json::Value& to) {
    Path path;
    std::vector<Path> places;
    reference_places(node, path, places);
    for (const Path& place : places) {
      Bindings bindings;
      const json::Value& here = reference_at(node, place);
      if (!reference_match(from, here, bindings)) continue;
      std::optional<json::Value> rewritten = reference_template(to, bindings);
      if (!rewritten) return false;
      if (*rewritten != here) results.push_back(reference_replaced(node, place, *rewritten));
    }
    return true;
  };
  const json::Value* forward = entry.get("forward_enabled");
  const json::Value* reverse = entry.get("reverse_enabled");
  if (!(forward && forward->is_bool() && !forward->as_bool())) {
    if (!run(lhs ? *lhs : none, rhs ? *rhs : none)) return {"", kBindingMissing};
  }
  if (reverse && reverse->is_bool() && reverse->as_bool()) {
    if (!run(rhs ? *rhs : none, lhs ? *lhs : none)) return {"", kBindingMissing};
  }
  std::stable_sort(results.begin(), results.end(), [](const json::Value& a, const json::Value& b) {
    return json::to_compact(a) < json::to_compact(b);
  });
  json::Array distinct;
  for (json::Value& result : results) {
    if (distinct.empty() || distinct.back() != result) distinct.push_back(std::move(result));
  }
  return {response(json::to_compact(distinct)), ""};
}

class RandomTrees {
 public:
  explicit RandomTrees(unsigned seed) : random_(seed) {}

  // A small expression; with `variables`, some parts are pattern variables.
  json::Value tree(int depth, bool variables) {
    const int roll = pick(variables ? 12 : 10);
    if (variables && roll >= 10) {
      if (pick(8) == 0) return json::Object{{"op", "PatternVariable"}};
      return json::Object{{"name", std::string(1, "xyz"[pick(3)])}, {"op", "PatternVariable"}};
    }
    if (depth == 0 || roll < 4) return leaf();
    if (roll < 8) {
      json::Array args;
      for (int i = pick(3) ? 2 : 1; i > 0; --i) args.push_back(tree(depth - 1, variables));
      json::Object node{{"op", pick(2) ? "Add" : "Mul"}};
      if (pick(5)) node.insert_or_assign("args", json::Value(std::move(args)));
      return node;
    }
    json::Array elements;
    for (int i = pick(3); i > 0; --i) elements.push_back(tree(depth - 1, variables));
    return elements;
  }

  // Left sides: mostly shapes that match often.
  json::Value left_side() {
    const json::Value x = json::Object{{"name", "x"}, {"op", "PatternVariable"}};
    const json::Value y = json::Object{{"name", "y"}, {"op", "PatternVariable"}};
    switch (pick(6)) {
      case 0: return x;
      case 1: return json::Object{{"args", json::Array{x, y}}, {"op", pick(2) ? "Add" : "Mul"}};
      case 2: return json::Object{{"op", pick(2) ? "Add" : "Mul"}};
      case 3: return leaf();
      default: return tree(2, true);
    }
  }

  json::Value leaf() {
    switch (pick(7)) {
      case 0: return 0;
      case 1: return 1;
      case 2: return 1.0;
      case 3: return "Add";
      case 4: return nullptr;
      default: return json::Object{{"name", pick(2) ? "a" : "b"}, {"op", "FreeVariable"}};
    }
  }

  json::Value flag() {
    switch (pick(4)) {
      case 0: return true;
      case 1: return false;
      case 2: return "false";
      default: return nullptr;
    }
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

 private:
  std::mt19937 random_;
};

TEST(LegacyKnowledge, ApplyOnceAgreesWithADirectReferenceOnRandomTrees) {
  RandomTrees random(35);
  int rewritten = 0, refused = 0;
  for (int i = 0; i < 400; ++i) {
    json::Object entry{{"lhs", random.left_side()}, {"rhs", random.tree(2, true)}};
    if (json::Value f = random.flag(); !f.is_null()) entry.insert_or_assign("forward_enabled", f);
    if (json::Value r = random.flag(); !r.is_null()) entry.insert_or_assign("reverse_enabled", r);
    const json::Value node = random.tree(4, false);
    const KernelOutcome expected = reference_apply(entry, node);
    const std::string request =
        kernel_request("D", "LEGACY_KNOWLEDGE",
                       R"("action":"APPLY_ONCE","entry":)" + json::to_compact(entry) + R"(,"node":)" +
                           json::to_compact(node));
    const KernelOutcome actual = run_kernel(request.c_str());
    EXPECT_EQ(actual.response, expected.response) << request;
    EXPECT_EQ(actual.error, expected.error) << request;
    refused += !expected.error.empty();
    rewritten += expected.response.size() > response("[]").size();
  }
  // The cases reach all three outcomes often.
  EXPECT_GT(rewritten, 80);
  EXPECT_GT(refused, 20);
  EXPECT_GT(400 - rewritten - refused, 80);
}

}  // namespace
