// The error type: seven kinds, each displayed with its fixed prefix.
#include "error/error.h"

#include <gtest/gtest.h>

#include "json/text.h"

namespace quorlin {
namespace {

TEST(QuorlinError, DisplayIsPrefixFollowedByPayload) {
  struct Case {
    QuorlinError error;
    const char* display;
  };
  const Case cases[] = {
      {QuorlinError::invalid_json(JsonError{"missing field `x`", std::nullopt, std::nullopt}),
       "invalid JSON: missing field `x`"},
      {QuorlinError::invalid_json(JsonError{"expected value", 1, 1}), "invalid JSON: expected value at line 1 column 1"},
      {QuorlinError::unsupported_native_component("semantic kernel operation"),
       "unsupported native component: semantic kernel operation"},
      {QuorlinError::invalid_semantic_document("x"), "invalid semantic document: x"},
      {QuorlinError::constraint_unresolved("y"), "constraint unresolved: y"},
      {QuorlinError::non_exact_merge("z"), "non-exact relation cannot merge an exact e-class: z"},
      {QuorlinError::invalid_bit_vector_operation("w"), "invalid bit-vector operation: w"},
      {QuorlinError::invalid_pack(""), "invalid pack: "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.display(), c.display);
  // Pins the number itself, so a kind inserted ahead of this one that shifts its value fails here.
  EXPECT_EQ(static_cast<int>(QuorlinError::Kind::InvalidPack), 6);
}

TEST(QuorlinError, UnparsableTextBecomesInvalidJsonWithPosition) {
  try {
    // No JSON value starts with x, so parsing stops at the first character, and positions count
    // from 1.
    json::parse("x");
    // Without this, a parse that returned normally would skip the handler and pass unchecked.
    FAIL() << "parsed";
  } catch (const QuorlinError& error) {
    EXPECT_EQ(error.kind(), QuorlinError::Kind::InvalidJson);
    EXPECT_EQ(error.display(), "invalid JSON: expected value at line 1 column 1");
  }
}

}  // namespace
}  // namespace quorlin
