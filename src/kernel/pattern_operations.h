// Kernel operations that build patterns from concrete expressions (ANTI_UNIFY,
// GENERALIZE, kernel "B") and the interval operation (INTERVAL, kernel "C").
#pragma once

#include <vector>

#include "kernel/dispatcher.h"

namespace quorlin::kernel {

std::vector<KernelOperation> generalization_kernel_operations();
std::vector<KernelOperation> interval_kernel_operations();

}  // namespace quorlin::kernel
