// The coverage module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::coverage {

// COVERAGE_BLOCKER (kernel "C"): composed calls, higher-order calls, loop
// folds, tensor indices, container accesses, finite dispatch, user
// declarations and opaque operations, chosen by the request's "action".
std::vector<operation::KernelOperation> coverage_kernel_operations();

}  // namespace quorlin::coverage
