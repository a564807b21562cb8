// Truncation and construction of infinite series: how many terms reach a
// tolerance, judged from a convergence verdict; the tail of a series; the
// Taylor series of a function as a series process; and two unverified ways
// to compute a partial sum. Only the number of terms is computed; everything
// else copies the given pieces into fixed node shapes.
#pragma once

#include "json/value.h"

namespace quorlin::legacy_math_semantics {

// {"distinction", "minimum_terms", "remainder_bound", "status"}, the checks in
// this order:
// - a "tolerance" of `requirement` that is no positive JSON number:
//   "TRUNCATION_UNRESOLVED", "tolerance must be positive";
// - a verdict whose "evidence" is "UNRESOLVED": "TRUNCATION_UNRESOLVED";
// - a "GEOMETRIC_SERIES" verdict with a ratio bound 0 < r < 1, r being the
//   largest magnitude of the numbers of the requirement's "uniform_domain"
//   when that is an array (0 without numbers), else the magnitude of the
//   number `parameters`."r": "TRUNCATION_UNRESOLVED" when the verdict has no
//   "evidence" (absent or null), else "TRUNCATION_CERTIFIED" with a count N
//   whose tail r^N/(1-r) is at most tol;
// - otherwise "TRUNCATION_REQUIRES_SYMBOLIC_SOLVER" with the compact text of
//   the verdict's "tail_bound".
// The count is first ceil(ln((1-r) tol) / ln r) in binary64, saturating at
// 2^63 - 1, and kept when its tail is within tol, checked with every
// rounding toward the larger tail (r = 0.5 with tol = 2^-30 keeps 32, where
// 31 suffice). Where the quotient falls within rounding of an integer, or
// for a ratio very near 1 further off, that count can be short; it is then
// raised to a count the check confirms, at most one above the least
// sufficient count (the check is loose by less than 2^-63 of the tail, less
// than one more factor r). So a certified count is never short. A kept count
// can lie far above the least for ratios within about 2^-44 of 1 (r = 1 -
// 2^-53 with tol = 1e-300 keeps 6552848502865336320, where
// 6552848502790869488 suffice). Never fails.
json::Value solve_truncation(const json::Value* verdict, const json::Value* requirement,
                             const json::Value* parameters);

// {"op": "Tail", "process": the process's "kind", "start", "bound_index" and
// "body": the "index" and "term" of its "sequence"}, each copied (null when
// absent). Refuses only copies that would nest deeper than 126 levels.
json::Value tail(const json::Value* process, const json::Value* start);

// The Taylor series of the description's "function" about its "center" in
// its "variable", as the process of the terms f^(n)(a)/n! * (x - a)^n over
// the description's "index" from 0, with no convergence claimed. Refuses
// only copies that would nest deeper than 126 levels.
json::Value taylor_process(const json::Value* series);

// Two candidate algorithms for the partial sum of a process, neither
// verified: the direct sum of its terms (the symmetric window -5..5 of a
// "BilateralInfiniteSeries", else the one-sided sum up to the free variable
// N) and a recurrence that must be shown to generate the same terms. Refuses
// only copies that would nest deeper than 126 levels.
json::Value series_candidates(const json::Value* process);

}  // namespace quorlin::legacy_math_semantics
