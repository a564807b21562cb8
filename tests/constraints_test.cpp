// Facts and structure support: QUERY_FACTS, SUPPORTS_STRUCTURE and
// STRUCTURE_CLOSURE through the C interface, and the statuses of asserting
// facts into an engine.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "constraints/facts.h"
#include "json/text.h"
#include "kernel_harness.h"

namespace quorlin::constraints {
namespace {

using testing::expect_kernel;
using testing::kernel_request;
using testing::KernelCase;
using testing::kUnsupportedOperation;
using testing::refused;
using testing::run_kernel;

// The expected answers, written as whole JSON texts, so a change of member name or spacing in the
// answer shows up here. In the case tables the second column holds the expected answer and the
// third the expected error; a refused row leaves the second empty, an answered row the third.
const std::string kTrue = R"({"status":"PROVEN_TRUE"})";
const std::string kFalse = R"({"status":"PROVEN_FALSE"})";
const std::string kUnresolved = R"({"status":"UNRESOLVED"})";

// ---------------------------------------------------------------------------
// QUERY_FACTS

TEST(QueryFacts, AnswersFromTheFactsOfTheSameRequest) {
  // The fragment ends in a comma because each request below goes on straight after it with its own
  // members.
  const char* kSign = R"("facts":[{"subject":"x","predicate":"sign","value":"positive","evidence":"a"}],)";
  const std::string known = std::string(kSign) + R"("subject":"x","predicate":"sign",)";
  // The same stored fact is asked about twice. The stored value proves itself and rules out a
  // different value for its key, so "negative" is PROVEN_FALSE although no fact mentions it.
  const std::string positive = known + R"("expected":"positive")";
  const std::string negative = known + R"("expected":"negative")";
  // Subject and predicate form the key together. Changing either one gives a key without facts,
  // and that must be UNRESOLVED, not PROVEN_FALSE: the absence of a fact is no evidence against
  // it.
  const std::string other_subject =
      std::string(kSign) + R"("subject":"y","predicate":"sign","expected":"positive")";
  const std::string other_predicate =
      std::string(kSign) + R"("subject":"x","predicate":"parity","expected":"positive")";
  const KernelCase cases[] = {
      {R"("facts":[],"subject":"x","predicate":"sign","expected":"positive")", kUnresolved, ""},
      {R"("facts":[],"subject":null,"predicate":null,"expected":null)", kUnresolved, ""},
      {positive.c_str(), kTrue, ""},
      {negative.c_str(), kFalse, ""},
      {other_subject.c_str(), kUnresolved, ""},
      {other_predicate.c_str(), kUnresolved, ""},
      // The array form of a fact.
      {R"("facts":[["x","sign","positive","a"]],"subject":"x","predicate":"sign","expected":"positive")",
       kTrue, ""},
      // Keys are compared byte for byte.
      {R"("facts":[["x","sign","positive","a"]],"subject":"X","predicate":"sign","expected":"positive")",
       kUnresolved, ""},
      // Members no step reads are ignored, inside facts and in the request.
      {R"("facts":[{"subject":"x","predicate":"p","value":1,"evidence":"e","weight":9}],)"
       R"("subject":"x","predicate":"p","expected":1,"extra":[])",
       kTrue, ""},
  };
  for (const KernelCase& c : cases) expect_kernel("A", "QUERY_FACTS", c);
}

// Two rows ask about the same contradiction from both sides, so an engine in which the first or
// the last assertion won would fail one of them. What makes a conflict is the value alone: facts
// that differ only in evidence agree.
TEST(QueryFacts, ConflictingAssertionsLeaveTheKeyUnresolved) {
  const KernelCase cases[] = {
      {R"("facts":[["x","sign","positive","a"],["x","sign","negative","b"]],)"
       R"("subject":"x","predicate":"sign","expected":"positive")",
       kUnresolved, ""},
      {R"("facts":[["x","sign","positive","a"],["x","sign","negative","b"]],)"
       R"("subject":"x","predicate":"sign","expected":"negative")",
       kUnresolved, ""},
      // Asserting the first value again does not settle the contradiction.
      {R"("facts":[["x","sign","positive","a"],["x","sign","negative","b"],["x","sign","positive","c"]],)"
       R"("subject":"x","predicate":"sign","expected":"positive")",
       kUnresolved, ""},
      // A conflict on one key leaves other keys of the subject alone.
      {R"("facts":[["x","sign","positive","a"],["x","sign","negative","b"],["x","parity","even","c"]],)"
       R"("subject":"x","predicate":"parity","expected":"even")",
       kTrue, ""},
      // The same value twice, evidence differing, is no conflict.
      {R"("facts":[["n","value",1,"a"],["n","value",1,"b"]],"subject":"n","predicate":"value","expected":1)",
       kTrue, ""},
  };
  for (const KernelCase& c : cases) expect_kernel("A", "QUERY_FACTS", c);
}

// The same equality is used twice in the engine: to compare a stored value with the expected one,
// and to decide whether a second assertion contradicts the first. The table covers the first use,
// the two requests after the loop the second.
TEST(QueryFacts, ValuesCompareByJsonValueEquality) {
  // Both value columns are raw JSON text that is spliced into the request without quotes. A string
  // therefore needs its own quotes in the row: "\"1\"" is the string, "1" the integer.
  struct Values {
    const char* stored;
    const char* expected;
    const std::string& result;
  };
  // The pair ending in 615 and 614 guards against integers being compared as doubles:
  // 18446744073709551615 is the largest unsigned 64-bit value, and as doubles both numbers round
  // to 18446744073709551616 and would look equal. In the same way {} and [] are both empty, yet
  // differ in kind.
  const Values table[] = {
      {"1", "1", kTrue},
      {"1", "1.0", kFalse},  // integer and double never equal
      {"1.0", "1", kFalse},
      {"0.0", "-0.0", kTrue},
      {"-1", "-1", kTrue},
      {"18446744073709551615", "18446744073709551615", kTrue},
      {"18446744073709551615", "18446744073709551614", kFalse},
      {R"({"a":1,"b":2})", R"({"b":2,"a":1})", kTrue},  // member order never matters
      {R"({"a":1,"b":2})", R"({"a":1})", kFalse},
      {R"({"a":1})", R"({"a":1.0})", kFalse},
      {"[1,2]", "[2,1]", kFalse},  // element order does
      {"[1,[2]]", "[1,[2]]", kTrue},
      {"null", "null", kTrue},
      {"null", "false", kFalse},
      {"\"1\"", "1", kFalse},
      {"\"a\\u00e9\"", "\"a\xC3\xA9\"", kTrue},  // escapes are read before comparing
      {"true", "true", kTrue},
      {"{}", "[]", kFalse},
  };
  for (const Values& v : table) {
    // The row {"1", "1.0"} becomes
    // "facts":[["s","p",1,"e"]],"subject":"s","predicate":"p","expected":1.0. The key always
    // matches, so a difference in value gives PROVEN_FALSE and UNRESOLVED cannot hide it.
    std::string members = std::string(R"("facts":[["s","p",)") + v.stored +
                          R"(,"e"]],"subject":"s","predicate":"p","expected":)" + v.expected;
    expect_kernel("A", "QUERY_FACTS", {members.c_str(), v.result, ""});
  }

  // Asserted first as 1 and then as 1.0, the key conflicts.
  expect_kernel(
      "A", "QUERY_FACTS",
      {R"("facts":[["n","v",1,"a"],["n","v",1.0,"b"]],"subject":"n","predicate":"v","expected":1)", kUnresolved, ""});
  // Two objects that differ only in member order are one value when asserted too, so the second
  // fact agrees with the first and the query can still be proven.
  expect_kernel("A", "QUERY_FACTS",
                {R"("facts":[["n","v",{"a":1,"b":2},"a"],["n","v",{"b":2,"a":1},"b"]],)"
                 R"("subject":"n","predicate":"v","expected":{"a":1,"b":2})",
                 kTrue, ""});
}

// Only the query is this lenient. Inside a fact, a subject or predicate that is no string refuses
// the request, as the refusal table below shows.
TEST(QueryFacts, ASubjectOrPredicateThatIsNoStringAsksAboutTheEmptyText) {
  // Each fact stands under an empty subject, predicate or both, because without such a fact a
  // query for the empty text would be UNRESOLVED, just like one that was never looked up. The
  // fourth row asks for a different value and gets PROVEN_FALSE, which also takes a fact that was
  // found.
  const KernelCase cases[] = {
      {R"("facts":[["","sign","positive","a"]],"subject":3,"predicate":"sign","expected":"positive")",
       kTrue, ""},
      {R"("facts":[["","sign","positive","a"]],"subject":null,"predicate":"sign","expected":"positive")",
       kTrue, ""},
      {R"("facts":[["x","","positive","a"]],"subject":"x","predicate":["sign"],"expected":"positive")",
       kTrue, ""},
      {R"("facts":[["","","positive","a"]],"subject":{},"predicate":false,"expected":"negative")",
       kFalse, ""},
      // The subject "sign" as a string is not the empty text.
      {R"("facts":[["","sign","positive","a"]],"subject":"sign","predicate":"sign","expected":"positive")",
       kUnresolved, ""},
  };
  for (const KernelCase& c : cases) expect_kernel("A", "QUERY_FACTS", c);
}

TEST(QueryFacts, RefusedRequestsStoreTheReadersText) {
  // The member's name is appended after refused() has built its text, so these rows hold only
  // while refused() adds nothing behind the text it is given.
  const std::string missing = refused("kernel request missing ");
  // Texts about a missing request member go through refused(), while errors met reading the facts
  // are stated bare. Several rows lack two things at once to fix the order of the checks:
  // {"subject":"x","value":1} has neither predicate nor evidence, and the predicate is the one
  // reported. In the last row the first fact alone would settle the key, yet the bad second one
  // still refuses the request.
  const KernelCase cases[] = {
      {"", "", missing + "facts"},
      // Members are looked for in order: facts, subject, predicate, expected.
      {R"("subject":"x","predicate":"p","expected":1)", "", missing + "facts"},
      {R"("facts":[])", "", missing + "subject"},
      {R"("facts":[],"predicate":"p","expected":1)", "", missing + "subject"},
      {R"("facts":[],"subject":"x","expected":1)", "", missing + "predicate"},
      {R"("facts":[],"subject":"x","predicate":"p")", "", missing + "expected"},
      // The facts are read before the other members are looked for.
      {R"("facts":[{}])", "", "invalid JSON: missing field `subject`"},
      {R"("facts":null,"subject":"x","predicate":"p","expected":1)", "",
       "invalid JSON: invalid type: null, expected a sequence"},
      {R"("facts":{},"subject":"x","predicate":"p","expected":1)", "",
       "invalid JSON: invalid type: map, expected a sequence"},
      {R"("facts":["x"],"subject":"x","predicate":"p","expected":1)", "",
       "invalid JSON: invalid type: string \"x\", expected struct Fact"},
      {R"("facts":[null],"subject":"x","predicate":"p","expected":1)", "",
       "invalid JSON: invalid type: null, expected struct Fact"},
      // Missing members, looked for in declaration order.
      {R"("facts":[{"subject":"x","predicate":"sign","value":"positive"}],"subject":"x","predicate":"sign","expected":1)",
       "", "invalid JSON: missing field `evidence`"},
      {R"("facts":[{"subject":"x","predicate":"sign","evidence":"a"}],"subject":"x","predicate":"sign","expected":1)",
       "", "invalid JSON: missing field `value`"},
      {R"("facts":[{"value":1,"evidence":"a"}],"subject":"x","predicate":"sign","expected":1)", "",
       "invalid JSON: missing field `subject`"},
      {R"("facts":[{"subject":"x","value":1}],"subject":"x","predicate":"sign","expected":1)", "",
       "invalid JSON: missing field `predicate`"},
      // Strings must be strings; a null value is a value, a null evidence is not.
      {R"("facts":[{"subject":1,"predicate":"p","value":1,"evidence":"a"}],"subject":"x","predicate":"p","expected":1)",
       "", "invalid JSON: invalid type: integer `1`, expected a string"},
      {R"("facts":[["x","p",null,null]],"subject":"x","predicate":"p","expected":null)", "",
       "invalid JSON: invalid type: null, expected a string"},
      {R"("facts":[["x",2.5,1,"a"]],"subject":"x","predicate":"p","expected":1)", "",
       "invalid JSON: invalid type: floating point `2.5`, expected a string"},
      // The array form holds all four members, no more.
      {R"("facts":[["x","p",1]],"subject":"x","predicate":"p","expected":1)", "",
       "invalid JSON: invalid length 3, expected struct Fact with 4 elements"},
      {R"("facts":[[]],"subject":"x","predicate":"p","expected":1)", "",
       "invalid JSON: invalid length 0, expected struct Fact with 4 elements"},
      {R"("facts":[["x","p",1,"a","b"]],"subject":"x","predicate":"p","expected":1)", "",
       "invalid JSON: invalid length 5, expected fewer elements in array"},
      // One bad fact fails the whole request, wherever it stands.
      {R"("facts":[["x","p",1,"a"],["x","p",1]],"subject":"x","predicate":"p","expected":1)", "",
       "invalid JSON: invalid length 3, expected struct Fact with 4 elements"},
  };
  for (const KernelCase& c : cases) expect_kernel("A", "QUERY_FACTS", c);
}

// A stored null must stay distinct from a key without facts. Asking for null is PROVEN_TRUE, and
// asking for 0 is PROVEN_FALSE, where a key that was never asserted would give UNRESOLVED.
TEST(QueryFacts, ANullValueIsStoredAndAsked) {
  expect_kernel("A", "QUERY_FACTS",
                {R"("facts":[{"subject":"x","predicate":"p","value":null,"evidence":"a"}],)"
                 R"("subject":"x","predicate":"p","expected":null)",
                 kTrue, ""});
  expect_kernel("A", "QUERY_FACTS",
                {R"("facts":[["x","p",null,"a"]],"subject":"x","predicate":"p","expected":0)", kFalse, ""});
}

// ---------------------------------------------------------------------------
// FactEngine

TEST(FactEngine, AssertAcceptsEqualValuesAndQueriesStayUnresolvedAfterAConflict) {
  // One engine serves the whole test and each step builds on the facts before it, so the order of
  // the assertions matters.
  FactEngine engine;
  // Subject and predicate are fixed here so that every fact built this way lands on the same key;
  // only value and evidence vary.
  auto fact = [](const char* value, const char* evidence) {
    return Fact{"x", "sign", json::Value(value), evidence};
  };
  EXPECT_EQ(engine.assert_fact(fact("positive", "a")), TruthStatus::ProvenTrue);
  EXPECT_EQ(engine.assert_fact(fact("positive", "b")), TruthStatus::ProvenTrue);
  // An assertion that contradicts the key's first value reports Unresolved to its caller. From
  // here on the key is contested for good.
  EXPECT_EQ(engine.assert_fact(fact("negative", "c")), TruthStatus::Unresolved);
  // Asserting the first value again is accepted, but the key stays contested.
  EXPECT_EQ(engine.assert_fact(fact("positive", "d")), TruthStatus::ProvenTrue);
  // The status of an assertion is not the state of its key: the assertion just above returned
  // ProvenTrue, and the query for that very value is still Unresolved. A caller has to query to
  // learn whether a key is settled.
  EXPECT_EQ(engine.query("x", "sign", json::Value("positive")), TruthStatus::Unresolved);
  EXPECT_EQ(engine.query("x", "sign", json::Value("negative")), TruthStatus::Unresolved);

  // Another key is untouched.
  EXPECT_EQ(engine.assert_fact(Fact{"x", "parity", json::Value("even"), "e"}), TruthStatus::ProvenTrue);
  // The contested key has the same subject, x. Both a proven and a disproven answer are asked for,
  // to show that the conflict is held per key and not per subject.
  EXPECT_EQ(engine.query("x", "parity", json::Value("even")), TruthStatus::ProvenTrue);
  EXPECT_EQ(engine.query("x", "parity", json::Value("odd")), TruthStatus::ProvenFalse);
}

TEST(TruthStatus, EachStatusIsAnAnswer) {
  const std::string fact = R"("facts":[["x","sign","positive","a"]],"subject":"x","predicate":"sign",)";
  // The last row asks for the same key as the two before it but brings no facts. Its UNRESOLVED
  // also shows that facts asserted by one request do not carry over to the next.
  const KernelCase cases[] = {
      {fact + R"("expected":"positive")", R"({"status":"PROVEN_TRUE"})", ""},
      {fact + R"("expected":"negative")", R"({"status":"PROVEN_FALSE"})", ""},
      {R"("facts":[],"subject":"x","predicate":"sign","expected":"positive")", R"({"status":"UNRESOLVED"})", ""},
  };
  for (const KernelCase& c : cases) expect_kernel("A", "QUERY_FACTS", c);
}

// ---------------------------------------------------------------------------
// SUPPORTS_STRUCTURE

const char* const kDomains[] = {"NATURAL", "INTEGER",         "RATIONAL",     "REAL",
                                "COMPLEX", "MODULAR_INTEGER", "FINITE_FIELD", "BOOLEAN",
                                "BITVECTOR", "UNKNOWN"};
// One spelling for each of the 16 structures; the second spelling, BIT_VECTOR_ALGEBRA, has its own
// test below. With the ten domains this makes 160 requests. VECTOR_SPACE and MATRIX_ALGEBRA are
// carried by no domain, so they are refused everywhere except for UNKNOWN. FINITE_FIELD is the
// name of both a domain and a structure.
const char* const kStructures[] = {
    "SEMIGROUP",       "MONOID",           "GROUP",           "COMMUTATIVE_GROUP",
    "SEMIRING",        "COMMUTATIVE_SEMIRING", "RING",        "COMMUTATIVE_RING",
    "INTEGRAL_DOMAIN", "FIELD",            "BOOLEAN_ALGEBRA", "VECTOR_SPACE",
    "MATRIX_ALGEBRA",  "MODULAR_RING",     "FINITE_FIELD",    "BITVECTOR_ALGEBRA"};

// Every cell of the table, each domain listing what it carries; every other
// structure is refused, except for UNKNOWN, which knows nothing either way.
TEST(SupportsStructure, AnswersTheWholeTable) {
  // The eight structures that every commutative ring carries, shared by the rows for the integers,
  // the fields and the modular integers.
  const std::vector<std::string> rings = {"SEMIGROUP", "MONOID", "GROUP", "COMMUTATIVE_GROUP",
                                          "SEMIRING", "COMMUTATIVE_SEMIRING", "RING", "COMMUTATIVE_RING"};
  // Takes the extra structures by value and appends the ring names to that copy, leaving the
  // shared list unchanged. The resulting order does not matter, since each row is turned into a
  // set before it is searched.
  auto with = [&rings](std::vector<std::string> more) {
    more.insert(more.end(), rings.begin(), rings.end());
    return more;
  };
  const std::vector<std::string> fields = with({"INTEGRAL_DOMAIN", "FIELD"});
  // Rows are matched to kDomains by position alone: carried[d] belongs to kDomains[d]. A domain
  // added to one list must be added at the same place in the other; with a row too few, the loop
  // would read past the end of this vector.
  const std::vector<std::vector<std::string>> carried = {
      {"SEMIGROUP", "MONOID", "SEMIRING", "COMMUTATIVE_SEMIRING"},  // NATURAL
      rings,                                                        // INTEGER: not INTEGRAL_DOMAIN
      fields,                                                       // RATIONAL
      fields,                                                       // REAL
      fields,                                                       // COMPLEX
      with({"MODULAR_RING"}),                                       // MODULAR_INTEGER
      with({"INTEGRAL_DOMAIN", "FIELD", "FINITE_FIELD"}),           // FINITE_FIELD
      {"BOOLEAN_ALGEBRA"},                                          // BOOLEAN
      {"BITVECTOR_ALGEBRA"},                                        // BITVECTOR
      {},                                                           // UNKNOWN
  };
  for (std::size_t d = 0; d < std::size(kDomains); ++d) {
    // Holds what the table says this domain carries. Every structure left out of it is expected to
    // be refused, so an answer that is too generous fails as surely as one that is too strict.
    std::set<std::string> yes(carried[d].begin(), carried[d].end());
    for (const char* structure : kStructures) {
      std::string members =
          std::string(R"("domain":")") + kDomains[d] + R"(","structure":")" + structure + "\"";
      // UNKNOWN is recognised by being the last entry of kDomains, not by name, so it has to stay
      // last. For d = 0, NATURAL, GROUP is not in the row and kFalse is expected; for d = 9 every
      // structure expects kUnresolved, although its row is empty too.
      const std::string& expected = d == std::size(kDomains) - 1 ? kUnresolved
                                    : yes.count(structure)      ? kTrue
                                                                : kFalse;
      expect_kernel("A", "SUPPORTS_STRUCTURE", {members.c_str(), expected, ""});
    }
  }
}

TEST(SupportsStructure, ReadsBothSpellingsAndIgnoresFacts) {
  // A name may also be written as a map with that name as its single key and null as its value.
  // The row with "facts":3 would be refused by QUERY_FACTS, which expects a sequence there; here
  // it is answered.
  const KernelCase cases[] = {
      {R"("domain":"INTEGER","structure":"COMMUTATIVE_RING")", kTrue, ""},
      {R"("domain":{"INTEGER":null},"structure":{"FIELD":null})", kFalse, ""},
      {R"("domain":"BIT_VECTOR","structure":"BIT_VECTOR_ALGEBRA")", kTrue, ""},
      {R"("domain":"UNKNOWN","structure":"SEMIGROUP")", kUnresolved, ""},
      // The table alone answers: facts, even unreadable ones, are not looked at.
      {R"("domain":"NATURAL","structure":"GROUP","facts":[["NATURAL","GROUP",true,"x"]])", kFalse, ""},
      {R"("domain":"NATURAL","structure":"MONOID","facts":3)", kTrue, ""},
  };
  for (const KernelCase& c : cases) expect_kernel("A", "SUPPORTS_STRUCTURE", c);
}

TEST(SupportsStructure, RefusedRequestsStoreTheReadersText) {
  // The error lists every accepted spelling in a fixed order, and the whole text is compared, so a
  // new domain, a new spelling or a changed order has to be repeated here. BIT_VECTOR is listed as
  // a name of its own beside BITVECTOR.
  const std::string domains =
      "one of `NATURAL`, `INTEGER`, `RATIONAL`, `REAL`, `COMPLEX`, `MODULAR_INTEGER`, `FINITE_FIELD`, "
      "`BOOLEAN`, `BITVECTOR`, `BIT_VECTOR`, `UNKNOWN`";
  // These are 17 names for 16 structures, because BITVECTOR_ALGEBRA is listed with its second
  // spelling as well.
  const std::string structures =
      "one of `SEMIGROUP`, `MONOID`, `GROUP`, `COMMUTATIVE_GROUP`, `SEMIRING`, `COMMUTATIVE_SEMIRING`, "
      "`RING`, `COMMUTATIVE_RING`, `INTEGRAL_DOMAIN`, `FIELD`, `BOOLEAN_ALGEBRA`, `VECTOR_SPACE`, "
      "`MATRIX_ALGEBRA`, `MODULAR_RING`, `FINITE_FIELD`, `BITVECTOR_ALGEBRA`, `BIT_VECTOR_ALGEBRA`";
  const std::string missing = refused("kernel request missing ");
  // Names are matched with their case, so "real" and "field" are unknown, and each member knows
  // only its own list: NATURAL is a domain but no structure. A map with no key and one with two
  // keys give the same error. In the last row the key FIELD is a good name, and the request fails
  // only because the value under it is not null.
  const KernelCase cases[] = {
      {"", "", missing + "domain"},
      {R"("structure":"FIELD")", "", missing + "domain"},
      {R"("domain":"REAL")", "", missing + "structure"},
      // The domain is read before the structure is looked for.
      {R"("domain":"real")", "", "invalid JSON: unknown variant `real`, expected " + domains},
      {R"("domain":"REAL","structure":"field")", "", "invalid JSON: unknown variant `field`, expected " + structures},
      {R"("domain":"REAL","structure":"NATURAL")", "",
       "invalid JSON: unknown variant `NATURAL`, expected " + structures},
      {R"("domain":null,"structure":"FIELD")", "", "invalid JSON: invalid type: null, expected string or map"},
      {R"("domain":1,"structure":"FIELD")", "", "invalid JSON: invalid type: integer `1`, expected string or map"},
      {R"("domain":["REAL"],"structure":"FIELD")", "",
       "invalid JSON: invalid type: sequence, expected string or map"},
      {R"("domain":{},"structure":"FIELD")", "", "invalid JSON: invalid value: map, expected map with a single key"},
      {R"("domain":{"REAL":null,"COMPLEX":null},"structure":"FIELD")", "",
       "invalid JSON: invalid value: map, expected map with a single key"},
      {R"("domain":"REAL","structure":{"FIELD":1})", "", "invalid JSON: invalid type: integer `1`, expected unit"},
  };
  for (const KernelCase& c : cases) expect_kernel("A", "SUPPORTS_STRUCTURE", c);
}

// ---------------------------------------------------------------------------
// STRUCTURE_CLOSURE

TEST(StructureClosure, AnswersTheSortedClosure) {
  // The closure is the given structures with everything they imply, each name once and in
  // alphabetical order. FIELD gives ten names, the same ones the table above lists for RATIONAL.
  // In the fourth row SEMIRING brings in MONOID and SEMIGROUP, while VECTOR_SPACE adds nothing but
  // itself: no group appears in the answer. BIT_VECTOR_ALGEBRA comes back under its other
  // spelling, BITVECTOR_ALGEBRA.
  const KernelCase cases[] = {
      {R"("structures":["FIELD"])",
       R"({"structures":["COMMUTATIVE_GROUP","COMMUTATIVE_RING","COMMUTATIVE_SEMIRING","FIELD","GROUP",)"
       R"("INTEGRAL_DOMAIN","MONOID","RING","SEMIGROUP","SEMIRING"]})",
       ""},
      {R"("structures":[])", R"({"structures":[]})", ""},
      {R"("structures":["MONOID","MONOID","SEMIGROUP"])", R"({"structures":["MONOID","SEMIGROUP"]})", ""},
      {R"("structures":["VECTOR_SPACE","BIT_VECTOR_ALGEBRA",{"SEMIRING":null}])",
       R"({"structures":["BITVECTOR_ALGEBRA","MONOID","SEMIGROUP","SEMIRING","VECTOR_SPACE"]})", ""},
      // Other members are not read.
      {R"("structures":["MODULAR_RING"],"domain":"nonsense")",
       R"({"structures":["COMMUTATIVE_GROUP","COMMUTATIVE_RING","COMMUTATIVE_SEMIRING","GROUP",)"
       R"("MODULAR_RING","MONOID","RING","SEMIGROUP","SEMIRING"]})",
       ""},
  };
  for (const KernelCase& c : cases) expect_kernel("A", "STRUCTURE_CLOSURE", c);
}

TEST(StructureClosure, RefusedRequestsStoreTheReadersText) {
  // An empty list is a valid request with an empty answer, but a missing member, a null or a
  // single name outside a list is refused. One bad element is enough: FIELD in front of the 7 is
  // readable and still yields no partial closure.
  const KernelCase cases[] = {
      {"", "", refused("kernel request missing structures")},
      {R"("structure":["FIELD"])", "", refused("kernel request missing structures")},
      {R"("structures":"FIELD")", "", "invalid JSON: invalid type: string \"FIELD\", expected a sequence"},
      {R"("structures":null)", "", "invalid JSON: invalid type: null, expected a sequence"},
      {R"("structures":{"FIELD":null})", "", "invalid JSON: invalid type: map, expected a sequence"},
      {R"("structures":["FIELD",7])", "", "invalid JSON: invalid type: integer `7`, expected string or map"},
  };
  for (const KernelCase& c : cases) expect_kernel("A", "STRUCTURE_CLOSURE", c);
}

TEST(StructureOperations, FoundOnlyUnderKernelA) {
  // This request also lacks a subject, which under kernel A would be the error reported. Getting
  // the unsupported operation instead shows that kernel and operation are matched before any
  // member is read.
  EXPECT_EQ(run_kernel(kernel_request("B", "QUERY_FACTS", R"("facts":[])").c_str()).error, kUnsupportedOperation);
  EXPECT_EQ(run_kernel(kernel_request("E", "SUPPORTS_STRUCTURE", "").c_str()).error, kUnsupportedOperation);
  // The kernel and the members are right here and only the case of the operation's name is wrong,
  // so operation names are matched with their case.
  EXPECT_EQ(run_kernel(kernel_request("A", "structure_closure", R"("structures":[])").c_str()).error, kUnsupportedOperation);
}

}  // namespace
}  // namespace quorlin::constraints
