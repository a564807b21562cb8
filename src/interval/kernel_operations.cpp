#include "interval/kernel_operations.h"

#include "interval/interval.h"

namespace quorlin::kernel {

std::vector<KernelOperation> interval_kernel_operations() {
  return {{'C', "INTERVAL", &interval}};
}

}  // namespace quorlin::kernel
