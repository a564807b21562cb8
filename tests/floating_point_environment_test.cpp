// The caller's floating-point environment through the C interface: a thread
// in a directed rounding mode, with flush-to-zero and denormals-are-zero, or
// with traps enabled gets the answers the default environment gets, byte for
// byte, and has its own environment back after every call.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cfenv>
#include <functional>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "harness.h"
#include "quorlin.h"
#if defined(__x86_64__)
#include "x87_state.h"
#endif

namespace {

using quorlin::testing::Context;
using quorlin::testing::Formula;
using quorlin::testing::Function;
using quorlin::testing::Result;
using quorlin::testing::take;

#if defined(__x86_64__)
constexpr unsigned kFlushToZero = 0x8000;
constexpr unsigned kDenormalsAreZero = 0x0040;
#endif

// What a caller can see of its thread's environment: the rounding mode, the
// status flags and, on x86-64, the whole of MXCSR (its flush-to-zero and
// denormals-are-zero bits, trap masks and flags).
struct Environment {
  int rounding = 0;
  int flags = 0;
  unsigned mxcsr = 0;

  static Environment now() {
    Environment e;
    e.rounding = std::fegetround();
    e.flags = std::fetestexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__)
    e.mxcsr = _mm_getcsr();
#endif
    return e;
  }
  friend bool operator==(const Environment&, const Environment&) = default;
};

std::ostream& operator<<(std::ostream& out, const Environment& e) {
  return out << "{rounding " << e.rounding << ", flags " << e.flags << ", mxcsr " << std::hex << e.mxcsr << std::dec
             << "}";
}

// Runs one export and checks that the caller's environment, status flags
// included, is what it was before the export ran.
template <class Call>
auto kept(const char* what, Call&& call) {
  const Environment before = Environment::now();
  auto result = call();
  const Environment after = Environment::now();
  EXPECT_EQ(after, before) << what;
  return result;
}

std::string kernel(const char* request) {
  Context context(kept("qz_context_create", [] { return qz_context_create(); }));
  char* answer = kept("qz_kernel_execute_json", [&] { return qz_kernel_execute_json(context.get(), request); });
  std::string text = answer ? take(answer) : "refused: " + quorlin::testing::last_error(context.get());
  kept("qz_context_free", [&] {
    qz_context_free(context.release());
    return 0;
  });
  return text;
}

// TeX read on both sides and verified, with the whole result and its TeX.
std::string verified_tex(const char* theory_tex, const char* implementation_tex) {
  Context context(qz_context_create());
  Formula theory(kept("qz_formula_from_tex", [&] { return qz_formula_from_tex(context.get(), theory_tex); }));
  Formula implementation(
      kept("qz_formula_from_tex", [&] { return qz_formula_from_tex(context.get(), implementation_tex); }));
  if (!theory || !implementation) return "refused: " + quorlin::testing::last_error(context.get());
  Result result(kept("qz_verify_pair",
                     [&] { return qz_verify_pair(context.get(), theory.get(), implementation.get()); }));
  if (!result) return "<NULL>";
  std::string text = take(kept("qz_result_to_json", [&] { return qz_result_to_json(result.get()); }));
  text += take(kept("qz_result_to_tex", [&] { return qz_result_to_tex(result.get()); }));
  text += take(kept("qz_result_evidence_json", [&] { return qz_result_evidence_json(result.get()); }));
  kept("qz_result_free", [&] {
    qz_result_free(result.release());
    return 0;
  });
  return text;
}

// A function built from IR, evaluated at a point and written back.
std::string evaluated(const char* expression, const char* bindings) {
  Context context(qz_context_create());
  Function function(
      kept("qz_function_from_ir_json", [&] { return qz_function_from_ir_json(context.get(), expression, nullptr); }));
  if (!function) return "refused: " + quorlin::testing::last_error(context.get());
  char* value =
      kept("qz_function_evaluate_json", [&] { return qz_function_evaluate_json(context.get(), function.get(), bindings); });
  std::string text = value ? take(value) : "refused: " + quorlin::testing::last_error(context.get());
  text += take(kept("qz_function_to_json", [&] { return qz_function_to_json(function.get()); }));
  text += take(kept("qz_function_inspect_json", [&] { return qz_function_inspect_json(function.get()); }));
  return text;
}

// One call of each kind of entry point; each answer depends on reading
// decimals, rounding outward or evaluating elementary functions.
const std::vector<std::function<std::string()>>& calls() {
  static const std::vector<std::function<std::string()>> all = {
      // Sums of error bounds, rounded up: 0.1 + 0.2 is 0.30000000000000004.
      [] {
        return kernel(R"({"kernel":"C","operation":"COMPOSE_ABSOLUTE_ERRORS","parts":[)"
                      R"({"absolute_bound":0.1,"assumptions":[],"provenance":[],"status":"CERTIFIED_WITHIN_ERROR_BOUND"},)"
                      R"({"absolute_bound":0.2,"assumptions":[],"provenance":[],"status":"CERTIFIED_WITHIN_ERROR_BOUND"}]})");
      },
      // Subnormal bounds, read and summed.
      [] {
        return kernel(R"({"kernel":"C","operation":"COMPOSE_ABSOLUTE_ERRORS","parts":[)"
                      R"({"absolute_bound":5e-324,"assumptions":[],"provenance":[],"status":"CERTIFIED_WITHIN_ERROR_BOUND"},)"
                      R"({"absolute_bound":5e-324,"assumptions":[],"provenance":[],"status":"CERTIFIED_WITHIN_ERROR_BOUND"}]})");
      },
      // An enclosure rounded outward.
      [] {
        return kernel(R"({"kernel":"C","operation":"INTERVAL","operator":"ADD","left":{"lower":0.1,"upper":0.1},)"
                      R"("right":{"lower":0.2,"upper":0.2}})");
      },
      [] {
        return kernel(R"({"kernel":"C","operation":"INTERVAL","operator":"DIVIDE","left":{"lower":1,"upper":2},)"
                      R"("right":{"lower":3,"upper":7}})");
      },
      // A digest of a form holding a decimal.
      [] {
        return kernel(R"({"kernel":"B","operation":"SEMANTIC_HASH","expression":{"op":"Add","args":[)"
                      R"({"op":"Constant","value":0.1},{"op":"FreeVariable","name":"x"}]}})");
      },
      [] {
        return kernel(R"({"kernel":"B","operation":"CANONICALIZE","expression":{"op":"Add","args":[)"
                      R"({"op":"Multiply","args":[{"op":"FreeVariable","name":"x"},{"op":"Constant","value":0.7}]},)"
                      R"({"op":"Constant","value":1e-7}]}})");
      },
      // A refused request.
      [] { return kernel(R"({"kernel":"B","operation":"SEMANTIC_HASH"})"); },
      [] { return kernel(R"({"kernel":"C","operation":"INTERVAL","operator":"ADD","left":{"lower":1e999}})"); },
      // TeX read and verified: the pair differs, and the witness points and
      // elementary functions tell it.
      [] { return verified_tex(R"(\exp(x) + 0.1)", R"(\exp(x) + 0.2)"); },
      [] { return verified_tex(R"(0.1 + 0.2 \cdot x)", R"(0.2 \cdot x + 0.1)"); },
      [] { return verified_tex(R"(\sin(x)^2 + \cos(x)^2)", "1"); },
      // Exact algebraic normal forms: decimals read exactly, a proof with
      // its conditions, and the budget stopping a large power.
      [] { return verified_tex(R"(0.1·x + \frac{\exp(\log(x))}{x-1})", R"(\frac{x}{10} + \frac{x}{x-1})"); },
      [] { return verified_tex(R"(\sqrt{x}·\sqrt{x}·\exp(-0.3·y))", R"(\frac{x}{\exp(0.1·y)^3})"); },
      [] { return verified_tex("(x+y+z+w+1)^{200}", "(x+y+z+w+1)^{199}·(1+x+y+z+w)"); },
      // The special functions' enclosures, sums over sequences, and points
      // tried until both sides of a quadratic formula have a value.
      [] {
        return verified_tex(R"(\operatorname{erf}(x) + \operatorname{lgamma}(x) + \operatorname{log1p}(x))",
                            R"(\operatorname{erfc}(x) + \operatorname{gamma}(x) + \operatorname{expm1}(x))");
      },
      [] { return verified_tex(R"(\sum_{i=1}^{n} \frac{x_i}{n})", R"(\sum_{i=1}^{n} \frac{x_i}{n-1})"); },
      [] { return verified_tex(R"(\frac{-b + \sqrt{b^2 - 4·a·c}}{2·a})", R"(\frac{-b + \sqrt{b^2 - 4·a·c}}{a})"); },
      // TeX refused.
      [] { return verified_tex(R"(\frac{1}{)", "1"); },
      // A function evaluated.
      [] {
        return evaluated(R"({"op":"Add","args":[{"op":"Exp","args":[{"op":"FreeVariable","name":"x"}]},)"
                         R"({"op":"Multiply","args":[{"op":"Constant","value":0.3},{"op":"FreeVariable","name":"x"}]}]})",
                         R"({"x":0.1})");
      },
      [] {
        return evaluated(R"({"op":"Divide","args":[{"op":"Constant","value":1},{"op":"FreeVariable","name":"x"}]})",
                         R"({"x":3})");
      },
      // The special functions, elementwise, in doubles.
      [] {
        return evaluated(R"({"op":"Add","args":[{"op":"FunctionCall","name":"lgamma","args":[{"op":"FreeVariable","name":"x"}]},)"
                         R"({"op":"Multiply","args":[{"op":"FunctionCall","name":"erfc","args":[{"op":"FreeVariable","name":"x"}]},)"
                         R"({"op":"FunctionCall","name":"gamma","args":[{"op":"FunctionCall","name":"log1p","args":[)"
                         R"({"op":"FunctionCall","name":"expm1","args":[{"op":"FunctionCall","name":"erf","args":[)"
                         R"({"op":"FreeVariable","name":"x"}]}]}]}]}]}]})",
                         R"({"x":[0.1,2.5,-1.5,1e-300]})");
      },
      // An evaluation refused.
      [] { return evaluated(R"({"op":"FreeVariable","name":"x"})", R"({"y":1})"); },
      [] { return evaluated(R"({"op":"FunctionCall","name":"gamma","args":[{"op":"FreeVariable","name":"x"}]})", R"({"x":-2})"); },
  };
  return all;
}

std::vector<std::string> answers() {
  std::vector<std::string> out;
  for (const auto& call : calls()) out.push_back(call());
  return out;
}

// Sets the caller's environment for one case and puts the default back.
struct CallerSetting {
  const char* name;
  std::function<void()> set;
};

std::vector<CallerSetting> settings() {
  std::vector<CallerSetting> out = {
      {"FE_DOWNWARD", [] { std::fesetround(FE_DOWNWARD); }},
      {"FE_UPWARD", [] { std::fesetround(FE_UPWARD); }},
      {"FE_TOWARDZERO", [] { std::fesetround(FE_TOWARDZERO); }},
  };
#if defined(__x86_64__)
  out.push_back({"flush-to-zero and denormals-are-zero",
                 [] { _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero); }});
  out.push_back({"FE_UPWARD with flush-to-zero and denormals-are-zero", [] {
                   std::fesetround(FE_UPWARD);
                   _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero);
                 }});
#endif
  return out;
}

TEST(FloatingPointEnvironment, EveryAnswerIsTheDefaultEnvironmentsByteForByte) {
  std::fesetenv(FE_DFL_ENV);
  const std::vector<std::string> expected = answers();
  // What the default environment answers, as the library documents it.
  EXPECT_NE(expected[0].find(R"("absolute_bound":0.30000000000000004)"), std::string::npos) << expected[0];
  EXPECT_NE(expected[1].find(R"("absolute_bound":1e-323)"), std::string::npos) << expected[1];
  EXPECT_NE(expected[2].find(R"("upper":0.30000000000000004)"), std::string::npos) << expected[2];
  for (const CallerSetting& setting : settings()) {
    SCOPED_TRACE(setting.name);
    setting.set();
    // Flags the caller raised itself stay raised, and only those.
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_DIVBYZERO);
    const Environment caller = Environment::now();
    const std::vector<std::string> got = answers();
    const Environment after = Environment::now();
    std::fesetenv(FE_DFL_ENV);
    EXPECT_EQ(after, caller);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "call " << i;
  }
}

// Raising an exception whose trap is enabled ends the process with SIGFPE;
// the calls run in a child, which ends normally only when no trap fired, and
// the caller's enables are its own after each call.
TEST(FloatingPointEnvironment, TrapsTheCallerEnabledDoNotFireInside) {
  std::fesetenv(FE_DFL_ENV);
  const std::vector<std::string> expected = answers();
  EXPECT_EXIT(
      {
        std::feclearexcept(FE_ALL_EXCEPT);
        feenableexcept(FE_INEXACT | FE_UNDERFLOW | FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
        const int enabled = fegetexcept();
        const std::vector<std::string> got = answers();
        const bool same = got == expected && fegetexcept() == enabled &&
                          std::fetestexcept(FE_ALL_EXCEPT) == 0;
        fedisableexcept(FE_ALL_EXCEPT);
        // _exit: no exit handler (a sanitizer's leak check among them) runs in the child.
        _exit(same && !::testing::Test::HasFailure() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

#if defined(__x86_64__)

using quorlin::testing::clear_x87_flags;
using quorlin::testing::kX87Denormal;
using quorlin::testing::kX87DivideByZero;
using quorlin::testing::kX87Inexact;
using quorlin::testing::kX87Invalid;
using quorlin::testing::raise_x87_flags;
using quorlin::testing::set_x87_control;
using quorlin::testing::X87;

constexpr unsigned kMxcsrOverflow = 0x08;
constexpr unsigned kMxcsrUnderflow = 0x10;
constexpr unsigned kMxcsrRoundUp = 0x4000;
constexpr unsigned kMxcsrTowardZero = 0x6000;
constexpr unsigned kMxcsrMasks = 0x1f80;

// Callers whose environment differs from the default in one unit only: a mode
// of MXCSR alone, a mode of the x87 unit alone, or status flags raised in one
// unit and not the other. Each gets the default environment's answers, and
// after the calls both units are as the caller left them: the flags the calls
// raised are not added, in MXCSR or in the x87 status word, and the caller's
// own stay raised.
TEST(FloatingPointEnvironment, ModesAndFlagsOfOneUnitAloneAreTheCallers) {
  std::fesetenv(FE_DFL_ENV);
  const std::vector<std::string> expected = answers();
  const std::vector<CallerSetting> callers = {
      {"MXCSR rounding upward, x87 to nearest", [] { _mm_setcsr(_mm_getcsr() | kMxcsrRoundUp); }},
      {"MXCSR rounding toward zero, x87 to nearest", [] { _mm_setcsr(_mm_getcsr() | kMxcsrTowardZero); }},
      {"flush-to-zero alone", [] { _mm_setcsr(_mm_getcsr() | kFlushToZero); }},
      {"denormals-are-zero alone", [] { _mm_setcsr(_mm_getcsr() | kDenormalsAreZero); }},
      {"x87 rounding downward, MXCSR to nearest", [] { set_x87_control(0x077f); }},
      {"x87 rounding to 53 bits", [] { set_x87_control(0x027f); }},
      {"nothing raised in either unit", [] {}},
      {"x87 flags alone", [] { raise_x87_flags(kX87Invalid | kX87Denormal); }},
      {"MXCSR flags alone", [] { _mm_setcsr(_mm_getcsr() | kMxcsrOverflow | kMxcsrUnderflow); }},
      {"x87 flags beside other MXCSR flags",
       [] {
         raise_x87_flags(kX87DivideByZero | kX87Inexact);
         _mm_setcsr(_mm_getcsr() | kMxcsrUnderflow);
       }},
      {"x87 flags beside an x87 mode",
       [] {
         set_x87_control(0x0b7f);
         raise_x87_flags(kX87Denormal);
       }},
  };
  for (const CallerSetting& caller : callers) {
    SCOPED_TRACE(caller.name);
    std::feclearexcept(FE_ALL_EXCEPT);
    clear_x87_flags();
    caller.set();
    const Environment before = Environment::now();
    const X87 x87_before = X87::now();
    const std::vector<std::string> got = answers();
    const Environment after = Environment::now();
    const X87 x87_after = X87::now();
    std::fesetenv(FE_DFL_ENV);
    clear_x87_flags();
    EXPECT_EQ(after, before);
    EXPECT_EQ(x87_after, x87_before);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "call " << i;
  }
}

// Traps enabled in one unit alone: in MXCSR (as _MM_SET_EXCEPTION_MASK does)
// or in the x87 control word. None fires inside a call, and the caller's
// enables are its own after the calls.
TEST(FloatingPointEnvironment, TrapsOfOneUnitAloneDoNotFireInside) {
  std::fesetenv(FE_DFL_ENV);
  const std::vector<std::string> expected = answers();
  const std::vector<CallerSetting> callers = {
      {"MXCSR traps", [] { _mm_setcsr(_mm_getcsr() & ~kMxcsrMasks); }},
      {"x87 traps", [] { set_x87_control(0x0340); }},
  };
  for (const CallerSetting& caller : callers) {
    SCOPED_TRACE(caller.name);
    EXPECT_EXIT(
        {
          std::feclearexcept(FE_ALL_EXCEPT);
          caller.set();
          const unsigned mxcsr = _mm_getcsr();
          const X87 x87 = X87::now();
          const std::vector<std::string> got = answers();
          const bool same = got == expected && _mm_getcsr() == mxcsr && X87::now() == x87;
          std::fesetenv(FE_DFL_ENV);
          _exit(same && !::testing::Test::HasFailure() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

#endif

}  // namespace
