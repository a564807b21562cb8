#include "legacy_transformations/kernel_operations.h"

#include "legacy_transformations/legacy_transformations.h"

namespace quorlin::legacy_transformations {

std::vector<operation::KernelOperation> legacy_transformations_kernel_operations() {
  return {{'B', "LEGACY_TRANSFORMATIONS", &legacy_transformations_operation}};
}

}  // namespace quorlin::legacy_transformations
