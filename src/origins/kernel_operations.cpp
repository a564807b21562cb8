#include "origins/kernel_operations.h"

#include "origins/origin_sets.h"

namespace quorlin::origins {

std::vector<operation::KernelOperation> origins_kernel_operations() {
  return {
      {'E', "ORIGIN_SET", &origin_set_operation},
  };
}

}  // namespace quorlin::origins
