// The units module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::units {

// UNITS (kernel "A"): exact unit conversion and dimension algebra.
std::vector<operation::KernelOperation> units_kernel_operations();

}  // namespace quorlin::units
