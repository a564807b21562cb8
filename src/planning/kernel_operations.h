// The planning module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::planning {

// PLAN_GENERATION (kernel "D"): the whole request, read leniently; it never
// fails and answers the generation plan.
std::vector<operation::KernelOperation> planning_kernel_operations();

}  // namespace quorlin::planning
