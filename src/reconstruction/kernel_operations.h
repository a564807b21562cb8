// The reconstruction module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::reconstruction {

// RECONSTRUCT (kernel "F"): the member "request", required and read as a
// ReconstructionRequest; the answer is the ReconstructionResult as a JSON
// value.
std::vector<operation::KernelOperation> reconstruction_kernel_operations();

}  // namespace quorlin::reconstruction
