// The calling thread's floating-point environment, owned for one call.
//
// The library's arithmetic assumes the default environment: the reader of
// decimal texts rounds to nearest, the directed rounding of bounds and
// enclosures corrects round-to-nearest results by error-free transformations,
// subnormals are kept and no exception traps. A host may have set a directed
// rounding mode, flush-to-zero or denormals-are-zero (MXCSR on x86-64), or
// enabled traps, on the thread it calls from; under any of these the same
// request would answer otherwise, or stop in a trap.
#pragma once

#include <cfenv>
#include <cstdint>

// On x86-64 the scope reads and writes MXCSR and the x87 control and status
// words itself; elsewhere it takes <cfenv>'s whole environment.
#if defined(__x86_64__) && defined(__GNUC__)
#define QUORLIN_X86_64_FLOATING_POINT 1
#else
#define QUORLIN_X86_64_FLOATING_POINT 0
#endif

namespace quorlin::interval {

// Held by every export for its whole run, beside MpfrCallScope. A scope made
// for the outermost export on a thread sets the default environment unless
// its modes are in force already (rounding to nearest, every exception
// masked, on x86-64 neither flush-to-zero nor denormals-are-zero), and gives
// the caller its own back when it ends: its modes as they were and its status
// flags as they were, none of those the call raised added. A scope made for
// an export entered inside another does nothing. Which one a scope is, the
// export guard tells it (the MpfrCallScope beside it knows), so that no
// thread-local state is read twice per call.
//
// It is entered and left by every call, so on x86-64 it costs a few
// instructions where it can: it reads MXCSR and the x87 control and status
// words, sets the default MXCSR only where the caller's modes there are not
// the default, writes the caller's MXCSR back at the end, and of the x87
// status word clears only the flags the call raised. Only a caller whose x87
// control word is not the default (a rounding mode set with fesetround,
// traps enabled with feenableexcept, another precision) has its whole
// environment saved and given back (fegetenv, fesetenv), which costs about
// ten times as much.
class FloatingPointScope {
 public:
  explicit FloatingPointScope(bool outermost) noexcept;
  FloatingPointScope(const FloatingPointScope&) = delete;
  FloatingPointScope& operator=(const FloatingPointScope&) = delete;
  ~FloatingPointScope();

 private:
  bool outermost_;
  // True where the caller's whole environment is saved in `caller_`, which
  // is left unwritten otherwise.
  bool whole_environment_ = false;
#if QUORLIN_X86_64_FLOATING_POINT
  std::uint32_t caller_mxcsr_ = 0;
  std::uint16_t caller_x87_status_ = 0;
#endif
  std::fenv_t caller_;
};

}  // namespace quorlin::interval
