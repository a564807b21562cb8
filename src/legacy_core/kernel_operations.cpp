/*
 * Supplies the single routing row that ties LEGACY_CORE to its handler, legacy_core_operation.
 */
#include "legacy_core/kernel_operations.h"

#include "legacy_core/legacy_core.h"

namespace quorlin::legacy_core {

std::vector<operation::KernelOperation> legacy_core_kernel_operations() {
  return {{'F', "LEGACY_CORE", &legacy_core_operation}};
}

}  // namespace quorlin::legacy_core
