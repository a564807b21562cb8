#include "configuration/kernel_operations.h"

#include "configuration/configuration.h"

namespace quorlin::configuration {

namespace {

// The candidates, whose values and sources the resolution shows as given.
constexpr std::string_view kCandidates[] = {"/parameters"};

}  // namespace

std::vector<operation::KernelOperation> configuration_kernel_operations() {
  return {
      {'E', "RESOLVE_CONFIGURATION", &resolve_configuration, "configuration resolution", kCandidates},
  };
}

}  // namespace quorlin::configuration
