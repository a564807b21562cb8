// The labeled-data module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::labeled_data {

// LABELED_DATA (kernel "C"): binary operations, selections, reductions and
// interpolations on label-aware arrays and tables, by "action".
std::vector<operation::KernelOperation> labeled_data_kernel_operations();

}  // namespace quorlin::labeled_data
