// The unify module's rows of the kernel routing table.
#pragma once

#include <vector>

#include "kernel/dispatcher.h"

namespace quorlin::unify {

// TYPED_UNIFY ("pattern", then "candidate") and SUBSTITUTE ("mapping", read as
// an object, then "expression"), both under kernel "B".
std::vector<kernel::KernelOperation> unify_kernel_operations();

}  // namespace quorlin::unify
