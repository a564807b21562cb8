/*
 * Supplies the single routing row that sends PARALLEL_ANALYZE requests to parallel_operation.
 */
#include "parallel/kernel_operations.h"

#include "parallel/parallel.h"

namespace quorlin::parallel {

std::vector<operation::KernelOperation> parallel_kernel_operations() {
  return {{'C', "PARALLEL_ANALYZE", &parallel_operation}};
}

}  // namespace quorlin::parallel
