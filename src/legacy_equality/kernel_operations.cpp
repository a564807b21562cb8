#include "legacy_equality/kernel_operations.h"

#include "legacy_equality/legacy_equality.h"

namespace quorlin::legacy_equality {

std::vector<operation::KernelOperation> legacy_equality_kernel_operations() {
  return {{'B', "LEGACY_EQUALITY", &legacy_equality_operation}};
}

}  // namespace quorlin::legacy_equality
