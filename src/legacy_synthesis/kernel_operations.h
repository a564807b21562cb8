// The code-synthesis module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::legacy_synthesis {

// LEGACY_SYNTHESIS (kernel "D"): generation decisions, the synthesis normal
// form, round trips of generated code and repairs, chosen by "action".
std::vector<operation::KernelOperation> legacy_synthesis_kernel_operations();

}  // namespace quorlin::legacy_synthesis
