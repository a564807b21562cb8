#include "labeled_data/kernel_operations.h"

#include "labeled_data/labeled_data.h"

namespace quorlin::labeled_data {

std::vector<operation::KernelOperation> labeled_data_kernel_operations() {
  return {{'C', "LABELED_DATA", &labeled_data_operation, "labeled-data"}};
}

}  // namespace quorlin::labeled_data
