// Anti-unification and generalization: the ANTI_UNIFY and GENERALIZE kernel
// operations through the C interface, and the law that a common pattern with
// either side's substitution applied gives back that side.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "json/text.h"
#include "kernel_harness.h"
#include "unify/generalization.h"

namespace quorlin::unify {
namespace {

using testing::expect_kernel;
using testing::OperationCase;
using testing::refused;

// The name is spliced in as raw text, so a quote or backslash in it would have to arrive already
// escaped. The object is written with "op" first, while the kernel's answers list members in byte
// order; this helper therefore builds requests, and the expected patterns below spell out the node
// by hand.
std::string free_variable(const std::string& name) { return R"({"op":"FreeVariable","name":")" + name + R"("})"; }
// The value is JSON text, not the content of a string: constant("2") holds the integer 2, and a
// text value would need its own quotes.
std::string constant(const std::string& value) { return R"({"op":"Constant","value":)" + value + "}"; }
// Operand order is kept in "args", and the walk numbers pattern variables in that order, so
// swapping a and b can change an expected answer.
std::string add(const std::string& a, const std::string& b) {
  return R"({"op":"Add","args":[)" + a + "," + b + "]}";
}
// Gives bare members without the enclosing braces, because a case supplies members that the
// harness places into the request. A case that leaves out a side writes its members by hand
// instead.
std::string pair(const std::string& left, const std::string& right) {
  return R"("left":)" + left + R"(,"right":)" + right;
}
// Spells the whole answer with its members in byte order, as the comparison is on text. The
// pattern is JSON text too: a pattern that is itself a variable is passed with its quotes, as in
// "$g0" for the two bare strings, and the word null stands for no pattern.
std::string anti_unified(const std::string& left_substitution, const std::string& pattern,
                         const std::string& right_substitution, bool succeeded = true) {
  return R"({"left_substitution":)" + left_substitution + R"(,"pattern":)" + pattern +
         R"(,"right_substitution":)" + right_substitution + R"(,"status":"ANTI_UNIFICATION_)" +
         (succeeded ? "SUCCEEDED" : "REJECTED") + R"("})";
}
// A rejection has a null pattern, but its substitutions need not be empty: variables assigned
// before the walk met the difference stay in both maps. The defaults fit a walk that is rejected
// before it assigns a variable.
std::string rejected(const std::string& left_substitution = "{}", const std::string& right_substitution = "{}") {
  return anti_unified(left_substitution, "null", right_substitution, false);
}

// The walk takes object members in byte order of their keys, not in the order written. In the case
// with "f" written before "a", the texts under "a" are compared first, so "u" and "v" take $g0
// while "sin" and "cos" take $g1. A text equal on both sides stays in the pattern and uses up no
// number.
TEST(AntiUnify, DifferingTextsBecomePatternVariables) {
  const std::string x = free_variable("x"), y = free_variable("y");
  // A case lists the operation, the request members, the expected result and the expected error.
  // An empty error marks a call that must succeed.
  const OperationCase cases[] = {
      {"ANTI_UNIFY", pair(add(x, constant("2")), add(x, constant("2"))),
       anti_unified("{}", R"({"args":[{"name":"x","op":"FreeVariable"},{"op":"Constant","value":2}],"op":"Add"})", "{}"),
       ""},
      {"ANTI_UNIFY", pair(x, y),
       anti_unified(R"({"$g0":"x"})", R"({"name":"$g0","op":"FreeVariable"})", R"({"$g0":"y"})"), ""},
      // Every differing pair gets its own variable, even a repeated one.
      {"ANTI_UNIFY", pair(add(x, x), add(y, y)),
       anti_unified(R"({"$g0":"x","$g1":"x"})",
                    R"({"args":[{"name":"$g0","op":"FreeVariable"},{"name":"$g1","op":"FreeVariable"}],"op":"Add"})",
                    R"({"$g0":"y","$g1":"y"})"),
       ""},
      // Any string member, and objects without "op".
      {"ANTI_UNIFY", pair(R"({"f":"sin","a":["u",1]})", R"({"f":"cos","a":["v",1]})"),
       anti_unified(R"({"$g0":"u","$g1":"sin"})", R"({"a":["$g0",1],"f":"$g1"})", R"({"$g0":"v","$g1":"cos"})"), ""},
      {"ANTI_UNIFY", pair(R"("a")", R"("b")"), anti_unified(R"({"$g0":"a"})", R"("$g0")", R"({"$g0":"b"})"), ""},
      // A member absent on one side counts as null there.
      {"ANTI_UNIFY", pair(R"({"op":"F","a":"x"})", R"({"op":"F","a":"y","b":null})"),
       anti_unified(R"({"$g0":"x"})", R"({"a":"$g0","b":null,"op":"F"})", R"({"$g0":"y"})"), ""},
      // Variables are numbered in decimal; substitutions list them in byte order.
      {"ANTI_UNIFY", pair(R"(["a","b","c","d","e","f","g","h","i","j","k","l"])", R"(["m","n","o","p","q","r","s","t","u","v","w","x"])"),
       anti_unified(R"({"$g0":"a","$g1":"b","$g10":"k","$g11":"l","$g2":"c","$g3":"d","$g4":"e","$g5":"f","$g6":"g","$g7":"h","$g8":"i","$g9":"j"})",
                    R"(["$g0","$g1","$g2","$g3","$g4","$g5","$g6","$g7","$g8","$g9","$g10","$g11"])",
                    R"({"$g0":"m","$g1":"n","$g10":"w","$g11":"x","$g2":"o","$g3":"p","$g4":"q","$g5":"r","$g6":"s","$g7":"t","$g8":"u","$g9":"v"})"),
       ""},
  };
  for (const OperationCase& c : cases) expect_kernel("B", c);
}

// Only a difference between two strings can become a variable; a differing number, boolean, kind,
// list length or "op" rejects. An absent member counts as null, so "a":"x" against a missing "a"
// is a string against null and rejects, while null against a missing member matched in the test
// above. The last case shows that a null pattern alone is no sign of rejection: null against null
// succeeds, and the status tells the two apart.
TEST(AntiUnify, OtherDifferencesReject) {
  const std::string x = free_variable("x"), y = free_variable("y");
  const OperationCase cases[] = {
      {"ANTI_UNIFY", pair(constant("2"), constant("3")), rejected(), ""},
      // Two different Constants never generalize, even when only a text differs.
      {"ANTI_UNIFY", pair(R"({"op":"Constant","value":"pi"})", R"({"op":"Constant","value":"e"})"), rejected(), ""},
      // The walk stops at the first rejection; what it filled stays.
      {"ANTI_UNIFY", pair(add(x, constant("2")), add(y, constant("3"))),
       rejected(R"({"$g0":"x"})", R"({"$g0":"y"})"), ""},
      {"ANTI_UNIFY", pair(R"({"op":"Add","args":[1]})", R"({"op":"Add","args":[1,2]})"), rejected(), ""},
      {"ANTI_UNIFY", pair(add(x, x), R"({"op":"Multiply","args":[)" + x + "," + x + "]}"), rejected(), ""},
      {"ANTI_UNIFY", pair(R"({"op":"F","a":1})", R"({"a":1})"), rejected(), ""},
      {"ANTI_UNIFY", pair(R"({"a":1})", R"({"op":"F","a":1})"), rejected(), ""},
      {"ANTI_UNIFY", pair(R"({"op":"F","a":"x"})", R"({"op":"F"})"), rejected(), ""},
      // Every member is compared, source spans included.
      {"ANTI_UNIFY",
       pair(R"({"op":"FreeVariable","name":"x","source_span":{"line":1}})",
            R"({"op":"FreeVariable","name":"x","source_span":{"line":2}})"),
       rejected(), ""},
      {"ANTI_UNIFY", pair("1", "1.0"), rejected(), ""},
      {"ANTI_UNIFY", pair(R"("1")", "1"), rejected(), ""},
      {"ANTI_UNIFY", pair("true", "false"), rejected(), ""},
      {"ANTI_UNIFY", pair("null", R"("x")"), rejected(), ""},
      {"ANTI_UNIFY", pair("[]", "{}"), rejected(), ""},
      {"ANTI_UNIFY", pair(R"("x")", R"({"op":"F"})"), rejected(), ""},
      {"ANTI_UNIFY", "", "", refused("kernel request missing left")},
      {"ANTI_UNIFY", R"("right":1)", "", refused("kernel request missing left")},
      {"ANTI_UNIFY", R"("left":1)", "", refused("kernel request missing right")},
      {"ANTI_UNIFY", R"("left":null,"right":null)", anti_unified("{}", "null", "{}"), ""},
  };
  for (const OperationCase& c : cases) expect_kernel("B", c);
}

// The default declaration record of a metavariable.
std::string declaration(const std::string& name, const std::string& role = "scalar", const std::string& shape = "[]") {
  // The record expected for a symbol the request does not declare, in byte order of its members.
  // The defaults describe a scalar with an empty shape; an indexed base passes "tensor" and a
  // shape with one null for each index, so two indices give [null,null].
  return R"({"canonical_name":")" + name + R"(","domain":null,"named_dimensions":[],"namespace":"user","role":")" +
         role + R"(","shape":)" + shape + "}";
}
// The caller must list the metavariables in byte order of their names, where $v10 stands before
// $v2, since the answer is compared as text.
std::string generalized(const std::string& metavariables, const std::string& pattern) {
  return R"({"metavariables":)" + metavariables + R"(,"pattern":)" + pattern + "}";
}
// Returns one bare member, so a case can append further ones, such as "declarations", after a
// comma.
std::string expression(const std::string& value) { return R"("expression":)" + value; }
// The operation name alone does not make the variable bound: it counts as bound inside a binder
// whose "bound_index" is the same name, and becomes a metavariable elsewhere.
std::string bound(const std::string& name) { return R"({"op":"BoundVariable","name":")" + name + R"("})"; }
// A binder with no "lower" or "upper"; the case that needs limits writes its object in full.
std::string sum(const std::string& index, const std::string& body) {
  return R"({"op":"FiniteSum","bound_index":")" + index + R"(","body":)" + body + "}";
}

// Numbers follow the walk: in k + x, k takes $v0 and x takes $v1, and a second x reuses the first
// number. A declaration given by name replaces the default record whole, without filling in
// missing members, which is why the declared x has no shape in the answer. Presence decides, not
// content, so a declared null stays null.
TEST(Generalize, FreeSymbolsBecomeMetavariables) {
  const std::string x = free_variable("x");
  const OperationCase cases[] = {
      {"GENERALIZE", expression(x),
       generalized(R"({"$v0":)" + declaration("x") + "}", R"({"name":"$v0","op":"FreeVariable"})"), ""},
      {"GENERALIZE", expression(add(x, x)),
       generalized(R"({"$v0":)" + declaration("x") + "}",
                   R"({"args":[{"name":"$v0","op":"FreeVariable"},{"name":"$v0","op":"FreeVariable"}],"op":"Add"})"),
       ""},
      // A BoundVariable outside any binder of its name is free.
      {"GENERALIZE", expression(add(bound("k"), x)),
       generalized(R"({"$v0":)" + declaration("k") + R"(,"$v1":)" + declaration("x") + "}",
                   R"({"args":[{"name":"$v0","op":"BoundVariable"},{"name":"$v1","op":"FreeVariable"}],"op":"Add"})"),
       ""},
      // The first occurrence fixes the role: x stays scalar as an indexed value.
      {"GENERALIZE", expression(add(x, R"({"op":"IndexedValue","name":"x","indices":[1,2]})")),
       generalized(R"({"$v0":)" + declaration("x") + "}",
                   R"({"args":[{"name":"$v0","op":"FreeVariable"},{"indices":[1,2],"name":"$v0","op":"IndexedValue"}],"op":"Add"})"),
       ""},
      {"GENERALIZE", expression(add(R"({"op":"IndexedValue","name":"x","indices":[1,2]})", x)),
       generalized(R"({"$v0":)" + declaration("x", "tensor", "[null,null]") + "}",
                   R"({"args":[{"indices":[1,2],"name":"$v0","op":"IndexedValue"},{"name":"$v0","op":"FreeVariable"}],"op":"Add"})"),
       ""},
      // Indices that are not a list give rank 0; a name that is no string is the empty name.
      {"GENERALIZE", expression(R"({"op":"IndexedValue","name":7,"indices":"i"})"),
       generalized(R"({"$v0":)" + declaration("", "tensor", "[]") + "}",
                   R"({"indices":"i","name":"$v0","op":"IndexedValue"})"),
       ""},
      {"GENERALIZE", expression(R"({"op":"FreeVariable"})"),
       generalized(R"({"$v0":)" + declaration("") + "}", R"({"name":"$v0","op":"FreeVariable"})"), ""},
      // Declarations given by name are used as they are; others default.
      {"GENERALIZE", expression(add(x, free_variable("y"))) + R"(,"declarations":{"x":{"role":"scalar","domain":"REAL"}})",
       generalized(R"({"$v0":{"domain":"REAL","role":"scalar"},"$v1":)" + declaration("y") + "}",
                   R"({"args":[{"name":"$v0","op":"FreeVariable"},{"name":"$v1","op":"FreeVariable"}],"op":"Add"})"),
       ""},
      {"GENERALIZE", expression(x) + R"(,"declarations":[{"x":1}])",
       generalized(R"({"$v0":)" + declaration("x") + "}", R"({"name":"$v0","op":"FreeVariable"})"), ""},
      {"GENERALIZE", expression(x) + R"(,"declarations":{"x":null})",
       generalized(R"({"$v0":null})", R"({"name":"$v0","op":"FreeVariable"})"), ""},
      {"GENERALIZE", "", "", refused("kernel request missing expression")},
      {"GENERALIZE", R"("declarations":{})", "", refused("kernel request missing expression")},
      {"GENERALIZE", expression("null"), generalized("{}", "null"), ""},
  };
  for (const OperationCase& c : cases) expect_kernel("B", c);
}

// Eleven symbols are the fewest that bring in $v10, the first name for which byte order and number
// order disagree.
TEST(Generalize, MetavariablesAreNumberedByFirstOccurrence) {
  std::string args;
  std::string metavariables;
  std::string pattern_args;
  const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"};
  // The names differ from one another, so operand n is a first occurrence and takes the number n.
  for (int n = 0; n < 11; ++n) args += std::string(n ? "," : "") + free_variable(names[n]);
  // Byte order: $v0, $v1, $v10, $v2 ...
  const int order[] = {0, 1, 10, 2, 3, 4, 5, 6, 7, 8, 9};
  // Position and number part ways here: at i = 2 the number is 10, which writes "$v10" with the
  // canonical name "k" ahead of "$v2" with "c".
  for (int i = 0; i < 11; ++i) {
    int n = order[i];
    metavariables += std::string(i ? "," : "") + R"("$v)" + std::to_string(n) + R"(":)" + declaration(names[n]);
  }
  // The pattern keeps the order of the operands, so plain counting is right here, unlike in the
  // map of metavariables above.
  for (int n = 0; n < 11; ++n) {
    pattern_args += std::string(n ? "," : "") + R"({"name":"$v)" + std::to_string(n) + R"(","op":"FreeVariable"})";
  }
  expect_kernel("B", {"GENERALIZE", expression(R"({"op":"F","args":[)" + args + "]}"),
                      generalized("{" + metavariables + "}", R"({"args":[)" + pattern_args + R"(],"op":"F"})"), ""});
}

// The number in $i0, $i1 and so on is the count of binders around the one being renamed, which is
// why siblings share a name and nested binders do not. Bound indices use up no $v number. Members
// are walked in byte order, so in the first case "body" comes before "upper", and a takes $v0 and
// n takes $v1 although the limit is written first.
TEST(Generalize, BoundIndicesBecomeIndexVariablesByDepth) {
  // Holds both kinds of name at once: the base a becomes a tensor metavariable of rank one, while
  // its index i follows the binder around it.
  const std::string a_i = R"({"op":"IndexedValue","name":"a","indices":[)" + bound("i") + "]}";
  const std::string i_times_j = R"({"op":"Multiply","args":[)" + bound("i") + "," + bound("j") + "]}";
  const OperationCase cases[] = {
      {"GENERALIZE",
       expression(R"({"op":"FiniteSum","bound_index":"i","lower":0,"upper":)" + free_variable("n") + R"(,"body":)" + a_i + "}"),
       generalized(R"({"$v0":)" + declaration("a", "tensor", "[null]") + R"(,"$v1":)" + declaration("n") + "}",
                   R"({"body":{"indices":[{"name":"$i0","op":"BoundVariable"}],"name":"$v0","op":"IndexedValue"},)"
                   R"("bound_index":"$i0","lower":0,"op":"FiniteSum","upper":{"name":"$v1","op":"FreeVariable"}})"),
       ""},
      // Nested binders: $i1 inside $i0; siblings both $i0.
      {"GENERALIZE", expression(sum("i", R"({"op":"FiniteProduct","bound_index":"j","body":)" + i_times_j + "}")),
       generalized("{}", R"({"body":{"body":{"args":[{"name":"$i0","op":"BoundVariable"},{"name":"$i1","op":"BoundVariable"}],)"
                         R"("op":"Multiply"},"bound_index":"$i1","op":"FiniteProduct"},"bound_index":"$i0","op":"FiniteSum"})"),
       ""},
      {"GENERALIZE", expression(add(sum("i", bound("i")), R"({"op":"InfiniteSeries","bound_index":"k","body":)" + bound("k") + "}")),
       generalized("{}", R"({"args":[{"body":{"name":"$i0","op":"BoundVariable"},"bound_index":"$i0","op":"FiniteSum"},)"
                         R"({"body":{"name":"$i0","op":"BoundVariable"},"bound_index":"$i0","op":"InfiniteSeries"}],"op":"Add"})"),
       ""},
      // An inner binder that reuses an outer name shadows it and still takes
      // its own depth, so the binder inside it gets a third variable instead
      // of sharing the second.
      {"GENERALIZE", expression(sum("i", add(bound("i"), sum("i", sum("j", i_times_j))))),
       generalized("{}",
                   R"({"body":{"args":[{"name":"$i0","op":"BoundVariable"},{"body":{"body":{"args":[)"
                   R"({"name":"$i1","op":"BoundVariable"},{"name":"$i2","op":"BoundVariable"}],"op":"Multiply"},)"
                   R"("bound_index":"$i2","op":"FiniteSum"},"bound_index":"$i1","op":"FiniteSum"}],"op":"Add"},)"
                   R"("bound_index":"$i0","op":"FiniteSum"})"),
       ""},
      // A binder without "bound_index" gets one.
      {"GENERALIZE", expression(R"({"op":"FiniteSum","body":1})"),
       generalized("{}", R"({"body":1,"bound_index":"$i0","op":"FiniteSum"})"), ""},
      // Indexed bases are never bound indices.
      {"GENERALIZE", expression(sum("a", R"({"op":"IndexedValue","name":"a","indices":[]})")),
       generalized(R"({"$v0":)" + declaration("a", "tensor", "[]") + "}",
                   R"({"body":{"indices":[],"name":"$v0","op":"IndexedValue"},"bound_index":"$i0","op":"FiniteSum"})"),
       ""},
  };
  for (const OperationCase& c : cases) expect_kernel("B", c);
}

// Dropping works at different depths: "reduction_order" goes from inside "meta" while "keep"
// stays. The content of "type" is left as it is, so the "source_span" inside it survives.
TEST(Generalize, RepresentationMembersAreDropped) {
  expect_kernel(
      "B",
      {"GENERALIZE",
       expression(
           R"({"op":"Add","source_span":{"line":1},"args":[{"op":"Constant","value":2.0,"numeral_representation":"2.0",)"
           R"("lowered_from":"x"},{"op":"FreeVariable","name":"x","source_spans":[],"type":{"source_span":1}}],)"
           R"("meta":{"reduction_order":"left","keep":true}})"),
       generalized(
           R"({"$v0":)" + declaration("x") + "}",
           R"({"args":[{"op":"Constant","value":2.0},{"name":"$v0","op":"FreeVariable","type":{"source_span":1}}],)"
           R"("meta":{"keep":true},"op":"Add"})"),
       ""});
  // These names do not occur in the request above, so the predicate is asked directly. "line"
  // disappeared there only because it sat inside a dropped "source_span"; by itself it is an
  // ordinary member.
  EXPECT_TRUE(ignored_generalization_field("alignment_constraints"));
  EXPECT_TRUE(ignored_generalization_field("source_node_ids"));
  EXPECT_FALSE(ignored_generalization_field("line"));
  EXPECT_FALSE(ignored_generalization_field("provenance"));
}

// Replaces every string that names a pattern variable by its text.
json::Value instantiate(const json::Value& pattern, const json::Object& substitution) {
  // A string without a substitution is a text both sides share and is returned unchanged. This
  // needs inputs whose own texts do not look like $g0, which holds for the names PairMaker draws.
  if (const json::String* text = pattern.if_string()) {
    const json::Value* replacement = substitution.find(*text);
    return replacement ? *replacement : pattern;
  }
  if (const json::Array* elements = pattern.if_array()) {
    json::Array result;
    for (const json::Value& element : *elements) result.push_back(instantiate(element, substitution));
    return result;
  }
  if (const json::Object* object = pattern.if_object()) {
    json::Object result;
    // Keys are copied as they are, since the pattern puts variables in values and not in member
    // names.
    for (const json::Member& member : *object) result.insert_or_assign(member.key, instantiate(member.value, substitution));
    return result;
  }
  return pattern;
}

// Random IR-like values, and a second one that differs from the first in some
// texts and, now and then, in something no pattern can express.
class PairMaker {
 public:
  explicit PairMaker(unsigned seed) : random_(seed) {}

  // No branch makes a null, and the law below depends on that. An absent member counts as null, so
  // {} against {"b":null} would give a pattern that holds "b", and instantiating it would not give
  // back {}.
  json::Value make(int depth) {
    // At depth zero the draw is limited to the three leaf kinds, which ends the recursion. Above
    // that, draws 4 and 5 both fall to the default, making objects twice as likely as another
    // kind.
    switch (depth <= 0 ? random_() % 3 : random_() % 6) {
      case 0: return json::Value(name());
      case 1: return json::Value(static_cast<int>(random_() % 4));
      case 2: return random_() % 2 ? json::Value(0.5) : json::Value(random_() % 2 == 0);
      case 3: {
        json::Array elements;
        // The length, 0 to 3, is drawn once in the initializer and then counted down.
        for (unsigned i = random_() % 4; i > 0; --i) elements.push_back(make(depth - 1));
        return elements;
      }
      default: {
        // "Constant" is left out of the operations because two differing Constants reject even
        // where just a text differs.
        static const char* ops[] = {"Add", "FreeVariable", "FunctionCall", "Subtract"};
        static const char* keys[] = {"args", "name", "value", "body", "source_span"};
        json::Object node;
        if (random_() % 4) node.insert_or_assign("op", ops[random_() % 4]);
        // A key drawn twice overwrites its earlier value, so an object may end with fewer members
        // than were drawn.
        for (unsigned i = random_() % 4; i > 0; --i) node.insert_or_assign(keys[random_() % 5], make(depth - 1));
        return node;
      }
    }
  }

  // Strings are handled before the replacement below, so a string stays a string and its change
  // can be expressed by a variable. One in three is redrawn, and the redraw may pick the same text
  // again.
  json::Value vary(const json::Value& value) {
    if (value.is_string()) return random_() % 3 ? value : json::Value(name());
    // About one value in forty is replaced by something unrelated, often of another kind, which is
    // what brings rejections into the run.
    if (random_() % 40 == 0) return make(1);
    if (const json::Array* elements = value.if_array()) {
      json::Array result;
      for (const json::Value& element : *elements) result.push_back(vary(element));
      return result;
    }
    if (const json::Object* object = value.if_object()) {
      json::Object result;
      for (const json::Member& member : *object) {
        // Keys and the value of "op" are carried over, because a change in either would reject
        // nearly all pairs before their texts were compared.
        result.insert_or_assign(member.key, member.key == "op" ? member.value : vary(member.value));
      }
      return result;
    }
    return value;
  }

 private:
  std::string name() {
    static const char* names[] = {"x", "y", "z", "sin", "cos", ""};
    return names[random_() % 6];
  }

  std::mt19937 random_;
};

TEST(AntiUnifyLaw, SubstitutionsGiveBackBothSides) {
  PairMaker maker(2024);
  int succeeded = 0;
  for (int round = 0; round < 2000; ++round) {
    json::Value left = maker.make(4);
    json::Value right = maker.vary(left);
    json::Value answer = anti_unify_expression(left, right);
    // These references point into the answer, which must therefore stay a named value until the
    // end of the round.
    const json::Object& left_substitution = answer.get("left_substitution")->as_object();
    const json::Object& right_substitution = answer.get("right_substitution")->as_object();
    // Holds for rejected pairs as well: a variable is entered in both maps together, also when the
    // walk stops later.
    ASSERT_EQ(left_substitution.size(), right_substitution.size());
    if (answer.get("status")->as_string() != "ANTI_UNIFICATION_SUCCEEDED") {
      EXPECT_TRUE(answer.get("pattern")->is_null());
      continue;
    }
    ++succeeded;
    const json::Value& pattern = *answer.get("pattern");
    // Comparing the written texts asks for the same spelling, so a number that turned from 2 into
    // 2.0 would fail.
    EXPECT_EQ(json::to_compact(instantiate(pattern, left_substitution)), json::to_compact(left));
    EXPECT_EQ(json::to_compact(instantiate(pattern, right_substitution)), json::to_compact(right));
    // The generalization of a value with itself is the value, with nothing to substitute.
    EXPECT_EQ(json::to_compact(anti_unify_expression(left, left)),
              R"({"left_substitution":{},"pattern":)" + json::to_compact(left) +
                  R"(,"right_substitution":{},"status":"ANTI_UNIFICATION_SUCCEEDED"})");
  }
  // Both outcomes are exercised.
  EXPECT_GT(succeeded, 500);
  // At least one pair must be rejected, and the lower limit above keeps the law from passing with
  // few patterns tested.
  EXPECT_LT(succeeded, 2000);
}

}  // namespace
}  // namespace quorlin::unify
