// The probability module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::legacy_probability {

// LEGACY_PROBABILITY (kernel "C"): Monte Carlo enclosures, audit statuses,
// sampling-source contracts and estimator recognition.
std::vector<operation::KernelOperation> legacy_probability_kernel_operations();

}  // namespace quorlin::legacy_probability
