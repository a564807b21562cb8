#include "bundle/kernel_operations.h"

#include "bundle/audit_bundle.h"

namespace quorlin::bundle {

std::vector<operation::KernelOperation> bundle_kernel_operations() {
  return {
      {'F', "AUDIT_BUNDLE", &audit_bundle},
      {'F', "PROJECT_AUDIT_BUNDLE", &project_audit_bundle},
  };
}

}  // namespace quorlin::bundle
