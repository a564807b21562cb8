// The provider-execution module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::provider_execution {

// PROVIDER_EXECUTION (kernel "C"): numerical provider relations and chunked
// array execution analysis, by "action".
std::vector<operation::KernelOperation> provider_execution_kernel_operations();

}  // namespace quorlin::provider_execution
