/*
 * Supplies the single routing row that ties the operation name LEGACY_IEEE754 to its handler.
 */
#include "legacy_ieee754/kernel_operations.h"

#include "legacy_ieee754/ieee754.h"

namespace quorlin::legacy_ieee754 {

std::vector<operation::KernelOperation> legacy_ieee754_kernel_operations() {
  return {{'A', "LEGACY_IEEE754", &legacy_ieee754_operation, "ieee754"}};
}

}  // namespace quorlin::legacy_ieee754
