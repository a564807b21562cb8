/*
 * Builds the single routing row that binds the operation name to its handler and lists
 * "/expression" as the path of its formula.
 */
#include "legacy_math_semantics/kernel_operations.h"

#include "legacy_math_semantics/math_semantics.h"

namespace quorlin::legacy_math_semantics {

namespace {

// The expression classified.
constexpr std::string_view kFormulas[] = {"/expression"};

}  // namespace

std::vector<operation::KernelOperation> legacy_math_semantics_kernel_operations() {
  return {{'F', "LEGACY_MATH_SEMANTICS", &legacy_math_semantics_operation, {}, {}, kFormulas}};
}

}  // namespace quorlin::legacy_math_semantics
