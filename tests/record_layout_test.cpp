// Reading a record straight from text keeps where each value stood without a
// path per value: deep and wide texts of a few hundred kilobytes are refused
// with the reader's text and position, as small ones are.
#include <gtest/gtest.h>

#include <string>

#include "quorlin.h"

namespace {

// `levels` objects, each under a key of `key_length` letters, around an array
// of `width` zeros: every value deep inside sits under a long path.
std::string deep_and_wide(std::size_t levels, std::size_t key_length, std::size_t width) {
  std::string value = "[";
  for (std::size_t i = 0; i < width; ++i) value += i == 0 ? "0" : ",0";
  value += ']';
  const std::string key = "\"" + std::string(key_length, 'k') + "\":";
  for (std::size_t i = 0; i < levels; ++i) value = "{" + key + value + "}";
  return value;
}

// The text stored as last error when the record is refused, or "<read>".
std::string refusal(const std::string& text) {
  QZ_Context* context = qz_context_create();
  QZ_Function* function = qz_function_from_json(context, text.c_str());
  std::string error = "<read>";
  if (!function) {
    char* stored = qz_context_last_error(context);
    error = stored ? stored : "<no error text>";
    qz_string_free(stored);
  }
  qz_function_free(function);
  qz_context_free(context);
  return error;
}

// Column of the byte at `offset` of a one-line text.
std::string at(std::size_t offset) { return " at line 1 column " + std::to_string(offset + 1); }

TEST(RecordLayout, LargeDeepAndWideRecordsAreRefusedWithTheirPosition) {
  // A path string per value would take tens of gigabytes here.
  const std::string expression = deep_and_wide(120, 3000, 100000);
  ASSERT_GT(expression.size(), 500000u);
  const std::string head = R"({"schema_version":"1.0","variables":[],"expression":)" + expression;

  // A missing member is reported at the record's last byte.
  std::string missing = head + "}";
  EXPECT_EQ(refusal(missing), "INVALID_JSON: missing field `function_type`" + at(missing.size() - 1));

  // A member named again after the large value is refused at its key.
  std::string repeated = head + R"(,"variables":[]})";
  EXPECT_EQ(refusal(repeated),
            "INVALID_JSON: duplicate field `variables`" + at(repeated.rfind("\"variables\"") + 10));
}

TEST(RecordLayout, FailuresDeepInsideWideMembersNameTheOffendingValue) {
  // The last of many variables is no string.
  std::string variables = "[";
  for (int i = 0; i < 20000; ++i) variables += "\"v" + std::to_string(i) + "\",";
  variables += "5]";
  std::string text = R"({"schema_version":"1.0","expression":null,"variables":)" + variables + "}";
  EXPECT_EQ(refusal(text), "INVALID_JSON: invalid type: integer `5`, expected a string" + at(text.rfind('5')));

  // The last extent of a wide input shape is no integer, behind a large
  // expression whose values are never read as records.
  std::string extents = "[";
  for (int i = 0; i < 20000; ++i) extents += std::to_string(i) + ",";
  extents += "\"x\"]";
  text = R"({"schema_version":"1.0","variables":[],"expression":)" + deep_and_wide(100, 300, 15000) +
         R"(,"function_type":{"domain":"REAL","codomain":"REAL","input_shape":{"extents":)" + extents + "}}}";
  EXPECT_EQ(refusal(text), "INVALID_JSON: invalid type: string \"x\", expected u64" + at(text.rfind("\"x\"") + 2));

  // A repeated key inside the large value is no repeated member; the record
  // reads.
  text = R"({"schema_version":"1.0","variables":[],"expression":{"a":)" + deep_and_wide(50, 100, 1000) +
         R"(,"a":1},"function_type":{"domain":"REAL","codomain":"REAL"}})";
  EXPECT_EQ(refusal(text), "<read>");
}

}  // namespace
