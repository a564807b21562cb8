// Semantic documents, the records that travel with IR, numeric domains,
// algebraic structures and localization levels.
#include <gtest/gtest.h>

#include "ir/document.h"
#include "ir/domain.h"
#include "ir/localization_level.h"
#include "json/record.h"
#include "json/text.h"
#include "kernel_harness.h"
#include "record_harness.h"

namespace quorlin {
namespace {

using json::Value;

// Pins down, mostly in tables of input and expected text, how the IR records and enums are read
// from JSON, which message each bad input gives, and how they are written back. Rows of these two
// strings go through a helper that turns success and failure alike into one string, so a single
// comparison per row covers both outcomes. Reading runs along two paths, from an already parsed
// value or straight from text, and the expected messages differ between them. Later tests reuse
// the same row type for the closure of algebraic structures, while domain mismatches are provoked
// through a kernel run. The tests share no mutable state and can run in any order.
struct TextCase {
  const char* input;
  const char* expected;
};

// A document as one comparable text: its four members as a JSON object.
std::string describe(const SemanticDocument& document) {
  // Origins are turned into JSON values one by one because the object below holds values, not
  // records. Their order is kept, so a test also sees origins that were swapped.
  json::Array origins;
  for (const SourceOrigin& origin : document.origins) origins.push_back(to_json_value(origin));
  // The member order written here does not reach the output: compact text of a value has its keys
  // sorted, which is why the expected strings run kind, origins, payload, schema_version. Payload
  // members are sorted too, so an input with op before name is expected back with name first.
  return json::to_compact(Value(json::Object{
      {"schema_version", document.schema_version},
      {"kind", document.kind},
      {"payload", document.payload},
      {"origins", std::move(origins)},
  }));
}

// Gives the described document on success and the error's display text on failure, so one table
// can mix both outcomes. Only QuorlinError is caught; another exception type would leave the
// helper and fail the test.
std::string document_or_failure(std::string_view text) {
  try {
    return describe(SemanticDocument::from_json(text));
  } catch (const QuorlinError& error) {
    // The kind is checked apart from the text, so an error with the right words but the wrong
    // category still fails. It has to be an EXPECT: the fatal ASSERT macros return void and cannot
    // be used in a function that returns a string.
    EXPECT_EQ(error.kind(), QuorlinError::Kind::InvalidJson);
    return error.display();
  }
}

TEST(SemanticDocument, ReadAsDocumentOrWrappedWhole) {
  // Each input is first tried as a document, and when that fails the entire input becomes the
  // payload under the kind SCHEMA_DOCUMENT with no origins. The version is taken over only from a
  // string member of an object: the number 2 gives "unversioned", and so does the array
  // ["1.0","K"], although its first element looks like a version. The array form takes three or
  // four elements, origins being the optional last one, so two or five lead to wrapping. Numbers
  // keep their form when wrapped, 2.0 staying 2.0.
  const TextCase cases[] = {
      // An IR node is wrapped.
      {R"({"op":"FreeVariable","name":"x"})",
       R"({"kind":"SCHEMA_DOCUMENT","origins":[],"payload":{"name":"x","op":"FreeVariable"},"schema_version":"unversioned"})"},
      // Its own string schema_version is taken over and stays in the payload.
      {R"({"schema_version":"1.0","op":"Constant","value":1})",
       R"({"kind":"SCHEMA_DOCUMENT","origins":[],"payload":{"op":"Constant","schema_version":"1.0","value":1},"schema_version":"1.0"})"},
      {R"({"schema_version":2,"kind":"K","payload":1})",
       R"({"kind":"SCHEMA_DOCUMENT","origins":[],"payload":{"kind":"K","payload":1,"schema_version":2},"schema_version":"unversioned"})"},
      // A null payload is a payload.
      {R"({"schema_version":"1.0","kind":"K","payload":null})",
       R"({"kind":"K","origins":[],"payload":null,"schema_version":"1.0"})"},
      // A null list is not an absent one.
      {R"({"schema_version":"1.0","kind":"K","payload":1,"origins":null})",
       R"({"kind":"SCHEMA_DOCUMENT","origins":[],"payload":{"kind":"K","origins":null,"payload":1,"schema_version":"1.0"},"schema_version":"1.0"})"},
      // Any kind string is accepted; unknown members are ignored.
      {R"({"schema_version":"1.0","kind":"","payload":[1],"comment":"x"})",
       R"({"kind":"","origins":[],"payload":[1],"schema_version":"1.0"})"},
      // Of repeated members the JSON reader keeps the last: no duplicate failure.
      {R"({"schema_version":"1.0","kind":"A","kind":"B","payload":1})",
       R"({"kind":"B","origins":[],"payload":1,"schema_version":"1.0"})"},
      // Origins in object and array forms.
      {R"({"schema_version":"1.0","kind":"K","payload":1,"origins":[{"producer":"p","span":{"path":"a.py","start_line":3,"start_column":4,"end_line":null},"semantic_path":["args","0"]}]})",
       R"({"kind":"K","origins":[{"producer":"p","semantic_path":["args","0"],"span":{"end_column":null,"end_line":null,"path":"a.py","start_column":4,"start_line":3}}],"payload":1,"schema_version":"1.0"})"},
      {R"(["1.0","K",1,[["p",["a.py",9,1,1,0]],{"producer":"q","span":null}]])",
       R"({"kind":"K","origins":[{"producer":"p","semantic_path":[],"span":{"end_column":0,"end_line":1,"path":"a.py","start_column":1,"start_line":9}},{"producer":"q","semantic_path":[],"span":null}],"payload":1,"schema_version":"1.0"})"},
      // A bad origin makes the whole object be wrapped.
      {R"({"schema_version":"1.0","kind":"K","payload":1,"origins":[{"span":null}]})",
       R"({"kind":"SCHEMA_DOCUMENT","origins":[],"payload":{"kind":"K","origins":[{"span":null}],"payload":1,"schema_version":"1.0"},"schema_version":"1.0"})"},
      {R"({"schema_version":"1.0","kind":"K","payload":1,"origins":[{"producer":"p","span":{"path":"a","start_line":3.0,"start_column":1}}]})",
       R"({"kind":"SCHEMA_DOCUMENT","origins":[],"payload":{"kind":"K","origins":[{"producer":"p","span":{"path":"a","start_column":1,"start_line":3.0}}],"payload":1,"schema_version":"1.0"},"schema_version":"1.0"})"},
      {R"({"schema_version":"1.0","kind":"K","payload":1,"origins":[{"producer":"p","span":{"path":"a","start_line":-1,"start_column":1}}]})",
       R"({"kind":"SCHEMA_DOCUMENT","origins":[],"payload":{"kind":"K","origins":[{"producer":"p","span":{"path":"a","start_column":1,"start_line":-1}}],"payload":1,"schema_version":"1.0"},"schema_version":"1.0"})"},
      // In the array form the span must be present, even as null.
      {R"(["1.0","K",1,[["p"]]])",
       R"({"kind":"SCHEMA_DOCUMENT","origins":[],"payload":["1.0","K",1,[["p"]]],"schema_version":"unversioned"})"},
      // Array forms of the document itself.
      {R"(["1.0","K",{"op":"Constant","value":1}])",
       R"({"kind":"K","origins":[],"payload":{"op":"Constant","value":1},"schema_version":"1.0"})"},
      {R"(["1.0","K"])", R"({"kind":"SCHEMA_DOCUMENT","origins":[],"payload":["1.0","K"],"schema_version":"unversioned"})"},
      {R"(["1.0","K",1,[],5])",
       R"({"kind":"SCHEMA_DOCUMENT","origins":[],"payload":["1.0","K",1,[],5],"schema_version":"unversioned"})"},
      // Bare scalars.
      {"3", R"({"kind":"SCHEMA_DOCUMENT","origins":[],"payload":3,"schema_version":"unversioned"})"},
      {"2.0", R"({"kind":"SCHEMA_DOCUMENT","origins":[],"payload":2.0,"schema_version":"unversioned"})"},
      {R"("1.0")", R"({"kind":"SCHEMA_DOCUMENT","origins":[],"payload":"1.0","schema_version":"unversioned"})"},
      {"true", R"({"kind":"SCHEMA_DOCUMENT","origins":[],"payload":true,"schema_version":"unversioned"})"},
      {" null ", R"({"kind":"SCHEMA_DOCUMENT","origins":[],"payload":null,"schema_version":"unversioned"})"},
      // Only text that is not JSON fails, with the reader's message and position.
      {"", "invalid JSON: EOF while parsing a value at line 1 column 0"},
      {"{", "invalid JSON: EOF while parsing an object at line 1 column 1"},
      {"x", "invalid JSON: expected value at line 1 column 1"},
      {"{\"op\":\n\"Add\",}", "invalid JSON: trailing comma at line 2 column 7"},
  };
  // The input is streamed into the message because the rows share one assertion, and the line
  // number alone would not tell which row failed.
  for (const TextCase& c : cases) EXPECT_EQ(document_or_failure(c.input), c.expected) << c.input;
  // Nesting beyond the reader's limit is refused like any text that is not JSON.
  EXPECT_EQ(document_or_failure(std::string(200, '[')), "invalid JSON: recursion limit exceeded at line 1 column 128");
  // The accepted side of the limit: 127 nested arrays are read, while the 128th opening bracket is
  // where the row of 200 is refused. The outer array has one element that is not a string, so it
  // is no document and ends up wrapped.
  EXPECT_EQ(SemanticDocument::from_json(std::string(127, '[') + std::string(127, ']')).kind, kSchemaDocumentKind);
}

TEST(SemanticDocument, FromValueWrapsWithoutParsing) {
  // Despite the test's name, a value that has the document's shape is still read as a document.
  // Wrapping is the fallback here just as it is for text.
  SemanticDocument read = SemanticDocument::from_value(json::parse(R"({"schema_version":"2","kind":"K","payload":{"op":"Add"}})"));
  EXPECT_EQ(describe(read), R"({"kind":"K","origins":[],"payload":{"op":"Add"},"schema_version":"2"})");
  // Deeper than the reader would accept: wrapped all the same.
  Value deep = Value(json::Array{});
  // Each round puts the previous value inside a new one-element array, so the result is 301 levels
  // deep, well past the 127 that text may have. A value built in memory never meets the reader's
  // nesting limit.
  for (int i = 0; i < 300; ++i) deep = Value(json::Array{std::move(deep)});
  SemanticDocument wrapped = SemanticDocument::from_value(deep);
  EXPECT_EQ(wrapped.kind, kSchemaDocumentKind);
  EXPECT_EQ(wrapped.schema_version, kUnversioned);
  // Comparing with the whole input shows that nothing was cut off at the depth where the text
  // reader would have stopped.
  EXPECT_EQ(wrapped.payload, deep);
}

using quorlin::testing::failure_from_text;
using quorlin::testing::failure_from_value;

// Decodes each record directly, without the wrapping fallback, so the reason for a refusal becomes
// visible. "<read>" stands for success. The messages end without a line and column, unlike those
// for records read straight from text further down.
TEST(IrRecords, ReaderFailureTexts) {
  // In the object form the two end members may be missing and unknown members are ignored; the
  // array form needs all five elements, so four fail even though the last may be null. When
  // several members are missing the first in declaration order is named: with only start_line
  // given, that is path and not start_column. Line numbers must be integers that fit in 32 bits:
  // 4294967296 is one above the maximum, and 3.0 is refused for being a floating point number
  // although it is whole.
  const TextCase spans[] = {
      {R"({"path":"p","start_line":1,"start_column":2,"end_line":3,"end_column":4,"x":0})", "<read>"},
      {R"({"path":"p","start_line":1})", "invalid JSON: missing field `start_column`"},
      {R"({"start_line":1})", "invalid JSON: missing field `path`"},
      {R"({"path":"p","start_line":3.0,"start_column":1})", "invalid JSON: invalid type: floating point `3.0`, expected u32"},
      {R"({"path":"p","start_line":-1,"start_column":1})", "invalid JSON: invalid value: integer `-1`, expected u32"},
      {R"({"path":"p","start_line":4294967296,"start_column":1})",
       "invalid JSON: invalid value: integer `4294967296`, expected u32"},
      {R"({"path":7,"start_line":1,"start_column":1})", "invalid JSON: invalid type: integer `7`, expected a string"},
      {R"({"path":"p","start_line":1,"start_column":1,"end_line":"2"})",
       R"(invalid JSON: invalid type: string "2", expected u32)"},
      {R"(["p",1])", "invalid JSON: invalid length 2, expected struct SourceSpan with 5 elements"},
      {R"(["p",1,2,null])", "invalid JSON: invalid length 4, expected struct SourceSpan with 5 elements"},
      {R"(["p",1,2,null,null,null])", "invalid JSON: invalid length 6, expected fewer elements in array"},
      {R"("p")", R"(invalid JSON: invalid type: string "p", expected struct SourceSpan)"},
  };
  for (const TextCase& c : spans) EXPECT_EQ(failure_from_value<SourceSpan>(c.input), c.expected) << c.input;

  // Absent and null differ by member. A span may be null, or missing from the object form, whereas
  // semantic_path may be missing but not null. In the array form only the trailing semantic_path
  // can be left out, so ["p",null] is read and ["p"] is not. The message asks for 3 elements even
  // though two are enough.
  const TextCase origins[] = {
      {R"({"producer":"p"})", "<read>"},
      {R"(["p",null])", "<read>"},
      {R"({"producer":"p","span":5})", "invalid JSON: invalid type: integer `5`, expected struct SourceSpan"},
      {R"({"producer":"p","semantic_path":null})", "invalid JSON: invalid type: null, expected a sequence"},
      {R"({"producer":"p","semantic_path":[1]})", "invalid JSON: invalid type: integer `1`, expected a string"},
      {"[]", "invalid JSON: invalid length 0, expected struct SourceOrigin with 3 elements"},
      {R"(["p"])", "invalid JSON: invalid length 1, expected struct SourceOrigin with 3 elements"},
      {"null", "invalid JSON: invalid type: null, expected struct SourceOrigin"},
  };
  for (const TextCase& c : origins) EXPECT_EQ(failure_from_value<SourceOrigin>(c.input), c.expected) << c.input;

  // These are failures that SemanticDocument::from_json does not report, because it wraps instead:
  // a bare 3 is wrapped in the earlier test, while a bare 1 is an error here.
  const TextCase documents[] = {
      {"[]", "invalid JSON: invalid length 0, expected struct SemanticDocument with 4 elements"},
      {R"({"schema_version":"1.0","kind":"K"})", "invalid JSON: missing field `payload`"},
      {R"({"schema_version":"1.0","kind":"K","payload":0,"origins":{}})", "invalid JSON: invalid type: map, expected a sequence"},
      {"1", "invalid JSON: invalid type: integer `1`, expected struct SemanticDocument"},
  };
  for (const TextCase& c : documents) EXPECT_EQ(failure_from_value<SemanticDocument>(c.input), c.expected) << c.input;

  // A null is allowed as a single extent but not in place of the list: [1,null,"a"] gets past the
  // null and fails at the string. Extents are unsigned 64-bit integers, so -1 is out of range and
  // 2.0 is the wrong type. A third array element is one too many for the two members.
  const TextCase shapes[] = {
      {R"({"extents":[1,null,"a"]})", R"(invalid JSON: invalid type: string "a", expected u64)"},
      {R"({"extents":[-1]})", "invalid JSON: invalid value: integer `-1`, expected u64"},
      {R"({"extents":[2.0]})", "invalid JSON: invalid type: floating point `2.0`, expected u64"},
      {R"({"extents":null})", "invalid JSON: invalid type: null, expected a sequence"},
      {R"([[],[],1])", "invalid JSON: invalid length 3, expected fewer elements in array"},
      {"true", "invalid JSON: invalid type: boolean `true`, expected struct Shape"},
  };
  for (const TextCase& c : shapes) EXPECT_EQ(failure_from_value<Shape>(c.input), c.expected) << c.input;

  // Only units can be dropped from the array form: four elements are read, three are not, since
  // both shapes must be present at least as null. An input_shape of [] is read because it is the
  // array form of a Shape with both lists left empty. Absent units are fine but null units are
  // refused.
  const TextCase types[] = {
      {R"({"domain":"REAL"})", "invalid JSON: missing field `codomain`"},
      {R"({"domain":"REAL","codomain":"REAL","units":null})", "invalid JSON: invalid type: null, expected a sequence"},
      {R"({"domain":"REAL","codomain":"REAL","input_shape":[]})", "<read>"},
      {R"({"domain":"REAL","codomain":"REAL","input_shape":1})", "invalid JSON: invalid type: integer `1`, expected struct Shape"},
      {R"(["REAL"])", "invalid JSON: invalid length 1, expected struct FunctionType with 5 elements"},
      {R"(["REAL","REAL",null])", "invalid JSON: invalid length 3, expected struct FunctionType with 5 elements"},
      {R"(["REAL","REAL",null,null])", "<read>"},
      {R"({"domain":"Real","codomain":"REAL"})",
       "invalid JSON: unknown variant `Real`, expected one of `NATURAL`, `INTEGER`, `RATIONAL`, `REAL`, `COMPLEX`, "
       "`MODULAR_INTEGER`, `FINITE_FIELD`, `BOOLEAN`, `BITVECTOR`, `BIT_VECTOR`, `UNKNOWN`"},
  };
  for (const TextCase& c : types) EXPECT_EQ(failure_from_value<FunctionType>(c.input), c.expected) << c.input;
}

TEST(IrRecords, FunctionTypeStraightFromText) {
  // Reading from text adds the position where the reader stopped. A duplicate member is reported
  // at the closing quote of the second key, column 25, whereas SemanticDocument keeps the last of
  // repeated members. An unknown variant is reported at its own closing quote, column 34, and -2
  // at its last digit, column 65. A domain that starts with neither a quote nor a brace gives
  // "expected value" at its first character, so with a space before true the column is 12, not 11.
  // From a parsed value the same mistake reads "expected string or map".
  const TextCase cases[] = {
      {R"({"domain":"REAL","codomain":{"COMPLEX":null}})", "<read>"},
      {R"({"domain":"REAL","domain":"REAL","codomain":"REAL"})", "invalid JSON: duplicate field `domain` at line 1 column 25"},
      {R"({"domain":"REAL","codomain":"real"})",
       "invalid JSON: unknown variant `real`, expected one of `NATURAL`, `INTEGER`, `RATIONAL`, `REAL`, `COMPLEX`, "
       "`MODULAR_INTEGER`, `FINITE_FIELD`, `BOOLEAN`, `BITVECTOR`, `BIT_VECTOR`, `UNKNOWN` at line 1 column 34"},
      // A token that is neither string nor object is refused where it starts.
      {R"({"domain":-12.5e3,"codomain":"REAL"})", "invalid JSON: expected value at line 1 column 11"},
      {R"({"domain": true,"codomain":"REAL"})", "invalid JSON: expected value at line 1 column 12"},
      {R"({"domain":"REAL","codomain":null})", "invalid JSON: expected value at line 1 column 29"},
      {"{\"domain\":\n  [\"]\\\"[\", [1]],\"codomain\":\"REAL\"}", "invalid JSON: expected value at line 2 column 3"},
      {R"(["REAL",false,null,null])", "invalid JSON: expected value at line 1 column 9"},
      {R"({"domain":"REAL","codomain":"REAL","input_shape":{"extents":[1,-2]}})",
       "invalid JSON: invalid value: integer `-2`, expected u64 at line 1 column 65"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(failure_from_text<FunctionType>(c.input), c.expected) << c.input;
}

TEST(IrRecords, Writers) {
  // Both lists may be absent and are then written as empty lists, not left out.
  EXPECT_EQ(to_json_text(json::decode<Shape>(json::parse("{}"))), R"({"extents":[],"named_dimensions":[]})");
  // The input names the dimensions first to show that the output order does not follow it. The
  // last extent is 2^64 - 1, the largest value that fits, and has to come back digit for digit
  // instead of being rounded through a floating point number.
  Shape shape = json::decode<Shape>(json::parse(R"({"named_dimensions":["batch","t"],"extents":[3,null,18446744073709551615]})"));
  EXPECT_EQ(to_json_text(shape), R"({"extents":[3,null,18446744073709551615],"named_dimensions":["batch","t"]})");
  // The two writers agree here only because the declaration order of Shape's members is also their
  // alphabetical order. For FunctionType below they differ.
  EXPECT_EQ(json::to_compact(to_json_value(shape)), to_json_text(shape));
  EXPECT_EQ(json::decode<Shape>(to_json_value(shape)), shape);

  FunctionType plain = json::decode<FunctionType>(json::parse(R"({"domain":"REAL","codomain":"REAL"})"));
  // Absent optional members are still written, shapes as null and units as an empty list, so the
  // text always shows all five members.
  EXPECT_EQ(to_json_text(plain),
            R"({"domain":"REAL","codomain":"REAL","input_shape":null,"output_shape":null,"units":[]})");
  // Combines the alternative spellings in one input: the array form, the alias BIT_VECTOR, a
  // domain given as a single-key map, and one shape as an object beside the other as an array.
  FunctionType full = json::read_from_text<FunctionType>(
      R"(["BIT_VECTOR",{"INTEGER":null},{"extents":[8]},[[],["k"]],["m","s"]])");
  // Whatever form was read, one canonical form is written: BITVECTOR without the inner underscore,
  // a plain string for the domain, and objects for both shapes. Members follow declaration order,
  // so domain precedes codomain.
  EXPECT_EQ(to_json_text(full),
            R"({"domain":"BITVECTOR","codomain":"INTEGER","input_shape":{"extents":[8],"named_dimensions":[]},)"
            R"("output_shape":{"extents":[],"named_dimensions":["k"]},"units":["m","s"]})");
  // Going through a value sorts the keys, which puts codomain before domain. Code that compares
  // texts must therefore not mix the two writers.
  EXPECT_EQ(json::to_compact(to_json_value(full)),
            R"({"codomain":"INTEGER","domain":"BITVECTOR","input_shape":{"extents":[8],"named_dimensions":[]},)"
            R"("output_shape":{"extents":[],"named_dimensions":["k"]},"units":["m","s"]})");
  // The sorted order does no harm to reading, since members are found by name and the result
  // equals the original.
  EXPECT_EQ(json::decode<FunctionType>(to_json_value(full)), full);

  SourceSpan span = json::decode<SourceSpan>(json::parse(R"({"path":"a.py","start_line":7,"start_column":2})"));
  EXPECT_EQ(json::to_compact(to_json_value(span)),
            R"({"end_column":null,"end_line":null,"path":"a.py","start_column":2,"start_line":7})");
  // Same span as above, but in declaration order with path first, and with the missing ends again
  // written as null.
  EXPECT_EQ(to_json_text(span), R"({"path":"a.py","start_line":7,"start_column":2,"end_line":null,"end_column":null})");
  span.end_line = 1;  // an end before the start is not validated
  SourceOrigin origin{"extractor", span, {"args", "1"}};
  EXPECT_EQ(to_json_text(origin),
            R"({"producer":"extractor","span":{"path":"a.py","start_line":7,"start_column":2,"end_line":1,"end_column":null},)"
            R"("semantic_path":["args","1"]})");
  EXPECT_EQ(json::decode<SourceOrigin>(to_json_value(origin)), origin);
  // An origin without a span writes null for it instead of omitting the member, so the text has
  // the same three members in each case.
  EXPECT_EQ(to_json_text(SourceOrigin{"p", std::nullopt, {}}), R"({"producer":"p","span":null,"semantic_path":[]})");
}

TEST(NumericDomain, SpellingsAndReading) {
  // Each domain may be given as a string or as a map with that string as its only key and null as
  // the value. Both bit vector spellings lead to the same enumerator in either form.
  const std::pair<const char*, NumericDomain> accepted[] = {
      {R"("NATURAL")", NumericDomain::Natural},
      {R"("REAL")", NumericDomain::Real},
      {R"({"REAL":null})", NumericDomain::Real},
      {R"("MODULAR_INTEGER")", NumericDomain::ModularInteger},
      {R"("BITVECTOR")", NumericDomain::BitVector},
      {R"("BIT_VECTOR")", NumericDomain::BitVector},
      {R"({"BIT_VECTOR":null})", NumericDomain::BitVector},
      {R"("UNKNOWN")", NumericDomain::Unknown},
  };
  for (const auto& [text, domain] : accepted) EXPECT_EQ(json::decode<NumericDomain>(json::parse(text)), domain) << text;

  // The alias does not survive a round trip: it is accepted on input, but the text written
  // afterwards has BITVECTOR.
  EXPECT_EQ(to_json_text(json::decode<NumericDomain>(json::parse(R"("BIT_VECTOR")"))), R"("BITVECTOR")");
  EXPECT_EQ(to_json_value(NumericDomain::FiniteField), Value("FINITE_FIELD"));

  // Kept in one place because the two unknown-variant rows end with it. It lists eleven spellings
  // for ten domains, the alias having an entry of its own, and the order is part of the expected
  // text.
  const std::string variants =
      "expected one of `NATURAL`, `INTEGER`, `RATIONAL`, `REAL`, `COMPLEX`, `MODULAR_INTEGER`, "
      "`FINITE_FIELD`, `BOOLEAN`, `BITVECTOR`, `BIT_VECTOR`, `UNKNOWN`";
  // Spellings are case-sensitive in both forms. A map needs exactly one key, so an empty map and
  // one with two keys give the same message, and a known key with a value other than null fails on
  // that value: {"REAL":1} expects a unit, not another variant.
  const std::pair<const char*, std::string> failures[] = {
      {R"("real")", "invalid JSON: unknown variant `real`, " + variants},
      {R"({"real":null})", "invalid JSON: unknown variant `real`, " + variants},
      {R"({"REAL":1})", "invalid JSON: invalid type: integer `1`, expected unit"},
      {R"({"REAL":null,"COMPLEX":null})", "invalid JSON: invalid value: map, expected map with a single key"},
      {"{}", "invalid JSON: invalid value: map, expected map with a single key"},
      {"3", "invalid JSON: invalid type: integer `3`, expected string or map"},
      {"null", "invalid JSON: invalid type: null, expected string or map"},
      {R"(["REAL"])", "invalid JSON: invalid type: sequence, expected string or map"},
  };
  for (const auto& [text, expected] : failures) EXPECT_EQ(failure_from_value<NumericDomain>(text), expected) << text;
}

TEST(AlgebraicStructure, SpellingsAndReading) {
  // This enum has an alias of the same kind as the domain's, read with the inner underscore and
  // written without it.
  EXPECT_EQ(json::decode<AlgebraicStructure>(json::parse(R"("BIT_VECTOR_ALGEBRA")")), AlgebraicStructure::BitvectorAlgebra);
  EXPECT_EQ(to_json_text(AlgebraicStructure::BitvectorAlgebra), R"("BITVECTOR_ALGEBRA")");
  EXPECT_EQ(json::decode<AlgebraicStructure>(json::parse(R"({"COMMUTATIVE_SEMIRING":null})")),
            AlgebraicStructure::CommutativeSemiring);
  // BITVECTOR is a valid domain but not a structure: the two enums have separate spelling lists,
  // even though FINITE_FIELD appears in both.
  EXPECT_EQ(failure_from_value<AlgebraicStructure>(R"("BITVECTOR")"),
            "invalid JSON: unknown variant `BITVECTOR`, expected one of `SEMIGROUP`, `MONOID`, `GROUP`, "
            "`COMMUTATIVE_GROUP`, `SEMIRING`, `COMMUTATIVE_SEMIRING`, `RING`, `COMMUTATIVE_RING`, "
            "`INTEGRAL_DOMAIN`, `FIELD`, `BOOLEAN_ALGEBRA`, `VECTOR_SPACE`, `MATRIX_ALGEBRA`, `MODULAR_RING`, "
            "`FINITE_FIELD`, `BITVECTOR_ALGEBRA`, `BIT_VECTOR_ALGEBRA`");
}

// Domains are named in text by their display names: an e-graph merge of two
// constants of different domains is refused naming both.
TEST(NumericDomain, DisplayNamesInRefusals) {
  // The arguments are pasted in as raw JSON, so callers supply the quotes themselves and can also
  // pass the map form. The result is a run of members without the enclosing braces. The merge
  // refers to the constants by their index in values, 0 for the left and 1 for the right.
  auto merge = [](const char* left, const char* right) {
    return std::string(R"("values":[{"op":"Constant","value":2,"numeric_domain":)") + left +
           R"(},{"op":"Constant","value":3,"numeric_domain":)" + right +
           R"(}],"merges":[{"left":0,"right":1,"relation":"EXACT_EQUALITY"}])";
  };
  // The refusal uses the CamelCase display names, not the JSON spellings, and puts the left
  // operand first. The alias BIT_VECTOR therefore shows up as BitVector. UNKNOWN is no wildcard:
  // merging it with BOOLEAN is refused like any other mismatch. The constants 2 and 3 differ as
  // well, yet the message reported is the one about domains.
  const testing::KernelCase cases[] = {
      {merge(R"("MODULAR_INTEGER")", R"("BIT_VECTOR")"), "",
       "constraint unresolved: numeric domain mismatch: ModularInteger vs BitVector"},
      {merge(R"({"FINITE_FIELD":null})", R"("NATURAL")"), "",
       "constraint unresolved: numeric domain mismatch: FiniteField vs Natural"},
      {merge(R"("RATIONAL")", R"("COMPLEX")"), "", "constraint unresolved: numeric domain mismatch: Rational vs Complex"},
      {merge(R"("BOOLEAN")", R"("UNKNOWN")"), "", "constraint unresolved: numeric domain mismatch: Boolean vs Unknown"},
  };
  for (const testing::KernelCase& c : cases) testing::expect_kernel("B", "EGRAPH", c);
}

// The closure written as the JSON list the kernel would answer with.
std::string closure_text(const char* input) {
  std::vector<AlgebraicStructure> structures = json::decode<std::vector<AlgebraicStructure>>(json::parse(input));
  json::Array out;
  // The order is taken from closure as it stands. A JSON array is not sorted on output the way
  // object keys are, so the expected lists check the ordering done by closure itself.
  for (AlgebraicStructure structure : closure(structures)) out.push_back(to_json_value(structure));
  return json::to_compact(Value(std::move(out)));
}

TEST(AlgebraicStructure, Closure) {
  // Implications are followed all the way down: RING brings GROUP and SEMIRING, and with them
  // MONOID and SEMIGROUP. FINITE_FIELD gives everything FIELD does plus itself, eleven entries
  // against ten, while MODULAR_RING stops at the commutative ring and has neither FIELD nor
  // INTEGRAL_DOMAIN. COMMUTATIVE_GROUP is absent from the plain RING row and comes in with
  // COMMUTATIVE_RING. BOOLEAN_ALGEBRA, VECTOR_SPACE, MATRIX_ALGEBRA and BITVECTOR_ALGEBRA imply
  // nothing further. Duplicates collapse, and an empty input stays empty.
  const TextCase cases[] = {
      {R"(["FIELD"])",
       R"(["COMMUTATIVE_GROUP","COMMUTATIVE_RING","COMMUTATIVE_SEMIRING","FIELD","GROUP","INTEGRAL_DOMAIN","MONOID","RING","SEMIGROUP","SEMIRING"])"},
      {R"(["FINITE_FIELD"])",
       R"(["COMMUTATIVE_GROUP","COMMUTATIVE_RING","COMMUTATIVE_SEMIRING","FIELD","FINITE_FIELD","GROUP","INTEGRAL_DOMAIN","MONOID","RING","SEMIGROUP","SEMIRING"])"},
      {R"(["MODULAR_RING"])",
       R"(["COMMUTATIVE_GROUP","COMMUTATIVE_RING","COMMUTATIVE_SEMIRING","GROUP","MODULAR_RING","MONOID","RING","SEMIGROUP","SEMIRING"])"},
      {R"(["SEMIRING"])", R"(["MONOID","SEMIGROUP","SEMIRING"])"},
      {R"(["RING"])", R"(["GROUP","MONOID","RING","SEMIGROUP","SEMIRING"])"},
      {R"(["COMMUTATIVE_SEMIRING"])", R"(["COMMUTATIVE_SEMIRING","MONOID","SEMIGROUP","SEMIRING"])"},
      {R"(["MONOID","MONOID","SEMIGROUP"])", R"(["MONOID","SEMIGROUP"])"},
      {"[]", "[]"},
      {R"(["BOOLEAN_ALGEBRA"])", R"(["BOOLEAN_ALGEBRA"])"},
      {R"(["VECTOR_SPACE"])", R"(["VECTOR_SPACE"])"},
      {R"(["MATRIX_ALGEBRA"])", R"(["MATRIX_ALGEBRA"])"},
      {R"(["BIT_VECTOR_ALGEBRA"])", R"(["BITVECTOR_ALGEBRA"])"},
      {R"(["SEMIGROUP"])", R"(["SEMIGROUP"])"},
      // Output in byte order of the spellings, whatever the input order.
      {R"(["VECTOR_SPACE","GROUP","BITVECTOR_ALGEBRA","BOOLEAN_ALGEBRA"])",
       R"(["BITVECTOR_ALGEBRA","BOOLEAN_ALGEBRA","GROUP","MONOID","SEMIGROUP","VECTOR_SPACE"])"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(closure_text(c.input), c.expected) << c.input;
}

TEST(LocalizationLevel, WordsReadBackAsTheirValues) {
  using L = ir::LocalizationLevel;
  // The enum type is spelled out as a template argument because it cannot be deduced from nested
  // braced lists. Each row pairs a value with its exact word, so renaming an enumerator leaves the
  // expected words untouched, while changing a word must be done here too.
  testing::expect_enum_words<L>({
      {L::ExactSourceSpan, "EXACT_SOURCE_SPAN"},
      {L::SourceSpanSet, "SOURCE_SPAN_SET"},
      {L::CorrectSemanticNode, "CORRECT_SEMANTIC_NODE"},
      {L::SourceBasicBlock, "SOURCE_BASIC_BLOCK"},
      {L::SourceFunction, "SOURCE_FUNCTION"},
      {L::SourceModule, "SOURCE_MODULE"},
      {L::Unresolved, "UNRESOLVED"},
  });
}

}  // namespace
}  // namespace quorlin
