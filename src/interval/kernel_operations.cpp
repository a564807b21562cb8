#include "interval/kernel_operations.h"

#include "interval/interval.h"

namespace quorlin::interval {

std::vector<operation::KernelOperation> interval_kernel_operations() {
  return {{'C', "INTERVAL", &interval}};
}

}  // namespace quorlin::interval
