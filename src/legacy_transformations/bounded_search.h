// The bounded rewrite search: does a chain of authorized one-step rewrites
// link the requested expression ("left") with the provider's ("right")?
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "json/value.h"

namespace quorlin::legacy_transformations {

// The compact text of the candidates one search may generate, kept or
// skipped, before it stops: its working memory stays in proportion to this,
// whatever "state_budget" and "max_depth" ask for.
inline constexpr std::size_t kSearchTextLimit = std::size_t{64} << 20;

// BOUNDED_REWRITE on the whole request. Reads "left", "right" (null when
// absent), "assumptions", "relevant_motifs", "authorized_rule_ids" (their
// text elements), "catalog" (an array of rules), "max_depth" (default 4) and
// "state_budget" (default 30), the two bounds only when non-negative
// integers.
//
// A catalog rule is authorized when its "rule_id" (a text, else "") is an
// authorized id, its "motifs" texts are none or meet "relevant_motifs", and
// its "assumptions" texts are all granted; the authorized rules are tried in
// the stable order of (cost, priority, rule id), "cost" and "priority" read
// as signed 64-bit integers (defaults 1 and 100).
//
// Two breadth-first searches alternate, side L from "left" looking for
// "right" and side R from "right" looking for "left"; a state is tested with
// expressions_match when it leaves its queue and expanded, when its depth is
// below "max_depth", by every candidate of rewrite_once per authorized rule
// that its side has not created yet, until "state_budget" states exist.
// A state's "cost" is its parent's plus the rule's; a sum beyond the signed
// 64-bit range saturates at the range's bound.
//
// The answer {"diagnostics", "left_state", "right_state", "status",
// "visited_states"} has status "REWRITE_PATH_FOUND" with the matching state
// and the other side's root; else null states, the status as the only
// diagnostic, and "NO_AUTHORIZED_REWRITE_PATH" when the rules ran out below
// the budget or "REWRITE_RETRIEVAL_MISS" when the budget was reached, was
// below 2, or the candidates generated passed kSearchTextLimit (the candidate
// that passes it is not kept). A candidate nesting too deep to be answered
// inside its state (beyond json::kMaxWrappedDepth with the two levels of the
// answer) is skipped like one already created. Never fails.
json::Value bounded_rewrite(const json::Value& request);

// The goal test: whether `b` is `a` up to a one-to-one renaming of variables,
// ignoring the provenance members "source_spans", "expression_id" and
// "source_node_ids" of `a`'s objects. The names of "FreeVariable" and
// "BoundVariable" nodes and the binding texts of binders ("bound_index",
// "variable", "bound_variable") go through the maps `left_names` (a's names
// to b's) and `right_names` (b's to a's), shared by the whole comparison, so
// every reference stays with its binder. Other members of a variable node
// are not compared; members only `b` has are not examined, but a Constant on
// either side that stands for an integer its value is not, by its text, must
// have the same text on the other (ir::integer_texts_differ).
bool expressions_match(const json::Value& a, const json::Value& b,
                       std::unordered_map<std::string, std::string>& left_names,
                       std::unordered_map<std::string, std::string>& right_names);

}  // namespace quorlin::legacy_transformations
