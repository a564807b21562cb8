// Composition of error components: the frame every operation shares (checks,
// normalization, metric, known and unknown components, coefficients,
// dependency, overflow invalidation, statuses, composed bound and trace).
// The rule of each operation lives in composition_rules.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error_semantics/composition_records.h"

namespace quorlin::error_semantics {

// Composes the request's components by its operation. Fails with an
// InvalidSemanticDocument error carrying a fixed upper-snake text, or with
// the result-budget refusal (json/limits.h) naming "error composition" when
// require_composition_room refuses the request or the trace grows past the
// budget.
CompositionResult compose_error_components(CompositionRequest request);

// Refuses, with the result-budget text naming `operation`, a composition
// whose copies of what it builds its bound from would pass a budget of its
// own: the components' bound expressions, the value bounds "x_abs" and
// "y_abs", the Lipschitz bound and the operator norm. A composition and the
// response written from it hold about forty copies of each of these at their
// peak (normalization, the composition record, the trace, the composed bound
// with its ends, the response), so each unit is charged 32 times, which keeps
// a composition near 150 MB.
void require_composition_room(const CompositionRequest& request, std::string_view operation);

// Refuses with InvalidSemanticDocument "BOUND_EXPRESSION_TOO_DEEP" a bound
// expression nesting deeper than `levels`, as a composition refuses one
// deeper than its response can carry.
void require_bound_within(const json::Value& expression, std::size_t levels);

// An open obligation raised by `origin` (an operation name).
ProofObligation obligation(const std::string& kind, const std::string& description, const std::string& origin);

ErrorComposition make_composition(const CompositionRequest& request, const std::string& rule,
                                  const std::string& status, const std::string& metric, const ErrorBound& bound,
                                  const std::string& dependency_status, const std::optional<std::string>& theorem);

// One entry per (component, coefficient) pair, up to the shorter list.
json::Array make_trace(const std::vector<ErrorComponent>& components,
                                    const json::Array& coefficients, const std::string& operation,
                                    const std::string& rule, const ErrorBound& bound,
                                    const std::optional<std::string>& theorem,
                                    const std::vector<std::string>& assumptions);

}  // namespace quorlin::error_semantics
