// Refinement of an enclosure by a branch outcome, and simplification of the
// symbolic expressions that stand for endpoints.
#pragma once

#include "json/value.h"

namespace quorlin::legacy_interval {

// REFINE: narrows the record "value" by the outcome "truth" of the comparison
// x "operator" "cutoff" on a program path (operators "Gt" or ">", "GtE" or
// ">=", "Lt" or "<", "LtE" or "<="). A true Gt raises the lower end to the
// cutoff, open; a false one lowers the upper end to it, closed; and so on.
// An end is only ever moved inward: the old end stays, with its own flag, when
// it already lies beyond the cutoff, and on a tie the end is closed only when
// both the old flag and the outcome say so. Ends are compared by their exact
// values and written as doubles read outward (a lower end towards minus
// infinity), so the refined record holds every point of the old one that
// satisfies the outcome. The provenance gains "path_refinement" [the request's
// "name", the operator, the cutoff as a double]; nothing else changes.
//
// Without a numeric cutoff or with another operator the value is answered
// unchanged. A value that is neither an object nor null cannot take the
// refinement: it answers the unresolved record "INTERVAL_UNRESOLVED" carrying
// the value. A provenance that is not an object is replaced.
json::Value refine(const json::Value& request);

// SIMPLIFY: `value` rewritten bottom-up by four exact identities, each node at
// most once and after its children: x - x = 0, 0 * x = x * 0 = 0,
// 1 * x = x * 1 = x and 0 + x = x + 0 = x, for two-argument nodes, where 0 and
// 1 are "Constant" nodes holding the JSON integers (0.0 and 1.0 do not match).
// Members of objects are simplified, and the elements of arrays held by
// objects; a value that is no object, a bare array included, is answered as
// it is.
json::Value simplify(const json::Value& value);

}  // namespace quorlin::legacy_interval
