#include "debugger_provenance/kernel_operations.h"

namespace quorlin::debugger_provenance {

std::vector<kernel::KernelOperation> debugger_provenance_kernel_operations() {
  return {
  };
}

}  // namespace quorlin::debugger_provenance
