#include "debugger_provenance/kernel_operations.h"

#include "debugger_provenance/lineage.h"
#include "debugger_provenance/provenance_assembly.h"

namespace quorlin::debugger_provenance {

namespace {

json::Value build_data_lineage_operation(const json::Value& request) { return build_data_lineage(request); }

}  // namespace

std::vector<kernel::KernelOperation> debugger_provenance_kernel_operations() {
  return {
      {'E', "BUILD_DATA_LINEAGE", build_data_lineage_operation},
      {'E', "ASSEMBLE_PROVENANCE", assemble_provenance},
  };
}

}  // namespace quorlin::debugger_provenance
