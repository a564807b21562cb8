/*
 * Checks three helpers over JSON values: ids made from a digest of the value, removal of repeated
 * values, and the gathering of source spans from a nested tree. Inputs are parsed from JSON text,
 * and list results are compared as compact text, where 1 and 1.0 stay apart.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "digest/digest.h"
#include "json/text.h"
#include "origins/identifiers.h"
#include "origins/origins.h"

namespace quorlin::origins {
namespace {

// Returned by value because the parsed document is a temporary that ends with this statement.
json::Array array_of(std::string_view text) { return json::parse(text).as_array(); }
std::string compact(json::Array values) { return json::to_compact(json::Value(std::move(values))); }

TEST(StableId, DigestsTheValueNotThePrefix) {
  const json::Value value = json::parse(R"({"b": [1, 1.0], "a": "\u00e9/"})");
  const std::string provenance = stable_id("provenance", value);
  const std::string reproducer = stable_id("reproducer", value);
  EXPECT_TRUE(std::regex_match(provenance, std::regex("provenance:[0-9a-f]{16}"))) << provenance;
  EXPECT_TRUE(std::regex_match(reproducer, std::regex("reproducer:[0-9a-f]{16}"))) << reproducer;
  // The last 16 characters are the digest part; equal tails show that the prefix is not hashed.
  EXPECT_EQ(provenance.substr(provenance.size() - 16), reproducer.substr(reproducer.size() - 16));
  // Compact text: keys sorted, non-ASCII as UTF-8 bytes, "/" unescaped.
  const std::string digest = digest::sha256_hex("{\"a\":\"\xc3\xa9/\",\"b\":[1,1.0]}");
  EXPECT_EQ(content_digest(value), digest);
  EXPECT_EQ(reproducer, "reproducer:" + digest.substr(0, 16));
  EXPECT_EQ(stable_id("x", json::parse(R"({"a": "\u00e9/", "b": [1, 1.0]})")), "x:" + digest.substr(0, 16));
  EXPECT_NE(stable_id("x", json::parse("[1]")), stable_id("x", json::parse("[1.0]")));
}

TEST(UniqueValues, KeepsFirstOccurrencesByCompactText) {
  EXPECT_EQ(compact(unique_values(json::Array{})), "[]");
  EXPECT_EQ(compact(unique_values(array_of("[1, 1.0, 1]"))), "[1,1.0]");
  // 0.0 and -0.0 are equal as doubles, so only a comparison by text keeps both.
  EXPECT_EQ(compact(unique_values(array_of("[0.0, -0.0, 0.0]"))), "[0.0,-0.0]");
  EXPECT_EQ(compact(unique_values(array_of(R"([{"a":1,"b":2}, "x", {"b":2,"a":1}, ["x"]])"))),
            R"([{"a":1,"b":2},"x",["x"]])");
  EXPECT_EQ(compact(unique_values(array_of(R"(["a"])"), array_of(R"(["b", "a"])"))), R"(["a","b"])");
}

TEST(Origins, OwnSpanThenSpanListThenMembersInKeyOrder) {
  // The walk gathers c, b, a, a, z: 7, the operator span and the ill-typed members of body add
  // nothing, and dropping the second a leaves four.
  const json::Value node = json::parse(R"({
    "source_span": {"file": "c"},
    "source_spans": [{"file": "b"}, 7, {"file": "a"}],
    "args": [{"source_span": {"file": "a"}, "operator_span": {"file": "op"}}],
    "body": {"source_spans": {"file": "not a list"}, "source_span": "not an object",
             "zeta": [{"source_span": {"file": "z"}}]}
  })");
  EXPECT_EQ(compact(origins_from(node)), R"([{"file":"c"},{"file":"b"},{"file":"a"},{"file":"z"}])");
  json::Array all;
  collect_origins(node, all);
  EXPECT_EQ(all.size(), 5u);  // the walk keeps the repeated span
  EXPECT_EQ(compact(origins_from(json::parse(R"([1, "s", null])"))), "[]");
}

}  // namespace
}  // namespace quorlin::origins
