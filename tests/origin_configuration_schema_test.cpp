// Origin sets, configuration resolution and dataset schema comparison through
// kernel "E" requests: tables of requests with their exact answers, the
// hiding of secrets, the depth of a resolution's answer, and the symmetry of
// a schema comparison on random schemas.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "json/text.h"
#include "json/value.h"
#include "kernel_harness.h"

namespace quorlin {
namespace {

using testing::KernelCase;
using testing::refused;
using testing::run_kernel;

// None of these operations fails on content: every row has an answer.
void expect_answer(std::string_view operation, const KernelCase& c) { testing::expect_kernel("E", operation, c); }

TEST(OriginSet, CombinesOriginListsByCompactText) {
  const std::string empty = R"({"origins":[],"status":"UNRESOLVED"})";
  const KernelCase cases[] = {
      // Two empty lists: the empty union.
      {"", empty},
      {R"("left":[{"file":"a","line":1},{"line":1,"file":"a"}])", R"({"origins":[{"file":"a","line":1}],"status":"COMPLETE"})"},
      {R"("left":[1],"right":[])", R"({"origins":[1],"status":"COMPLETE"})"},
      {R"("left":[1],"right":[],"set_operation":"INTERSECTION")", empty},
      // Member order does not tell origins apart; 1 and 1.0, 0.0 and -0.0 do.
      {R"("left":[{"a":1,"b":2},{"b":2,"a":1},{"a":1.0,"b":2},0.0,-0.0],"right":[{"b":2,"a":1},1,1.0,-0.0])",
       R"({"origins":[{"a":1,"b":2},{"a":1.0,"b":2},0.0,-0.0,1,1.0],"status":"COMPLETE"})"},
      // Left's order, right's duplicates and order do not matter.
      {R"("left":["a","b","c",1,"c"],"right":[1.0,"c","a","a"],"set_operation":"INTERSECTION")",
       R"({"origins":["a","c"],"status":"COMPLETE"})"},
      {R"("left":[{"file":"a","line":1},{"file":"b"},{"line":1,"file":"a"},"a",{"file":["a"]},{"line":2},{"file":"A"}],)"
       R"("right":[{"file":"b"}],"path":"a","set_operation":"PROJECTION")",
       R"({"origins":[{"file":"a","line":1}],"status":"COMPLETE"})"},
      // Without a string "path" only the empty file is kept.
      {R"("left":[{"file":""},{"file":"a"},{"name":""},"",{"file":null}],"set_operation":"PROJECTION")",
       R"({"origins":[{"file":""}],"status":"COMPLETE"})"},
      {R"("left":[{"file":"a"}],"path":7,"set_operation":"PROJECTION")", empty},
      {R"("left":[1],"right":[2],"set_operation":"union")", empty},
      {R"("left":[1],"right":[2],"set_operation":"")", empty},
      {R"("left":[1],"right":[2,1],"set_operation":7)", R"({"origins":[1,2],"status":"COMPLETE"})"},
      {R"("left":{"file":"a"},"right":[3,3],"set_operation":null)", R"({"origins":[3],"status":"COMPLETE"})"},
      {R"("left":[3],"right":"3","set_operation":"INTERSECTION")", empty},
  };
  for (const KernelCase& c : cases) expect_answer("ORIGIN_SET", c);
  // The empty request's whole response.
  EXPECT_EQ(run_kernel(R"({"kernel":"E","operation":"ORIGIN_SET"})").response,
            R"({"kernel":"E","operation":"ORIGIN_SET","result":{"origins":[],"status":"UNRESOLVED"},"schema_version":"1.0"})");
}

// A step record, as the answer writes it.
std::string step(const std::string& reason, bool selected, const std::string& source, const std::string& value,
                 const std::string& location = "null") {
  return R"({"reason":")" + reason + R"(","selected":)" + (selected ? "true" : "false") + R"(,"source":)" +
         source + R"(,"source_location":)" + location + R"(,"value":)" + value + "}";
}

// A parameter record around its steps.
std::string parameter(const std::string& name, const std::string& source, const std::string& value,
                      const std::vector<std::string>& steps) {
  std::string text = R"({"name":")" + name + R"(","resolved_source":")" + source + R"(","resolved_value":)" +
                     value + R"(,"status":"PARAMETER_RESOLVED","steps":[)";
  for (std::size_t i = 0; i < steps.size(); ++i) text += (i ? "," : "") + steps[i];
  return text + "]}";
}

const std::string kSelected = "HIGHEST_PRECEDENCE_LAST_OVERRIDE";

TEST(ResolveConfiguration, HighestPrecedenceAndLastCandidateWin) {
  const KernelCase cases[] = {
      {R"("parameters":[{"name":"lr","source":"CONFIG_FILE","value":0.1},)"
       R"({"name":"lr","source":"CLI_ARGUMENT","value":0.01,"source_location":{"argv":2}},)"
       R"({"name":"lr","source":"DEFAULT_ARGUMENT","value":1}])",
       "[" + parameter("lr", "CLI_ARGUMENT", "0.01",
                       {step("OVERRIDDEN_BY:CLI_ARGUMENT", false, R"("DEFAULT_ARGUMENT")", "1"),
                        step("OVERRIDDEN_BY:CLI_ARGUMENT", false, R"("CONFIG_FILE")", "0.1"),
                        step(kSelected, true, R"("CLI_ARGUMENT")", "0.01", R"({"argv":2})")}) +
           "]"},
      // Of two candidates of one source the later wins.
      {R"("parameters":[{"name":"n","source":"ENVIRONMENT_VARIABLE","value":2},)"
       R"({"name":"n","source":"ENVIRONMENT_VARIABLE","value":1}])",
       "[" + parameter("n", "ENVIRONMENT_VARIABLE", "1",
                       {step("OVERRIDDEN_BY:ENVIRONMENT_VARIABLE", false, R"("ENVIRONMENT_VARIABLE")", "2"),
                        step(kSelected, true, R"("ENVIRONMENT_VARIABLE")", "1")}) +
           "]"},
      // Unknown sources (case counts) rank below DEFAULT_ARGUMENT, in request order.
      {R"("parameters":[{"name":"n","source":"DEFAULT_ARGUMENT","value":"d"},)"
       R"({"name":"n","source":"default_argument","value":"x"},{"name":"n","source":"NOWHERE","value":"y"}])",
       "[" + parameter("n", "DEFAULT_ARGUMENT", R"("d")",
                       {step("OVERRIDDEN_BY:DEFAULT_ARGUMENT", false, R"("default_argument")", R"("x")"),
                        step("OVERRIDDEN_BY:DEFAULT_ARGUMENT", false, R"("NOWHERE")", R"("y")"),
                        step(kSelected, true, R"("DEFAULT_ARGUMENT")", R"("d")")}) +
           "]"},
      // A winner without a string source: the others are overridden by UNRESOLVED.
      {R"("parameters":[{"name":"m","source":"ELSEWHERE","value":1},{"name":"m","source":5,"value":2}])",
       "[" + parameter("m", "UNRESOLVED", "2",
                       {step("OVERRIDDEN_BY:UNRESOLVED", false, R"("ELSEWHERE")", "1"),
                        step(kSelected, true, "5", "2")}) +
           "]"},
      // Equal to the winner as JSON values (members in any order): selected
      // too; 1.0 is not 1.
      {R"("parameters":[{"name":"t","source":"USER_OVERRIDE","value":1},)"
       R"({"name":"t","source":"USER_OVERRIDE","value":1.0},{"value":1,"source":"USER_OVERRIDE","name":"t"}])",
       "[" + parameter("t", "USER_OVERRIDE", "1",
                       {step(kSelected, true, R"("USER_OVERRIDE")", "1"),
                        step("OVERRIDDEN_BY:USER_OVERRIDE", false, R"("USER_OVERRIDE")", "1.0"),
                        step(kSelected, true, R"("USER_OVERRIDE")", "1")}) +
           "]"},
      // Names in byte order, the empty name (missing, not a string, or no
      // object at all) first, upper case before lower case.
      {R"("parameters":[{"name":"b","value":1},{"name":"B","value":2},{"value":3},{"name":7,"value":4},)"
       R"({"name":"a"},"loose"])",
       "[" +
           parameter("", "UNRESOLVED", "null",
                     {step("OVERRIDDEN_BY:UNRESOLVED", false, "null", "3"),
                      step("OVERRIDDEN_BY:UNRESOLVED", false, "null", "4"), step(kSelected, true, "null", "null")}) +
           "," + parameter("B", "UNRESOLVED", "2", {step(kSelected, true, "null", "2")}) + "," +
           parameter("a", "UNRESOLVED", "null", {step(kSelected, true, "null", "null")}) + "," +
           parameter("b", "UNRESOLVED", "1", {step(kSelected, true, "null", "1")}) + "]"},
      {"", "[]"},
      {R"("parameters":{"name":"x","value":1})", "[]"},
      {R"("parameters":[])", "[]"},
  };
  for (const KernelCase& c : cases) expect_answer("RESOLVE_CONFIGURATION", c);
}

TEST(ResolveConfiguration, HidesEveryValueOfASensitiveParameter) {
  const std::string redacted = R"("<redacted>")";
  const KernelCase cases[] = {
      // Marked in the configuration file, unmarked on the command line: the
      // winner is hidden too; where it came from is still shown.
      {R"("parameters":[{"name":"db","source":"CONFIG_FILE","value":"old","sensitive":true},)"
       R"({"name":"db","source":"CLI_ARGUMENT","value":"hunter2","source_location":"argv"}])",
       "[" + parameter("db", "CLI_ARGUMENT", redacted,
                       {step("OVERRIDDEN_BY:CLI_ARGUMENT", false, R"("CONFIG_FILE")", redacted),
                        step(kSelected, true, R"("CLI_ARGUMENT")", redacted, R"("argv")")}) +
           "]"},
      // Any mark but false and null hides, null values included.
      {R"("parameters":[{"name":"a","value":"v","sensitive":"true"},{"name":"b","value":"v","sensitive":1},)"
       R"({"name":"c","value":null,"sensitive":{}},{"name":"d","value":"v","sensitive":false},)"
       R"({"name":"e","value":"v","sensitive":null},{"name":"f","value":"v","sensitive":0}])",
       "[" + parameter("a", "UNRESOLVED", redacted, {step(kSelected, true, "null", redacted)}) + "," +
           parameter("b", "UNRESOLVED", redacted, {step(kSelected, true, "null", redacted)}) + "," +
           parameter("c", "UNRESOLVED", redacted, {step(kSelected, true, "null", redacted)}) + "," +
           parameter("d", "UNRESOLVED", R"("v")", {step(kSelected, true, "null", R"("v")")}) + "," +
           parameter("e", "UNRESOLVED", R"("v")", {step(kSelected, true, "null", R"("v")")}) + "," +
           parameter("f", "UNRESOLVED", redacted, {step(kSelected, true, "null", redacted)}) + "]"},
      // Names that look like credentials hide without a mark; the others show.
      {R"("parameters":[{"name":"DB_PASSWORD","value":"p"},{"name":"clientSecret","value":"s"},)"
       R"({"name":"max_tokens","value":5},{"name":"PASSWORD_FILE","value":"/etc/p"}])",
       "[" + parameter("DB_PASSWORD", "UNRESOLVED", redacted, {step(kSelected, true, "null", redacted)}) + "," +
           parameter("PASSWORD_FILE", "UNRESOLVED", R"("/etc/p")", {step(kSelected, true, "null", R"("/etc/p")")}) +
           "," + parameter("clientSecret", "UNRESOLVED", redacted, {step(kSelected, true, "null", redacted)}) +
           "," + parameter("max_tokens", "UNRESOLVED", "5", {step(kSelected, true, "null", "5")}) + "]"},
      // Two secrets of one source: the later is selected although both show
      // the same text.
      {R"("parameters":[{"name":"CI_TOKEN","source":"CLI_ARGUMENT","value":"a"},)"
       R"({"name":"CI_TOKEN","source":"CLI_ARGUMENT","value":"b"}])",
       "[" + parameter("CI_TOKEN", "CLI_ARGUMENT", redacted,
                       {step("OVERRIDDEN_BY:CLI_ARGUMENT", false, R"("CLI_ARGUMENT")", redacted),
                        step(kSelected, true, R"("CLI_ARGUMENT")", redacted)}) +
           "]"},
      // Equal secrets select the winner alone as well, so that selection
      // does not tell whether two secrets are equal; so do equal values
      // that hold a hidden member, and equal values of a marked parameter.
      {R"("parameters":[{"name":"CI_TOKEN","source":"CLI_ARGUMENT","value":"a"},)"
       R"({"name":"CI_TOKEN","source":"CLI_ARGUMENT","value":"a"},)"
       R"({"name":"conn","source":"CONFIG_FILE","value":{"password":"a"}},)"
       R"({"name":"conn","source":"CONFIG_FILE","value":{"password":"a"}},)"
       R"({"name":"n","source":"CONFIG_FILE","value":1,"sensitive":true},)"
       R"({"name":"n","source":"CONFIG_FILE","value":1,"sensitive":true}])",
       "[" + parameter("CI_TOKEN", "CLI_ARGUMENT", redacted,
                       {step("OVERRIDDEN_BY:CLI_ARGUMENT", false, R"("CLI_ARGUMENT")", redacted),
                        step(kSelected, true, R"("CLI_ARGUMENT")", redacted)}) +
           "," +
           parameter("conn", "CONFIG_FILE", R"({"password":"<redacted>"})",
                     {step("OVERRIDDEN_BY:CONFIG_FILE", false, R"("CONFIG_FILE")", R"({"password":"<redacted>"})"),
                      step(kSelected, true, R"("CONFIG_FILE")", R"({"password":"<redacted>"})")}) +
           "," +
           parameter("n", "CONFIG_FILE", redacted,
                     {step("OVERRIDDEN_BY:CONFIG_FILE", false, R"("CONFIG_FILE")", redacted),
                      step(kSelected, true, R"("CONFIG_FILE")", redacted)}) +
           "]"},
      // Shown values hide their credential-named members at any depth (null
      // ones stay null), in losing steps and in the resolved value alike.
      {R"("parameters":[{"name":"conn","source":"CONFIG_FILE","value":{"password":"a"}},)"
       R"({"name":"conn","source":"CONFIG_FILE","value":{"host":"h","password":"b","token":null,)"
       R"("auth":{"apiKey":"k","keys":[{"secret":{"x":1}},{"monkey":1}]}}}])",
       "[" +
           parameter(
               "conn", "CONFIG_FILE",
               R"({"auth":{"apiKey":"<redacted>","keys":[{"secret":"<redacted>"},{"monkey":1}]},"host":"h","password":"<redacted>","token":null})",
               {step("OVERRIDDEN_BY:CONFIG_FILE", false, R"("CONFIG_FILE")", R"({"password":"<redacted>"})"),
                step(kSelected, true, R"("CONFIG_FILE")",
                     R"({"auth":{"apiKey":"<redacted>","keys":[{"secret":"<redacted>"},{"monkey":1}]},"host":"h","password":"<redacted>","token":null})")}) +
           "]"},
  };
  for (const KernelCase& c : cases) expect_answer("RESOLVE_CONFIGURATION", c);
}

// A step holds a candidate's value two levels deeper than the request did,
// and an origin set its origins one level deeper: an answer that could not be
// read back is refused instead.
TEST(DebuggerProvenanceDepth, AnswersTooDeepToReadBackAreRefused) {
  struct DepthCase {
    std::string operation;
    std::string member_before;  // the text before the nested value
    std::string member_after;
    std::size_t deepest_answered;
    std::size_t deepest_read;  // the deepest value the request may hold there
    std::string error;
  };
  const DepthCase cases[] = {
      {"RESOLVE_CONFIGURATION", R"("parameters":[{"value":)", "}]", 122, 124,
       refused("configuration resolution result nests deeper than 126 levels")},
      {"ORIGIN_SET", R"("left":[)", "]", 124, 125, refused("origin set result nests deeper than 126 levels")},
  };
  for (const DepthCase& c : cases) {
    for (std::size_t levels = c.deepest_answered; levels <= c.deepest_read; ++levels) {
      const std::string request = testing::kernel_request(
          "E", c.operation,
          c.member_before + testing::repeat("[", levels) + testing::repeat("]", levels) + c.member_after);
      const testing::KernelOutcome outcome = run_kernel(request.c_str());
      if (levels == c.deepest_answered) {
        EXPECT_EQ(outcome.error, "") << c.operation << " " << levels;
        EXPECT_NO_THROW(json::parse(outcome.response)) << c.operation << " " << levels;
      } else {
        EXPECT_EQ(outcome.response, "") << c.operation << " " << levels;
        EXPECT_EQ(outcome.error, c.error) << c.operation << " " << levels;
      }
    }
  }
}

// A change record with both sides.
std::string change(const std::string& field, const std::string& kind, const std::string& before,
                   const std::string& after) {
  return R"({"after":)" + after + R"(,"before":)" + before + R"(,"field":)" + field + R"(,"kind":")" + kind + "\"}";
}

TEST(CompareDatasetSchemas, ListsFieldChangesInOrder) {
  const KernelCase cases[] = {
      {"", "[]"},
      {R"("before":{"fields":[{"name":"t","dtype":"f4"}],"encoding":"zarr"},)"
       R"("after":{"encoding":"zarr","fields":[{"dtype":"f4","name":"t"}]})",
       "[]"},
      // A rename is a missing field and an added one, nothing else.
      {R"("before":{"fields":[{"name":"temp","unit":"K"},{"name":"z"}]},"after":{"fields":[{"name":"temperature","unit":"C"},{"name":"z"}]})",
       R"([{"field":"temp","kind":"FIELD_MISSING"},{"field":"temperature","kind":"FIELD_ADDED"}])"},
      {R"("before":{"fields":[{"name":"a","dimensions":["time","lat"]},{"name":"b","dimensions":["time"]},)"
       R"({"name":"c","dimensions":["x","x"]},{"name":"d","dimensions":["1"]},{"name":"e","dimensions":"time"},)"
       R"({"name":"f","dimensions":[{"k":1,"j":2}]}]},)"
       R"("after":{"fields":[{"name":"a","dimensions":["lat","time"]},{"name":"b","dimensions":["time","lat"]},)"
       R"({"name":"c","dimensions":["x"]},{"name":"d","dimensions":[1]},{"name":"e"},)"
       R"({"name":"f","dimensions":[{"j":2,"k":1}]}]})",
       "[" + change(R"("a")", "DIMENSION_ORDER_CHANGED", R"(["time","lat"])", R"(["lat","time"])") + "," +
           change(R"("b")", "DIMENSION_CHANGED", R"(["time"])", R"(["time","lat"])") + "," +
           change(R"("c")", "DIMENSION_ORDER_CHANGED", R"(["x","x"])", R"(["x"])") + "," +
           change(R"("d")", "DIMENSION_CHANGED", R"(["1"])", "[1]") + "]"},
      // Null is present; 1 is not 1.0; members compare in any order; 0.0 is -0.0.
      {R"("before":{"fields":[{"name":"f","unit":null,"dtype":1,"shape":{"a":1,"b":[2]},"encoding":0.0}]},)"
       R"("after":{"fields":[{"name":"f","dtype":1.0,"shape":{"b":[2],"a":1},"encoding":-0.0}]})",
       "[" + change(R"("f")", "DTYPE_CHANGED", "1", "1.0") + "," + change(R"("f")", "UNIT_CHANGED", "null", "null") +
           "]"},
      // Every kind of one field in order, then the schema's own encoding.
      {R"("before":{"encoding":"netcdf","fields":[{"name":"v","dimensions":["t"],"dtype":"f4","shape":[3],)"
       R"("unit":"K","missing_value_semantics":"nan","encoding":"gzip"},{"name":"gone"}]},)"
       R"("after":{"encoding":"zarr","fields":[{"name":"v","dimensions":["t","x"],"dtype":"f8","shape":[3,4],)"
       R"("unit":"C","missing_value_semantics":null,"encoding":"zstd"}]})",
       R"([{"field":"gone","kind":"FIELD_MISSING"},)" +
           change(R"("v")", "DIMENSION_CHANGED", R"(["t"])", R"(["t","x"])") + "," +
           change(R"("v")", "DTYPE_CHANGED", R"("f4")", R"("f8")") + "," +
           change(R"("v")", "SHAPE_CHANGED", "[3]", "[3,4]") + "," + change(R"("v")", "UNIT_CHANGED", R"("K")", R"("C")") +
           "," + change(R"("v")", "MISSING_VALUE_SEMANTICS_CHANGED", R"("nan")", "null") + "," +
           change(R"("v")", "SERIALIZATION_ENCODING_CHANGED", R"("gzip")", R"("zstd")") + "," +
           change("null", "SERIALIZATION_ENCODING_CHANGED", R"("netcdf")", R"("zarr")") + "]"},
      // Three changes of one field, and fields compared in name order.
      {R"("before":{"fields":[{"name":"y","dimensions":["a"],"dtype":"i4","encoding":"raw"},{"name":"x","unit":"m"}]},)"
       R"("after":{"fields":[{"name":"x","unit":"km"},{"name":"y","dimensions":["b"],"dtype":"i8","encoding":"lz4"}]})",
       "[" + change(R"("x")", "UNIT_CHANGED", R"("m")", R"("km")") + "," +
           change(R"("y")", "DIMENSION_CHANGED", R"(["a"])", R"(["b"])") + "," +
           change(R"("y")", "DTYPE_CHANGED", R"("i4")", R"("i8")") + "," +
           change(R"("y")", "SERIALIZATION_ENCODING_CHANGED", R"("raw")", R"("lz4")") + "]"},
      // Nameless fields and non-objects are never compared; of two fields
      // named alike the later counts.
      {R"("before":{"fields":[{"dtype":"x"},{"name":5,"dtype":"y"},3,{"name":"f","dtype":"a"},{"name":"f","dtype":"b"}]},)"
       R"("after":{"fields":[{"name":"f","dtype":"b"},{"name":"f","dtype":"c"},{"dtype":"z"}]})",
       "[" + change(R"("f")", "DTYPE_CHANGED", R"("b")", R"("c")") + "]"},
      // A schema that is no object has no fields and no encoding; a null
      // encoding is present.
      {R"("before":[{"name":"x"}],"after":{"fields":[{"name":"x"}],"encoding":null})",
       R"([{"field":"x","kind":"FIELD_ADDED"},)" + change("null", "SERIALIZATION_ENCODING_CHANGED", "null", "null") + "]"},
      {R"("before":{"fields":{"name":"x"}},"after":{"fields":[]})", "[]"},
  };
  for (const KernelCase& c : cases) expect_answer("COMPARE_DATASET_SCHEMAS", c);
}

// A random schema over few names and values, so fields are shared, duplicated
// and nameless, and members differ in the ways the comparison tells apart.
json::Value random_schema(std::mt19937& random) {
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  const std::vector<std::string> values = {"null", "1", "1.0", "0.0", "-0.0", R"("f4")", R"({"a":1,"b":2})",
                                           R"({"b":2,"a":1})", "[1,2]", R"("1")"};
  const std::vector<std::string> members = {"dtype", "shape", "unit", "missing_value_semantics", "encoding"};
  if (pick(10) == 0) return json::parse("[1]");
  std::string fields;
  for (std::size_t count = pick(6); count-- > 0;) {
    std::string field = pick(8) == 0 ? R"("name":7)" : R"("name":")" + std::string(1, "abcd"[pick(4)]) + "\"";
    if (pick(3) != 0) {
      std::string dimensions;
      for (std::size_t n = pick(4); n-- > 0;) dimensions += (dimensions.empty() ? "" : ",") + values[1 + pick(9)];
      field += R"(,"dimensions":[)" + dimensions + "]";
    }
    for (const std::string& member : members) {
      if (pick(2) == 0) field += ",\"" + member + "\":" + values[pick(values.size())];
    }
    fields += (fields.empty() ? "{" : ",{") + field + "}";
  }
  std::string schema = R"({"fields":[)" + fields + "]";
  if (pick(2) == 0) schema += R"(,"encoding":)" + values[pick(values.size())];
  return json::parse(schema + "}");
}

// Comparing b with a gives the records of a with b, FIELD_MISSING and
// FIELD_ADDED exchanged (so their blocks trade places) and "before" and
// "after" swapped.
TEST(CompareDatasetSchemas, ComparingTheOtherWayRoundSwapsEveryRecord) {
  std::mt19937 random(55);
  const auto compare = [](const json::Value& before, const json::Value& after) {
    const std::string request = testing::kernel_request(
        "E", "COMPARE_DATASET_SCHEMAS", R"("before":)" + json::to_compact(before) + R"(,"after":)" + json::to_compact(after));
    const testing::KernelOutcome outcome = run_kernel(request.c_str());
    EXPECT_EQ(outcome.error, "") << request;
    const json::Value response = json::parse(outcome.response);
    return json::Value(*response.get("result"));
  };
  std::size_t changes = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const json::Value a = random_schema(random);
    const json::Value b = random_schema(random);
    json::Array missing, added, common;
    const json::Value forward = compare(a, b);
    for (json::Value record : forward.as_array()) {
      json::Object& members = record.as_object();
      const std::string kind(members.find("kind")->as_string().view());
      if (kind == "FIELD_MISSING") {
        members.insert_or_assign("kind", "FIELD_ADDED");
        added.push_back(std::move(record));
      } else if (kind == "FIELD_ADDED") {
        members.insert_or_assign("kind", "FIELD_MISSING");
        missing.push_back(std::move(record));
      } else {
        json::Value before = *members.find("before");
        members.insert_or_assign("before", *members.find("after"));
        members.insert_or_assign("after", std::move(before));
        common.push_back(std::move(record));
      }
    }
    changes += missing.size() + added.size() + common.size();
    json::Array expected = std::move(missing);
    for (json::Value& record : added) expected.push_back(std::move(record));
    for (json::Value& record : common) expected.push_back(std::move(record));
    EXPECT_EQ(json::to_compact(compare(b, a)), json::to_compact(json::Value(std::move(expected))))
        << json::to_compact(a) << " against " << json::to_compact(b);
  }
  EXPECT_GT(changes, 300u);  // the schemas do differ, in many ways
}

}  // namespace
}  // namespace quorlin
