#include "legacy_probability/kernel_operations.h"

#include "legacy_probability/legacy_probability.h"

namespace quorlin::legacy_probability {

namespace {

// The expression an estimator is read from.
constexpr std::string_view kFormulas[] = {"/expression"};

}  // namespace

std::vector<operation::KernelOperation> legacy_probability_kernel_operations() {
  return {{'C', "LEGACY_PROBABILITY", &legacy_probability_operation, "probability", {}, kFormulas}};
}

}  // namespace quorlin::legacy_probability
