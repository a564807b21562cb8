/*
 * Supplies the rows that route two action names of kernel 'C' to the functions that answer them,
 * taking each by address.
 */
#include "approximation/kernel_operations.h"

#include "approximation/approximation_family.h"
#include "approximation/approximation_proof.h"

namespace quorlin::approximation {

std::vector<operation::KernelOperation> approximation_kernel_operations() {
  return {{'C', "APPROXIMATION_PROOF", &approximation_proof_operation},
          {'C', "APPROXIMATION_FAMILY", &approximation_family_operation}};
}

}  // namespace quorlin::approximation
