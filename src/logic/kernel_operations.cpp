#include "logic/kernel_operations.h"

#include "logic/logic_operation.h"

namespace quorlin::logic {

namespace {

// The members the logic nodes are built over: each is a formula, a bare
// number at its top included.
constexpr std::string_view kFormulas[] = {
    "/condition", "/then", "/otherwise", "/expression", "/cases", "/true_value", "/false_value", "/node",
};

}  // namespace

std::vector<operation::KernelOperation> logic_kernel_operations() {
  return {{'A', "LOGIC", &logic_operation, {}, {}, kFormulas}};
}

}  // namespace quorlin::logic
