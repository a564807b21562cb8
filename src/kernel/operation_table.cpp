#include "kernel/operation_table.h"

#include "analysis/kernel_operations.h"
#include "relation/kernel_operations.h"

namespace quorlin::kernel {

const std::vector<KernelOperation>& operation_table() {
  // Built once and never changed: each module's rows, in module order.
  static const std::vector<KernelOperation> table = [] {
    std::vector<KernelOperation> rows;
    for (const KernelOperation& row : relation::relation_kernel_operations()) rows.push_back(row);
    for (const KernelOperation& row : analysis::analysis_kernel_operations()) rows.push_back(row);
    return rows;
  }();
  return table;
}

}  // namespace quorlin::kernel
