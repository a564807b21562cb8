// Canonical form, semantic hash and semantic equality: the exact canonical
// texts, the exact hashed bytes, and the laws that tie hash to equality.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "canonical/canonical.h"
#include "canonical/compact_order.h"
#include "digest/digest.h"
#include "json/text.h"

namespace quorlin::canonical {
namespace {

using json::Array;
using json::Object;
using json::Value;

struct TextCase {
  const char* input;
  const char* canonical;
};

std::string canonical_text(std::string_view input, const CanonicalOptions& options = {}) {
  return json::to_compact(canonicalize(json::parse(input), options));
}

void expect_canonical(const TextCase* begin, const TextCase* end, const CanonicalOptions& options = {}) {
  for (const TextCase* c = begin; c != end; ++c) EXPECT_EQ(canonical_text(c->input, options), c->canonical) << c->input;
}

// Shorthands for the JSON of the cases.
#define FV(n) R"({"op":"FreeVariable","name":")" n R"("})"
#define BV(n) R"({"op":"BoundVariable","name":")" n R"("})"
#define K(v) R"({"op":"Constant","value":)" #v "}"
#define SUM(k, body) \
  R"({"op":"FiniteSum","bound_index":")" k R"(","index_domain":{"lower":)" K(0) R"(,"upper_exclusive":)" FV("n") R"(},"body":)" body "}"

TEST(CanonicalNumbers, IntegralNumbersBecomeSignedIntegers) {
  const TextCase cases[] = {
      {"1.0", "1"},
      {"1", "1"},
      {"1e0", "1"},
      {"-0.0", "0"},
      {"-3.0", "-3"},
      {"2.5", "2.5"},
      {"-1e-7", "-1e-7"},
      {"1e16", "10000000000000000"},
      {"1e300", "1e+300"},
      {"9007199254740993", "9007199254740992"},          // 2^53 + 1: its nearest double
      {"9223372036854775808.0", "9223372036854775807"},  // the double 2^63 saturates
      {"9223372036854775808", "9223372036854775807"},    // so does the integer 2^63
      {"9223372036854775807", "9223372036854775807"},    // rounds up to 2^63 as a double
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775808.0", "-9223372036854775808"},
      {"18446744073709551615", "18446744073709551615"},  // its double exceeds 2^63
      {"1.8446744073709552e19", "1.8446744073709552e+19"},
      {R"([1.0,{"a":[2.0,"3.0"]},true,null])", R"([1,{"a":[2,"3.0"]},true,null])"},
  };
  expect_canonical(std::begin(cases), std::end(cases));
  // Whatever the switches.
  CanonicalOptions off{false, false, false, false};
  EXPECT_EQ(canonical_text(R"({"op":"Constant","value":4.0,"line":1.0})", off), R"({"line":1,"op":"Constant","value":4})");
}

TEST(CanonicalRenaming, FreeAndBoundNames) {
  const TextCase cases[] = {
      {FV("x"), R"({"name":"_v0","op":"FreeVariable"})"},
      // Free names numbered by first appearance, one table for the whole value,
      // shared by FreeVariable and IndexedValue.
      {R"({"op":"Subtract","args":[)" FV("y") "," FV("x") "]}",
       R"({"args":[{"name":"_v0","op":"FreeVariable"},{"name":"_v1","op":"FreeVariable"}],"op":"Subtract"})"},
      {R"({"op":"Subtract","args":[)" FV("x") R"(,{"op":"IndexedValue","name":"x","indices":[)" FV("i") "]}," FV("i") "]}",
       R"({"args":[{"name":"_v0","op":"FreeVariable"},{"indices":[{"name":"_v1","op":"FreeVariable"}],"name":"_v0","op":"IndexedValue"},)"
       R"({"name":"_v1","op":"FreeVariable"}],"op":"Subtract"})"},
      // Numbers follow the walk: members in ascending key order.
      {R"({"op":"Select","then":)" FV("a") R"(,"else":)" FV("b") R"(,"condition":)" FV("c") "}",
       R"({"condition":{"name":"_v0","op":"FreeVariable"},"else":{"name":"_v1","op":"FreeVariable"},"op":"Select","then":{"name":"_v2","op":"FreeVariable"}})"},
      // A binder is numbered on entry; its new name holds in all its members.
      {SUM("k", BV("k")),
       R"({"body":{"name":"_b0","op":"BoundVariable"},"bound_index":"_b0","index_domain":{"lower":{"op":"Constant","value":0},)"
       R"("upper_exclusive":{"name":"_v0","op":"FreeVariable"}},"op":"FiniteSum"})"},
      // A nested binder reusing the outer name gets the next number; outside it
      // the name means the outer binder again.
      {SUM("k", R"({"op":"Subtract","args":[)" SUM("k", BV("k")) "," BV("k") "]}"),
       R"({"body":{"args":[{"body":{"name":"_b1","op":"BoundVariable"},"bound_index":"_b1","index_domain":{"lower":{"op":"Constant","value":0},)"
       R"("upper_exclusive":{"name":"_v0","op":"FreeVariable"}},"op":"FiniteSum"},{"name":"_b0","op":"BoundVariable"}],"op":"Subtract"},)"
       R"("bound_index":"_b0","index_domain":{"lower":{"op":"Constant","value":0},"upper_exclusive":{"name":"_v0","op":"FreeVariable"}},"op":"FiniteSum"})"},
      // An unmapped BoundVariable keeps its spelling.
      {BV("k"), R"({"name":"k","op":"BoundVariable"})"},
      // "bound_index" binds on any node; a non-string one renames nothing and
      // uses no number.
      {R"({"op":"Subtract","args":[{"op":"Mystery","bound_index":7,"body":)" BV("k") R"(},{"op":"Mystery","bound_index":"k","body":)" BV("k") "}]}",
       R"({"args":[{"body":{"name":"k","op":"BoundVariable"},"bound_index":7,"op":"Mystery"},)"
       R"({"body":{"name":"_b0","op":"BoundVariable"},"bound_index":"_b0","op":"Mystery"}],"op":"Subtract"})"},
      // "variable" binds on Lambda, Integral and Derivative only.
      {R"({"op":"Integral","variable":"t","integrand":)" BV("t") "}",
       R"({"integrand":{"name":"_b0","op":"BoundVariable"},"op":"Integral","variable":"_b0"})"},
      {R"({"op":"Lambda","variable":"t","body":)" BV("t") "}", R"({"body":{"name":"_b0","op":"BoundVariable"},"op":"Lambda","variable":"_b0"})"},
      {R"({"op":"Derivative","variable":"t","body":)" BV("t") "}",
       R"({"body":{"name":"_b0","op":"BoundVariable"},"op":"Derivative","variable":"_b0"})"},
      {R"({"op":"Limit","variable":"t","body":)" BV("t") "}", R"({"body":{"name":"t","op":"BoundVariable"},"op":"Limit","variable":"t"})"},
      // The TeX parser's "bound_variable" is not a binder key.
      {R"({"op":"DefiniteIntegral","bound_variable":"t","lower":)" K(0) R"(,"upper":)" FV("b") R"(,"body":)" BV("t") "}",
       R"({"body":{"name":"t","op":"BoundVariable"},"bound_variable":"t","lower":{"op":"Constant","value":0},"op":"DefiniteIntegral",)"
       R"("upper":{"name":"_v0","op":"FreeVariable"}})"},
      // A BoundVariable that itself binds: its name means the enclosing binder.
      {SUM("k", R"({"op":"BoundVariable","name":"k","bound_index":"k"})"),
       R"({"body":{"bound_index":"_b1","name":"_b0","op":"BoundVariable"},"bound_index":"_b0","index_domain":{"lower":{"op":"Constant","value":0},)"
       R"("upper_exclusive":{"name":"_v0","op":"FreeVariable"}},"op":"FiniteSum"})"},
      // Names are renamed only on their own operations and only as strings.
      {R"({"op":"FunctionCall","name":"sin","args":[{"op":"FreeVariable","name":5}]})",
       R"({"args":[{"name":5,"op":"FreeVariable"}],"name":"sin","op":"FunctionCall"})"},
  };
  expect_canonical(std::begin(cases), std::end(cases));

  // Renaming off keeps every spelling.
  CanonicalOptions keep_names;
  keep_names.rename_variables = false;
  EXPECT_EQ(canonical_text(SUM("k", FV("x")), keep_names),
            R"({"body":{"name":"x","op":"FreeVariable"},"bound_index":"k","index_domain":{"lower":{"op":"Constant","value":0},)"
            R"("upper_exclusive":{"name":"n","op":"FreeVariable"}},"op":"FiniteSum"})");
}

TEST(CanonicalSorting, CommutativeOperandsSortedByCompactText) {
  const TextCase cases[] = {
      {R"({"op":"Add","args":[)" FV("y") "," FV("x") "]}",
       R"({"args":[{"name":"_v0","op":"FreeVariable"},{"name":"_v1","op":"FreeVariable"}],"op":"Add"})"},
      // Byte order of the texts: "-" < "1" < "9"; a proper prefix first.
      {R"({"op":"Multiply","args":[12,9,1,-1,1.5]})", R"({"args":[-1,1,1.5,12,9],"op":"Multiply"})"},
      // Bytes compare unsigned: non-ASCII after ASCII; escapes as written.
      {"{\"op\":\"BitOr\",\"args\":[\"\xC3\xA9\",\"z\",\"\\u0001\"]}", "{\"args\":[\"\\u0001\",\"z\",\"\xC3\xA9\"],\"op\":\"BitOr\"}"},
      {R"({"op":"BitAnd","args":[3,2]})", R"({"args":[2,3],"op":"BitAnd"})"},
      {R"({"op":"BitXor","args":[3,2]})", R"({"args":[2,3],"op":"BitXor"})"},
      {R"({"op":"LogicalOr","args":[3,2]})", R"({"args":[2,3],"op":"LogicalOr"})"},
      {R"({"op":"LogicalAnd","args":[3,2]})", R"({"args":[2,3],"op":"LogicalAnd"})"},
      // Sorted after the elements are canonical.
      {R"({"op":"Add","args":[{"op":"Constant","value":2.0,"line":3},{"op":"Constant","value":10}]})",
       R"({"args":[{"op":"Constant","value":10},{"op":"Constant","value":2}],"op":"Add"})"},
      // Nested commutative nodes are sorted at every level.
      {R"({"op":"Add","args":[{"op":"Multiply","args":[3,2]},1]})", R"({"args":[1,{"args":[2,3],"op":"Multiply"}],"op":"Add"})"},
      // Other operations keep their order.
      {R"({"op":"Subtract","args":[3,2]})", R"({"args":[3,2],"op":"Subtract"})"},
      {R"({"op":"Divide","args":[3,2]})", R"({"args":[3,2],"op":"Divide"})"},
      {R"({"op":"Power","args":[3,2]})", R"({"args":[3,2],"op":"Power"})"},
      {R"({"op":"Minimum","args":[3,2]})", R"({"args":[3,2],"op":"Minimum"})"},
      {R"({"op":"Maximum","args":[3,2]})", R"({"args":[3,2],"op":"Maximum"})"},
      {R"({"op":"add","args":[3,2]})", R"({"args":[3,2],"op":"add"})"},
      {R"({"op":["Add"],"args":[3,2]})", R"({"args":[3,2],"op":["Add"]})"},
      // One operand, or args that is no array, stay as they are.
      {R"({"op":"Add","args":[3]})", R"({"args":[3],"op":"Add"})"},
      {R"({"op":"Add","args":{"b":2,"a":1}})", R"({"args":{"a":1,"b":2},"op":"Add"})"},
      // Only the "args" member is sorted.
      {R"({"op":"Add","args":[2,1],"terms":[2,1]})", R"({"args":[1,2],"op":"Add","terms":[2,1]})"},
  };
  expect_canonical(std::begin(cases), std::end(cases));

  CanonicalOptions no_sort;
  no_sort.sort_commutative_arguments = false;
  EXPECT_EQ(canonical_text(R"({"op":"Add","args":[3,2]})", no_sort), R"({"args":[3,2],"op":"Add"})");
}

TEST(CanonicalStripping, SourceLocationAndRepresentationMembers) {
  const char* location_keys[] = {"line", "source", "origin", "column", "origins", "location", "provenance",
                                 "source_span", "source_spans", "operator_span", "callable_span", "keyword_spans",
                                 "source_origin", "argument_spans", "condition_span", "source_node_ids",
                                 "source_correspondence"};
  const char* representation_keys[] = {"radix", "literal_text", "lowered_from", "original_text", "reduction_order",
                                       "resolution_trace", "shape_constraints", "mathematical_semantic",
                                       "alignment_constraints", "numeral_representation"};
  // Every listed key, at the top and nested inside a plain data object.
  Object top{{"op", "Constant"}, {"value", 1}, {"source_location", 1}, {"Line", 1}};
  Object nested{{"keep", true}};
  for (const char* key : location_keys) {
    top.insert_or_assign(key, Value(Object{{"op", "FreeVariable"}, {"name", "q"}}));
    nested.insert_or_assign(key, 1);
  }
  for (const char* key : representation_keys) {
    top.insert_or_assign(key, 1);
    nested.insert_or_assign(key, 1);
  }
  top.insert_or_assign("meta", Value(Array{Value(nested)}));
  Value input(std::move(top));

  EXPECT_EQ(json::to_compact(canonicalize(input)),
            R"({"Line":1,"meta":[{"keep":true}],"op":"Constant","source_location":1,"value":1})");

  CanonicalOptions keep_locations;
  keep_locations.strip_source_locations = false;
  Value kept = canonicalize(input, keep_locations);
  for (const char* key : location_keys) EXPECT_NE(kept.get(key), nullptr) << key;
  for (const char* key : representation_keys) EXPECT_EQ(kept.get(key), nullptr) << key;
  // Kept members are walked: their free variables take numbers.
  EXPECT_EQ(json::to_compact(*kept.get("line")), R"({"name":"_v0","op":"FreeVariable"})");

  CanonicalOptions keep_representation;
  keep_representation.strip_representation_details = false;
  Value represented = canonicalize(input, keep_representation);
  for (const char* key : location_keys) EXPECT_EQ(represented.get(key), nullptr) << key;
  for (const char* key : representation_keys) EXPECT_NE(represented.get(key), nullptr) << key;
}

TEST(CanonicalStripping, StrippedMembersAreNeverVisited) {
  // "provenance" sorts before "then": were it visited, x would take _v0.
  const char* input = R"({"op":"Select","provenance":)" FV("x") R"(,"then":)" FV("y") "}";
  EXPECT_EQ(canonical_text(input), R"({"op":"Select","then":{"name":"_v0","op":"FreeVariable"}})");
  CanonicalOptions keep_locations;
  keep_locations.strip_source_locations = false;
  EXPECT_EQ(canonical_text(input, keep_locations),
            R"({"op":"Select","provenance":{"name":"_v0","op":"FreeVariable"},"then":{"name":"_v1","op":"FreeVariable"}})");
}

struct EqualityCase {
  const char* a;
  const char* b;
  bool equal;
};

TEST(SemanticEquality, Cases) {
  const char* s1 = SUM("k", BV("k"));
  const char* s2 = SUM("j", R"({"op":"Multiply","args":[)" BV("j") "," BV("j") "]}");
  const std::string add_s1_s2 = std::string(R"({"op":"Add","args":[)") + s1 + "," + s2 + "]}";
  const std::string add_s2_s1 = std::string(R"({"op":"Add","args":[)") + s2 + "," + s1 + "]}";
  const EqualityCase cases[] = {
      {R"({"op":"Add","args":[)" FV("x") "," FV("y") "]}", R"({"op":"Add","args":[)" FV("y") "," FV("x") "]}", true},
      // Free names are numbered by first appearance, so these coincide too.
      {R"({"op":"Subtract","args":[)" FV("x") "," FV("y") "]}", R"({"op":"Subtract","args":[)" FV("y") "," FV("x") "]}", true},
      // The operand that comes first takes _v0.
      {R"({"op":"Add","args":[)" FV("x") R"(,{"op":"Power","args":[)" FV("y") "," K(2) "]}]}",
       R"({"op":"Add","args":[{"op":"Power","args":[)" FV("y") "," K(2) "]}," FV("x") "]}", false},
      {SUM("k", BV("k")), SUM("j", BV("j")), true},
      {add_s1_s2.c_str(), add_s2_s1.c_str(), false},
      {R"({"op":"Add","args":[)" K(1) "," K(2) "]}", R"({"op":"Add","args":[)" K(2) "," K(1) "]}", true},
      {R"({"op":"Add","args":[)" K(1) "," K(2) "]}", R"({"op":"Multiply","args":[)" K(1) "," K(2) "]}", false},
      {R"({"op":"Divide","args":[)" K(1) "," K(2) "]}", R"({"op":"Divide","args":[)" K(2) "," K(1) "]}", false},
      {K(3), K(3.0), true},
      {K(3), K(3.5), false},
      {R"({"op":"Constant","value":1,"line":4,"literal_text":"1.0"})", K(1), true},
      // Parsed integrals that differ only in their variable letter.
      {R"({"op":"DefiniteIntegral","bound_variable":"t","body":)" BV("t") "}",
       R"({"op":"DefiniteIntegral","bound_variable":"s","body":)" BV("s") "}", false},
      {R"({"op":"Integral","variable":"t","integrand":)" BV("t") "}", R"({"op":"Integral","variable":"s","integrand":)" BV("s") "}", true},
      {"[1.0,2]", "[1,2.0]", true},
      {"[1,2]", "[2,1]", false},
      {R"("x")", R"("y")", false},
  };
  for (const EqualityCase& c : cases) {
    Value a = json::parse(c.a);
    Value b = json::parse(c.b);
    EXPECT_EQ(semantic_equal(a, b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(semantic_hash(a) == semantic_hash(b), c.equal) << c.a << " vs " << c.b;
  }
}

TEST(SemanticHash, DigestOfExactCanonicalBytes) {
  EXPECT_EQ(semantic_hash(json::parse(FV("x"))), "97b3376ce5999b7575704659069a6c83d34a837209cc8a54e261b3da277a390d");
  EXPECT_EQ(semantic_hash(json::parse(FV("x"))), digest::sha256_hex(R"({"name":"_v0","op":"FreeVariable"})"));
  const std::string sum_digest = digest::sha256_hex(
      R"({"args":[{"name":"_v0","op":"FreeVariable"},{"name":"_v1","op":"FreeVariable"}],"op":"Add"})");
  EXPECT_EQ(sum_digest, "2b5281e12657595831e67db863981b611619b59afd26859c95c7b3f96d4fcb6c");
  EXPECT_EQ(semantic_hash(json::parse(R"({"op":"Add","args":[)" FV("x") "," FV("y") "]}")), sum_digest);
  EXPECT_EQ(semantic_hash(json::parse(R"({"op":"Add","args":[)" FV("y") "," FV("x") "]}")), sum_digest);
  EXPECT_EQ(semantic_hash(json::parse("3")), digest::sha256_hex("3"));
  EXPECT_EQ(semantic_hash(json::parse("3.0")), digest::sha256_hex("3"));

  // Under other switches the hash covers what they keep.
  const char* located = R"({"op":"Constant","value":2.0,"line":7})";
  CanonicalOptions keep_locations;
  keep_locations.strip_source_locations = false;
  EXPECT_EQ(semantic_hash(json::parse(located), keep_locations),
            digest::sha256_hex(R"({"line":7,"op":"Constant","value":2})"));
  EXPECT_EQ(semantic_hash(json::parse(located)), digest::sha256_hex(R"({"op":"Constant","value":2})"));
}

TEST(Canonicalize, NumberingPrecedesSortingSoCanonicalFormsMayRenumber) {
  // x sits in the operand that sorts last, so the canonical form holds _v1
  // before _v0, and canonicalizing it again exchanges the two names.
  Value input = json::parse(R"({"op":"Add","args":[{"op":"Negate","args":[)" K(2) "," FV("x") R"(]},)"
                            R"({"op":"Negate","args":[)" K(1) "," FV("y") "]}]}");
  Value once = canonicalize(input);
  EXPECT_EQ(json::to_compact(once),
            R"({"args":[{"args":[{"op":"Constant","value":1},{"name":"_v1","op":"FreeVariable"}],"op":"Negate"},)"
            R"({"args":[{"op":"Constant","value":2},{"name":"_v0","op":"FreeVariable"}],"op":"Negate"}],"op":"Add"})");
  EXPECT_NE(canonicalize(once), once);
}

TEST(Canonicalize, DeepChainsSortedAtEveryLevel) {
  // ((((x + c0) + c1) + ...), far deeper than the JSON reader allows: each
  // level sorts an operand holding the whole chain below it.
  constexpr int kDepth = 3000;
  Value chain = json::parse(FV("x"));
  for (int i = 0; i < kDepth; ++i) {
    Array args;
    args.push_back(Value(Object{{"op", "Constant"}, {"value", static_cast<double>(i % 7)}}));
    args.push_back(std::move(chain));
    Object node;
    node.insert_or_assign("args", std::move(args));
    node.insert_or_assign("op", "Add");
    node.insert_or_assign("line", i);
    chain = Value(std::move(node));
  }
  Value canonical = canonicalize(chain);
  // The chain ({"args":...) sorts before each constant ({"op":...).
  const Value* innermost = &canonical;
  for (int i = 0; i < kDepth; ++i) {
    ASSERT_EQ(innermost->get("line"), nullptr);
    const Array& args = innermost->get("args")->as_array();
    ASSERT_EQ(args[1], Value(Object{{"op", "Constant"}, {"value", static_cast<unsigned>((kDepth - 1 - i) % 7)}}));
    innermost = &args[0];
  }
  EXPECT_EQ(json::to_compact(*innermost), R"({"name":"_v0","op":"FreeVariable"})");
  EXPECT_EQ(semantic_hash(chain), digest::sha256_hex(json::to_compact(canonical)));
}

TEST(CompactOrder, AgreesWithComparingWrittenTexts) {
  const char* values[] = {
      "null", "true", "false", "0", "-1", "1", "12", "1.5", "1e+300", R"("")", R"("a")", R"("ab")",
      R"("a\"b")", "\"\\u0001\"", "\"\xC3\xA9\"", "[]", "[1]", "[1,2]", "[[1],2]", "{}", R"({"a":1})",
      R"({"a":1,"b":[]})", R"({"a":[1,{"b":"c"}]})", R"({"ab":1})", R"({"op":"Constant","value":10})",
      R"({"op":"Constant","value":9})",
  };
  auto sign = [](int x) { return (x > 0) - (x < 0); };
  for (const char* a : values) {
    for (const char* b : values) {
      Value va = json::parse(a);
      Value vb = json::parse(b);
      EXPECT_EQ(sign(compare_compact_text(va, vb)), sign(json::to_compact(va).compare(json::to_compact(vb))))
          << a << " vs " << b;
    }
  }
}

// Generated IR: an abstract expression written out in two spellings that must
// be semantically equal, and a third with commutative operands reordered.
struct Expression {
  enum class Kind { Constant, Free, Bound, Commutative, Ordered, Sum } kind;
  std::string op;
  int number = 0;  // constant value or free-variable index
  std::vector<Expression> children;
};

Expression generate(std::mt19937& random, int depth, bool in_binder) {
  static const char* const kCommutative[] = {"Add", "Multiply", "BitAnd", "LogicalOr"};
  static const char* const kOrdered[] = {"Subtract", "Divide", "Power", "Negate"};
  int choice = static_cast<int>(random() % (depth <= 0 ? 3 : 6));
  Expression e;
  switch (choice) {
    case 0: e.kind = Expression::Kind::Constant; e.number = static_cast<int>(random() % 5); return e;
    case 1: e.kind = Expression::Kind::Free; e.number = static_cast<int>(random() % 4); return e;
    case 2:
      if (in_binder) {
        e.kind = Expression::Kind::Bound;
        return e;
      }
      e.kind = Expression::Kind::Free;
      e.number = static_cast<int>(random() % 4);
      return e;
    case 3: {
      e.kind = Expression::Kind::Commutative;
      e.op = kCommutative[random() % 4];
      int count = 2 + static_cast<int>(random() % 3);
      for (int i = 0; i < count; ++i) e.children.push_back(generate(random, depth - 1, in_binder));
      return e;
    }
    case 4: {
      e.kind = Expression::Kind::Ordered;
      e.op = kOrdered[random() % 4];
      int count = e.op == "Negate" ? 1 : 2;
      for (int i = 0; i < count; ++i) e.children.push_back(generate(random, depth - 1, in_binder));
      return e;
    }
    default: {
      // The body refers to this binder only. The bounds hold no bound
      // variables: they lie in the binder's own scope, so a bound that named
      // an outer binder of the same spelling would mean this one.
      e.kind = Expression::Kind::Sum;
      e.children.push_back(generate(random, depth - 1, false));
      e.children.push_back(generate(random, depth - 1, true));
      return e;
    }
  }
}

struct Spelling {
  bool plain = true;  // plain: names x0.., every binder "k" (shadowing); else
                      // other names, unique binders, doubles, extra members
  bool reverse_commutative = false;
  std::mt19937* random = nullptr;
};

Value write(const Expression& e, const Spelling& spelling, int& binders, const std::string& bound) {
  Object node;
  auto decorate = [&](Object& object) {
    if (spelling.plain) return;
    switch ((*spelling.random)() % 4) {
      case 0: object.insert_or_assign("line", static_cast<unsigned>((*spelling.random)() % 100)); break;
      case 1: object.insert_or_assign("source_span", Value(Object{{"path", "m.py"}, {"start_line", 3}})); break;
      case 2: object.insert_or_assign("provenance", Value(Object{{"op", "FreeVariable"}, {"name", "noise"}})); break;
      default: break;
    }
  };
  switch (e.kind) {
    case Expression::Kind::Constant:
      node.insert_or_assign("op", "Constant");
      node.insert_or_assign("value", spelling.plain ? Value(e.number) : Value(static_cast<double>(e.number)));
      if (!spelling.plain) node.insert_or_assign("literal_text", std::to_string(e.number) + ".0");
      break;
    case Expression::Kind::Free: {
      static const char* const kOtherNames[] = {"w", "alpha", "b", "theta"};
      node.insert_or_assign("op", "FreeVariable");
      node.insert_or_assign("name", spelling.plain ? "x" + std::to_string(e.number) : kOtherNames[3 - e.number]);
      break;
    }
    case Expression::Kind::Bound:
      node.insert_or_assign("op", "BoundVariable");
      node.insert_or_assign("name", bound);
      break;
    case Expression::Kind::Commutative:
    case Expression::Kind::Ordered: {
      Array args;
      for (const Expression& child : e.children) args.push_back(write(child, spelling, binders, bound));
      if (e.kind == Expression::Kind::Commutative && spelling.reverse_commutative) std::reverse(args.begin(), args.end());
      node.insert_or_assign("op", e.op);
      node.insert_or_assign("args", std::move(args));
      break;
    }
    case Expression::Kind::Sum: {
      std::string name = spelling.plain ? "k" : "m" + std::to_string(binders++);
      Object domain{{"lower", Value(Object{{"op", "Constant"}, {"value", 0}})}};
      domain.insert_or_assign("upper_exclusive", write(e.children[0], spelling, binders, bound));
      node.insert_or_assign("op", "FiniteSum");
      node.insert_or_assign("bound_index", name);
      node.insert_or_assign("index_domain", Value(std::move(domain)));
      node.insert_or_assign("body", write(e.children[1], spelling, binders, name));
      break;
    }
  }
  decorate(node);
  return Value(std::move(node));
}

TEST(CanonicalProperties, HashAgreesWithEqualityOnGeneratedIr) {
  std::mt19937 random(20240611);
  const CanonicalOptions switch_sets[] = {
      {true, true, true, false}, {true, true, false, true}, {false, true, true, false},
      {false, false, false, true}, {true, false, false, false},
  };
  for (int round = 0; round < 300; ++round) {
    Expression e = generate(random, 5, false);
    int binders = 0;
    Value plain = write(e, Spelling{true, false, &random}, binders, "");
    Value respelled = write(e, Spelling{false, false, &random}, binders, "");
    Value reordered = write(e, Spelling{false, true, &random}, binders, "");
    const std::string text = json::to_compact(plain);

    // Renamed variables, doubles for integers, extra source and representation
    // members: the same formula.
    EXPECT_TRUE(semantic_equal(plain, respelled)) << text;
    EXPECT_EQ(semantic_hash(plain), semantic_hash(respelled)) << text;
    // Reordered commutative operands may or may not meet the same numbering;
    // either way hash and equality agree.
    EXPECT_EQ(semantic_equal(plain, reordered), semantic_hash(plain) == semantic_hash(reordered)) << text;
    EXPECT_EQ(semantic_equal(respelled, reordered), semantic_hash(respelled) == semantic_hash(reordered)) << text;

    // Stripping, number forms, sorting alone and renaming alone are idempotent.
    for (const CanonicalOptions& options : switch_sets) {
      for (const Value* value : {&plain, &respelled, &reordered}) {
        Value once = canonicalize(*value, options);
        EXPECT_EQ(canonicalize(once, options), once) << json::to_compact(*value);
      }
    }
  }
}

#undef FV
#undef BV
// Texts that agree for hundreds of bytes, texts that are prefixes of others,
// escapes and bytes above 0x7F sort in the order of the written texts.
TEST(CompactOrder, SortingByCompactTextAgreesWithSortingWrittenTexts) {
  const std::string long_prefix(600, 'a');
  std::vector<Value> pool = {
      Value(long_prefix + "b"), Value(long_prefix + "a"), Value(long_prefix), Value(long_prefix + "\xC3\xA9"),
      Value(long_prefix.substr(0, 505)), Value(long_prefix + "\""), json::parse("[1,2]"), json::parse("[1]"),
      json::parse("[]"), json::parse(R"({"op":"Constant","value":10})"), json::parse(R"({"op":"Constant","value":9})"),
      Value(Object{{"a", Value(long_prefix + "z")}}), Value(Object{{"a", Value(long_prefix + "y")}}), Value(-1), Value(0),
      Value(nullptr), Value(1.5), Value(long_prefix.substr(0, 510)), Value(long_prefix.substr(0, 511)),
  };
  std::mt19937_64 random(5);
  for (std::size_t size : {0, 1, 7, 8, 9, 40, 200}) {
    Array values;
    for (std::size_t i = 0; i < size; ++i) values.push_back(pool[random() % pool.size()]);
    std::vector<std::string> expected;
    for (const Value& value : values) expected.push_back(json::to_compact(value));
    std::stable_sort(expected.begin(), expected.end());
    std::stable_sort(values.begin(), values.end(),
                     [](const Value& a, const Value& b) { return compare_compact_text(a, b) < 0; });
    std::vector<std::string> sorted;
    for (const Value& value : values) sorted.push_back(json::to_compact(value));
    EXPECT_EQ(sorted, expected) << size << " values";
  }
}

#undef K
#undef SUM

}  // namespace
}  // namespace quorlin::canonical
