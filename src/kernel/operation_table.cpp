#include "kernel/operation_table.h"

#include "analysis/kernel_operations.h"
#include "kernel/canonical_operations.h"
#include "relation/kernel_operations.h"

namespace quorlin::kernel {

const std::vector<KernelOperation>& operation_table() {
  // Built once and never changed: each module's rows, in module order.
  static const std::vector<KernelOperation> table = [] {
    std::vector<KernelOperation> rows;
    auto add = [&rows](const std::vector<KernelOperation>& more) {
      rows.insert(rows.end(), more.begin(), more.end());
    };
    add(analysis::analysis_kernel_operations());
    add(canonical_kernel_operations());
    add(relation::relation_kernel_operations());
    return rows;
  }();
  return table;
}

}  // namespace quorlin::kernel
