// The equality-saturation helper's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::legacy_equality {

// LEGACY_EQUALITY (kernel "B"): candidate extraction, rule and pack
// selection, caller-held equality facts and saturation status, chosen by the
// request's "action".
std::vector<operation::KernelOperation> legacy_equality_kernel_operations();

}  // namespace quorlin::legacy_equality
