// The guard and string plumbing that every export shares.
#include <gtest/gtest.h>

#include <cfenv>
#include <new>
#include <stdexcept>
#include <string>

#include "boundary.h"
#include "error/error.h"

#if defined(__x86_64__)
#include <xmmintrin.h>

#include "x87_state.h"
#endif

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

#if defined(__x86_64__)
// The library computes in doubles, so its calls raise flags in MXCSR and,
// through the C library at most, in the x87 unit, and change no mode. Work
// that raises flags in both units and changes modes shows that whatever a
// call leaves in either is undone when the guard ends: the flags it raised
// are cleared in both, whether the caller had none raised or others, the
// caller's own stay raised, and the modes are the caller's.
TEST(Guard, WhatTheWorkLeavesInEitherUnitDoesNotReachTheCaller) {
  using quorlin::testing::X87;
  struct Caller {
    const char* name;
    std::uint16_t x87_flags;
    unsigned mxcsr_flags;
    unsigned mxcsr_modes;
  };
  constexpr unsigned kMxcsrOverflow = 0x08;
  constexpr unsigned kFlushToZero = 0x8000;
  const Caller callers[] = {
      {"nothing raised", 0, 0, 0},
      {"other flags raised", quorlin::testing::kX87Denormal, kMxcsrOverflow, 0},
      {"the same flags raised", quorlin::testing::kX87DivideByZero | quorlin::testing::kX87Inexact, 0, 0},
      {"flush-to-zero", 0, 0, kFlushToZero},
  };
  for (const Caller& caller : callers) {
    SCOPED_TRACE(caller.name);
    std::fesetenv(FE_DFL_ENV);
    quorlin::testing::clear_x87_flags();
    quorlin::testing::raise_x87_flags(caller.x87_flags);
    _mm_setcsr(_mm_getcsr() | caller.mxcsr_flags | caller.mxcsr_modes);
    const unsigned mxcsr = _mm_getcsr();
    const X87 x87 = X87::now();
    guarded_silent<int>([] {
      // Divide-by-zero and inexact in the x87 unit; underflow and inexact
      // in MXCSR.
      volatile long double one = 1.0L;
      volatile long double zero = 0.0L;
      volatile long double quotient = one / zero;
      quotient = one / 3.0L;
      volatile double tiny = 1e-300;
      volatile double underflowed = tiny * tiny;
      (void)quotient;
      (void)underflowed;
      std::fesetround(FE_UPWARD);
      _mm_setcsr(_mm_getcsr() | 0x0040);
      return 0;
    });
    EXPECT_EQ(_mm_getcsr(), mxcsr);
    EXPECT_EQ(X87::now(), x87);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  }
  std::fesetenv(FE_DFL_ENV);
  quorlin::testing::clear_x87_flags();
}
#endif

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
