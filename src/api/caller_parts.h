// What a caller adds to a verification result after the fact: assumptions it
// made before the comparison (names it renamed, readings of a paper's
// notation, decisions taken reading code), the reconstruction record of the
// implementation, a reason the verdict must not stand, and the ranges of the
// inputs over which the library bounds the code's floating-point error. The library
// writes the result on every road (its JSON, the certificate, the function
// views, the audit bundle); a result carrying the parts is written there
// like any other, so the additions reach each road without a writer of
// their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/formula.h"
#include "json/record.h"
#include "reconstruction/records.h"

namespace quorlin::api {

// The box of inputs the caller's code runs on: "ranges" as
// rounding_error::bound_rounding_error reads them, and optionally
// "implementation", the result's implementation as the caller read it with
// the places of its operations in the code ("source_span" objects of "line"
// and "column"), which must be the same expression once those are dropped;
// or "refusal", the caller's reason no bound can be asked for (code it read
// as a formula its library does not compute it by), which the result's
// error then states. Optionally "lengths", an object naming for an array
// the name of its length, the count of all its elements (as
// rounding_error::ArrayLengths reads it).
struct FloatingPointParts {
  json::Value ranges;
  std::optional<json::Value> implementation;
  std::optional<std::string> refusal;
  std::optional<json::Value> lengths;
};

// The parts, as the caller writes them: a JSON object whose members are all
// optional.
struct CallerParts {
  // Appended after the result's own assumptions, in the given order.
  std::vector<std::string> assumptions;
  // Set as the result's reconstruction; refused when it already has one.
  std::optional<reconstruction::ReconstructionResult> reconstruction;
  // Makes the status and relation "UNRESOLVED" and is appended to the
  // diagnostics.
  std::optional<std::string> unresolved_reason;
  // Makes the result's error the bound of the implementation's rounding
  // error over the ranges, applied after the other parts: given where the
  // verdict shows the code computing the formula over the reals
  // (EXACT_EQUALITY or ALGEBRAIC_EQUALITY), and otherwise a record that says
  // why there is none.
  std::optional<FloatingPointParts> floating_point;
  // The functions the formula leaves arbitrary, given values by a witness
  // search run again on a result the comparison left UNRESOLVED, applied
  // before the other parts (with_arbitrary_functions).
  std::vector<std::string> arbitrary_functions;
  // The witness's values as the caller's code takes them (an object of the
  // code's parameters), set as the "code_arguments" member of the evidence
  // item that holds the witness's point; applied after the arbitrary
  // functions, whose search may make the witness.
  std::optional<json::Value> code_arguments;
  // The functions the code receives as parameters and calls: taken
  // arbitrary as those are, each assumption saying it is a parameter.
  std::vector<std::string> function_parameters;
  // Whether every quotient n!/(k!·(n-k)!) of both sides is a binomial
  // coefficient (math.comb, \binom), 0 where k > n: the witness search runs
  // again with each so taken, after the arbitrary functions' search
  // (with_binomial_coefficients).
  bool binomial_coefficients = false;
};

// The deepest reconstruction record a result may carry. The record stands
// where a side of the result does, so the deepest text written around it is
// the kernel's AUDIT_BUNDLE response (envelope, bundle, result), three
// levels above it; a side's semantic object is one level over a formula's IR.
inline constexpr std::size_t kMaxReconstructionDepth = json::kMaxFormulaDepth + 1;

// Reads the parts from JSON text. Text that is not one JSON value, or a value
// that is not an object, fails with InvalidJson (the reader's message). A
// member of another name than the six, a member of the wrong type or one
// named twice, and a reconstruction nesting deeper than
// kMaxReconstructionDepth levels, and code arguments that are no object or
// given to a result holding no witness point, fail with InvalidSemanticDocument
// "caller parts: " and what was wrong: a member left out or misspelled would
// otherwise drop what the caller meant the result to say.
CallerParts read_caller_parts(std::string_view text);

// A copy of `result` with the parts added: arbitrary functions first
// (with_arbitrary_functions, which may raise an UNRESOLVED verdict to
// DIVERGED; names arbitrary_functions_refusal refuses fail with
// InvalidSemanticDocument "caller parts: " and its text), assumptions
// appended, the reconstruction set (InvalidSemanticDocument "caller parts: the result
// already carries a reconstruction" when it has one), and, for an unresolved
// reason, status and relation "UNRESOLVED" with the reason appended to the
// diagnostics; for floating-point parts, the error bound as its error
// (InvalidSemanticDocument "caller parts: the result already carries an error
// record" when it has one, and "caller parts: the floating-point
// implementation is not the result's implementation" when the expression
// given differs from it beyond the places it records). Nothing the result
// holds is removed but the comparison's diagnostics of a verdict the
// arbitrary functions raise, and a status is otherwise only ever lowered:
// the evidence, a witness included, stays as it was, its witness joined by
// the code arguments where given.
VerificationResult with_caller_parts(const VerificationResult& result, CallerParts parts);

}  // namespace quorlin::api

namespace quorlin::json {

template <>
struct Codec<api::FloatingPointParts> : RecordCodec<api::FloatingPointParts> {
  static RecordSchema<api::FloatingPointParts> describe();
};

template <>
struct Codec<api::CallerParts> : RecordCodec<api::CallerParts> {
  static RecordSchema<api::CallerParts> describe();
};

}  // namespace quorlin::json
