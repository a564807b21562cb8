// The baseline of what owning the floating-point environment costs: a
// FloatingPointScope that does nothing, linked in place of the library's own
// into a copy of the exports that the benchmark loads beside one built with
// the real scope. Never part of the library.
#include "interval/floating_point_environment.h"

namespace quorlin::interval {

FloatingPointScope::FloatingPointScope() noexcept {}

FloatingPointScope::~FloatingPointScope() {}

}  // namespace quorlin::interval
