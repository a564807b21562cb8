#include "legacy_synthesis/kernel_operations.h"

#include "legacy_synthesis/synthesis.h"

namespace quorlin::legacy_synthesis {

namespace {

// The expression decided on, the node normalized and the semantics compared.
constexpr std::string_view kFormulas[] = {"/expression", "/node", "/expected", "/actual"};

}  // namespace

std::vector<operation::KernelOperation> legacy_synthesis_kernel_operations() {
  return {{'D', "LEGACY_SYNTHESIS", &legacy_synthesis_operation, "synthesis", {}, kFormulas}};
}

}  // namespace quorlin::legacy_synthesis
