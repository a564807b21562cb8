#include "error_semantics/kernel_operations.h"

#include <optional>
#include <utility>

#include "error_semantics/absolute_errors.h"
#include "error_semantics/bound_expression.h"
#include "error_semantics/composition.h"
#include "error_semantics/error_bound.h"
#include "error_semantics/error_budget.h"
#include "error_semantics/graph_propagation.h"

namespace quorlin::error_semantics {

namespace {

constexpr std::string_view kTotalStatusNotString = "total_status must be a string";

// Members read in this order: "known_bound" (required, an ErrorBound),
// "absolute_tolerance" (any number; anything else is no tolerance),
// "total_status" (required, a string).
json::Value evaluate_error_budget_operation(const json::Value& request) {
  ErrorBound known_bound = operation::decode<ErrorBound>(operation::required(request, "known_bound"));
  std::optional<double> tolerance;
  if (const json::Value* member = request.get("absolute_tolerance"); member && member->is_number()) {
    // An integer binary64 cannot hold is read downward: the budget is never
    // taken as larger than it is.
    if (std::optional<NumericRange> range = numeric_range(*member)) tolerance = range->lower;
  }
  const json::Value& total_status = operation::required(request, "total_status");
  if (!total_status.is_string()) throw QuorlinError::invalid_semantic_document(std::string(kTotalStatusNotString));
  // A word that is no total status, in another case or spelling, proves nothing.
  return evaluate_error_budget(known_bound,
                               json::parse_enum<TotalErrorBoundStatus>(total_status.as_string().view()), tolerance);
}

// "parts": a list of error evidence; one part that does not read fails the
// whole request.
json::Value compose_absolute_errors_operation(const json::Value& request) {
  std::vector<analysis::ErrorEvidence> parts =
      operation::decode<std::vector<analysis::ErrorEvidence>>(operation::required(request, "parts"));
  return analysis::to_json(compose_absolute_errors(parts));
}

// The whole request is read as a CompositionRequest; the result is the
// CompositionResult as a JSON value.
json::Value compose_error_components_operation(const json::Value& request) {
  CompositionRequest composition = operation::decode<CompositionRequest>(request);
  return to_json(compose_error_components(std::move(composition)));
}

// The whole request is read as a GraphPropagationRequest; the result is the
// GraphPropagationResult as a JSON value. Components attached at a path the
// expression does not have are refused rather than left out of the total.
json::Value propagate_error_graph_operation(const json::Value& request) {
  GraphPropagationRequest graph = operation::decode<GraphPropagationRequest>(request);
  require_attached_paths_exist(graph);
  return to_json(propagate_expression_graph(std::move(graph)));
}

// The bounds the components state: an integer beyond 64 bits written bare
// there is the integer written, so it is never read as the smaller double
// nearest it.
constexpr std::string_view kComponentBounds[] = {
    "/components/*/bound/expression",
    "/components/*/bound/upper_bound",
    "/components/*/bound/symmetric_bound",
    // The nominal magnitudes a product or quotient multiplies by, a linear
    // map's norm and a function's Lipschitz bound, read upward.
    "/value_bounds/*",
    "/operator_norm",
    "/sensitivity/lipschitz_bound",
};

// The expression a graph propagates through, the bounds of the components
// attached to its paths, and the magnitudes and Lipschitz bounds its
// contracts multiply by, read upward.
constexpr std::string_view kGraphFormulas[] = {
    "/expression",
    "/local_components/*/*/bound/expression",
    "/local_components/*/*/bound/upper_bound",
    "/local_components/*/*/bound/symmetric_bound",
    "/contracts/*/value_bounds/*",
    "/contracts/*/function_sensitivity/lipschitz_bound",
};

// Each part's bound, written by name or in the record's array form (its
// second member): read as a number only, it is never taken for a smaller
// one.
constexpr std::string_view kAbsoluteBounds[] = {"/parts/*/absolute_bound", "/parts/*/1"};

// Read as numbers only: a quotient's lower bound on its denominator (read
// downward) and the coefficients (each exactly, as a double and an integer
// remainder). An integer no double holds beyond 64 bits is refused there
// rather than read as the double nearest it, which may lie on the wrong side.
constexpr std::string_view kCompositionNumbers[] = {"/denominator_lower_bound", "/coefficients/*"};
// The lower bound of each of a graph's Divide contracts, alike.
constexpr std::string_view kContractDenominatorBounds[] = {"/contracts/*/denominator_lower_bound"};

// A budget's known bound, compared with its tolerance: an integer beyond 64
// bits written bare there is the integer written, never the smaller double
// nearest it, which the tolerance might hold.
constexpr std::string_view kKnownBound[] = {
    "/known_bound/expression",
    "/known_bound/upper_bound",
    "/known_bound/symmetric_bound",
    "/known_bound/exact_value",
};

// A budget's tolerance, read downward as a number only, alike.
constexpr std::string_view kTolerance[] = {"/absolute_tolerance"};

}  // namespace

std::vector<operation::KernelOperation> error_semantics_kernel_operations() {
  return {{'C', "COMPOSE_ABSOLUTE_ERRORS", &compose_absolute_errors_operation, {}, {}, {}, kAbsoluteBounds},
          {'C', "COMPOSE_ERROR_COMPONENTS", &compose_error_components_operation, "error composition", {},
           kComponentBounds, kCompositionNumbers},
          {'C', "EVALUATE_ERROR_BUDGET", &evaluate_error_budget_operation, {}, {}, kKnownBound, kTolerance},
          {'C', "PROPAGATE_ERROR_GRAPH", &propagate_error_graph_operation, "error-graph propagation", {}, kGraphFormulas,
           kContractDenominatorBounds}};
}

}  // namespace quorlin::error_semantics
