// The project verification module's rows of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::end_to_end {

// Builds the end-to-end claim of every output of the request's "project",
// writes each claim and its main parts into its output, and counts the claims
// into one verdict for the whole project.
json::Value assemble_project_verification(const json::Value& request);

// ASSEMBLE_PROJECT_VERIFICATION (kernel "F").
std::vector<operation::KernelOperation> end_to_end_kernel_operations();

}  // namespace quorlin::end_to_end
