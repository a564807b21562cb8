// The numeric-type module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::legacy_numeric_types {

// LEGACY_NUMERIC_TYPES (kernel "F"): type records, promotion, value
// inference, call results and type summaries.
std::vector<operation::KernelOperation> legacy_numeric_types_kernel_operations();

}  // namespace quorlin::legacy_numeric_types
