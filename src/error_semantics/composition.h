// Composition of error components: the frame every operation shares (checks,
// normalization, metric, known and unknown components, coefficients,
// dependency, overflow invalidation, statuses, composed bound and trace).
// The rule of each operation lives in composition_rules.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "error_semantics/composition_records.h"

namespace quorlin::error_semantics {

// Composes the request's components by its operation. Fails with an
// InvalidSemanticDocument error carrying a fixed upper-snake text.
CompositionResult compose_error_components(CompositionRequest request);

// An open obligation raised by `origin` (an operation name).
ProofObligation obligation(const std::string& kind, const std::string& description, const std::string& origin);

ErrorComposition make_composition(const CompositionRequest& request, const std::string& rule,
                                  const std::string& status, const std::string& metric, const ErrorBound& bound,
                                  const std::string& dependency_status, const std::optional<std::string>& theorem);

// One entry per (component, coefficient) pair, up to the shorter list.
std::vector<json::Value> make_trace(const std::vector<ErrorComponent>& components,
                                    const std::vector<json::Value>& coefficients, const std::string& operation,
                                    const std::string& rule, const ErrorBound& bound,
                                    const std::optional<std::string>& theorem,
                                    const std::vector<std::string>& assumptions);

}  // namespace quorlin::error_semantics
