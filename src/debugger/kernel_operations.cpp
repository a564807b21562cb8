#include "debugger/kernel_operations.h"

#include "debugger/debugger.h"
#include "debugger/reproducer.h"

namespace quorlin::debugger {

std::vector<operation::KernelOperation> debugger_kernel_operations() {
  return {
      {'E', "SELECT_MINIMAL_REPRODUCER", &select_minimal_reproducer},
      {'E', "DEBUG_PROJECT", &debug_project, "project debugger"},
  };
}

}  // namespace quorlin::debugger
