// The analysis module's rows of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::analysis {

// COMPOSE_ABSOLUTE_ERRORS (kernel "C"): one bound for the request's "parts".
std::vector<operation::KernelOperation> analysis_kernel_operations();

}  // namespace quorlin::analysis
