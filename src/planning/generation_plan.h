// Generation planning: which providers of a registry could compute a requested
// expression, and how far each match can be trusted.
//
// Every registry entry that passes the language filter is scored against
// every operation node of the expression by retrieval features; the best node
// per entry is kept, the entries are ranked and cut to the retrieval budget,
// and the leading ones go through staged verification (direct lowering, typed
// unification, an authorized factoring rewrite). The answer is a plan object
// listing the ranked candidates with their stage, status, remaining
// obligations and relation edges. A supported direct lowering and a match
// found by the factoring rewrite are settled like a unification match:
// unassumed contract constraints remain as obligations, and a non-exact
// implementation relation gives NON_EXACT_RELATION_CANDIDATE with its edge.
//
// Planning itself never fails: missing or mistyped members take their
// defaults. A request whose planning would cost more than the limits below is
// answered with a plan whose status is PROVIDER_RETRIEVAL_UNRESOLVED, no
// candidates, and a decision-provenance event saying which limit it passed.
// The kernel refuses a plan that copies registry values too deep for its
// response to read back ("generation planning result nests deeper than 126
// levels").
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "json/value.h"
#include "planning/retrieval_features.h"

namespace quorlin::planning {

struct Score {
  double value = 0.0;
  std::vector<std::string> reasons;
};

// The score of an operation node's features against a pattern's features and
// an entry's motif set: 4.0 or 2.0 per shared motif, 1.5 per shared op, 2.0
// when both bind, 1.0 when both have the same non-zero widest index.
Score score(const Features& node, const Features& pattern, const std::set<std::string>& motifs);

// The most feature comparisons scoring may make: distinct registry patterns
// times the summed feature sizes of the expression's distinct operation
// nodes. About a quarter of a second at most.
inline constexpr std::uint64_t kScoringLimit = 100'000'000;

// Everything else a plan builds (candidates, canonical forms of the patterns
// and nodes compared, the terms of the factoring test) is paid from the
// library's result budget (json/limits.h).

json::Value plan_generation_native(const json::Value& request);

}  // namespace quorlin::planning
