// The error semantics module's rows of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::error_semantics {

// COMPOSE_ABSOLUTE_ERRORS (kernel "C"): one bound for the request's "parts".
// COMPOSE_ERROR_COMPONENTS (kernel "C"): composes the request's error
// components by its operation.
// EVALUATE_ERROR_BUDGET (kernel "C"): checks "known_bound" against
// "absolute_tolerance" given the composition's "total_status".
// PROPAGATE_ERROR_GRAPH (kernel "C"): carries error components attached to
// nodes of an IR expression up through it.
std::vector<operation::KernelOperation> error_semantics_kernel_operations();

}  // namespace quorlin::error_semantics
