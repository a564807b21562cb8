// The kernel's routing table: the 59 operations by kernel letter, each with
// the handler its module provides. Each module defines its rows next to its
// own handlers; this table joins them, so a module's row is the whole of an
// operation's registration.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::kernel {

// All 59 operations under their letters, as the modules provide them.
const std::vector<operation::KernelOperation>& operation_table();

// Every row the modules provide, in module order; operation_table() holds
// the same rows, built once.
std::vector<operation::KernelOperation> module_operations();

}  // namespace quorlin::kernel
