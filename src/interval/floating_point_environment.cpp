#include "interval/floating_point_environment.h"

namespace quorlin::interval {

namespace {

// True while an export of this thread holds the environment.
thread_local bool environment_held = false;

// Whether the environment saved in `environment` already has the default
// modes, so that setting the default would change nothing the call reads.
// Its status flags do not matter: nothing in the library tests them, and the
// caller's are put back at the end whichever way. Where the layout of the
// environment is not known here the default is always set.
bool default_modes(const std::fenv_t& environment) noexcept {
#if defined(__x86_64__) && defined(__GLIBC__)
  // The x87 control word: every exception masked, extended precision, to
  // nearest. MXCSR without its six status flags: every exception masked, to
  // nearest, neither flush-to-zero nor denormals-are-zero.
  constexpr unsigned kDefaultControlWord = 0x037f;
  constexpr unsigned kDefaultMxcsr = 0x1f80;
  constexpr unsigned kMxcsrFlags = 0x3f;
  return environment.__control_word == kDefaultControlWord &&
         (environment.__mxcsr & ~kMxcsrFlags) == kDefaultMxcsr;
#else
  (void)environment;
  return false;
#endif
}

}  // namespace

FloatingPointScope::FloatingPointScope() noexcept : outermost_(!environment_held) {
  if (!outermost_) return;
  environment_held = true;
  std::fegetenv(&caller_);
  if (!default_modes(caller_)) std::fesetenv(FE_DFL_ENV);
}

FloatingPointScope::~FloatingPointScope() {
  if (!outermost_) return;
  // The saved environment as it was: the caller's modes and its status
  // flags, so flags raised during the call do not reach it, and no trap the
  // caller enabled fires for them.
  std::fesetenv(&caller_);
  environment_held = false;
}

}  // namespace quorlin::interval
