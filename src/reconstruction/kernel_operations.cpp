#include "reconstruction/kernel_operations.h"

#include "reconstruction/reconstruct.h"
#include "reconstruction/records.h"

namespace quorlin::reconstruction {

namespace {

json::Value reconstruct_operation(const json::Value& request) {
  const json::Value& member = kernel::required(request, "request");
  return to_json_value(reconstruct(kernel::decode<ReconstructionRequest>(member)));
}

}  // namespace

std::vector<kernel::KernelOperation> reconstruction_kernel_operations() {
  return {{'F', "RECONSTRUCT", &reconstruct_operation}};
}

}  // namespace quorlin::reconstruction
