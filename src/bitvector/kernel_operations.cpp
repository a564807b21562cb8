/*
 * Routes kernel "A" BITVECTOR requests to bitvector_operation.
 */
#include "bitvector/kernel_operations.h"

#include "bitvector/bitvector.h"

namespace quorlin::bitvector {

// Trailing members the row omits take their defaults.
std::vector<operation::KernelOperation> bitvector_kernel_operations() {
  return {{'A', "BITVECTOR", &bitvector_operation}};
}

}  // namespace quorlin::bitvector
