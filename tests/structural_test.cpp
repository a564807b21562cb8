// Quotient normalization and structural isomorphism: the QUOTIENT_NORMALIZE
// and STRUCTURAL_ISOMORPHISM kernel operations through the C interface, the
// records' readers and writers, and the laws on generated IR (a renamed and
// reordered copy is isomorphic; normalizing twice changes nothing, for names
// that do not begin with "#", which normalization marks once more).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/record.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "record_harness.h"
#include "structural/isomorphism.h"
#include "structural/quotient.h"
#include "structural/witness.h"

namespace quorlin::structural {
namespace {

using testing::expect_kernel;
using testing::KernelCase;
using testing::refused;

// ---------------------------------------------------------------------------
// Texts of IR nodes and results, written with keys in ascending order so the
// same text serves as request and as expected output.

std::string var(std::string_view name) {
  return R"({"name":")" + std::string(name) + R"(","op":"FreeVariable"})";
}

std::string bound(std::string_view name) {
  return R"({"name":")" + std::string(name) + R"(","op":"BoundVariable"})";
}

std::string constant(std::string_view value) { return R"({"op":"Constant","value":)" + std::string(value) + "}"; }

std::string apply(std::string_view op, const std::vector<std::string>& args) {
  std::string text = R"({"args":[)";
  for (std::size_t i = 0; i < args.size(); ++i) text += (i ? "," : "") + args[i];
  return text + R"(],"op":")" + std::string(op) + R"("})";
}

std::string sum(std::string_view index, const std::string& body) {
  return R"({"body":)" + body + R"(,"bound_index":")" + std::string(index) + R"(","op":"FiniteSum"})";
}

// The written witness: the comparison-aid defaults with the given members
// replaced by their texts.
std::string witness(const std::vector<std::pair<std::string_view, std::string>>& replaced = {}) {
  std::vector<std::pair<std::string_view, std::string>> members = {
      {"association_changes", "[]"},
      {"binder_mapping", "{}"},
      {"blocked_reasons", "[]"},
      {"evidence_level", R"("COMPARISON_AID")"},
      {"ignored_representation_metadata", "[]"},
      {"index_mapping", "{}"},
      {"mapping", "{}"},
      {"node_mapping", "{}"},
      {"operand_permutations", "[]"},
      {"proof_authority", "false"},
      {"provenance", R"(["quorlin-core:typed-structural-isomorphism-v1"])"},
      {"required_assumptions", "[]"},
      {"required_facts", "[]"},
  };
  for (const auto& [name, text] : replaced) {
    auto member = std::find_if(members.begin(), members.end(), [&name = name](const auto& m) { return m.first == name; });
    EXPECT_NE(member, members.end()) << name;
    if (member != members.end()) member->second = text;
  }
  std::string out = "{";
  for (std::size_t i = 0; i < members.size(); ++i) {
    out += (i ? ",\"" : "\"") + std::string(members[i].first) + "\":" + members[i].second;
  }
  return out + "}";
}

std::string normalized(const std::string& representative, std::string_view status, const std::string& witness_text) {
  return R"({"representative":)" + representative + R"(,"status":")" + std::string(status) +
         R"(","witness":)" + witness_text + "}";
}

std::string isomorphism(std::string_view status, const std::string& left, const std::string& right,
                        const std::string& witness_text) {
  const bool proceeds = status == "STRUCTURALLY_IDENTICAL" || status == "STRUCTURALLY_ISOMORPHIC" ||
                        status == "STRUCTURALLY_ISOMORPHIC_UNDER_FACTS";
  return std::string(R"({"comparison_may_proceed":)") + (proceeds ? "true" : "false") +
         R"(,"establishes_mathematical_equality":false,"left_representative":)" + left +
         R"(,"right_representative":)" + right + R"(,"status":")" + std::string(status) +
         R"(","witness":)" + witness_text + "}";
}

std::string expression(const std::string& text) { return R"("expression":)" + text; }

// ---------------------------------------------------------------------------
// QUOTIENT_NORMALIZE

TEST(StructuralStatusWords, ReadBackAsTheirValues) {
  testing::expect_enum_words<NormalizationStatus>(
      {{NormalizationStatus::StructurallyIdentical, "STRUCTURALLY_IDENTICAL"},
       {NormalizationStatus::QuotientNormalized, "QUOTIENT_NORMALIZED"}});
  testing::expect_enum_words<IsomorphismStatus>({
      {IsomorphismStatus::StructurallyIdentical, "STRUCTURALLY_IDENTICAL"},
      {IsomorphismStatus::StructurallyIsomorphicUnderFacts, "STRUCTURALLY_ISOMORPHIC_UNDER_FACTS"},
      {IsomorphismStatus::StructurallyIsomorphic, "STRUCTURALLY_ISOMORPHIC"},
      {IsomorphismStatus::NotStructurallyIsomorphic, "NOT_STRUCTURALLY_ISOMORPHIC"},
      {IsomorphismStatus::IsomorphismUnresolved, "ISOMORPHISM_UNRESOLVED"},
  });
}

TEST(QuotientNormalize, PlainValuesComeBackIdentical) {
  const std::string plain = apply("Add", {var("x"), constant("1")});
  const KernelCase cases[] = {
      {expression(plain), normalized(plain, "STRUCTURALLY_IDENTICAL", witness()), ""},
      // Facts about operations the value does not use change nothing.
      {R"("facts":{"commutative_operators":["Multiply"],"associative_operators":["Multiply"]},)" + expression(plain),
       normalized(plain, "STRUCTURALLY_IDENTICAL", witness()), ""},
      {expression("null"), normalized("null", "STRUCTURALLY_IDENTICAL", witness()), ""},
      {expression(R"("text")"), normalized(R"("text")", "STRUCTURALLY_IDENTICAL", witness()), ""},
  };
  for (const KernelCase& c : cases) expect_kernel("B", "QUOTIENT_NORMALIZE", c);
}

TEST(QuotientNormalize, IntegralNumbersBecomeIntegers) {
  const KernelCase cases[] = {
      {expression(constant("2.0")), normalized(constant("2"), "QUOTIENT_NORMALIZED", witness()), ""},
      {expression(constant("2.5")), normalized(constant("2.5"), "STRUCTURALLY_IDENTICAL", witness()), ""},
      // -0.0 is 0; 1e300 is beyond 2^63 and stays; 2^53 + 1 takes the value of
      // its nearest double; 2^63 saturates; a u64 beyond 2^63 stays as it is.
      {expression("[-0.0,1e300,9007199254740993,9223372036854775808.0,18446744073709551615,-9223372036854775808]"),
       normalized("[0,1e+300,9007199254740992,9223372036854775807,18446744073709551615,-9223372036854775808]",
                  "QUOTIENT_NORMALIZED", witness()),
       ""},
      {expression("[18446744073709551615,-9223372036854775808,1.5]"),
       normalized("[18446744073709551615,-9223372036854775808,1.5]", "STRUCTURALLY_IDENTICAL", witness()), ""},
  };
  for (const KernelCase& c : cases) expect_kernel("B", "QUOTIENT_NORMALIZE", c);
}

TEST(QuotientNormalize, BoundNamesBecomePositional) {
  const std::string nested = sum("i", sum("j", apply("Add", {bound("i"), bound("j")})));
  const std::string siblings = apply("Add", {sum("i", bound("i")), sum("i", bound("i"))});
  const KernelCase cases[] = {
      // Binder and occurrence both take #b0.
      {expression(sum("i", bound("i"))),
       normalized(sum("#b0", bound("#b0")), "QUOTIENT_NORMALIZED",
                  witness({{"binder_mapping", R"({"i":"#b0"})"}, {"index_mapping", R"({"i":"#b0"})"}})),
       ""},
      // The outer binder is numbered first.
      {expression(nested),
       normalized(sum("#b0", sum("#b1", apply("Add", {bound("#b0"), bound("#b1")}))), "QUOTIENT_NORMALIZED",
                  witness({{"binder_mapping", R"({"i":"#b0","j":"#b1"})"},
                           {"index_mapping", R"({"i":"#b0","j":"#b1"})"}})),
       ""},
      // Siblings in array order; both bind i, and the mappings keep the later number.
      {expression(siblings),
       normalized(apply("Add", {sum("#b0", bound("#b0")), sum("#b1", bound("#b1"))}), "QUOTIENT_NORMALIZED",
                  witness({{"binder_mapping", R"({"i":"#b1"})"}, {"index_mapping", R"({"i":"#b1"})"}})),
       ""},
      // Object members in ascending key order: "first" before "second".
      {expression(R"({"op":"Pair","second":)" + sum("j", bound("j")) + R"(,"first":)" + sum("k", bound("k")) + "}"),
       normalized(R"({"first":)" + sum("#b0", bound("#b0")) + R"(,"op":"Pair","second":)" +
                      sum("#b1", bound("#b1")) + "}",
                  "QUOTIENT_NORMALIZED",
                  witness({{"binder_mapping", R"({"j":"#b1","k":"#b0"})"},
                           {"index_mapping", R"({"j":"#b1","k":"#b0"})"}})),
       ""},
      // A bound name rules the binder's body only: its index domain is read
      // where the binder stands, so the n there is not the binder's.
      {expression(R"({"op":"FiniteSum","bound_index":"n","index_domain":{"upper":)" + bound("n") +
                  R"(},"body":)" + bound("n") + "}"),
       normalized(R"({"body":)" + bound("#b0") + R"(,"bound_index":"#b0","index_domain":{"upper":)" + bound("n") +
                      R"(},"op":"FiniteSum"})",
                  "QUOTIENT_NORMALIZED",
                  witness({{"binder_mapping", R"({"n":"#b0"})"}, {"index_mapping", R"({"n":"#b0"})"}})),
       ""},
  };
  for (const KernelCase& c : cases) expect_kernel("B", "QUOTIENT_NORMALIZE", c);
}

TEST(QuotientNormalize, BinderMembers) {
  const KernelCase cases[] = {
      // "variable" binds on a Lambda without "bound_index".
      {expression(R"({"op":"Lambda","variable":"x","body":)" + bound("x") + "}"),
       normalized(R"({"body":)" + bound("#b0") + R"(,"op":"Lambda","variable":"#b0"})", "QUOTIENT_NORMALIZED",
                  witness({{"binder_mapping", R"({"x":"#b0"})"}, {"index_mapping", R"({"x":"#b0"})"}})),
       ""},
      // With both, only "bound_index" binds; "variable" is an ordinary member.
      {expression(R"({"op":"Integral","bound_index":"t","variable":"t","integrand":)" + bound("t") + "}"),
       normalized(R"({"bound_index":"#b0","integrand":)" + bound("#b0") + R"(,"op":"Integral","variable":"t"})",
                  "QUOTIENT_NORMALIZED",
                  witness({{"binder_mapping", R"({"t":"#b0"})"}, {"index_mapping", R"({"t":"#b0"})"}})),
       ""},
      // "variable" binds only on Lambda, Derivative and Integral.
      {expression(R"({"op":"Limit","variable":"x","body":)" + bound("x") + "}"),
       normalized(R"({"body":)" + bound("x") + R"(,"op":"Limit","variable":"x"})", "STRUCTURALLY_IDENTICAL",
                  witness()),
       ""},
      // A binder whose name is no string declares nothing and takes no
      // number: the next binder is still #b0.
      {expression(apply("Add", {R"({"body":)" + bound("i") + R"(,"bound_index":3,"op":"FiniteSum"})",
                                sum("i", bound("i"))})),
       normalized(apply("Add", {R"({"body":)" + bound("i") + R"(,"bound_index":"","op":"FiniteSum"})",
                                sum("#b0", bound("#b0"))}),
                  "QUOTIENT_NORMALIZED",
                  witness({{"binder_mapping", R"({"i":"#b0"})"}, {"index_mapping", R"({"i":"#b0"})"}})),
       ""},
  };
  for (const KernelCase& c : cases) expect_kernel("B", "QUOTIENT_NORMALIZE", c);
}

// Every member naming a variable binds it below its node, renamed or not; a
// binder's bounds are read where it stands; and a caller's name cannot pass
// for a positional one.
TEST(QuotientNormalize, BindersScopeAsMathematicsDoes) {
  const std::string integral_over_k = R"({"body":)" + bound("k") + R"(,"bound_variable":"k","op":"DefiniteIntegral"})";
  // The innermost sum's upper bound j is read outside it: the middle sum's
  // j in one, the outer sum's in the other.
  auto innermost = [](const std::string& upper) {
    return R"({"body":)" + constant("1") + R"(,"bound_index":"j","index_domain":{"upper_exclusive":)" + bound(upper) +
           R"(},"op":"FiniteSum"})";
  };
  auto innermost_normalized = [](const std::string& upper) {
    return R"({"body":)" + constant("1") + R"(,"bound_index":"#b2","index_domain":{"upper_exclusive":)" +
           bound(upper) + R"(},"op":"FiniteSum"})";
  };
  const KernelCase cases[] = {
      // A parsed integral's "bound_variable" is not renamed, but k below it
      // is its own, not the sum's.
      {expression(sum("k", integral_over_k)),
       normalized(sum("#b0", integral_over_k), "QUOTIENT_NORMALIZED", witness({{"binder_mapping", R"({"k":"#b0"})"}})),
       ""},
      // A Limit's "variable" shields its body; its target is outside.
      {expression(sum("k", R"({"body":)" + bound("k") + R"(,"op":"Limit","target":)" + bound("k") +
                               R"(,"variable":"k"})")),
       normalized(sum("#b0", R"({"body":)" + bound("k") + R"(,"op":"Limit","target":)" + bound("#b0") +
                                 R"(,"variable":"k"})"),
                  "QUOTIENT_NORMALIZED",
                  witness({{"binder_mapping", R"({"k":"#b0"})"}, {"index_mapping", R"({"k":"#b0"})"}})),
       ""},
      {expression(sum("i", sum("j", innermost("j")))),
       normalized(sum("#b0", sum("#b1", innermost_normalized("#b1"))), "QUOTIENT_NORMALIZED",
                  witness({{"binder_mapping", R"({"i":"#b0","j":"#b2"})"}, {"index_mapping", R"({"j":"#b1"})"}})),
       ""},
      {expression(sum("j", sum("i", innermost("j")))),
       normalized(sum("#b0", sum("#b1", innermost_normalized("#b0"))), "QUOTIENT_NORMALIZED",
                  witness({{"binder_mapping", R"({"i":"#b1","j":"#b2"})"}, {"index_mapping", R"({"j":"#b0"})"}})),
       ""},
      // A fold starts from its initializer before its index has a value: k
      // there is the sum's.
      {expression(sum("k", R"({"body":)" + bound("k") + R"(,"bound_index":"k","initializer":)" + bound("k") +
                               R"(,"op":"Fold"})")),
       normalized(sum("#b0", R"({"body":)" + bound("#b1") + R"(,"bound_index":"#b1","initializer":)" + bound("#b0") +
                                 R"(,"op":"Fold"})"),
                  "QUOTIENT_NORMALIZED",
                  witness({{"binder_mapping", R"({"k":"#b1"})"}, {"index_mapping", R"({"k":"#b0"})"}})),
       ""},
      // Names bound by no renamed binder that begin with "#" take one more.
      {expression("[" + bound("#b0") + "," + bound("##b0") + "," + bound("x#") + "]"),
       normalized("[" + bound("##b0") + "," + bound("###b0") + "," + bound("x#") + "]", "QUOTIENT_NORMALIZED",
                  witness()),
       ""},
      {expression(sum("k", R"({"body":)" + bound("#b0") + R"(,"bound_variable":"#b0","op":"DefiniteIntegral"})")),
       normalized(sum("#b0", R"({"body":)" + bound("##b0") + R"(,"bound_variable":"#b0","op":"DefiniteIntegral"})"),
                  "QUOTIENT_NORMALIZED", witness({{"binder_mapping", R"({"k":"#b0"})"}})),
       ""},
  };
  for (const KernelCase& c : cases) expect_kernel("B", "QUOTIENT_NORMALIZE", c);
}

TEST(QuotientNormalize, RepresentationMembersAreDroppedExceptOnBoundOccurrences) {
  const KernelCase cases[] = {
      {expression(R"({"op":"Add","source_span":{"line":3},"node_id":7,"args":[{"op":"Constant","value":1,)"
                  R"("literal_text":"1.","numeral_representation":"decimal","line":4}]})"),
       normalized(apply("Add", {R"({"line":4,"op":"Constant","value":1})"}), "QUOTIENT_NORMALIZED",
                  witness({{"ignored_representation_metadata",
                            R"(["literal_text","node_id","numeral_representation","source_span"])"}})),
       ""},
      // A bound occurrence is copied whole; the binder's own span is dropped.
      {expression(R"({"op":"FiniteSum","bound_index":"i","source_span":1,"body":{"op":"BoundVariable",)"
                  R"("name":"i","source_span":{"line":2}}})"),
       normalized(R"({"body":{"name":"#b0","op":"BoundVariable","source_span":{"line":2}},)"
                  R"("bound_index":"#b0","op":"FiniteSum"})",
                  "QUOTIENT_NORMALIZED",
                  witness({{"binder_mapping", R"({"i":"#b0"})"},
                           {"ignored_representation_metadata", R"(["source_span"])"},
                           {"index_mapping", R"({"i":"#b0"})"}})),
       ""},
      // A BoundVariable no binder declares is an ordinary object.
      {expression(R"({"op":"BoundVariable","name":"k","source_span":{"line":2}})"),
       normalized(bound("k"), "QUOTIENT_NORMALIZED",
                  witness({{"ignored_representation_metadata", R"(["source_span"])"}})),
       ""},
  };
  for (const KernelCase& c : cases) expect_kernel("B", "QUOTIENT_NORMALIZE", c);
}

TEST(QuotientNormalize, AssociativeOperandsAreFlattened) {
  const std::string associative = R"("facts":{"associative_operators":["Add"]},)";
  const std::string a = var("a"), b = var("b"), c = var("c"), d = var("d");
  const KernelCase cases[] = {
      {associative + expression(apply("Add", {a, apply("Add", {b, c})})),
       normalized(apply("Add", {a, b, c}), "QUOTIENT_NORMALIZED",
                  witness({{"association_changes", R"([""])"}, {"required_facts", R"(["associative:Add"])"}})),
       ""},
      // One operand spliced: same length, so nothing is recorded.
      {associative + expression(apply("Add", {a, apply("Add", {b})})),
       normalized(apply("Add", {a, b}), "QUOTIENT_NORMALIZED", witness()), ""},
      // Inner nodes first, each at its own path; an empty application shrinks the list.
      {associative + expression(apply("Negate", {apply("Add", {apply("Add", {a, apply("Add", {b, c})}),
                                                               apply("Add", {}), d})})),
       normalized(apply("Negate", {apply("Add", {a, b, c, d})}), "QUOTIENT_NORMALIZED",
                  witness({{"association_changes", R"(["/args/0/args/0","/args/0"])"},
                           {"required_facts", R"(["associative:Add"])"}})),
       ""},
      // Only the same operation is spliced.
      {associative + expression(apply("Add", {a, apply("Multiply", {b, c})})),
       normalized(apply("Add", {a, apply("Multiply", {b, c})}), "STRUCTURALLY_IDENTICAL", witness()), ""},
  };
  for (const KernelCase& k : cases) expect_kernel("B", "QUOTIENT_NORMALIZE", k);
}

TEST(QuotientNormalize, CommutativeOperandsAreOrdered) {
  const std::string x = var("x"), y = var("y");
  const KernelCase cases[] = {
      {R"("facts":{"commutative_operators":["Multiply"]},)" + expression(apply("Multiply", {y, x})),
       normalized(apply("Multiply", {x, y}), "QUOTIENT_NORMALIZED",
                  witness({{"operand_permutations", R"([{"normalized_order":[1,0],"original_order":[0,1],"path":""}])"},
                           {"required_facts", R"(["commutative:Multiply"])"}})),
       ""},
      {R"("facts":{"commutative_operators":["Multiply"]},)" + expression(apply("Multiply", {x, y})),
       normalized(apply("Multiply", {x, y}), "STRUCTURALLY_IDENTICAL", witness()), ""},
      // Equal operands keep their order; the path names the node.
      {R"("facts":{"commutative_operators":["Multiply"]},)" +
           expression(apply("Negate", {apply("Multiply", {constant("2"), constant("1"), constant("2.0")})})),
       normalized(apply("Negate", {apply("Multiply", {constant("1"), constant("2"), constant("2")})}),
                  "QUOTIENT_NORMALIZED",
                  witness({{"operand_permutations",
                            R"([{"normalized_order":[1,0,2],"original_order":[0,1,2],"path":"/args/0"}])"},
                           {"required_facts", R"(["commutative:Multiply"])"}})),
       ""},
      // Flattened first, then ordered: the permutation counts the flat list.
      {R"("facts":{"commutative_operators":["Add"],"associative_operators":["Add"]},)" +
           expression(apply("Add", {y, apply("Add", {x, var("z")})})),
       normalized(apply("Add", {x, y, var("z")}), "QUOTIENT_NORMALIZED",
                  witness({{"association_changes", R"([""])"},
                           {"operand_permutations",
                            R"([{"normalized_order":[1,0,2],"original_order":[0,1,2],"path":""}])"},
                           {"required_facts", R"(["associative:Add","commutative:Add"])"}})),
       ""},
  };
  for (const KernelCase& c : cases) expect_kernel("B", "QUOTIENT_NORMALIZE", c);
}

TEST(QuotientNormalize, FactsAreReadBeforeTheExpression) {
  const std::string plain = apply("Multiply", {var("y"), var("x")});
  const std::string ordered = normalized(
      apply("Multiply", {var("x"), var("y")}), "QUOTIENT_NORMALIZED",
      witness({{"operand_permutations", R"([{"normalized_order":[1,0],"original_order":[0,1],"path":""}])"},
               {"required_facts", R"(["commutative:Multiply"])"}}));
  const KernelCase cases[] = {
      // No expression: the unreadable facts are what is reported.
      {R"("facts":null)", "", "invalid JSON: invalid type: null, expected struct StructuralFacts"},
      {R"("facts":"Add")", "", "invalid JSON: invalid type: string \"Add\", expected struct StructuralFacts"},
      {R"("facts":{"commutative_operators":null})", "", "invalid JSON: invalid type: null, expected a sequence"},
      {R"("facts":{"associative_operators":"Add"})", "",
       "invalid JSON: invalid type: string \"Add\", expected a sequence"},
      {R"("facts":{"commutative_operators":["Add",1]})", "", "invalid JSON: invalid type: integer `1`, expected a string"},
      {R"("facts":{"symbol_types":[]})", "", "invalid JSON: invalid type: sequence, expected a map"},
      {R"("facts":{"explicit_symbol_mapping":{"x":2.0}})", "",
       "invalid JSON: invalid type: floating point `2.0`, expected a string"},
      {R"("facts":[[],[],{},{},null])", "", "invalid JSON: invalid length 5, expected fewer elements in array"},
      {R"("facts":[null])", "", "invalid JSON: invalid type: null, expected a sequence"},
      {R"("facts":{})", "", refused("kernel request missing expression")},
      {"", "", refused("kernel request missing expression")},
      // {} and unknown members are as good as no facts; arrays are read by position.
      {R"("facts":{"unknown":1},)" + expression(plain),
       normalized(plain, "STRUCTURALLY_IDENTICAL", witness()), ""},
      {R"("facts":[["Multiply","Multiply"]],)" + expression(plain), ordered, ""},
      {R"("facts":[[],["Add"],{"x":1},{"x":"y"}],)" + expression(plain),
       normalized(plain, "STRUCTURALLY_IDENTICAL", witness()), ""},
      // A member repeated in the text keeps its last value.
      {expression("null") + R"(,"facts":{"commutative_operators":["Multiply"]},"expression":)" + plain, ordered, ""},
  };
  for (const KernelCase& c : cases) expect_kernel("B", "QUOTIENT_NORMALIZE", c);
}

// ---------------------------------------------------------------------------
// STRUCTURAL_ISOMORPHISM

std::string sides(const std::string& left, const std::string& right) {
  return R"("left":)" + left + R"(,"right":)" + right;
}

TEST(StructuralIsomorphism, StatusesAndWitnesses) {
  const std::string x = var("x"), y = var("y"), z = var("z");
  const std::string commutative_add = R"("facts":{"commutative_operators":["Add"]},)";
  const std::string real_xy = R"("facts":{"symbol_types":{"x":"real","y":"real"}},)";
  const std::string yx = apply("Multiply", {y, x});
  const std::string xx = apply("Multiply", {x, x});
  const std::string yy = apply("Multiply", {y, y});
  const KernelCase cases[] = {
      // Equal inputs are identical even though normalization relied on a fact.
      {R"("facts":{"commutative_operators":["Multiply"]},)" + sides(yx, yx),
       isomorphism("STRUCTURALLY_IDENTICAL", apply("Multiply", {x, y}), apply("Multiply", {x, y}),
                   witness({{"node_mapping", R"({"":""})"},
                            {"operand_permutations",
                             R"([{"normalized_order":[1,0],"original_order":[0,1],"path":""},)"
                             R"({"normalized_order":[1,0],"original_order":[0,1],"path":""}])"},
                            {"required_facts", R"(["commutative:Multiply"])"}})),
       ""},
      // Operands reordered under the commutativity of Add.
      {commutative_add + sides(apply("Add", {x, y}), apply("Add", {y, x})),
       isomorphism("STRUCTURALLY_ISOMORPHIC_UNDER_FACTS", apply("Add", {x, y}), apply("Add", {x, y}),
                   witness({{"node_mapping", R"({"":""})"},
                            {"operand_permutations",
                             R"([{"normalized_order":[1,0],"original_order":[0,1],"path":""}])"},
                            {"required_facts", R"(["commutative:Add"])"}})),
       ""},
      // Without facts x meets y and nothing says whether they may correspond.
      {sides(apply("Add", {x, y}), apply("Add", {y, x})),
       isomorphism("ISOMORPHISM_UNRESOLVED", apply("Add", {x, y}), apply("Add", {y, x}),
                   witness({{"blocked_reasons", R"(["SYMBOL_TYPE_UNRESOLVED:x:y"])"}})),
       ""},
      // Alpha-equivalent sums need no fact.
      {sides(sum("i", bound("i")), sum("j", bound("j"))),
       isomorphism("STRUCTURALLY_ISOMORPHIC", sum("#b0", bound("#b0")), sum("#b0", bound("#b0")),
                   witness({{"binder_mapping", R"({"i":"#b0","j":"#b0"})"},
                            {"index_mapping", R"({"i":"#b0","j":"#b0"})"},
                            {"node_mapping", R"({"":""})"}})),
       ""},
      // Symbols of one type correspond; of different types they do not.
      {real_xy + sides(x, y),
       isomorphism("STRUCTURALLY_ISOMORPHIC_UNDER_FACTS", x, y,
                   witness({{"mapping", R"({"x":"y"})"},
                            {"node_mapping", R"({"":"","/op":"/op"})"},
                            {"required_facts", R"(["typed_symbol_correspondence:x:y"])"}})),
       ""},
      {R"("facts":{"symbol_types":{"x":"real","y":{"dtype":"real"}}},)" + sides(x, y),
       isomorphism("NOT_STRUCTURALLY_ISOMORPHIC", x, y, witness()), ""},
      // The second occurrence goes through the recorded correspondence.
      {R"("facts":{"explicit_symbol_mapping":{"x":"y"}},)" + sides(xx, yy),
       isomorphism("STRUCTURALLY_ISOMORPHIC_UNDER_FACTS", xx, yy,
                   witness({{"mapping", R"({"x":"y"})"},
                            {"node_mapping",
                             R"({"":"","/args/0":"/args/0","/args/0/op":"/args/0/op","/args/1":"/args/1",)"
                             R"("/args/1/op":"/args/1/op","/op":"/op"})"},
                            {"required_facts", R"(["explicit_symbol_mapping:x:y"])"}})),
       ""},
      // An explicit mapping elsewhere refuses, whatever the types say.
      {R"("facts":{"explicit_symbol_mapping":{"x":"z"},"symbol_types":{"x":1,"y":1}},)" + sides(x, y),
       isomorphism("NOT_STRUCTURALLY_ISOMORPHIC", x, y, witness()), ""},
      // z already stands for x, so y is refused; what was recorded stays.
      {R"("facts":{"symbol_types":{"x":1,"y":1,"z":1}},)" + sides(apply("Add", {x, y}), apply("Add", {z, z})),
       isomorphism("NOT_STRUCTURALLY_ISOMORPHIC", apply("Add", {x, y}), apply("Add", {z, z}),
                   witness({{"mapping", R"({"x":"z"})"},
                            {"node_mapping", R"({"/args/0":"/args/0","/args/0/op":"/args/0/op"})"},
                            {"required_facts", R"(["typed_symbol_correspondence:x:z"])"}})),
       ""},
      // Symbols swapped without commutativity: a one-to-one renaming.
      {real_xy + sides(apply("Subtract", {x, y}), apply("Subtract", {y, x})),
       isomorphism("STRUCTURALLY_ISOMORPHIC_UNDER_FACTS", apply("Subtract", {x, y}), apply("Subtract", {y, x}),
                   witness({{"mapping", R"({"x":"y","y":"x"})"},
                            {"node_mapping",
                             R"({"":"","/args/0":"/args/0","/args/0/op":"/args/0/op","/args/1":"/args/1",)"
                             R"("/args/1/op":"/args/1/op","/op":"/op"})"},
                            {"required_facts",
                             R"(["typed_symbol_correspondence:x:y","typed_symbol_correspondence:y:x"])"}})),
       ""},
      // IndexedValue names are symbols too; their indices compare as members.
      {R"("facts":{"symbol_types":{"a":"vector","b":"vector"}},)" +
           sides(R"({"indices":[1],"name":"a","op":"IndexedValue"})", R"({"indices":[1],"name":"b","op":"IndexedValue"})"),
       isomorphism("STRUCTURALLY_ISOMORPHIC_UNDER_FACTS", R"({"indices":[1],"name":"a","op":"IndexedValue"})",
                   R"({"indices":[1],"name":"b","op":"IndexedValue"})",
                   witness({{"mapping", R"({"a":"b"})"},
                            {"node_mapping", R"({"":"","/indices":"/indices","/op":"/op"})"},
                            {"required_facts", R"(["typed_symbol_correspondence:a:b"])"}})),
       ""},
  };
  for (const KernelCase& c : cases) expect_kernel("B", "STRUCTURAL_ISOMORPHISM", c);
}

TEST(StructuralIsomorphism, StructuralDifferences) {
  const std::string x = var("x"), y = var("y");
  const KernelCase cases[] = {
      {sides("[1,2]", "[1]"), isomorphism("NOT_STRUCTURALLY_ISOMORPHIC", "[1,2]", "[1]", witness()), ""},
      // Array elements are recorded, the array itself is not.
      {sides("[1,2]", "[1,3]"),
       isomorphism("NOT_STRUCTURALLY_ISOMORPHIC", "[1,2]", "[1,3]", witness({{"node_mapping", R"({"/0":"/0"})"}})),
       ""},
      {sides(apply("Add", {x}), apply("Multiply", {x})),
       isomorphism("NOT_STRUCTURALLY_ISOMORPHIC", apply("Add", {x}), apply("Multiply", {x}), witness()), ""},
      {sides(constant("1"), constant("2")),
       isomorphism("NOT_STRUCTURALLY_ISOMORPHIC", constant("1"), constant("2"),
                   witness({{"node_mapping", R"({"/op":"/op"})"}})),
       ""},
      // A string operation against none, and a member only one side has.
      {sides(R"({"op":1})", R"({"op":"Add"})"),
       isomorphism("NOT_STRUCTURALLY_ISOMORPHIC", R"({"op":1})", R"({"op":"Add"})", witness()), ""},
      {sides(R"({"op":"Add"})", R"({"op":1})"),
       isomorphism("NOT_STRUCTURALLY_ISOMORPHIC", R"({"op":"Add"})", R"({"op":1})", witness()), ""},
      {sides(R"({"a":1,"op":"F"})", R"({"b":1,"op":"F"})"),
       isomorphism("NOT_STRUCTURALLY_ISOMORPHIC", R"({"a":1,"op":"F"})", R"({"b":1,"op":"F"})", witness()), ""},
      // Non-string operations are compared as members.
      {sides(R"({"op":1,"v":[2]})", R"({"op":1,"v":[3]})"),
       isomorphism("NOT_STRUCTURALLY_ISOMORPHIC", R"({"op":1,"v":[2]})", R"({"op":1,"v":[3]})",
                   witness({{"node_mapping", R"({"/op":"/op"})"}})),
       ""},
      {sides(x, "[1]"), isomorphism("NOT_STRUCTURALLY_ISOMORPHIC", x, "[1]", witness()), ""},
      {sides("1", "1.0"), isomorphism("STRUCTURALLY_ISOMORPHIC", "1", "1", witness({{"node_mapping", R"({"":""})"}})),
       ""},
      // The unresolved first operand decides before the differing second one.
      {sides(apply("Add", {x, constant("1")}), apply("Add", {y, constant("2")})),
       isomorphism("ISOMORPHISM_UNRESOLVED", apply("Add", {x, constant("1")}), apply("Add", {y, constant("2")}),
                   witness({{"blocked_reasons", R"(["SYMBOL_TYPE_UNRESOLVED:x:y"])"}})),
       ""},
      // A symbol is checked before the node's other members.
      {sides(R"({"name":"x","op":"FreeVariable","unit":"m"})", R"({"name":"y","op":"FreeVariable","unit":"s"})"),
       isomorphism("ISOMORPHISM_UNRESOLVED", R"({"name":"x","op":"FreeVariable","unit":"m"})",
                   R"({"name":"y","op":"FreeVariable","unit":"s"})",
                   witness({{"blocked_reasons", R"(["SYMBOL_TYPE_UNRESOLVED:x:y"])"}})),
       ""},
  };
  for (const KernelCase& c : cases) expect_kernel("B", "STRUCTURAL_ISOMORPHISM", c);
}

// Expressions that differ in what a name refers to are never isomorphic.
TEST(StructuralIsomorphism, CapturedNamesAreNotIsomorphic) {
  auto status = [](const std::string& left, const std::string& right) {
    testing::KernelOutcome outcome =
        testing::run_kernel(testing::kernel_request("B", "STRUCTURAL_ISOMORPHISM", sides(left, right)).c_str());
    EXPECT_EQ(outcome.error, "");
    if (outcome.response.empty()) return std::string();
    return json::parse(outcome.response).as_object().find("result")->as_object().find_string("status")->str();
  };
  auto integral = [](const std::string& body) {
    return R"({"body":)" + body + R"(,"bound_variable":"k","op":"DefiniteIntegral"})";
  };
  // Σ_k ∫ k dk against Σ_j ∫ j dk.
  EXPECT_EQ(status(sum("k", integral(bound("k"))), sum("j", integral(bound("j")))), "NOT_STRUCTURALLY_ISOMORPHIC");
  // Σ_k k against Σ_k #b0, with #b0 unbound.
  EXPECT_EQ(status(sum("k", bound("k")), sum("k", bound("#b0"))), "NOT_STRUCTURALLY_ISOMORPHIC");
  // Renamed without capture: the same representative.
  EXPECT_EQ(status(sum("k", integral(bound("k"))), sum("j", integral(bound("k")))), "STRUCTURALLY_ISOMORPHIC");
}

// A symbol that meets itself holds its name: no second left symbol may map
// to it, and it may not map to another right symbol later.
TEST(StructuralIsomorphism, IdenticalSymbolsStayOneToOne) {
  const std::string x = var("x"), y = var("y"), z = var("z");
  const std::string typed = R"("facts":{"symbol_types":{"x":"real","y":"real","z":"real"}},)";
  const KernelCase cases[] = {
      // y would map to the x that x already stands for.
      {typed + sides(apply("Add", {x, y}), apply("Add", {x, x})),
       isomorphism("NOT_STRUCTURALLY_ISOMORPHIC", apply("Add", {x, y}), apply("Add", {x, x}),
                   witness({{"node_mapping", R"({"/args/0":"/args/0"})"}})),
       ""},
      // The mirror: x, already itself, would also map to y.
      {typed + sides(apply("Add", {x, x}), apply("Add", {x, y})),
       isomorphism("NOT_STRUCTURALLY_ISOMORPHIC", apply("Add", {x, x}), apply("Add", {x, y}),
                   witness({{"node_mapping", R"({"/args/0":"/args/0"})"}})),
       ""},
      // x maps to y; then y meets itself, but y on the right is taken.
      {typed + sides(apply("Subtract", {x, y}), apply("Subtract", {y, y})),
       isomorphism("NOT_STRUCTURALLY_ISOMORPHIC", apply("Subtract", {x, y}), apply("Subtract", {y, y}),
                   witness({{"mapping", R"({"x":"y"})"},
                            {"node_mapping", R"({"/args/0":"/args/0","/args/0/op":"/args/0/op"})"},
                            {"required_facts", R"(["typed_symbol_correspondence:x:y"])"}})),
       ""},
      // The symbols of an equal subtree hold their names as well.
      {typed + sides(apply("Add", {apply("Negate", {x}), y}), apply("Add", {apply("Negate", {x}), x})),
       isomorphism("NOT_STRUCTURALLY_ISOMORPHIC", apply("Add", {apply("Negate", {x}), y}),
                   apply("Add", {apply("Negate", {x}), x}), witness({{"node_mapping", R"({"/args/0":"/args/0"})"}})),
       ""},
      // Even an explicit mapping cannot send a second symbol onto one taken.
      {R"("facts":{"explicit_symbol_mapping":{"y":"x"}},)" + sides(apply("Add", {x, y}), apply("Add", {x, x})),
       isomorphism("NOT_STRUCTURALLY_ISOMORPHIC", apply("Add", {x, y}), apply("Add", {x, x}),
                   witness({{"node_mapping", R"({"/args/0":"/args/0"})"}})),
       ""},
      // Identity and renaming side by side: one-to-one, so accepted, and
      // the identity pair is not listed as a correspondence.
      {typed + sides(apply("Add", {x, y}), apply("Add", {x, z})),
       isomorphism("STRUCTURALLY_ISOMORPHIC_UNDER_FACTS", apply("Add", {x, y}), apply("Add", {x, z}),
                   witness({{"mapping", R"({"y":"z"})"},
                            {"node_mapping",
                             R"({"":"","/args/0":"/args/0","/args/1":"/args/1","/args/1/op":"/args/1/op",)"
                             R"("/op":"/op"})"},
                            {"required_facts", R"(["typed_symbol_correspondence:y:z"])"}})),
       ""},
  };
  for (const KernelCase& c : cases) expect_kernel("B", "STRUCTURAL_ISOMORPHISM", c);
}

TEST(StructuralIsomorphism, MembersAreReadFactsLeftRight) {
  const KernelCase cases[] = {
      {R"("facts":null)", "", "invalid JSON: invalid type: null, expected struct StructuralFacts"},
      {R"("facts":{"symbol_types":{"x":1},"commutative_operators":{}})", "",
       "invalid JSON: invalid type: map, expected a sequence"},
      {"", "", refused("kernel request missing left")},
      {R"("right":1)", "", refused("kernel request missing left")},
      {R"("left":1)", "", refused("kernel request missing right")},
      {R"("left":null,"right":null)",
       isomorphism("STRUCTURALLY_IDENTICAL", "null", "null", witness({{"node_mapping", R"({"":""})"}})), ""},
  };
  for (const KernelCase& c : cases) expect_kernel("B", "STRUCTURAL_ISOMORPHISM", c);
}

// ---------------------------------------------------------------------------
// Records through the record framework.

TEST(StructuralRecords, FactsReadFromTextAndWrittenBack) {
  StructuralFacts facts = json::read_from_text<StructuralFacts>(
      R"({"symbol_types":{"y":[1],"x":"real"},"commutative_operators":["Mul","Add","Mul"],)"
      R"("explicit_symbol_mapping":{"a":"b"}})");
  EXPECT_EQ(json::to_compact(to_json(facts)),
            R"({"associative_operators":[],"commutative_operators":["Add","Mul"],)"
            R"("explicit_symbol_mapping":{"a":"b"},"symbol_types":{"x":"real","y":[1]}})");
  EXPECT_EQ(json::to_compact(to_json(json::decode<StructuralFacts>(to_json(facts)))), json::to_compact(to_json(facts)));

  const std::pair<const char*, const char*> failures[] = {
      {R"({"commutative_operators":[],"commutative_operators":[]})",
       "invalid JSON: duplicate field `commutative_operators` at line 1 column 51"},
      {R"({"symbol_types":{"x":1},
"explicit_symbol_mapping":{"x":true}})",
       "invalid JSON: invalid type: boolean `true`, expected a string at line 2 column 35"},
      {"7", "invalid JSON: invalid type: integer `7`, expected struct StructuralFacts at line 1 column 1"},
  };
  for (const auto& [text, error] : failures) {
    try {
      json::read_from_text<StructuralFacts>(text);
      ADD_FAILURE() << text;
    } catch (const QuorlinError& failure) {
      EXPECT_EQ(failure.display(), error) << text;
    }
  }
}

TEST(StructuralRecords, WitnessWrittenAndReadBack) {
  IsomorphismWitness record = IsomorphismWitness::comparison_aid();
  record.mapping = {{"x", "y"}};
  record.binder_mapping = {{"i", "#b0"}};
  record.operand_permutations.push_back({"/args/0", {0, 1}, {1, 0}});
  record.association_changes = {"", "/args/1"};
  record.required_facts = {"commutative:Add", "associative:Add"};
  record.blocked_reasons = {"SYMBOL_TYPE_UNRESOLVED:a:b"};
  const std::string text = json::to_compact(to_json(record));
  EXPECT_EQ(text, witness({{"association_changes", R"(["","/args/1"])"},
                           {"binder_mapping", R"({"i":"#b0"})"},
                           {"blocked_reasons", R"(["SYMBOL_TYPE_UNRESOLVED:a:b"])"},
                           {"mapping", R"({"x":"y"})"},
                           {"operand_permutations",
                            R"([{"normalized_order":[1,0],"original_order":[0,1],"path":"/args/0"}])"},
                           {"required_facts", R"(["associative:Add","commutative:Add"])"}}));
  EXPECT_EQ(json::to_compact(to_json(json::read_from_text<IsomorphismWitness>(text))), text);

  // Collections may be left out; the evidence level may not.
  EXPECT_EQ(json::to_compact(to_json(json::read_from_text<IsomorphismWitness>(
                R"({"evidence_level":"COMPARISON_AID","proof_authority":false,)"
                R"("provenance":["quorlin-core:typed-structural-isomorphism-v1"]})"))),
            witness());
  try {
    json::decode<IsomorphismWitness>(json::parse(R"({"proof_authority":false})"));
    ADD_FAILURE();
  } catch (const QuorlinError& failure) {
    EXPECT_EQ(failure.display(), "invalid JSON: missing field `evidence_level`");
  }
}

TEST(StructuralRecords, AbsorbKeepsOnlyNormalizationRecords) {
  IsomorphismWitness into = IsomorphismWitness::comparison_aid();
  into.binder_mapping = {{"i", "#b0"}, {"k", "#b2"}};
  into.association_changes = {"/a"};
  into.required_facts = {"commutative:Add"};
  into.mapping = {{"p", "q"}};

  IsomorphismWitness other;
  other.binder_mapping = {{"i", "#b1"}};
  other.index_mapping = {{"j", "#b0"}};
  other.association_changes = {"/b"};
  other.operand_permutations.push_back({"", {0, 1}, {1, 0}});
  other.ignored_representation_metadata = {"node_id"};
  other.required_facts = {"associative:Add", "commutative:Add"};
  other.required_assumptions = {"x > 0"};
  other.blocked_reasons = {"SYMBOL_TYPE_UNRESOLVED:a:b"};
  other.mapping = {{"r", "s"}};
  other.node_mapping = {{"", ""}};
  other.provenance = {"elsewhere"};
  other.evidence_level = "PROOF";
  other.proof_authority = true;
  into.absorb(std::move(other));

  EXPECT_EQ(json::to_compact(to_json(into)),
            witness({{"association_changes", R"(["/a","/b"])"},
                     {"binder_mapping", R"({"i":"#b1","k":"#b2"})"},
                     {"blocked_reasons", R"(["SYMBOL_TYPE_UNRESOLVED:a:b"])"},
                     {"ignored_representation_metadata", R"(["node_id"])"},
                     {"index_mapping", R"({"j":"#b0"})"},
                     {"mapping", R"({"p":"q"})"},
                     {"operand_permutations", R"([{"normalized_order":[1,0],"original_order":[0,1],"path":""}])"},
                     {"required_assumptions", R"(["x > 0"])"},
                     {"required_facts", R"(["associative:Add","commutative:Add"])"}}));
}

// ---------------------------------------------------------------------------
// Laws on generated IR.
//
// Both laws hold where the representative does not depend on what the
// transformation changes. Two things it does depend on, by design: binders are
// numbered in the order the walk meets them in the input, and commutative
// operands are ordered by their texts, names included. So the generator lets
// at most one operand of a commutative node contain binders (reordering then
// never changes the order binders are met in), and renames symbols by a map
// that keeps their order and length (s000 -> s003, s010 -> s010, ...), which
// keeps the operands' order too.

using json::Array;
using json::Object;
using json::Value;

constexpr int kSymbolCount = 8;

std::string symbol(int number) {
  std::string digits = std::to_string(number);
  return "s" + std::string(3 - digits.size(), '0') + digits;
}

class IrGenerator {
 public:
  explicit IrGenerator(std::uint64_t seed) : random_(seed) {}

  // The left symbols are s000, s010, ... s070.
  Value expression(int depth, bool binders_allowed) { return node(depth, binders_allowed); }

  std::mt19937_64& random() { return random_; }

 private:
  int pick(int count) { return static_cast<int>(random_() % static_cast<std::uint64_t>(count)); }

  Value leaf() {
    int choice = pick(scope_.empty() ? 4 : 5);
    if (choice == 0 || choice == 1) {
      return spanned(Object{{"name", symbol(10 * pick(kSymbolCount))}, {"op", "FreeVariable"}});
    }
    if (choice == 2) {
      Value index = scope_.empty() ? Value(pick(4)) : bound_occurrence();
      return Object{{"indices", Array{std::move(index)}}, {"name", symbol(10 * pick(kSymbolCount))},
                    {"op", "IndexedValue"}};
    }
    if (choice == 3) {
      int value = pick(5);
      return spanned(Object{{"op", "Constant"}, {"value", pick(2) ? Value(value) : Value(value + 0.5)}});
    }
    return bound_occurrence();
  }

  Value bound_occurrence() {
    return Object{{"name", scope_[static_cast<std::size_t>(pick(static_cast<int>(scope_.size())))]},
                  {"op", "BoundVariable"}};
  }

  Value node(int depth, bool binders_allowed) {
    if (depth <= 0) return leaf();
    int choice = pick(binders_allowed ? 8 : 6);
    if (choice == 0) return leaf();
    if (choice <= 3) {
      // Add and Multiply with two to four operands, one of them allowed binders.
      const char* op = choice == 1 ? "Multiply" : "Add";
      int count = 2 + pick(3);
      int with_binders = binders_allowed ? pick(count) : -1;
      Array args;
      for (int i = 0; i < count; ++i) args.push_back(node(depth - 1, i == with_binders));
      return spanned(Object{{"args", std::move(args)}, {"op", op}});
    }
    if (choice == 4) {
      return Object{{"args", Array{node(depth - 1, binders_allowed), node(depth - 1, binders_allowed)}},
                    {"op", "Subtract"}};
    }
    if (choice == 5) return Object{{"args", Array{node(depth - 1, binders_allowed)}}, {"op", "Negate"}};
    // A sum whose index shadows now and then.
    std::string index = std::string(1, "ijk"[pick(3)]);
    scope_.push_back(index);
    Value body = node(depth - 1, binders_allowed);
    scope_.pop_back();
    return spanned(Object{{"body", std::move(body)},
                          {"bound_index", index},
                          {"index_domain", Object{{"lower", 0}, {"upper", 1 + pick(9)}}},
                          {"op", "FiniteSum"}});
  }

  Value spanned(Object node) {
    if (pick(3) == 0) node.insert_or_assign("source_span", Object{{"start_line", pick(100)}});
    return node;
  }

  std::mt19937_64 random_;
  std::vector<std::string> scope_;
};

bool contains_binder(const Value& value) {
  if (const Array* array = value.if_array()) {
    return std::any_of(array->begin(), array->end(), contains_binder);
  }
  const Object* object = value.if_object();
  if (!object) return false;
  if (object->contains("bound_index")) return true;
  for (const json::Member& member : *object) {
    if (contains_binder(member.value)) return true;
  }
  return false;
}

// Rewrites a generated expression into one the facts make isomorphic to it:
// symbols renamed by `rename`, bound names replaced by fresh ones, commutative
// operands shuffled (where at most one holds binders), Add operands regrouped,
// source spans dropped, integers written as doubles.
class Disguise {
 public:
  Disguise(std::mt19937_64& random, std::map<std::string, std::string> rename)
      : random_(random), rename_(std::move(rename)) {}

  Value apply(const Value& value) {
    if (const Array* array = value.if_array()) {
      Array out;
      for (const Value& element : *array) out.push_back(apply(element));
      return out;
    }
    const Object* node = value.if_object();
    if (!node) {
      if (value.is_integer() && random_() % 2) return Value(value.as_number().to_double());
      return value;
    }
    const std::string op = node->find("op") ? node->find("op")->as_string() : "";
    Object out;
    if (op == "BoundVariable") {
      out = *node;
      out.insert_or_assign("name", scope_.at(node->find("name")->as_string()).back());
      return out;
    }
    const Value* index = node->find("bound_index");
    if (index) scope_[index->as_string()].push_back("u" + std::to_string(fresh_++));
    for (const json::Member& member : *node) {
      if (member.key == "source_span" && random_() % 2) continue;
      if (member.key == "bound_index") {
        out.insert_or_assign(member.key, scope_[index->as_string()].back());
      } else if (member.key == "name" && (op == "FreeVariable" || op == "IndexedValue")) {
        out.insert_or_assign(member.key, rename_.at(member.value.as_string()));
      } else {
        out.insert_or_assign(member.key, apply(member.value));
      }
    }
    if (index) scope_[index->as_string()].pop_back();
    if (op == "Add" || op == "Multiply") {
      Array& args = out.find("args")->as_array();
      if (std::count_if(args.begin(), args.end(), contains_binder) <= 1) {
        std::shuffle(args.begin(), args.end(), random_);
      }
      if (op == "Add" && args.size() >= 3 && random_() % 2) {
        // Regroup two neighbours into a nested Add, which flattening undoes.
        std::size_t at = random_() % (args.size() - 1);
        Value pair = Object{{"args", Array{std::move(args[at]), std::move(args[at + 1])}}, {"op", "Add"}};
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(at) + 1);
        args[at] = std::move(pair);
      }
    }
    return out;
  }

 private:
  std::mt19937_64& random_;
  std::map<std::string, std::string> rename_;
  std::map<std::string, std::vector<std::string>> scope_;
  int fresh_ = 0;
};

StructuralFacts operator_facts() {
  StructuralFacts facts;
  facts.commutative_operators = {"Add", "Multiply"};
  facts.associative_operators = {"Add"};
  return facts;
}

void collect_symbols(const Value& value, std::set<std::string>& symbols) {
  if (const Array* array = value.if_array()) {
    for (const Value& element : *array) collect_symbols(element, symbols);
    return;
  }
  const Object* object = value.if_object();
  if (!object) return;
  const Value* op = object->find("op");
  if (op && (op->as_string() == "FreeVariable" || op->as_string() == "IndexedValue")) {
    symbols.insert(object->find("name")->as_string());
  }
  for (const json::Member& member : *object) collect_symbols(member.value, symbols);
}

TEST(StructuralLaws, RenamedAndReorderedCopiesAreIsomorphic) {
  int renamed = 0, permuted = 0, flattened = 0, bound = 0;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    IrGenerator generator(seed);
    std::mt19937_64& random = generator.random();
    Value left = generator.expression(5, true);

    // s(10k) -> s(10k + d): order-keeping, one-to-one; d = 0 keeps the name.
    // Each pair shares a type, or the caller declares it outright.
    StructuralFacts facts = operator_facts();
    std::map<std::string, std::string> rename;
    for (int k = 0; k < kSymbolCount; ++k) {
      const std::string from = symbol(10 * k);
      const std::string to = symbol(10 * k + static_cast<int>(random() % 10));
      rename[from] = to;
      if (random() % 4 == 0) {
        facts.explicit_symbol_mapping[from] = to;
      } else {
        Value type = Object{{"dtype", random() % 2 ? "f64" : "i32"}};
        facts.symbol_types[from] = type;
        facts.symbol_types[to] = type;
      }
    }
    Value right = Disguise(random, rename).apply(left);

    StructuralIsomorphismResult result = structural_isomorphism(left, right, facts);
    SCOPED_TRACE(json::to_compact(left) + "\n" + json::to_compact(right));
    EXPECT_TRUE(result.comparison_may_proceed) << isomorphism_status_name(result.status);
    EXPECT_NE(result.status, IsomorphismStatus::NotStructurallyIsomorphic);
    EXPECT_NE(result.status, IsomorphismStatus::IsomorphismUnresolved);
    EXPECT_FALSE(result.establishes_mathematical_equality);
    for (const auto& [from, to] : result.witness.mapping) EXPECT_EQ(rename.at(from), to);
    renamed += !result.witness.mapping.empty();
    permuted += !result.witness.operand_permutations.empty();
    flattened += !result.witness.association_changes.empty();
    bound += !result.witness.binder_mapping.empty();
  }
  // The generator exercises every part of the quotient.
  EXPECT_GT(renamed, 200);
  EXPECT_GT(permuted, 150);
  EXPECT_GT(flattened, 100);
  EXPECT_GT(bound, 100);
}

TEST(StructuralLaws, MergingTwoSymbolsIsNeverIsomorphic) {
  int compared = 0;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    IrGenerator generator(seed);
    std::mt19937_64& random = generator.random();
    Value left = generator.expression(5, true);
    std::set<std::string> used;
    collect_symbols(left, used);
    if (used.size() < 2) continue;

    // One type for every symbol; two used symbols renamed to one.
    StructuralFacts facts = operator_facts();
    std::map<std::string, std::string> rename;
    for (int k = 0; k < kSymbolCount; ++k) {
      rename[symbol(10 * k)] = symbol(10 * k + static_cast<int>(random() % 10));
    }
    std::vector<std::string> pair(used.begin(), used.end());
    std::shuffle(pair.begin(), pair.end(), random);
    rename[pair[1]] = rename[pair[0]];
    for (const auto& [from, to] : rename) {
      facts.symbol_types[from] = "real";
      facts.symbol_types[to] = "real";
    }
    Value right = Disguise(random, rename).apply(left);

    SCOPED_TRACE(json::to_compact(left) + "\n" + json::to_compact(right));
    EXPECT_EQ(structural_isomorphism(left, right, facts).status, IsomorphismStatus::NotStructurallyIsomorphic);
    ++compared;
  }
  EXPECT_GT(compared, 200);
}

TEST(StructuralLaws, QuotientNormalizationIsIdempotent) {
  const StructuralFacts facts = operator_facts();
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    IrGenerator generator(seed);
    Value expression = generator.expression(6, true);
    QuotientNormalizationResult once = quotient_normalize(expression, facts);
    QuotientNormalizationResult twice = quotient_normalize(once.representative, facts);
    SCOPED_TRACE(json::to_compact(expression));
    EXPECT_EQ(json::to_compact(twice.representative), json::to_compact(once.representative));
    EXPECT_EQ(twice.status, NormalizationStatus::StructurallyIdentical);
    EXPECT_TRUE(twice.witness.operand_permutations.empty());
    EXPECT_TRUE(twice.witness.association_changes.empty());
  }
}

}  // namespace
}  // namespace quorlin::structural
