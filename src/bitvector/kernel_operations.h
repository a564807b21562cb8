// The bit-vector module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::bitvector {

// BITVECTOR (kernel "A"): integer representations, masks, encodings and
// bitwise operations, chosen by the request's "action".
std::vector<operation::KernelOperation> bitvector_kernel_operations();

}  // namespace quorlin::bitvector
