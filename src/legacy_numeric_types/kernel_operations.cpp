/*
 * Supplies the one routing row that ties the LEGACY_NUMERIC_TYPES operation of kernel F to the
 * function that handles it.
 */
#include "legacy_numeric_types/kernel_operations.h"

#include "legacy_numeric_types/numeric_types.h"

namespace quorlin::legacy_numeric_types {

std::vector<operation::KernelOperation> legacy_numeric_types_kernel_operations() {
  return {{'F', "LEGACY_NUMERIC_TYPES", &legacy_numeric_types_operation, "numeric types"}};
}

}  // namespace quorlin::legacy_numeric_types
