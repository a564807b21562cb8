// The expression module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::legacy_expression {

// LEGACY_EXPRESSION (kernel "F"): exact normalization and comparison of
// expression documents, and profile-ranked transformation selection.
std::vector<operation::KernelOperation> legacy_expression_kernel_operations();

}  // namespace quorlin::legacy_expression
