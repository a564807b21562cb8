#include "legacy_expression/kernel_operations.h"

#include "legacy_expression/legacy_expression.h"

namespace quorlin::legacy_expression {

std::vector<operation::KernelOperation> legacy_expression_kernel_operations() {
  return {{'F', "LEGACY_EXPRESSION", &legacy_expression_operation, "expression"}};
}

}  // namespace quorlin::legacy_expression
