#include "interval/floating_point_environment.h"

namespace quorlin::interval {

#if QUORLIN_X86_64_FLOATING_POINT

namespace {

// MXCSR: six status flags (invalid, denormal, divide-by-zero, overflow,
// underflow, inexact) below the modes; the default modes mask every
// exception and round to nearest, with neither flush-to-zero nor
// denormals-are-zero.
constexpr std::uint32_t kMxcsrFlags = 0x003f;
constexpr std::uint32_t kDefaultMxcsr = 0x1f80;
// The x87 control word after FNINIT: every exception masked, extended
// precision, to nearest. The x87 status word holds the same six flags in the
// same bits.
constexpr std::uint16_t kDefaultX87Control = 0x037f;
constexpr std::uint16_t kX87Flags = 0x003f;

// The "memory" clobbers keep the compiler from moving memory accesses across
// a read or write of the modes.
std::uint32_t read_mxcsr() noexcept {
  std::uint32_t mxcsr;
  asm volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
  return mxcsr;
}

void write_mxcsr(std::uint32_t mxcsr) noexcept { asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory"); }

std::uint16_t read_x87_control() noexcept {
  std::uint16_t control;
  asm volatile("fnstcw %0" : "=m"(control) : : "memory");
  return control;
}

void write_x87_control(std::uint16_t control) noexcept { asm volatile("fldcw %0" : : "m"(control) : "memory"); }

std::uint16_t read_x87_status() noexcept {
  std::uint16_t status;
  asm volatile("fnstsw %0" : "=a"(status) : : "memory");
  return status;
}

// The x87 environment as FNSTENV stores it in 64-bit mode (28 bytes): the
// control word, then the status word, each in a 32-bit slot.
struct X87Environment {
  std::uint16_t control;
  std::uint16_t unused_control;
  std::uint16_t status;
  std::uint16_t unused_status;
  std::uint32_t rest[5];
};
static_assert(sizeof(X87Environment) == 28);

// Clears `flags` in the x87 status word and leaves the others. FNCLEX clears
// them all, so it serves only where no other flag is raised; otherwise the
// status word is rewritten through the stored environment. Called with every
// x87 exception masked, so loading the environment back cannot trap.
void clear_x87_flags(std::uint16_t flags, std::uint16_t status) noexcept {
  if ((status & kX87Flags & ~flags) == 0) {
    asm volatile("fnclex" : : : "memory");
    return;
  }
  X87Environment environment;
  asm volatile("fnstenv %0" : "=m"(environment) : : "memory");
  environment.status = static_cast<std::uint16_t>(environment.status & ~flags);
  asm volatile("fldenv %0" : : "m"(environment) : "memory");
}

}  // namespace

// The x87 unit decides the road: where its control word is the default, the
// caller's modes live in MXCSR alone (the x87 unit has none of
// flush-to-zero, denormals-are-zero), so the default is set by writing MXCSR
// where it differs, and the caller's MXCSR, modes and flags, is written back
// at the end. The caller's status flags are left raised during the call:
// nothing in the library reads them. The x87 status word is read all the
// same: the library computes in doubles, but the C library under it may use
// the x87 unit. A caller with another x87 control word
// (a rounding mode, enabled traps, a precision) has its whole environment
// saved and the default set, as <cfenv> does it.
FloatingPointScope::FloatingPointScope(bool outermost) noexcept : outermost_(outermost) {
  if (!outermost_) return;
  if (read_x87_control() != kDefaultX87Control) {
    whole_environment_ = true;
    std::fegetenv(&caller_);
    std::fesetenv(FE_DFL_ENV);
    return;
  }
  caller_mxcsr_ = read_mxcsr();
  caller_x87_status_ = read_x87_status();
  if ((caller_mxcsr_ & ~kMxcsrFlags) != kDefaultMxcsr) write_mxcsr(kDefaultMxcsr);
}

// The caller's MXCSR as it was, so the flags the call raised there do not
// reach it and its own stay raised (written whatever the call left, which
// costs less than reading it again to compare); in the x87 status word the
// flags the call raised are cleared, the caller's kept. The x87 control word
// is the default the caller had, written back only if something in the call
// changed it.
FloatingPointScope::~FloatingPointScope() {
  if (!outermost_) return;
  if (whole_environment_) {
    // The saved environment as it was: the caller's modes and its status
    // flags, so flags raised during the call do not reach it, and no trap the
    // caller enabled fires for them.
    std::fesetenv(&caller_);
  } else {
    if (read_x87_control() != kDefaultX87Control) write_x87_control(kDefaultX87Control);
    const std::uint16_t status = read_x87_status();
    const auto raised = static_cast<std::uint16_t>(status & ~caller_x87_status_ & kX87Flags);
    if (raised != 0) clear_x87_flags(raised, status);
    write_mxcsr(caller_mxcsr_);
  }
}

#else

// Where the layout of the environment is not known here, the caller's is
// saved whole and the default always set.
FloatingPointScope::FloatingPointScope(bool outermost) noexcept : outermost_(outermost) {
  if (!outermost_) return;
  whole_environment_ = true;
  std::fegetenv(&caller_);
  std::fesetenv(FE_DFL_ENV);
}

FloatingPointScope::~FloatingPointScope() {
  if (!outermost_) return;
  std::fesetenv(&caller_);
}

#endif

}  // namespace quorlin::interval
