// The representation module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::representations {

// REPRESENTATION (kernel "D"): whether a change of representation (frames,
// quaternions, transforms, invariants, rotation matrices, Euler angles) may be
// treated as exact, chosen by the request's "action".
std::vector<operation::KernelOperation> representations_kernel_operations();

}  // namespace quorlin::representations
