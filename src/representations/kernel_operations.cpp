/*
 * Binds kernel letter D and the operation name REPRESENTATION to representation_operation, as a
 * one-row list.
 */
#include "representations/kernel_operations.h"

#include "representations/representations.h"

namespace quorlin::representations {

std::vector<operation::KernelOperation> representations_kernel_operations() {
  return {{'D', "REPRESENTATION", &representation_operation}};
}

}  // namespace quorlin::representations
