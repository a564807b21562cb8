// Record and enumeration reading: one set of rules and failure texts for every
// record, read from a parsed value or straight from text.
#include <gtest/gtest.h>

#include "json/record.h"
#include "record_harness.h"

namespace quorlin::json {

// Decodes JSON into two record types and an enumeration, and checks the members read, the exact
// text of each failure and the JSON written back. A Codec specialization ties each type to one
// schema, whose entries decide by their order and kind both what is accepted and how a bad input
// is refused. Sample carries the different kinds of member, while Holder nests a Sample and adds
// numeric, boolean and map members. The last test reads straight from text, where positions and
// repeated members matter as well.
enum class Color { Red, Green, Blue };

// A small record with every kind of member.
struct Sample {
  std::string name;
  // Failure texts call this type u64. An integer outside its range, such as -1, is an invalid
  // value, while 3.0 is an invalid type although it is a whole number.
  std::uint64_t count = 0;
  // Null and an absent member both read as none in the object form, but the array form needs an
  // element here: two elements fail with length 2.
  std::optional<std::string> label;
  // May be left out, which gives an empty list, but null is refused because a default stands in
  // only for a missing member.
  std::vector<std::string> tags;
  Value payload;
  std::optional<Color> color;
};

struct Holder {
  Sample inner;
  // Holds up to 4294967295, so the cases below use 4294967296 as the first value too large.
  std::uint32_t small = 0;
  std::int64_t offset = 0;
  double weight = 0;
  bool flag = false;
  // Being a std::map, it iterates in key order whatever order the text had.
  std::map<std::string, Value> extra;
};

template <>
struct Codec<Color> : EnumCodec<Color> {
  static const EnumSchema<Color>& schema() {
    // Built once, on the first call. The order of the pairs is the order in which an unknown
    // variant's failure lists the accepted words.
    static const EnumSchema<Color> schema({{Color::Red, "RED"}, {Color::Green, "GREEN"}, {Color::Blue, "BLUE"}});
    return schema;
  }
};

template <>
struct Codec<Sample> : RecordCodec<Sample> {
  static const RecordSchema<Sample>& schema() {
    // The order of these entries is a rule of its own: it gives each member its position in the
    // array form and decides which missing member is named first. Moving one changes the accepted
    // arrays and the expected texts.
    static const RecordSchema<Sample> schema("Sample", {
        required("name", &Sample::name),
        required("count", &Sample::count),
        optional("label", &Sample::label),
        defaulted("tags", &Sample::tags),
        required("payload", &Sample::payload),
        optional_omittable("color", &Sample::color),
    });
    return schema;
  }
};

template <>
struct Codec<Holder> : RecordCodec<Holder> {
  static const RecordSchema<Holder>& schema() {
    // Only the nested record is required, so an array with one element is already a complete
    // Holder.
    static const RecordSchema<Holder> schema("Holder", {
        required("inner", &Holder::inner),
        defaulted("small", &Holder::small),
        defaulted("offset", &Holder::offset),
        defaulted("weight", &Holder::weight),
        defaulted("flag", &Holder::flag),
        defaulted("extra", &Holder::extra),
    });
    return schema;
  }
};

namespace {

using quorlin::testing::failure_from_text;
using quorlin::testing::failure_from_value;

TEST(RecordReading, ObjectFormReadsMembersByName) {
  // The members stand out of declared order, and the unknown one is skipped with all it nests.
  // Leaving out "tags" exercises its default.
  Sample sample = decode<Sample>(parse(
      R"({"payload":null,"count":3,"name":"n","label":null,"unknown":{"deep":[1]},"color":{"BLUE":null}})"));
  EXPECT_EQ(sample.name, "n");
  EXPECT_EQ(sample.count, 3u);
  EXPECT_FALSE(sample.label.has_value());
  EXPECT_TRUE(sample.tags.empty());
  EXPECT_TRUE(sample.payload.is_null());
  // Comparing the optional with a plain Color also proves that it is filled, since an empty
  // optional equals no value.
  EXPECT_EQ(sample.color, Color::Blue);
}

TEST(RecordReading, ArrayFormReadsMembersByPosition) {
  // Five elements serve six members: "color" is last and may be left off in the array form.
  Sample sample = decode<Sample>(parse(R"(["n",3,"l",["a","b"],{"k":1}])"));
  EXPECT_EQ(sample.label, "l");
  EXPECT_EQ(sample.tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(to_compact(sample.payload), R"({"k":1})");
  EXPECT_FALSE(sample.color.has_value());
  // The outer array holds one element, itself a Sample in array form, so both levels are read by
  // position and the other Holder members keep their defaults.
  Holder holder = decode<Holder>(parse(R"([["n",1,null,[],2]])"));
  EXPECT_EQ(holder.inner.count, 1u);
  EXPECT_EQ(holder.small, 0u);
}

// One input with the text its reading must give. An input that is accepted has "<read>" as its
// text.
struct FailureCase {
  const char* input;
  const char* text;
};

TEST(RecordReading, FailureTextsFromValues) {
  // For a short array the reported length is the index of the first member that cannot be filled
  // in, not the array's size. With ["n",1,null] the list at index 3 takes its default, the payload
  // at index 4 cannot, and the text says 4. An array that is too long reports its full size, as
  // with 7.
  const FailureCase cases[] = {
      // Record neither object nor array, with each kind of value found.
      {"null", "invalid JSON: invalid type: null, expected struct Sample"},
      {"true", "invalid JSON: invalid type: boolean `true`, expected struct Sample"},
      {"7", "invalid JSON: invalid type: integer `7`, expected struct Sample"},
      {"-7", "invalid JSON: invalid type: integer `-7`, expected struct Sample"},
      {"7.0", "invalid JSON: invalid type: floating point `7.0`, expected struct Sample"},
      {"1e20", "invalid JSON: invalid type: floating point `1e+20`, expected struct Sample"},
      {R"("a\"b")", R"(invalid JSON: invalid type: string "a\"b", expected struct Sample)"},
      // Missing members are named in declared order, after present ones read.
      {"{}", "invalid JSON: missing field `name`"},
      {R"({"name":"n"})", "invalid JSON: missing field `count`"},
      {R"({"name":"n","count":1})", "invalid JSON: missing field `payload`"},
      // A wrong member is reported before any missing one, and of several
      // wrong members the one whose name sorts first.
      {R"({"name":5})", "invalid JSON: invalid type: integer `5`, expected a string"},
      {R"({"name":5,"count":"x"})", R"(invalid JSON: invalid type: string "x", expected u64)"},
      {R"({"name":"n","count":3.0,"payload":0})", "invalid JSON: invalid type: floating point `3.0`, expected u64"},
      {R"({"name":"n","count":-1,"payload":0})", "invalid JSON: invalid value: integer `-1`, expected u64"},
      {R"({"name":"n","count":1,"payload":0,"tags":null})", "invalid JSON: invalid type: null, expected a sequence"},
      {R"({"name":"n","count":1,"payload":0,"tags":[1]})", "invalid JSON: invalid type: integer `1`, expected a string"},
      {R"({"name":"n","count":1,"payload":0,"label":false})", "invalid JSON: invalid type: boolean `false`, expected a string"},
      // Array form lengths.
      {"[]", "invalid JSON: invalid length 0, expected struct Sample with 6 elements"},
      {R"(["n",1])", "invalid JSON: invalid length 2, expected struct Sample with 6 elements"},
      {R"(["n",1,null])", "invalid JSON: invalid length 4, expected struct Sample with 6 elements"},
      {R"(["n",1,null,[],0,null,7])", "invalid JSON: invalid length 7, expected fewer elements in array"},
      {R"(["n",1,null,null,0])", "invalid JSON: invalid type: null, expected a sequence"},
      // Enumerations.
      {R"({"name":"n","count":1,"payload":0,"color":"PINK"})",
       "invalid JSON: unknown variant `PINK`, expected one of `RED`, `GREEN`, `BLUE`"},
      {R"({"name":"n","count":1,"payload":0,"color":{"RED":1}})", "invalid JSON: invalid type: integer `1`, expected unit"},
      {R"({"name":"n","count":1,"payload":0,"color":{}})", "invalid JSON: invalid value: map, expected map with a single key"},
      {R"({"name":"n","count":1,"payload":0,"color":{"RED":null,"BLUE":null}})",
       "invalid JSON: invalid value: map, expected map with a single key"},
      {R"({"name":"n","count":1,"payload":0,"color":[]})", "invalid JSON: invalid type: sequence, expected string or map"},
      {R"({"name":"n","count":1,"payload":0,"color":{"PINK":null}})",
       "invalid JSON: unknown variant `PINK`, expected one of `RED`, `GREEN`, `BLUE`"},
  };
  for (const FailureCase& c : cases) EXPECT_EQ(failure_from_value<Sample>(c.input), c.text) << c.input;
}

TEST(RecordReading, IntegerAndMapMembers) {
  const FailureCase cases[] = {
      {R"({"inner":["n",1,null,[],0],"small":4294967296})", "invalid JSON: invalid value: integer `4294967296`, expected u32"},
      {R"({"inner":["n",1,null,[],0],"small":-1})", "invalid JSON: invalid value: integer `-1`, expected u32"},
      {R"({"inner":["n",1,null,[],0],"offset":9223372036854775808})",
       "invalid JSON: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"inner":["n",1,null,[],0],"offset":1.5})", "invalid JSON: invalid type: floating point `1.5`, expected i64"},
      {R"({"inner":["n",1,null,[],0],"weight":"1"})", R"(invalid JSON: invalid type: string "1", expected f64)"},
      {R"({"inner":["n",1,null,[],0],"flag":1})", "invalid JSON: invalid type: integer `1`, expected a boolean"},
      {R"({"inner":["n",1,null,[],0],"extra":[]})", "invalid JSON: invalid type: sequence, expected a map"},
      {R"({"inner":{"name":"n"}})", "invalid JSON: missing field `count`"},
      {R"({"inner":3})", "invalid JSON: invalid type: integer `3`, expected struct Sample"},
  };
  for (const FailureCase& c : cases) EXPECT_EQ(failure_from_value<Holder>(c.input), c.text) << c.input;
  // The offset is the lowest i64, whose magnitude is the very number refused above without its
  // sign. The weight is written as an integer, which a double member accepts, although an integer
  // member refuses a number written with a fraction.
  Holder holder = decode<Holder>(parse(R"({"inner":["n",1,null,[],0],"offset":-9223372036854775808,"weight":2,"extra":{"b":1,"a":2}})"));
  EXPECT_EQ(holder.offset, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(holder.weight, 2.0);
  EXPECT_EQ(holder.extra.begin()->first, "a");
}

TEST(RecordReading, EnumerationsReadFromStringOrSingleKeyObject) {
  EXPECT_EQ(decode<Color>(parse(R"("GREEN")")), Color::Green);
  EXPECT_EQ(decode<Color>(parse(R"({"RED":null})")), Color::Red);
  EXPECT_EQ(Codec<Color>::schema().name(Color::Blue), "BLUE");
  // The wording depends on the number of variants: one stands alone, two are joined by "or", none
  // has a sentence of its own, and the three colours above are introduced by "one of".
  EXPECT_EQ(unknown_variant_message("x", {"A"}), "unknown variant `x`, expected `A`");
  EXPECT_EQ(unknown_variant_message("x", {"A", "B"}), "unknown variant `x`, expected `A` or `B`");
  EXPECT_EQ(unknown_variant_message("x", {}), "unknown variant `x`, there are no variants");
}

TEST(RecordReading, EnumerationWordsAreLookedUpExactly) {
  EXPECT_EQ(enum_name(Color::Blue), "BLUE");
  EXPECT_EQ(parse_enum<Color>("GREEN"), Color::Green);
  // The last word is the object form that decode accepts. Here it must fail, because parse_enum
  // compares the whole string with the names and does not read it as JSON.
  for (std::string_view other : {"green", "GREEN ", "GREE", "", "{\"GREEN\":null}"}) {
    EXPECT_FALSE(parse_enum<Color>(other).has_value()) << other;
  }
  quorlin::testing::expect_enum_words<Color>({{Color::Red, "RED"}, {Color::Green, "GREEN"}, {Color::Blue, "BLUE"}});
}

TEST(RecordWriting, AMovedRecordBuildsTheValueACopiedOneBuilds) {
  const std::string text =
      R"({"inner":{"name":"n","count":3,"label":"l","tags":["a","b"],"payload":{"k":[1,{"x":null}]},"color":"RED"},)"
      R"("small":2,"offset":-4,"weight":0.5,"flag":true,"extra":{"e":[true]}})";
  Holder holder = decode<Holder>(parse(text));
  // This has to run before the move on the next line, since the holder's contents can no longer be
  // relied on after it.
  const std::string copied = to_compact(Codec<Holder>::to_value(holder));
  EXPECT_EQ(to_compact(Codec<Holder>::to_value(std::move(holder))), copied);
  // Members come out in key order at both record levels, not in schema order: "extra" leads here
  // although "inner" is declared first.
  EXPECT_EQ(copied,
            R"({"extra":{"e":[true]},"flag":true,"inner":{"color":"RED","count":3,"label":"l","name":"n",)"
            R"("payload":{"k":[1,{"x":null}]},"tags":["a","b"]},"offset":-4,"small":2,"weight":0.5})");
  // Members that are none are written as null by both.
  Sample empty;
  const std::string none = to_compact(Codec<Sample>::to_value(empty));
  EXPECT_EQ(to_compact(Codec<Sample>::to_value(std::move(empty))), none);
  EXPECT_EQ(none, R"({"color":null,"count":0,"label":null,"name":"","payload":null,"tags":[]})");
}

TEST(RecordReading, StraightFromTextAddsPositionsAndRefusesRepeatedMembers) {
  // The position is that of the last character read when the failure is noticed. In the first case
  // the second "name" fills columns 13 to 18, so its closing quote is reported. A missing member
  // or a wrong length is known only at the closing brace or bracket, which is column 12 for
  // {"name":"a"}.
  const FailureCase cases[] = {
      {R"({"name":"a","name":"b","count":1,"payload":0})", "invalid JSON: duplicate field `name` at line 1 column 18"},
      // Repeated unknown members and repeated keys inside JSON values are fine.
      {R"({"zz":1,"zz":2,"name":"a","count":1,"payload":{"k":1,"k":2}})", "<read>"},
      {"{\"name\":\"a\",\n\"count\":\"x\"}", "invalid JSON: invalid type: string \"x\", expected u64 at line 2 column 11"},
      {R"({"name":"a"})", "invalid JSON: missing field `count` at line 1 column 12"},
      {R"(["a"])", "invalid JSON: invalid length 1, expected struct Sample with 6 elements at line 1 column 5"},
      {R"(["a",1,null,[],0,null,1])", "invalid JSON: invalid length 7, expected fewer elements in array at line 1 column 24"},
      {R"({"name":"a","count":1,"payload":0,"tags":["x",2]})", "invalid JSON: invalid type: integer `2`, expected a string at line 1 column 47"},
      {R"({"name":"a",)", "invalid JSON: EOF while parsing a value at line 1 column 12"},
      {"5", "invalid JSON: invalid type: integer `5`, expected struct Sample at line 1 column 1"},
  };
  for (const FailureCase& c : cases) EXPECT_EQ(failure_from_text<Sample>(c.input), c.text) << c.input;
  // A repeated member inside a nested record is refused too.
  EXPECT_EQ(failure_from_text<Holder>(R"({"inner":{"name":"a","count":1,"count":2,"payload":0}})"),
            "invalid JSON: duplicate field `count` at line 1 column 38");
  // Members are read in text order: the earlier of two wrong members is reported.
  EXPECT_EQ(failure_from_text<Sample>(R"({"name":5,"count":"x"})"),
            "invalid JSON: invalid type: integer `5`, expected a string at line 1 column 9");
  // The same input through a parsed value names the other member, because there the members are
  // visited by name and "count" sorts before "name". No position is given, as the text is no
  // longer at hand.
  EXPECT_EQ(failure_from_value<Sample>(R"({"name":5,"count":"x"})"),
            "invalid JSON: invalid type: string \"x\", expected u64");
}

}  // namespace
}  // namespace quorlin::json
