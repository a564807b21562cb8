#include "bundle/kernel_operations.h"

#include "bundle/audit_bundle.h"

namespace quorlin::bundle {

namespace {

// The sections a bundle carries as given.
constexpr std::string_view kSections[] = {
    "/source_context",           "/environment",          "/artifact_lineage",
    "/data_schema",              "/provider_decisions",   "/generation_decisions",
    "/structural_normalization", "/structural_isomorphism", "/ignored_representation_differences",
};

// What a project's bundle copies as given: the project's provenance and
// records, and the request's own sections.
constexpr std::string_view kProjectRecords[] = {
    "/project/provenance",   "/project/proofs",         "/project/dependencies",
    "/project/artifacts",    "/debugger",               "/generation_decisions",
    "/structural_normalization", "/structural_isomorphism", "/reconstruction",
};

}  // namespace

std::vector<operation::KernelOperation> bundle_kernel_operations() {
  return {
      {'F', "AUDIT_BUNDLE", &audit_bundle, {}, kSections},
      {'F', "PROJECT_AUDIT_BUNDLE", &project_audit_bundle, {}, kProjectRecords},
  };
}

}  // namespace quorlin::bundle
