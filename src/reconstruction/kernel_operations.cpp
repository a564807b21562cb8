#include "reconstruction/kernel_operations.h"

#include "reconstruction/reconstruct.h"
#include "reconstruction/records.h"

namespace quorlin::reconstruction {

namespace {

json::Value reconstruct_operation(const json::Value& request) {
  const json::Value& member = operation::required(request, "request");
  return to_json_value(reconstruct(operation::decode<ReconstructionRequest>(member)));
}

}  // namespace

std::vector<operation::KernelOperation> reconstruction_kernel_operations() {
  return {{'F', "RECONSTRUCT", &reconstruct_operation}};
}

}  // namespace quorlin::reconstruction
