#include "egraph/kernel_operations.h"

#include "egraph/egraph.h"

namespace quorlin::egraph {

std::vector<operation::KernelOperation> egraph_kernel_operations() {
  return {{'B', "EGRAPH", &egraph}};
}

}  // namespace quorlin::egraph
