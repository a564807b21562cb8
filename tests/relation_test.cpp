// Relation kinds, edges and graphs: the RELATION_GRAPH kernel operation through
// the C interface, and the kind's names and text form.
#include <gtest/gtest.h>

#include <string>

#include "json/text.h"
#include "kernel_harness.h"
#include "relation/relation.h"

namespace quorlin::relation {
namespace {

using testing::expect_kernel;
using testing::kernel_request;
using testing::KernelCase;
using testing::kUnsupportedOperation;
using testing::refused;
using testing::run_kernel;

// The written form of an edge a->b of the given kind with nothing else.
std::string plain_edge(const std::string& source, const std::string& target, const std::string& kind) {
  // The members are in ascending name order, as the kernel's results write them, so the text can
  // be compared directly. The arguments are inserted without escaping and must not hold quotes or
  // backslashes.
  return R"({"assumptions":[],"error_evidence":null,"kind":")" + kind +
         R"(","source_hash":")" + source + R"(","source_provenance":null,"target_hash":")" + target +
         R"(","transformation_provenance":null})";
}

// Order and repetition are part of a graph's content, so the result has to list the edges just as
// the request did.
TEST(RelationGraph, BuildsTheGraphOfTheEdgesInListOrder) {
  const std::string ab = plain_edge("a", "b", "EXACT_EQUALITY");
  const std::string ba = plain_edge("b", "a", "APPROXIMATION_OF");
  const std::string empty = R"({"edges":[],"schema_version":"1.0"})";
  // The sequence b-a, a-b, b-a tells the possible mistakes apart: sorting would bring the two
  // equal edges together, and removing duplicates would leave two edges instead of three.
  const std::string twice = R"({"edges":[)" + ba + "," + ab + "," + ba + R"(],"schema_version":"1.0"})";
  // A case holds the request's members, the expected result and the expected error, and whichever
  // of the last two does not apply is empty. The result strings are named locals so that the
  // pointers from c_str() stay valid through the loop.
  const KernelCase cases[] = {
      {R"("edges":[])", empty.c_str(), ""},
      // Never sorted, never deduplicated.
      {R"("edges":[{"source_hash":"b","target_hash":"a","kind":"APPROXIMATION_OF"},)"
       R"({"source_hash":"a","target_hash":"b","kind":"EXACT_EQUALITY"},)"
       R"({"source_hash":"b","target_hash":"a","kind":"APPROXIMATION_OF"}])",
       twice.c_str(), ""},
      // The request's own version is the dispatcher's business; the graph is always 1.0.
      {R"("schema_version":2,"edges":[],"unused":true)", empty.c_str(), ""},
  };
  for (const KernelCase& c : cases) expect_kernel("C", "RELATION_GRAPH", c);
}

TEST(RelationGraph, EdgeMembersComeBackAsRead) {
  // The inputs give their members in other orders than the results do, so these cases also show
  // that the output order does not depend on the input. Repeated assumptions are kept, as "x > 0"
  // is twice in the first case.
  const KernelCase cases[] = {
      // Every member given, the free ones as they were (object keys sorted).
      {R"("edges":[{"transformation_provenance":{"z":1,"a":[true]},"source_provenance":"src",)"
       R"("error_evidence":0.5,"assumptions":["x > 0","x > 0"],"kind":"SAMPLED_AS",)"
       R"("target_hash":"t","source_hash":"s"}])",
       R"({"edges":[{"assumptions":["x > 0","x > 0"],"error_evidence":0.5,"kind":"SAMPLED_AS",)"
       R"("source_hash":"s","source_provenance":"src","target_hash":"t",)"
       R"("transformation_provenance":{"a":[true],"z":1}}],"schema_version":"1.0"})",
       ""},
      // Free members keep strings, numbers, lists and objects; null is none.
      {R"("edges":[{"source_hash":"s","target_hash":"t","kind":"TRUNCATED_TO",)"
       R"("error_evidence":[1,"e"],"source_provenance":null,"transformation_provenance":7}])",
       R"({"edges":[{"assumptions":[],"error_evidence":[1,"e"],"kind":"TRUNCATED_TO",)"
       R"("source_hash":"s","source_provenance":null,"target_hash":"t",)"
       R"("transformation_provenance":7}],"schema_version":"1.0"})",
       ""},
      {R"("edges":[{"source_hash":"s","target_hash":"t","kind":"DISCRETIZATION_OF",)"
       R"("error_evidence":{"status":"UNRESOLVED"},"source_provenance":-2.5}])",
       R"({"edges":[{"assumptions":[],"error_evidence":{"status":"UNRESOLVED"},)"
       R"("kind":"DISCRETIZATION_OF","source_hash":"s","source_provenance":-2.5,"target_hash":"t",)"
       R"("transformation_provenance":null}],"schema_version":"1.0"})",
       ""},
      // Hashes are stored unchanged, whatever they hold; unknown members are dropped.
      {R"("edges":[{"source_hash":"","target_hash":"NOT A HASH","kind":"EXACT_UNDER_ASSUMPTIONS",)"
       R"("weight":3}])",
       R"({"edges":[{"assumptions":[],"error_evidence":null,"kind":"EXACT_UNDER_ASSUMPTIONS",)"
       R"("source_hash":"","source_provenance":null,"target_hash":"NOT A HASH",)"
       R"("transformation_provenance":null}],"schema_version":"1.0"})",
       ""},
      // The array form: all seven members in order, the optional ones as null.
      {R"("edges":[["a","b","ALGORITHMICALLY_REALIZED_BY",["h"],null,null,"p"]])",
       R"({"edges":[{"assumptions":["h"],"error_evidence":null,"kind":"ALGORITHMICALLY_REALIZED_BY",)"
       R"("source_hash":"a","source_provenance":null,"target_hash":"b",)"
       R"("transformation_provenance":"p"}],"schema_version":"1.0"})",
       ""},
      // A kind as a map with its one name and null.
      {R"("edges":[{"source_hash":"a","target_hash":"b","kind":{"SAMPLED_AS":null}}])",
       R"({"edges":[)" R"({"assumptions":[],"error_evidence":null,"kind":"SAMPLED_AS",)"
       R"("source_hash":"a","source_provenance":null,"target_hash":"b",)"
       R"("transformation_provenance":null}],"schema_version":"1.0"})",
       ""},
  };
  for (const KernelCase& c : cases) expect_kernel("C", "RELATION_GRAPH", c);
}

TEST(RelationGraph, EveryKindReadsFromItsJsonString) {
  // These are the accepted spellings, written out by hand so that a renamed kind fails here.
  // Adding a kind means extending this list and the one in the refusal test below.
  const char* kinds[] = {"EXACT_EQUALITY", "EXACT_UNDER_ASSUMPTIONS", "APPROXIMATION_OF",
                         "DISCRETIZATION_OF", "TRUNCATED_TO", "SAMPLED_AS",
                         "ALGORITHMICALLY_REALIZED_BY"};
  for (const char* kind : kinds) {
    // Only the three required members are sent, so the result also shows the defaults: an empty
    // list of assumptions and null for the rest.
    std::string members =
        std::string(R"("edges":[{"source_hash":"a","target_hash":"b","kind":")") + kind + "\"}]";
    std::string result = R"({"edges":[)" + plain_edge("a", "b", kind) + R"(],"schema_version":"1.0"})";
    // Both texts are kept in named strings because the case takes pointers into them, which must
    // hold until the call returns.
    expect_kernel("C", "RELATION_GRAPH", {members.c_str(), result.c_str(), ""});
  }
}

TEST(RelationGraph, RefusedRequestsStoreTheReadersText) {
  // The failure text lists the kinds in a fixed order, so this string must match it word for word,
  // backquotes and commas included.
  const char* kAllKinds =
      "one of `EXACT_EQUALITY`, `EXACT_UNDER_ASSUMPTIONS`, `APPROXIMATION_OF`, `DISCRETIZATION_OF`, "
      "`TRUNCATED_TO`, `SAMPLED_AS`, `ALGORITHMICALLY_REALIZED_BY`";
  // Starting from a std::string is what makes the concatenation possible, since two character
  // pointers cannot be added.
  const std::string lower_case =
      std::string("invalid JSON: unknown variant `exact_equality`, expected ") + kAllKinds;
  // Two layers refuse here. A request without "edges" gets the kernel's own refusal, while one
  // that has the member with a wrong value gets the JSON reader's text; null counts as present and
  // so belongs to the second group. In the array form ["a","b","EXACT_EQUALITY"] reports length 4,
  // not 3: the assumptions at index 3 take their default, and the element at index 4 is the first
  // one that is really missing.
  const KernelCase cases[] = {
      {"", "", refused("kernel request missing edges")},
      {R"("edge":[])", "", refused("kernel request missing edges")},
      {R"("edges":null)", "", "invalid JSON: invalid type: null, expected a sequence"},
      {R"("edges":{})", "", "invalid JSON: invalid type: map, expected a sequence"},
      {R"("edges":["a"])", "", "invalid JSON: invalid type: string \"a\", expected struct RelationEdge"},
      {R"("edges":[3])", "", "invalid JSON: invalid type: integer `3`, expected struct RelationEdge"},
      // Missing members, the first in declaration order named.
      {R"("edges":[{"source_hash":"a","target_hash":"b"}])", "", "invalid JSON: missing field `kind`"},
      {R"("edges":[{"kind":"SAMPLED_AS"}])", "", "invalid JSON: missing field `source_hash`"},
      {R"("edges":[{}])", "", "invalid JSON: missing field `source_hash`"},
      // Ill-typed members.
      {R"("edges":[{"source_hash":1,"target_hash":"b","kind":"SAMPLED_AS"}])", "",
       "invalid JSON: invalid type: integer `1`, expected a string"},
      {R"("edges":[{"source_hash":"a","target_hash":"b","kind":"SAMPLED_AS","assumptions":null}])", "",
       "invalid JSON: invalid type: null, expected a sequence"},
      {R"("edges":[{"source_hash":"a","target_hash":"b","kind":"SAMPLED_AS","assumptions":[1]}])", "",
       "invalid JSON: invalid type: integer `1`, expected a string"},
      // Kinds.
      {R"("edges":[{"source_hash":"a","target_hash":"b","kind":"exact_equality"}])", "",
       lower_case.c_str()},
      {R"("edges":[{"source_hash":"a","target_hash":"b","kind":{"SAMPLED_AS":null,"TRUNCATED_TO":null}}])",
       "", "invalid JSON: invalid value: map, expected map with a single key"},
      {R"("edges":[{"source_hash":"a","target_hash":"b","kind":{}}])", "",
       "invalid JSON: invalid value: map, expected map with a single key"},
      {R"("edges":[{"source_hash":"a","target_hash":"b","kind":{"SAMPLED_AS":1}}])", "",
       "invalid JSON: invalid type: integer `1`, expected unit"},
      {R"("edges":[{"source_hash":"a","target_hash":"b","kind":3}])", "",
       "invalid JSON: invalid type: integer `3`, expected string or map"},
      {R"("edges":[{"source_hash":"a","target_hash":"b","kind":null}])", "",
       "invalid JSON: invalid type: null, expected string or map"},
      // The array form: assumptions may be left off, nothing after it may.
      {R"("edges":[["a","b","EXACT_EQUALITY"]])", "",
       "invalid JSON: invalid length 4, expected struct RelationEdge with 7 elements"},
      {R"("edges":[["a","b"]])", "",
       "invalid JSON: invalid length 2, expected struct RelationEdge with 7 elements"},
      {R"("edges":[[]])", "", "invalid JSON: invalid length 0, expected struct RelationEdge with 7 elements"},
      {R"("edges":[["a","b","EXACT_EQUALITY",[],null,null,null,null]])", "",
       "invalid JSON: invalid length 8, expected fewer elements in array"},
      // One bad edge fails the whole request.
      {R"("edges":[{"source_hash":"a","target_hash":"b","kind":"SAMPLED_AS"},{"source_hash":"a"}])", "",
       "invalid JSON: missing field `target_hash`"},
  };
  for (const KernelCase& c : cases) expect_kernel("C", "RELATION_GRAPH", c);
}

// An operation is found by its kernel letter and its name together, and each of the first two
// requests gets one of them wrong.
TEST(RelationGraph, FoundOnlyUnderItsOwnLetterAndName) {
  // The request is otherwise valid, with an empty edge list, so only the letter can be the cause
  // of the error.
  EXPECT_EQ(run_kernel(kernel_request("B", "RELATION_GRAPH", R"("edges":[])").c_str()).error, kUnsupportedOperation);
  // The right letter with the name in lower case shows that names are matched with regard to case.
  EXPECT_EQ(run_kernel(kernel_request("C", "relation_graph", R"("edges":[])").c_str()).error, kUnsupportedOperation);
  // The version check runs before the operation reads anything.
  EXPECT_EQ(run_kernel(R"({"schema_version":"1.1","kernel":"C","operation":"RELATION_GRAPH"})").error,
            refused("KERNEL_SCHEMA_VERSION_UNSUPPORTED"));
}

// This reads one edge directly rather than through the kernel, because the position and the check
// for repeated members belong to reading straight from text.
TEST(RelationEdge, ReadStraightFromTextNamesTheRepeatedMember) {
  try {
    // The repeated name fills columns 20 to 32, and its closing quote gives the column expected
    // below. The edge also lacks "target_hash" and "kind", but the repetition is met first, while
    // missing members can be known only at the closing brace.
    json::read_from_text<RelationEdge>(R"({"source_hash":"a","source_hash":"b"})");
    // Reached only when the read does not throw. Without this line a reader that accepted the
    // repeated member would let the test pass, as the comparison sits in the handler.
    FAIL() << "a repeated member was accepted";
  } catch (const QuorlinError& error) {
    // The whole text is compared, so the member's name and the position are both fixed, not just
    // the fact that an error was thrown.
    EXPECT_EQ(error.display(), "invalid JSON: duplicate field `source_hash` at line 1 column 32");
  }
}

}  // namespace
}  // namespace quorlin::relation
