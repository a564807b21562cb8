// The constraints module's rows of the kernel routing table (kernel "A"):
// QUERY_FACTS asks a fact store filled by the same request, SUPPORTS_STRUCTURE
// asks the structure-support table, STRUCTURE_CLOSURE closes a list of
// algebraic structures under implication.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::constraints {

std::vector<operation::KernelOperation> constraints_kernel_operations();

}  // namespace quorlin::constraints
