#include "legacy_expression/kernel_operations.h"

#include "legacy_expression/legacy_expression.h"

namespace quorlin::legacy_expression {

namespace {

// The outputs each document normalizes and compares: one formula or a list
// of them, a bare number at the top included.
constexpr std::string_view kFormulas[] = {"/expression/outputs", "/left/outputs", "/right/outputs"};

}  // namespace

std::vector<operation::KernelOperation> legacy_expression_kernel_operations() {
  return {{'F', "LEGACY_EXPRESSION", &legacy_expression_operation, "expression", {}, kFormulas}};
}

}  // namespace quorlin::legacy_expression
