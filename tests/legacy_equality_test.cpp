// The small decisions of an equality-saturation run through LEGACY_EQUALITY
// kernel requests: equality facts asserted, merged and unioned with their
// exclusions, numeric domains and implications; fact lookups; candidate
// extraction; rule and pack selection; relation kinds and saturation status.
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/text.h"
#include "json/value.h"
#include "kernel_harness.h"

namespace {

using quorlin::testing::budget_refusal;
using quorlin::testing::expect_kernel;
using quorlin::testing::kernel_request;
using quorlin::testing::KernelCase;
using quorlin::testing::KernelOutcome;
using quorlin::testing::refused;
using quorlin::testing::repeat;
using quorlin::testing::run_kernel;
namespace json = quorlin::json;

// A case holds the request's members without outer braces, the expected result and the expected
// error. Exactly one of the last two is empty in each case of these tests, so a case states either
// an answer or a refusal.
void expect_equality(const KernelCase& c) { expect_kernel("B", "LEGACY_EQUALITY", c); }

// For checks that need the outcome itself instead of a comparison with one full expected text:
// very large answers, and answers that are parsed and sent back. The temporary request text lives
// until the end of the full expression, so the pointer from c_str() stays valid during the call.
KernelOutcome run_equality(const std::string& members) {
  return run_kernel(kernel_request("B", "LEGACY_EQUALITY", members).c_str());
}

// The answer of the fact actions, from the insides of its two lists.
std::string facts_answer(bool accepted, std::string_view conflicts, std::string_view facts) {
  // Both lists are pasted in as they come, so a caller with several facts writes the commas
  // between them, and an empty text gives []. The members stand in key order, as in the other
  // expected texts.
  return std::string(R"({"accepted":)") + (accepted ? "true" : "false") + R"(,"conflicts":[)" + std::string(conflicts) +
         R"(],"facts":[)" + std::string(facts) + "]}";
}

// The fact that the kernel adds by itself for an implication. Unlike an asserted fact, which is
// stored as it was sent, it carries all four members, with "value":true written out. For example,
// implied("x_positive_real", "x", "x > 0") has the evidence DERIVED_FROM:x > 0. The subject is put
// between quotes unescaped, so it must be plain text.
std::string implied(std::string_view key, std::string_view subject, std::string_view from) {
  return R"({"evidence":"DERIVED_FROM:)" + std::string(from) + R"(","key":")" + std::string(key) + R"(","subject":")" +
         std::string(subject) + R"(","value":true})";
}

// Both the derived and the asserted structure get the key prefix here: structure("MONOID", "q",
// "RING") is the fact algebraic_structure:MONOID about q with the evidence
// DERIVED_FROM:algebraic_structure:RING.
std::string structure(std::string_view name, std::string_view subject, std::string_view from) {
  return implied("algebraic_structure:" + std::string(name), subject, "algebraic_structure:" + std::string(from));
}


// The action is matched byte for byte, so lower case or a trailing space is enough to miss, and
// the text is echoed unchanged after the colon. An absent, numeric or null action reads as empty
// text and leaves nothing after the colon.
TEST(LegacyEquality, UnknownActionsAreRefusedWithTheActionText) {
  const KernelCase cases[] = {
      {"", "", refused("UNSUPPORTED_LEGACY_EQUALITY_ACTION:")},
      {R"("action":5)", "", refused("UNSUPPORTED_LEGACY_EQUALITY_ACTION:")},
      {R"("action":null)", "", refused("UNSUPPORTED_LEGACY_EQUALITY_ACTION:")},
      {R"("action":"fact_assert")", "", refused("UNSUPPORTED_LEGACY_EQUALITY_ACTION:fact_assert")},
      {R"("action":"EXTRACT ")", "", refused("UNSUPPORTED_LEGACY_EQUALITY_ACTION:EXTRACT ")},
  };
  for (const KernelCase& c : cases) expect_equality(c);
}

// The cases follow the order of the checks: a stored fact with the same subject and key decides
// first, then the exclusions of a true fact, and only a fact that passes is appended and followed
// by its implications. A refusal leaves the list as it was and adds one conflict, in which "left"
// and "right" show what disagreed.
TEST(LegacyEquality, FactAssertStoresTheFactAsGivenAndChecksItAgainstTheList) {
  // This fact leaves out "value", which reads as true, while its implication writes it out. Using
  // the same two texts as stored input and as expected output shows that a default is applied when
  // reading and is not written back into the fact.
  const std::string positive = R"({"key":"x > 0","subject":"x"})";
  const std::string positive_real = implied("x_positive_real", "x", "x > 0");
  // Requests often name "subject" before "key", yet the answers show "key" first: stored unchanged
  // means the same members and values, while the answer's text has its keys sorted.
  const KernelCase cases[] = {
      // Stored unchanged (no "value" added), then its implication.
      {R"("action":"FACT_ASSERT","fact":{"subject":"x","key":"x > 0"})",
       facts_answer(true, "", positive + "," + positive_real), ""},
      // The second assertion of the same fact adds nothing.
      {R"("action":"FACT_ASSERT","facts":[)" + positive + "," + positive_real + R"(],"fact":)" + positive,
       facts_answer(true, "", positive + "," + positive_real), ""},
      // 1 and 1.0 are different values.
      {R"("action":"FACT_ASSERT","facts":[{"subject":"x","key":"k","value":1}],"fact":{"subject":"x","key":"k",)"
       R"("value":1.0})",
       facts_answer(false, R"({"key":"k","left":1,"right":1.0,"subject":"x"})",
                    R"({"key":"k","subject":"x","value":1})"),
       ""},
      {R"("action":"FACT_ASSERT","facts":[{"subject":"x","key":"k","value":-0.0}],"fact":{"subject":"x","key":"k",)"
       R"("value":0.0})",
       facts_answer(true, "", R"({"key":"k","subject":"x","value":-0.0})"), ""},
      {R"("action":"FACT_ASSERT","facts":[{"subject":"x","key":"k","value":{"a":[1,2],"b":null}}],)"
       R"("fact":{"value":{"b":null,"a":[1,2]},"key":"k","subject":"x"})",
       facts_answer(true, "", R"({"key":"k","subject":"x","value":{"a":[1,2],"b":null}})"), ""},
      // A present null stays null and is not true: it implies nothing, and
      // differs from the default true.
      {R"("action":"FACT_ASSERT","fact":{"subject":"x","key":"x > 0","value":null})",
       facts_answer(true, "", R"({"key":"x > 0","subject":"x","value":null})"), ""},
      {R"("action":"FACT_ASSERT","facts":[{"subject":"x","key":"k","value":null}],"fact":{"subject":"x","key":"k"})",
       facts_answer(false, R"({"key":"k","left":null,"right":true,"subject":"x"})",
                    R"({"key":"k","subject":"x","value":null})"),
       ""},
      // A global statement excludes its opposite for every subject; the fact
      // is not added.
      {R"("action":"FACT_ASSERT","facts":[{"subject":"global","key":"x <= 0","value":true}],"fact":{"subject":"y",)"
       R"("key":"x > 0"})",
       facts_answer(false, R"({"key":"x > 0","left":true,"right":"contradicts:x <= 0","subject":"y"})",
                    R"({"key":"x <= 0","subject":"global","value":true})"),
       ""},
      // The excluded keys are tried in the row's order.
      {R"("action":"FACT_ASSERT","facts":[{"subject":"x","key":"x_positive_real"},{"subject":"x","key":"x > 0"}],)"
       R"("fact":{"subject":"x","key":"x <= 0"})",
       facts_answer(false, R"({"key":"x <= 0","left":true,"right":"contradicts:x > 0","subject":"x"})",
                    R"({"key":"x_positive_real","subject":"x"},{"key":"x > 0","subject":"x"})"),
       ""},
      {R"("action":"FACT_ASSERT","facts":[{"subject":"x","key":"x_positive_real"}],"fact":{"subject":"x",)"
       R"("key":"x <= 0"})",
       facts_answer(false, R"({"key":"x <= 0","left":true,"right":"contradicts:x_positive_real","subject":"x"})",
                    R"({"key":"x_positive_real","subject":"x"})"),
       ""},
      // Exclusions hold only between true facts, of the same subject or global,
      // and only in the table's direction.
      {R"("action":"FACT_ASSERT","facts":[{"subject":"y","key":"x <= 0"},{"subject":"x","key":"x <= 0",)"
       R"("value":"true"}],)"
       R"("fact":{"subject":"x","key":"x > 0"})",
       facts_answer(true, "",
                    R"({"key":"x <= 0","subject":"y"},{"key":"x <= 0","subject":"x","value":"true"},)" + positive +
                        "," + positive_real),
       ""},
      {R"("action":"FACT_ASSERT","facts":[{"subject":"x","key":"x <= 0"}],"fact":{"subject":"x",)"
       R"("key":"x_positive_real"})",
       facts_answer(true, "", R"({"key":"x <= 0","subject":"x"},{"key":"x_positive_real","subject":"x"})"), ""},
      {R"("action":"FACT_ASSERT","facts":[{"subject":"n","key":"n >= 0"}],"fact":{"subject":"n","key":"n < 0"})",
       facts_answer(false, R"({"key":"n < 0","left":true,"right":"contradicts:n >= 0","subject":"n"})",
                    R"({"key":"n >= 0","subject":"n"})"),
       ""},
      {R"("action":"FACT_ASSERT","facts":[{"key":"x != 0"}],"fact":{"subject":"x","key":"x = 0"})",
       facts_answer(false, R"({"key":"x = 0","left":true,"right":"contradicts:x != 0","subject":"x"})",
                    R"({"key":"x != 0"})"),
       ""},
      // Keys match whole and byte for byte: these imply and exclude nothing.
      {R"("action":"FACT_ASSERT","facts":[{"subject":"x","key":"x <= 0"}],"fact":{"subject":"x","key":"x>0"})",
       facts_answer(true, "", R"({"key":"x <= 0","subject":"x"},{"key":"x>0","subject":"x"})"), ""},
      {R"("action":"FACT_ASSERT","fact":{"subject":"x","key":"algebraic_structure:ring"})",
       facts_answer(true, "", R"({"key":"algebraic_structure:ring","subject":"x"})"), ""},
      // The asserted fact's own members beyond the four are kept.
      {R"("action":"FACT_ASSERT","fact":{"subject":"z","key":"z is real","value":true,"note":[1]})",
       facts_answer(
           true, "",
           R"({"key":"z is real","note":[1],"subject":"z","value":true},)" + implied("z_real", "z", "z is real")),
       ""},
      // Conflicts that came with the request do not decide FACT_ASSERT.
      {R"("action":"FACT_ASSERT","conflicts":[{"old":1}],"facts":{"not":"a list"},"fact":{"key":"n is natural"})",
       facts_answer(true, R"({"old":1})",
                    R"({"key":"n is natural"},)" + implied("n_natural", "global", "n is natural")),
       ""},
      // No fact: null is stored.
      {R"("action":"FACT_ASSERT")", facts_answer(true, "", "null"), ""},
  };
  // Each request brings its whole state in "facts" and "conflicts", so the expected answers follow
  // from the case alone and the order of the cases does not matter.
  for (const KernelCase& c : cases) expect_equality(c);
}

// Domains differ from the exclusions in reach: a domain stated for "global" does not bind another
// subject, so REAL for global and INTEGER for x stand together. The conflict also has its own
// form, with the bare key "numeric_domain" and the two full domain keys as left and right in place
// of the values.
TEST(LegacyEquality, NumericDomainsCompareWithinOneExactSubject) {
  const std::string real_global = R"({"key":"numeric_domain:REAL","subject":"global","value":true})";
  // In the merge case the asserted REAL with "value":true equals the stored REAL whose value is
  // absent, so the search for the same statement answers before the domain check runs. That is why
  // the INTEGER already stored for x raises no conflict there.
  const KernelCase cases[] = {
      {R"("action":"FACT_ASSERT","facts":[)" + real_global +
           R"(],"fact":{"subject":"x","key":"numeric_domain:INTEGER"})",
       facts_answer(true, "", real_global + R"(,{"key":"numeric_domain:INTEGER","subject":"x"})"), ""},
      {R"("action":"FACT_ASSERT","facts":[)" + real_global +
           R"(],"fact":{"subject":"global","key":"numeric_domain:INTEGER"})",
       facts_answer(false,
                    R"({"key":"numeric_domain","left":"numeric_domain:REAL","right":"numeric_domain:INTEGER",)"
                    R"("subject":"global"})",
                    real_global),
       ""},
      // The first stored domain other than the asserted one is reported; a
      // false one does not count.
      {R"("action":"FACT_ASSERT","facts":[{"subject":"x","key":"numeric_domain:COMPLEX","value":false},)"
       R"({"subject":"x","key":"numeric_domain:INTEGER","value":"x"},{"subject":"x","key":"numeric_domain:INTEGER"},)"
       R"({"subject":"x","key":"numeric_domain:REAL"}],"fact":{"subject":"x","key":"numeric_domain:NATURAL"})",
       facts_answer(
           false,
           R"({"key":"numeric_domain","left":"numeric_domain:INTEGER","right":"numeric_domain:NATURAL","subject":"x"})",
           R"({"key":"numeric_domain:COMPLEX","subject":"x","value":false},)"
           R"({"key":"numeric_domain:INTEGER","subject":"x","value":"x"},)"
           R"({"key":"numeric_domain:INTEGER","subject":"x"},{"key":"numeric_domain:REAL","subject":"x"})"),
       ""},
      // A domain already stored is the same statement, even in a list that
      // already holds another domain for the subject.
      {R"("action":"FACT_MERGE","facts":[{"subject":"x","key":"numeric_domain:REAL"},{"subject":"x",)"
       R"("key":"numeric_domain:REAL"},)"
       R"({"subject":"x","key":"numeric_domain:INTEGER"}],"other_facts":[{"subject":"x","key":"numeric_domain:REAL",)"
       R"("value":true}])",
       facts_answer(true, "",
                    R"({"key":"numeric_domain:REAL","subject":"x"},{"key":"numeric_domain:REAL","subject":"x"},)"
                    R"({"key":"numeric_domain:INTEGER","subject":"x"})"),
       ""},
      // A false domain is stored without a check.
      {R"("action":"FACT_ASSERT","facts":[)" + real_global +
           R"(],"fact":{"key":"numeric_domain:INTEGER","value":false})",
       facts_answer(true, "", real_global + R"(,{"key":"numeric_domain:INTEGER","value":false})"), ""},
  };
  for (const KernelCase& c : cases) expect_equality(c);
}

// An implied fact goes through the same assertion as one from the request, so it can imply more
// facts, be found already present, or be refused. Its evidence names the fact that directly
// implied it, not the one at the start of the chain.
TEST(LegacyEquality, ImplicationsChainInOrderAndNeverRepeat) {
  // Builds the expected facts that follow an asserted structure. They all name the asserted key as
  // evidence because the lower structures are added first: for RING, SEMIGROUP is stored before
  // MONOID is asserted, so MONOID's own implication finds it present and adds nothing.
  const auto chain = [](std::string_view asserted, std::string_view subject,
                        std::initializer_list<std::string_view> names) {
    std::string facts;
    // The comma comes first because this text is appended straight after the asserted fact in the
    // expected list.
    for (std::string_view name : names) facts += "," + structure(name, subject, asserted);
    return facts;
  };
  // In the case with the refused implication, x_positive_real is stored as false, so "x > 0" is
  // appended and its implied true value then meets that false one. The conflict is listed, but
  // "accepted" stays true, because FACT_ASSERT reports on the asserted fact alone.
  const KernelCase cases[] = {
      {R"("action":"FACT_ASSERT","fact":{"subject":"q","key":"algebraic_structure:RING"})",
       facts_answer(true, "",
                    R"({"key":"algebraic_structure:RING","subject":"q"})" +
                        chain("RING", "q", {"SEMIGROUP", "MONOID", "GROUP", "SEMIRING"})),
       ""},
      // FIELD implies RING, whose own chain is already present; neither
      // commutative structure.
      {R"("action":"FACT_ASSERT","fact":{"subject":"q","key":"algebraic_structure:FIELD","value":true})",
       facts_answer(true, "",
                    R"({"key":"algebraic_structure:FIELD","subject":"q","value":true})" +
                        chain("FIELD", "q", {"SEMIGROUP", "MONOID", "GROUP", "SEMIRING", "RING"})),
       ""},
      {R"("action":"FACT_ASSERT","fact":{"subject":"q","key":"algebraic_structure:COMMUTATIVE_SEMIRING"})",
       facts_answer(true, "",
                    R"({"key":"algebraic_structure:COMMUTATIVE_SEMIRING","subject":"q"})" +
                        chain("COMMUTATIVE_SEMIRING", "q", {"SEMIGROUP", "MONOID", "SEMIRING"})),
       ""},
      // Implied facts name the subject the check used.
      {R"("action":"FACT_ASSERT","fact":{"subject":7,"key":"algebraic_structure:SEMIGROUP"})",
       facts_answer(true, "", R"({"key":"algebraic_structure:SEMIGROUP","subject":7})"), ""},
      {R"("action":"FACT_ASSERT","fact":{"key":"algebraic_structure:MONOID"})",
       facts_answer(true, "", R"({"key":"algebraic_structure:MONOID"})" + chain("MONOID", "global", {"SEMIGROUP"})),
       ""},
      // The implied "complex_semantics" brings "complex_valued" first, so the
      // row's own second entry adds nothing.
      {R"("action":"FACT_ASSERT","fact":{"subject":"s","key":"complex semantics"})",
       facts_answer(true, "",
                    R"({"key":"complex semantics","subject":"s"},)" +
                        implied("complex_semantics", "s", "complex semantics") + "," +
                        implied("complex_valued", "s", "complex_semantics")),
       ""},
      // A refused implication stays in the conflicts; the assertion still holds.
      {R"("action":"FACT_ASSERT","facts":[{"subject":"x","key":"x_positive_real","value":false}],)"
       R"("fact":{"subject":"x","key":"x > 0"})",
       facts_answer(true, R"({"key":"x_positive_real","left":false,"right":true,"subject":"x"})",
                    R"({"key":"x_positive_real","subject":"x","value":false},{"key":"x > 0","subject":"x"})"),
       ""},
      // A false fact is stored, implies nothing and excludes nothing later.
      {R"("action":"FACT_MERGE","other_facts":[{"subject":"x","key":"x > 0","value":false},{"subject":"x",)"
       R"("key":"x <= 0"}])",
       facts_answer(true, "", R"({"key":"x > 0","subject":"x","value":false},{"key":"x <= 0","subject":"x"})"), ""},
  };
  for (const KernelCase& c : cases) expect_equality(c);
}

// Stored facts are read with the same defaults as the asserted one: a stored
// fact without "subject" is about "global", one without "value" is true.
TEST(LegacyEquality, StoredFactsAreReadWithTheDefaultsOfTheAssertedFact) {
  // In the last case "text", 5 and null all read as subject "global", key "" and value true. The
  // first is stored as it is, the next two repeat its statement and add nothing, and the fourth
  // states false for the same key, which gives the one conflict.
  const KernelCase cases[] = {
      // A contradiction across a subject-less global fact is refused.
      {R"("action":"UNION_VALIDATE","left_facts":[{"key":"x <= 0"}],"right_facts":[{"subject":"y","key":"x > 0"}])",
       facts_answer(false, R"({"key":"x > 0","left":true,"right":"contradicts:x <= 0","subject":"y"})",
                    R"({"key":"x <= 0"})"),
       ""},
      // A subject-less fact asserted twice is stored once.
      {R"("action":"FACT_ASSERT","facts":[{"key":"k"}],"fact":{"key":"k"})", facts_answer(true, "", R"({"key":"k"})"),
       ""},
      {R"("action":"FACT_ASSERT","facts":[{"key":"k"}],"fact":{"subject":"global","key":"k","value":true})",
       facts_answer(true, "", R"({"key":"k"})"), ""},
      // A conflict's left side is the stored value as read.
      {R"("action":"FACT_ASSERT","facts":[{"key":"k","subject":"x"}],"fact":{"subject":"x","key":"k","value":false})",
       facts_answer(false, R"({"key":"k","left":true,"right":false,"subject":"x"})", R"({"key":"k","subject":"x"})"),
       ""},
      // Non-objects read as the global empty statement, true.
      {R"("action":"FACT_MERGE","other_facts":["text",5,null,{"subject":"global","key":"","value":false}])",
       facts_answer(false, R"({"key":"","left":true,"right":false,"subject":"global"})", R"("text")"), ""},
  };
  for (const KernelCase& c : cases) expect_equality(c);
}

// Here "accepted" means that the list of conflicts is empty at the end, including those the
// request brought in and those from refused implications. FACT_ASSERT instead reports whether its
// own fact holds.
TEST(LegacyEquality, MergeAndUnionAcceptOnlyWhenNoConflictIsListed) {
  // The union case carries decoys: if "facts" were read, the conflict's left side would be 3 and
  // not 1, and if "conflicts" were read, the answer would also list 1. A member that should be a
  // list but is an object or a text counts as an empty list.
  const KernelCase cases[] = {
      // A conflict carried in makes a consistent merge unaccepted, and stays.
      {R"("action":"FACT_MERGE","conflicts":[{"key":"k","left":1,"right":2,"subject":"s"}],)"
       R"("other_facts":[{"key":"a"}])",
       facts_answer(false, R"({"key":"k","left":1,"right":2,"subject":"s"})", R"({"key":"a"})"), ""},
      // A refused fact does not stop the ones after it.
      {R"("action":"FACT_MERGE","facts":[{"subject":"s","key":"k","value":1}],)"
       R"("other_facts":[{"subject":"s","key":"k","value":2},{"subject":"s","key":"j"}])",
       facts_answer(false, R"({"key":"k","left":1,"right":2,"subject":"s"})",
                    R"({"key":"k","subject":"s","value":1},{"key":"j","subject":"s"})"),
       ""},
      {R"("action":"FACT_MERGE","facts":[{"key":"a"}],"other_facts":{"key":"b"})",
       facts_answer(true, "", R"({"key":"a"})"), ""},
      // The union reads only its two lists, left before right.
      {R"("action":"UNION_VALIDATE","facts":[{"subject":"s","key":"k","value":3}],"conflicts":[1],)"
       R"("left_facts":[{"subject":"s","key":"k","value":1}],"right_facts":[{"subject":"s","key":"k","value":2}])",
       facts_answer(false, R"({"key":"k","left":1,"right":2,"subject":"s"})", R"({"key":"k","subject":"s","value":1})"),
       ""},
      {R"("action":"UNION_VALIDATE","left_facts":"x","right_facts":[{"subject":"s","key":"x > 0"}])",
       facts_answer(true, "", R"({"key":"x > 0","subject":"s"},)" + implied("x_positive_real", "s", "x > 0")), ""},
      {R"("action":"UNION_VALIDATE")", facts_answer(true, "", ""), ""},
  };
  for (const KernelCase& c : cases) expect_equality(c);
}

// These lookups do not fill in defaults. A fact counts only with a text subject that is present
// and a value that is exactly true, although an assertion would read the same fact as global or
// true. A global fact serves whichever subject is asked for.
TEST(LegacyEquality, KnowsAndMissingReadStoredMembersStrictly) {
  // Each entry fails or passes for one reason: p has no value, q has no subject, r holds the text
  // "true", g is complete and global, h is complete but about x, and the last is no object. The
  // text ends in a comma, so the action has to follow it.
  const std::string facts =
      R"("facts":[{"subject":"x","key":"p"},{"key":"q","value":true},{"subject":"global","key":"r","value":"true"},)"
      R"({"subject":"global","key":"g","value":true},{"subject":"x","key":"h","value":true},"g"],)";
  // The missing conditions come out in a fixed order, not in that of the request: from the
  // preconditions p, g, p the known g drops out and both p stay, then r from the types, h from the
  // shapes and a from the assumptions. The text "q" is no list and adds nothing, and h is missing
  // because its fact is about x.
  const KernelCase cases[] = {
      {facts + R"("action":"FACT_KNOWS","statement":"g","subject":"anyone")", R"({"knows":true})", ""},
      {facts + R"("action":"FACT_KNOWS","statement":"h","subject":"x")", R"({"knows":true})", ""},
      // The subject defaults to "global", which a fact of "x" does not serve.
      {facts + R"("action":"FACT_KNOWS","statement":"h")", R"({"knows":false})", ""},
      // No "value", no "subject", or the text "true": not known.
      {facts + R"("action":"FACT_KNOWS","statement":"p","subject":"x")", R"({"knows":false})", ""},
      {facts + R"("action":"FACT_KNOWS","statement":"q","subject":"global")", R"({"knows":false})", ""},
      {facts + R"("action":"FACT_KNOWS","statement":"r")", R"({"knows":false})", ""},
      {facts + R"("action":"FACT_KNOWS","statement":"G")", R"({"knows":false})", ""},
      {R"("action":"FACT_KNOWS","facts":[{"subject":"global","key":"","value":true}],"statement":4)",
       R"({"knows":true})", ""},
      {R"("action":"FACT_KNOWS")", R"({"knows":false})", ""},
      // Lists concatenated in their order, duplicates kept, non-texts skipped;
      // only a true fact of the text subject "global" meets a condition.
      {facts + R"("action":"FACT_MISSING","rule":{"assumptions":["a","g"],"shape_constraints":["h"],)"
               R"("type_constraints":["r",7],"domain_constraints":"q","preconditions":["p","g","p"]})",
       R"({"missing":["p","p","r","h","a"]})", ""},
      {facts + R"("action":"FACT_MISSING","rule":["preconditions"])", R"({"missing":[]})", ""},
      {R"("action":"FACT_MISSING")", R"({"missing":[]})", ""},
  };
  for (const KernelCase& c : cases) expect_equality(c);
}

// Candidates are ranked by cost, then by the byte length of the expression's compact text, then by
// identifier, and a full tie goes to the earlier one. The answer is the bare expression without
// its candidate.
TEST(LegacyEquality, ExtractAnswersTheCheapestCandidatesExpression) {
  // The cost 9223372036854775808 is one past the greatest signed 64-bit integer and counts 0, so
  // it beats 5. Sizes include the quotes: "abc" weighs 5 bytes and loses to the 4 of null. 1234
  // also weighs 4, and there the absent identifier, read as empty, sorts before "z". A null answer
  // can therefore mean no candidates or a winner without an expression.
  const KernelCase cases[] = {
      // A missing cost counts 0 and wins before size is looked at.
      {R"("action":"EXTRACT","candidates":[{"cost":2,"expression":1,"expression_id":"a"},)"
       R"({"expression":{"op":"Constant","value":1},"expression_id":"b"}])",
       R"({"op":"Constant","value":1})", ""},
      // Equal costs: the shorter compact text, keys sorted ({"b":1,"a":22} is
      // 14 bytes, [1,2,3,4,5,6,7] 15).
      {R"("action":"EXTRACT","candidates":[{"expression":[1,2,3,4,5,6,7]},{"expression":{"b":1,"a":22}}])",
       R"({"a":22,"b":1})", ""},
      {R"("action":"EXTRACT","candidates":[{"cost":1,"expression":10},{"cost":1,"expression":1}])", "1", ""},
      // 1.5 counts as 0 like an absent cost, so size decides; -1 beats all.
      {R"("action":"EXTRACT","candidates":[{"cost":0,"expression":"long"},{"cost":1.5,"expression":2}])", "2", ""},
      {R"("action":"EXTRACT","candidates":[{"expression":1},{"cost":-1,"expression":"longer"}])", R"("longer")", ""},
      {R"("action":"EXTRACT","candidates":[{"cost":9223372036854775808,"expression":1},{"cost":5,"expression":2}])",
       "1", ""},
      // Equal cost and size: the smaller identifier, a prefix first; then
      // request order.
      {R"("action":"EXTRACT","candidates":[{"expression":"b","expression_id":"ab"},{"expression":"a",)"
       R"("expression_id":"a"}])",
       R"("a")", ""},
      {R"("action":"EXTRACT","candidates":[{"expression":"b","expression_id":"a"},{"expression":"a",)"
       R"("expression_id":"a"}])",
       R"("b")", ""},
      {R"("action":"EXTRACT","candidates":[{"expression":"b","expression_id":"Z"},{"expression":"a",)"
       R"("expression_id":"a"}])",
       R"("b")", ""},
      // A missing expression weighs 4 bytes ("null"), and is answered as null.
      {R"("action":"EXTRACT","candidates":[{"expression":12345},{"expression_id":"z"}])", "null", ""},
      {R"("action":"EXTRACT","candidates":[{"expression":1234},{"expression_id":"z"}])", "1234", ""},
      {R"("action":"EXTRACT","candidates":[{"expression":"abc"},7])", "null", ""},
      {R"("action":"EXTRACT","candidates":[])", "null", ""},
      {R"("action":"EXTRACT","candidates":{"expression":1})", "null", ""},
      {R"("action":"EXTRACT")", "null", ""},
  };
  for (const KernelCase& c : cases) expect_equality(c);
}

// A rule has to pass three filters: its identifier is in "authorized", its relation kind is one of
// the exact kinds, and it is in "eligible" when that list has entries. An empty "eligible" sets no
// limit, whereas an absent "authorized" lets nothing through.
TEST(LegacyEquality, RulesAndPacksAreKeptByTheirSetsAndOrdered) {
  // The rules d, e and g are there to be dropped for their relation kind even when authorized; e
  // shows that the kind is case-sensitive. The last rule has no identifier and is matched as the
  // empty text. The trailing comma expects the action to follow.
  const std::string rules =
      R"("rules":[{"rule_id":"c","relation_kind":"EXACT","cost":2},{"rule_id":"b",)"
      R"("relation_kind":"EXACT_UNDER_ASSUMPTIONS"},)"
      R"({"rule_id":"a","relation_kind":"ALGEBRAIC_EQUIVALENCE","cost":1,"priority":50},)"
      R"({"rule_id":"d","relation_kind":"EXACT_EQUALITY"},{"rule_id":"e","relation_kind":"exact"},)"
      R"({"rule_id":"f","relation_kind":"IDENTITY_UNDER_ASSUMPTIONS","cost":1.0,"priority":-3},)"
      R"({"rule_id":"g","relation_kind":"APPROXIMATION_OF"},{"relation_kind":"EXACT","cost":-5}],)";
  // An absent cost counts 1 and an absent priority 100, as the last case shows by a tie with
  // written values. The first case therefore sorts f (1, -3), a (1, 50), b (1, 100) and c (2,
  // 100). In the second, a and b are authorized but not eligible, and the rule without an
  // identifier leads with its cost of -5.
  const KernelCase cases[] = {
      // (cost, priority, rule_id): 1.0 is no cost, so f is (1, -3).
      {rules + R"("action":"RULES_SELECT","authorized":["a","b","c","d","e","f","g"])",
       R"([{"cost":1.0,"priority":-3,"relation_kind":"IDENTITY_UNDER_ASSUMPTIONS","rule_id":"f"},)"
       R"({"cost":1,"priority":50,"relation_kind":"ALGEBRAIC_EQUIVALENCE","rule_id":"a"},)"
       R"({"relation_kind":"EXACT_UNDER_ASSUMPTIONS","rule_id":"b"},{"cost":2,"relation_kind":"EXACT","rule_id":"c"}])",
       ""},
      {rules + R"("action":"RULES_SELECT","authorized":["a","b","c",""],"eligible":["c","",3])",
       R"([{"cost":-5,"relation_kind":"EXACT"},{"cost":2,"relation_kind":"EXACT","rule_id":"c"}])", ""},
      {rules + R"("action":"RULES_SELECT","authorized":["b"],"eligible":[])",
       R"([{"relation_kind":"EXACT_UNDER_ASSUMPTIONS","rule_id":"b"}])", ""},
      {rules + R"("action":"RULES_SELECT","eligible":["a"])", "[]", ""},
      {R"("action":"RULES_SELECT","authorized":["a"],"rules":{"rule_id":"a"})", "[]", ""},
      // Equal keys keep request order.
      {R"("action":"RULES_SELECT","authorized":["a"],"rules":[{"rule_id":"a","relation_kind":"EXACT","n":1},)"
       R"({"rule_id":"a","relation_kind":"EXACT","n":2,"cost":1,"priority":100}])",
       R"([{"n":1,"relation_kind":"EXACT","rule_id":"a"},{"cost":1,"n":2,"priority":100,"relation_kind":"EXACT",)"
       R"("rule_id":"a"}])",
       ""},
  };
  for (const KernelCase& c : cases) expect_equality(c);

  // The third pack has no "pack_id", and its "rule_ids" is a text and not a list, so only its
  // motifs can select it. The pack p3 has neither list, and the last entry is no object.
  const std::string packs =
      R"("packs":[{"pack_id":"p2","motifs":["integral"]},{"pack_id":"p1","rule_ids":["r1"]},)"
      R"({"motifs":["sum","integral"],"rule_ids":"r1"},{"pack_id":"p0","motifs":["other"],"rule_ids":["r2",5]},)"
      R"({"pack_id":"p3"},"pack"],)";
  // One shared motif or one shared rule is enough to keep a pack, and the result is sorted by
  // "pack_id" with an absent one first. In the second case "sum" keeps the unnamed pack, r2 keeps
  // p0 and r1 keeps p1, while p2 has only "integral" and falls out.
  const KernelCase pack_cases[] = {
      {packs + R"("action":"PACK_SELECT","motifs":["integral"])",
       R"([{"motifs":["sum","integral"],"rule_ids":"r1"},{"motifs":["integral"],"pack_id":"p2"}])", ""},
      // A pack whose motifs miss is kept by its rule_ids.
      {packs + R"("action":"PACK_SELECT","motifs":["sum"],"useful_rewrites":["r2","r1"])",
       R"([{"motifs":["sum","integral"],"rule_ids":"r1"},{"motifs":["other"],"pack_id":"p0","rule_ids":["r2",5]},)"
       R"({"pack_id":"p1","rule_ids":["r1"]}])",
       ""},
      {packs + R"("action":"PACK_SELECT")", "[]", ""},
  };
  for (const KernelCase& c : pack_cases) expect_equality(c);
}

// An unknown relation kind is an ordinary answer with "accepted":false, not a refusal of the
// request. EXACT_EQUALITY is not accepted here either, and a kind that is no text comes back as
// empty text.
TEST(LegacyEquality, RelationKindsAndSaturationStatus) {
  // Exhaustion is decided first: the "exhausted" flag, or a run that still changed with its
  // iterations at the limit. Next comes a positive blocked count without a positive trace count,
  // and whatever remains is SATURATED. With 3 of 5 iterations and 2 blocked, the limit is not
  // reached and the run counts as blocked. The diagnostics repeat the status except for SATURATED,
  // which has none.
  const KernelCase cases[] = {
      {R"("action":"RELATION_VALIDATE","relation_kind":"SAMPLED_AS")",
       R"({"accepted":true,"relation_kind":"SAMPLED_AS"})", ""},
      {R"("action":"RELATION_VALIDATE","relation_kind":"TRANSFORMED_TO")",
       R"({"accepted":true,"relation_kind":"TRANSFORMED_TO"})", ""},
      {R"("action":"RELATION_VALIDATE","relation_kind":"ALGORITHMICALLY_REALIZED_BY")",
       R"({"accepted":true,"relation_kind":"ALGORITHMICALLY_REALIZED_BY"})", ""},
      {R"("action":"RELATION_VALIDATE","relation_kind":"EXACT_EQUALITY")",
       R"({"accepted":false,"relation_kind":"EXACT_EQUALITY"})", ""},
      {R"("action":"RELATION_VALIDATE","relation_kind":"sampled_as")",
       R"({"accepted":false,"relation_kind":"sampled_as"})", ""},
      {R"("action":"RELATION_VALIDATE","relation_kind":5)", R"({"accepted":false,"relation_kind":""})", ""},

      {R"("action":"SATURATION_STATUS")", R"({"diagnostics":[],"status":"SATURATED"})", ""},
      // Two absent counters are equal.
      {R"("action":"SATURATION_STATUS","changed":true)",
       R"({"diagnostics":["SATURATION_BUDGET_EXHAUSTED"],"status":"SATURATION_BUDGET_EXHAUSTED"})", ""},
      {R"("action":"SATURATION_STATUS","changed":true,"iterations":3,"iteration_limit":5,"blocked_count":2)",
       R"({"diagnostics":["CONDITIONALLY_BLOCKED"],"status":"CONDITIONALLY_BLOCKED"})", ""},
      {R"("action":"SATURATION_STATUS","exhausted":true,"blocked_count":2)",
       R"({"diagnostics":["SATURATION_BUDGET_EXHAUSTED"],"status":"SATURATION_BUDGET_EXHAUSTED"})", ""},
      {R"("action":"SATURATION_STATUS","changed":true,"iterations":18446744073709551615,)"
       R"("iteration_limit":18446744073709551615)",
       R"({"diagnostics":["SATURATION_BUDGET_EXHAUSTED"],"status":"SATURATION_BUDGET_EXHAUSTED"})", ""},
      // A float counter counts 0, so 3.0 equals an absent limit; "true" is no flag.
      {R"("action":"SATURATION_STATUS","changed":true,"iterations":3.0)",
       R"({"diagnostics":["SATURATION_BUDGET_EXHAUSTED"],"status":"SATURATION_BUDGET_EXHAUSTED"})", ""},
      {R"("action":"SATURATION_STATUS","changed":"true","exhausted":1,"blocked_count":1)",
       R"({"diagnostics":["CONDITIONALLY_BLOCKED"],"status":"CONDITIONALLY_BLOCKED"})", ""},
      {R"("action":"SATURATION_STATUS","blocked_count":1,"trace_count":-1)",
       R"({"diagnostics":["CONDITIONALLY_BLOCKED"],"status":"CONDITIONALLY_BLOCKED"})", ""},
      {R"("action":"SATURATION_STATUS","blocked_count":1,"trace_count":0.5)",
       R"({"diagnostics":["CONDITIONALLY_BLOCKED"],"status":"CONDITIONALLY_BLOCKED"})", ""},
      {R"("action":"SATURATION_STATUS","blocked_count":1,"trace_count":1)",
       R"({"diagnostics":[],"status":"SATURATED"})", ""},
      {R"("action":"SATURATION_STATUS","blocked_count":-4)", R"({"diagnostics":[],"status":"SATURATED"})", ""},
  };
  for (const KernelCase& c : cases) expect_equality(c);
}

// Answers that could not be read back, or that repeat one stored value for
// every refused fact, are refused.
TEST(LegacyEquality, DeepAndRepetitiveFactAnswersAreRefused) {
  // The deepest fact a request can carry in "fact" (126 levels).
  const std::string deep_fact = repeat("[", 125) + R"({"key":"k"})" + repeat("]", 125);
  // The request can be read; it is the answer that grows too deep. The answer's object and its
  // "facts" list add two levels around the fact, 126 + 2 = 128, against the 126 that the next case
  // shows to fit.
  expect_equality({R"("action":"FACT_ASSERT","fact":)" + deep_fact, "", refused("LEGACY_EQUALITY_RESULT_TOO_DEEP")});
  // A fact 124 levels deep fits its answer's "facts" (126 levels).
  const std::string fitting = repeat("[", 123) + "{}" + repeat("]", 123);
  // The fact is 123 lists around an object, 124 levels, and being no object itself it reads as the
  // empty global statement. It is still stored whole, so the nesting has to survive the way into
  // the answer.
  expect_equality({R"("action":"FACT_MERGE","other_facts":[)" + fitting + "]", facts_answer(true, "", fitting), ""});
  // A conflict puts a refused value three levels down: 123 levels fit, 124
  // do not.
  const auto refused_value = [](std::size_t levels) {
    // The stored k reads as true, so this nested value is refused and becomes the conflict's
    // "right". It then lies inside the answer's object, the "conflicts" list and the conflict
    // itself: 123 + 3 = 126 levels fit, 124 + 3 = 127 do not.
    return R"("action":"FACT_ASSERT","facts":[{"key":"k"}],"fact":{"key":"k","value":)" + repeat("[", levels) +
           repeat("]", levels) + "}";
  };
  // The conflict gives "accepted":false with an empty error: a refused fact is a normal result, in
  // contrast to the refused request below.
  const KernelOutcome fitting_conflict = run_equality(refused_value(123));
  EXPECT_EQ(fitting_conflict.error, "");
  EXPECT_NE(fitting_conflict.response.find(R"("accepted":false)"), std::string::npos);
  expect_equality({refused_value(124), "", refused("LEGACY_EQUALITY_RESULT_TOO_DEEP")});

  // Each refusal copies the stored value, 20,001 units: 104 copies fit the
  // budget of 2,097,152 units, 105 do not.
  const auto refusals = [](std::size_t count) {
    // Every added fact reads as true and disagrees with the stored text, and each conflict copies
    // that text as its left side, so a short request asks for a long answer. The last fact is
    // written apart to avoid a trailing comma. The count must be at least 1, because count - 1 is
    // unsigned and would wrap at 0.
    return R"("action":"FACT_MERGE","facts":[{"key":"k","value":")" + std::string(20'000, 'a') +
           R"("}],"other_facts":[)" + repeat(R"({"key":"k"},)", count - 1) + R"({"key":"k"}])";
  };
  // 104 copies take 104 * 20,001 = 2,080,104 units, which leaves 17,048 of the budget; one more
  // copy brings the sum to 2,100,105, past the limit.
  const KernelOutcome fits = run_equality(refusals(104));
  EXPECT_EQ(fits.error, "");
  EXPECT_NE(fits.response.find(R"("accepted":false)"), std::string::npos);
  expect_equality(
      {refusals(105), "", budget_refusal("legacy equality")});
}

// ---------------------------------------------------------------------------
// Merging a list is asserting its facts one at a time.

// The fact state algorithm written as plainly as it reads, walking the stored
// facts for every check: the reference the indexed assertions must agree with.
struct ReferenceFacts {
  // Holds the facts as they were given, in order, not as they are read. The comparison test fills
  // it directly with a starting list, so it may hold duplicates and contradictions that no
  // assertion would have let in.
  json::Array facts;
  json::Array conflicts;

  // What the checks see of a fact once the defaults are filled in. These are copies, so a reading
  // stays usable while the list of facts grows during the implications.
  struct Reading {
    std::string subject;
    std::string key;
    json::Value value;
  };

  // The test also passes texts, numbers, null and lists here, and in them no member is found, so
  // they read as "global", "" and true. A member "value" that is present but null is kept as null;
  // only an absent one becomes true.
  static Reading read(const json::Value& fact) {
    const json::Value* subject = fact.get("subject");
    const json::Value* key = fact.get("key");
    const json::Value* value = fact.get("value");
    return {subject && subject->is_string() ? subject->as_string().str() : "global",
            key && key->is_string() ? key->as_string().str() : "", value ? *value : json::Value(true)};
  }

  // The rows are not symmetric: x_nonpositive and x_positive_real are excluded by other keys but
  // have no row themselves. With x_positive_real stored, "x <= 0" is refused, while in the
  // opposite order both are stored. Where a row has two keys, their order decides which one is
  // reported.
  static std::vector<std::string> excluded(const std::string& key) {
    if (key == "x > 0") return {"x <= 0", "x_nonpositive"};
    if (key == "x <= 0") return {"x > 0", "x_positive_real"};
    if (key == "x = 0") return {"x != 0"};
    if (key == "x != 0") return {"x = 0"};
    if (key == "n < 0") return {"n >= 0"};
    if (key == "n >= 0") return {"n < 0"};
    return {};
  }

  // Gives the keys one fact implies, in the order in which they are asserted. That order shows in
  // the answer, both in the list of facts and in the evidence, so changing it here would break the
  // agreement with the kernel.
  static std::vector<std::string> implied(const std::string& key) {
    if (key == "x > 0") return {"x_positive_real"};
    if (key == "z is real") return {"z_real"};
    if (key == "n is natural") return {"n_natural"};
    if (key == "complex_semantics") return {"complex_valued"};
    if (key == "complex semantics") return {"complex_semantics", "complex_valued"};
    const std::string prefix = "algebraic_structure:";
    // A chain names the structures from the weakest up and ends with the asserted one. Because the
    // weaker ones are stored first, the recursive assertion of a later one finds its own
    // implications present.
    std::vector<std::string> chain;
    if (key == prefix + "SEMIGROUP") chain = {"SEMIGROUP"};
    if (key == prefix + "MONOID") chain = {"SEMIGROUP", "MONOID"};
    if (key == prefix + "GROUP") chain = {"SEMIGROUP", "MONOID", "GROUP"};
    if (key == prefix + "SEMIRING") chain = {"SEMIGROUP", "MONOID", "SEMIRING"};
    if (key == prefix + "COMMUTATIVE_SEMIRING") chain = {"SEMIGROUP", "MONOID", "SEMIRING", "COMMUTATIVE_SEMIRING"};
    if (key == prefix + "RING") chain = {"SEMIGROUP", "MONOID", "GROUP", "SEMIRING", "RING"};
    if (key == prefix + "COMMUTATIVE_RING") {
      chain = {"SEMIGROUP", "MONOID", "GROUP", "SEMIRING", "RING", "COMMUTATIVE_RING"};
    }
    // FIELD brings in RING but neither commutative structure, just as COMMUTATIVE_RING above does
    // not bring in COMMUTATIVE_SEMIRING.
    if (key == prefix + "FIELD") chain = {"SEMIGROUP", "MONOID", "GROUP", "SEMIRING", "RING", "FIELD"};
    std::vector<std::string> keys;
    for (const std::string& name : chain) {
      // Leaves out the asserted structure itself, which the chain ends with. For SEMIGROUP nothing
      // remains, so that key implies no facts.
      if (prefix + name != key) keys.push_back(prefix + name);
    }
    return keys;
  }

  // Records a conflict and returns false in every case, so a check can note the disagreement and
  // report it in one expression. The key is a parameter of its own because a domain conflict is
  // filed under "numeric_domain" and not under the asserted key.
  bool refuse(const std::string& key, json::Value left, json::Value right, const std::string& subject) {
    json::Object conflict;
    conflict.insert_or_assign("key", json::Value(key));
    conflict.insert_or_assign("left", std::move(left));
    conflict.insert_or_assign("right", std::move(right));
    conflict.insert_or_assign("subject", json::Value(subject));
    conflicts.push_back(json::Value(std::move(conflict)));
    return false;
  }

  // Returns whether this fact holds, be it newly stored or already there. The order of the checks
  // matters: the same statement is looked for first, so repeating a stored fact succeeds even when
  // the list also holds something that contradicts it.
  bool assert_one(const json::Value& fact) {
    const Reading asserted = read(fact);
    const json::Value yes(true);
    // The first stored fact with this subject and key settles the matter, and the loop returns
    // there. Later duplicates with another value are not looked at.
    for (const json::Value& stored : facts) {
      const Reading s = read(stored);
      if (s.subject == asserted.subject && s.key == asserted.key) {
        // The conflict is recorded only when the values differ, since || skips the call for equal
        // ones. A repeated fact thus returns true and adds nothing.
        return s.value == asserted.value || refuse(asserted.key, s.value, asserted.value, asserted.subject);
      }
    }
    // Exclusions and domains concern true statements only. A fact with the value false, null, 1 or
    // "true" is stored without these checks.
    if (asserted.value == yes) {
      // The excluded keys form the outer loop, so their order in the row picks the conflict and
      // not the order of storage. With x_positive_real stored before "x > 0", asserting "x <= 0"
      // still reports "x > 0".
      for (const std::string& other : excluded(asserted.key)) {
        for (const json::Value& stored : facts) {
          const Reading s = read(stored);
          // A stored global statement reaches every subject, but the reach goes one way: a global
          // assertion is compared with global facts only, not with those about x or y.
          if ((s.subject == asserted.subject || s.subject == "global") && s.key == other && s.value == yes) {
            // Here the left side is the asserted fact's own true value and the right side a text
            // naming the stored key, unlike a value conflict, where left is the stored value.
            return refuse(asserted.key, yes, json::Value("contradicts:" + other), asserted.subject);
          }
        }
      }
      if (asserted.key.starts_with("numeric_domain:")) {
        for (const json::Value& stored : facts) {
          const Reading s = read(stored);
          // The subject must match exactly, with no fallback to "global" as in the exclusions. The
          // first true domain in storage order is the one reported.
          if (s.subject == asserted.subject && s.key.starts_with("numeric_domain:") && s.key != asserted.key &&
              s.value == yes) {
            return refuse("numeric_domain", json::Value(s.key), json::Value(asserted.key), asserted.subject);
          }
        }
      }
    }
    // The fact is appended before its implications, so it stands ahead of them in the answer and
    // is already visible when they are checked.
    facts.push_back(fact);
    if (asserted.value != yes) return true;
    for (const std::string& key : implied(asserted.key)) {
      json::Object next;
      next.insert_or_assign("evidence", json::Value("DERIVED_FROM:" + asserted.key));
      next.insert_or_assign("key", json::Value(key));
      next.insert_or_assign("subject", json::Value(asserted.subject));
      next.insert_or_assign("value", json::Value(true));
      // The result is dropped on purpose: a refused implication leaves its conflict in the list,
      // but the fact that implied it still counts as accepted. The recursion ends because a
      // structure implies only weaker ones and the other implied keys soon lead to rows without
      // entries.
      assert_one(json::Value(std::move(next)));
    }
    return true;
  }
};

// Random facts over the statements the tables name, with absent, non-text and
// non-true members and the odd fact that is no object.
class FactGenerator {
 public:
  // A fixed seed makes a failing sequence come back on the next run with the same standard
  // library.
  explicit FactGenerator(unsigned seed) : random_(seed) {}

  // Builds one fact as JSON text. Each member ends in a comma and may be missing, so the pieces
  // can be joined in any combination and the last comma is taken off at the end.
  std::string fact() {
    // About one fact in twelve is no object. The list of options is a temporary, and the chosen
    // element is copied into the returned string before that temporary ends.
    if (pick(12) == 0) return pick_from(std::vector<std::string>{R"("s")", "4", "null", "[]"});
    std::string members;
    // The empty text stands for an absent subject. Together with 7 and "global" it makes three of
    // the five choices read as global, so facts from differently written requests meet under one
    // subject.
    const std::vector<std::string> subjects = {"", R"("subject":"x",)", R"("subject":"y",)", R"("subject":"global",)",
                                               R"("subject":7,)"};
    // Derived keys such as x_positive_real and complex_valued are also asserted directly, so that
    // an implication can find its fact already present or stored with another value. The plain "k"
    // takes part in no table.
    const std::vector<std::string> keys = {"x > 0",
                                           "x <= 0",
                                           "x_positive_real",
                                           "x_nonpositive",
                                           "x = 0",
                                           "x != 0",
                                           "n < 0",
                                           "n >= 0",
                                           "complex semantics",
                                           "complex_semantics",
                                           "complex_valued",
                                           "z is real",
                                           "n is natural",
                                           "numeric_domain:REAL",
                                           "numeric_domain:INTEGER",
                                           "numeric_domain:COMPLEX",
                                           "algebraic_structure:RING",
                                           "algebraic_structure:FIELD",
                                           "algebraic_structure:GROUP",
                                           "algebraic_structure:COMMUTATIVE_SEMIRING",
                                           "algebraic_structure:COMMUTATIVE_RING",
                                           "k"};
    // Three of the nine choices are empty, so a third of the objects have no value and read as
    // true. 1 and 1.0 are both listed because they count as different values, and null and "true"
    // because neither is true.
    const std::vector<std::string> values = {"",
                                             "",
                                             "",
                                             R"("value":true,)",
                                             R"("value":false,)",
                                             R"("value":1,)",
                                             R"("value":1.0,)",
                                             R"("value":null,)",
                                             R"("value":"true",)"};
    members += pick_from(subjects);
    if (pick(10) > 0) members += R"("key":")" + pick_from(keys) + "\",";
    members += pick_from(values);
    if (pick(8) == 0) members += R"("note":[1],)";
    // Removes the last comma. When all members were left out there is none, and pop_back on an
    // empty string would be undefined; the result is then {}.
    if (!members.empty()) members.pop_back();
    return "{" + members + "}";
  }

  // The length runs from 0 to most inclusive, since pick excludes its bound; empty lists are
  // therefore tried as well.
  std::vector<std::string> facts(std::size_t most) {
    std::vector<std::string> list(pick(most + 1));
    for (std::string& element : list) element = fact();
    return list;
  }

 private:
  // Gives a number from 0 to bound - 1. The bound must be at least 1, because the unsigned
  // subtraction would wrap at 0.
  std::size_t pick(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_); }
  const std::string& pick_from(const std::vector<std::string>& options) { return options[pick(options.size())]; }

  // Every pick advances this state, so adding or moving a single pick changes all the facts that
  // come after it.
  std::mt19937 random_;
};

// A comma is written once the text has content, which works because no generated fact is an empty
// string. An empty list gives an empty text, and the caller's brackets then make [].
std::string join(std::span<const std::string> elements) {
  std::string text;
  for (const std::string& element : elements) text += (text.empty() ? "" : ",") + element;
  return text;
}

// The result of a fact action, as a value.
json::Value result_of(const KernelOutcome& outcome) {
  // This is EXPECT and not ASSERT because the fatal form returns without a value and cannot be
  // used in a function that returns one.
  EXPECT_EQ(outcome.error, "");
  const json::Value response = json::parse(outcome.response);
  const json::Value* result = response.get("result");
  // The pointer leads into the local response, so the result is copied out before that response is
  // destroyed.
  return result ? *result : json::Value();
}

// For each random sequence the same additions are made in three ways that must agree: as one
// merge, as single assertions that pass the state along, and by the plain walk of ReferenceFacts.
// The union is then compared with a merge of both lists.
TEST(LegacyEquality, MergingEqualsAssertingOneFactAtATime) {
  FactGenerator generator(41);
  for (int sequence = 0; sequence < 300; ++sequence) {
    // A stored list as a caller may send it (duplicates and contradictions
    // included), then the facts to add.
    const std::vector<std::string> stored = generator.facts(4);
    const std::vector<std::string> added = generator.facts(10);
    const std::string initial = R"("facts":[)" + join(stored) + "],";

    const json::Value merged =
        result_of(run_equality(initial + R"("action":"FACT_MERGE","other_facts":[)" + join(added) + "]"));

    // The starting state has the same "facts" and "conflicts" members as a fact answer, so each
    // answer can simply replace it in the loop.
    json::Value state = json::parse("{" + initial + R"("conflicts":[]})");
    bool all_accepted = true;
    for (const std::string& fact : added) {
      // Both lists go back as compact text, so the state must survive writing and reading without
      // change. If 1.0 came back as 1, a later comparison of values would turn out differently
      // from the merge.
      const json::Value answer = result_of(run_equality(R"("facts":)" + json::to_compact(*state.get("facts")) +
                                                        R"(,"conflicts":)" + json::to_compact(*state.get("conflicts")) +
                                                        R"(,"action":"FACT_ASSERT","fact":)" + fact));
      all_accepted = all_accepted && answer.get("accepted") && answer.get("accepted")->as_bool();
      state = answer;
    }
    const std::string label = initial + " + " + join(added);
    // Comparing the compact texts also checks the order of the facts and shows both lists on a
    // failure. The label gives the input, so the sequence can be repeated by hand.
    ASSERT_EQ(json::to_compact(*merged.get("facts")), json::to_compact(*state.get("facts"))) << label;
    ASSERT_EQ(json::to_compact(*merged.get("conflicts")), json::to_compact(*state.get("conflicts"))) << label;
    // The single answers alone are not enough: an assertion is accepted even when one of its
    // implications was refused. The merge counts that conflict too, so the final list must also be
    // empty.
    ASSERT_EQ(merged.get("accepted")->as_bool(), all_accepted && state.get("conflicts")->as_array().empty()) << label;

    // Both agree with the unindexed walk, and the union of the two lists is
    // the merge onto an empty state.
    ReferenceFacts reference;
    const json::Value stored_value = json::parse("[" + join(stored) + "]");
    // The stored list is taken over without asserting it, as the request's "facts" are. Running it
    // through assert_one would drop duplicates, refuse contradictions and add implications, and
    // the two results would no longer match.
    reference.facts = stored_value.as_array();
    for (const std::string& fact : added) reference.assert_one(json::parse(fact));
    ASSERT_EQ(json::to_compact(*merged.get("facts")), json::to_compact(json::Value(reference.facts))) << label;
    ASSERT_EQ(json::to_compact(*merged.get("conflicts")), json::to_compact(json::Value(reference.conflicts))) << label;

    // The union asserts its left list as well, while the merge above took the stored list as it
    // was. Its answer can therefore differ from "merged" and needs a comparison of its own.
    const json::Value unioned = result_of(run_equality(R"("action":"UNION_VALIDATE","left_facts":[)" + join(stored) +
                                                       R"(],"right_facts":[)" + join(added) + "]"));
    // The left list comes first, because the earlier of two contradicting facts is the one that
    // stays.
    std::vector<std::string> both = stored;
    both.insert(both.end(), added.begin(), added.end());
    const json::Value merged_from_empty =
        result_of(run_equality(R"("action":"FACT_MERGE","other_facts":[)" + join(both) + "]"));
    // This compares the whole results, "accepted" included, since both requests start from an
    // empty state and assert the same facts in the same order.
    ASSERT_EQ(unioned, merged_from_empty) << label;
  }
}

}  // namespace
