// The origins module's rows of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::origins {

// Kernel "E": origin sets.
std::vector<operation::KernelOperation> origins_kernel_operations();

}  // namespace quorlin::origins
