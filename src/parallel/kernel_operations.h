// The parallel module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::parallel {

// PARALLEL_ANALYZE (kernel "C"): execution policies and claims of the parallel
// call sites a front end found.
std::vector<operation::KernelOperation> parallel_kernel_operations();

}  // namespace quorlin::parallel
