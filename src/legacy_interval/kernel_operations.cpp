#include "legacy_interval/kernel_operations.h"

#include "legacy_interval/legacy_interval.h"

namespace quorlin::legacy_interval {

std::vector<operation::KernelOperation> legacy_interval_kernel_operations() {
  return {{'C', "LEGACY_INTERVAL", &legacy_interval_operation, "interval"}};
}

}  // namespace quorlin::legacy_interval
