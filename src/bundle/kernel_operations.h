// The bundle module's rows of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::bundle {

// AUDIT_BUNDLE and PROJECT_AUDIT_BUNDLE (kernel "F").
std::vector<operation::KernelOperation> bundle_kernel_operations();

}  // namespace quorlin::bundle
