// The IEEE-754 module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::legacy_ieee754 {

// LEGACY_IEEE754 (kernel "A"): special-value classification and the analysis
// of floating formats and equivalence levels.
std::vector<operation::KernelOperation> legacy_ieee754_kernel_operations();

}  // namespace quorlin::legacy_ieee754
