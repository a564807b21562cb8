#include "planning/kernel_operations.h"

#include "planning/generation_plan.h"

namespace quorlin::planning {

std::vector<operation::KernelOperation> planning_kernel_operations() {
  return {{'D', "PLAN_GENERATION", &plan_generation_native, "generation planning"}};
}

}  // namespace quorlin::planning
