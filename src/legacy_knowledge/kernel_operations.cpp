#include "legacy_knowledge/kernel_operations.h"

#include "legacy_knowledge/legacy_knowledge.h"

namespace quorlin::legacy_knowledge {

std::vector<operation::KernelOperation> legacy_knowledge_kernel_operations() {
  return {{'D', "LEGACY_KNOWLEDGE", &legacy_knowledge_operation}};
}

}  // namespace quorlin::legacy_knowledge
