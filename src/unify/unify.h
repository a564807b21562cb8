// Typed unification and substitution of IR values.
//
// A pattern is an IR value that may hold pattern variables: nodes
// {"op": "PatternVariable", "name": ...} that bind to whole sub-expressions of
// a candidate, optionally demanding an operation ("required_op"), an index
// rank ("required_rank") or named dimensions ("required_named_dimensions") of
// what they bind. Unification matches a pattern against a candidate; a missing
// piece of typing evidence does not fail the match but is reported as an
// obligation. Substitution is the converse step: it instantiates the pattern
// variables of an expression from a mapping.
//
// Both functions are total: they never throw on any input.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/limits.h"
#include "json/value.h"

namespace quorlin::unify {

enum class UnificationStatus {
  NoMatch,
  Match,
  // Matched, but some typing evidence the pattern asks for is missing.
  MatchWithObligations,
};

// "NO_MATCH", "MATCH" or "MATCH_WITH_OBLIGATIONS".
std::string_view unification_status_name(UnificationStatus status);

// What matching collected, as far as it got.
struct TypedSubstitution {
  // Pattern variable name -> the candidate sub-expression it bound (canonical).
  json::Object symbols;
  // In the order they arose, duplicates kept.
  std::vector<std::string> obligations;
  // Always true: matching never renames binders, so nothing can be captured.
  bool capture_avoiding = true;
};

struct UnificationResult {
  UnificationStatus status = UnificationStatus::NoMatch;
  TypedSubstitution substitution;
};

// {"status", "substitution": {"capture_avoiding", "obligations", "symbols"}}.
json::Value to_json(const UnificationResult& result);

// The obligation recorded when a candidate lacks the named dimensions a
// pattern variable asks for, or has other ones.
inline constexpr std::string_view kNamedDimensionObligation =
    "named_dimension_evidence_missing_or_mismatched";

// Matches `pattern` against `candidate`, both put in canonical form first, so
// variable spellings, source locations and the written order of commutative
// operands do not matter. A NO_MATCH result keeps the bindings and
// obligations collected before matching stopped.
UnificationResult typed_unify(const json::Value& pattern, const json::Value& candidate);

// typed_unify on a pattern and a candidate already in canonical form (all
// switches on), for callers that match one canonical value many times.
UnificationResult unify_canonical(const json::Value& pattern, const json::Value& candidate);

// Pairs of parts of one candidate already compared for a repeated pattern
// variable, and whether they were equal.
using PartComparisons = std::map<std::pair<const json::Value*, const json::Value*>, bool>;

// One candidate matched against many patterns (the contracts of a provider
// pack). The candidate is put in canonical form once; the parts a pattern
// binds are referred to, never copied; and a pair of parts compared for a
// repeated pattern variable is compared once for all patterns. So each
// pattern costs about its own size, however large the candidate.
class CandidateMatcher {
 public:
  explicit CandidateMatcher(const json::Value& candidate);

  // typed_unify(pattern, candidate)'s status and obligations; the symbols
  // are left empty.
  UnificationResult unify(const json::Value& pattern);

 private:
  json::Value canonical_;
  PartComparisons comparisons_;
};

// A new value in which every pattern variable whose name `mapping` holds is
// replaced by the mapped value (inserted as it is, not substituted again), and
// every IndexedValue whose base name maps to an object with a string "name"
// takes that name. Nothing else changes: free and bound variables are left
// alone, binders are not renamed and nothing is canonicalized. Fails with
// InvalidJson when the result would nest deeper than json::kMaxDepth, and
// with InvalidSemanticDocument when it would pass the result budget
// (json/limits.h), as copying a large mapped value at many references does.
json::Value substitute(const json::Value& expression, const json::Object& mapping);

// The same substitution for a caller that places the result inside its own
// answer: every value built is paid for from the caller's `budget`, and the
// depth is left for the caller to check where the result finally sits (it
// is at most twice kMaxDepth, as both parts are within kMaxDepth).
json::Value substitute(const json::Value& expression, const json::Object& mapping, json::ResultBudget& budget);

}  // namespace quorlin::unify
