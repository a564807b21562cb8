// How far code that computes a formula in IEEE binary64 can stray from the
// formula over the reals, for every input in a box of stated ranges.
//
// The implementation expression is the code read as IR (each operation as the
// code writes it); the pair has been proven equal over the reals, so the
// error of the code's floating-point evaluation against the formula is the
// error of that evaluation against the same expression computed exactly.
// Each operation that rounds is modelled as op(operands)·(1 + ε) + η, with
// |ε| at most 2^-53 for +, −, ×, ÷ and sqrt (correctly rounded), and at most
// the documented accuracy of the C library or NumPy for exp, log, sin and the
// others, η covering a result among the subnormals: the rounding model
// (model.h). Each literal of the code is the double its text rounds to, as
// Python reads it.
//
// The code is read into a program (program.h), evaluated over sub-boxes
// (evaluator.h) by a branch-and-bound search (search.h), and the bound
// written as a record (record.h).
//
// The bound is a first-order Taylor form in the ε (the project's own
// addition to the error records, in the style of symbolic Taylor forms): the
// coefficient of each ε is the formula's sensitivity to that operation's
// result times the result, enclosed over a sub-box by interval arithmetic
// (values forward, sensitivities backward), and the sum of the coefficients'
// magnitudes times their ε is maximized over the box by interval
// branch-and-bound. The higher-order terms are not dropped: they are carried
// forward beside the values as a rigorous enclosure of what the first-order
// form leaves out (products of errors, the second-order Taylor remainder of
// each function and quotient), and added. Every number is rounded outward
// (src/interval), so the bound is never below the true error on the box.
//
// An Add or Multiply of more than two operands (a sum or product of many
// terms, which the reader of code writes as one node rather than nest it past
// the depth a formula may hold) is the code's own left-to-right evaluation:
// ((a + b) + c) + ..., each addition rounded once, as the code computes it;
// never bounded as a pairwise or any other order.
//
// A sum over an array ("FiniteSum" whose body reads array elements) is
// bounded for any summation order: the terms' own errors add up, and the
// additions err by at most γ(n-1)·Σ|terms| with γ(m) = m·u/(1 - m·u), which
// holds for a left fold, a pairwise sum or any other tree alike. The array's
// elements range over their stated interval independently, and its length
// over its integer range.
//
// Beside the Taylor form each operation's error is carried forward relative
// to its value (computed = exact·(1 + r) + t), which keeps what ties a term
// to its own sum: a sum of terms of one sign errs relatively within its
// terms' relative errors and γ(n-1), whatever the spread of the terms. The
// interval enclosure of each error is met with that form, and the bound on
// a sub-box is the Taylor form, or the forward enclosure of the result's
// error where that lies more than 1% below it. A term over its own sum
// (exp(x_i)/Σ exp(x_j)) lies within [0, 1] where no term is below 0.
//
// The bound is refused, with the reason and the operation's place, where a
// divisor, a logarithm's or square root's operand may reach the edge of its
// domain, or a value may overflow, on the box; and where the code holds an
// operation the bound does not read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error_semantics/error_bound.h"
#include "json/value.h"
#include "rounding_error/model.h"
#include "rounding_error/program.h"

namespace quorlin::rounding_error {

// The metric of every bound given: the absolute error.
inline constexpr std::string_view kMetricAbsolute = "ABSOLUTE";

// What the bound rests on, listed in every bound given (the per-function
// accuracy follows, one entry per function the code calls).
inline constexpr std::string_view kAssumeBinary64 =
    "binary64 arithmetic rounded to nearest, ties to even, with no contraction into fused multiply-adds "
    "(CPython's floats; NumPy's elementwise operations)";
inline constexpr std::string_view kAssumeInputs =
    "the inputs are binary64 values within the stated ranges; each literal of the code is the binary64 value its "
    "text rounds to";
inline constexpr std::string_view kAssumeAnyOrder =
    "sums are bounded for any summation order (a left fold, NumPy's pairwise sum or any other)";
inline constexpr std::string_view kAssumeNoOverflow =
    "no overflow on the box: proven by interval enclosure of every intermediate value; a result among the "
    "subnormals is bounded, not refused, by an absolute error of 2^-1074 (its ulps times 2^-1074 for a library "
    "function)";
inline constexpr std::string_view kAssumeRealEquality =
    "the code computes the formula over the reals (the verdict), so the code's exact value is the formula's";

// The bound of |code in binary64 − formula over the reals| for every input in
// the box that `ranges` states: an object whose members name the
// implementation's free names, each a two-element array [lower, upper] of
// JSON numbers (an array's name gives the range of its elements; a length
// that a sum runs to takes an integer range). `obligations` are the proof
// obligations the bound discharges when it is given (listed in its
// parameters). The answer is an ErrorBound, normalized: status
// INTERVAL_BOUND (error_semantics::BoundStatus) with the bound as a Constant, or BOUND_UNRESOLVED with the
// reason there is none under parameters "reason". Ranges that are not of
// that form fail with InvalidSemanticDocument "ranges: " and what was wrong,
// also where `withheld` gives the reason no bound is to be given (a verdict
// that does not show the code computing the formula): the ranges are read,
// and the record is that reason's. The rounding model is the library's own
// unless another is given.
// `lengths` names, for an array, the name of its length: the count of all its
// elements, so that a sum from 1 to that name runs over each of them and an
// element read at any index Python accepts is one of its terms. Only a
// length stated so is taken as one; a sum to any other name may run over
// part of the array.
error_semantics::ErrorBound bound_rounding_error(const json::Value& implementation, const json::Value& ranges,
                                                 const std::vector<std::string>& obligations,
                                                 const std::optional<std::string>& withheld = std::nullopt,
                                                 const RoundingModel& model = RoundingModel(),
                                                 const ArrayLengths& lengths = {});

// The record that says why no bound is given.
error_semantics::ErrorBound bound_not_given(std::string reason);

}  // namespace quorlin::rounding_error
