// The guard and string plumbing that every export shares.
#include <gtest/gtest.h>

#include <cfenv>
#include <new>
#include <stdexcept>
#include <string>

#include "boundary.h"
#include "error/error.h"

namespace quorlin::c_api {
namespace {

std::string last_error(const QZ_Context& context) {
  return std::string(context.error_text());
}

TEST(Guard, InternalFailuresBecomePanicContained) {
  QZ_Context context;
  char* out = guarded_reporting<char*>(&context, []() -> char* { throw std::logic_error("broken invariant"); });
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(last_error(context), "PANIC_CONTAINED");

  QZ_Context other;
  out = guarded_reporting<char*>(&other, []() -> char* { throw std::bad_alloc(); });
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(last_error(other), "PANIC_CONTAINED");

  // A QuorlinError that an export failed to handle is a broken invariant too.
  QZ_Context third;
  out = guarded_reporting<char*>(&third, []() -> char* { throw QuorlinError::invalid_pack("x"); });
  EXPECT_EQ(last_error(third), "PANIC_CONTAINED");

  EXPECT_EQ(guarded_reporting<char*>(nullptr, []() -> char* { throw 1; }), nullptr);
  EXPECT_EQ(guarded_silent<int>([]() -> int { throw 1; }), 0);
}

// The guards run their work in the default floating-point environment and
// give the caller's back however the work ends, a contained failure
// included; a guard entered inside another does nothing, so the outer one's
// environment is not saved and restored again.
TEST(Guard, OnlyTheOutermostGuardOwnsTheFloatingPointEnvironment) {
  // Made first: making a context's memory raises flags of its own.
  QZ_Context context;
  std::fesetround(FE_DOWNWARD);
  std::feclearexcept(FE_ALL_EXCEPT);
  const int inside = guarded_silent<int>([] {
    const int outer = std::fegetround();
    // Changed inside the call, as the library's own code never does: the
    // inner guard neither resets it nor puts it back.
    std::fesetround(FE_UPWARD);
    const int inner = guarded_silent<int>([] { return std::fegetround(); });
    return outer == FE_TONEAREST && inner == FE_UPWARD && std::fegetround() == FE_UPWARD ? 1 : 0;
  });
  EXPECT_EQ(inside, 1);
  EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
  guarded_reporting<char*>(&context, []() -> char* {
    volatile double tiny = 1e-300;
    volatile double underflowed = tiny * tiny;
    (void)underflowed;
    throw std::logic_error("broken invariant");
  });
  EXPECT_EQ(last_error(context), "PANIC_CONTAINED");
  EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
  // The flags the work raised are not the caller's.
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
  std::fesetenv(FE_DFL_ENV);
}

TEST(StringResult, NulBytesBecomeEscapes) {
  char* out = string_result(std::string_view("a\0b", 3));
  EXPECT_STREQ(out, "a\\u0000b");
  std::free(out);
  out = string_result("");
  EXPECT_STREQ(out, "");
  std::free(out);
}

TEST(ArgumentText, NullAndInvalidUtf8AreRefused) {
  EXPECT_FALSE(argument_text(nullptr).has_value());
  EXPECT_FALSE(argument_text("\xc3(").has_value());
  EXPECT_FALSE(argument_text("\xed\xa0\x80").has_value());
  EXPECT_EQ(argument_text("é€😀").value(), "é€😀");
}

// Texts without NUL are copied whole and the others escaped byte by byte, so
// both kinds are checked, NULs at either end and in runs included.
TEST(StringResult, EveryTextComesBackWithItsNulsEscaped) {
  const struct {
    std::string_view text;
    const char* expected;
  } cases[] = {
      {"plain text", "plain text"},
      {std::string_view("\0", 1), "\\u0000"},
      {std::string_view("\0\0ab\0", 5), "\\u0000\\u0000ab\\u0000"},
      {std::string_view("{\"a\":1}\0", 8), "{\"a\":1}\\u0000"},
  };
  for (const auto& c : cases) {
    char* out = string_result(c.text);
    EXPECT_STREQ(out, c.expected);
    std::free(out);
  }
}

}  // namespace
}  // namespace quorlin::c_api
