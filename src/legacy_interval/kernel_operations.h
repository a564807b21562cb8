// The interval-record module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::legacy_interval {

// LEGACY_INTERVAL (kernel "C"): interval records, interval arithmetic, powers
// and elementary function ranges.
std::vector<operation::KernelOperation> legacy_interval_kernel_operations();

}  // namespace quorlin::legacy_interval
