// The JSON reader and writers: exact texts, since every digest depends on them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "json/equality_key.h"
#include "json/scan.h"
#include "json/text.h"

namespace quorlin::json {
namespace {

// Returns the payload of the error that parse throws, or "<parsed>" when it throws nothing, so an
// input accepted by mistake shows up as a text mismatch in the caller's comparison. An exception
// of another type isn't caught here and fails the calling test.
std::string parse_error(std::string_view text) {
  try {
    parse(text);
  } catch (const QuorlinError& error) {
    EXPECT_EQ(error.kind(), QuorlinError::Kind::InvalidJson);
    return error.payload();
  }
  return "<parsed>";
}

// A double with its expected text, shared by the tests of both double layouts. The first of them
// also feeds the text back to the parser.
struct WriteCase {
  double value;
  const char* text;
};

// Indexes by equality_key find exactly the values operator== calls equal.
TEST(JsonEqualityKey, SharedExactlyByEqualValues) {
  // Number kind matters as well as value: 1.0 and 1e0 are equal doubles, while 1 is an integer and
  // differs from both. "-0" is read as a double, so it belongs with 0.0 and -0.0 and not with 0.
  // The nested cases repeat this inside arrays and members written in another order.
  const char* values[] = {"1", "1.0", "1e0", "0", "0.0", "-0.0", "-0", "[0.0]", "[-0.0]", "[0]",
                          R"({"a":-0.0,"b":[1,{"c":0.0}]})", R"({"b":[1,{"c":-0.0}],"a":0.0})",
                          R"({"b":[1.0,{"c":0.0}],"a":0.0})", R"("0.0")", "null", "[]", "{}"};
  for (const char* a : values) {
    for (const char* b : values) {
      const Value left = parse(a);
      const Value right = parse(b);
      // Comparing the two results with each other checks both directions: equal values with
      // different keys fail, and so do unequal values that share a key.
      EXPECT_EQ(equality_key(left) == equality_key(right), left == right) << a << " vs " << b;
    }
  }
  // The key sorts members and drops the sign of a zero, which to_compact keeps.
  EXPECT_EQ(equality_key(parse(R"({"b":-0.0,"a":[1]})")), R"({"a":[1],"b":0.0})");
}

TEST(JsonWriter, DoublesTakeShortestFormWithFixedOrExponentLayout) {
  // The layout switches at both ends: 1e-5 is still fixed but 9.9e-6 takes an exponent, and 1e15
  // is still fixed but 1e16 is not. 9007199254740993 is 2^53 + 1, which no double holds, so the
  // literal itself already rounds to the even neighbour ending in 2.
  const WriteCase cases[] = {
      {1.0, "1.0"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {1e-5, "0.00001"},
      {9.9e-6, "9.9e-6"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {0.1 + 0.2, "0.30000000000000004"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {1.5e-7, "1.5e-7"},
      {-2.5, "-2.5"},
      {123456.789, "123456.789"},
      {9007199254740993.0, "9007199254740992.0"},
      {1.2345e20, "1.2345e+20"},
      {-1e-7, "-1e-7"},
  };
  for (const WriteCase& c : cases) {
    EXPECT_EQ(format_double(c.value), c.text) << c.text;
    // Every written double reads back as the same double.
    Value back = parse(c.text);
    // An integral double needs its ".0" for this to hold: "1" would read back as an unsigned
    // integer.
    ASSERT_TRUE(back.is_double()) << c.text;
    // The sign needs its own check because -0.0 == 0.0 is true, so the value comparison below
    // can't see a lost minus.
    EXPECT_EQ(std::signbit(back.as_number().as_double_exact()), std::signbit(c.value));
    EXPECT_EQ(back.as_number().as_double_exact(), c.value);
  }
  // JSON has no literal for infinity or NaN, so these become null and, unlike the finite cases
  // above, don't read back as doubles.
  EXPECT_EQ(format_double(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(format_double(-std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(format_double(std::nan("")), "null");
}

TEST(JsonWriter, PlainDoubleFormHasNoExponentAndNoFractionWhenIntegral) {
  // Unlike format_double, this form spells out 1e-7 and 1e20 digit by digit and gives 2.0 no
  // fraction, so its text doesn't always read back as a double.
  const WriteCase cases[] = {
      {2.0, "2"}, {0.25, "0.25"}, {1e-7, "0.0000001"}, {-3.5, "-3.5"}, {1e20, "100000000000000000000"},
      {0.0, "0"}, {0.30000000000000004, "0.30000000000000004"},
  };
  for (const WriteCase& c : cases) EXPECT_EQ(format_double_plain(c.value), c.text);
}

TEST(JsonWriter, EscapesOnlyQuoteBackslashAndControlCharacters) {
  std::string text = "\"\\/\b\t\n\f\r";
  // Added as a single char because appending a C string would stop at the NUL.
  text += '\0';
  text += "\x01\x1f\x7f";
  text += "é€😀";
  EXPECT_EQ(quote(text), "\"\\\"\\\\/\\b\\t\\n\\f\\r\\u0000\\u0001\\u001f\x7f" "é€😀\"");
}

TEST(JsonWriter, ObjectKeysInAscendingByteOrder) {
  Object object;
  // Order follows unsigned bytes: the empty key, Z (0x5A), _ (0x5F), a (0x61), then é, whose first
  // byte is 0xC3. Comparing as signed chars would put é before Z.
  object.insert_or_assign("é", 1);
  object.insert_or_assign("a", 2);
  object.insert_or_assign("_", 3);
  object.insert_or_assign("Z", 4);
  object.insert_or_assign("", 5);
  EXPECT_EQ(to_compact(object), R"({"":5,"Z":4,"_":3,"a":2,"é":1})");
}

TEST(JsonWriter, PrettyUsesTwoSpacesAndEmptyContainers) {
  Value value = parse(R"({"b":[1,{"c":null}],"a":{},"d":[]})");
  EXPECT_EQ(to_pretty(value),
            "{\n  \"a\": {},\n  \"b\": [\n    1,\n    {\n      \"c\": null\n    }\n  ],\n  \"d\": []\n}");
  EXPECT_EQ(to_pretty(Value(1.0)), "1.0");
}

// Members appear in the order of the calls, z before a, while an object passed as a value is still
// written with its own keys sorted, x before y.
TEST(JsonWriter, RecordTextKeepsDeclaredOrder) {
  std::string out;
  RecordTextWriter writer(out);
  writer.member("z", Value("last"));
  writer.member("a", parse(R"({"y":1,"x":2})"));
  // Without a value argument, member returns the text to append to, and the caller must supply
  // valid JSON for the value itself.
  writer.member("m") += "[]";
  writer.finish();
  EXPECT_EQ(out, R"({"z":"last","a":{"x":2,"y":1},"m":[]})");
}

// An input literal, the text it is written back as, and the kind it must be stored in.
struct NumberCase {
  const char* text;
  const char* written;
  NumberKind kind;
};

TEST(JsonReader, NumbersKeepTheirRepresentation) {
  // Integers stay exact up to 2^64 - 1 and down to -2^63; one step beyond either end they become
  // doubles and lose digits. "-0" is a double because an integer can't keep the sign. 0e-400 is
  // accepted since its digits are all zero. 2.5e-324 lies just above half the smallest subnormal,
  // about 4.94e-324, so it rounds up to it rather than to zero.
  const NumberCase cases[] = {
      {"18446744073709551615", "18446744073709551615", NumberKind::Unsigned},
      {"18446744073709551616", "1.8446744073709552e+19", NumberKind::Double},
      {"-9223372036854775808", "-9223372036854775808", NumberKind::Negative},
      {"-9223372036854775809", "-9.223372036854776e+18", NumberKind::Double},
      {"-0", "-0.0", NumberKind::Double},
      {"0", "0", NumberKind::Unsigned},
      {"-1", "-1", NumberKind::Negative},
      {"1.0", "1.0", NumberKind::Double},
      {"1e2", "100.0", NumberKind::Double},
      {"1E+2", "100.0", NumberKind::Double},
      {"0e-400", "0.0", NumberKind::Double},
      {"-0.0e-400", "-0.0", NumberKind::Double},
      {"2.5e-324", "5e-324", NumberKind::Double},
      {"0.1", "0.1", NumberKind::Double},
      {"2.2250738585072014e-308", "2.2250738585072014e-308", NumberKind::Double},
  };
  for (const NumberCase& c : cases) {
    Value value = parse(c.text);
    ASSERT_TRUE(value.is_number()) << c.text;
    EXPECT_EQ(value.as_number().kind(), c.kind) << c.text;
    EXPECT_EQ(to_compact(value), c.written) << c.text;
  }
  EXPECT_TRUE(std::signbit(parse("-0").as_number().as_double_exact()));
  EXPECT_TRUE(std::signbit(parse("-0.0e-400").as_number().as_double_exact()));
}

struct ErrorCase {
  const char* text;
  const char* message;
};

TEST(JsonReader, SyntaxErrorsNameMessageAndPosition) {
  const ErrorCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"x", "expected value at line 1 column 1"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[,]", "expected value at line 1 column 2"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 6"},
      {"01", "invalid number at line 1 column 2"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1.5e99999999999999999999", "number out of range at line 1 column 25"},
      // A non-zero literal whose nearest double is zero is refused like one
      // whose nearest is infinite.
      {"1e-400", "number out of range at line 1 column 6"},
      {"-1e-400", "number out of range at line 1 column 7"},
      {"[2e-324]", "number out of range at line 1 column 7"},
      {"0.000000000000000000000000000000000001e-300", "number out of range at line 1 column 43"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 8"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\udc00\"", "invalid unicode code point at line 1 column 7"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xc3\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 2"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul1", "expected ident at line 1 column 4"},
      {"1 x", "trailing characters at line 1 column 3"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
      {"[1,\n 2,\n x]", "expected value at line 3 column 2"},
      {"[\n", "EOF while parsing a list at line 2 column 0"},
      {"// c\n1", "expected value at line 1 column 1"},
      {"NaN", "expected value at line 1 column 1"},
      {"\f1", "expected value at line 1 column 1"},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(parse_error(c.text), c.message) << c.text;
}

TEST(JsonReader, WhitespaceIsOnlySpaceTabLineFeedAndCarriageReturn) {
  // Whitespace is allowed before and after the document as well as between tokens; the form feed
  // is refused in the error table above.
  EXPECT_EQ(to_compact(parse(" \t\r\n[ 1 ,\t2 ]\r\n ")), "[1,2]");
}

TEST(JsonReader, NestingStopsAtTheHundredTwentyEighthBracket) {
  std::string accepted = std::string(127, '[') + std::string(127, ']');
  EXPECT_EQ(to_compact(parse(accepted)), accepted);
  // The 128th opening bracket is refused at its own column, before its contents are read.
  std::string refused = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(parse_error(refused), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  // Each level is 5 bytes, so the 128th brace stands at 127 * 5 + 1 = 636. The missing values and
  // closing braces are never reached.
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  EXPECT_EQ(parse_error(objects), "recursion limit exceeded at line 1 column 636");
  // The error position doesn't move with the input's length, so nesting in a hostile or broken
  // document can't deepen the recursion past the limit.
  EXPECT_EQ(parse_error(std::string(100000, '[')), "recursion limit exceeded at line 1 column 128");
}

TEST(JsonReader, StringsDecodeEscapesSurrogatePairsAndNul) {
  Value value = parse(R"("a\u0000b\ud83d\ude00\u00e9\/\"\\\b\f\n\r\t")");
  std::string expected = "a";
  expected += '\0';
  expected += "b😀é/\"\\\b\f\n\r\t";
  EXPECT_EQ(value.as_string(), expected);
  EXPECT_EQ(to_compact(value), "\"a\\u0000b😀é/\\\"\\\\\\b\\f\\n\\r\\t\"");
  EXPECT_EQ(parse("\"€😀\"").as_string(), "€😀");
}

TEST(JsonReader, RepeatedKeysKeepTheLast) {
  // A later duplicate replaces the whole value, even one of another type: a goes from 2 to an
  // object.
  Value value = parse(R"({"b":1,"a":2,"b":3,"a":{"x":1},"c":0})");
  EXPECT_EQ(to_compact(value), R"({"a":{"x":1},"b":3,"c":0})");
}

TEST(JsonValue, EqualityKeepsNumberKindsApart) {
  // Kinds are compared before values, so 1 and 1.0 differ although they are numerically equal.
  EXPECT_NE(parse("1"), parse("1.0"));
  EXPECT_EQ(parse("0.0"), parse("-0.0"));
  EXPECT_EQ(parse("-0"), parse("0.0"));
  EXPECT_NE(parse("-1"), parse("-1.0"));
  EXPECT_EQ(Value(-5), parse("-5"));
  EXPECT_EQ(Value(5), parse("5"));  // a non-negative signed integer is an unsigned one
  EXPECT_EQ(parse(R"({"a":1,"b":[1,2]})"), parse(R"({"b":[1,2],"a":1})"));
  EXPECT_NE(parse("[1,2]"), parse("[2,1]"));
  EXPECT_NE(parse(R"({"a":1})"), parse(R"({"a":1,"b":null})"));
  EXPECT_NE(parse("\"1\""), parse("1"));
  EXPECT_NE(parse("null"), parse("false"));
}

TEST(JsonValue, ObjectMembersStaySortedUnderEdits) {
  Object object;
  // Indexing with a missing key creates the member, ready to be assigned.
  object["m"] = 1;
  object["c"] = 2;
  object.insert_or_assign("x", 3);
  object.insert_or_assign("c", 4);
  EXPECT_TRUE(object.erase("m"));
  // Erasing an absent key changes nothing and returns false.
  EXPECT_FALSE(object.erase("m"));
  EXPECT_EQ(to_compact(object), R"({"c":4,"x":3})");
  EXPECT_EQ(object.find("x")->as_number().as_unsigned(), 3u);
  EXPECT_EQ(object.find("q"), nullptr);
}

// Random documents: parse, write, parse again gives an equal value and the
// same text.
Value random_value(std::mt19937_64& random, int depth) {
  // At depth 0 only the six scalar cases can be drawn, which ends the recursion.
  switch (random() % (depth > 0 ? 8 : 6)) {
    case 0: return Value();
    case 1: return Value(random() % 2 == 0);
    case 2: return Value(static_cast<std::uint64_t>(random()));
    // The shift leaves 0 to 2^63 - 1, so negating and subtracting 1 gives -1 down to -2^63 without
    // overflow and never a non-negative number.
    case 3: return Value(-static_cast<std::int64_t>(random() >> 1) - 1);
    case 4: {
      double d;
      std::uint64_t bits = random();
      // Random bits reach subnormals and extreme exponents that a uniform range would hardly
      // produce.
      std::memcpy(&d, &bits, sizeof d);
      // Infinities and NaN are written as null and would break the round trip, so 0.5 takes their
      // place.
      return std::isfinite(d) ? Value(d) : Value(0.5);
    }
    case 5: {
      std::string s;
      std::size_t length = random() % 8;
      // Bytes below 128 include quotes, backslashes and control characters yet stay valid UTF-8;
      // the é added after them brings in a multi-byte sequence.
      for (std::size_t i = 0; i < length; ++i) s += static_cast<char>(random() % 128);
      s += "é";
      return Value(s);
    }
    case 6: {
      Array array;
      for (std::size_t i = random() % 4; i > 0; --i) array.push_back(random_value(random, depth - 1));
      return array;
    }
    default: {
      Object object;
      for (std::size_t i = random() % 4; i > 0; --i) {
        // A letter drawn twice overwrites the earlier member, so the object may end up with fewer
        // members than the loop has turns.
        object.insert_or_assign(std::string(1, static_cast<char>('a' + random() % 26)),
                                random_value(random, depth - 1));
      }
      return object;
    }
  }
}

TEST(JsonRoundTrip, ParseWriteParseIsStable) {
  // The fixed seed lets a failing document be produced again on the next run.
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) {
    Value value = random_value(random, 5);
    std::string text = to_compact(value);
    Value back = parse(text);
    EXPECT_EQ(back, value) << text;
    // Equality treats -0.0 and 0.0 as the same, so only the text comparison notices a lost sign.
    EXPECT_EQ(to_compact(back), text);
    EXPECT_EQ(parse(to_pretty(value)), value);
  }
}

}  // namespace
}  // namespace quorlin::json

namespace quorlin::json {
namespace {

TEST(JsonValue, NestingDepthCountsContainers) {
  EXPECT_EQ(nesting_depth(parse("1")), 0u);
  EXPECT_EQ(nesting_depth(parse("[]")), 1u);
  // The deepest path is object, array, object, array, which makes 4; an empty container counts as
  // a level too.
  EXPECT_EQ(nesting_depth(parse(R"({"a":[1,{"b":[]}],"c":{}})")), 4u);
  // Ties the constant to the parser: a document nested exactly kMaxDepth deep must still be
  // accepted.
  std::string deepest = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
  EXPECT_EQ(nesting_depth(parse(deepest)), kMaxDepth);
}

// The word-at-a-time search for the bytes a string must treat specially finds
// the same byte as looking at each in turn, whatever the length and wherever
// the special bytes stand (in the word tails and overlapping loads included).
TEST(StringScan, FindsTheFirstSpecialByteAsAByteByByteSearchDoes) {
  const auto first_special = [](const std::string& text, bool stop_at_non_ascii) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Where char is signed, bytes from 0x80 up would be negative without this cast and wrongly
      // pass the c < 0x20 test.
      const auto c = static_cast<unsigned char>(text[i]);
      if (c == '"' || c == '\\' || c < 0x20 || (stop_at_non_ascii && c >= 0x80)) return i;
    }
    return text.size();
  };
  // Besides the stopping bytes, the table holds their harmless neighbours: space next to 0x1F,
  // 0x21 next to the quote 0x22, and 0x5B and 0x5D around the backslash 0x5C. 0x80 and 0xFF must
  // stop only the search that also looks for non-ASCII bytes.
  const char specials[] = {'"', '\\', '\0', '\x1F', '\x7F', ' ', '\x80', '\xFF', '\x21', '\x5B', '\x5D'};
  std::mt19937_64 random(3);
  for (std::size_t length = 0; length <= 40; ++length) {
    for (int trial = 0; trial < 200; ++trial) {
      std::string text(length, 'a');
      for (char& c : text) {
        if (random() % 4 == 0) c = specials[random() % sizeof specials];
      }
      // An exact copy, so nothing past the end can be read unnoticed by the sanitizers.
      auto* bytes = new char[length];
      // At length 0 the array is still a valid allocation, and both searches get an empty range.
      std::memcpy(bytes, text.data(), length);
      // Subtracting the start turns the returned pointer into an index; with no special byte the
      // search must return the end, which matches the length.
      EXPECT_EQ(static_cast<std::size_t>(scan::find_string_special<false>(bytes, bytes + length) - bytes),
                first_special(text, false)) << length;
      EXPECT_EQ(static_cast<std::size_t>(scan::find_string_special<true>(bytes, bytes + length) - bytes),
                first_special(text, true)) << length;
      // The checks above use EXPECT, which carries on after a failure, so this line is still
      // reached and the buffer is freed.
      delete[] bytes;
    }
  }
}

}  // namespace
}  // namespace quorlin::json
