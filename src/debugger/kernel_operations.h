// The debugger module's rows of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::debugger {

// Kernel "E": project debugging and minimal reproducers.
std::vector<operation::KernelOperation> debugger_kernel_operations();

}  // namespace quorlin::debugger
