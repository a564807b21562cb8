#include "coverage/kernel_operations.h"

#include "coverage/coverage_blocker.h"

namespace quorlin::coverage {

namespace {

// What a blocker's answer carries as given: a declaration's metadata and a
// callback's parameters and effects.
constexpr std::string_view kRecords[] = {"/metadata", "/parameters", "/callback_effects"};

// The formulas a blocker compares or reconstructs around.
constexpr std::string_view kFormulas[] = {"/declared_ir", "/implementation_ir", "/callback_ir"};

}  // namespace

std::vector<operation::KernelOperation> coverage_kernel_operations() {
  return {{'C', "COVERAGE_BLOCKER", &coverage_blocker_operation, {}, kRecords, kFormulas}};
}

}  // namespace quorlin::coverage
