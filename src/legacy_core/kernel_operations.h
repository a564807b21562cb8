// The legacy weighted-sum kernel's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::legacy_core {

// LEGACY_CORE (kernel "F"): normalization of the legacy weighted-sum IR and
// the source audit of one implementation, chosen by the request's "action".
std::vector<operation::KernelOperation> legacy_core_kernel_operations();

}  // namespace quorlin::legacy_core
