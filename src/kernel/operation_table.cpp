/*
 * Joins the rows the modules provide into the one routing table that the dispatcher searches by
 * kernel letter and operation name. module_operations() builds a fresh list on each call, while
 * operation_table() keeps a single list in a function-local static and hands out a reference to
 * it. A constant initialised at load time calls operation_table(), which forces the build then; a
 * still earlier call from another static initialiser would also find a complete table. A new
 * module needs its header and one add line here, since the handler travels inside the row.
 */
#include "kernel/operation_table.h"

#include "approximation/kernel_operations.h"
#include "bitvector/kernel_operations.h"
#include "bundle/kernel_operations.h"
#include "canonical/kernel_operations.h"
#include "configuration/kernel_operations.h"
#include "constraints/kernel_operations.h"
#include "coverage/kernel_operations.h"
#include "debugger/kernel_operations.h"
#include "egraph/kernel_operations.h"
#include "end_to_end/kernel_operations.h"
#include "error_analysis/kernel_operations.h"
#include "error_semantics/kernel_operations.h"
#include "interval/kernel_operations.h"
#include "labeled_data/kernel_operations.h"
#include "legacy_core/kernel_operations.h"
#include "legacy_equality/kernel_operations.h"
#include "legacy_expression/kernel_operations.h"
#include "legacy_ieee754/kernel_operations.h"
#include "legacy_interval/kernel_operations.h"
#include "legacy_knowledge/kernel_operations.h"
#include "legacy_math_semantics/kernel_operations.h"
#include "legacy_numeric_types/kernel_operations.h"
#include "legacy_probability/kernel_operations.h"
#include "legacy_synthesis/kernel_operations.h"
#include "legacy_transformations/kernel_operations.h"
#include "lineage/kernel_operations.h"
#include "logic/kernel_operations.h"
#include "origins/kernel_operations.h"
#include "packs/kernel_operations.h"
#include "parallel/kernel_operations.h"
#include "planning/kernel_operations.h"
#include "provenance/kernel_operations.h"
#include "provider_execution/kernel_operations.h"
#include "reconstruction/kernel_operations.h"
#include "relation/kernel_operations.h"
#include "representations/kernel_operations.h"
#include "structural/kernel_operations.h"
#include "unify/kernel_operations.h"
#include "units/kernel_operations.h"

namespace quorlin::kernel {

using operation::KernelOperation;

// Rows are joined as given, duplicates included. Order matters where two rows share a letter and a
// name: find_operation in the dispatcher scans from the front and returns the first match, so of
// two rows {'C', "LABELED_DATA"} the earlier module's handler would answer and the later one would
// not be reached.
std::vector<KernelOperation> module_operations() {
  std::vector<KernelOperation> rows;
  // Appends copies at the end, so the list a module returns may be a temporary that dies after the
  // call.
  auto add = [&rows](const std::vector<KernelOperation>& more) {
    rows.insert(rows.end(), more.begin(), more.end());
  };
  add(canonical::canonical_kernel_operations());
  add(relation::relation_kernel_operations());
  add(constraints::constraints_kernel_operations());
  add(provenance::provenance_kernel_operations());
  add(unify::unify_kernel_operations());
  add(egraph::egraph_kernel_operations());
  add(interval::interval_kernel_operations());
  add(structural::structural_kernel_operations());
  add(bundle::bundle_kernel_operations());
  add(error_semantics::error_semantics_kernel_operations());
  add(approximation::approximation_kernel_operations());
  add(error_analysis::error_analysis_kernel_operations());
  add(legacy_ieee754::legacy_ieee754_kernel_operations());
  add(legacy_numeric_types::legacy_numeric_types_kernel_operations());
  add(parallel::parallel_kernel_operations());
  add(bitvector::bitvector_kernel_operations());
  add(representations::representations_kernel_operations());
  add(reconstruction::reconstruction_kernel_operations());
  add(provider_execution::provider_execution_kernel_operations());
  add(packs::packs_kernel_operations());
  add(planning::planning_kernel_operations());
  add(legacy_core::legacy_core_kernel_operations());
  add(legacy_interval::legacy_interval_kernel_operations());
  add(legacy_synthesis::legacy_synthesis_kernel_operations());
  add(legacy_knowledge::legacy_knowledge_kernel_operations());
  add(logic::logic_kernel_operations());
  add(legacy_equality::legacy_equality_kernel_operations());
  add(units::units_kernel_operations());
  add(origins::origins_kernel_operations());
  add(configuration::configuration_kernel_operations());
  add(lineage::lineage_kernel_operations());
  add(debugger::debugger_kernel_operations());
  add(legacy_expression::legacy_expression_kernel_operations());
  add(legacy_transformations::legacy_transformations_kernel_operations());
  add(legacy_math_semantics::legacy_math_semantics_kernel_operations());
  add(legacy_probability::legacy_probability_kernel_operations());
  add(end_to_end::end_to_end_kernel_operations());
  add(coverage::coverage_kernel_operations());
  add(labeled_data::labeled_data_kernel_operations());
  return rows;
}

// The dispatcher keeps pointers to single rows while it runs a handler, so the vector must not
// grow or be reassigned once built; the const reference keeps callers from doing either.
// Initialisation of a local static runs once even when several threads make the first call
// together.
const std::vector<KernelOperation>& operation_table() {
  // Built once and never changed.
  static const std::vector<KernelOperation> table = module_operations();
  // The reference stays valid after the call because the table has static storage.
  return table;
}

namespace {
// Built while the library is loaded, as every process-wide table is (see
// json::RecordCodec): a child of a fork never finds it half built.
[[maybe_unused]] const bool kTableBuiltAtLoad = (operation_table(), true);
}  // namespace

}  // namespace quorlin::kernel
