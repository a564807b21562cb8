/*
 * Supplies the single routing row that binds PROVIDER_EXECUTION on kernel 'C' to its handler,
 * `provider_execution_operation`.
 */
#include "provider_execution/kernel_operations.h"

#include "provider_execution/provider_execution.h"

namespace quorlin::provider_execution {

std::vector<operation::KernelOperation> provider_execution_kernel_operations() {
  return {{'C', "PROVIDER_EXECUTION", &provider_execution_operation, "provider"}};
}

}  // namespace quorlin::provider_execution
