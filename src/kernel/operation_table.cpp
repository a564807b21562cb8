#include "kernel/operation_table.h"

#include <string_view>

#include "analysis/kernel_operations.h"
#include "approximation/kernel_operations.h"
#include "bitvector/kernel_operations.h"
#include "bundle/kernel_operations.h"
#include "canonical/kernel_operations.h"
#include "constraints/kernel_operations.h"
#include "coverage/kernel_operations.h"
#include "debugger_provenance/kernel_operations.h"
#include "egraph/kernel_operations.h"
#include "end_to_end/kernel_operations.h"
#include "error_analysis/kernel_operations.h"
#include "error_semantics/kernel_operations.h"
#include "interval/kernel_operations.h"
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
#include "logic/kernel_operations.h"
#include "legacy_transformations/kernel_operations.h"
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

namespace {

struct OperationName {
  char kernel;
  std::string_view name;
};

// The operations a request may name, by letter. The letters only route: an
// operation is found only under its own letter.
constexpr OperationName kOperationNames[] = {
    {'A', "LOGIC"}, {'A', "UNITS"}, {'A', "BITVECTOR"}, {'A', "QUERY_FACTS"}, {'A', "LEGACY_IEEE754"},
    {'A', "STRUCTURE_CLOSURE"}, {'A', "SUPPORTS_STRUCTURE"},
    {'B', "EQUAL"}, {'B', "EGRAPH"}, {'B', "RENDER_TEX"}, {'B', "GENERALIZE"}, {'B', "ANTI_UNIFY"},
    {'B', "SUBSTITUTE"}, {'B', "TYPED_UNIFY"}, {'B', "CANONICALIZE"}, {'B', "SEMANTIC_HASH"},
    {'B', "LEGACY_EQUALITY"}, {'B', "QUOTIENT_NORMALIZE"}, {'B', "STRUCTURAL_ISOMORPHISM"},
    {'B', "LEGACY_TRANSFORMATIONS"},
    {'C', "INTERVAL"}, {'C', "LABELED_DATA"}, {'C', "RELATION_GRAPH"}, {'C', "LEGACY_INTERVAL"},
    {'C', "PARALLEL_ANALYZE"}, {'C', "COVERAGE_BLOCKER"}, {'C', "LEGACY_PROBABILITY"},
    {'C', "PROVIDER_EXECUTION"}, {'C', "APPROXIMATION_PROOF"}, {'C', "APPROXIMATION_FAMILY"},
    {'C', "BUILD_ERROR_ANALYSIS"}, {'C', "EVALUATE_ERROR_BUDGET"}, {'C', "PROPAGATE_ERROR_GRAPH"},
    {'C', "COMPOSE_ABSOLUTE_ERRORS"}, {'C', "COMPOSE_ERROR_COMPONENTS"},
    {'D', "PROVIDER_MATCH"}, {'D', "REPRESENTATION"}, {'D', "PLAN_GENERATION"}, {'D', "LEGACY_KNOWLEDGE"},
    {'D', "LEGACY_SYNTHESIS"}, {'D', "SCIENTIFIC_FOUNDATIONS"},
    {'E', "LOCALIZE"}, {'E', "ORIGIN_SET"}, {'E', "CACHE_VERIFY"}, {'E', "SEMANTIC_DIFF"},
    {'E', "DEBUG_PROJECT"}, {'E', "BUILD_DATA_LINEAGE"}, {'E', "ASSEMBLE_PROVENANCE"},
    {'E', "RESOLVE_CONFIGURATION"}, {'E', "COMPARE_DATASET_SCHEMAS"}, {'E', "SELECT_MINIMAL_REPRODUCER"},
    {'F', "LEGACY_CORE"}, {'F', "RECONSTRUCT"}, {'F', "AUDIT_BUNDLE"}, {'F', "LEGACY_EXPRESSION"},
    {'F', "LEGACY_NUMERIC_TYPES"}, {'F', "PROJECT_AUDIT_BUNDLE"}, {'F', "LEGACY_MATH_SEMANTICS"},
    {'F', "ASSEMBLE_PROJECT_VERIFICATION"},
};

}  // namespace

std::vector<KernelOperation> module_operations() {
  std::vector<KernelOperation> rows;
  auto add = [&rows](const std::vector<KernelOperation>& more) {
    rows.insert(rows.end(), more.begin(), more.end());
  };
  add(analysis::analysis_kernel_operations());
  add(canonical_kernel_operations());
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
  add(debugger_provenance::debugger_provenance_kernel_operations());
  add(legacy_expression::legacy_expression_kernel_operations());
  add(legacy_transformations::legacy_transformations_kernel_operations());
  add(legacy_math_semantics::legacy_math_semantics_kernel_operations());
  add(legacy_probability::legacy_probability_kernel_operations());
  add(end_to_end::end_to_end_kernel_operations());
  add(coverage::coverage_kernel_operations());
  return rows;
}

const std::vector<KernelOperation>& operation_table() {
  // Built once and never changed.
  static const std::vector<KernelOperation> table = [] {
    std::vector<KernelOperation> modules = module_operations();
    std::vector<KernelOperation> rows;
    for (const OperationName& operation : kOperationNames) {
      OperationHandler handler = nullptr;
      for (const KernelOperation& row : modules) {
        if (row.kernel == operation.kernel && row.name == operation.name) handler = row.handler;
      }
      rows.push_back({operation.kernel, operation.name, handler});
    }
    return rows;
  }();
  return table;
}

}  // namespace quorlin::kernel
