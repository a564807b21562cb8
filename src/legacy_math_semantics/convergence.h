// Convergence of an infinite series decided from its named family and the
// assumptions the caller declares, never from evaluating a term: the verdict
// says which test decided, on which conditions, with what evidence, and for a
// convergent series gives an IR node bounding the remainder after N terms.
#pragma once

#include <string_view>

#include "json/value.h"

namespace quorlin::legacy_math_semantics {

// Words of a verdict that the truncation of a series reads back.
inline constexpr std::string_view kGeometricSeriesTest = "GEOMETRIC_SERIES";

// The verdict {"conditions", "evidence", "status", "tail_bound", "test"} on
// the series whose general term is `process`."sequence"."term". Of the
// assumptions only the text elements of an array count, each matched byte
// for byte. The first rule that applies decides, by the term's "family_id":
// - "geometric": "abs(r) < 1" certifies convergence with the bound
//   abs(R)^N/(1-abs(R)), R the term's "ratio" as given (null stays null) or
//   the free variable r when it has none; otherwise "abs(r) >= 1" certifies
//   divergence; otherwise unresolved.
// - "alternating" with both "terms_nonincreasing" and "terms_tend_to_zero":
//   convergence by Leibniz, bounded by the next term's magnitude.
// - "p_series": "p <= 1" certifies divergence, winning over "p > 1", which
//   certifies convergence with the bound N^(1-p)/(p-1); otherwise
//   unresolved.
// - anything else: a "Constant" term whose "value" is a number other than
//   zero (0, 0.0 or -0.0) diverges by the term test, evidence "DERIVED"; every
//   other term, a constant without a numeric value included, is unresolved
//   with no test.
// The geometric bound raises the ratio's absolute value to N, so for a
// negative ratio it still bounds the remainder's magnitude. Never fails but
// for a ratio that would nest the verdict deeper than 126 levels (see
// placed).
json::Value convergence(const json::Value* process, const json::Value* assumptions);

}  // namespace quorlin::legacy_math_semantics
