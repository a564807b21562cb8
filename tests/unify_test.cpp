// Typed unification and substitution: the TYPED_UNIFY and SUBSTITUTE kernel
// operations through the C interface, and the C++ entry points other modules
// call.
#include <gtest/gtest.h>

#include <string>

#include "canonical/canonical.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "unify/unify.h"

namespace quorlin::unify {
namespace {

using testing::expect_kernel;
using testing::OperationCase;
using testing::refused;

// Pattern variable texts used throughout.
#define PV(name) R"({"op":"PatternVariable","name":")" name R"("})"
// The argument must be a string literal, because the compiler joins it with the raw strings around
// it. Passing the number as text also keeps its spelling: CONST("2") and CONST("2.0") become
// different JSON, an integer and a double, and several cases rely on that difference.
#define CONST(n) R"({"op":"Constant","value":)" n "}"

// A pattern variable takes the candidate's sub-expression at its own position, and "symbols"
// reports what it took. The binding is the canonical form, not the input: the free variable x
// comes back as _v0 and its "line" member is gone. A second occurrence of the same variable
// compares with the first binding instead of replacing it.
TEST(TypedUnify, PatternVariablesBindCanonicalSubExpressions) {
  // Each row holds the operation, the request's members without the outer braces, the expected
  // answer and the expected failure text, one of the last two being empty. With a used twice,
  // Subtract(2, 3) binds a to 2, then meets 3 and fails, yet the answer still lists a as 2. In the
  // row with op F, "args" is visited first, so a holds 2 when "value" offers 1. A walk in the
  // order the request was written would have bound 1.
  const OperationCase cases[] = {
      // A bare pattern variable binds the whole candidate, in canonical form.
      {"TYPED_UNIFY", R"("pattern":)" PV("a") R"(,"candidate":{"op":"FreeVariable","name":"x","line":3})",
       R"({"status":"MATCH","substitution":{"capture_avoiding":true,"obligations":[],)"
       R"("symbols":{"a":{"name":"_v0","op":"FreeVariable"}}}})",
       ""},
      {"TYPED_UNIFY", R"("pattern":)" PV("a") R"(,"candidate":null)",
       R"({"status":"MATCH","substitution":{"capture_avoiding":true,"obligations":[],"symbols":{"a":null}}})", ""},
      // Used twice: equal operands match, the integral double 2.0 being the integer 2.
      {"TYPED_UNIFY",
       R"("pattern":{"op":"Subtract","args":[)" PV("a") "," PV("a") R"(]},)"
       R"("candidate":{"op":"Subtract","args":[)" CONST("2") "," CONST("2.0") "]}",
       R"({"status":"MATCH","substitution":{"capture_avoiding":true,"obligations":[],)"
       R"("symbols":{"a":{"op":"Constant","value":2}}}})",
       ""},
      // Different operands: NO_MATCH, still listing the first binding.
      {"TYPED_UNIFY",
       R"("pattern":{"op":"Subtract","args":[)" PV("a") "," PV("a") R"(]},)"
       R"("candidate":{"op":"Subtract","args":[)" CONST("2") "," CONST("3") "]}",
       R"({"status":"NO_MATCH","substitution":{"capture_avoiding":true,"obligations":[],)"
       R"("symbols":{"a":{"op":"Constant","value":2}}}})",
       ""},
      // Members bind in ascending key order: "args" before "value".
      {"TYPED_UNIFY",
       R"("pattern":{"op":"F","value":)" PV("a") R"(,"args":[)" PV("a") R"(]},)"
       R"("candidate":{"op":"F","value":1,"args":[2]})",
       R"({"status":"NO_MATCH","substitution":{"capture_avoiding":true,"obligations":[],"symbols":{"a":2}}})", ""},
      // A pattern variable without a string name never matches.
      {"TYPED_UNIFY", R"("pattern":{"op":"PatternVariable","name":1},"candidate":1)",
       R"({"status":"NO_MATCH","substitution":{"capture_avoiding":true,"obligations":[],"symbols":{}}})", ""},
  };
  for (const OperationCase& c : cases) expect_kernel("B", c);
}

// Free variables in a pattern are not placeholders; they match by position after renaming.
// Subtract(x, z) and Subtract(b, a) both become Subtract(_v0, _v1) and match, although b and a are
// not in alphabetical order. Subtract(x, x) becomes Subtract(_v0, _v0) while Subtract(a, b)
// becomes Subtract(_v0, _v1), so one pattern variable name cannot stand for two different
// candidate variables.
TEST(TypedUnify, VariablesPairUpByOrderOfFirstAppearance) {
  // No pattern in this table contains a pattern variable, so "symbols" stays empty even on success
  // and the two expected answers differ in their status alone.
  const char* match = R"({"status":"MATCH","substitution":{"capture_avoiding":true,"obligations":[],"symbols":{}}})";
  const char* no_match =
      R"({"status":"NO_MATCH","substitution":{"capture_avoiding":true,"obligations":[],"symbols":{}}})";
  // Objects and lists follow different rules. An object pattern is partial, so {"op":"Constant"}
  // matches a constant whose value it does not mention, whereas a list has to agree element for
  // element. The kind of a node has to be compared before its contents: an empty object pattern
  // names no member and an empty list has no element, so nothing else would tell {} from [].
  // Scalars keep their type too, so the number 1 does not match the text "1".
  const OperationCase cases[] = {
      {"TYPED_UNIFY",
       R"("pattern":{"op":"Negate","args":[{"op":"FreeVariable","name":"x"}]},)"
       R"("candidate":{"op":"Negate","args":[{"op":"FreeVariable","name":"y"}]})",
       match, ""},
      {"TYPED_UNIFY",
       R"("pattern":{"op":"Subtract","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"z"}]},)"
       R"("candidate":{"op":"Subtract","args":[{"op":"FreeVariable","name":"b"},{"op":"FreeVariable","name":"a"}]})",
       match, ""},
      {"TYPED_UNIFY",
       R"("pattern":{"op":"Subtract","args":[{"op":"FreeVariable","name":"x"},{"op":"FreeVariable","name":"x"}]},)"
       R"("candidate":{"op":"Subtract","args":[{"op":"FreeVariable","name":"a"},{"op":"FreeVariable","name":"b"}]})",
       no_match, ""},
      // A pattern object describes only what it names; a member the candidate
      // lacks refutes it.
      {"TYPED_UNIFY", R"("pattern":{"op":"Constant"},"candidate":)" CONST("2"), match, ""},
      {"TYPED_UNIFY", R"("pattern":{"op":"Constant","value":2,"unit":"m"},"candidate":)" CONST("2"), no_match, ""},
      // Lists must agree in length; a list never matches an object.
      {"TYPED_UNIFY", R"("pattern":[1,2],"candidate":[1,2,3])", no_match, ""},
      {"TYPED_UNIFY", R"("pattern":[],"candidate":{})", no_match, ""},
      {"TYPED_UNIFY", R"("pattern":{},"candidate":[])", no_match, ""},
      {"TYPED_UNIFY", R"("pattern":"x","candidate":"x")", match, ""},
      {"TYPED_UNIFY", R"("pattern":1,"candidate":"1")", no_match, ""},
  };
  for (const OperationCase& c : cases) expect_kernel("B", c);
}

// A pattern variable may carry conditions on what it binds, and they fail in two ways. A violated
// "required_op" or "required_rank" gives NO_MATCH, and since "symbols" is then empty, these are
// tested before the variable is bound. Unproven "required_named_dimensions" let the match stand
// but add an obligation and change the status to MATCH_WITH_OBLIGATIONS, which a caller must tell
// apart from a plain MATCH.
TEST(TypedUnify, ConstraintsRefuteOrOweEvidence) {
  const std::string bound_a = R"({"a":{"op":"FreeVariable","name":"_v0"}})";
  // A constraint whose value makes no sense is skipped, not refused: "required_op" 7 and ranks -1
  // and 2.5 all still match. Rank 2.0 is different, since it becomes the integer 2 before the test
  // and so rejects three indices. A candidate without "indices" fails a valid rank. In the last
  // row even an empty list of required dimensions is owed by the number 1, which has no
  // "named_dimensions" member; the obligation is recorded before the binding is compared, so it
  // appears twice although the second comparison fails.
  const OperationCase cases[] = {
      {"TYPED_UNIFY",
       R"("pattern":{"op":"PatternVariable","name":"a","required_op":"Constant"},"candidate":{"op":"FreeVariable","name":"x"})",
       R"({"status":"NO_MATCH","substitution":{"capture_avoiding":true,"obligations":[],"symbols":{}}})", ""},
      // A constraint of another type is ignored.
      {"TYPED_UNIFY",
       R"("pattern":{"op":"PatternVariable","name":"a","required_op":7},"candidate":{"op":"FreeVariable","name":"x"})",
       R"({"status":"MATCH","substitution":{"capture_avoiding":true,"obligations":[],"symbols":{"a":{"name":"_v0","op":"FreeVariable"}}}})",
       ""},
      // Rank: the candidate's "indices" must have exactly that many elements.
      {"TYPED_UNIFY",
       R"("pattern":{"op":"PatternVariable","name":"a","required_rank":2},"candidate":{"op":"FreeVariable","name":"x"})",
       R"({"status":"NO_MATCH","substitution":{"capture_avoiding":true,"obligations":[],"symbols":{}}})", ""},
      {"TYPED_UNIFY",
       R"("pattern":{"op":"PatternVariable","name":"a","required_rank":2},"candidate":{"op":"IndexedValue","name":"t","indices":[1,2,3]})",
       R"({"status":"NO_MATCH","substitution":{"capture_avoiding":true,"obligations":[],"symbols":{}}})", ""},
      {"TYPED_UNIFY",
       R"("pattern":{"op":"PatternVariable","name":"a","required_rank":2},"candidate":{"op":"IndexedValue","name":"t","indices":[1,2]})",
       R"({"status":"MATCH","substitution":{"capture_avoiding":true,"obligations":[],)"
       R"("symbols":{"a":{"indices":[1,2],"name":"_v0","op":"IndexedValue"}}}})",
       ""},
      // Matching runs on canonical forms, where the integral double 2.0 is the integer 2.
      {"TYPED_UNIFY",
       R"("pattern":{"op":"PatternVariable","name":"a","required_rank":2.0},"candidate":{"op":"IndexedValue","name":"t","indices":[1,2,3]})",
       R"({"status":"NO_MATCH","substitution":{"capture_avoiding":true,"obligations":[],"symbols":{}}})", ""},
      {"TYPED_UNIFY",
       R"("pattern":{"op":"PatternVariable","name":"a","required_rank":-1},"candidate":{"op":"FreeVariable","name":"x"})",
       R"({"status":"MATCH","substitution":{"capture_avoiding":true,"obligations":[],"symbols":{"a":{"name":"_v0","op":"FreeVariable"}}}})",
       ""},
      {"TYPED_UNIFY",
       R"("pattern":{"op":"PatternVariable","name":"a","required_rank":2.5},"candidate":{"op":"FreeVariable","name":"x"})",
       R"({"status":"MATCH","substitution":{"capture_avoiding":true,"obligations":[],"symbols":{"a":{"name":"_v0","op":"FreeVariable"}}}})",
       ""},
      // Missing or different named dimensions are owed, not refuted.
      {"TYPED_UNIFY",
       R"("pattern":{"op":"PatternVariable","name":"a","required_named_dimensions":["i"]},"candidate":{"op":"FreeVariable","name":"x"})",
       R"({"status":"MATCH_WITH_OBLIGATIONS","substitution":{"capture_avoiding":true,)"
       R"("obligations":["named_dimension_evidence_missing_or_mismatched"],"symbols":{"a":{"name":"_v0","op":"FreeVariable"}}}})",
       ""},
      {"TYPED_UNIFY",
       R"("pattern":{"op":"PatternVariable","name":"a","required_named_dimensions":["i","j"]},)"
       R"("candidate":{"op":"FreeVariable","name":"x","named_dimensions":["i","k"]})",
       R"({"status":"MATCH_WITH_OBLIGATIONS","substitution":{"capture_avoiding":true,)"
       R"("obligations":["named_dimension_evidence_missing_or_mismatched"],)"
       R"("symbols":{"a":{"name":"_v0","named_dimensions":["i","k"],"op":"FreeVariable"}}}})",
       ""},
      {"TYPED_UNIFY",
       R"("pattern":{"op":"PatternVariable","name":"a","required_named_dimensions":["i"]},)"
       R"("candidate":{"op":"FreeVariable","name":"x","named_dimensions":["i"]})",
       R"({"status":"MATCH","substitution":{"capture_avoiding":true,"obligations":[],)"
       R"("symbols":{"a":{"name":"_v0","named_dimensions":["i"],"op":"FreeVariable"}}}})",
       ""},
      // Tested at every occurrence: the obligation is owed twice, and stays
      // when the second binding then fails.
      {"TYPED_UNIFY",
       R"("pattern":{"op":"Subtract","args":[{"op":"PatternVariable","name":"a","required_named_dimensions":[]},)"
       R"({"op":"PatternVariable","name":"a","required_named_dimensions":[]}]},)"
       R"("candidate":{"op":"Subtract","args":[1,2]})",
       R"({"status":"NO_MATCH","substitution":{"capture_avoiding":true,"obligations":[)"
       R"("named_dimension_evidence_missing_or_mismatched","named_dimension_evidence_missing_or_mismatched"],)"
       R"("symbols":{"a":1}}})",
       ""},
  };
  for (const OperationCase& c : cases) expect_kernel("B", c);
}

// Substitution replaces nodes whose op is PatternVariable and whose name is in the mapping. A free
// variable named p and the bare text "p" stay as they are, and a pattern variable without a
// mapping is kept. There is a single pass: with p mapped to the variable q and q to 1.0, the list
// [p, q] becomes [q, 1.0]. Repeating the pass would give [1.0, 1.0], and canonicalizing the result
// would turn 1.0 into 1.
TEST(Substitute, ReplacesPatternVariablesOnly) {
  // An IndexedValue refers to its base by a plain name, so only a name can be put there. Mapping a
  // to the variable b renames the base to b, but a constant, which has no "name", or a value whose
  // "name" is the number 7 leaves the base as a without any failure. In the FiniteSum row the
  // inserted bound variable i ends up under the sum's own index i, and neither of them is renamed.
  const OperationCase cases[] = {
      {"SUBSTITUTE",
       R"("mapping":{"p":)" CONST("2") R"(},"expression":{"op":"Add","args":[)" PV("p") R"(,{"op":"FreeVariable","name":"p"}]})",
       R"({"args":[{"op":"Constant","value":2},{"name":"p","op":"FreeVariable"}],"op":"Add"})", ""},
      {"SUBSTITUTE", R"("mapping":{},"expression":)" PV("p"), R"({"name":"p","op":"PatternVariable"})", ""},
      // The mapped value is inserted as it is, not substituted again, and nothing is canonicalized.
      {"SUBSTITUTE", R"("mapping":{"p":)" PV("q") R"(,"q":1.0},"expression":[)" PV("p") "," PV("q") "]",
       R"([{"name":"q","op":"PatternVariable"},1.0])", ""},
      // The base of an indexed value takes the mapped variable's name; its indices are instantiated.
      {"SUBSTITUTE",
       R"("mapping":{"a":{"op":"FreeVariable","name":"b"},"i":{"op":"BoundVariable","name":"k"}},)"
       R"("expression":{"op":"IndexedValue","name":"a","indices":[)" PV("i") "]}",
       R"({"indices":[{"name":"k","op":"BoundVariable"}],"name":"b","op":"IndexedValue"})", ""},
      {"SUBSTITUTE", R"("mapping":{"a":)" CONST("2") R"(},"expression":{"op":"IndexedValue","name":"a","indices":[]})",
       R"({"indices":[],"name":"a","op":"IndexedValue"})", ""},
      {"SUBSTITUTE", R"("mapping":{"a":{"name":7}},"expression":{"op":"IndexedValue","name":"a"})",
       R"({"name":"a","op":"IndexedValue"})", ""},
      // Binders get no special treatment.
      {"SUBSTITUTE",
       R"("mapping":{"p":{"op":"BoundVariable","name":"i"}},)"
       R"("expression":{"op":"FiniteSum","bound_index":"i","body":)" PV("p") "}",
       R"({"body":{"name":"i","op":"BoundVariable"},"bound_index":"i","op":"FiniteSum"})", ""},
      {"SUBSTITUTE", R"("mapping":{"p":1},"expression":"p")", R"("p")", ""},
  };
  for (const OperationCase& c : cases) expect_kernel("B", c);
}

// When several members are wrong, the failure reported is the first one in reading order, so these
// rows fix that order: pattern before candidate, mapping before expression. Swapping two lookups
// in the kernel would change which text a caller sees for the same request.
TEST(UnifyOperations, RequestMembersAreCheckedInOrder) {
  // A member that is absent and one of the wrong type give different texts. A null mapping counts
  // as present and fails as a type error, and its text carries the "invalid JSON" prefix instead
  // of going through refused(). The row with an empty list and no expression shows that the type
  // error comes before the lookup of the expression.
  const OperationCase cases[] = {
      {"TYPED_UNIFY", "", "", refused("kernel request missing pattern")},
      {"TYPED_UNIFY", R"("candidate":1)", "", refused("kernel request missing pattern")},
      {"TYPED_UNIFY", R"("pattern":1)", "", refused("kernel request missing candidate")},
      {"SUBSTITUTE", "", "", refused("kernel request missing mapping")},
      {"SUBSTITUTE", R"("expression":1)", "", refused("kernel request missing mapping")},
      // The mapping is read before the expression is looked for.
      {"SUBSTITUTE", R"("mapping":[])", "", "invalid JSON: invalid type: sequence, expected a map"},
      {"SUBSTITUTE", R"("mapping":null,"expression":1)", "", "invalid JSON: invalid type: null, expected a map"},
      {"SUBSTITUTE", R"("mapping":{})", "", refused("kernel request missing expression")},
  };
  for (const OperationCase& c : cases) expect_kernel("B", c);
}

// The C++ entry points give the same record the kernel writes.
TEST(UnifyEntryPoints, RecordMatchesTheKernelAnswer) {
  // The operands are deliberately in opposite order: the pattern is Add(a, 1) and the candidate
  // Add(1, q). The match must still pair the two constants with each other and a with q. A strict
  // walk by position would offer 1 to a and q to the constant.
  json::Value pattern = json::parse(
      R"({"op":"Add","args":[{"op":"PatternVariable","name":"a","required_named_dimensions":["n"]},)" CONST("1") "]}");
  json::Value candidate = json::parse(R"({"op":"Add","args":[)" CONST("1") R"(,{"op":"FreeVariable","name":"q"}]})");
  // The values go in exactly as parsed. The caller does not have to canonicalize them first, as
  // the _v0 in the binding checked below shows.
  UnificationResult result = typed_unify(pattern, candidate);
  // The candidate's q has no "named_dimensions", so the required dimension n is owed and the
  // status is not a plain match.
  EXPECT_EQ(result.status, UnificationStatus::MatchWithObligations);
  // ASSERT is needed here, since the next check reads element 0. With EXPECT the test would go on
  // after a failure and index an empty list.
  ASSERT_EQ(result.substitution.obligations.size(), 1u);
  EXPECT_EQ(result.substitution.obligations[0], kNamedDimensionObligation);
  EXPECT_EQ(json::to_compact(result.substitution.symbols), R"({"a":{"name":"_v0","op":"FreeVariable"}})");
  EXPECT_TRUE(result.substitution.capture_avoiding);
  // The obligation is spelled out here, while the check above uses the constant. Together they tie
  // the constant to the text that kernel callers receive, so changing the constant's text fails
  // this test.
  EXPECT_EQ(json::to_compact(to_json(result)),
            R"({"status":"MATCH_WITH_OBLIGATIONS","substitution":{"capture_avoiding":true,)"
            R"("obligations":["named_dimension_evidence_missing_or_mismatched"],)"
            R"("symbols":{"a":{"name":"_v0","op":"FreeVariable"}}}})");

  // Instantiating the pattern with what matching bound gives back the
  // candidate's canonical form.
  json::Value instance = substitute(json::parse(R"({"op":"Add","args":[)" PV("a") "," CONST("1") "]}"),
                                    result.substitution.symbols);
  // The instance is Add(_v0, 1) and the candidate Add(1, q), which differ in both operand order
  // and variable name. Comparing the JSON directly would fail, so the comparison has to be the
  // semantic one.
  EXPECT_TRUE(canonical::semantic_equal(instance, candidate));
}

}  // namespace
}  // namespace quorlin::unify
