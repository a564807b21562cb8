#include "labeled_data/kernel_operations.h"

#include "labeled_data/labeled_data.h"

namespace quorlin::labeled_data {

namespace {

// The labels a binary operation aligns, each operand's coordinates written
// by name or in the record's array form (its fifth member): two labels are
// one label only when they are the same number.
constexpr std::string_view kLabels[] = {"/left/coordinates/*", "/right/coordinates/*", "/left/4/*", "/right/4/*"};

}  // namespace

std::vector<operation::KernelOperation> labeled_data_kernel_operations() {
  return {{'C', "LABELED_DATA", &labeled_data_operation, "labeled-data", {}, {}, {}, kLabels}};
}

}  // namespace quorlin::labeled_data
