// The lineage module's rows of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::lineage {

// Kernel "E": dataset schema comparison, data lineage and provenance graphs.
std::vector<operation::KernelOperation> lineage_kernel_operations();

}  // namespace quorlin::lineage
