// The e-graph module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::egraph {

// EGRAPH (kernel "B"), handed the whole request.
std::vector<operation::KernelOperation> egraph_kernel_operations();

}  // namespace quorlin::egraph
