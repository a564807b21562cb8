#include "error_analysis/kernel_operations.h"

#include "error_analysis/error_analysis.h"

namespace quorlin::error_analysis {

namespace {

// The expressions of the theory and the implementation: their outputs', or
// their own where they list no outputs.
constexpr std::string_view kFormulas[] = {
    "/theory_ir/outputs/*/expression",
    "/theory_ir/expression",
    "/implementation_ir/outputs/*/expression",
    "/implementation_ir/expression",
};

}  // namespace

std::vector<operation::KernelOperation> error_analysis_kernel_operations() {
  return {{'C', "BUILD_ERROR_ANALYSIS", &build_error_analysis, "error analysis", {}, kFormulas}};
}

}  // namespace quorlin::error_analysis
