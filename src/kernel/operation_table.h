// The kernel's routing table: the 59 operations by kernel letter, each with
// the handler its module provides. Each module defines its rows next to its
// own handlers; this table joins them.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::kernel {

// All 59 operations under their letters. An operation whose module provides no
// handler yet has a null handler and is refused like an unknown one.
const std::vector<KernelOperation>& operation_table();

// Every row the modules provide, before joining (each must name one of the 59).
std::vector<KernelOperation> module_operations();

}  // namespace quorlin::kernel
