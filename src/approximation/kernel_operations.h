// The approximation module's rows of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::approximation {

// APPROXIMATION_PROOF (kernel "C"): resolves an approximation proof against
// its family and the caller's context.
// APPROXIMATION_FAMILY (kernel "C"): classifies a library call by the
// caller's mapping, or reads one family's metadata.
std::vector<operation::KernelOperation> approximation_kernel_operations();

}  // namespace quorlin::approximation
