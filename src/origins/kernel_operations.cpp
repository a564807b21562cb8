#include "origins/kernel_operations.h"

#include "origins/origin_sets.h"

namespace quorlin::origins {

namespace {

// The origins the set operations compare by their texts.
constexpr std::string_view kOrigins[] = {"/left", "/right"};

}  // namespace

std::vector<operation::KernelOperation> origins_kernel_operations() {
  return {
      {'E', "ORIGIN_SET", &origin_set_operation, {}, {}, {}, {}, kOrigins},
  };
}

}  // namespace quorlin::origins
