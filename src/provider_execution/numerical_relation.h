// What a library routine handed a numerical problem computes: the routine
// algorithmically realizes the problem, and the value it returned is an
// approximation of it. The routine's own error estimate is reported as the
// library's, never certified; the only authority cited is the upstream
// reference the caller names.
#pragma once

#include "json/record.h"
#include "json/value.h"

namespace quorlin::provider_execution {

// The numerical problem handed to the routine.
enum class NumericalProblemKind {
  LinearSolve,
  DefiniteIntegral,
  Optimization,
  Interpolation,
  SignalTransform,
};

// Whether a full answer for the kind needs the callback function the routine
// evaluates (the integrand, the objective) as expression IR.
bool requires_callback(NumericalProblemKind kind);

// The NUMERICAL_RELATION action on the flat request. When an integral or an
// optimization comes without "callback_ir" (absent or null), the answer is a
// partial one naming the unresolved callback, for which only "problem_kind",
// "callback_ir", "problem", "algorithm" and "returned_approximation" are
// read. Otherwise the full answer: the problem, algorithm and result layers,
// the two-link relation chain, the error evidence and the upstream
// reference. Missing members fail with "provider request missing {}"
// (required ones in the order "problem", "algorithm",
// "returned_approximation", "official_reference"); an unreadable
// "problem_kind" fails with InvalidJson and the enumeration reader's text.
json::Value numerical_relation(const json::Value& request);

}  // namespace quorlin::provider_execution

namespace quorlin::json {

template <>
struct Codec<provider_execution::NumericalProblemKind> : EnumCodec<provider_execution::NumericalProblemKind> {
  static EnumSchema<provider_execution::NumericalProblemKind> describe();
};

}  // namespace quorlin::json
