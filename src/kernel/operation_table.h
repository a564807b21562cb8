// The rows each module contributes to the kernel's routing table. Each module
// defines its function next to its own handlers; the dispatcher joins them.
#pragma once

#include <vector>

#include "kernel/dispatcher.h"

namespace quorlin::kernel {

// The full routing table, built once from every module's rows.
const std::vector<KernelOperation>& operation_table();

}  // namespace quorlin::kernel
