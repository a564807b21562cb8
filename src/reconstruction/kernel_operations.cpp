/*
 * Connects reconstruction to the kernel's routing table: the handler decodes the "request" member,
 * runs the reconstruction and turns its result record into JSON.
 */
#include "reconstruction/kernel_operations.h"

#include "reconstruction/reconstruct.h"
#include "reconstruction/records.h"

namespace quorlin::reconstruction {

namespace {

json::Value reconstruct_operation(const json::Value& request) {
  const json::Value& member = operation::required(request, "request");
  return to_json_value(reconstruct(operation::decode<ReconstructionRequest>(member)));
}

// The theories compared and the expressions inlined into them.
constexpr std::string_view kFormulas[] = {
    "/request/original_theory",
    "/request/reconstructed_theory",
    "/request/result_expression",
    "/request/temporaries/*/expression",
};

}  // namespace

std::vector<operation::KernelOperation> reconstruction_kernel_operations() {
  // The formula paths start with "/request" because the handler reads its whole input from that
  // member.
  return {{'F', "RECONSTRUCT", &reconstruct_operation, {}, {}, kFormulas}};
}

}  // namespace quorlin::reconstruction
