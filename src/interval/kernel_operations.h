// The interval module's row of the kernel routing table: INTERVAL (kernel "C").
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::interval {

std::vector<operation::KernelOperation> interval_kernel_operations();

}  // namespace quorlin::interval
