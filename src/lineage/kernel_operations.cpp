#include "lineage/kernel_operations.h"

#include "lineage/lineage.h"
#include "lineage/provenance_assembly.h"
#include "lineage/schema_comparison.h"

namespace quorlin::lineage {

namespace {

json::Value build_data_lineage_operation(const json::Value& request) { return build_data_lineage(request); }

}  // namespace

std::vector<operation::KernelOperation> lineage_kernel_operations() {
  return {
      {'E', "COMPARE_DATASET_SCHEMAS", &compare_dataset_schemas},
      {'E', "BUILD_DATA_LINEAGE", &build_data_lineage_operation, "data lineage"},
      {'E', "ASSEMBLE_PROVENANCE", &assemble_provenance, "provenance assembly"},
  };
}

}  // namespace quorlin::lineage
