// The math-semantics module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::legacy_math_semantics {

// LEGACY_MATH_SEMANTICS (kernel "F"): function contracts, range propagation,
// transforms, series builders, convergence and truncation, and source
// localization, chosen by the request's "action".
std::vector<operation::KernelOperation> legacy_math_semantics_kernel_operations();

}  // namespace quorlin::legacy_math_semantics
