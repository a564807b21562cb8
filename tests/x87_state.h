// The x87 unit's part of a thread's floating-point environment, which
// <cfenv> shows only through the rounding mode it reads and the flags it
// joins with MXCSR's: its control word and its six status flags (the
// denormal flag among them), read and set directly. x86-64 only.
#pragma once

#include <cstdint>
#include <ostream>

namespace quorlin::testing {

constexpr std::uint16_t kX87Invalid = 0x01;
constexpr std::uint16_t kX87Denormal = 0x02;
constexpr std::uint16_t kX87DivideByZero = 0x04;
constexpr std::uint16_t kX87Inexact = 0x20;

struct X87 {
  std::uint16_t control = 0;
  std::uint16_t flags = 0;

  static X87 now() {
    X87 x;
    std::uint16_t status;
    asm volatile("fnstcw %0" : "=m"(x.control));
    asm volatile("fnstsw %0" : "=a"(status));
    x.flags = status & 0x3f;
    return x;
  }
  friend bool operator==(const X87&, const X87&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const X87& x) {
  return out << "{x87 control " << std::hex << x.control << ", x87 flags " << x.flags << std::dec << "}";
}

inline void set_x87_control(std::uint16_t control) { asm volatile("fldcw %0" : : "m"(control)); }

inline void clear_x87_flags() { asm volatile("fnclex"); }

// Raises `flags` in the x87 status word alone, through its stored
// environment; with those flags' exceptions masked nothing traps.
inline void raise_x87_flags(std::uint16_t flags) {
  struct {
    std::uint16_t control, unused_control, status, unused_status;
    std::uint32_t rest[5];
  } environment;
  asm volatile("fnstenv %0" : "=m"(environment));
  environment.status |= flags;
  asm volatile("fldenv %0" : : "m"(environment));
}

}  // namespace quorlin::testing
