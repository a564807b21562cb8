// The provenance module's rows of the kernel routing table (kernel "E"):
// CACHE_VERIFY checks an integrity envelope against a cache key, LOCALIZE
// places an IR node in its source.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::provenance {

std::vector<operation::KernelOperation> provenance_kernel_operations();

}  // namespace quorlin::provenance
