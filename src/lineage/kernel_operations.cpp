#include "lineage/kernel_operations.h"

#include "lineage/lineage.h"
#include "lineage/provenance_assembly.h"
#include "lineage/schema_comparison.h"

namespace quorlin::lineage {

namespace {

json::Value build_data_lineage_operation(const json::Value& request) { return build_data_lineage(request); }

// What the lineage copies into its records as given.
constexpr std::string_view kLineageRecords[] = {"/input_artifacts"};

// What the provenance graph copies into its nodes' metadata as given: the
// environment, the configuration's parameters, the input artifacts, the
// dependencies, and the project's modules, proofs and artifacts.
constexpr std::string_view kProvenanceRecords[] = {
    "/environment",     "/configuration_resolution", "/input_artifacts",  "/dependencies",
    "/project/modules", "/project/proofs",           "/project/artifacts",
};

// The two schemas, whose members are compared as JSON values.
constexpr std::string_view kSchemas[] = {"/before", "/after"};

}  // namespace

std::vector<operation::KernelOperation> lineage_kernel_operations() {
  return {
      {'E', "COMPARE_DATASET_SCHEMAS", &compare_dataset_schemas, {}, {}, {}, {}, kSchemas},
      {'E', "BUILD_DATA_LINEAGE", &build_data_lineage_operation, "data lineage", kLineageRecords},
      {'E', "ASSEMBLE_PROVENANCE", &assemble_provenance, "provenance assembly", kProvenanceRecords},
  };
}

}  // namespace quorlin::lineage
