#include "planning/kernel_operations.h"

#include "planning/generation_plan.h"

namespace quorlin::planning {

namespace {

// The expression planned for and the pattern of every registry entry.
constexpr std::string_view kFormulas[] = {"/expression", "/registry/*/pattern"};

}  // namespace

std::vector<operation::KernelOperation> planning_kernel_operations() {
  return {{'D', "PLAN_GENERATION", &plan_generation_native, "generation planning", {}, kFormulas}};
}

}  // namespace quorlin::planning
