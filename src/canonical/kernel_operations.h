// Kernel "B" operations that expose the semantic core directly: canonical
// form, semantic hash, semantic equality and TeX rendering.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::canonical {

std::vector<operation::KernelOperation> canonical_kernel_operations();

}  // namespace quorlin::canonical
