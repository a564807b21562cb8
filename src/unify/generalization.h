// Turning concrete IR values into patterns.
//
// Anti-unification finds the common pattern of two expressions that differ
// only in texts (variable names, function names, any string member): each
// differing pair of strings becomes a fresh pattern variable "$g0", "$g1", ...
// and two substitutions record what each side had there. Any other difference
// rejects the pair.
//
// Generalization turns one expression into a pattern: every free symbol
// becomes a metavariable "$v0", "$v1", ... (one per distinct name, in order of
// first occurrence) with a declaration record, and the index bound by a sum,
// product or series becomes "$i{depth}", depth being the number of such
// binders around it. Representation members (source spans and the like) are
// dropped from the pattern.
//
// Both are total functions of their inputs and build their results as JSON
// values.
#pragma once

#include <string_view>

#include "json/value.h"

namespace quorlin::unify {

// {"left_substitution", "pattern", "right_substitution", "status"}: status
// "ANTI_UNIFICATION_SUCCEEDED", or "ANTI_UNIFICATION_REJECTED" with a null
// pattern and the substitutions as far as the walk had filled them.
json::Value anti_unify_expression(const json::Value& left, const json::Value& right);

// {"metavariables", "pattern"}. `declarations`, when an object, supplies the
// declaration record of a source name in place of the default one; any other
// value (null when the caller has none) is ignored.
json::Value generalize_expression(const json::Value& expression, const json::Value& declarations);

// Whether generalization drops a member of this name at every level.
bool ignored_generalization_field(std::string_view name);

}  // namespace quorlin::unify
