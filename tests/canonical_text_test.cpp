// The canonical text is written straight from the input, without building
// the canonical value; it must be, byte for byte, the compact text of that
// value under every combination of the switches. Seeded random values mix
// IR with what is not IR: operands whose texts are prefixes of one another
// or differ only in bytes above 0x7F, binders that shadow and reuse names,
// stripped members holding names, "args" that is no array or belongs to an
// ordered operation, numbers in every representation.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "canonical/canonical.h"
#include "canonical/compact_order.h"
#include "digest/digest.h"
#include "json/text.h"
#include "harness.h"

namespace quorlin::canonical {
namespace {

using json::Array;
using json::Object;
using json::Value;

class RandomValue {
 public:
  explicit RandomValue(std::uint64_t seed) : random_(seed) {}

  Value expression(int depth) {
    switch (pick(depth <= 0 ? 4 : 11)) {
      case 0: return variable("FreeVariable");
      case 1: return variable("BoundVariable");
      case 2: return Value(Object{{"op", "Constant"}, {"value", number()}});
      case 3: return scalar();
      case 4: return binder(depth);
      case 5: {
        Object node{{"op", "IndexedValue"}, {"name", name()}};
        node.insert_or_assign("indices", Value(operands(depth)));
        return Value(std::move(node));
      }
      case 6: {
        // "args" that is no array, under a commutative operation.
        return Value(Object{{"op", operation()}, {"args", expression(depth - 1)}});
      }
      case 7: {
        Array elements = operands(depth);
        elements.push_back(scalar());
        return Value(std::move(elements));
      }
      default: {
        Object node{{"op", operation()}};
        node.insert_or_assign("args", Value(operands(depth)));
        add_noise(node, depth);
        return Value(std::move(node));
      }
    }
  }

 private:
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

  std::string name() {
    static const char* const kNames[] = {"x", "y", "k", "i", "x1", "\xc3\xa9", "a\"b", "z\x7f"};
    return kNames[pick(8)];
  }

  std::string_view operation() {
    static const char* const kOperations[] = {"Add",      "Multiply",  "BitAnd",     "BitOr",    "BitXor",
                                              "LogicalOr", "LogicalAnd", "Subtract", "Divide", "Power"};
    return kOperations[pick(10)];
  }

  Value number() {
    switch (pick(7)) {
      case 0: return Value(static_cast<std::uint64_t>(pick(20)));
      case 1: return Value(-static_cast<std::int64_t>(pick(20)) - 1);
      case 2: return Value(static_cast<double>(pick(20)));
      case 3: return Value(static_cast<double>(pick(20)) + 0.5);
      case 4: return Value(1e300);
      case 5: return Value(static_cast<std::uint64_t>(18446744073709551615ULL));
      default: return Value(static_cast<std::uint64_t>(pick(3) * 10 + 1));  // 1, 11, 21: prefixes
    }
  }

  Value scalar() {
    switch (pick(6)) {
      case 0: return Value();
      case 1: return Value(pick(2) == 0);
      case 2: return Value(name());
      case 3: return Value(std::string("\xc3\xa9") + name());
      case 4: return Value(Array{});
      default: return number();
    }
  }

  Value variable(std::string_view op) {
    Object node{{"op", op}, {"name", name()}};
    if (pick(3) == 0) node.insert_or_assign("line", Value(static_cast<std::uint64_t>(pick(50))));
    return Value(std::move(node));
  }

  Value binder(int depth) {
    static const char* const kBinders[] = {"FiniteSum", "Lambda", "Integral", "Derivative", "Subtract"};
    Object node{{"op", kBinders[pick(5)]}};
    node.insert_or_assign(pick(2) == 0 ? "bound_index" : "variable", Value(name()));
    node.insert_or_assign("body", expression(depth - 1));
    if (pick(2) == 0) {
      node.insert_or_assign("index_domain", Value(Object{{"lower", expression(depth - 2)}, {"upper_exclusive", expression(depth - 2)}}));
    }
    add_noise(node, depth);
    return Value(std::move(node));
  }

  Array operands(int depth) {
    Array elements;
    const std::size_t count = pick(12) == 0 ? 9 + pick(12) : pick(5);
    for (std::size_t i = 0; i < count; ++i) {
      // Repeats give equal texts and texts that agree for long stretches.
      if (!elements.empty() && pick(4) == 0) {
        elements.push_back(elements[pick(elements.size())]);
      } else {
        elements.push_back(expression(depth - 1));
      }
    }
    return elements;
  }

  // Members the switches drop, some holding names that would take numbers.
  void add_noise(Object& node, int depth) {
    static const char* const kKeys[] = {"source_span", "provenance", "literal_text", "radix", "origins", "note"};
    if (pick(2) == 0) node.insert_or_assign(kKeys[pick(6)], expression(depth - 2));
  }

  std::mt19937_64 random_;
};

// The order the canonical form must have, reached another way: sorting never
// changes which numbers names take (they follow the walk, which visits the
// operands as written), so the canonical form with sorting is the one without
// it whose commutative operands are then sorted, innermost first, by
// compare_compact_text.
void sort_commutative_operands(Value& value) {
  if (Array* elements = value.is_array() ? &value.as_array() : nullptr) {
    for (Value& element : *elements) sort_commutative_operands(element);
    return;
  }
  Object* node = value.if_object();
  if (!node) return;
  for (auto& member : *node) sort_commutative_operands(member.value);
  static const char* const kCommutative[] = {"Add", "Multiply", "BitAnd", "BitOr", "BitXor", "LogicalOr", "LogicalAnd"};
  const json::String* op = node->find_string("op");
  Value* args = node->find("args");
  if (!op || !args || !args->is_array()) return;
  for (const char* commutative : kCommutative) {
    if (*op != commutative) continue;
    Array& operands = args->as_array();
    std::stable_sort(operands.begin(), operands.end(),
                     [](const Value& a, const Value& b) { return compare_compact_text(a, b) < 0; });
  }
}

TEST(CanonicalText, IsTheCompactTextOfTheCanonicalValueUnderEverySwitch) {
  RandomValue random(20261215);
  for (int round = 0; round < 400; ++round) {
    const Value value = random.expression(2 + round % 5);
    for (unsigned switches = 0; switches < 32; ++switches) {
      CanonicalOptions options;
      options.strip_source_locations = (switches & 1U) != 0;
      options.strip_representation_details = (switches & 2U) != 0;
      options.rename_variables = (switches & 4U) != 0;
      options.sort_commutative_arguments = (switches & 8U) != 0;
      options.keep_free_names = (switches & 16U) != 0;
      const std::string expected = json::to_compact(canonicalize(value, options));
      ASSERT_EQ(canonical_compact_text(value, options), expected) << json::to_compact(value) << " switches " << switches;
      ASSERT_EQ(semantic_hash(value, options), digest::sha256_hex(expected));
      if (options.sort_commutative_arguments) {
        CanonicalOptions unsorted = options;
        unsorted.sort_commutative_arguments = false;
        Value reference = canonicalize(value, unsorted);
        sort_commutative_operands(reference);
        ASSERT_EQ(json::to_compact(reference), expected) << json::to_compact(value) << " switches " << switches;
      }
    }
  }
}

// Sums long enough that their texts are not rewritten on the spot but read
// through their reordering, nested in one another and alike for long
// stretches, so that comparing them reads deep into reordered text.
Value wide_sum(std::mt19937_64& random, int depth) {
  Array operands;
  const std::size_t count = 30 + random() % 40;
  for (std::size_t i = 0; i < count; ++i) {
    switch (random() % 8) {
      case 0: operands.push_back(Value(Object{{"name", std::string(1, static_cast<char>('a' + random() % 3))}, {"op", "FreeVariable"}})); break;
      case 1:
        if (depth > 0) {
          operands.push_back(wide_sum(random, depth - 1));
          break;
        }
        [[fallthrough]];
      default: operands.push_back(Value(Object{{"op", "Constant"}, {"value", static_cast<std::uint64_t>(random() % 12)}}));
    }
  }
  Object sum{{"op", random() % 2 == 0 ? "Add" : "Multiply"}};
  sum.insert_or_assign("args", Value(std::move(operands)));
  return Value(std::move(sum));
}

TEST(CanonicalText, LongNestedSumsAgreeWithSortingByCompactText) {
  std::mt19937_64 random(404);
  for (int round = 0; round < quorlin::testing::property_rounds(30); ++round) {
    const Value value = wide_sum(random, 1 + round % 3);
    const std::string expected = json::to_compact(canonicalize(value));
    EXPECT_EQ(canonical_compact_text(value), expected);
    CanonicalOptions unsorted;
    unsorted.sort_commutative_arguments = false;
    Value reference = canonicalize(value, unsorted);
    sort_commutative_operands(reference);
    EXPECT_EQ(json::to_compact(reference), expected);
  }
}

TEST(CanonicalText, OperandsSortByBytesWithPrefixesFirst) {
  struct Case {
    const char* input;
    const char* text;
  };
  const Case cases[] = {
      {R"({"op":"Add","args":[11,1,"\u00e9","z",2,1]})", R"({"args":["z","é",1,1,11,2],"op":"Add"})"},
      {R"({"op":"Add","args":[]})", R"({"args":[],"op":"Add"})"},
      {R"({"op":"Add","args":{"b":2,"a":1}})", R"({"args":{"a":1,"b":2},"op":"Add"})"},
      {R"({"op":"Subtract","args":[2,1]})", R"({"args":[2,1],"op":"Subtract"})"},
      {R"({"op":"Add","args":[[3],[2,[{"op":"Multiply","args":[5,4]}]],[1]]})",
       R"({"args":[[1],[2,[{"args":[4,5],"op":"Multiply"}]],[3]],"op":"Add"})"},
  };
  for (const Case& c : cases) {
    const Value value = json::parse(c.input);
    EXPECT_EQ(canonical_compact_text(value), c.text) << c.input;
    EXPECT_EQ(json::to_compact(canonicalize(value)), c.text) << c.input;
  }
}

}  // namespace
}  // namespace quorlin::canonical
