// Limits on what the library builds from its inputs.
//
// Two rules keep every operation's cost in proportion to its input. The depth
// policy (kMaxDepth, value.h) bounds how deep a value nests. The result budget
// below bounds how much one call builds where its result can outgrow its
// input: a semantic diff or a structural witness repeats a path for every
// position it lists, a substitution copies a bound value at every reference,
// an evaluation replicates an array value wherever it is used.
#pragma once

#include <cstddef>
#include <string_view>

#include "json/value.h"

namespace quorlin::json {

// The result budget of one call, in units: one unit for every JSON value the
// call builds (a scalar, an array, an object) and one for every byte of a
// text it composes or copies (a path, a string, a member name). A call that
// would spend more fails with InvalidSemanticDocument
// "result budget exceeded: {operation} builds more than 2097152 JSON values
// and text bytes", before it has built the excess. About 100 MB of memory at
// most, and a fraction of a second.
inline constexpr std::size_t kResultBudget = 2'097'152;

// The units a call spends by copying `value`: one per value inside it, arrays
// and objects included, plus the bytes of its strings and member names.
// Counting stops once it exceeds `limit`, so a huge value costs no more than
// the budget left to pay for it.
std::size_t result_units(const Value& value, std::size_t limit = kResultBudget + 1);

// The spending of one call. Operations spend before they build, so a refused
// call stops at the budget instead of after building its whole result.
class ResultBudget {
 public:
  // `operation` names the call in the refusal text ("semantic diff", ...).
  explicit ResultBudget(std::string_view operation) : operation_(operation) {}

  // Spends `units`; throws the refusal when the total would pass the budget.
  void spend(std::size_t units);
  // Spends what a copy of `value` costs (see result_units).
  void spend_on_copy(const Value& value);
  // Spends `units` for each of `times` copies at once, so a result that
  // repeats one value many times is refused before its first copy is made.
  void spend_repeated(std::size_t units, std::size_t times);

 private:
  [[noreturn]] void refuse() const;

  std::string_view operation_;
  std::size_t spent_ = 0;
};

// The deepest value that a record or a kernel response may wrap: the wrapper
// adds one level, and every text the library writes must read back within
// kMaxDepth.
inline constexpr std::size_t kMaxWrappedDepth = kMaxDepth - 1;

// The depth check of every answer the library writes around a value: a
// kernel operation's result, which its response wraps once, or a caller's
// section, which an audit bundle wraps once. A value nesting deeper than
// kMaxWrappedDepth could not be read back inside its wrapper, so it is refused
// with InvalidSemanticDocument "{subject} nests deeper than 126 levels"
// (subject e.g. "numeric types result") before the wrapper is built.
void require_wrapped_depth(const Value& value, std::string_view subject);

// The deepest IR a formula may hold, whether read from JSON or parsed from
// TeX. Every text the library writes around a formula must read back within
// kMaxDepth, and the deepest of them puts four levels above the IR: the
// kernel's AUDIT_BUNDLE response {"result":{"result":{"theory":{"ir":IR}}}}
// (envelope, bundle, verification result, semantic object), and the project
// audit bundle's request {"project":{"outputs":[{"formula":IR}]}} and response
// {"result":{"payload":{"mathematical_ir":[IR]}}}. The result text (two
// levels), the audit-bundle text and the AUDIT_BUNDLE request carrying a
// result (three) fit with room to spare.
inline constexpr std::size_t kMaxFormulaDepth = kMaxDepth - 4;

// A substitution splices values into an expression and can nest it deeper
// than any text the reader accepts back inside its record or response; such a
// result is refused with invalid JSON "substituted expression nests deeper
// than 126 levels", so every later walk over it stays within the depth policy. Both parts are at most kMaxDepth
// deep, so the result may be built before it is measured.
void require_substitution_depth(const Value& substituted);

}  // namespace quorlin::json
