// The provider-pack module's rows of the kernel routing table.
#pragma once

#include <vector>

#include "operation/kernel_operation.h"

namespace quorlin::packs {

// PROVIDER_MATCH (kernel "D"): the member "pack", required and read as a
// ProviderPack before the member "expression" is looked up; the answer is the
// array of matches.
// SCIENTIFIC_FOUNDATIONS (kernel "D"): reads and validates the member "pack"
// as a ScientificFoundationPack, then serves the "action" VALIDATE,
// CHECK_THEOREM or CHECK_REALIZATION against the "proven_facts".
std::vector<operation::KernelOperation> packs_kernel_operations();

}  // namespace quorlin::packs
