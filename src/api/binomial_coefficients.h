// Binomial coefficients a caller states on both sides of a verified pair (the
// caller parts' "binomial_coefficients"): Python's math.comb(n, k) and the
// paper's \binom{n}{k} are read as n! / (k!·(n - k)!), which has no value
// where k > n, while both are 0 there. The witness search, run again with
// each such quotient taken at its value there, finds a slip that only
// k > n tells apart.
#pragma once

#include <string_view>

#include "api/formula.h"

namespace quorlin::api {

// The assumption a witness found so rests on: "BINOMIAL_COEFFICIENT:
// n!/(k!·(n-k)!) on both sides is the binomial coefficient, 0 where
// k > n ≥ 0, as math.comb and \binom take it; the witness holds for it".
inline constexpr std::string_view kAssumptionBinomialCoefficient = "BINOMIAL_COEFFICIENT";

// `result` with each quotient factorial(a) / (factorial(b)·factorial(a - b))
// of its sides, a and b integers at every point the search tries, taken as
// the binomial coefficient: 0 where a ≥ 0 and b > a, the quotient
// elsewhere. Only a result the comparison left UNRESOLVED whose sides each
// hold such a quotient changes: the witness search runs again on the sides
// so taken, and a witness makes it "DIVERGED" with relation "NOT_EQUAL", the
// comparison's diagnostics replaced by none, the witness record after the
// evidence and kAssumptionBinomialCoefficient's text after the assumptions.
// Without one the result is returned as it is. The sides themselves are
// kept: the caller states that every such quotient is a binomial
// coefficient (a quotient written out by hand has no value where b > a, so
// the caller states it only where none is).
VerificationResult with_binomial_coefficients(VerificationResult result);

}  // namespace quorlin::api
