#include "operation/kernel_operation.h"

#include <string>

namespace quorlin::kernel {

constexpr std::string_view kMissingMemberPrefix = "kernel request missing ";

const json::Value& required(const json::Value& request, std::string_view name) {
  if (const json::Value* member = request.get(name)) return *member;
  throw QuorlinError::invalid_semantic_document(std::string(kMissingMemberPrefix) + std::string(name));
}

}  // namespace quorlin::kernel
