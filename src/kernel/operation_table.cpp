#include "kernel/operation_table.h"

namespace quorlin::kernel {

const std::vector<KernelOperation>& operation_table() {
  // Built once and never changed: each module's rows, in module order.
  static const std::vector<KernelOperation> table = [] {
    std::vector<KernelOperation> rows;
    return rows;
  }();
  return table;
}

}  // namespace quorlin::kernel
