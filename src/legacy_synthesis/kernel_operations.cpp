#include "legacy_synthesis/kernel_operations.h"

#include "legacy_synthesis/synthesis.h"

namespace quorlin::legacy_synthesis {

std::vector<operation::KernelOperation> legacy_synthesis_kernel_operations() {
  return {{'D', "LEGACY_SYNTHESIS", &legacy_synthesis_operation, "synthesis"}};
}

}  // namespace quorlin::legacy_synthesis
