// The error analysis module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::error_analysis {

// BUILD_ERROR_ANALYSIS (kernel "C"): the error analysis of one output of a
// theory/implementation pair.
std::vector<operation::KernelOperation> error_analysis_kernel_operations();

}  // namespace quorlin::error_analysis
