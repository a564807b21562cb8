// The structural module's rows of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::structural {

// QUOTIENT_NORMALIZE and STRUCTURAL_ISOMORPHISM (kernel "B"). Both read an
// optional "facts" first, so an unreadable one is reported before a missing
// expression. SEMANTIC_DIFF (kernel "E"): "left" and "right", both required.
std::vector<operation::KernelOperation> structural_kernel_operations();

}  // namespace quorlin::structural
