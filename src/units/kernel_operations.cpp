/*
 * Supplies the single routing row that sends UNITS requests to unit_operation.
 */
#include "units/kernel_operations.h"

#include "units/units.h"

namespace quorlin::units {

std::vector<operation::KernelOperation> units_kernel_operations() { return {{'A', "UNITS", &unit_operation}}; }

}  // namespace quorlin::units
