// The debugger and provenance module's rows of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::debugger_provenance {

// Kernel "E": project debugging, minimal reproducers, provenance graphs, data
// lineage, dataset schema comparison, configuration resolution and origin sets.
std::vector<operation::KernelOperation> debugger_provenance_kernel_operations();

}  // namespace quorlin::debugger_provenance
