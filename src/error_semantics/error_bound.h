// ErrorBound: one bound on a numerical error, how well it is established, the
// metric it is measured in, and what backs it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/record.h"
#include "json/value.h"

namespace quorlin::error_semantics {

// The status words of bounds that this library writes or tests. A bound's
// `status` takes any word; one outside these is kept as given and means
// nothing here.
enum class BoundStatus {
  KernelVerifiedBound,
  KernelVerifiedBoundUnderAssumptions,
  ExactZeroBound,
  IntervalBound,
  ReferenceContractBound,
  ComposedBound,
  SymbolicBound,
  BoundUnresolved,
  BoundInvalid,
  BoundNotEvaluated,
};

// The word of `status`, as a bound's `status` member holds it.
std::string status_word(BoundStatus status);

// Members in declared order. `status` and `metric` take any word. A member
// that is none is written as null; `bound_id` stays empty until normalized.
struct ErrorBound {
  std::string status;
  std::string metric;
  std::optional<json::Value> expression;   // normally an IR node or a number
  std::optional<json::Value> exact_value;  // the exact error, when known
  std::optional<std::string> theorem_reference;
  std::vector<std::string> assumptions;
  std::string bound_id;
  std::optional<json::Value> lower_bound;
  std::optional<json::Value> upper_bound;
  std::optional<json::Value> symmetric_bound;
  std::optional<json::Value> symbolic_expression;
  json::Value parameters;
  std::optional<json::Value> domain;  // carried, never interpreted
  json::Value proof_evidence;

  // Fills the derived members that are still empty: the identifier (over
  // status, metric, expression and theorem reference), the symbolic and
  // symmetric expressions, the lower and upper ends (0 and 0 for an exact
  // value of zero, else -expression and expression) and, given a theorem
  // reference, the proof evidence naming it. Members already filled are kept,
  // so normalizing twice changes nothing.
  static ErrorBound normalize(ErrorBound bound);

  // A normalized bound with no ends given: the identifier and the derived
  // members are filled by normalization.
  static ErrorBound make(std::string status, std::string metric, std::optional<json::Value> expression,
                         std::optional<json::Value> exact_value, std::optional<std::string> theorem_reference,
                         std::vector<std::string> assumptions, json::Value parameters,
                         std::optional<json::Value> domain, json::Value proof_evidence);

  // Whether the bound says how large the error is: the expression it composes
  // with is a number or an IR-shaped node (an object with a string "op") that
  // does not evaluate to a negative number, or it has no expression and its
  // exact error is zero. A proved status alone is not a bound, and neither is
  // a string, a boolean, an array or a negative magnitude.
  bool states_magnitude() const;

  // The exact error when it is stated: present and not null. Every reader
  // that falls back on the expression does so only when this is none.
  const json::Value* stated_exact_value() const {
    return exact_value && !exact_value->is_null() ? &*exact_value : nullptr;
  }

  // All fourteen members equal; JSON members as JSON values, so 1 and 1.0
  // differ while 0.0 and -0.0 do not.
  friend bool operator==(const ErrorBound& a, const ErrorBound& b) = default;
};

// The bound as a JSON object holding all fourteen members.
json::Value to_json(const ErrorBound& bound);

}  // namespace quorlin::error_semantics

namespace quorlin::json {

template <>
struct Codec<error_semantics::BoundStatus> : EnumCodec<error_semantics::BoundStatus> {
  static EnumSchema<error_semantics::BoundStatus> describe();
};

template <>
struct Codec<error_semantics::ErrorBound> : RecordCodec<error_semantics::ErrorBound> {
  static RecordSchema<error_semantics::ErrorBound> describe();
};

}  // namespace quorlin::json
