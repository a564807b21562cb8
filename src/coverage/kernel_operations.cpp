#include "coverage/kernel_operations.h"

#include "coverage/coverage_blocker.h"

namespace quorlin::coverage {

std::vector<operation::KernelOperation> coverage_kernel_operations() {
  return {{'C', "COVERAGE_BLOCKER", &coverage_blocker_operation}};
}

}  // namespace quorlin::coverage
