// The rounding model: how each operation of code run in IEEE binary64 errs,
// apart from the code it is applied to.
//
// Every operation that rounds is op(operands)·(1 + ε) + η. Rounding to
// nearest errs by at most half a unit in the last place: |ε| ≤ 2^-53 for +,
// −, ×, ÷ and a correctly rounded function (sqrt); among the subnormals half
// of 2^-1074 absolutely, which no double holds, so |η| ≤ 2^-1074 (0 for + and
// −, which are exact there). A library function errs by at most the ulps its
// library documents, an ulp taken as the ulp of the result's binade, at most
// 2^-52 relative: |ε| ≤ ulps·2^-52, |η| ≤ ulps·2^-1074.
//
// Which library's figure is taken follows the callee the code names
// (the "callee" of the operation's "source_span"): Python's math and its
// operators call the C library, numpy.* NumPy's own loops. Where the code
// names none (IR without places), or an operator may be NumPy's elementwise
// one, or the C library is not the one whose figures the table lists, the
// larger of the two figures is taken.
//
// The functions and their figures are the rows of a table of library
// functions (function/library_functions.h), the library's own by default; a
// function with no row, or with no figure, is not read: the bound is refused
// naming it, never taken as exact.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "function/library_functions.h"

namespace quorlin::rounding_error {

// Rounding to nearest, relative to a normal result, and the smallest
// subnormal, which bounds it absolutely below the normal range.
inline constexpr double kUnitRoundoff = 0x1p-53;
inline constexpr double kUlp = 0x1p-52;
inline constexpr double kSmallestSubnormal = 0x1p-1074;

// The library whose figure a call is taken at.
enum class CallingLibrary { CLibrary, NumPy, Unnamed };

// The bounds of one rounding: |ε| ≤ unit, |η| ≤ underflow.
struct Rounding {
  double unit = 0;
  double underflow = 0;
};

class RoundingModel {
 public:
  explicit RoundingModel(std::span<const function::LibraryFunction> functions = function::kLibraryFunctions)
      : functions_(functions) {}

  // An addition or subtraction (exact among the subnormals), or a
  // multiplication or division.
  static Rounding arithmetic(bool additive);

  // The row of the function a FunctionCall names; none where the model has
  // none.
  const function::LibraryFunction* function(std::string_view name) const;
  // The row of the function the evaluator computes as `operation` (an "op"
  // node: Exp, Sin, ...); none where the model has none.
  const function::LibraryFunction* function_computing(function::evaluation::Operation operation) const;

  // The library a call of the row's function is taken to run in: the callee
  // the code names (none for IR without one), and, for a call written as a
  // Python operator (no callee but a place in the code), whether it may be
  // NumPy's elementwise operator.
  static CallingLibrary library_of(const function::LibraryFunction& row, const std::optional<std::string>& callee,
                                   bool written_in_code, bool may_be_elementwise);

  // The ulps the row's function is taken within, called from `library`;
  // none where the row gives no figure for it.
  static std::optional<double> ulps(const function::LibraryFunction& row, CallingLibrary library);
  // Its rounding; the row must give a figure.
  static Rounding rounding(const function::LibraryFunction& row, CallingLibrary library);
  // The assumption the bound lists for it: what the function is taken
  // within and whose figure that is.
  static std::string assumption(const function::LibraryFunction& row, CallingLibrary library);

 private:
  std::span<const function::LibraryFunction> functions_;
};

}  // namespace quorlin::rounding_error
