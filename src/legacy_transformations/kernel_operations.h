// The transformation module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::legacy_transformations {

// LEGACY_TRANSFORMATIONS (kernel "B"): pattern matching, templates, match
// listing, path replacement, exact normalization rules, rule applications,
// hard constraints and final verdicts.
std::vector<operation::KernelOperation> legacy_transformations_kernel_operations();

}  // namespace quorlin::legacy_transformations
