#include "legacy_transformations/kernel_operations.h"

#include "legacy_transformations/legacy_transformations.h"

namespace quorlin::legacy_transformations {

namespace {

// The members the actions match, rewrite and instantiate: each is a formula,
// a bare number at its top included.
constexpr std::string_view kFormulas[] = {
    "/pattern", "/value", "/replacement", "/expression", "/left", "/right", "/source", "/target", "/bindings",
};

}  // namespace

std::vector<operation::KernelOperation> legacy_transformations_kernel_operations() {
  return {{'B', "LEGACY_TRANSFORMATIONS", &legacy_transformations_operation, {}, {}, kFormulas}};
}

}  // namespace quorlin::legacy_transformations
