// The knowledge module's row of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::legacy_knowledge {

// LEGACY_KNOWLEDGE (kernel "D"): selection, metrics, validation, the
// rewrite-rule view and one-step application of knowledge entries.
std::vector<operation::KernelOperation> legacy_knowledge_kernel_operations();

}  // namespace quorlin::legacy_knowledge
