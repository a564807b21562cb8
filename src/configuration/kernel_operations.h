// The configuration module's rows of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::configuration {

// Kernel "E": configuration resolution.
std::vector<operation::KernelOperation> configuration_kernel_operations();

}  // namespace quorlin::configuration
