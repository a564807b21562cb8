#include "legacy_knowledge/kernel_operations.h"

#include "legacy_knowledge/legacy_knowledge.h"

namespace quorlin::legacy_knowledge {

namespace {

// The node an entry is applied to and the sides of every entry.
constexpr std::string_view kFormulas[] = {"/node", "/entry/lhs", "/entry/rhs", "/entries/*/lhs", "/entries/*/rhs"};

}  // namespace

std::vector<operation::KernelOperation> legacy_knowledge_kernel_operations() {
  return {{'D', "LEGACY_KNOWLEDGE", &legacy_knowledge_operation, {}, {}, kFormulas}};
}

}  // namespace quorlin::legacy_knowledge
