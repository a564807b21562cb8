// The relation module's rows of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::relation {

// RELATION_GRAPH (kernel "C"): builds a graph from the request's "edges".
std::vector<operation::KernelOperation> relation_kernel_operations();

}  // namespace quorlin::relation
