/*
 * Builds the module's routing rows, each tying the kernel letter and an operation name to the
 * function that answers it. A row takes a function's address, so each handler has to fit the one
 * signature the table expects.
 */
#include "debugger_provenance/kernel_operations.h"

#include "debugger_provenance/configuration.h"
#include "debugger_provenance/debugger.h"
#include "debugger_provenance/lineage.h"
#include "debugger_provenance/origin_sets.h"
#include "debugger_provenance/provenance_assembly.h"
#include "debugger_provenance/reproducer.h"
#include "debugger_provenance/schema_comparison.h"

namespace quorlin::debugger_provenance {

namespace {

// Fixes the signature whose address the table takes: one request in, a json::Value out, with any
// conversion of the lineage result done by the return.
json::Value build_data_lineage_operation(const json::Value& request) { return build_data_lineage(request); }

}  // namespace

std::vector<operation::KernelOperation> debugger_provenance_kernel_operations() {
  return {
      {'E', "COMPARE_DATASET_SCHEMAS", &compare_dataset_schemas},
      {'E', "RESOLVE_CONFIGURATION", &resolve_configuration, "configuration resolution"},
      {'E', "ORIGIN_SET", &origin_set_operation},
      {'E', "SELECT_MINIMAL_REPRODUCER", &select_minimal_reproducer},
      {'E', "DEBUG_PROJECT", &debug_project, "project debugger"},
      {'E', "BUILD_DATA_LINEAGE", &build_data_lineage_operation, "data lineage"},
      {'E', "ASSEMBLE_PROVENANCE", &assemble_provenance, "provenance assembly"},
  };
}

}  // namespace quorlin::debugger_provenance
