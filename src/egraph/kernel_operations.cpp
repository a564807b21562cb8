#include "egraph/kernel_operations.h"

#include "egraph/egraph.h"

namespace quorlin::egraph {

namespace {

// The formulas the graph holds.
constexpr std::string_view kValues[] = {"/values"};

}  // namespace

std::vector<operation::KernelOperation> egraph_kernel_operations() {
  return {{'B', "EGRAPH", &egraph, {}, {}, kValues}};
}

}  // namespace quorlin::egraph
