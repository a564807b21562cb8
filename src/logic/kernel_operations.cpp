#include "logic/kernel_operations.h"

#include "logic/logic_operation.h"

namespace quorlin::logic {

std::vector<operation::KernelOperation> logic_kernel_operations() { return {{'A', "LOGIC", &logic_operation}}; }

}  // namespace quorlin::logic
