// The logic module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::logic {

// LOGIC (kernel "A"): select, predicate, piecewise and indicator nodes, their
// canonical form, branch choice, branch domains and boolean evaluation,
// chosen by the request's "action".
std::vector<operation::KernelOperation> logic_kernel_operations();

}  // namespace quorlin::logic
