// The unify module's rows of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::unify {

// TYPED_UNIFY ("pattern", then "candidate"), SUBSTITUTE ("mapping", read as
// an object, then "expression"), and the patterns built from concrete
// expressions: ANTI_UNIFY ("left", "right") and GENERALIZE ("expression", an
// optional "declarations"), all under kernel "B".
std::vector<operation::KernelOperation> unify_kernel_operations();

}  // namespace quorlin::unify
