#include "configuration/kernel_operations.h"

#include "configuration/configuration.h"

namespace quorlin::configuration {

std::vector<operation::KernelOperation> configuration_kernel_operations() {
  return {
      {'E', "RESOLVE_CONFIGURATION", &resolve_configuration, "configuration resolution"},
  };
}

}  // namespace quorlin::configuration
