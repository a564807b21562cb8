// Parsed trees keep their arrays and member lists in one arena shared by the
// whole tree. Parts moved out of a tree, copied from it or grown after the
// parse must stay valid whatever is destroyed first; the sanitizer and
// memcheck runs of this file catch any part that outlives its memory.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "json/text.h"

namespace quorlin::json {
namespace {

constexpr std::string_view kDocument =
    R"({"a":[1,2,{"b":"a string too long to be kept inside the object"}],"c":{"d":[3,[4,[5]]],"e":-1.5}})";

TEST(JsonArena, PartsMovedOutOutliveTheTree) {
  Value moved_array;
  Value moved_object;
  {
    Value document = parse(kDocument);
    moved_array = std::move(*document.as_object().find("a"));
    moved_object = std::move(*document.as_object().find("c"));
  }
  EXPECT_EQ(to_compact(moved_array), R"([1,2,{"b":"a string too long to be kept inside the object"}])");
  EXPECT_EQ(to_compact(moved_object), R"({"d":[3,[4,[5]]],"e":-1.5})");
  // The parts are still whole values: they grow and shrink like any other.
  moved_array.as_array().push_back(moved_object);
  moved_object.as_object().insert_or_assign("f", Value(Array{Value(7)}));
  moved_object.as_object().erase("d");
  EXPECT_EQ(to_compact(moved_array),
            R"([1,2,{"b":"a string too long to be kept inside the object"},{"d":[3,[4,[5]]],"e":-1.5}])");
  EXPECT_EQ(to_compact(moved_object), R"({"e":-1.5,"f":[7]})");
}

TEST(JsonArena, CopiesAndAssignmentsAcrossTreesAndTheHeap) {
  Value copy;
  Array heap_built{Value("x"), Value(Array{Value(1)})};
  Value first = parse(kDocument);
  {
    Value second = parse(R"([[10,11],{"k":[12]}])");
    copy = second;  // a copy of a parsed tree lives on the heap
    // Arrays trade places between a parsed tree and the heap, then between
    // two parsed trees.
    std::swap(heap_built, second.as_array()[0].as_array());
    first.as_object().find("a")->as_array() = std::move(second.as_array()[1].as_object().find("k")->as_array());
    second.as_array()[1] = first.as_object()["c"];  // copy-assigned into the tree
  }
  EXPECT_EQ(to_compact(copy), R"([[10,11],{"k":[12]}])");
  EXPECT_EQ(to_compact(Value(heap_built)), "[10,11]");
  EXPECT_EQ(to_compact(first), R"({"a":[12],"c":{"d":[3,[4,[5]]],"e":-1.5}})");
}

TEST(JsonArena, TreesGrowAfterTheParse) {
  Value document = parse(R"({"items":[0],"table":{"m0":0}})");
  Array& items = document.as_object().find("items")->as_array();
  Object& table = document.as_object().find("table")->as_object();
  std::string expected_items = "[0";
  for (int i = 1; i < 2000; ++i) {
    items.push_back(Value(i));
    table.insert_or_assign("m" + std::to_string(i), Value(Array{Value(i)}));
    expected_items += "," + std::to_string(i);
  }
  expected_items += "]";
  EXPECT_EQ(to_compact(*document.get("items")), expected_items);
  EXPECT_EQ(table.size(), 2000u);
  EXPECT_EQ(to_compact(*table.find("m1999")), "[1999]");
}

TEST(JsonArena, MovedFromContainersStayUsableAfterTheirTreeIsGone) {
  Object source = std::move(parse(R"({"a":[1],"b":2})").as_object());
  Array elements = std::move(parse("[[1,2],[3]]").as_array());
  {
    Object taken = std::move(source);  // the last use of the tree's memory
    Array moved = std::move(elements);
  }
  source.insert_or_assign("k", Value(Array{Value(1)}));
  elements.push_back(Value("after"));
  elements = Array(5, Value(7));
  EXPECT_EQ(to_compact(Value(source)), R"({"k":[1]})");
  EXPECT_EQ(to_compact(Value(elements)), "[7,7,7,7,7]");
}

// Once read, a tree takes no more arena memory: growing a container or
// assigning it a copy moves it to the heap, where its old storage would have
// been freed, instead of leaving dead blocks in the arena until the tree dies.
TEST(JsonArena, ContainersChangedAfterTheParseUseTheHeap) {
  Value document = parse(R"({"items":[0,1],"copied":[0]})");
  Array& items = document.as_object().find("items")->as_array();
  Array& copied = document.as_object().find("copied")->as_array();
  const TreeArena* arena = items.get_allocator().arena();
  ASSERT_NE(arena, nullptr);
  EXPECT_TRUE(arena->owns(items.data()));
  Array source;
  for (int i = 0; i < 100; ++i) {
    items.push_back(Value(i));
    source.push_back(Value(i));
    copied = source;
    EXPECT_FALSE(arena->owns(items.data())) << i;
  }
  EXPECT_FALSE(arena->owns(copied.data()));
  EXPECT_EQ(items.size(), 102u);
  EXPECT_EQ(to_compact(copied[99]), "99");
}

TEST(JsonArena, FailedParsesReleaseWhatTheyBuilt) {
  // Each failure comes after arrays and objects were already built.
  for (std::string_view text : {R"([[1,2],{"a":[3]},[4)", R"({"a":{"b":[1,{"c":2}]},"d":[1,2,x]})",
                                R"([{"a":1},{"a":2},{"a":3}]])"}) {
    EXPECT_THROW(parse(text), QuorlinError) << text;
  }
}

// Keys and string values longer than a string keeps inside lie in the arena
// too; moved out, they hold it like containers do, and copies are their own.
TEST(JsonArena, LongStringsAndKeysOutliveTheTree) {
  const std::string long_key(40, 'k');
  const std::string text = R"({")" + long_key + R"(":"a value long enough for the arena","short":"tiny",)" +
                           R"("escaped":"tab\there, quote\" and \u00e9 in a long string"})";
  Value moved_value;
  String moved_key;
  Value copied;
  {
    Value document = parse(text);
    Object& object = document.as_object();
    copied = *object.find("escaped");
    moved_value = std::move(*object.find(long_key));
    // Members in key order: "escaped", the long key, "short".
    moved_key = std::move((object.begin() + 1)->key);
  }
  EXPECT_EQ(moved_key, long_key);
  EXPECT_EQ(moved_value.as_string(), "a value long enough for the arena");
  EXPECT_EQ(copied.as_string(), "tab\there, quote\" and \xC3\xA9 in a long string");
}

// Texts at and around the largest size a string keeps inside read and
// write back unchanged, as values and as keys.
TEST(JsonArena, StringsOfEverySizeRoundTrip) {
  for (std::size_t size : {0u, 1u, 23u, 24u, 25u, 26u, 100u}) {
    const std::string body(size, 'x');
    const std::string text = R"({")" + body + R"(":[")" + body + R"("]})";
    Value document = parse(text);
    EXPECT_EQ(to_compact(document), text) << size;
    EXPECT_EQ(document.as_object().begin()->key.size(), size);
    String copy = document.as_object().begin()->key;
    EXPECT_EQ(copy, body);
    EXPECT_EQ(Value(body), document.as_object().begin()->value.as_array()[0]);
  }
}

// A tree read whole is freed without visiting its parts. Once a part was
// reached through a mutable reference it may have been changed or moved
// out, so freeing the tree must again visit it: the sanitizer and memcheck
// runs catch a leaked replacement or a part freed twice.
TEST(JsonArena, TreesChangedAfterTheParseAreFreedPartByPart) {
  const std::string text =
      R"({"outer":{"inner":["a string long enough for the arena",[1,2,{"k":"another long arena string"}]]}})";
  Value moved_out;
  for (int change = 0; change < 5; ++change) {
    // The string moved out last time outlived its tree.
    if (change == 2) {
      EXPECT_EQ(moved_out.as_string(), "a string long enough for the arena");
    }
    Value document = parse(text);
    Value& inner = *document.as_object().find("outer")->as_object().find("inner");
    Array& elements = inner.as_array();
    switch (change) {
      case 0: elements[0] = Value(std::string(64, 'h')); break;  // a heap string replaces an arena one
      case 1: moved_out = std::move(elements[0]); break;
      case 2: moved_out = std::move(elements[1].as_array()[2]); break;
      case 3: elements[1].as_array().push_back(Value(Array{Value(std::string(64, 'g'))})); break;
      case 4: std::swap(elements[0], elements[1]); break;
    }
    // A part moved out whole keeps its own parts as read.
    if (change == 2) {
      Value whole = std::move(moved_out);
      moved_out = Value(whole.as_object().begin()->key);
    }
  }
  EXPECT_EQ(moved_out.as_string(), "k");
  // Moving a whole tree moves its seal with it.
  Value kept;
  {
    Value document = parse(text);
    kept = std::move(document);
  }
  EXPECT_EQ(to_compact(kept), text);
}

// An empty view may carry no data pointer at all (a default-made one does);
// it makes an empty string like any other empty text.
TEST(JsonArena, EmptyViewsWithoutDataMakeEmptyStrings) {
  const std::string_view nothing;
  EXPECT_TRUE(String(nothing).empty());
  EXPECT_EQ(Value(nothing), Value(""));
  EXPECT_EQ(to_compact(Value(Array{Value(nothing), Value(nothing.substr(0))})), R"(["",""])");
}

// A reference to the array or object a value holds, taken through a mutable
// accessor, names the container that replaces it when the value is assigned
// another of the same kind; a tree read whole and assigned so must then be
// freed part by part, or what was moved out or put in through the reference
// is freed with the tree, or never.
TEST(JsonArena, ReferencesToAReplacedContainerReachTheTreeThatReplacedIt) {
  const std::string long_text(40, 'x');
  Value kept;
  {
    Value document = parse(R"({"a":1})");
    Object& object = document.as_object();
    document = parse(R"({"b":[")" + long_text + R"("]})");
    kept = std::move(object.begin()->value);
    object.insert_or_assign("c", Value(std::string(64, 'h')));
  }
  EXPECT_EQ(to_compact(kept), R"([")" + long_text + R"("])");
  {
    Value document = parse("[1]");
    Array& elements = document.as_array();
    document = parse(R"([")" + long_text + R"(",2])");
    kept = std::move(elements[0]);
    elements.push_back(Value(std::string(64, 'h')));
  }
  EXPECT_EQ(kept.as_string(), long_text);
}

}  // namespace
}  // namespace quorlin::json
