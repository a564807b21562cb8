#include "legacy_interval/kernel_operations.h"

#include "legacy_interval/legacy_interval.h"

namespace quorlin::legacy_interval {

namespace {

// The node simplified and the expression an unresolved interval names.
constexpr std::string_view kFormulas[] = {"/node", "/expression"};

}  // namespace

std::vector<operation::KernelOperation> legacy_interval_kernel_operations() {
  return {{'C', "LEGACY_INTERVAL", &legacy_interval_operation, "interval", {}, kFormulas}};
}

}  // namespace quorlin::legacy_interval
