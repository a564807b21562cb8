// Provider packs: the PROVIDER_MATCH kernel operation through the C
// interface, from reading the pack to the statuses and obligations of its
// matches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/text.h"
#include "kernel_harness.h"

namespace quorlin::packs {
namespace {

using testing::expect_kernel;
using testing::KernelCase;
using testing::refused;
using testing::run_kernel;

// These fragments are macros rather than constants so that they join neighbouring raw literals at
// compile time, as in R"({"op":"Add","args":[)" X "," TWO "]}", which is one literal. A
// std::string here would break such rows.
#define X R"({"op":"FreeVariable","name":"x"})"
// A pattern variable with no required dimensions unifies without owing anything. Where it stands
// twice in one pattern, both places share the name a, so they must bind equal operands.
#define ANY R"({"op":"PatternVariable","name":"a"})"
// Matches anything, owing the named-dimension evidence the candidate lacks.
#define ANY_WITH_DIMENSIONS R"({"op":"PatternVariable","name":"a","required_named_dimensions":["i"]})"
// The text carries no JSON quotes. Each use supplies them from the raw literals on either side,
// which is why R"(")" stands before and after it in the expected matches.
#define DIMENSIONS_OWED "named_dimension_evidence_missing_or_mismatched"
// As a whole pattern this is the one that does not unify with x. Inside larger patterns it is an
// ordinary operand.
#define TWO R"({"op":"Constant","value":2})"

// A pack of the given contracts, and a request matching it against x.
std::string pack(const std::string& contracts) {
  // The contracts arrive as text already joined by commas and are pasted between the brackets, so
  // an empty string gives a pack with an empty provider list rather than a malformed one.
  return R"({"schema_version":"1.0","pack_id":"p","providers":[)" + contracts + "]}";
}
// The result is a run of request members without outer braces, because the harness builds the
// request around them. The closing X is glued to the literal before it, not added at run time.
std::string against_x(const std::string& contracts) { return R"("pack":)" + pack(contracts) + R"(,"expression":)" X; }

// The pattern is JSON text and goes in as it is, while id and relation are bare words that get
// their quotes here. Nothing is escaped, so neither may contain a quote or a backslash. The last
// argument holds further members without a leading comma.
std::string contract(const std::string& id, const std::string& pattern, const std::string& relation,
                     const std::string& more = "") {
  // The comma is written only when there are further members, since a trailing one would make the
  // contract invalid JSON and the row would then fail for the wrong reason.
  return R"({"provider_id":")" + id + R"(","pattern":)" + pattern + R"(,"relation":")" + relation + "\"" +
         (more.empty() ? "" : "," + more) + "}";
}

// Expected results are compared as compact text, so the members stand in byte order of their
// names: obligations, provider_id, relation, status. The obligations are pasted between brackets
// and need their own quotes and commas; an empty string means that nothing is owed.
std::string match(const std::string& obligations, const std::string& id, const std::string& relation,
                  const std::string& status) {
  return R"({"obligations":[)" + obligations + R"(],"provider_id":")" + id + R"(","relation":")" + relation +
         R"(","status":")" + status + "\"}";
}

// A row holds the request members, the expected result text and the expected error. In these
// tables exactly one of the last two is filled, so a row states either an answer or a refusal.
void expect_match(const KernelCase& c) { expect_kernel("D", "PROVIDER_MATCH", c); }

// The status is decided in two steps. Any obligation gives MATCH_WITH_OBLIGATIONS whatever the
// relation; with none, EXACT_EQUALITY and EXACT_UNDER_ASSUMPTIONS give EXACT_MATCH and the inexact
// relation tried here gives RELATIONAL_MATCH. Obligations are the contract's assumptions followed
// by what unification owes: assumptions b, a, b with a missing dimension make four entries in that
// order.
TEST(ProviderMatch, StatusFollowsObligationsThenExactness) {
  // The EXACT_UNDER_ASSUMPTIONS row lists no assumptions, which pins that the relation's kind
  // alone owes nothing: only entries in the list become obligations.
  const KernelCase cases[] = {
      {against_x(""), "[]", ""},
      // A pack none of whose patterns unify answers the empty list.
      {against_x(contract("p", TWO, "EXACT_EQUALITY")), "[]", ""},
      {against_x(contract("p", ANY, "APPROXIMATION_OF")), "[" + match("", "p", "APPROXIMATION_OF", "RELATIONAL_MATCH") + "]",
       ""},
      {against_x(contract("p", ANY, "EXACT_UNDER_ASSUMPTIONS", R"("assumptions":[])")),
       "[" + match("", "p", "EXACT_UNDER_ASSUMPTIONS", "EXACT_MATCH") + "]", ""},
      {against_x(contract("p", ANY, "EXACT_EQUALITY")), "[" + match("", "p", "EXACT_EQUALITY", "EXACT_MATCH") + "]", ""},
      // An exact relation does not lift a match that owes something.
      {against_x(contract("p", ANY, "EXACT_EQUALITY", R"("assumptions":["a"])")),
       "[" + match(R"("a")", "p", "EXACT_EQUALITY", "MATCH_WITH_OBLIGATIONS") + "]", ""},
      {against_x(contract("p", ANY_WITH_DIMENSIONS, "SAMPLED_AS")),
       "[" + match(R"(")" DIMENSIONS_OWED R"(")", "p", "SAMPLED_AS", "MATCH_WITH_OBLIGATIONS") + "]", ""},
      // Assumptions in their order, then the unifier's: nothing sorted, nothing merged.
      {against_x(contract("p", ANY_WITH_DIMENSIONS, "EXACT_EQUALITY", R"("assumptions":["b","a","b"])")),
       "[" + match(R"("b","a","b",")" DIMENSIONS_OWED R"(")", "p", "EXACT_EQUALITY", "MATCH_WITH_OBLIGATIONS") + "]",
       ""},
      {against_x(contract("p", ANY_WITH_DIMENSIONS, "TRUNCATED_TO", R"("assumptions":[")" DIMENSIONS_OWED R"("])")),
       "[" + match(R"(")" DIMENSIONS_OWED R"(",")" DIMENSIONS_OWED R"(")", "p", "TRUNCATED_TO",
                   "MATCH_WITH_OBLIGATIONS") +
           "]",
       ""},
  };
  for (const KernelCase& c : cases) expect_match(c);
}

// The answer is a filtered copy of the provider list, not a choice of the best contract. With
// first, second and third in the pack and only second failing to unify, the result is first, then
// third. Provider ids are labels here and are not used to merge or replace matches.
TEST(ProviderMatch, MatchesKeepPackOrderAndEveryMatchingContract) {
  // Because free variables are compared in canonical form, a FreeVariable pattern does not test
  // for a name: y matches x. In the commutative row the pattern 2 + a meets x + 2, so the
  // constants pair up and a takes x, although the written positions are crossed.
  const KernelCase cases[] = {
      // The second contract does not unify and is left out.
      {against_x(contract("first", ANY, "APPROXIMATION_OF") + "," + contract("second", TWO, "EXACT_EQUALITY") + "," +
                 contract("third", X, "EXACT_EQUALITY")),
       "[" + match("", "first", "APPROXIMATION_OF", "RELATIONAL_MATCH") + "," +
           match("", "third", "EXACT_EQUALITY", "EXACT_MATCH") + "]",
       ""},
      // One provider named twice answers twice.
      {against_x(contract("same", ANY, "SAMPLED_AS") + "," + contract("same", ANY, "EXACT_EQUALITY")),
       "[" + match("", "same", "SAMPLED_AS", "RELATIONAL_MATCH") + "," +
           match("", "same", "EXACT_EQUALITY", "EXACT_MATCH") + "]",
       ""},
      // Both sides are compared in canonical form: the variable's spelling
      // and the expression's source location do not matter.
      {R"("pack":)" + pack(contract("p", R"({"op":"FreeVariable","name":"y"})", "EXACT_EQUALITY")) +
           R"(,"expression":{"op":"FreeVariable","name":"x","line":4})",
       "[" + match("", "p", "EXACT_EQUALITY", "EXACT_MATCH") + "]", ""},
      // Operands of a commutative operation match in any written order.
      {R"("pack":)" + pack(contract("p", R"({"op":"Add","args":[)" TWO "," ANY "]}", "EXACT_EQUALITY")) +
           R"(,"expression":{"op":"Add","args":[)" X "," TWO "]}",
       "[" + match("", "p", "EXACT_EQUALITY", "EXACT_MATCH") + "]", ""},
      // A null pattern and a null expression are values like any other.
      {R"("pack":)" + pack(contract("p", "null", "EXACT_EQUALITY")) + R"(,"expression":null)",
       "[" + match("", "p", "EXACT_EQUALITY", "EXACT_MATCH") + "]", ""},
      {R"("pack":)" + pack(contract("p", "null", "EXACT_EQUALITY")) + R"(,"expression":)" X, "[]", ""},
      // Motifs, execution metadata, the pack's identity and unknown members
      // are carried or skipped, never consulted.
      {R"("pack":{"schema_version":"","pack_id":"","description":"ignored","providers":[)" +
           contract("p", ANY, "DISCRETIZATION_OF",
                    R"("motifs":["m"],"execution_metadata":{"library":"blas"},"notes":1)") +
           R"(]},"expression":)" X,
       "[" + match("", "p", "DISCRETIZATION_OF", "RELATIONAL_MATCH") + "]", ""},
      {against_x(contract("p", ANY, "ALGORITHMICALLY_REALIZED_BY", R"("motifs":[],"execution_metadata":null)")),
       "[" + match("", "p", "ALGORITHMICALLY_REALIZED_BY", "RELATIONAL_MATCH") + "]", ""},
      // A relation read from its one-member object form.
      {against_x(R"({"provider_id":"p","pattern":)" ANY R"(,"relation":{"EXACT_EQUALITY":null}})"),
       "[" + match("", "p", "EXACT_EQUALITY", "EXACT_MATCH") + "]", ""},
  };
  for (const KernelCase& c : cases) expect_match(c);
}

// In array form a member is known by position alone. A contract reads as provider id, pattern,
// relation, motifs, assumptions and execution metadata, so the "a" in fifth place is owed while
// the empty list in fourth place is not. Reordering the members of either record would change the
// meaning of such packs.
TEST(ProviderMatch, RecordsReadInTheirArrayForm) {
  // A contract needs its first three members, yet a contract of two is told that 6 elements were
  // expected: the text names the full count, not the required one. Too many elements give a
  // different text without any struct name.
  const KernelCase cases[] = {
      {R"("pack":["1.0","p",[]],"expression":1)", "[]", ""},
      // Trailing members with defaults may be left out.
      {R"("pack":["1.0","p",[["p",)" ANY R"(,"SAMPLED_AS"]]],"expression":)" X,
       "[" + match("", "p", "SAMPLED_AS", "RELATIONAL_MATCH") + "]", ""},
      {R"("pack":["1.0","p",[["p",)" ANY R"(,"EXACT_EQUALITY",[],["a"],null]]],"expression":)" X,
       "[" + match(R"("a")", "p", "EXACT_EQUALITY", "MATCH_WITH_OBLIGATIONS") + "]", ""},
      {R"("pack":["1.0","p"],"expression":1)", "",
       "invalid JSON: invalid length 2, expected struct ProviderPack with 3 elements"},
      {R"("pack":[],"expression":1)", "", "invalid JSON: invalid length 0, expected struct ProviderPack with 3 elements"},
      {R"("pack":["1.0","p",[],null],"expression":1)", "",
       "invalid JSON: invalid length 4, expected fewer elements in array"},
      {R"("pack":["1.0","p",[["p",)" ANY R"(]]],"expression":1)", "",
       "invalid JSON: invalid length 2, expected struct ProviderContract with 6 elements"},
      {R"("pack":["1.0","p",[["p",1,"SAMPLED_AS",[],[],null,7]]],"expression":1)", "",
       "invalid JSON: invalid length 7, expected fewer elements in array"},
  };
  for (const KernelCase& c : cases) expect_match(c);
}

// The pack is read completely before the expression is looked for. A pack without providers is
// therefore reported even when the expression is missing too, and only a readable pack gets as far
// as the missing expression.
TEST(ProviderMatch, RefusesPackBeforeExpression) {
  // An absent pack and a null pack are different failures: the first is a missing request member,
  // the second a value of the wrong type that reaches the pack's reader.
  const KernelCase cases[] = {
      {"", "", refused("kernel request missing pack")},
      {R"("expression":1)", "", refused("kernel request missing pack")},
      {R"("pack":null)", "", "invalid JSON: invalid type: null, expected struct ProviderPack"},
      {R"("pack":null,"expression":1)", "", "invalid JSON: invalid type: null, expected struct ProviderPack"},
      {R"("pack":{"schema_version":"1.0","pack_id":"p"})", "", "invalid JSON: missing field `providers`"},
      {R"("pack":)" + pack(""), "", refused("kernel request missing expression")},
  };
  for (const KernelCase& c : cases) expect_match(c);
}

// Error texts are compared whole, so they pin the order of reading as well as the wording. Given
// provider_id 5 and motifs {}, the error is about the map, because motifs sorts before
// provider_id. Given provider_id 5 alone, the wrong type is reported before the absent pattern and
// relation.
TEST(ProviderMatch, UnreadablePacksFailWithTheReadersText) {
  // The order of the names is part of the compared text, so adding or moving a relation kind
  // changes this string. Names must match entirely: EXACT is refused although two kinds begin with
  // it.
  const std::string expected_relations =
      "expected one of `EXACT_EQUALITY`, `EXACT_UNDER_ASSUMPTIONS`, `APPROXIMATION_OF`, `DISCRETIZATION_OF`, "
      "`TRUNCATED_TO`, `SAMPLED_AS`, `ALGORITHMICALLY_REALIZED_BY`";
  // The number 1 is a readable pattern, so contracts that use it fail only for the member the row
  // is about.
  const KernelCase cases[] = {
      {R"("pack":"p","expression":1)", "", R"(invalid JSON: invalid type: string "p", expected struct ProviderPack)"},
      {R"("pack":{"schema_version":1,"pack_id":"p","providers":[]},"expression":1)", "",
       "invalid JSON: invalid type: integer `1`, expected a string"},
      {R"("pack":{"schema_version":"1.0","pack_id":"p","providers":null},"expression":1)", "",
       "invalid JSON: invalid type: null, expected a sequence"},
      {R"("pack":{"schema_version":"1.0","pack_id":"p","providers":[1]},"expression":1)", "",
       "invalid JSON: invalid type: integer `1`, expected struct ProviderContract"},
      {against_x(R"({"provider_id":"p","pattern":1})"), "", "invalid JSON: missing field `relation`"},
      // A fault in one contract refuses the whole request, matches before it included.
      {against_x(contract("ok", ANY, "EXACT_EQUALITY") + R"(,{"provider_id":"p","pattern":1})"), "",
       "invalid JSON: missing field `relation`"},
      {against_x(R"({"provider_id":"p","relation":"EXACT_EQUALITY"})"), "", "invalid JSON: missing field `pattern`"},
      {against_x(contract("p", ANY, "EXACT_EQUALITY", R"("assumptions":null)")), "",
       "invalid JSON: invalid type: null, expected a sequence"},
      {against_x(contract("p", ANY, "EXACT_EQUALITY", R"("motifs":null)")), "",
       "invalid JSON: invalid type: null, expected a sequence"},
      {against_x(contract("p", ANY, "EXACT_EQUALITY", R"("motifs":["m",2])")), "",
       "invalid JSON: invalid type: integer `2`, expected a string"},
      {against_x(contract("p", ANY, "EXACT", "")), "", "invalid JSON: unknown variant `EXACT`, " + expected_relations},
      {against_x(R"({"provider_id":"p","pattern":1,"relation":{"EXACT_EQUALITY":1}})"), "",
       "invalid JSON: invalid type: integer `1`, expected unit"},
      // Members are read in ascending byte order of their names, the first
      // failure ending the read; a missing member is named only after every
      // present one read.
      {against_x(R"({"relation":"NOPE","assumptions":[1],"provider_id":"p","pattern":1})"), "",
       "invalid JSON: invalid type: integer `1`, expected a string"},
      {against_x(R"({"relation":"NOPE","provider_id":"p","pattern":1})"), "",
       "invalid JSON: unknown variant `NOPE`, " + expected_relations},
      {against_x(R"({"provider_id":5,"motifs":{}})"), "", "invalid JSON: invalid type: map, expected a sequence"},
      {against_x(R"({"provider_id":5})"), "", "invalid JSON: invalid type: integer `5`, expected a string"},
  };
  for (const KernelCase& c : cases) expect_match(c);
}

// Matching a pack answers, contract by contract, what typed unification of
// each pattern with the expression answers: a contract matches exactly when
// its unification is not NO_MATCH, and owes that unification's obligations.
TEST(ProviderMatch, AgreesWithTypedUnificationContractByContract) {
  // The position in this list becomes the contract's id, c0 to c11. The patterns cover plain and
  // dimension-requiring variables, renamed free and bound variables, a repeated variable,
  // constants and null.
  const std::vector<std::string> patterns = {
      ANY,
      ANY_WITH_DIMENSIONS,
      X,
      R"({"op":"FreeVariable","name":"z"})",
      R"({"op":"Add","args":[)" ANY R"(,{"op":"FreeVariable","name":"y"}]})",
      R"({"op":"Add","args":[{"op":"FreeVariable","name":"q"},)" ANY_WITH_DIMENSIONS "]}",
      R"({"op":"Add","args":[)" ANY "," ANY "]}",
      R"({"op":"Multiply","args":[)" ANY "," TWO "]}",
      R"({"op":"Sum","bound_index":"i","body":{"op":"BoundVariable","name":"i"}})",
      R"({"op":"Sum","bound_index":"k","body":)" ANY "}",
      TWO,
      "null",
  };
  // Several expressions are near misses, such as 2 beside 2.0, or two x operands of which one has
  // named dimensions. No outcome is written down for them, since the unifier's own answer is the
  // expectation.
  const std::vector<std::string> expressions = {
      X,
      R"({"op":"Add","args":[{"op":"FreeVariable","name":"y","line":2},{"op":"FreeVariable","name":"x"}]})",
      R"({"op":"Add","args":[)" TWO "," TWO "]}",
      R"({"op":"Add","args":[)" X R"(,{"op":"FreeVariable","name":"x","named_dimensions":["i"]}]})",
      R"({"op":"Multiply","args":[)" TWO R"(,{"op":"Constant","value":2.0}]})",
      R"({"op":"Sum","bound_index":"j","body":{"op":"BoundVariable","name":"j"}})",
      TWO,
      "null",
  };
  std::string contracts;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (i) contracts += ",";
    // The relation is an inexact one on purpose. A match without obligations is then always
    // RELATIONAL_MATCH, so the expected status below depends on the obligations alone.
    contracts += contract("c" + std::to_string(i), patterns[i], "APPROXIMATION_OF");
  }
  for (const std::string& expression : expressions) {
    std::string expected;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      // The expectation comes from the kernel's own unification operation, asked once per pattern.
      // That request calls the other side candidate where PROVIDER_MATCH calls it expression.
      const std::string unify_request =
          testing::kernel_request("B", "TYPED_UNIFY", R"("pattern":)" + patterns[i] + R"(,"candidate":)" + expression);
      // This value has to stay a named local: result and obligations below are references into it
      // and would dangle if it were a temporary.
      const json::Value unified = json::parse(run_kernel(unify_request.c_str()).response);
      const json::Value& result = *unified.get("result");
      // A pattern that does not unify leaves no entry at all, but the index still advances, so the
      // expected ids may skip numbers just as the kernel's answer does.
      if (result.get("status")->as_string() == "NO_MATCH") continue;
      const json::Value& obligations = *result.get("substitution")->get("obligations");
      // The obligations go in as the unifier gave them, so their order and any repeats must come
      // back unchanged from the match.
      json::Object expected_match{
          {"obligations", obligations},
          {"provider_id", "c" + std::to_string(i)},
          {"relation", "APPROXIMATION_OF"},
          {"status", obligations.as_array().empty() ? "RELATIONAL_MATCH" : "MATCH_WITH_OBLIGATIONS"},
      };
      // The comma depends on the text gathered so far, not on the index, because the first
      // patterns may have been skipped.
      expected += (expected.empty() ? "" : ",") + json::to_compact(expected_match);
    }
    expect_match({R"("pack":)" + pack(contracts) + R"(,"expression":)" + expression, "[" + expected + "]", ""});
  }
}

// Near the input limit: thousands of contracts, each binding a variable to
// half of a large expression and comparing it with the other half. Every
// contract answers; each pays for its own pattern, not for the expression.
TEST(ProviderMatch, LargePacksAgainstLargeExpressionsAnswerEveryContract) {
  // Every operand uses its own variable, x0 to x2999, so the 3000 products all differ and
  // comparing two halves has to go through the whole text.
  std::string half;
  for (int k = 0; k < 3000; ++k) {
    half += (k ? "," : "") + std::string(R"({"op":"Multiply","args":[{"op":"FreeVariable","name":"x)") +
            std::to_string(k) + R"("},)" TWO "]}";
  }
  const std::string big = R"({"op":"Multiply","args":[)" + half + "]}";
  // Add(a, a) binds a to one half of the expression and then has to find the other half equal to
  // it, which is the costly kind of contract.
  const std::string repeated = R"(["p",{"op":"Add","args":[)" ANY "," ANY R"(]},"SAMPLED_AS"])";
  // Here a binds the entire sum and there is nothing to compare.
  const std::string whole = R"(["w",)" ANY R"(,"SAMPLED_AS"])";
  constexpr int kContracts = 2000;
  std::string contracts;
  // Even positions get the repeated pattern and odd ones the whole one. With 2000 contracts the
  // first is p and the last, at 1999, is w, which the final checks rely on; an odd count would end
  // on p.
  for (int k = 0; k < kContracts; ++k) contracts += (k ? "," : "") + (k % 2 ? whole : repeated);
  // The array form keeps each contract short. The expression takes roughly 550 kB and the
  // contracts 170 kB.
  const std::string request = testing::kernel_request(
      "D", "PROVIDER_MATCH",
      R"("pack":["1.0","p",[)" + contracts + R"(]],"expression":{"op":"Add","args":[)" + big + "," + big + "]}");
  // This checks the test's own input: if the builders above shrink, the test stops here instead of
  // passing on a small request.
  ASSERT_GT(request.size(), 600'000u);
  const testing::KernelOutcome outcome = run_kernel(request.c_str());
  ASSERT_EQ(outcome.error, "");
  // The parsed response must outlive matches, which refers into it.
  const json::Value response = json::parse(outcome.response);
  const json::Value& matches = *response.get("result");
  // The size is asserted rather than expected because front and back below need a non-empty array.
  ASSERT_EQ(matches.as_array().size(), static_cast<std::size_t>(kContracts));
  EXPECT_EQ(json::to_compact(matches.as_array().front()), match("", "p", "SAMPLED_AS", "RELATIONAL_MATCH"));
  EXPECT_EQ(json::to_compact(matches.as_array().back()), match("", "w", "SAMPLED_AS", "RELATIONAL_MATCH"));
}

}  // namespace
}  // namespace quorlin::packs
