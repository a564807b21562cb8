#include "debugger_provenance/kernel_operations.h"

#include "debugger_provenance/reproducer.h"

namespace quorlin::debugger_provenance {

std::vector<kernel::KernelOperation> debugger_provenance_kernel_operations() {
  return {
      {'E', "SELECT_MINIMAL_REPRODUCER", &select_minimal_reproducer},
  };
}

}  // namespace quorlin::debugger_provenance
