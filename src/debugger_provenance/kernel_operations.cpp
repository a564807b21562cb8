#include "debugger_provenance/kernel_operations.h"

#include "debugger_provenance/configuration.h"
#include "debugger_provenance/origin_sets.h"
#include "debugger_provenance/reproducer.h"
#include "debugger_provenance/schema_comparison.h"

namespace quorlin::debugger_provenance {

std::vector<kernel::KernelOperation> debugger_provenance_kernel_operations() {
  return {
      {'E', "COMPARE_DATASET_SCHEMAS", &compare_dataset_schemas},
      {'E', "RESOLVE_CONFIGURATION", &resolve_configuration},
      {'E', "ORIGIN_SET", &origin_set_operation},
      {'E', "SELECT_MINIMAL_REPRODUCER", &select_minimal_reproducer},
  };
}

}  // namespace quorlin::debugger_provenance
