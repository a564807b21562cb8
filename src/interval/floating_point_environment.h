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

namespace quorlin::interval {

// Held by every export for its whole run, beside MpfrCallScope. The outermost
// scope on a thread saves the caller's environment (rounding mode, trap
// enables, status flags, and on x86-64 the x87 control word and MXCSR with
// its flush-to-zero and denormals-are-zero bits), sets the default one unless
// it is already in force, and gives the caller its own back when it ends:
// its modes as they were and its status flags as they were, none of those the
// call raised added. Inner scopes do nothing.
class FloatingPointScope {
 public:
  FloatingPointScope() noexcept;
  FloatingPointScope(const FloatingPointScope&) = delete;
  FloatingPointScope& operator=(const FloatingPointScope&) = delete;
  ~FloatingPointScope();

 private:
  bool outermost_ = false;
  std::fenv_t caller_{};
};

}  // namespace quorlin::interval
