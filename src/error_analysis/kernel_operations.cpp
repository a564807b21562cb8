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
    // The nominal magnitudes a product or quotient multiplies by, a linear
    // map's norm and a function's Lipschitz bound, read upward.
    "/propagation_context/value_bounds/*",
    "/propagation_context/operator_norm",
    "/propagation_context/function_sensitivity/lipschitz_bound",
};

// Read as numbers only: the quotient's lower bound on its denominator and
// the absolute tolerance the analysis is held to (both read downward) and the
// components' coefficients (each exactly). An integer no double holds beyond
// 64 bits is refused there rather than read as the double nearest it, which
// may lie on the wrong side.
constexpr std::string_view kNumbers[] = {"/propagation_context/denominator_lower_bound",
                                         "/propagation_context/component_coefficients/*",
                                         "/specification/absolute_tolerance"};

}  // namespace

std::vector<operation::KernelOperation> error_analysis_kernel_operations() {
  return {{'C', "BUILD_ERROR_ANALYSIS", &build_error_analysis, "error analysis", {}, kFormulas, kNumbers}};
}

}  // namespace quorlin::error_analysis
