#include "error_analysis/kernel_operations.h"

#include "error_analysis/error_analysis.h"

namespace quorlin::error_analysis {

std::vector<operation::KernelOperation> error_analysis_kernel_operations() {
  return {{'C', "BUILD_ERROR_ANALYSIS", &build_error_analysis, "error analysis"}};
}

}  // namespace quorlin::error_analysis
