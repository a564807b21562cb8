#include "debugger_provenance/kernel_operations.h"

#include "debugger_provenance/debugger.h"

namespace quorlin::debugger_provenance {

std::vector<kernel::KernelOperation> debugger_provenance_kernel_operations() {
  return {
      {'E', "DEBUG_PROJECT", debug_project},
  };
}

}  // namespace quorlin::debugger_provenance
