#include "legacy_equality/kernel_operations.h"

#include "legacy_equality/legacy_equality.h"

namespace quorlin::legacy_equality {

namespace {

// The expression of every candidate extracted.
constexpr std::string_view kFormulas[] = {"/candidates/*/expression"};

}  // namespace

std::vector<operation::KernelOperation> legacy_equality_kernel_operations() {
  return {{'B', "LEGACY_EQUALITY", &legacy_equality_operation, {}, {}, kFormulas}};
}

}  // namespace quorlin::legacy_equality
